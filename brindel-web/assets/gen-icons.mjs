// Turns the lucide-static drawings named by the UI kit into a C++ table of inner markup.
import { readFileSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { createRequire } from "node:module";

const [out] = process.argv.slice(2);
const require = createRequire(import.meta.url);
const iconDir = join(dirname(require.resolve("lucide-static/package.json")), "icons");

// Kit name → lucide file.
const names = {
  ArrowLeft: "arrow-left", ArrowRight: "arrow-right", Atom: "atom", BookOpen: "book-open",
  Brain: "brain", Calculator: "calculator", ChartLine: "chart-line", Check: "check",
  ChevronDown: "chevron-down", Compass: "compass", Cpu: "cpu", Dna: "dna", Earth: "earth",
  FlaskConical: "flask-conical", GraduationCap: "graduation-cap", Home: "house",
  Landmark: "landmark", Languages: "languages", Lock: "lock", Palette: "palette",
  RotateCcw: "rotate-ccw", Scale: "scale", Sparkles: "sparkles", Speech: "speech",
  Volume2: "volume-2", Wrench: "wrench", X: "x",
};

const rows = [];
for (const [name, file] of Object.entries(names).sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0))) {
  const svg = readFileSync(join(iconDir, `${file}.svg`), "utf8");
  const inner = svg.slice(svg.indexOf(">", svg.indexOf("<svg")) + 1, svg.lastIndexOf("</svg>"));
  // Outline drawings only: the four element kinds, and no fill of their own (a dot drawn as a
  // tiny stroked circle looks the same as a filled one).
  const other = inner.match(/<(?!\/?(path|circle|rect|line)\b)[a-z]+/);
  if (other) throw new Error(`${file}.svg uses ${other[0]}>, which the kit does not draw`);
  const elements = [...inner.matchAll(/<(path|circle|rect|line)\b([^>]*?)\s*\/>/g)]
    .map(([, tag, attrs]) => `<${tag}${attrs.replace(/\sfill="[^"]*"/g, "").replace(/\s+/g, " ").trimEnd()}/>`);
  if (elements.length === 0) throw new Error(`no drawing in ${file}.svg`);
  rows.push(`    {"${name}", R"svg(${elements.join("")})svg"},`);
}

writeFileSync(out, `// Generated at build time from lucide-static (ISC licence). Do not edit.
#include "kit/icon_data.hpp"

namespace brindel {

const std::array<IconDrawing, ${rows.length}> kIconDrawings = {{
${rows.join("\n")}
}};

}  // namespace brindel
`);
