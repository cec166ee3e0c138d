# bash completion for ravlin                                -*- shell-script -*-
#
# ravlin's options are long options with one dash or two, abbreviated while
# unique, before or after the verb; add, remove and help are recognised by
# their beginning, every later verb by its whole name.
# The words before the cursor are read the way ravlin reads them, so that the
# value of an option is never taken for the verb.

_ravlin_verbs="add remove help list find move spacer link save restore apply set export"
_ravlin_options="no-kill no-duplicate bundle-identifier regex help version json
  position label view display sort section kind at dry-run check wait user"
_ravlin_valued="position label view display sort section kind at wait user"

# The options each verb takes.
_ravlin_verb_options() {
  case $1 in
    add) echo no-kill no-duplicate position label view display sort dry-run check wait help user ;;
    remove) echo no-kill bundle-identifier regex kind section at dry-run check wait help user ;;
    list) echo json help user ;;
    find) echo bundle-identifier regex kind section at json help user ;;
    move) echo bundle-identifier regex kind section at position no-kill dry-run check wait help user ;;
    set) echo bundle-identifier regex kind section at label view display sort no-kill dry-run check wait help user ;;
    spacer) echo section position no-kill dry-run check wait help user ;;
    link) echo label section position no-kill dry-run check wait help user ;;
    save) echo dry-run check help user ;;
    restore | apply) echo no-kill dry-run check wait help user ;;
    *) echo help user ;;
  esac
}

# The option that a word (-vi, --view, -view=grid) names: an exact name, or
# the one name it begins; nothing when it is unknown or ambiguous.
_ravlin_option_name() {
  local word=${1#-}
  word=${word#-}
  word=${word%%=*}
  [[ -n $word ]] || return
  local name found=
  for name in $_ravlin_options; do
    [[ $name == "$word" ]] && { echo "$name"; return; }
    if [[ $name == "$word"* ]]; then
      [[ -n $found ]] && return
      found=$name
    fi
  done
  echo "$found"
}

# The verb a word names, tested in ravlin's order: add, remove and help by
# the word's beginning, the others by the whole word.
_ravlin_verb_of() {
  local verb
  for verb in $_ravlin_verbs; do
    case $verb in
      add | remove | help) [[ $1 == "$verb"* ]] && { echo "$verb"; return; } ;;
      *) [[ $1 == "$verb" ]] && { echo "$verb"; return; } ;;
    esac
  done
}

# The words an option's value may be; nothing when any text will do.
_ravlin_option_values() {
  case $1 in
    view) echo auto fan grid list ;;
    display) echo stack folder ;;
    sort) echo name added modified created kind ;;
    section) echo apps others ;;
    kind) echo any file directory url spacer small-spacer flex-spacer ;;
    position) echo beginning end after: before: ;;
    user) compgen -u ;;
  esac
}

# The labels of the tiles of the current Dock, as list prints them (its
# fourth field), one a line.
_ravlin_labels() {
  command ravlin list 2>/dev/null | cut -f4 | sed '/^$/d'
}

_ravlin() {
  local cur prev words cword
  # "=" and ":" stay inside the word, so that -view=gr and after:X are seen whole.
  _init_completion -n =: || return

  local i word name verb= verb_seen= arguments=0 only_arguments=
  for ((i = 1; i < cword; i++)); do
    word=${words[i]}
    if [[ -z $only_arguments && $word == -- ]]; then
      only_arguments=1
    elif [[ -z $only_arguments && $word == -?* ]]; then
      name=$(_ravlin_option_name "$word")
      if [[ $word != *=* && " $_ravlin_valued " == *" $name "* ]]; then
        ((i++))
      fi
    elif [[ -z $verb_seen ]]; then
      verb_seen=1
      verb=$(_ravlin_verb_of "$word")
    else
      ((arguments++))
    fi
  done

  # The value of an option, given as the next word or after "=".
  local value_of= value=$cur
  if [[ -z $only_arguments && $cur == -?*=* ]]; then
    value_of=$(_ravlin_option_name "$cur")
    value=${cur#*=}
  elif [[ -z $only_arguments && $cword -gt 1 && $prev == -?* && $prev != *=* ]]; then
    name=$(_ravlin_option_name "$prev")
    [[ " $_ravlin_valued " == *" $name "* ]] && value_of=$name
  fi
  if [[ -n $value_of ]]; then
    local values
    values=$(_ravlin_option_values "$value_of")
    [[ -n $values ]] || return
    if [[ $cur == -?*=* ]]; then
      COMPREPLY=($(compgen -P "${cur%%=*}=" -W "$values" -- "$value"))
    else
      COMPREPLY=($(compgen -W "$values" -- "$value"))
    fi
    # after: and before: wait for a label.
    [[ ${#COMPREPLY[@]} -eq 1 && ${COMPREPLY[0]} == *: ]] && compopt -o nospace
    __ltrim_colon_completions "$cur"
    # Readline replaces only what follows the last "=" when "=" breaks words.
    if [[ $cur == -?*=* && $COMP_WORDBREAKS == *=* ]]; then
      COMPREPLY=("${COMPREPLY[@]#"${cur%%=*}="}")
    fi
    return
  fi

  if [[ -z $only_arguments && $cur == -* ]]; then
    local dashes=- options
    [[ $cur == --* ]] && dashes=--
    if [[ -z $verb_seen ]]; then
      options=$_ravlin_options
    else
      options=$(_ravlin_verb_options "$verb")
    fi
    COMPREPLY=($(compgen -P "$dashes" -W "$options" -- "${cur#"$dashes"}"))
    return
  fi

  if [[ -z $verb_seen ]]; then
    COMPREPLY=($(compgen -W "$_ravlin_verbs" -- "$cur"))
    return
  fi
  ((arguments == 0)) || return
  case $verb in
    remove | find | move | set)
      local label labels
      mapfile -t labels < <(_ravlin_labels)
      for label in "${labels[@]}"; do
        [[ $label == "$cur"* ]] && COMPREPLY+=("$label")
      done
      _filedir
      ;;
    add | save | restore | apply) _filedir ;;
    spacer) COMPREPLY=($(compgen -W "normal small flexible" -- "$cur")) ;;
  esac
} &&
  complete -F _ravlin ravlin

# ex: filetype=sh
