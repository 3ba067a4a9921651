#!/usr/bin/env bash
# Fresh machine to working library: installs what is missing, builds the
# release preset and runs the example backup flow against the fake file service.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh
cmake --preset default
cmake --build --preset default -j "$(nproc)"
if [ -x build/default/examples/backup_flow ]; then
  build/default/examples/backup_flow
fi
