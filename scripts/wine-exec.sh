#!/usr/bin/env bash
# CTest's emulator for the Windows build: runs one test executable under the run's Wine session,
# the first free one where wine-session.sh started several (a lock per session, held while the
# program runs and released by the system however this script ends).
# Output goes through a file: Wine's helper processes (services, the desktop) started by a
# test inherit its descriptors and would hold a pipe open long after the test has ended.
dir=${PVL_WINE_DIR:?PVL_WINE_DIR names the Wine session folder}
if [ ! -f "$dir/session/env.sh" ]; then
  echo "no Wine session in $dir: run scripts/wine-session.sh start $dir first (scripts/test.sh does)" >&2
  exit 2
fi
sessions=("$dir")
for d in "$dir"/more/*; do
  [ -f "$d/session/env.sh" ] && sessions+=("$d")
done
session=
while [ -z "$session" ]; do
  for d in "${sessions[@]}"; do
    exec 9>"$d/session/lock"
    if flock -n 9; then session=$d; break; fi
    exec 9>&-
  done
  [ -n "$session" ] || sleep 0.2
done
# shellcheck disable=SC1091
. "$session/session/env.sh"
# A report asked for at a path of this system goes there through Wine's drive for its root;
# as given, the program would take the path for one relative to its own folder.
case "${GTEST_OUTPUT:-}" in
  xml:/*) export GTEST_OUTPUT="xml:Z:${GTEST_OUTPUT#xml:}" ;;
esac
log=$(mktemp "$session/session/run.XXXXXX")
ended=$(mktemp "$session/session/ended.XXXXXX")
server_pid() {  # the session's wineserver: it works in a folder named for the prefix's device and inode
  local dir p
  dir=server-$(stat -c '%d %i' "$WINEPREFIX" | awk '{printf "%x-%x", $1, $2}')
  for p in $(pgrep wineserver); do
    case $(readlink "/proc/$p/cwd" 2>/dev/null) in */"$dir") echo "$p"; return ;; esac
  done
}
# This Wine's server can end under a program (an assertion failed in its own code), and every
# thread of the program then waits for its answer for ever: the program is ended at once, with
# the server's last words, rather than at the test's time limit with nothing said.
watch_server() {  # <program pid> <note file> [server pid]
  local server=${3:-}
  while kill -0 "$1" 2>/dev/null; do
    [ -n "$server" ] || server=$(server_pid)
    if [ -n "$server" ] && ! kill -0 "$server" 2>/dev/null; then
      sleep 2
      kill -0 "$1" 2>/dev/null || return
      { echo "[wine] the session's wineserver ended while the program ran; the program is ended. The server's last words:"
        tail -n 5 "$session/session/wineserver.log" 2>/dev/null; } >"$2"
      kill -9 "$1"
      return
    fi
    sleep 1
  done
}
note=$(mktemp "$session/session/note.XXXXXX")
server=$(server_pid)
# The lock stays with this script: the session's helper processes must not inherit it.
PVL_EXIT_FILE="Z:$ended" wine "$@" >"$log" 2>&1 </dev/null 9>&- &
program=$!
watch_server "$program" "$note" "$server" 9>&- &
watcher=$!
wait "$program"
rc=$?
kill "$watcher" 2>/dev/null
wait "$watcher" 2>/dev/null
grep -v -E '^ALSA lib|^$' "$log"
cat "$note"
[ -s "$note" ] && rc=1
rm -f "$log" "$note"
# This Wine ends a process by ending each of its threads, and a thread caught entering a system
# call then kills the process with a signal (seen in a core dump: the main thread in
# NtTerminateProcess, the crashed one in the system call dispatcher; the threads are those a
# video renderer leaves behind every graph). A program that had ended on its own, every case
# run and its result written (tests/support/TestMain.cpp), keeps that result; said here, so
# the crash is seen. A death before that point stays a failure.
if [ "$rc" -gt 128 ]; then
  own=$(tr -dc '0-9' <"$ended" 2>/dev/null | head -c 4)
  if [ -n "$own" ]; then
    echo "[exit] the program had ended with $own, every case run; Wine then died of signal $((rc - 128)) ending its threads"
    rc=$own
  fi
fi
rm -f "$ended"
exit $rc
