#!/usr/bin/env bash
# The model conversions through the JSON library's public interface only
# (preset json-public): builds and runs the model tests, and checks that every
# conversion of the fuzz seeds gives byte for byte what the default build
# gives (tools/test.sh builds that one first).
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh
cmake --preset json-public
cmake --build --preset json-public -j "$(nproc)" --target model_tests dump_conversions
build/json-public/tests/model/model_tests --gtest_brief=1
seeds=(tests/fuzz/corpus/json tests/fuzz/regressions/json --form tests/fuzz/corpus/form
       tests/fuzz/regressions/form)
for order in sorted kept; do
  flags=(--every-class)
  if [ "$order" = kept ]; then flags+=(--kept-order); fi
  for preset in default json-public; do
    "build/$preset/tests/dump/dump_conversions" "${flags[@]}" "${seeds[@]}" \
      >"build/$preset/conversions-$order.txt"
  done
  cmp build/default/conversions-$order.txt build/json-public/conversions-$order.txt
done
echo "json-public: model tests passed, conversions equal to the default build's"
