#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz (preset "fuzz", clang with
# AddressSanitizer and UndefinedBehaviorSanitizer), replays every input that
# ever failed (tests/fuzz/regressions/<target>/), then fuzzes each target for
# a while from its committed corpus. Fails on any crash, sanitizer report,
# leak, time-out or round-trip difference; what a run finds is left in
# build/fuzz/artifacts/ (add it to the target's regressions once mended).
#
#   tools/fuzz.sh               every target, FUZZ_SECONDS (default 30) each
#   tools/fuzz.sh json client   only these targets
#   FUZZ_SEED=1 tools/fuzz.sh   a fixed random seed (CI), so a run explores as the last one did
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${FUZZ_SECONDS:-30}"
targets=("$@")
[ "${#targets[@]}" -gt 0 ] || targets=(json form values client)

tools/deps.sh
cmake --preset fuzz
cmake --build --preset fuzz -j "$(nproc)"

bin=build/fuzz/tests/fuzz
artifacts=build/fuzz/artifacts
mkdir -p "$artifacts"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"
for symbolizer in /usr/lib/llvm-14/bin/llvm-symbolizer "$(command -v llvm-symbolizer || true)"; do
  if [ -x "$symbolizer" ]; then
    export ASAN_SYMBOLIZER_PATH="$symbolizer"
    break
  fi
done
# Per input: 30 s is far above the slowest legitimate one (a creation that
# retries and waits to the end), so a time-out means a loop without end.
options=(-timeout=30 -rss_limit_mb=4096 -detect_leaks=1)
[ -z "${FUZZ_SEED:-}" ] || options+=(-seed="$FUZZ_SEED")

for t in "${targets[@]}"; do
  mapfile -t regressions < <(find "tests/fuzz/regressions/$t" -type f 2>/dev/null | sort)
  if [ "${#regressions[@]}" -gt 0 ]; then
    echo "fuzz: $t: replaying ${#regressions[@]} regression inputs"
    "$bin/fuzz_$t" "${options[@]}" -artifact_prefix="$artifacts/$t-" "${regressions[@]}" \
      > "$work/$t-replay.log" 2>&1 || {
      cat "$work/$t-replay.log" >&2
      echo "fuzz: $t: a regression input fails again" >&2
      exit 1
    }
  fi
  echo "fuzz: $t: ${seconds} s from tests/fuzz/corpus/$t"
  mkdir -p "$work/$t"
  "$bin/fuzz_$t" "${options[@]}" -max_total_time="$seconds" -print_final_stats=1 \
    -dict="$bin/pemblor.dict" -artifact_prefix="$artifacts/$t-" \
    "$work/$t" "tests/fuzz/corpus/$t" > "$work/$t.log" 2>&1 || {
    cat "$work/$t.log" >&2
    echo "fuzz: $t: failed; the input is in $artifacts/" >&2
    exit 1
  }
  grep -E '^stat::number_of_executed_units' "$work/$t.log" | sed "s/^/fuzz: $t: /"
done
echo "fuzz: all targets clean"
