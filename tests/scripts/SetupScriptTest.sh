#!/usr/bin/env bash
# The setup program made by scripts/package.sh, in a Wine prefix of its own: silent installs to
# a folder with a space, the installed player's system check and play, an install over a
# playing player, silent uninstalls that keep or remove the movie memory, the play lists and the
# settings.
#   SetupScriptTest.sh <root> <build-folder> <form> <SetupDriver.exe> <clip> <session-folder>
# shellcheck disable=SC1090  # the session's environment file
set -uo pipefail
root=$1 build=$2 form=$3 driver=$4 clip=$5 session=$6
fails=0
stage() { echo "== $1 (at $SECONDS s)"; }
ok() { echo "ok: $1"; }
bad() { echo "FAILED: $1"; fails=$((fails + 1)); }
check() {  # <what> <command...>
  if "${@:2}"; then ok "$1"; else bad "$1"; fi
}
finish() {
  echo "$fails failed ($SECONDS s)"
  [ "$fails" = 0 ]; exit
}

# The package, made again when the program or the setup script is newer.
suffix=; [ "$form" = win64 ] && suffix=-win64
find_setup() {
  local f
  for f in "$build"/package/Parvolux-*-setup.exe; do
    case $f in *-win64-setup.exe) [ "$form" = win64 ] ;; *) [ "$form" = win32 ] ;; esac && [ -e "$f" ] && { echo "$f"; break; }
  done
  return 0
}
setup=$(find_setup)
if [ -z "$setup" ] || [ "$build/$form/ui/Parvolux.exe" -nt "$setup" ] || [ "$root/scripts/installer.nsi" -nt "$setup" ] \
   || [ "$root/scripts/package.sh" -nt "$setup" ]; then
  PVL_BUILD_DIR=$build "$root/scripts/package.sh" "$form" || { echo "scripts/package.sh failed"; exit 1; }
  setup=$(find_setup)
fi
[ -f "$setup" ] || { echo "no setup program in $build/package"; exit 1; }
echo "setup program: $setup"

"$root/scripts/wine-session.sh" stop "$session" >/dev/null 2>&1
rm -rf "$session"
# A copy of the test run's booted prefix, where there is one, saves booting one.
seed=$build/$form/wine/wineprefix
if [ -f "$seed/.pvl-ready" ] && [ "$(cat "$seed/.pvl-ready")" = "$form" ]; then
  mkdir -p "$session"
  cp -a "$seed" "$session/wineprefix" 2>/dev/null || rm -rf "$session/wineprefix"
fi
"$root/scripts/wine-session.sh" start "$session" "$form" >/dev/null || { echo "no Wine session"; exit 1; }
trap '"$root/scripts/wine-session.sh" stop "$session" >/dev/null 2>&1' EXIT
env_file=$session/session/env.sh
# Output goes through a file: Wine's helper processes inherit the descriptors and would hold a pipe open.
W() {
  local out; out=$(mktemp)
  (. "$env_file" && wine "$@" >"$out" 2>/dev/null </dev/null)
  tr -d '\r' <"$out"; rm -f "$out"
}
prefix=$session/wineprefix

# A registry value as text, nothing when there is none.
value() {  # <key> <name>
  W reg query "$1" /v "$2" | sed -nE "s/^ +$2 +REG_[A-Z_]+ +(.*)$/\1/p"
}
key_exists() { W reg query "$1" | grep -q '^HKEY_'; }
no_key() { ! key_exists "$1"; }
winpath() { (. "$env_file" && winepath -w "$1" 2>/dev/null </dev/null); }

machine_key='HKLM\Software\Kestrel Forge\Parvolux\1.0'
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Parvolux'
settings_key='HKCU\Software\Kestrel Forge\Parvolux\1.0\General'
exts_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\FileExts'
folder='C:\Media Players\Parvolux'
unix_folder="$prefix/drive_c/Media Players/Parvolux"
shortcut="$prefix/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Parvolux.lnk"
win_setup=$(winpath "$setup")
program=$build/package/$form/Parvolux.exe

