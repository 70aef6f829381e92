#!/usr/bin/env bash
# Fails when a subcommand or option that PROGRAM --help lists is missing from
# one of the given man pages or completion scripts, or a menu entry it names
# ("EDID Summary...") from a man page, so the documentation follows the
# programs as options are added.
set -euo pipefail
program=${1:?usage: check-docs.sh PROGRAM FILE...}
shift
help=$("$program" --help)
# Subcommands: the first word of an indented usage line; options: -x and --xyz
# standing alone (not the dash inside a word such as fix-checksums).
words=$( (sed -nE 's/^  ([a-z][a-z0-9-]*)( .*)?$/\1/p' <<<"$help"
  grep -oE '(^|[^A-Za-z0-9-])--?[a-z][a-z0-9-]*' <<<"$help" | sed -E 's/^[^-]+//') | sort -u)
[ -n "$words" ] || { echo "check-docs: $program --help lists nothing" >&2; exit 1; }
# Menu entries the help names ("EDID Summary...") belong in the man pages too.
entries=$(grep -oE '[A-Z][A-Za-z]*( [A-Z][A-Za-z]*)*\.\.\.' <<<"$help" | sort -u || true)
status=0
for file in "$@"; do
  # Man pages escape their dashes; compare plain text.
  text=$(sed -e 's/\\-/-/g' -e 's/\\f[BIRP]//g' "$file")
  for word in $words; do
    if ! grep -qE -- "(^|[^A-Za-z0-9-])${word}([^A-Za-z0-9-]|\$)" <<<"$text"; then
      echo "check-docs: $(basename "$file") does not mention $word from $(basename "$program") --help" >&2
      status=1
    fi
  done
  [[ $file == *.1 ]] || continue
  while IFS= read -r entry; do
    [ -z "$entry" ] || grep -qF -- "$entry" <<<"$text" || {
      echo "check-docs: $(basename "$file") does not mention \"$entry\" from $(basename "$program") --help" >&2
      status=1
    }
  done <<<"$entries"
done
exit $status
