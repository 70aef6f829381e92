# bash completion for vexmora-cli: subcommands, their options, the values
# of --to, --port, --device, --baud and --made, display:NAME inputs, and serial
# devices for ports --assign N.

# The serial devices here, stable names first.
_vexmora_cli_devices() {
  local pattern
  for pattern in '/dev/serial/by-id/*' '/dev/ttyUSB*' '/dev/ttyACM*' '/dev/ttyS*'; do
    compgen -G "$pattern"
  done
}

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

  # The command is the first word that is neither an option nor the value of
  # one: options may stand before it (vexmora-cli -q read).
  local i command=''
  for ((i = 1; i < cword; i++)); do
    case ${words[i]} in
      --port | --baud | --device | -o | --to | --target | --backup | --ledger | --station | --serial-from | --serial-text | --made | --units | --product | --release) ((i++)) ;;
      -*) ;;
      *)
        command=${words[i]}
        break
        ;;
    esac
  done
  if [[ -z $command && $prev != @(--port|--baud|--device|-o|--to|--target|--backup|--ledger|--station|--serial-from|--serial-text|--made|--units|--product|--release) ]]; then
    if [[ $cur == -* ]]; then
      mapfile -t COMPREPLY < <(compgen -W '-q -h --help --version --port --device --baud' -- "$cur")
    else
      mapfile -t COMPREPLY < <(compgen -W 'show check fix-checksums diff convert edit read write monitor scan ports produce ledger displays' -- "$cur")
    fi
    return
  fi
  if [[ $command == ports ]]; then
    if [[ $prev == @(--assign|--unassign) ]]; then
      mapfile -t COMPREPLY < <(compgen -W '1 2 3 4 5 6 7 8 9' -- "$cur")
      return
    fi
    if ((cword >= 2)) && [[ ${words[cword - 2]} == --assign ]]; then
      mapfile -t COMPREPLY < <(compgen -W "$(_vexmora_cli_devices)" -- "$cur")
      return
    fi
  fi
  case $prev in
    --target)
      mapfile -t COMPREPLY < <(compgen -W 'box monitor' -- "$cur")
      return
      ;;
    --to)
      if [[ $command == produce ]]; then
        mapfile -t COMPREPLY < <(compgen -W 'box monitor' -- "$cur")
      else
        mapfile -t COMPREPLY < <(compgen -W 'edd bin hex carray xml base64' -- "$cur")
      fi
      return
      ;;
    --made)
      mapfile -t COMPREPLY < <(compgen -W 'auto' -- "$cur")
      return
      ;;
    --serial-from | --serial-text | --units | --station | --product)
      return
      ;;
    --ledger)
      _filedir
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
    --manufacturer | --product | --serial | --week | --year | --name | --serial-string | --vics | --add-vic | --remove-vic | --hdmi-address | --set)
      return
      ;;
    -o | --backup | --device)
      _filedir
      return
      ;;
  esac

  local opts='-q -h --help --'
  case $command in
    fix-checksums | convert) opts+=' --to' ;;
    edit) opts+=' --manufacturer --product --serial --week --year --name --serial-string --preferred --audio --drop-extensions --max-mode --vics --add-vic --remove-vic --add-timing --remove-timing --range-limits --speakers --hdmi-address --set --dry-run --to' ;;
    show) opts+=' --json --modelines --port --device --baud' ;;
    check) opts+=' --json --port --device --baud' ;;
    diff) opts+=' --json --fields --port --device --baud' ;;
    read) opts+=' -o --port --device --baud' ;;
    write) opts+=' --verify --backup --force --port --device --baud' ;;
    monitor) opts+=' --yes --verify --force --port --device --baud' ;;
    ports) opts+=' --json --assign --unassign' ;;
    displays) opts+=' --json' ;;
    produce) opts+=' --serial-from --serial-text --scan --made --target --to --units --yes --ledger --station --port --device --baud' ;;
    ledger) opts+=' --json --csv --ledger --product --release --yes' ;;
  esac
  if [[ $cur == -* ]]; then
    mapfile -t COMPREPLY < <(compgen -W "$opts" -- "$cur")
    return
  fi
  [[ $command == scan || $command == ports || $command == displays || $command == ledger ]] && return
  _filedir
  # A connected display's EDID stands in for an input file.
  mapfile -t -O "${#COMPREPLY[@]}" COMPREPLY < <(compgen -W "$(_vexmora_cli_displays)" -- "$cur")
  __ltrim_colon_completions "$cur"
  # The box's image stands in for a file in show, check and diff.
  if [[ $command == show || $command == check || $command == diff ]]; then
    mapfile -t -O "${#COMPREPLY[@]}" COMPREPLY < <(compgen -W 'box' -- "$cur")
  fi
}
complete -F _vexmora_cli vexmora-cli
