# bash completion for vexmora-cli: subcommands, their options, the values
# of --to, --port, --device and --baud, and display:NAME inputs.

# display:NAME for every DRM connector, without the card when there is one.
_vexmora_cli_displays() {
  local f names=() cards=() one=1
  for f in /sys/class/drm/card*-*/status; do
    [[ -e $f ]] || continue
    f=${f%/status}
    f=${f##*/}
    names+=("$f")
    cards+=("${f%%-*}")
  done
  for f in "${cards[@]}"; do [[ $f == "${cards[0]}" ]] || one=0; done
  for f in "${names[@]}"; do
    if [[ $one == 1 ]]; then echo "display:${f#*-}"; else echo "display:$f"; fi
  done
}

_vexmora_cli() {
  local cur prev words cword
  # display:NAME is one word, not two around the colon.
  _init_completion -n : || return

  if [[ $cword -eq 1 ]]; then
    mapfile -t COMPREPLY < <(compgen -W 'show check fix-checksums diff convert edit read write monitor scan ports displays -h --help --version' -- "$cur")
    return
  fi
  case $prev in
    --to)
      mapfile -t COMPREPLY < <(compgen -W 'edd bin hex' -- "$cur")
      return
      ;;
    --port)
      mapfile -t COMPREPLY < <(compgen -W '1 2 3 4 5 6 7 8 9' -- "$cur")
      return
      ;;
    --baud)
      mapfile -t COMPREPLY < <(compgen -W '9600 19200 28800 57600' -- "$cur")
      return
      ;;
    --audio)
      mapfile -t COMPREPLY < <(compgen -W 'on off stereo 5.1 7.1' -- "$cur")
      return
      ;;
    --preferred | --add-timing)
      mapfile -t COMPREPLY < <(compgen -W '1920x1080@60 2560x1440@60,rb 3840x2160@60,rb2' -- "$cur")
      return
      ;;
    --max-mode | --remove-timing)
      mapfile -t COMPREPLY < <(compgen -W '1920x1080@60 2560x1440@60 3840x2160@30 3840x2160@60' -- "$cur")
      return
      ;;
    --range-limits)
      mapfile -t COMPREPLY < <(compgen -W 'auto' -- "$cur")
      return
      ;;
    --speakers)
      mapfile -t COMPREPLY < <(compgen -W 'FL/FR FL/FR,LFE1,FC,BL/BR FL/FR,LFE1,FC,BL/BR,RLC/RRC' -- "$cur")
      return
      ;;
    --manufacturer | --product | --serial | --week | --year | --name | --serial-string | --vics | --add-vic | --remove-vic | --hdmi-address)
      return
      ;;
    -o | --backup | --device)
      _filedir
      return
      ;;
  esac

  local opts='-q -h --help --'
  case ${words[1]} in
    fix-checksums | convert) opts+=' --to' ;;
    edit) opts+=' --manufacturer --product --serial --week --year --name --serial-string --preferred --audio --drop-extensions --max-mode --vics --add-vic --remove-vic --add-timing --remove-timing --range-limits --speakers --hdmi-address --dry-run --to' ;;
    show | diff) opts+=' --json --port --device --baud' ;;
    check) opts+=' --json' ;;
    read) opts+=' -o --port --device --baud' ;;
    write) opts+=' --verify --backup --port --device --baud' ;;
    monitor) opts+=' --yes --verify --port --device --baud' ;;
    scan) opts+=' --baud' ;;
    ports) opts+=' --json --assign --unassign' ;;
    displays) opts+=' --json' ;;
  esac
  if [[ $cur == -* ]]; then
    mapfile -t COMPREPLY < <(compgen -W "$opts" -- "$cur")
    return
  fi
  [[ ${words[1]} == scan || ${words[1]} == ports || ${words[1]} == displays ]] && return
  _filedir
  # A connected display's EDID stands in for an input file.
  mapfile -t -O "${#COMPREPLY[@]}" COMPREPLY < <(compgen -W "$(_vexmora_cli_displays)" -- "$cur")
  __ltrim_colon_completions "$cur"
  # The box's image stands in for a file in show and diff.
  if [[ ${words[1]} == show || ${words[1]} == diff ]]; then
    mapfile -t -O "${#COMPREPLY[@]}" COMPREPLY < <(compgen -W 'box' -- "$cur")
  fi
}
complete -F _vexmora_cli vexmora-cli
