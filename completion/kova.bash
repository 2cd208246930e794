# bash completion for kova and kova-list: the words of a pattern complete
# to the titles of the windows that kova can switch to, as
# `kova-list --titles` prints them, quoted for the shell. bash-completion
# loads this file for either command (installed as completions/kova and
# completions/kova-list); without bash-completion, source it.
#
# kova joins its words with one blank, so the words before the one being
# completed are the start of the title: `kova Mail - I<TAB>` completes to
# "Mail - Inbox" as well as `kova 'Mail - I<TAB>`. Letters compare in either
# case, as kova compares them. The words are read from the command line as
# the shell reads them (quotes and backslashes), not as COMP_WORDBREAKS
# splits them, since titles hold colons and equals signs. Without a desktop
# kova-list prints nothing, and nothing is offered.

# The kova-list beside the command being completed (a kova-list of a build
# tree completes for the kova beside it), else the one on PATH: into
# _kova_lister_path.
_kova_lister()
{
    local command=$1 found
    [[ $command == "~/"* ]] && command=$HOME/${command#"~/"}
    if [[ $command != */* ]]; then
        found=$(type -P -- "$command") && command=$found
    fi
    if [[ $command == */* && -x ${command%/*}/kova-list ]]; then
        _kova_lister_path=${command%/*}/kova-list
    else
        _kova_lister_path=$(type -P kova-list)
    fi
    [[ $_kova_lister_path ]]
}

# The words of line as the shell reads them, without their quotes, into
# the array _kova_words; the last is the word being typed ("" after a
# blank), and _kova_quote the quote that it has left open (' or "), or "".
_kova_split()
{
    local line=$1 word= quote= started= c i
    _kova_words=()
    for ((i = 0; i < ${#line}; i++)); do
        c=${line:i:1}
        if [[ $quote == "'" ]]; then
            if [[ $c == "'" ]]; then quote=; else word+=$c; fi
        elif [[ $quote == '"' ]]; then
            if [[ $c == '"' ]]; then
                quote=
            elif [[ $c == '\' && ${line:i+1:1} == [\$\`\"\\] ]]; then
                word+=${line:i+1:1}
                ((i++))
            else
                word+=$c
            fi
        elif [[ $c == '\' ]]; then
            word+=${line:i+1:1}
            started=1
            ((i++))
        elif [[ $c == [\'\"] ]]; then
            quote=$c
            started=1
        elif [[ $c == [[:blank:]] ]]; then
            [[ $started ]] && _kova_words+=("$word")
            word= started=
        else
            word+=$c
            started=1
        fi
    done
    _kova_words+=("$word")
    _kova_quote=$quote
}

# text quoted to follow what was typed, in the quote left open (and
# closing it) or, outside quotes, with a backslash before each byte that
# the shell would take otherwise: into _kova_quoted.
_kova_quote_rest()
{
    local text=$1 quote=$2 c i
    _kova_quoted=
    case $quote in
    "'")
        _kova_quoted=${text//\'/\'\\\'\'}\'
        ;;
    '"')
        for ((i = 0; i < ${#text}; i++)); do
            c=${text:i:1}
            case $c in
            [\$\`\"\\]) _kova_quoted+=\\$c ;;
            !) _kova_quoted+=\"\'!\'\" ;;  # history expansion, even in "..."
            *) _kova_quoted+=$c ;;
            esac
        done
        _kova_quoted+=\"
        ;;
    *)
        for ((i = 0; i < ${#text}; i++)); do
            c=${text:i:1}
            case $c in
            [A-Za-z0-9_./:@%+-]) _kova_quoted+=$c ;;
            [[:ascii:]]) _kova_quoted+=\\$c ;;
            *) _kova_quoted+=$c ;;  # a character past ASCII, or a byte of one
            esac
        done
        ;;
    esac
}

# The completion function for kova and kova-list, as `complete -F` calls
# it: $1 the command, $2 the text that a reply takes the place of.
_kova()
{
    local cur=$2 words_before=() titles=() title pattern w i=0 IFS=$' \t\n'
    local only_options=
    COMPREPLY=()
    _kova_split "${COMP_LINE:0:COMP_POINT}"
    # The command's own word follows the variables set for it.
    while ((${#_kova_words[@]} > 2)) && [[ ${_kova_words[0]} =~ ^[A-Za-z_][A-Za-z0-9_]*= ]]; do
        _kova_words=("${_kova_words[@]:1}")
    done
    ((${#_kova_words[@]} >= 2)) || return 0
    words_before=("${_kova_words[@]:1:${#_kova_words[@]}-2}")
    if [[ ${1##*/} == kova-list ]]; then
        # kova-list's options come before the pattern's words; -- ends them.
        only_options=1
        while ((i < ${#words_before[@]})); do
            case ${words_before[i]} in
            --) only_options= ; ((i++)); break ;;
            -h | --help | --version | --titles) return 0 ;;
            -?*) ((i++)) ;;
            *) only_options= ; break ;;
            esac
        done
        words_before=("${words_before[@]:i}")
        if [[ $only_options && ${_kova_words[-1]} == -* ]]; then
            COMPREPLY=($(compgen -W '--help --version --titles --' -- "$cur"))
            return 0
        fi
    fi
    # A word with /r in it ends the pattern.
    for w in "${words_before[@]}"; do
        [[ ${w,,} == */r* ]] && return 0
    done
    IFS=' '
    pattern="${words_before[*]}"
    IFS=$' \t\n'
    ((${#words_before[@]})) && pattern+=' '
    pattern+=${_kova_words[-1]}
    _kova_lister "$1" || return 0
    if type -P timeout >/dev/null; then
        mapfile -t titles < <(timeout 2 "$_kova_lister_path" --titles 2>/dev/null)
    else
        mapfile -t titles < <("$_kova_lister_path" --titles 2>/dev/null)
    fi
    for title in "${titles[@]}"; do
        if [[ ${title,,} == "${pattern,,}"* ]]; then
            _kova_quote_rest "${title:${#pattern}}" "$_kova_quote"
            COMPREPLY+=("$cur$_kova_quoted")
        fi
    done
    return 0
}

complete -F _kova kova kova-list
