#!/usr/bin/env bash
# Installs the program's Debian package into a fresh Debian 12 root (debootstrap, minbase) with
# apt, so its dependencies come from Debian, then tries the installed program as a new user would:
#   - a headless conversion gives the same bytes as the program built here;
#   - the menu data (desktop entry, icon) and the file type of a .lvc script are in place;
#   - started under Xvfb from the desktop entry's Exec line, it opens the script it was given,
#     and a second start gives the single-instance message.
# Only apt reaches the network (the Debian mirror this machine's own apt uses); the program runs
# in a private network namespace.
#   deb-install-test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
BUILD=$(realpath "$1")
SRC=$(realpath "$2")
# debootstrap and chroot need root: as another user, sudo when it asks no password, else skip.
if [ "$(id -u)" -ne 0 ]; then
  if sudo -n true 2>/dev/null; then exec sudo -n bash "$0" "$@"; fi
  echo "SKIPPED: needs root or password-less sudo (debootstrap, chroot)"
  exit 77
fi

WORK=$(mktemp -d /var/tmp/lumivanta-deb.XXXXXX)
ROOT=$WORK/root
cleanup() {
  rc=$?
  # On a failure the logs stay in the build folder.
  if [ $rc -ne 0 ]; then
    mkdir -p "$BUILD/deb-install-logs"
    cp "$WORK"/*.log "$BUILD/deb-install-logs/" 2>/dev/null || true
    echo "logs: $BUILD/deb-install-logs"
  fi
  for m in "$ROOT/proc" "$ROOT/sys"; do mountpoint -q "$m" && umount -l "$m"; done
  rm -rf --one-file-system "$WORK"
}
trap cleanup EXIT

# The package, from this build.
cpack --config "$BUILD/CPackConfig.cmake" -B "$WORK/pkg" >/dev/null
DEB=$(ls "$WORK"/pkg/lumivanta-captioning_*.deb)
echo "package: $(basename "$DEB")"

# The mirror this machine's apt uses.
MIRROR=$(awk '/^URIs:/ {print $2; exit}' /etc/apt/sources.list.d/debian.sources 2>/dev/null || true)
[ -n "$MIRROR" ] || MIRROR=$(awk '$1 == "deb" {print $2; exit}' /etc/apt/sources.list 2>/dev/null || true)
[ -n "$MIRROR" ] || MIRROR=http://deb.debian.org/debian
CACHE=/var/cache/lumivanta-debootstrap
mkdir -p "$CACHE"
echo "debootstrap bookworm (minbase) from $MIRROR"
debootstrap --variant=minbase --cache-dir="$CACHE" bookworm "$ROOT" "$MIRROR" >"$WORK/debootstrap.log" 2>&1 ||
  { tail -20 "$WORK/debootstrap.log"; exit 1; }
cp /etc/resolv.conf "$ROOT/etc/resolv.conf"
if [ -f /etc/apt/sources.list.d/debian.sources ]; then
  cp /etc/apt/sources.list.d/debian.sources "$ROOT/etc/apt/sources.list.d/"
  rm -f "$ROOT/etc/apt/sources.list"
fi
mount -t proc proc "$ROOT/proc"
mount -t sysfs sys "$ROOT/sys"
in_root() { chroot "$ROOT" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 "$@"; }

cp "$DEB" "$ROOT/tmp/"
echo "apt install $(basename "$DEB")"
in_root apt-get update -qq
# As a user installs it: dependencies and recommendations from Debian.
in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "/tmp/$(basename "$DEB")" \
  >"$WORK/apt.log" 2>&1 || { tail -30 "$WORK/apt.log"; exit 1; }
# What the checks below use, and nothing more.
in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
  xvfb xauth xdotool libglib2.0-bin >>"$WORK/apt.log" 2>&1 || { tail -30 "$WORK/apt.log"; exit 1; }
in_root dpkg-query -W -f='${Status}\n' lumivanta-captioning | grep -qx 'install ok installed'
echo "installed: $(in_root dpkg-query -W -f='${Package} ${Version}' lumivanta-captioning)"

fail() { echo "FAIL: $*"; exit 1; }

# A conversion by the installed program equals the build's own.
SCRIPT=$SRC/tests/fixtures/lvc_typographic_bytes.lvc
cp "$SCRIPT" "$ROOT/tmp/demo.lvc"
"$BUILD/src/app/lumivanta-captioning" --convert "$SCRIPT" "$WORK/expected.lvc" >/dev/null
unshare -n chroot "$ROOT" env -i PATH=/usr/bin:/bin HOME=/root \
  lumivanta-captioning --convert /tmp/demo.lvc /tmp/converted.lvc || fail "the installed program's --convert failed"
cmp "$WORK/expected.lvc" "$ROOT/tmp/converted.lvc" || fail "the installed program converts differently"
echo "ok: --convert"

# Menu data: the entry, its icon, and the script type it opens.
APP=com.lumivanta.Captioning
DESKTOP=$ROOT/usr/share/applications/$APP.desktop
[ -f "$DESKTOP" ] || fail "no desktop entry"
desktop-file-validate "$DESKTOP" || fail "desktop entry does not validate"
for size in 16x16 32x32 48x48 256x256 scalable; do
  ls "$ROOT/usr/share/icons/hicolor/$size/apps/$APP."* >/dev/null 2>&1 || fail "no $size icon"
done
grep -q "^Icon=$APP$" "$DESKTOP" || fail "the entry names another icon"
[ -f "$ROOT/usr/share/lumivanta-captioning/Lumivanta Support.htm" ] &&
  [ -d "$ROOT/usr/share/lumivanta-captioning/Help Files" ] || fail "no help folder or support page"
appstreamcli validate --no-net "$ROOT/usr/share/metainfo/$APP.metainfo.xml" >/dev/null || fail "metainfo does not validate"
TYPE=$(in_root gio info -a standard::content-type /tmp/demo.lvc | awk '/standard::content-type/ {print $2}')
[ "$TYPE" = application/x-lumivanta-script ] || fail "a .lvc file is typed '$TYPE'"
echo "ok: .lvc is $TYPE"
grep -q "application/x-lumivanta-script=.*$APP.desktop" "$ROOT/usr/share/applications/mimeinfo.cache" ||
  fail "the desktop's file associations do not open scripts with the program"
echo "ok: menu entry, icons, metainfo, file association"

# Started from the entry's Exec line with the script, under Xvfb, in a private network namespace.
EXEC=$(sed -n 's/^Exec=//p' "$DESKTOP" | head -1)
COMMAND=${EXEC//%f/\/tmp\/demo.lvc}
cat >"$ROOT/tmp/start.sh" <<START
#!/bin/sh
export HOME=/tmp/home XDG_RUNTIME_DIR=/tmp/runtime
mkdir -p \$HOME /tmp/runtime && chmod 700 /tmp/runtime
$COMMAND >/tmp/first.log 2>&1 &
pid=\$!
window=""
for i in \$(seq 1 60); do
  window=\$(xdotool search --name 'demo' 2>/dev/null | head -1)
  [ -n "\$window" ] && break
  sleep 1
done
[ -n "\$window" ] || { echo "no window named after the script"; cat /tmp/first.log; kill \$pid; exit 1; }
echo "window: \$(xdotool getwindowname \$window)"
# The second start prints the refusal, then shows it in a box until it is closed.
$COMMAND >/tmp/second.log 2>&1 &
second=\$!
for i in \$(seq 1 30); do
  grep -q 'Only one running instance allowed' /tmp/second.log && break
  sleep 1
done
refused=no
grep -q 'Only one running instance allowed' /tmp/second.log && refused=yes
kill -0 \$pid 2>/dev/null || { echo "the first instance went"; refused=no; }
kill \$second \$pid 2>/dev/null; wait 2>/dev/null
[ \$refused = yes ] || { echo "second start:"; cat /tmp/second.log; exit 1; }
echo "second start refused; the first instance runs on"
START
chmod +x "$ROOT/tmp/start.sh"
unshare -n chroot "$ROOT" env -i PATH=/usr/bin:/bin xvfb-run -a -s "-screen 0 1280x800x24" /tmp/start.sh ||
  fail "the program started from its desktop entry did not open the script"
echo "ok: started from the desktop entry with the script; single instance kept"
echo "PASS"
