#!/usr/bin/env bash
# Checks that a manual page renders without a single warning under groff and
# under mandoc's lint, each at its strictest. Exits 77 when either is missing.
set -euo pipefail
page=${1:?usage: check_manual.sh PAGE}
for tool in groff mandoc; do
  if ! command -v "$tool" >/dev/null; then
    echo "check_manual: $tool is not installed (scripts/setup.sh --package)" >&2
    exit 77
  fi
done
status=0
# groff -z formats and throws the output away; only warnings reach stderr.
out=$(groff -man -ww -z "$page" 2>&1) || status=1
[ -z "$out" ] || { printf 'groff: %s\n' "$out" >&2; status=1; }
out=$(mandoc -T lint -W all "$page" 2>&1) || status=1
[ -z "$out" ] || { printf 'mandoc: %s\n' "$out" >&2; status=1; }
[ "$status" -eq 0 ] && echo "check_manual: $page renders clean under groff -ww and mandoc -T lint"
exit "$status"
