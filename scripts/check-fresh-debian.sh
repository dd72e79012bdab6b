#!/usr/bin/env bash
# Proves the README on a new machine: builds a fresh Debian 12 root with debootstrap from this
# machine's apt sources (with this machine's trusted certificates, so it reaches the registries as
# the machine does), clones the repository inside, runs both set-up commands (the application for
# a few seconds under Xvfb, with a screenshot), then builds the Debian package, installs it with
# apt, measures the installed program's start-up, starts it for a screenshot, and removes the package.
# Run as root. Usage: scripts/check-fresh-debian.sh [ROOT_FOLDER]   (default /tmp/brindel-fresh-debian)
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
root=${1:-/tmp/brindel-fresh-debian}
out=$root.results
mkdir -p "$out"
log() { echo "[$(date +%T)] $*" | tee -a "$out/summary.txt"; }
[ "$(id -u)" -eq 0 ] || { echo "run as root (debootstrap, chroot)"; exit 2; }
command -v debootstrap >/dev/null || apt-get install -y --no-install-recommends debootstrap
command -v Xvfb >/dev/null || apt-get install -y --no-install-recommends xvfb
command -v xwd >/dev/null || apt-get install -y --no-install-recommends x11-apps
# ImageMagick's own convert: a different program of that name may come first on the PATH.
[ -x /usr/bin/convert ] || apt-get install -y --no-install-recommends imagemagick
convert=/usr/bin/convert

mounted=()
cleanup() {
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount -l "${mounted[$i]}" 2>/dev/null || true; done
  [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT
bind() { mkdir -p "$root$2"; mount --bind "$1" "$root$2"; mounted+=("$root$2"); }

mirror=$(grep -h '^URIs:' /etc/apt/sources.list.d/*.sources 2>/dev/null | head -1 | awk '{print $2}')
mirror=${mirror:-http://deb.debian.org/debian}
if [ ! -x "$root/usr/bin/git" ]; then
  rm -rf "$root"
  log "debootstrap bookworm from $mirror"
  start=$(date +%s)
  debootstrap --variant=minbase --include=git,ca-certificates bookworm "$root" "$mirror" >"$out/debootstrap.log" 2>&1
  log "debootstrap took $(($(date +%s) - start)) s"
fi
# The machine's apt sources and settings, and its trusted certificates.
rm -f "$root/etc/apt/sources.list"
cp -a /etc/apt/sources.list.d/. "$root/etc/apt/sources.list.d/"
[ -f /etc/apt/sources.list ] && cp /etc/apt/sources.list "$root/etc/apt/"
cp -a /etc/apt/apt.conf.d/. "$root/etc/apt/apt.conf.d/" 2>/dev/null || true
cp -a /usr/local/share/ca-certificates/. "$root/usr/local/share/ca-certificates/" 2>/dev/null || true
chroot "$root" update-ca-certificates >/dev/null 2>&1 || true
cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true

bind /proc /proc
bind /sys /sys
bind /dev /dev
bind /dev/pts /dev/pts
bind "$repo" /src
mkdir -p /tmp/.X11-unix
bind /tmp/.X11-unix /tmp/.X11-unix

run_in() { chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
  LANG=C.UTF-8 SSL_CERT_FILE=/etc/ssl/certs/ca-certificates.crt NODE_EXTRA_CA_CERTS=/etc/ssl/certs/ca-certificates.crt "$@"; }
run_in git config --global --add safe.directory /src
run_in sh -c 'rm -rf /root/brindel && git clone -q /src /root/brindel'
log "node in the fresh root before set-up: $(run_in sh -c 'command -v node || echo none')"

display=:$((200 + RANDOM % 100))
Xvfb "$display" -screen 0 1280x900x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
sleep 2

log "bash scripts/test.sh"
start=$(date +%s)
status=0
run_in sh -c 'cd /root/brindel && bash scripts/test.sh' >"$out/test.log" 2>&1 || status=$?
log "test command: exit $status after $(($(date +%s) - start)) s; $(grep -E '^[0-9]+% tests passed' "$out/test.log" | paste -sd ';')"
log "node in the fresh root: $(run_in node --version)"

log "bash scripts/run.sh (10 s under Xvfb)"
start=$(date +%s)
run_in sh -c "cd /root/brindel && DISPLAY=$display bash scripts/run.sh" >"$out/run.log" 2>&1 &
run_pid=$!
for _ in $(seq 1 600); do grep -q 'starting' "$out/run.log" 2>/dev/null && break; kill -0 $run_pid 2>/dev/null || break; sleep 1; done
sleep 10
xwd -root -display "$display" | "$convert" xwd:- "$out/run.png" || true
log "run command: window up after $(($(date +%s) - start)) s (screenshot $out/run.png)"
# run.sh starts it by a relative path.
pkill -f '^build/dev/brindel-web/desktop/brindel' || true
wait $run_pid 2>/dev/null || true

log "bash scripts/package-deb.sh"
status=0
run_in sh -c 'cd /root/brindel && bash scripts/package-deb.sh' >"$out/package.log" 2>&1 || status=$?
deb=$(run_in sh -c 'ls /root/brindel/build/release/marvelin-brindel_*.deb' 2>/dev/null | head -1)
log "package: exit $status, $deb ($(du -h "$root$deb" 2>/dev/null | cut -f1))"
status=0
run_in sh -c "DEBIAN_FRONTEND=noninteractive apt-get install -y $deb" >"$out/apt-install.log" 2>&1 || status=$?
log "apt install ./...deb: exit $status; installed size $(run_in dpkg-query -W -f='${Installed-Size} KiB' marvelin-brindel 2>/dev/null)"
run_in sh -c 'cd /root/brindel && NO_BUILD=1 bash scripts/measure-startup.sh build/release /usr/bin/brindel' \
  >"$out/startup.log" 2>&1 || true
log "installed program's start-up: $(grep -E '^(brindel|baseline|ratio)' "$out/startup.log" | tr -s ' ' | paste -sd ';')"
run_in sh -c "DISPLAY=$display /usr/bin/brindel" >"$out/installed.log" 2>&1 &
sleep 15
xwd -root -display "$display" | "$convert" xwd:- "$out/installed.png" || true
pkill -f '^/usr/bin/brindel' || true
log "installed program: screenshot $out/installed.png; $(grep -c 'starting' "$out/installed.log" || true) start line(s)"
status=0
run_in sh -c 'DEBIAN_FRONTEND=noninteractive apt-get remove -y --purge marvelin-brindel' >"$out/apt-remove.log" 2>&1 || status=$?
left=$(run_in sh -c 'ls /usr/share/marvelin-brindel /usr/bin/brindel 2>/dev/null | wc -l')
log "apt remove --purge: exit $status, $left file(s) left"
