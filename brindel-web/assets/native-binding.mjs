// npm leaves out an optional platform package whose declared engines do not match the running
// node (Debian 12 ships node 18; Tailwind's native binding declares node >= 20 yet works on 18),
// and the style sheet then cannot be built. When the binding cannot be loaded after `npm ci`,
// this installs the one package this machine needs, at the version the lock file pins.
//   node native-binding.mjs NPM
import { execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";

const [npm] = process.argv.slice(2);
const here = new URL(".", import.meta.url);
// In a fresh process each time: a failed load is remembered by the one that tried.
const loads = () => {
  try {
    execFileSync(process.execPath, ["-e", "require('@tailwindcss/oxide')"], { cwd: here, stdio: "ignore" });
    return true;
  } catch {
    return false;
  }
};
if (loads()) process.exit(0);

const lock = JSON.parse(readFileSync(new URL("./package-lock.json", import.meta.url)));
const { version } = lock.packages["node_modules/@tailwindcss/oxide"];
let target = `${process.platform}-${process.arch}`;
if (process.platform === "linux") target += process.report.getReport().header.glibcVersionRuntime ? "-gnu" : "-musl";
if (process.platform === "win32") target += "-msvc";
const name = `@tailwindcss/oxide-${target}`;
const locked = lock.packages[`node_modules/${name}`];
if (!locked || locked.version !== version) {
  console.error(`No native binding of Tailwind ${version} for ${target}`);
  process.exit(1);
}
console.log(`Installing ${name}@${version}, left out by npm on node ${process.versions.node}`);
execFileSync(npm, ["install", "--no-save", "--no-audit", "--no-fund", "--loglevel=error", `${name}@${version}`], {
  stdio: "inherit",
  cwd: here,
});
if (!loads()) {
  console.error(`${name} still cannot be loaded`);
  process.exit(1);
}
