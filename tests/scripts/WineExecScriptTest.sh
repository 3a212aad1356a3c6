#!/usr/bin/env bash
# scripts/wine-exec.sh keeps a program's own result when Wine dies ending a process that had
# ended on its own, and only then: a stand-in for wine ends each way.
#   WineExecScriptTest.sh <root>
set -uo pipefail
root=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/session/session" "$work/bin"
echo "export PATH='$work/bin:$PATH'" >"$work/session/session/env.sh"
# The stand-in: "$1" is what it writes where the program leaves its result ("-" nothing), "$2"
# how it ends (a number: that exit code; SEGV: killed by that signal).
cat >"$work/bin/wine" <<'STANDIN'
#!/usr/bin/env bash
[ "$1" != - ] && echo "$1" >"${PVL_EXIT_FILE#Z:}"
case $2 in
  SEGV) kill -SEGV $$ ;;
  *) exit "$2" ;;
esac
STANDIN
chmod +x "$work/bin/wine"

faults=0
# written, ending, expected exit code, whether the crash is told
while read -r written ending expected told; do
  out=$(PVL_WINE_DIR=$work/session "$root/scripts/wine-exec.sh" "$written" "$ending" 2>&1)
  rc=$?
  said=no
  grep -q '^\[exit\] the program had ended with' <<<"$out" && said=yes
  if [ "$rc" != "$expected" ] || [ "$said" != "$told" ]; then
    echo "result '$written', ending $ending: exit $rc (expected $expected), told: $said (expected $told)"
    faults=$((faults + 1))
  fi
done <<'CASES'
0 SEGV 0 yes
1 SEGV 1 yes
- SEGV 139 no
0 3 3 no
5 0 0 no
CASES
[ "$faults" = 0 ] && echo "wine-exec.sh: every ending as expected"
[ "$faults" = 0 ]