run() {  # <what> <command line>: the exit code checked
  local out; out=$(W "$driver" run "$2")
  check "$1 ($out)" test "$out" = "exit 0"
}

# ---- a silent install to a folder with a space
stage "install"
run "silent install to '$folder'" "\"$win_setup\" /S /D=$folder"
check "InstallPath is the folder with its separator" test "$(value "$machine_key" InstallPath)" = "$folder\\"
check "the program is the package's" cmp -s "$unix_folder/Parvolux.exe" "$program"
check "Data\\FileTypes.cfg" cmp -s "$unix_folder/Data/FileTypes.cfg" "$root/Data/filetypes.cfg"
check "an empty MediaID folder" test -d "$unix_folder/MediaID" -a -z "$(ls -A "$unix_folder/MediaID" 2>/dev/null)"
check "a Start menu entry" test -f "$shortcut"
version=$(W "$driver" version "$folder\\Parvolux.exe")
check "the setup program is named with the program's version $version" \
  test "$(basename "$setup")" = "Parvolux-$version$suffix-setup.exe"
check "a four-part version" grep -qE '^[0-9]+\.[0-9]+\.[0-9]+\.[0-9]+$' <<<"$version"
entry=$(W reg query "$uninstall_key")
entry() { sed -nE "s/^ +$1 +REG_[A-Z_]+ +(.*)$/\1/p" <<<"$entry"; }
check "installed programs: name" test "$(entry DisplayName)" = Parvolux
check "installed programs: version" test "$(entry DisplayVersion)" = "$version"
check "installed programs: maker" test "$(entry Publisher)" = "Kestrel Forge"
size=$(( $(entry EstimatedSize) ))
check "installed programs: size $size KB" test "$size" -ge "$(( $(stat -c %s "$program") / 1024 ))"
check "installed programs: uninstall command" test "$(entry UninstallString)" = "\"$folder\\Uninstall.exe\""
check "the uninstaller is there" test -f "$unix_folder/Uninstall.exe"

# ---- the user's own state: settings of an earlier run (no first-run page; a movie starts over
# instead of asking), file types chosen on the player's shell page, and one that is not its own
W reg add "$settings_key" /v ResumeMode /t REG_DWORD /d 1 /f >/dev/null
W reg add "$exts_key\\.avi" /v Application /d Parvolux.exe /f >/dev/null
W reg add "$exts_key\\.mp3" /v Application /d Other.exe /f >/dev/null
W reg add "$exts_key\\.xyz" /v Application /d Parvolux.exe /f >/dev/null

# ---- the installed player passes its system check and plays; a second install, to the folder
# it finds (no /D=), closes it
stage "play, install over"
log=$(mktemp)
win_clip=$(winpath "$clip")
# Straight into the file, which is read while the player plays.
(. "$env_file" && wine "$driver" play "$folder\\Parvolux.exe" "$win_clip" 120000 >"$log" 2>/dev/null </dev/null) &
player=$!
for _ in $(seq 180); do grep -q '^playing' <(tr -d '\r' <"$log") && break; kill -0 "$player" 2>/dev/null || break; sleep 0.5; done
tr -d '\r' <"$log"
check "the installed player passes its system check and plays the clip" grep -q '^playing' <(tr -d '\r' <"$log")
# An older program and file-types file, and the memory of another movie.
printf 'older' >>"$unix_folder/Parvolux.exe" 2>/dev/null
printf 'older\r\n' >"$unix_folder/Data/FileTypes.cfg"
printf 'memory' >"$unix_folder/MediaID/other.cid"
run "silent install over the first, the player playing" "\"$win_setup\" /S"
wait "$player"
tr -d '\r' <"$log" | tail -n +2
check "the install closed the player" grep -q '^ended' <(tr -d '\r' <"$log")
rm -f "$log"
cids=$(cd "$unix_folder/MediaID" && for f in *.cid; do [ "$f" != other.cid ] && [ -e "$f" ] && echo "$f"; done)
check "the movie memory written while playing is there ($cids)" test -n "$cids"
check "an earlier movie memory survives" test "$(cat "$unix_folder/MediaID/other.cid" 2>/dev/null)" = memory
check "the program is replaced" cmp -s "$unix_folder/Parvolux.exe" "$program"
check "the file-types file is replaced" cmp -s "$unix_folder/Data/FileTypes.cfg" "$root/Data/filetypes.cfg"
check "the settings are kept" test "$(( $(value "$settings_key" ResumeMode) ))" = 1

