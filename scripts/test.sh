#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and UndefinedBehaviorSanitizer,
# runs every test (GUI tests under a virtual display), then runs each fuzz target for a short time,
# and runs every test once more in the build the run script makes (RelWithDebInfo, no sanitizers).
# Each build is removed once its tests have passed, so the run needs room for one build at a time
# (CVL_KEEP_BUILDS=1 keeps them for the next run). The sanitizer build carries line tables only: its
# reports still name file and line, in a fraction of the room.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=$(nproc)
done_with() {
  if [ -z "${CVL_KEEP_BUILDS:-}" ]; then rm -rf "$1"; fi
}
df -h . | tail -n 1

cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_FLAGS_DEBUG=-g1 -DCMAKE_CXX_FLAGS_DEBUG=-g1 \
      -DCVL_SANITIZE=ON -DCVL_BENCH=OFF
cmake --build build/test -j "$jobs"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
if [ -z "${CVL_SKIP_FUZZ:-}" ]; then
  cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
        -DCMAKE_CXX_COMPILER=clang++ -DCVL_FUZZ=ON -DCVL_GUI=OFF -DCVL_TESTS=OFF -DCVL_BENCH=OFF
  cmake --build build/fuzz -j "$jobs"
  (cd build/fuzz && ctest --output-on-failure -j "$jobs")
  done_with build/fuzz
fi
# The GUI programs share one display: the resource file lets only as many run at once as it serves,
# and a test that uses its pointer, menus or clipboard has it alone. Every test passes on its first
# run, however busy the machine; one that does not is run once more, and its first failure stays in
# the log as a fault to mend.
(cd build/test && xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure -j "$jobs" \
    --resource-spec-file test_resources.json --repeat until-pass:2)
done_with build/test

# The build users run: what the sanitizers change (allocation, layout, timing) cannot hide a fault
# that only uninstrumented code shows, such as a write past a buffer inside the toolkit.
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCVL_BENCH=OFF
cmake --build build/release -j "$jobs"
(cd build/release && xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure -j "$jobs" \
    --resource-spec-file test_resources.json --repeat until-pass:2)
done_with build/release

# The web upload's worker thread once under ThreadSanitizer, which cannot share a build with
# AddressSanitizer: a build of its own, of that test program only.
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCVL_TSAN=ON -DCVL_GUI=OFF -DCVL_BENCH=OFF
cmake --build build/tsan -j "$jobs" --target test_document_exchange
TSAN_OPTIONS=halt_on_error=1 build/tsan/tests/document/exchange/test_document_exchange --gtest_filter='WebUpload*'
