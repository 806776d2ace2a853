#!/usr/bin/env bash
# Installs the Debian packages the build needs (and any named as arguments)
# when run as root; otherwise prints the one apt-get line to run and fails.
set -eu
packages="g++ make cmake pkg-config libgmp-dev libgtest-dev libbenchmark-dev libtbb-dev libssl-dev libcli11-dev nlohmann-json3-dev libopenmpi-dev openmpi-bin $*"
missing=""
for package in $packages; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing="$missing $package"
done
[ -z "$missing" ] && exit 0
if [ "$(id -u)" -eq 0 ]; then
  DEBIAN_FRONTEND=noninteractive apt-get update -q
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q $missing
else
  echo "Missing packages. Run:  sudo apt-get install -y$missing" >&2
  exit 1
fi
