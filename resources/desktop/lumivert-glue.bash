# bash completion for lumivert-glue                         -*- shell-script -*-

# The entry names of the archive FILE, as `lumivert-glue list` shows them.
_lumivert_glue_entries()
{
    local file=$1
    [[ -f $file ]] || return
    [[ $file == -* ]] && file=./$file
    lumivert-glue list "$file" 2>/dev/null | awk '
        NR == 1 { n = $2 + 0; next }
        NR == 2 { next }
        NR <= n + 2 { print $1 }'
}

_lumivert_glue()
{
    local cur prev words cword
    _init_completion -n = || return

    local commands="list extract create verify records --help --version"
    if ((cword == 1)); then
        COMPREPLY=($(compgen -W "$commands" -- "$cur"))
        return
    fi

    local command=${words[1]} i
    # The words after the command that are not options: FILE, NAME, OUT ...
    local plain=()
    for ((i = 2; i < cword; i++)); do
        case ${words[i]} in
            -d | --xor | --inline) ((i++)) ;;
            -*) ;;
            *) plain+=("${words[i]}") ;;
        esac
    done

    case $command in
        list | records)
            if [[ $cur == -* ]]; then
                COMPREPLY=($(compgen -W "--json" -- "$cur"))
            else
                _filedir
            fi
            ;;
        verify)
            _filedir
            ;;
        extract)
            if [[ $prev == -d ]]; then
                _filedir -d
                return
            fi
            if [[ $cur == -* ]]; then
                COMPREPLY=($(compgen -W "--all -d --stored" -- "$cur"))
                return
            fi
            local all=""
            for ((i = 2; i < cword; i++)); do
                [[ ${words[i]} == --all ]] && all=1
            done
            if [[ -z $all && ${#plain[@]} -eq 1 ]]; then
                COMPREPLY=($(compgen -W "$(_lumivert_glue_entries "${plain[0]}")" -- "$cur"))
            elif [[ -n $all && ${#plain[@]} -ge 1 ]]; then
                return
            else
                _filedir
            fi
            ;;
        create)
            case $prev in
                --xor) return ;;
                --inline) return ;;
            esac
            if ((${#plain[@]} == 0)); then
                _filedir
            elif [[ $cur == -* ]]; then
                COMPREPLY=($(compgen -W "--compress --plain --xor --inline" -- "$cur"))
            elif [[ $cur == *=* ]]; then
                # NAME=PATH: the path after the '='.
                cur=${cur#*=}
                _filedir
            fi
            ;;
    esac
} &&
    complete -F _lumivert_glue lumivert-glue

# ex: filetype=sh
