#!/usr/bin/env bash
# Checks an installed tree: desktop entry, software-centre description, icons, manual pages,
# and the content pack as the installed brindel-cli reads it. Usage: check-installed.sh PREFIX
set -uo pipefail
prefix=$1
id=fr.marvelin.Brindel
failures=0
check() {
  local what=$1; shift
  if "$@" >/tmp/check-installed.$$ 2>&1; then echo "ok: $what"; else echo "FAIL: $what"; cat /tmp/check-installed.$$; failures=$((failures + 1)); fi
}
check "program" test -x "$prefix/bin/brindel"
check "command-line tool" test -x "$prefix/bin/brindel-cli"
check "desktop entry" desktop-file-validate "$prefix/share/applications/$id.desktop"
check "metainfo" appstreamcli validate --no-net "$prefix/share/metainfo/$id.metainfo.xml"
check "scalable icon" grep -q '<svg' "$prefix/share/icons/hicolor/scalable/apps/$id.svg"
for size in 16 24 32 48 64 128 256 512; do
  check "${size} px icon" sh -c "file '$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png' | grep -q '$size x $size'"
done
for page in brindel brindel-cli; do
  check "manual page $page" sh -c "gzip -dc '$prefix/share/man/man1/$page.1.gz' | grep -q '^\\.TH'"
done
check "installed pack" "$prefix/bin/brindel-cli" check --content "$prefix/share/marvelin-brindel/content/api/contenu"
rm -f /tmp/check-installed.$$
echo "installed files: $failures failed check(s)"
[ "$failures" -eq 0 ]
