# bash completion for zir: verbs, options, part names, memories and the serial ports present.

_zir_parts="s8252 at89s8252 89s8252 s8253 at89s8253 89s8253 s53 at89s53 89s53 s52 at89s52 89s52 s51 at89s51 89s51 atmega8 m8 atmega8515 m8515 atmega8535 m8535 auto"

_zir()
{
    local cur prev
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=${COMP_WORDS[COMP_CWORD-1]}
    # A -U value is completed whole, colons and all, whatever COMP_WORDBREAKS splits.
    if [[ $cur == : || $prev == : ]]; then
        local i=$COMP_CWORD joined=""
        while ((i > 0)) && [[ ${COMP_WORDS[i]} == : || ${COMP_WORDS[i-1]} == : ]]; do
            joined=${COMP_WORDS[i]}$joined
            ((i--))
        done
        joined=${COMP_WORDS[i]}$joined
        prev=${COMP_WORDS[i-1]}
        cur=$joined
    fi

    local verbs="test erase program read compare lock fuse ports hex2bin bin2hex"
    local options="-P --port -p --chip -q --quiet -U -e --erase -D -n --dry-run -v --verbose -F -c -f --format --mode --force --repeat --serial --serial-file --serial-overwrite --log --progress --watch --help --version"
    local reply=()
    case $prev in
        -p|--chip)
            reply=($(compgen -W "$_zir_parts" -- "${cur,,}"))
            ;;
        -P|--port)
            # The serial ports' devices; an FT232R's ftdi: line has none of its own.
            reply=($(compgen -W "$(zir ports 2>/dev/null | awk -F'\t' '$1 !~ /^ftdi:/ {print $2}')" -- "$cur"))
            ;;
        -m|--memory)
            reply=($(compgen -W "flash eeprom" -- "$cur"))
            ;;
        --mode)
            reply=($(compgen -W "normal diferencial rapida" -- "$cur"))
            ;;
        -f|--format)
            reply=($(compgen -W "hex bin" -- "$cur"))
            ;;
        --progress)
            reply=($(compgen -W "json" -- "$cur"))
            ;;
        --serial)
            reply=($(compgen -W "flash: eeprom:" -- "$cur"))
            compopt -o nospace 2>/dev/null
            ;;
        --serial-file|--log)
            reply=($(compgen -f -- "$cur"))
            ;;
        -c)
            reply=($(compgen -W "ponyser" -- "$cur"))
            ;;
        -U)
            if [[ $cur != *:* ]]; then
                reply=($(compgen -W "flash: eeprom: lfuse: hfuse: fuse: lock:" -- "$cur"))
            elif [[ $cur != *:*:* ]]; then
                reply=($(compgen -W "${cur%%:*}:w: ${cur%%:*}:r: ${cur%%:*}:v:" -- "$cur"))
            else
                local head=${cur%:*}: file
                while IFS= read -r file; do
                    reply+=("$head$file")
                done < <(compgen -f -- "${cur##*:}")
            fi
            compopt -o nospace 2>/dev/null
            ;;
        *)
            if ((COMP_CWORD == 1)) && [[ $cur != -* ]]; then
                reply=($(compgen -W "$verbs" -- "$cur"))
            elif [[ $cur == -* ]]; then
                reply=($(compgen -W "$options -m" -- "$cur"))
            else
                reply=($(compgen -f -- "$cur"))
            fi
            ;;
    esac
    # What bash replaces is only the part after the last colon it split at.
    if [[ $cur == *:* && $COMP_WORDBREAKS == *:* ]]; then
        local i
        for i in "${!reply[@]}"; do
            reply[i]=${reply[i]#"${cur%:*}:"}
        done
    fi
    COMPREPLY=("${reply[@]}")
}
complete -F _zir zir