# The play lists the player keeps in Data: the last one it wrote as it closed, and favourites.
check "the player kept its last play list" test -s "$unix_folder/Data/LastPlayed.pls"
printf '[playlist]\r\nFile1=C:\\kept.avi\r\nNumberOfEntries=1\r\nVersion=2\r\n' >"$unix_folder/Data/favorits.pls"
last_list=$(cat "$unix_folder/Data/LastPlayed.pls" 2>/dev/null)

# ---- a silent uninstall keeps the movie memory, the play lists and the settings
stage "uninstall"
run "silent uninstall" "\"$folder\\Uninstall.exe\" /S"
check "nothing but MediaID and Data is left in the folder ($(ls -A "$unix_folder" | paste -sd' '))" \
  test "$(LC_ALL=C ls -A "$unix_folder" 2>/dev/null | paste -sd' ')" = "Data MediaID"
check "Data holds only the play lists ($(ls -A "$unix_folder/Data" | paste -sd' '))" \
  test "$(LC_ALL=C ls -A "$unix_folder/Data" 2>/dev/null | paste -sd' ')" = "LastPlayed.pls favorits.pls"
check "the last play list is kept whole" test "$(cat "$unix_folder/Data/LastPlayed.pls" 2>/dev/null)" = "$last_list"
check "the favourites are kept" grep -q 'File1=C:\\kept.avi' "$unix_folder/Data/favorits.pls"
check "the movie memory is kept" test -f "$unix_folder/MediaID/other.cid" -a -f "$unix_folder/MediaID/$(head -n 1 <<<"$cids")"
check "no machine key" no_key 'HKLM\Software\Kestrel Forge'
check "no installed-programs entry" no_key "$uninstall_key"
check "no Start menu entry" test ! -e "$shortcut"
check "the settings are kept" test "$(( $(value "$settings_key" ResumeMode) ))" = 1
# The shell page's types lose the player's choice; another program's, and types it does not list, stay.
check ".avi no longer opens with the player" test -z "$(value "$exts_key\\.avi" Application)"
check ".mp3 keeps its program" test "$(value "$exts_key\\.mp3" Application)" = Other.exe
check ".xyz (not on the shell page) stays" test "$(value "$exts_key\\.xyz" Application)" = Parvolux.exe

# ---- installed again over the kept memory, then removed with it all
stage "install again, remove all"
run "silent install over the kept memory" "\"$win_setup\" /S /D=$folder"
check "the memory is still there" test -f "$unix_folder/MediaID/other.cid"
check "the play lists are still there" test -f "$unix_folder/Data/favorits.pls" -a "$(cat "$unix_folder/Data/LastPlayed.pls" 2>/dev/null)" = "$last_list"
run "silent uninstall removing it all" "\"$folder\\Uninstall.exe\" /S /REMOVEALL"
check "the folder is gone" test ! -e "$unix_folder"
check "no settings" no_key 'HKCU\Software\Kestrel Forge'

# ---- the default folder
stage "default folder"
run "silent install to the default folder" "\"$win_setup\" /S"
default_key=$(value "$machine_key" InstallPath)
check "the default folder is Program Files\\Kestrel Forge\\Parvolux ($default_key)" \
  test "$default_key" = 'C:\Program Files\Kestrel Forge\Parvolux\'
run "silent uninstall removing it all" "\"C:\\Program Files\\Kestrel Forge\\Parvolux\\Uninstall.exe\" /S /REMOVEALL"
check "no Kestrel Forge folder is left" test ! -e "$prefix/drive_c/Program Files/Kestrel Forge"

finish
