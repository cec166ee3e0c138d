#!/usr/bin/env bash
# Fails when a room includes a room above it, or one on its own floor. The
# order of the rooms is written here once, top first; rooms that share a
# floor are separated by "|". Tests may include anything below them and the
# test support, so only the product's own files are checked.
set -euo pipefail
cd "$(dirname "$0")/.."
floors=(cli edit "show|layout" dockproc dock platform plist base)

declare -A floor_of
for i in "${!floors[@]}"; do
  IFS='|' read -ra rooms <<<"${floors[$i]}"
  for room in "${rooms[@]}"; do floor_of[$room]=$i; done
done

status=0
while IFS= read -r file; do
  room=${file%%/*}
  [ -n "${floor_of[$room]+x}" ] || continue
  while IFS=: read -r line target; do
    to=${target%%/*}
    [ -n "${floor_of[$to]+x}" ] || continue
    [ "$to" = "$room" ] && continue
    if [ "${floor_of[$to]}" -le "${floor_of[$room]}" ]; then
      echo "$file:$line: $room/ includes $target, which is not below it" >&2
      status=1
    fi
  done < <(grep -n '^#include "' "$file" | sed 's/^\([0-9]*\):#include "\([^"]*\)".*/\1:\2/')
done < <(git ls-files '*.h' '*.cc' | grep -v '_test\.cc$')
[ "$status" -eq 0 ] && echo "rooms: every include points down"
exit "$status"
