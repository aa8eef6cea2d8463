#!/usr/bin/env bash
# CI's check that the fuzz targets keep building and running: builds every
# fuzz target of a libFuzzer build folder (build-dir, default build-fuzz;
# configured here with clang when it does not exist yet) and runs each on its
# corpus for a fixed number of executions with a fixed seed (never a time, so
# a slow machine does the same work). A crash, hang or leak ends the script
# with a non-zero status; the input is in build-dir/fuzz/findings/<name>/.
#   fuzz/ci_runs.sh [build-dir] [runs]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-fuzz}
runs=${2:-1000}
jobs=$(nproc)

if [[ ! -f $build/CMakeCache.txt ]]; then
  # -O1 with line tables compiles much faster than -O2 with full debug
  # information, for a fixed number of runs that take seconds either way; a
  # finding's report still names file and line.
  flags="-O1 -gline-tables-only -DNDEBUG"
  mkdir -p "$build"
  CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DNOVEL_FUZZ=ON -DNOVEL_BENCH=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="$flags" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$flags" \
    > "$build/ci_configure.log" || { cat "$build/ci_configure.log" >&2; exit 1; }
elif ! grep -q '^NOVEL_FUZZ:BOOL=ON$' "$build/CMakeCache.txt"; then
  echo "$build is not a libFuzzer build: configure it with clang and -DNOVEL_FUZZ=ON" >&2
  exit 1
fi
cmake --build "$build" -j "$jobs" --target fuzz_targets
for source in "$root"/fuzz/targets/*.cpp; do
  name=$(basename "$source" .cpp)
  # The work folder starts empty, so every run does the same executions.
  rm -rf "$build/fuzz/work/$name"
  log=$build/fuzz/ci_$name.log
  if ! "$root/fuzz/run.sh" "$name" 0 "$build" 1 -runs="$runs" -seed=1 > "$log" 2>&1; then
    tail -n 40 "$log" >&2
    echo "fuzz_$name failed; the input is in $build/fuzz/findings/$name/" >&2
    exit 1
  fi
  echo "fuzz_$name: $(grep -E '^stat::(number_of_executed_units|peak_rss_mb)' "$log" | tr '\n' ' ')"
done
