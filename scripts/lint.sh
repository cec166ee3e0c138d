#!/usr/bin/env bash
# The checks CI makes beyond the tests: formatting, and clang-tidy over the
# tool's own sources (needs the dev build's compile_commands.json).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh --lint
bash scripts/format.sh --check
bash scripts/check_rooms.sh
# clang-tidy counts the warnings it suppresses in system headers; only the rest is news.
status=0
out=$(git ls-files 'cli/*.cc' 'edit/*.cc' 'show/*.cc' 'layout/*.cc' 'dockproc/*.cc' 'dock/*.cc' 'platform/*.cc' 'plist/*.cc' |
      grep -v '_test\.cc$' |
      xargs -P "$(nproc)" -n 4 clang-tidy -p build/dev --quiet 2>&1) || status=$?
grep -v 'warnings generated\.$' <<<"$out" || true
[ "$status" -eq 0 ] && echo "lint: format and clang-tidy clean"
exit "$status"
