#!/usr/bin/env bash
# Completes command lines with ravlin's completion in bash (bash-completion
# loaded), zsh (compinit) and fish, each shell finding the file the way it does
# for a user, and checks what each offers.
#   check_completion.sh DIR          the files in DIR (the source tree's completions/)
#   check_completion.sh --installed  the files where the package put them
# Exits 77 when a shell or bash-completion is not installed
# (scripts/setup.sh --package installs them).
set -euo pipefail

if [ "${1:-}" = --installed ]; then
  from=
else
  from=$(cd "${1:?usage: check_completion.sh DIR|--installed}" && pwd)
fi
bash_completion=/usr/share/bash-completion/bash_completion
for tool in zsh fish; do
  if ! command -v "$tool" >/dev/null; then
    echo "check_completion: $tool is not installed (scripts/setup.sh --package)" >&2
    exit 77
  fi
done
if [ ! -f "$bash_completion" ]; then
  echo "check_completion: bash-completion is not installed (scripts/setup.sh --package)" >&2
  exit 77
fi

work=$(mktemp -d /tmp/ravlin-completion.XXXXXX)
trap 'rm -rf "$work"' EXIT
# The folder the lines are completed in, for the verbs that take a path.
mkdir -p "$work/cwd/Editor.app"
touch "$work/cwd/notes.txt"
# A ravlin whose Dock holds a few labelled tiles, first on every shell's
# PATH, for the verbs that complete the labels of the current Dock.
mkdir -p "$work/bin"
cat >"$work/bin/ravlin" <<'EOF'
#!/bin/sh
[ "$1" = list ] && printf 'apps\t1\tfile\tMail\t/Applications/Mail.app\napps\t2\tspacer\t\t\nothers\t1\turl\tIntranet\thttps://intranet.example/\n'
exit 0
EOF
chmod +x "$work/bin/ravlin"
export PATH="$work/bin:$PATH"

# A line, then what it completes to, in any order (a folder without its
# trailing /).
cases=(
  "ravlin a|add apply"
  "ravlin re|remove restore"
  "ravlin |add remove help list find move spacer link save restore apply set export"
  "ravlin s|spacer save set"
  "ravlin e|export"
  "ravlin -position 3 a|add apply"
  "ravlin -- a|add apply"
  "ravlin add -vi|-view"
  "ravlin add --vi|--view"
  "ravlin -no|-no-kill -no-duplicate"
  "ravlin -ve|-version"
  "ravlin remove -|-no-kill -bundle-identifier -regex -kind -section -at -dry-run -check -wait -help -user"
  "ravlin export -|-help -user"
  "ravlin find -kind |any file directory url spacer small-spacer flex-spacer"
  "ravlin remove -k=s|-k=spacer -k=small-spacer"
  "ravlin set -section |apps others"
  "ravlin set -at 2 -section apps -l|-label"
  "ravlin set -kind url I|Intranet"
  "ravlin find M|Mail"
  "ravlin remove -kind spacer |Mail Intranet Editor.app notes.txt"
  "ravlin move -position end n|notes.txt"
  "ravlin save -|-dry-run -check -help -user"
  "ravlin -ch|-check"
  "ravlin listing -|-help -user"
  "ravlin exporting -|-help -user"
  "ravlin addition -|-no-kill -no-duplicate -position -label -view -display -sort -dry-run -check -wait -help -user"
  "ravlin find Mail |"
  "ravlin spacer small |"
  "ravlin -us|-user"
  "ravlin list -u|-user"
  "ravlin -user ro|root"
  "ravlin list --u=ro|--u=root"
  "ravlin -user root a|add apply"
  "ravlin add -view |auto fan grid list"
  "ravlin add -vi |auto fan grid list"
  "ravlin add -view=g|-view=grid"
  "ravlin add -display |stack folder"
  "ravlin add -sort |name added modified created kind"
  "ravlin spacer -section |apps others"
  "ravlin move -position |beginning end after: before:"
  "ravlin move -pos af|after:"
  "ravlin add -label |"
  "ravlin spacer |normal small flexible"
  "ravlin add |Editor.app notes.txt"
  "ravlin add -position 3 -label X n|notes.txt"
  "ravlin apply |Editor.app notes.txt"
  "ravlin list |"
  "ravlin link |"
  "ravlin add notes.txt |"
)
lines=()
for c in "${cases[@]}"; do lines+=("${c%%|*}"); done

# Each driver prints, for every line in order, the line, a tab, and the
# candidates, one space apart.

