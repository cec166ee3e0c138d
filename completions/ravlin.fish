# fish completion for ravlin.
#
# ravlin's options are long options with one dash or two, abbreviated while
# unique, before or after the verb; add, remove and help are recognised by
# their beginning, every later verb by its whole name.
# The words before the cursor are read the way ravlin reads them, so that the
# value of an option is never taken for the verb.

set -g __ravlin_verbs add remove help list find move spacer link save restore apply set export
set -g __ravlin_options no-kill no-duplicate bundle-identifier regex help version json \
    position label view display sort section kind at dry-run check wait user
set -g __ravlin_valued position label view display sort section kind at wait user

function __ravlin_verb_options
    switch $argv[1]
        case add
            echo no-kill no-duplicate position label view display sort dry-run check wait help user
        case remove
            echo no-kill bundle-identifier regex kind section at dry-run check wait help user
        case list
            echo json help user
        case find
            echo bundle-identifier regex kind section at json help user
        case move
            echo bundle-identifier regex kind section at position no-kill dry-run check wait help user
        case set
            echo bundle-identifier regex kind section at label view display sort no-kill dry-run check wait help user
        case spacer
            echo section position no-kill dry-run check wait help user
        case link
            echo label section position no-kill dry-run check wait help user
        case save
            echo dry-run check help user
        case restore apply
            echo no-kill dry-run check wait help user
        case '*'
            echo help user
    end
end

function __ravlin_description
    switch $argv[1]
        case add
            echo 'put a file, folder or application in the Dock'
        case remove
            echo 'remove the file and folder tiles that match'
        case help
            echo 'print the usage'
        case -help
            echo 'print the help'
        case list
            echo 'print every tile'
        case find
            echo 'print the tiles that match'
        case move
            echo 'move the tiles that match'
        case spacer
            echo 'add a spacer'
        case link
            echo 'add a link to a URL'
        case save
            echo 'save the layout to a file'
        case restore
            echo 'set the layout saved in a file'
        case apply
            echo 'bring the Dock to the layout a file describes'
        case set
            echo 'change the label or folder options of tiles'
        case export
            echo 'print the Dock as a layout'
        case kind
            echo 'only tiles of that kind'
        case at
            echo 'only the tile at that position'
        case no-kill
            echo 'leave the running Dock alone'
        case no-duplicate
            echo 'drop the other tiles of the same application'
        case bundle-identifier
            echo 'match the bundle identifier'
        case regex
            echo 'match an ICU regular expression'
        case version
            echo 'print the version'
        case json
            echo 'print JSON'
        case position
            echo 'where the tile goes'
        case label
            echo 'the label of the new tile'
        case view
            echo 'how the folder opens'
        case display
            echo 'the folder shown as a stack or as its icon'
        case sort
            echo "the order of the folder's items"
        case section
            echo 'the side of the Dock'
        case dry-run
            echo 'show the change and make none'
        case check
            echo 'tell by the status whether anything would change'
        case wait
            echo "wait up to SECONDS for the Dock's preferences"
        case user
            echo 'as the super-user, act for an account'
    end
end

# The option that a word (-vi, --view, -view=grid) names: an exact name, or
# the one name it begins; nothing when it is unknown or ambiguous.
function __ravlin_option_name
    set -l word (string replace -r '^--?' '' -- "$argv[1]")
    set word (string replace -r '=.*' '' -- "$word")
    test -n "$word"; or return
    set -l found
    for name in $__ravlin_options
        if test "$name" = "$word"
            echo $name
            return
        end
        if string match -q -r -- '^'(string escape --style=regex -- "$word") "$name"
            test -n "$found"; and return
            set found $name
        end
    end
    test -n "$found"; and echo $found
end

