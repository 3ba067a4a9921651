#!/usr/bin/env bash
# Builds the model tests under ThreadSanitizer (preset "tsan") and runs them:
# among them, several threads doing the first lookups of one form-data body.
# Any race report fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh
cmake --preset tsan
cmake --build --preset tsan --target model_tests -j "$(nproc)"
TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:${TSAN_OPTIONS:-}" \
  build/tsan/tests/model/model_tests --gtest_brief=1
