#!/usr/bin/env bash
# Runs a command with a small file system of its own: a private mount namespace with a tmpfs of
# SIZE mounted on a new empty folder, whose path the command finds in LUMIVANTA_SMALL_DISK. The
# mount is seen by nothing else and goes with the command. Exits 77 (skipped) when this machine
# cannot make such a namespace (no root and no user namespaces).
#   tests/in-small-disk.sh SIZE COMMAND [ARGS...]      (SIZE as tmpfs takes it: 512k, 2m)
set -uo pipefail
size=$1
shift
if [ "$(id -u)" -eq 0 ]; then flags=(-m); else flags=(-r -m); fi
unshare "${flags[@]}" -- true 2>/dev/null || { echo "no private mount namespace here: skipped"; exit 77; }
dir=$(mktemp -d "${TMPDIR:-/tmp}/small-disk.XXXXXX")
unshare "${flags[@]}" -- sh -c '
  mount --make-rprivate / 2>/dev/null
  mount -t tmpfs -o "size=$1" tmpfs "$2" || { echo "cannot mount a tmpfs here: skipped"; exit 77; }
  export LUMIVANTA_SMALL_DISK="$2"
  shift 2
  exec "$@"' sh "$size" "$dir" "$@"
rc=$?
rmdir "$dir" 2>/dev/null
exit $rc
