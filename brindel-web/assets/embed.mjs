// Wraps files as C++ data: text as a string_view, anything else as bytes.
import { readFileSync, writeFileSync } from "node:fs";

const [out, ...pairs] = process.argv.slice(2);  // out, then symbol=file pairs
let body = "";
for (const pair of pairs) {
  const [symbol, file] = pair.split("=");
  const data = readFileSync(file);
  const bytes = [...data].join(",");
  body += `extern const std::span<const unsigned char> ${symbol};\n` +
    `static const unsigned char ${symbol}_bytes[] = {${bytes}};\n` +
    `const std::span<const unsigned char> ${symbol}(${symbol}_bytes, sizeof ${symbol}_bytes);\n`;
}
writeFileSync(out, `// Generated at build time. Do not edit.\n#include <span>\n\nnamespace brindel {\n\n${body}\n}  // namespace brindel\n`);
