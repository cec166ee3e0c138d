#!/usr/bin/env bash
# Builds the fuzz preset (clang, libFuzzer, sanitizers) and runs every fuzz
# target it makes for a bounded time each, SECONDS (default 60), starting from
# the committed seeds in fuzz/NAME_corpus/ and with fuzz/NAME.dict where there
# is one (NAME: the target's name without "_fuzzer"). New inputs go to a
# scratch folder, never into the committed seeds. A crash, a leak or a
# time-out fails the run; the input that caused it is kept under
# build/fuzz/artifacts/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
bash scripts/setup.sh --fuzz
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

mapfile -t targets < <(find build/fuzz -type f -name '*_fuzzer' -perm -u+x -not -path '*/CMakeFiles/*' | sort)
if [ ${#targets[@]} -eq 0 ]; then
  echo "fuzz.sh: the fuzz build made no target" >&2
  exit 1
fi
scratch=$(mktemp -d /tmp/ravlin-fuzz.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
mkdir -p build/fuzz/artifacts
for target in "${targets[@]}"; do
  name=$(basename "$target" _fuzzer)
  corpus=("$scratch/$name")
  mkdir -p "$scratch/$name"
  [ -d "fuzz/${name}_corpus" ] && corpus+=("fuzz/${name}_corpus")
  options=(-max_total_time="$seconds" -timeout=5 -rss_limit_mb=2048 -malloc_limit_mb=512 -print_final_stats=1
           -artifact_prefix="build/fuzz/artifacts/$name-")
  [ -f "fuzz/$name.dict" ] && options+=(-dict="fuzz/$name.dict")
  echo "fuzz.sh: $name for ${seconds}s from ${#corpus[@]} corpus folder(s)"
  "$target" "${options[@]}" "${corpus[@]}" 2>"$scratch/$name.log" || {
    tail -n 60 "$scratch/$name.log" >&2
    echo "fuzz.sh: $name failed; the input is under build/fuzz/artifacts/" >&2
    exit 1
  }
  grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb)|^#[0-9]+ +DONE' "$scratch/$name.log" || true
done
echo "fuzz.sh: ${#targets[@]} target(s) ran ${seconds}s each without a finding"
