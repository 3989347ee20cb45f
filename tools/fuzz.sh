#!/usr/bin/env bash
# Runs every fuzz target for SECONDS (default 600) from its seed corpus and dictionary,
# several at once, and prints one line per target: executions, coverage, findings.
#   tools/fuzz.sh [SECONDS [TARGET...]]   (targets by name, e.g. scenario_program; default all)
# VELM_FUZZ_JOBS sets how many run at once (default: half the processors).
# Each target runs in its own empty folder under build-fuzz/fuzz-run/; what it finds
# (crash-*, leak-*, timeout-*, oom-*) is kept in build-fuzz/fuzz-run/NAME/findings/, and
# the corpus it grows in build-fuzz/corpus-NAME/. The status is 1 when anything was found.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
seconds=${1:-600}
shift $(( $# > 0 ? 1 : 0 ))
only=("$@")
jobs=${VELM_FUZZ_JOBS:-$(( ($(nproc) + 1) / 2 ))}

CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELM_FUZZ=ON -DVELM_BENCH=OFF >/dev/null
cmake --build build-fuzz -j "$jobs" >/dev/null

run_one() {   # target binary
  local bin=$1 name
  name=$(basename "$bin")
  name=${name#fuzz_}
  local work=$root/build-fuzz/fuzz-run/$name
  rm -rf "$work"
  mkdir -p "$work/findings" "$root/build-fuzz/corpus-fuzz_$name"
  local args=(-max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 -print_final_stats=1
              -artifact_prefix="$work/findings/")
  [ -f "$root/tests/fuzz/dict/$name.dict" ] && args+=(-dict="$root/tests/fuzz/dict/$name.dict")
  args+=("$root/build-fuzz/corpus-fuzz_$name")
  [ -d "$root/tests/fuzz/corpus/$name" ] && args+=("$root/tests/fuzz/corpus/$name")
  # The target's own folder is the current folder: whatever it writes stays there.
  local status=0
  (cd "$work" && ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions=$root/tools/lsan.supp \
     UBSAN_OPTIONS=print_stacktrace=1 "$bin" "${args[@]}" >"$work/log" 2>&1) || status=$?
  # A run that ends badly without a finding (a corpus it could not read, say) fails too.
  [ "$status" -eq 0 ] || echo "$status" > "$work/status"
  local execs cov found
  execs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$work/log" | tail -1 | grep -o '[0-9]*$' || true)
  [ -n "$execs" ] || execs=$(grep -o '^#[0-9]*' "$work/log" | tail -1 | tr -d '#' || true)
  cov=$(grep -o 'cov: [0-9]*' "$work/log" | tail -1 | grep -o '[0-9]*$' || true)
  found=$(find "$work/findings" -type f | wc -l)
  # Anything left in the folder besides the log and the findings was written by the target.
  local stray
  stray=$(find "$work" -mindepth 1 -maxdepth 1 ! -name log ! -name findings ! -name status | wc -l)
  printf '%-20s executions %10s  coverage %6s  findings %s%s%s\n' "$name" "${execs:-0}" "${cov:-0}" "$found" \
    "$([ "$status" -ne 0 ] && echo "  (exit $status)")" \
    "$([ "$stray" -gt 0 ] && echo "  (wrote $stray files into its folder)")"
}
export -f run_one
export root seconds

shopt -s nullglob
targets=()
if [ ${#only[@]} -gt 0 ]; then
  for t in "${only[@]}"; do [ -x "build-fuzz/fuzz_$t" ] && targets+=("$root/build-fuzz/fuzz_$t") || { echo "no fuzz target $t" >&2; exit 2; }; done
else
  for f in build-fuzz/fuzz_*; do [ -x "$f" ] && targets+=("$root/$f"); done
fi
echo "fuzzing ${#targets[@]} targets for ${seconds}s each, $jobs at a time"
printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one "$1"' _ {} | sort
failed=0
for bin in "${targets[@]}"; do
  name=$(basename "$bin"); name=${name#fuzz_}
  work=build-fuzz/fuzz-run/$name
  if [ -f "$work/status" ] || find "$work/findings" -type f | grep -q .; then
    failed=1
    echo "-- $name: the end of its log ($work/log)"
    tail -40 "$work/log"
  fi
done
exit "$failed"