# Reads the words before the cursor: sets __ravlin_verb, __ravlin_verb_seen,
# __ravlin_arguments and __ravlin_only_arguments.
function __ravlin_parse
    set -g __ravlin_verb
    set -g __ravlin_verb_seen
    set -g __ravlin_arguments 0
    set -g __ravlin_only_arguments
    set -l tokens (commandline -opc)
    set -l skip
    for word in $tokens[2..-1]
        if test -n "$skip"
            set skip
        else if test -z "$__ravlin_only_arguments"; and test "$word" = --
            set __ravlin_only_arguments 1
        else if test -z "$__ravlin_only_arguments"; and string match -q -- '-?*' "$word"
            set -l name (__ravlin_option_name $word)
            if not string match -q -- '*=*' "$word"; and contains -- "$name" $__ravlin_valued
                set skip 1
            end
        else if test -z "$__ravlin_verb_seen"
            set __ravlin_verb_seen 1
            for verb in $__ravlin_verbs
                if test "$verb" = "$word"; or begin
                        contains -- $verb add remove help; and string match -q -- "$verb*" "$word"
                    end
                    set __ravlin_verb $verb
                    break
                end
            end
        else
            set __ravlin_arguments (math $__ravlin_arguments + 1)
        end
    end
end

function __ravlin_values
    switch $argv[1]
        case view
            printf '%s\n' auto fan grid list
        case display
            printf '%s\n' stack folder
        case sort
            printf '%s\n' name added modified created kind
        case section
            printf '%s\n' apps others
        case kind
            printf '%s\n' any file directory url spacer small-spacer flex-spacer
        case position
            printf '%s\n' beginning end after: before:
        case user
            __fish_complete_users
    end
end

# The option whose value is being typed, as the next word or after "=".
function __ravlin_value_of
    test -z "$__ravlin_only_arguments"; or return
    set -l cur (commandline -ct)
    if string match -q -- '-?*=*' "$cur"
        __ravlin_option_name $cur
        return
    end
    set -l tokens (commandline -opc)
    test (count $tokens) -gt 1; or return
    set -l prev $tokens[-1]
    if string match -q -- '-?*' "$prev"; and not string match -q -- '*=*' "$prev"
        set -l name (__ravlin_option_name $prev)
        contains -- "$name" $__ravlin_valued; and echo $name
    end
end

function __ravlin_complete
    __ravlin_parse
    set -l cur (commandline -ct)
    set -l value_of (__ravlin_value_of)
    if test -n "$value_of"
        # An empty list, not an empty string, would swallow every value.
        set -l prefix ''
        string match -q -- '-?*=*' "$cur"; and set prefix (string replace -r '=.*' '=' -- "$cur")
        for value in (__ravlin_values $value_of)
            echo $prefix$value
        end
        return
    end
    if test -z "$__ravlin_only_arguments"; and string match -q -- '-*' "$cur"
        set -l dashes -
        string match -q -- '--*' "$cur"; and set dashes --
        set -l allowed $__ravlin_options
        test -n "$__ravlin_verb_seen"; and set allowed (string split ' ' (__ravlin_verb_options "$__ravlin_verb"))
        for name in $allowed
            set -l key $name
            test $name = help; and set key -help
            printf '%s%s\t%s\n' $dashes $name (__ravlin_description $key)
        end
        return
    end
    if test -z "$__ravlin_verb_seen"
        for verb in $__ravlin_verbs
            printf '%s\t%s\n' $verb (__ravlin_description $verb)
        end
        return
    end
    test $__ravlin_arguments -eq 0; or return
    switch "$__ravlin_verb"
        case spacer
            printf '%s\n' normal small flexible
        case remove find move set
            # The labels of the current Dock, as list prints them (its fourth field).
            for label in (command ravlin list 2>/dev/null | string split -f4 \t)
                test -n "$label"; and printf '%s\tlabel\n' $label
            end
    end
end

# Paths where a verb takes a path or a file, and only there.
function __ravlin_wants_files
    __ravlin_parse
    test -z "$(__ravlin_value_of)"; or return 1
    test -n "$__ravlin_verb_seen"; and test $__ravlin_arguments -eq 0; or return 1
    set -l cur (commandline -ct)
    string match -q -- '-*' "$cur"; and test -z "$__ravlin_only_arguments"; and return 1
    contains -- "$__ravlin_verb" add remove find move set save restore apply
end

complete -c ravlin -f -a '(__ravlin_complete)'
complete -c ravlin -n __ravlin_wants_files -F
