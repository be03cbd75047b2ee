# Bash completion for sorvane-cli. Commands and options are read from the program's own --help
# (so they never differ from it); recipient names and key file names for --to come from
# "sorvane-cli recipients list" of the selected key pair.

# The words of text that look like options ("--name").
_sorvane_cli_options() {
  grep -oE -- '(^|[[:space:][])--[a-z][a-z-]*' <<<"$1" | sed 's/^[[:space:][]*//' | sort -u
}

_sorvane_cli() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
  local program=${COMP_WORDS[0]} command="" i
  local -a global=()
  for ((i = 1; i < COMP_CWORD; i++)); do
    case ${COMP_WORDS[i]} in
      --home | --service-url)
        global+=("${COMP_WORDS[i]}" "${COMP_WORDS[i + 1]}")
        ((i++))
        ;;
      --lang) ((i++)) ;;
      -*) ;;
      *)
        command=${COMP_WORDS[i]}
        break
        ;;
    esac
  done

  local IFS=$'\n'
  case $prev in
    --lang)
      COMPREPLY=($(compgen -W $'ja\nen' -- "$cur"))
      return
      ;;
    --home | --dir | --folder)
      COMPREPLY=($(compgen -d -- "$cur"))
      return
      ;;
    --out)
      # "encrypt -" writes its encrypted file to a file or a folder; elsewhere --out is a folder.
      if [[ $command == encrypt ]]; then
        COMPREPLY=($(compgen -f -- "$cur"))
      else
        COMPREPLY=($(compgen -d -- "$cur"))
      fi
      return
      ;;
    --name)
      # A name typed freely (the name stored for standard input, a recipient's name).
      COMPREPLY=()
      return
      ;;
    --to)
      local listed
      listed=$("$program" "${global[@]}" --lang en recipients list 2>/dev/null |
        awk -F '\t' '$1 ~ /^[0-9]+$/ { print $2; print $4 }')
      COMPREPLY=($(compgen -W "$listed" -- "$cur") $(compgen -f -X '!*.vpub' -- "$cur"))
      return
      ;;
  esac

  local help
  if [[ -z $command ]]; then
    help=$("$program" --lang en --help 2>/dev/null)
    if [[ $cur == -* ]]; then
      COMPREPLY=($(compgen -W "$(_sorvane_cli_options "$help")" -- "$cur"))
    else
      COMPREPLY=($(compgen -W "$(sed -n 's/^  \([a-z][a-z0-9-]*\)  .*/\1/p' <<<"$help")" -- "$cur"))
    fi
    return
  fi
  if [[ $cur == -* ]]; then
    help=$("$program" --lang en "$command" --help 2>/dev/null)
    COMPREPLY=($(compgen -W "$(_sorvane_cli_options "$help")" -- "$cur"))
  else
    COMPREPLY=($(compgen -f -- "$cur"))
  fi
}

complete -o filenames -F _sorvane_cli sorvane-cli
