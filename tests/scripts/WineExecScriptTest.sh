#!/usr/bin/env bash
# scripts/wine-exec.sh keeps a program's own result when Wine dies ending a process that had
# ended on its own, and only then: a stand-in for wine ends each way. And it ends a program at
# once, saying why, when the session's wineserver ends under it.
#   WineExecScriptTest.sh <root>
set -uo pipefail
root=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/session/session" "$work/bin" "$work/prefix"
echo "export PATH='$work/bin:$PATH' WINEPREFIX='$work/prefix'" >"$work/session/session/env.sh"
# The stand-in: "$1" is what it writes where the program leaves its result ("-" nothing), "$2"
# how it ends (a number: that exit code; SEGV: killed by that signal).
cat >"$work/bin/wine" <<'STANDIN'
#!/usr/bin/env bash
[ "$1" != - ] && echo "$1" >"${PVL_EXIT_FILE#Z:}"
case $2 in
  HANG) touch "$(dirname "$0")/../running"; exec sleep 600 ;;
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
# A stand-in wineserver: a process of that name working in the folder named for the prefix.
server_dir=$work/tmp/server-$(stat -c '%d %i' "$work/prefix" | awk '{printf "%x-%x", $1, $2}')
mkdir -p "$server_dir"
ln -s "$(command -v sleep)" "$work/bin/wineserver"
(cd "$server_dir" && exec "$work/bin/wineserver" 600) &
server=$!
echo "server/sock.c: Assertion failed." >"$work/session/session/wineserver.log"
PVL_WINE_DIR=$work/session "$root/scripts/wine-exec.sh" - HANG >"$work/out" 2>&1 &
exec_pid=$!
for _ in $(seq 300); do [ -f "$work/running" ] && break; sleep 0.1; done
kill "$server"
# Bounded only so that a broken script fails here instead of hanging the run.
for _ in $(seq 300); do kill -0 "$exec_pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$exec_pid" 2>/dev/null; then
  echo "the server ended, but the program still runs after 30 s"
  faults=$((faults + 1))
  pkill -P "$exec_pid"; kill "$exec_pid"
fi
wait "$exec_pid"
rc=$?
if [ "$rc" != 1 ] || ! grep -q "wineserver ended while the program ran" "$work/out" || ! grep -q "Assertion failed" "$work/out"; then
  echo "the server ended under the program: exit $rc (expected 1), output: $(cat "$work/out")"
  faults=$((faults + 1))
fi
[ "$faults" = 0 ] && echo "wine-exec.sh: every ending as expected"
[ "$faults" = 0 ]
