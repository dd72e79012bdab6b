// Builds the application style sheet: the font faces, the hand-written design layer and the
// utility classes found in the C++ sources, then wraps it as C++ data. The font files go beside
// it as C++ data too, served by the window under /polices/: kept out of the style sheet, they are
// neither parsed with it nor held as text by the page.
import { readFileSync, writeFileSync, mkdirSync } from "node:fs";
import { basename, dirname, join, resolve } from "node:path";
import { createRequire } from "node:module";
import { execFileSync } from "node:child_process";

const [sourceCss, workDir, outCpp, ...scanDirs] = process.argv.slice(2);
const require = createRequire(import.meta.url);
const pkgDir = (name) => dirname(require.resolve(`${name}/package.json`));
// The input is written to the build folder, so the framework is imported by its full path.
const twDir = join(dirname(require.resolve("@tailwindcss/cli/package.json")), "..", "..", "tailwindcss");

const fontFiles = [];
// The faces the hall's text uses (seen in the start-up trace's list of loaded fonts).
const firstScreen = new Set(["Barlow 400", "Barlow 500", "Barlow 600", "Barlow 700", "Barlow Condensed 700"]);
function face(family, file, weight, unicodeRange) {
  const path = `/polices/${basename(file)}`;
  fontFiles.push({ path, data: readFileSync(file), firstScreen: firstScreen.has(`${family} ${weight}`) });
  return `@font-face{font-family:"${family}";font-style:normal;font-display:block;font-weight:${weight};` +
    `src:url(${path}) format("woff2");unicode-range:${unicodeRange};}`;
}
// Latin covers French, œ and the typographic signs included.
const latin = "U+0000-00FF,U+0131,U+0152-0153,U+02BB-02BC,U+02C6,U+02DA,U+02DC,U+0304,U+0308,U+0329," +
  "U+2000-206F,U+20AC,U+2122,U+2191,U+2193,U+2212,U+2215,U+FEFF,U+FFFD";
const fonts = [];
for (const w of [400, 500, 600, 700, 800])
  fonts.push(face("Barlow", join(pkgDir("@fontsource/barlow"), "files", `barlow-latin-${w}-normal.woff2`), w, latin));
for (const w of [600, 700])
  fonts.push(face("Barlow Condensed",
    join(pkgDir("@fontsource/barlow-condensed"), "files", `barlow-condensed-latin-${w}-normal.woff2`), w, latin));
fonts.push(face("Caveat", join(pkgDir("@fontsource-variable/caveat"), "files", "caveat-latin-wght-normal.woff2"),
  "400 700", latin));

mkdirSync(workDir, { recursive: true });
const sources = scanDirs.map((d) => `@source "${resolve(d)}";`).join("\n");
const input = join(workDir, "app.input.css");
// Zig-zag outline: teeth of about 8px along every edge.
function ticketClip() {
  const pts = [];
  const teeth = 24, depth = "4px";
  for (let i = 0; i <= teeth; i++) pts.push(`${(100 * i) / teeth}% ${i % 2 ? depth : "0"}`);
  for (let i = 1; i <= teeth; i++) pts.push(`calc(100% - ${i % 2 ? depth : "0px"}) ${(100 * i) / teeth}%`);
  for (let i = teeth - 1; i >= 0; i--) pts.push(`${(100 * i) / teeth}% calc(100% - ${i % 2 ? depth : "0px"})`);
  for (let i = teeth - 1; i > 0; i--) pts.push(`${i % 2 ? depth : "0"} ${(100 * i) / teeth}%`);
  return `polygon(${pts.join(",")})`;
}
writeFileSync(input, readFileSync(sourceCss, "utf8").replace("/* @sources */", sources)
  .replace("/* @ticket-clip */", ticketClip())
  .replace('@import "tailwindcss";', `@import "${join(twDir, "index.css")}";`));
const built = join(workDir, "app.built.css");
const cli = join(pkgDir("@tailwindcss/cli"), "dist", "index.mjs");
execFileSync(process.execPath, [cli, "-i", input, "-o", built, "--minify"], {
  stdio: ["ignore", "ignore", "inherit"],
  cwd: dirname(sourceCss),
});
const css = fonts.join("") + readFileSync(built, "utf8");
if (css.includes(")css\"")) throw new Error("style sheet contains the raw string delimiter");
writeFileSync(outCpp, `// Generated at build time: the application style sheet. Do not edit.
#include <string_view>

namespace brindel {

extern const std::string_view kAppStyleSheet;
const std::string_view kAppStyleSheet = R"css(${css})css";

}  // namespace brindel
`);
writeFileSync(join(dirname(outCpp), "fonts.cpp"), `// Generated at build time: the page's font files. Do not edit.
#include "page_fonts.hpp"

namespace brindel {

${fontFiles.map((f, i) => `static const unsigned char font_${i}[] = {${[...f.data].join(",")}};`).join("\n")}
static const PageFont fonts[] = {
${fontFiles.map((f, i) => `    {"${f.path}", {font_${i}, sizeof font_${i}}, ${f.firstScreen}},`).join("\n")}
};
const std::span<const PageFont> kPageFonts(fonts);

}  // namespace brindel
`);
