#!/usr/bin/env bash
# Runs fuzz targets of a -DVANTOR_FUZZ=ON build on their corpora, several at
# a time, and prints per target the executions, the coverage (edges) and
# whether it stayed clean. A crash, a leak, a sanitizer report or an input
# that takes over a second fails the target; its input is kept in the
# target's folder under the output folder. Exit status 1 when any failed.
#
#   scripts/fuzz.sh [-t SECONDS] [-j JOBS] [-o OUTDIR] [-b BUILD_DIR] [TARGET ...]
#
# Without targets every fuzz_* program of BUILD_DIR/fuzz runs. Each target
# starts from a copy of its seed corpus (BUILD_DIR/fuzz/corpus/<target>) in
# OUTDIR/<target>/corpus, where the inputs it finds are kept.
set -uo pipefail
cd "$(dirname "$0")/.."

seconds=20
jobs=$(( $(nproc) / 2 ))
out=
build=${BUILD_DIR:-build-sanitize}
while getopts "t:j:o:b:" opt; do
  case $opt in
    t) seconds=$OPTARG ;;
    j) jobs=$OPTARG ;;
    o) out=$OPTARG ;;
    b) build=$OPTARG ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
[ "$jobs" -ge 1 ] 2>/dev/null || jobs=1
fuzz_dir=$build/fuzz
if [ ! -d "$fuzz_dir/corpus" ]; then
  echo "fuzz.sh: no fuzz build in $build (cmake -DVANTOR_FUZZ=ON with clang)" >&2
  exit 2
fi
if [ -z "$out" ]; then
  out=$(mktemp -d /tmp/vantor-fuzz-run-XXXXXX)
  trap 'rm -rf "$out"' EXIT
fi
mkdir -p "$out"

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in "$fuzz_dir"/fuzz_*; do [ -x "$f" ] && targets+=("$(basename "$f")"); done
fi

run_one() {
  local t=$1 dir=$out/$1
  mkdir -p "$dir/corpus"
  cp -n "$fuzz_dir/corpus/$t/"* "$dir/corpus/" 2>/dev/null
  # The emulator's console lines go nowhere; libFuzzer's own go to the log.
  ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1} UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1} \
    nice -n 10 "$fuzz_dir/$t" -max_total_time="$seconds" -timeout=1 -rss_limit_mb=2048 -close_fd_mask=1 \
    -print_final_stats=1 -artifact_prefix="$dir/" "$dir/corpus" >"$dir/log" 2>&1
  echo $? >"$dir/status"
}
export -f run_one
export out fuzz_dir seconds
printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one {}'

failed=0
printf '%-20s %12s %8s  %s\n' target executions edges result
for t in "${targets[@]}"; do
  dir=$out/$t
  runs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$dir/log" | grep -o '[0-9]*$')
  edges=$(grep -o 'cov: [0-9]*' "$dir/log" | tail -1 | grep -o '[0-9]*$')
  status=$(cat "$dir/status" 2>/dev/null || echo 1)
  result=clean
  if [ "$status" != 0 ]; then
    result="FAILED: $(grep -m1 -E 'ERROR: |SUMMARY: |runtime error' "$dir/log" | cut -c1-100) (see $dir)"
    failed=1
  fi
  printf '%-20s %12s %8s  %s\n' "$t" "${runs:-?}" "${edges:-?}" "$result"
done
if [ $failed != 0 ]; then
  for t in "${targets[@]}"; do
    [ "$(cat "$out/$t/status" 2>/dev/null)" = 0 ] && continue
    echo "---- $t"
    grep -v -E '^(#[0-9]+|INFO:|MERGE)' "$out/$t/log" | head -60
  done
  # Keep the folder with the failing inputs.
  trap - EXIT
fi
exit $failed
