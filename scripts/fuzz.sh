#!/bin/bash
# Runs the fuzz targets of what a server sends (tests/fuzz) for a set time each:
#   scripts/fuzz.sh [seconds per target, default 60] [target...]
# With clang they are libFuzzer programs (build/fuzz), each growing a corpus of its own in
# build/fuzz/corpus/<target> from the seeds in tests/fuzz/corpus; without clang, the plain
# mutation driver of the native build runs them. A crash leaves its input in build/fuzz.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(http_head chunks address stream_type play_list)

if command -v clang++ >/dev/null && echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' |
   clang++ -x c++ -fsanitize=fuzzer - -o /tmp/pvl-fuzz-probe 2>/dev/null; then
  build=build/fuzz
  CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPVL_SANITIZE=ON -DPVL_FUZZ=ON >/dev/null
  libfuzzer=1
else
  build=build/native
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPVL_SANITIZE=ON >/dev/null
  libfuzzer=0
fi
cmake --build "$build" -j4 --target $(printf 'fuzz_%s ' "${targets[@]}")

for target in "${targets[@]}"; do
  echo "== $target, ${seconds} s"
  if [ $libfuzzer = 1 ]; then
    corpus="$build/corpus/$target"
    mkdir -p "$corpus"
    (cd "$build" && "./tests/fuzz/fuzz_$target" -max_total_time="$seconds" -print_final_stats=1 \
      "$OLDPWD/$corpus" "$OLDPWD/tests/fuzz/corpus/$target" 2>&1 | tail -12)
  else
    "$build/tests/fuzz/fuzz_$target" -max_total_time="$seconds" -seed="$RANDOM" "tests/fuzz/corpus/$target"
  fi
done
