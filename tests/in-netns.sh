#!/usr/bin/env bash
# Runs a command inside a new private network namespace: only loopback exists, and the default
# route goes through it, so datagrams to 255.255.255.255 reach listeners inside the namespace
# and nothing leaves the machine. Needs root (or user namespaces).
set -euo pipefail
# The tests check this mark when they cannot compare namespaces themselves.
export LUMIVANTA_PRIVATE_NETNS=1
if [ "$(id -u)" -eq 0 ]; then
  exec unshare -n -- sh -c 'ip link set lo up && ip route add default dev lo && exec "$@"' sh "$@"
else
  exec unshare -rn -- sh -c 'ip link set lo up && ip route add default dev lo && exec "$@"' sh "$@"
fi
