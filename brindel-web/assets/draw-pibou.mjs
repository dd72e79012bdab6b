// Draws the tutor's portrait, a little owl, straight into a PNG (no image tools needed).
import { writeFileSync } from "node:fs";
import { deflateSync } from "node:zlib";

const [out] = process.argv.slice(2);
const W = 224, H = 320, SS = 4;

// Shapes painted in order; each is a coverage test in picture coordinates and an RGBA colour.
const ellipse = (cx, cy, rx, ry) => (x, y) => ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1;
const triangle = (ax, ay, bx, by, cx, cy) => (x, y) => {
  const s = (px, py, qx, qy, rx, ry) => (px - rx) * (qy - ry) - (qx - rx) * (py - ry);
  const d1 = s(x, y, ax, ay, bx, by), d2 = s(x, y, bx, by, cx, cy), d3 = s(x, y, cx, cy, ax, ay);
  return !((d1 < 0 || d2 < 0 || d3 < 0) && (d1 > 0 || d2 > 0 || d3 > 0));
};
const and = (f, g) => (x, y) => f(x, y) && g(x, y);
const not = (f) => (x, y) => !f(x, y);

const plum = [92, 52, 140, 255], plumDark = [64, 34, 104, 255], cream = [250, 238, 214, 255];
const gold = [232, 200, 122, 255], goldDark = [169, 129, 47, 255], ink = [29, 35, 63, 255];
const white = [255, 255, 255, 255];

const shapes = [
  [triangle(52, 150, 70, 72, 100, 128), plumDark],          // ear tufts
  [triangle(172, 150, 154, 72, 124, 128), plumDark],
  [ellipse(112, 230, 92, 104), plum],                        // body
  [ellipse(112, 262, 58, 62), cream],                        // belly
  [ellipse(112, 160, 78, 62), plum],                         // head
  [ellipse(80, 156, 32, 32), gold], [ellipse(144, 156, 32, 32), gold],      // eye rims
  [ellipse(80, 156, 24, 24), white], [ellipse(144, 156, 24, 24), white],    // eyes
  [ellipse(84, 158, 11, 12), ink], [ellipse(140, 158, 11, 12), ink],        // pupils
  [ellipse(88, 153, 4, 4), white], [ellipse(144, 153, 4, 4), white],        // glints
  [triangle(102, 180, 122, 180, 112, 204), goldDark],        // beak
  [and(ellipse(40, 250, 26, 58), not(ellipse(58, 250, 20, 50))), plumDark], // wings
  [and(ellipse(184, 250, 26, 58), not(ellipse(166, 250, 20, 50))), plumDark],
  [triangle(112, 240, 106, 252, 118, 252), goldDark],        // belly marks
  [triangle(96, 262, 90, 274, 102, 274), goldDark],
  [triangle(128, 262, 122, 274, 134, 274), goldDark],
  [ellipse(92, 318, 14, 8), gold], [ellipse(132, 318, 14, 8), gold],        // feet
];

const raw = Buffer.alloc((W * 4 + 1) * H);
for (let y = 0; y < H; y++) {
  raw[y * (W * 4 + 1)] = 0;
  for (let x = 0; x < W; x++) {
    const acc = [0, 0, 0, 0];
    for (let sy = 0; sy < SS; sy++) {
      for (let sx = 0; sx < SS; sx++) {
        const px = x + (sx + 0.5) / SS, py = y + (sy + 0.5) / SS;
        let c = [0, 0, 0, 0];
        for (const [hit, colour] of shapes) if (hit(px, py)) c = colour;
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
