#!/usr/bin/env bash
# Installs what is missing, builds and runs every test: a normal build, a sanitizer
# build, and a short run of each fuzzer. The release build (benchmarks and tests) is
# built, not run. Warnings are errors in every build here. Nothing is left in the
# checkout outside the build folders.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh test
checkout_before=""
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  checkout_before=$(git status --porcelain)
fi
jobs=$(nproc)
fuzz_seconds=${VELM_FUZZ_SECONDS:-20}

run_suite() {   # build dir, extra cmake args...
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja -DVELM_WERROR=ON "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  # The SDL window test needs a display: without one, run the tests inside Xvfb.
  local wrap=()
  if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
    wrap=(env VELM_REQUIRE_DISPLAY=1 xvfb-run -a -s "-screen 0 1280x1024x24")
  fi
  # Tests of real SDL windows share the one X server: they run one at a time after the
  # rest, so no window takes the keyboard focus from another test's window.
  "${wrap[@]}" bash -c 'ctest --test-dir "$1" -j "$2" --output-on-failure --timeout 300 -E Sdl &&
    ctest --test-dir "$1" -j 1 --output-on-failure --timeout 300 -R Sdl' _ "$dir" "$jobs"
}

echo "== normal build"
run_suite build -DCMAKE_BUILD_TYPE=Debug
echo "== sanitizer build (ASan + UBSan)"
ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions=$PWD/tools/lsan.supp UBSAN_OPTIONS=print_stacktrace=1 run_suite build-asan -DCMAKE_BUILD_TYPE=Debug -DVELM_SANITIZE=ON -DVELM_BENCH=OFF
echo "== release build with benchmarks and tests (build only)"
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELM_WERROR=ON >/dev/null
cmake --build build-release -j "$jobs"
echo "== fuzzers (${fuzz_seconds}s each)"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELM_FUZZ=ON -DVELM_BENCH=OFF -DVELM_WERROR=ON >/dev/null
cmake --build build-fuzz -j "$jobs"
# Every target at once (half the processors at a time), each in a folder of its own,
# from its seed corpus and dictionary; the end of the log of any that failed is shown.
VELM_FUZZ_JOBS=${VELM_FUZZ_JOBS:-$(( (jobs + 1) / 2 ))} bash tools/fuzz.sh "$fuzz_seconds"
if [ -n "$(git rev-parse --is-inside-work-tree 2>/dev/null)" ] && [ "$(git status --porcelain)" != "$checkout_before" ]; then
  echo "the test stages changed the checkout:" >&2
  diff <(echo "$checkout_before") <(git status --porcelain) >&2 || true
  exit 1
fi
echo "all test stages passed"
