# Scratch accounts for the scripts that run ravlin as an unprivileged user when
# they run as root or with sudo (sourced by demo.sh and package_test.sh). Each run makes an
# account of its own, named after the script and its process, so that two runs
# at once never see each other's processes, and removes it when it ends. The
# comment field says which process made it, so that the next run removes the
# account of one that was killed before it could.
#   scratch_account_make PREFIX   makes PREFIX-PID and prints its name
#   scratch_account_remove NAME   removes it (as the run ends)

# The start time of process $1 in clock ticks since boot (the 22nd field of
# its stat file, after a name that may hold spaces), which tells it apart from
# a later process given the same id; empty when there is none.
scratch_account_started() {
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 0
  stat=${stat##*) }
  # Now the third field comes first.
  awk '{ print $20 }' <<<"$stat"
}

# useradd and userdel give up at once, with status 1 (the account files) or
# 10 (the group files), while another of them holds the lock on those files.
scratch_account_tool() {
  local attempt status sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  for attempt in $(seq 1 100); do
    status=0
    "${sudo[@]}" "$@" 2>"${TMPDIR:-/tmp}/ravlin-account.$$.err" || status=$?
    if [ "$status" -ne 1 ] && [ "$status" -ne 10 ]; then break; fi
    sleep 0.05
  done
  if [ "$status" -ne 0 ]; then cat "${TMPDIR:-/tmp}/ravlin-account.$$.err" >&2; fi
  rm -f "${TMPDIR:-/tmp}/ravlin-account.$$.err"
  return "$status"
}

# userdel refuses, with status 8, while a process of the account runs: a
# process that was just killed may take a moment to go.
scratch_account_remove() {
  local attempt status
  for attempt in $(seq 1 50); do
    getent passwd "$1" >/dev/null || return 0
    status=0
    scratch_account_tool userdel "$1" 2>/dev/null || status=$?
    [ "$status" -eq 8 ] || break
    sleep 0.1
  done
  if [ "$status" -ne 0 ]; then echo "cannot remove the account $1 (userdel status $status)" >&2; fi
}

scratch_account_make() {
  local prefix=$1 name comment orphans pid started
  comment="ravlin scratch account of process"
  # Accounts of earlier runs of any of the scripts whose process is gone.
  orphans=$(getent passwd | awk -F: -v c="$comment" 'index($5, c " ") == 1 && $1 ~ /^ravlin-/ {
              split(substr($5, length(c) + 2), f, " "); print $1, f[1], f[4] }')
  while read -r name pid started; do
    [ -n "$name" ] || continue
    if [ "$(scratch_account_started "$pid")" != "$started" ]; then scratch_account_remove "$name"; fi
  done <<<"$orphans"
  name=$prefix-$$
  local n=1
  while getent passwd "$name" >/dev/null; do
    name=$prefix-$$-$n
    n=$((n + 1))
  done
  scratch_account_tool useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin \
    --comment "$comment $$ started at $(scratch_account_started $$)" "$name" >&2 || return 1
  echo "$name"
}
