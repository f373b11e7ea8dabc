#!/usr/bin/env bash
# The bash completion offers the options, the formats after --format and program names after --check; after
# -- it offers file names only, as the program's own arguments.
# Argument: the completion file.
set -euo pipefail
source /usr/share/bash-completion/bash_completion
source "$1"
complete_words() {
    COMP_WORDS=("$@")
    COMP_CWORD=$(($# - 1))
    COMP_LINE="$*"
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    _tambrix
    echo "${COMPREPLY[*]}"
}
expect() {
    local got
    got=$(complete_words "${@:2}")
    [ "$got" = "$1" ] || { echo "completing '${*:2}' gave '$got', not '$1'" >&2; exit 1; }
}
expect "tsv table" tambrix --format t
expect "--compare --compare-with" tambrix --co
expect "--version" tambrix --vers
expect "--check --changes-only" tambrix --ch
expect "--replaced --report" tambrix --re
expect "--extended --end" tambrix --e
expect "" tambrix --check bash -- --form
dir=$(mktemp -d)
trap 'rm -r "$dir"' EXIT
touch "$dir/script.py"
expect "$dir/script.py" tambrix --check python3 -- -c "$dir/scr"
expect "$dir/script.py" tambrix --format json --check python3 -- "$dir/scr"
expect "bashbug" tambrix --check bashb
expect "$dir/script.py" tambrix --compare "$dir/scr"
expect "$dir/script.py" tambrix --compare a.json b.json "$dir/scr"
expect "--changes-only" tambrix --compare a.json b.json --changes
echo "the completion completes"
