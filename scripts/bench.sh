#!/usr/bin/env bash
# ravlin side by side with a plistlib script and with the floor (the durable
# atomic write alone), as whole processes on Docks of 30, 1,000 and 10,000
# tiles: sets up, builds the bench preset (ICU from its shared libraries, as
# the default build has it) and the release-static-icu preset (ICU linked in),
# and prints the table, where a few rows of the second stand beside the first;
# then the Dock restart rows, and where a run's start goes (bench/startup_breakdown.py).
# Run as root, the runs take an unprivileged account made for the run. Extra
# arguments go to bench/side_by_side.py (--runs N, --sizes 30,1000).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh --bench
cmake --preset bench -DRAVLIN_BUILD_FIXTURES=ON >/dev/null
cmake --build --preset bench >/dev/null
cmake --preset release-static-icu >/dev/null
cmake --build --preset release-static-icu --target ravlin >/dev/null
/usr/bin/python3 bench/side_by_side.py --build build/bench --static-build build/release-static-icu "$@"
/usr/bin/python3 bench/startup_breakdown.py --build build/bench
