# bash completion for lumivert                              -*- shell-script -*-

# The options; the files of -p (the projector), -q (a projector to build at
# once) and -e (an extra file), whether after a blank or right after the
# letter (-p/path).
_lumivert()
{
    local cur prev words cword
    _init_completion -n = || return

    case $prev in
        -p | -q | -e)
            _filedir
            return
            ;;
    esac

    case $cur in
        -[pqe]?*)
            # The path right after the option's letter.
            local option=${cur:0:2}
            cur=${cur:2}
            _filedir
            local i
            for i in "${!COMPREPLY[@]}"; do
                [[ -d ${COMPREPLY[i]} ]] && COMPREPLY[i]+=/
                COMPREPLY[i]=$option${COMPREPLY[i]}
            done
            compopt -o nospace 2>/dev/null
            return
            ;;
        -*)
            COMPREPLY=($(compgen -W "-a -d -e -p -q -r --windows --linux --help --version" -- "$cur"))
            return
            ;;
    esac
} &&
    complete -F _lumivert lumivert

# ex: filetype=sh
