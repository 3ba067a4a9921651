#!/usr/bin/env bash
# Installs the Debian packages that building and testing pemblor needs, only
# those that are missing. Runs apt-get as root, or through sudo otherwise.
set -euo pipefail
packages=(cmake g++ make libcurl4-openssl-dev libcpprest-dev libboost-filesystem-dev
          libboost-system-dev libboost-dev libgtest-dev libgmock-dev libbenchmark-dev
          libssl-dev openssl ca-certificates python3 pkg-config clang-format
          clang libclang-rt-14-dev llvm-14)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ "${#missing[@]}" -eq 0 ] && [ "${1:-}" != "--update" ]; then
  exit 0
fi
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update
if [ "${#missing[@]}" -gt 0 ]; then
  "${as_root[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi
