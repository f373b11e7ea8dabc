#!/usr/bin/env bash
# examples/fleet/check.yml on three inventory hosts that Ansible reaches through its local connection: alpha
# and beta alike, gamma with a copy of the probe's library (same bytes, same time) on LD_LIBRARY_PATH. The
# results are fetched, and the comparison with alpha's names exactly gamma and that library.
# Arguments: tambrix, the probe program, the probe's library, the playbook.
set -euo pipefail
tambrix=$1 probe=$2 library=$3 playbook=$4
command -v ansible-playbook >/dev/null || { echo "ansible-playbook is not installed (ansible-core)"; exit 77; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir "$dir/copy"
cp -p "$library" "$dir/copy/"
copy="$dir/copy/$(basename "$library")"
cat >"$dir/inventory.yml" <<END
all:
  hosts:
    alpha: {}
    beta: {}
    gamma:
      check_environment: {LD_LIBRARY_PATH: "$dir/copy"}
  vars:
    ansible_connection: local
    ansible_python_interpreter: /usr/bin/python3
END
# Ansible's and Tambrix's own files in the test's folder; nothing of the user's is read or written.
export ANSIBLE_HOME="$dir/ansible" ANSIBLE_LOCAL_TEMP="$dir/ansible/tmp" ANSIBLE_REMOTE_TEMP="$dir/ansible/tmp"
: >"$dir/ansible.cfg"
# The three hosts are this one machine: checked at the same time, gamma's copy of the library would be a
# namesake of the others' and get a numbered name in their results. One host at a time, as separate machines
# would be.
export ANSIBLE_FORKS=1
export ANSIBLE_CONFIG="$dir/ansible.cfg" ANSIBLE_NOCOLOR=1 ANSIBLE_RETRY_FILES_ENABLED=0 ANSIBLE_HOST_KEY_CHECKING=0
export XDG_CACHE_HOME="$dir/cache" XDG_CONFIG_HOME="$dir/config"
out=$(ansible-playbook -i "$dir/inventory.yml" "$playbook" \
    -e "tambrix=$tambrix program=$probe results=$dir/results" 2>&1) || {
    echo "$out"
    echo "the playbook failed" >&2
    exit 1
}
for host in alpha beta gamma; do
    [ -s "$dir/results/$host.json" ] || { echo "$out"; echo "no result fetched from $host" >&2; exit 1; }
done
line="$dir/results/gamma.json: changed      $(basename "$library") ($copy): file $library -> $copy"
grep -qF -- "$line" <<<"$out" || { echo "$out"; echo "the playbook did not show: $line" >&2; exit 1; }
status=0
got=$("$tambrix" --compare "$dir/results/alpha.json" "$dir/results/beta.json" "$dir/results/gamma.json") ||
    status=$?
[ "$status" = 1 ] || { echo "tambrix --compare exited $status, not 1" >&2; exit 1; }
[ "$got" = "$line" ] || { printf 'the comparison gave\n%s\nnot\n%s\n' "$got" "$line" >&2; exit 1; }
echo "the playbook compares the hosts"
