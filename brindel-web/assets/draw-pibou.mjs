// Draws the tutor's portrait, a little owl, straight into a PNG (no image tools needed), and the
// program's icons from the same shapes: square PNGs of any size and a scalable SVG.
//   draw-pibou.mjs OUT.png              the portrait, 224 × 320
//   draw-pibou.mjs --icon SIZE OUT.png  the portrait centred on a transparent square
//   draw-pibou.mjs --svg OUT.svg        the same square as SVG
import { writeFileSync } from "node:fs";
import { deflateSync } from "node:zlib";

const PW = 224, PH = 320, SS = 4;

const plum = [92, 52, 140, 255], plumDark = [64, 34, 104, 255], cream = [250, 238, 214, 255];
const gold = [232, 200, 122, 255], goldDark = [169, 129, 47, 255], ink = [29, 35, 63, 255];
const white = [255, 255, 255, 255];

// Shapes painted in order, in portrait coordinates: ellipses, triangles, and crescents (an
// ellipse less another).
const E = (cx, cy, rx, ry, colour) => ({ kind: "ellipse", e: [cx, cy, rx, ry], colour });
const T = (ax, ay, bx, by, cx, cy, colour) => ({ kind: "triangle", p: [ax, ay, bx, by, cx, cy], colour });
const C = (outer, cut, colour) => ({ kind: "crescent", e: outer, cut, colour });
const shapes = [
  T(52, 150, 70, 72, 100, 128, plumDark), T(172, 150, 154, 72, 124, 128, plumDark),   // ear tufts
  E(112, 230, 92, 104, plum),                                                         // body
  E(112, 262, 58, 62, cream),                                                         // belly
  E(112, 160, 78, 62, plum),                                                          // head
  E(80, 156, 32, 32, gold), E(144, 156, 32, 32, gold),                                // eye rims
  E(80, 156, 24, 24, white), E(144, 156, 24, 24, white),                              // eyes
  E(84, 158, 11, 12, ink), E(140, 158, 11, 12, ink),                                  // pupils
  E(88, 153, 4, 4, white), E(144, 153, 4, 4, white),                                  // glints
  T(102, 180, 122, 180, 112, 204, goldDark),                                          // beak
  C([40, 250, 26, 58], [58, 250, 20, 50], plumDark), C([184, 250, 26, 58], [166, 250, 20, 50], plumDark), // wings
  T(112, 240, 106, 252, 118, 252, goldDark),                                          // belly marks
  T(96, 262, 90, 274, 102, 274, goldDark), T(128, 262, 122, 274, 134, 274, goldDark),
  E(92, 318, 14, 8, gold), E(132, 318, 14, 8, gold),                                  // feet
];

const inEllipse = ([cx, cy, rx, ry], x, y) => ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1;
const inTriangle = ([ax, ay, bx, by, cx, cy], x, y) => {
  const s = (px, py, qx, qy, rx, ry) => (px - rx) * (qy - ry) - (qx - rx) * (py - ry);
  const d1 = s(x, y, ax, ay, bx, by), d2 = s(x, y, bx, by, cx, cy), d3 = s(x, y, cx, cy, ax, ay);
  return !((d1 < 0 || d2 < 0 || d3 < 0) && (d1 > 0 || d2 > 0 || d3 > 0));
};
const hits = (shape, x, y) =>
  shape.kind === "ellipse" ? inEllipse(shape.e, x, y)
  : shape.kind === "triangle" ? inTriangle(shape.p, x, y)
  : inEllipse(shape.e, x, y) && !inEllipse(shape.cut, x, y);

const args = process.argv.slice(2);
let W = PW, H = PH, scale = 1, dx = 0, dy = 0, out = args[0];
if (args[0] === "--icon" || args[0] === "--svg") {
  // The portrait's height fills the square; it is centred across.
  const size = args[0] === "--icon" ? Number(args[1]) : PH;
  out = args[0] === "--icon" ? args[2] : args[1];
  W = H = size;
  scale = size / PH;
  dx = (PH - PW) / 2;
}
if (args[0] === "--svg") {
  const hex = (c) => "#" + c.slice(0, 3).map((v) => v.toString(16).padStart(2, "0")).join("");
  const ell = ([cx, cy, rx, ry], fill) => `<ellipse cx="${cx + dx}" cy="${cy + dy}" rx="${rx}" ry="${ry}" fill="${fill}"/>`;
  let defs = "", body = "", n = 0;
  for (const s of shapes) {
    if (s.kind === "ellipse") body += ell(s.e, hex(s.colour));
    else if (s.kind === "triangle") {
      const p = s.p, pts = [0, 2, 4].map((i) => `${p[i] + dx},${p[i + 1] + dy}`).join(" ");
      body += `<polygon points="${pts}" fill="${hex(s.colour)}"/>`;
    } else {
      const id = `cut${n++}`;
      defs += `<mask id="${id}"><rect width="${PH}" height="${PH}" fill="#fff"/>${ell(s.cut, "#000")}</mask>`;
      body += ell(s.e, hex(s.colour)).replace("/>", ` mask="url(#${id})"/>`);
    }
  }
  writeFileSync(out, `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 ${PH} ${PH}" width="${PH}" height="${PH}">` +
    `<defs>${defs}</defs>${body}</svg>\n`);
  process.exit(0);
}

const raw = Buffer.alloc((W * 4 + 1) * H);
for (let y = 0; y < H; y++) {
  raw[y * (W * 4 + 1)] = 0;
  for (let x = 0; x < W; x++) {
    const acc = [0, 0, 0, 0];
    for (let sy = 0; sy < SS; sy++) {
      for (let sx = 0; sx < SS; sx++) {
        const px = (x + (sx + 0.5) / SS) / scale - dx, py = (y + (sy + 0.5) / SS) / scale - dy;
        let c = [0, 0, 0, 0];
        for (const shape of shapes) if (hits(shape, px, py)) c = shape.colour;
        const a = c[3] / 255;
        acc[0] += c[0] * a; acc[1] += c[1] * a; acc[2] += c[2] * a; acc[3] += c[3];
      }
    }
    const n = SS * SS, alpha = acc[3] / n, o = y * (W * 4 + 1) + 1 + x * 4;
    const un = alpha > 0 ? 255 / alpha : 0;
    raw[o] = Math.round((acc[0] / n) * un); raw[o + 1] = Math.round((acc[1] / n) * un);
    raw[o + 2] = Math.round((acc[2] / n) * un); raw[o + 3] = Math.round(alpha);
  }
}

const crcTable = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
const crc32 = (buf) => {
  let c = 0xffffffff;
  for (const b of buf) c = crcTable[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
};
const chunk = (type, data) => {
  const len = Buffer.alloc(4); len.writeUInt32BE(data.length);
  const td = Buffer.concat([Buffer.from(type, "ascii"), data]);
  const crc = Buffer.alloc(4); crc.writeUInt32BE(crc32(td));
  return Buffer.concat([len, td, crc]);
};
const ihdr = Buffer.alloc(13);
ihdr.writeUInt32BE(W, 0); ihdr.writeUInt32BE(H, 4);
ihdr[8] = 8; ihdr[9] = 6; ihdr[10] = 0; ihdr[11] = 0; ihdr[12] = 0;
writeFileSync(out, Buffer.concat([
  Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]),
  chunk("IHDR", ihdr), chunk("IDAT", deflateSync(raw, { level: 9 })), chunk("IEND", Buffer.alloc(0)),
]));
