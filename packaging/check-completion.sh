#!/usr/bin/env bash
# Runs the bash completion of vexmora-cli on typed lines and compares what it
# offers. DEVICE is a serial device that must be offered after
# `ports --assign N` (run under umockdev to have one).
#   check-completion.sh COMPLETION DEVICE
set -uo pipefail
completion=${1:?usage: check-completion.sh COMPLETION DEVICE}
device=${2:?usage: check-completion.sh COMPLETION DEVICE}
source /usr/share/bash-completion/bash_completion
source "$completion"

# What the completion offers for a line; the word under the cursor is the last.
offers() {
  COMP_LINE=$1
  COMP_POINT=${#COMP_LINE}
  read -ra COMP_WORDS <<<"$COMP_LINE"
  [[ $COMP_LINE == *' ' ]] && COMP_WORDS+=('')
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _vexmora_cli vexmora-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  ((${#COMPREPLY[@]})) && printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' '
}

status=0
expect() {
  local line=$1 want=$2 got
  got=$(offers "$line")
  if [[ $got != "$want" ]]; then
    echo "check-completion: '$line' offers '$got', not '$want'" >&2
    status=1
  fi
}

cd "$(mktemp -d)" || exit 1
trap 'rm -rf "$PWD"' EXIT
expect 'vexmora-cli ch' 'check '
expect 'vexmora-cli -q r' 'read '
expect 'vexmora-cli --port 2 w' 'write '
expect 'vexmora-cli --port ' '1 2 3 4 5 6 7 8 9 '
expect 'vexmora-cli -q read --p' '--port '
expect 'vexmora-cli check --j' '--json '
expect 'vexmora-cli check b' 'box '
expect 'vexmora-cli ports --assign ' '1 2 3 4 5 6 7 8 9 '
expect 'vexmora-cli produce --to ' 'box monitor '
expect 'vexmora-cli convert a.bin b --to ' 'base64 bin carray edd hex xml '
expect 'vexmora-cli produce --target ' 'box monitor '
expect 'vexmora-cli ledger --c' '--csv '
expect "vexmora-cli ports --assign 3 ${device:0:9}" "$device "
expect 'vexmora-cli ports --assign 3 /nonexistent' ''
exit $status
