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
# The lock stays with this script: the session's helper processes must not inherit it.
wine "$@" >"$log" 2>&1 </dev/null 9>&-
rc=$?
grep -v -E '^ALSA lib|^$' "$log"
rm -f "$log"
exit $rc
