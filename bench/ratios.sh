#!/usr/bin/env bash
# Runs every *_ratios benchmark of a build and prints one table of their
# RATIO rows: measure, floor, pemblor, ratio, goal.
# Usage: bench/ratios.sh [bench folder]   (default build/default/bench)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dir="${1:-$root/build/default/bench}"
shopt -s nullglob
programs=()
for p in "$dir"/*_ratios; do
  [ -f "$p" ] && [ -x "$p" ] && programs+=("$p")
done
if [ "${#programs[@]}" -eq 0 ]; then
  echo "ratios.sh: no *_ratios program in $dir (build the default preset first)" >&2
  exit 1
fi
rows="$(mktemp)"
trap 'rm -f "$rows"' EXIT
status=0
for p in "${programs[@]}"; do
  # Only the RATIO rows are kept; a program's other output goes to standard error.
  if ! "$p" | grep $'^RATIO\t' >>"$rows"; then
    echo "ratios.sh: $(basename "$p") failed" >&2
    status=1
  fi
done
# The measure column is as wide as the longest measure name.
awk -F'\t' '{ row[NR] = $0; if (length($2) > w) w = length($2) }
  END {
    if (w < 7) w = 7
    fmt = "%-" w "s %10s %11s %7s %6s\n"
    printf fmt, "measure", "floor_ms", "pemblor_ms", "ratio", "goal"
    for (i = 1; i <= NR; i++) {
      split(row[i], f, "\t")
      printf fmt, f[2], f[3], f[4], f[5], f[6]
    }
  }' "$rows"
exit "$status"
