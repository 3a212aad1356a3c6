#!/usr/bin/env bash
# Sets everything up and runs every test: the native build under the sanitizers, and the
# Windows program built in both forms (32-bit and 64-bit), whose tests run under Wine in the
# form this machine runs, several programs side by side, each in a Wine session (an Xvfb and a
# prefix) of its own.
# Ends with each phase's time, the slowest test programs, and "N passed, N failed; S skipped:
# names" (the skipped part only when there are some); exits non-zero on any failure or build
# error. No test is run twice: a failure is a failure.
#   scripts/test.sh [--busy N] [ctest -R regex]
#   --busy N runs N busy processes (each spinning a processor) beside the whole run and ends them
#   after it, as on a machine where other work goes on.
#   PVL_WINDOWS_FORM=win32|win64 picks the form whose tests run.
#   PVL_WINE_SESSIONS=n sets how many Windows test programs run at once (default: three for
#   every eight processors, at least 2 where there are two, at most 4: the tests wait for
#   states, and much of a real-player test's time is the player's own waiting).
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${PVL_BUILD_DIR:-$root/build}
jobs=${PVL_JOBS:-$(nproc 2>/dev/null || echo 2)}
busy=0
while [ $# -gt 0 ]; do
  case $1 in
    --busy) busy=${2:?--busy takes a count}; shift 2 ;;
    --busy=*) busy=${1#--busy=}; shift ;;
    *) break ;;
  esac
done
filter=${1:-}
# Other work beside the run: spinning processes of the same priority, ended however the run ends.
busy_pids=()
end_busy() { [ "${#busy_pids[@]}" -gt 0 ] && kill "${busy_pids[@]}" 2>/dev/null; busy_pids=(); }
trap end_busy EXIT
for _ in $(seq 1 "$busy"); do
  sh -c 'while :; do :; done' </dev/null >/dev/null 2>&1 &
  busy_pids+=($!)
done
[ "$busy" -gt 0 ] && echo "== $busy busy processes beside the run"
sessions=${PVL_WINE_SESSIONS:-$(( jobs < 2 ? 1 : (jobs * 3 / 8 < 2 ? 2 : (jobs * 3 / 8 > 4 ? 4 : jobs * 3 / 8)) ))}

# Each phase's time, and every test program's, for the summary at the end.
phases=(); phase_name=; phase_start=
phase() {  # [name]: ends the phase that runs, begins the named one
  local now; now=$(date +%s)
  [ -n "$phase_name" ] && phases+=("$(printf '%6d s  %s' $((now - phase_start)) "$phase_name")")
  phase_name=${1:-}; phase_start=$now
}
times_log=$(mktemp)
phase "setup (packages, libjpeg, fixtures)"

# shellcheck source=forms.sh
. "$root/scripts/forms.sh"
form=$(pvl_windows_form) || { echo "0 passed, 1 failed (form)"; exit 1; }

"$root/scripts/setup.sh" || { echo "0 passed, 1 failed (setup)"; exit 1; }
for f in win32 win64; do
  "$root/scripts/build-libjpeg.sh" "$f" >/dev/null || { echo "0 passed, 1 failed (libjpeg $f)"; exit 1; }
done
"$root/scripts/make-fixtures.sh" "$build/fixtures" >/dev/null || { echo "0 passed, 1 failed (fixtures)"; exit 1; }

