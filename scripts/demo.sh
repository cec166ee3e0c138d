#!/usr/bin/env bash
# Sets up, builds the release preset, and runs ravlin's main job against the
# Dock stand-in: a sandbox HOME with a starter Dock, the stand-in under its
# keep-alive relauncher, then "ravlin add" and "ravlin remove" with the Dock
# restart, showing what the Dock shows before and after each; "ravlin list";
# then "ravlin apply" of a small layout, which restarts the Dock, and the
# same apply again, which leaves the same Dock running. Run as root, it
# runs ravlin and the stand-in as an unprivileged user, since ravlin refuses
# the super-user: an account made for this run, so that two demos at once each
# see only their own Dock, removed when it ends with everything it started.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
. scripts/accounts.sh
cmake --preset release >/dev/null
cmake --build --preset release
build=build/release

demo_user=
sandbox=$(mktemp -d /tmp/ravlin-demo.XXXXXX)
relauncher_pid=
record="$sandbox/home/dock-standin.log"

cleanup() {
  local status=$?
  if [ -n "$relauncher_pid" ]; then
    # The relauncher ends the Dock it runs before it exits.
    kill -TERM "$relauncher_pid" 2>/dev/null || true
    wait "$relauncher_pid" 2>/dev/null || true
  fi
  # A stand-in that outlived its relauncher has a start line and no end.
  if [ -f "$record" ]; then
    local pid
    for pid in $(awk '$2 == "start" { alive[$1] = 1 } $2 ~ /^(exited|killed)$/ { delete alive[$1] }
                      END { for (p in alive) print p }' "$record"); do
      kill -KILL "$pid" 2>/dev/null || true
    done
  fi
  rm -rf "$sandbox"
  if [ -n "$demo_user" ]; then scratch_account_remove "$demo_user"; fi
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

home="$sandbox/home"
mkdir -p "$home" "$sandbox/bin"
chmod 755 "$sandbox" "$sandbox/bin"
cp "$build/ravlin" "$build/tests/fixtures/dock_relauncher" "$sandbox/bin/"

as_user=()
if [ "$(id -u)" -eq 0 ]; then
  demo_user=$(scratch_account_make ravlin-demo)
  as_user=(setpriv --reuid="$demo_user" --regid="$(id -g "$demo_user")" --init-groups)
fi

# The items the demo puts in the Dock, and the stand-in's bundle.
mkdir -p "$home/Applications/Editor.app/Contents" "$home/Documents" "$home/Downloads" \
         "$home/Dock.app/Contents/MacOS"
cp "$build/tests/fixtures/dock_standin" "$home/Dock.app/Contents/MacOS/Dock"
python3 - "$home" <<'EOF'
import os, plistlib, sys
home = sys.argv[1]
with open(home + "/Applications/Editor.app/Contents/Info.plist", "wb") as f:
    plistlib.dump({"CFBundleIdentifier": "com.example.editor", "CFBundleName": "Editor"}, f)
with open(home + "/Dock.app/Contents/Info.plist", "wb") as f:
    plistlib.dump({"CFBundleIdentifier": "com.apple.dock", "CFBundleSignature": "dock",
                   "CFBundleExecutable": "Dock"}, f)
# An empty Dock, in the binary form the system writes; ravlin fills it.
os.makedirs(home + "/Library/Preferences", mode=0o700, exist_ok=True)
with open(home + "/Library/Preferences/com.apple.dock.plist", "wb") as f:
    plistlib.dump({"version": 1, "tilesize": 48.0, "persistent-apps": [], "persistent-others": []}, f,
                  fmt=plistlib.FMT_BINARY)
EOF
[ "$(id -u)" -ne 0 ] || chown -R "$demo_user:$(id -g "$demo_user")" "$home"

run() {
  "${as_user[@]}" env -i HOME="$home" PATH=/usr/bin:/bin "$@"
}

ravlin() {
  echo "\$ ravlin $*"
  run "$sandbox/bin/ravlin" "$@"
}

# What the first Dock to start after the Nth Dock that ravlin ended (by
# SIGHUP) shows, once it has started.
wait_for_dock() {
  local restarts=$1 shown
  for _ in $(seq 1 100); do
    shown=$(awk -v want="$restarts" '
              $2 == "killed" && $3 == "SIGHUP" { n++; next }
              $2 == "start" && n == want && shown == "" { shown = substr($0, index($0, " start ") + 7) }
              END { print shown }' "$record" 2>/dev/null || true)
    if [ -n "$shown" ]; then
      echo "$shown"
      return 0
    fi
    sleep 0.1
  done
  echo "demo: no Dock started" >&2
  return 1
}

show() {
  printf '  the Dock shows: %s\n' "$1"
}

expect() {
  if [ "$1" != "$2" ]; then
    printf 'demo: the Dock shows %s, expected %s\n' "$1" "$2" >&2
    exit 1
  fi
}

echo "Sandbox HOME: $home"
echo "Starter Dock, written without a restart:"
ravlin add -no-kill "$home/Applications/Editor.app"
ravlin add -no-kill "$home/Documents"

echo "Starting the Dock stand-in under its relauncher"
# A simple command, not the function, so that $! is the relauncher itself.
"${as_user[@]}" env -i HOME="$home" PATH=/usr/bin:/bin \
  "$sandbox/bin/dock_relauncher" "$home/Dock.app/Contents/MacOS/Dock" &
relauncher_pid=$!
before=$(wait_for_dock 0)
show "$before"
expect "$before" "apps=[Editor] others=[Documents]"

ravlin add "$home/Downloads"
after_add=$(wait_for_dock 1)
show "$after_add"
expect "$after_add" "apps=[Editor] others=[Documents][Downloads]"

ravlin remove Editor
after_remove=$(wait_for_dock 2)
show "$after_remove"
expect "$after_remove" "apps= others=[Documents][Downloads]"

# The Dock that runs now: started, and neither exited nor killed since.
running_dock() {
  awk '$2 == "start" { alive[$1] = 1 } $2 ~ /^(exited|killed)$/ { delete alive[$1] }
       END { for (p in alive) print p }' "$record"
}

ravlin list

layout="$home/layout.json"
cat >"$layout" <<'LAYOUT'
{
  "apps": ["~/Applications/Editor.app"],
  "others": ["~/Documents", {"path": "~/Downloads", "label": "Inbox", "view": "grid"}],
  "settings": {"tilesize": 48}
}
LAYOUT
[ "$(id -u)" -ne 0 ] || chown "$demo_user" "$layout"
echo "A layout for the whole Dock:"
sed 's/^/  /' "$layout"
ravlin apply -dry-run "$layout"
ravlin apply "$layout"
after_apply=$(wait_for_dock 3)
show "$after_apply"
expect "$after_apply" "apps=[Editor] others=[Documents][Inbox]"

echo "The same layout again: the Dock already matches it"
pid_before=$(running_dock)
events_before=$(wc -l <"$record")
ravlin apply "$layout"
sleep 0.5  # time for a restart, were there one
pid_after=$(running_dock)
echo "  the Dock's pid before: $pid_before, after: $pid_after"
if [ -z "$pid_before" ] || [ "$pid_before" != "$pid_after" ] || [ "$(wc -l <"$record")" -ne "$events_before" ]; then
  echo "demo: the second apply touched the Dock" >&2
  exit 1
fi

echo "What the Dock processes went through (pid and event):"
sed 's/^/  /' "$record"
echo "demo: done"