bash_driver() {
  local user_dir=
  if [ -n "$from" ]; then
    # bash-completion's loader looks here first, by the command's name.
    mkdir -p "$work/bash/completions"
    cp "$from/ravlin.bash" "$work/bash/completions/ravlin"
    user_dir=$work/bash
  fi
  (cd "$work/cwd" && BASH_COMPLETION_USER_DIR=$user_dir bash --norc --noprofile -s -- "${lines[@]}") <<EOF
set -u
source $bash_completion
_completion_loader ravlin
registered=\$(complete -p ravlin) || { echo "bash: no completion loaded for ravlin" >&2; exit 1; }
function=\${registered#*-F }
function=\${function%% *}
# Outside a real completion compopt has nothing to act on.
compopt() { :; }
for line in "\$@"; do
  # Words as readline makes them: "=" and ":" break words too.
  read -ra COMP_WORDS <<<"\$(sed 's/[=:]/ & /g' <<<"\$line")"
  [[ \$line == *" " || \${#COMP_WORDS[@]} -eq 0 ]] && COMP_WORDS+=("")
  COMP_CWORD=\$((\${#COMP_WORDS[@]} - 1))
  COMP_LINE=\$line
  COMP_POINT=\${#line}
  COMPREPLY=()
  "\$function" ravlin "\${COMP_WORDS[COMP_CWORD]}" "\${COMP_WORDS[COMP_CWORD - 1]}"
  # Readline puts a reply in place of its own last word.
  token=\${line##* }
  prefix=\${token%"\${COMP_WORDS[COMP_CWORD]}"}
  printf '%s\t%s\n' "\$line" "\$(printf -- "\$prefix%s " "\${COMPREPLY[@]}")"
done
EOF
}

zsh_driver() {
  # Completion runs only inside the line editor, so an interactive zsh runs on
  # a pseudo-terminal (zpty); compadd is wrapped to write down every match
  # that it would have offered, after zsh's own matching.
  cat >"$work/capture.zsh" <<'EOF'
zmodload zsh/zpty || exit 1
local from=$1 out=$2 rc=$3 line i junk
shift 3
cat >$rc <<RC
PS1='' RPS1='' PROMPT_EOL_MARK=''
unsetopt beep
${from:+fpath=($from \$fpath)}
autoload -Uz compinit && compinit -u -D
compadd() {
  if [[ \${@[1,(i)--]} == *-(O|A|D)* ]]; then
    builtin compadd "\$@"
    return
  fi
  local -a matches
  builtin compadd -O matches "\$@"
  local m
  for m in \$matches; print -r -- "\$IPREFIX\$m" >>$out
}
_capture_complete() { _main_complete; print -r -- '<end>' >>$out }
zle -C capture-complete complete-word _capture_complete
bindkey '^I' capture-complete
print -r -- '<ready>' >>$out
RC
zpty z 'zsh -f -i'
zpty -w z "source $rc"
for (( i = 0; i < 200; i++ )); do grep -q '<ready>' $out && break; sleep 0.05; done
for line in "$@"; do
  : >$out
  zpty -w -n z "$line"$'\t'
  for (( i = 0; i < 200; i++ )); do
    grep -q '<end>' $out && break
    zpty -r -t z junk 2>/dev/null
    sleep 0.05
  done
  print -r -- "$line"$'\t'"${(j: :)${(@f)$(grep -v '<end>' $out)}}"
  # Empty the line for the next one.
  zpty -w -n z $'\C-u'
  while zpty -r -t z junk 2>/dev/null; do :; done
done
zpty -d z
EOF
  (cd "$work/cwd" && zsh -f "$work/capture.zsh" "$from" "$work/zsh.out" "$work/zsh.rc" "${lines[@]}")
}

fish_driver() {
  # fish loads a command's completion only when the command exists, and finds
  # the vendor folders through its own configuration: no --no-config, but a
  # HOME of its own, so that no user's configuration is read.
  local path=$PATH
  mkdir -p "$work/fish-home"
  (cd "$work/cwd" && env HOME="$work/fish-home" XDG_CONFIG_HOME="$work/fish-home/.config" \
     XDG_DATA_HOME="$work/fish-home/.local/share" PATH="$path" fish -c '
    set -l from $argv[1]
    test -n "$from"; and set -p fish_complete_path $from
    for line in $argv[2..-1]
      set -l got
      for candidate in (complete -C"$line")
        set -a got (string replace -r "\t.*" "" -- $candidate)
      end
      printf "%s\t%s\n" $line (string join " " -- $got)
    end' "$from" "${lines[@]}" </dev/null)
}

status=0
# zsh: the function must load and register with compinit without a word on
# standard error.
load_err=$( (zsh -f -c '
  [ -n "$1" ] && fpath=($1 $fpath)
  autoload -Uz compinit && compinit -u -D
  [[ $_comps[ravlin] == _ravlin ]] || { print -u2 "compinit did not register _ravlin for ravlin"; exit 1 }
  autoload +X _ravlin' zsh "$from") 2>&1) || status=1
if [ -n "$load_err" ]; then
  printf 'zsh: loading _ravlin: %s\n' "$load_err" >&2
  status=1
fi

for shell in bash zsh fish; do
  mapfile -t results < <("${shell}_driver" 2>"$work/$shell.err") || true
  if [ "${#results[@]}" -ne "${#cases[@]}" ]; then
    echo "$shell: completed ${#results[@]} of ${#cases[@]} lines" >&2
    sed 's/^/  /' "$work/$shell.err" >&2
    status=1
    continue
  fi
  for i in "${!cases[@]}"; do
    line=${cases[i]%%|*}
    want=$(tr ' ' '\n' <<<"${cases[i]#*|}" | sed '/^$/d' | sort | tr '\n' ' ')
    got=$(cut -f2- <<<"${results[i]}" | tr ' ' '\n' | sed 's|/$||; /^$/d' | sort | tr '\n' ' ')
    if [ "$got" != "$want" ]; then
      printf '%s: "%s" completes to [%s], expected [%s]\n' "$shell" "$line" "$got" "$want" >&2
      status=1
    fi
  done
done
[ "$status" -eq 0 ] && echo "check_completion: ${#cases[@]} lines complete as expected in bash, zsh and fish"
exit "$status"