passed=0; failed=0
configure_and_build() {  # <dir> <cmake args...>
  local dir=$1; shift
  cmake -S "$root" -B "$dir" -G Ninja -DPVL_FIXTURES_DIR="$build/fixtures" "$@" >"$dir.configure.log" 2>&1 \
    || { cat "$dir.configure.log"; return 1; }
  cmake --build "$dir" -j "$jobs" 2>&1 | grep -E 'error|warning: unused|FAILED' | head -n 60
  return "${PIPESTATUS[0]}"
}
ctest_counts() {  # <log>: prints "total fails" of ctest's summary, nothing when there is none
  local summary
  summary=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$1" | tail -n 1)
  [ -n "$summary" ] || return 0
  echo "$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$summary") $(sed -E 's/.*passed, ([0-9]+) tests? failed.*/\1/' <<<"$summary")"
}
skipped=()
failures=()
failed_cases() {  # <dir>: "Suite.Test: its first failure" for each failed test case in the reports
  cat "$1"/test-reports/*.xml 2>/dev/null | awk '
    /<testcase / { n = $0; sub(/.*<testcase name="/, "", n); sub(/".*/, "", n)
                   c = $0; sub(/.*classname="/, "", c); sub(/".*/, "", c); told = 0 }
    /<failure message="/ && !told { m = $0; sub(/.*<failure message="/, "", m); sub(/" type=.*/, "", m)
                   gsub(/&#x0A;/, " | ", m); gsub(/&quot;/, "\"", m); gsub(/&lt;/, "<", m); gsub(/&gt;/, ">", m)
                   gsub(/&apos;/, "\047", m); gsub(/&amp;/, "\\&", m)
                   print c "." n ": " substr(m, 1, 300); told = 1 }'
}
unfinished_case() {  # <dir> <program>: where a program that ended without a failed case stopped
  local running="$1/test-reports/$2.running"
  if [ -f "$running" ]; then echo ", while running $(head -n1 "$running")"
  elif [ -f "$1/test-reports/$2.xml" ]; then echo ", after its report was written: at its exit"
  else echo ", before its first case"
  fi
}
run_ctest() {  # <dir> [ctest arguments...]
  local dir=$1; shift
  local log; log=$(mktemp)
  # Every test program leaves a report of its own, where the tests it skipped are named.
  rm -rf "$dir/test-reports"; mkdir -p "$dir/test-reports"
  ( cd "$dir" && GTEST_OUTPUT="xml:$dir/test-reports/" ctest --output-on-failure ${filter:+-R "$filter"} "$@" ) 2>&1 | tee "$log"
  sed -nE 's/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: ([^ ]+) [ .*]*([A-Za-z*][^0-9]*[^ ]) +([0-9.]+) sec$/\3 \1/p' "$log" >>"$times_log"
  local counts total fails
  counts=$(ctest_counts "$log")
  if [ -n "$counts" ]; then
    read -r total fails <<<"$counts"
    passed=$((passed + total - fails)); failed=$((failed + fails))
    if [ "$fails" -gt 0 ]; then
      # What failed, told again at the end, where a long log's tail shows it.
      local line program
      while IFS= read -r line; do failures+=("$line"); done < <(failed_cases "$dir")
      for program in $(sed -nE 's/^[[:space:]]+[0-9]+ - ([^ ]+) \(.*/\1/p' "$log"); do
        grep -qs '<failure' "$dir/test-reports/$program.xml" ||
          failures+=("$program: ended without a failed case (a watchdog, a crash or the time limit; its output is above)$(unfinished_case "$dir" "$program")")
      done
    fi
  elif ! grep -q 'No tests were found' "$log"; then
    failed=$((failed + 1))
  fi
  local name
  while read -r name; do
    [ -n "$name" ] && skipped+=("$name")
  done < <(cat "$dir"/test-reports/*.xml 2>/dev/null | grep -E '<testcase [^>]*result="skipped"' |
           sed -E 's/.*<testcase name="([^"]*)".*classname="([^"]*)".*/\2.\1/')
  rm -f "$log"
}

mkdir -p "$build"
echo "== native build (AddressSanitizer, UBSan)"
phase "native build"
if configure_and_build "$build/native" -DCMAKE_BUILD_TYPE=Debug -DPVL_SANITIZE=ON; then
  phase "native tests"
  run_ctest "$build/native" -j "$jobs"
else
  echo "native build failed"; failed=$((failed + 1))
fi

# Both forms build, so neither can break unseen; the tests run in one. The form that runs is
# built first; the other builds beside its tests, at the lowest priority, so that the tests keep
# their processors and the build takes only what they leave.
other=
for f in win32 win64; do
  if [ -n "$form" ] && [ "$f" != "$form" ]; then other=$f; continue; fi
  echo "== Windows build, $f form ($( [ "$f" = win32 ] && echo i686 || echo x86_64 )-w64-mingw32)"
  phase "Windows build, $f"
  if ! configure_and_build "$build/$f" -DCMAKE_TOOLCHAIN_FILE="$(pvl_toolchain "$root" "$f")" -DCMAKE_BUILD_TYPE=RelWithDebInfo; then
    echo "Windows build ($f) failed"; failed=$((failed + 1))
    [ "$f" = "$form" ] && form=
  fi
done
other_pid=
if [ -n "$other" ]; then
  other_log=$build/$other.build.log
  (
    start=$(date +%s)
    renice -n 19 -p "$BASHPID" >/dev/null
    configure_and_build "$build/$other" -DCMAKE_TOOLCHAIN_FILE="$(pvl_toolchain "$root" "$other")" -DCMAKE_BUILD_TYPE=RelWithDebInfo
    rc=$?
    echo "$(( $(date +%s) - start ))" >"$other_log.seconds"
    exit "$rc"
  ) >"$other_log" 2>&1 &
  other_pid=$!
fi
# Waits for the form that builds beside the tests and makes its setup program.
finish_other() {
  [ -n "$other_pid" ] || return 0
  phase "Windows build, $other (the rest, after the tests)"
  echo "== Windows build, $other form ($( [ "$other" = win32 ] && echo i686 || echo x86_64 )-w64-mingw32), built beside the tests"
  # The tests are done: the build yields no more. On a busy machine the lowest priority would
  # starve it for as long as the other work runs (lowering a niceness takes root; else it stays).
  raise_build() { local p; for p in $(pgrep -P "$1"); do raise_build "$p"; done; renice -n 0 -p "$1" >/dev/null 2>&1; }
  raise_build "$other_pid"
  if wait "$other_pid"; then
    cat "$other_log"
    echo "   built in $(cat "$other_log.seconds" 2>/dev/null) s beside the tests"
    PVL_BUILD_DIR=$build "$root/scripts/package.sh" "$other" || { echo "scripts/package.sh $other failed"; failed=$((failed + 1)); }
  else
    cat "$other_log"; echo "Windows build ($other) failed"; failed=$((failed + 1))
  fi
  other_pid=
}

# GStreamer reads every plugin the first time a home uses it, and keeps a registry after: tens of
# seconds on a busy machine, paid by whichever test opened a file first (a player then showed its
# window late), and read twice at once by two tests that start together. One file opened here
# makes the registry, and each session's home gets a copy.
warm_media() {  # <build dir of the form>
  local dir=$1 top=$1/wine d
  if ! ( . "$top/session/env.sh" && wine "$dir/tests/support/pvl_warm_media.exe" "$(winepath -w "$build/fixtures/tone.mp3")" ) >"$dir/warm-media.log" 2>&1; then
    echo "(the first open before the tests failed: see $dir/warm-media.log)"
  fi
  [ -d "$top/home/.cache/gstreamer-1.0" ] || return 0
  for d in "$top"/more/*; do
    [ -d "$d/home" ] && mkdir -p "$d/home/.cache" && cp -a "$top/home/.cache/gstreamer-1.0" "$d/home/.cache/"
  done
  return 0
}

# The setup program of the form that runs, from the build just made: it costs seconds, and its
# test installs it.
echo "== setup programs"
phase "setup programs"
if [ -n "$form" ] && ! PVL_BUILD_DIR=$build "$root/scripts/package.sh" "$form"; then
  echo "scripts/package.sh failed"; failed=$((failed + 1))
fi

if [ -n "$form" ]; then
  if [ "$form" = win32 ]; then
    echo "== Windows tests under Wine, 32-bit form"
  else
    echo "== Windows tests under Wine, 64-bit form$(pvl_runs_32bit || echo ' (this machine cannot run 32-bit programs)')"
  fi
  phase "Windows tests, $form ($sessions at once)"
  if "$root/scripts/wine-session.sh" start "$build/$form/wine" "$form" "$sessions"; then
    warm_media "$build/$form"
    run_ctest "$build/$form" -j "$sessions"
  else
    echo "Wine session did not start"; failed=$((failed + 1))
  fi
  "$root/scripts/wine-session.sh" stop "$build/$form/wine"
fi
finish_other

phase
echo "== time"
printf '%s\n' "${phases[@]}"
echo "== the slowest test programs"
sort -rn "$times_log" | head -n 8 | awk '{ printf "%8.1f s  %s\n", $1, $2 }'
rm -f "$times_log"

summary="$passed passed"
summary+=", $failed failed"
[ "${#skipped[@]}" -gt 0 ] && summary+="; ${#skipped[@]} skipped: $(IFS=,; echo "${skipped[*]}" | sed 's/,/, /g')"
if [ "${#failures[@]}" -gt 0 ]; then
  echo "== what failed"
  printf '  %s\n' "${failures[@]}"
fi
echo "$summary"
[ "$failed" = 0 ]
