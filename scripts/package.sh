#!/usr/bin/env bash
# Makes the Windows setup programs: build/package/Parvolux-<version>-setup.exe (the 32-bit
# program) and Parvolux-<version>-win64-setup.exe (the 64-bit one), the version being the
# program's own.
#   scripts/package.sh [win32|win64 ...]   (default: both)
# The program is the test script's build of the form (optimised; its symbols are stripped here),
# so after scripts/test.sh nothing is compiled again. Installs NSIS when it is missing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${PVL_BUILD_DIR:-$root/build}
jobs=${PVL_JOBS:-$(nproc 2>/dev/null || echo 2)}
say() { printf '[package] %s\n' "$*"; }
as_root() { if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi; }

forms=("$@")
[ "${#forms[@]}" -gt 0 ] || forms=(win32 win64)
for f in "${forms[@]}"; do
  case $f in win32|win64) ;; *) echo "usage: $0 [win32|win64 ...]" >&2; exit 2 ;; esac
done

# shellcheck source=forms.sh
. "$root/scripts/forms.sh"
"$root/scripts/setup.sh" >/dev/null
if ! command -v makensis >/dev/null; then
  say "installing NSIS"
  as_root apt-get install -y -qq --no-install-recommends nsis >/dev/null 2>&1 \
    || { as_root apt-get update -qq && as_root apt-get install -y -qq --no-install-recommends nsis >/dev/null; }
fi

out=$build/package
setups() {  # the setup programs of the form in the package folder
  local f
  for f in "$out"/Parvolux-*-setup.exe; do
    case $f in *-win64-setup.exe) [ "$form" = win64 ] ;; *) [ "$form" = win32 ] ;; esac && [ -e "$f" ] && echo "$f"
  done
  return 0
}
mkdir -p "$out"
for form in "${forms[@]}"; do
  "$root/scripts/build-libjpeg.sh" "$form" >/dev/null
  dir=$build/$form
  # The test script's configuration, so its build is taken as it is.
  cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$(pvl_toolchain "$root" "$form")" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPVL_FIXTURES_DIR="$build/fixtures" >"$dir.configure.log" 2>&1 \
    || { cat "$dir.configure.log"; exit 1; }
  cmake --build "$dir" --target Parvolux -j "$jobs" >"$out/$form.build.log" 2>&1 \
    || { grep -E 'error|FAILED' "$out/$form.build.log" | head -n 40; exit 1; }
  triple=$( [ "$form" = win32 ] && echo i686 || echo x86_64 )-w64-mingw32
  mkdir -p "$out/$form"
  "$triple-strip" -o "$out/$form/Parvolux.exe" "$dir/ui/Parvolux.exe"
  # One of another version would be taken for this one.
  setups | while read -r old; do rm -f "$old"; done
  makensis -V2 -DFORM="$form" -DPROGRAM="$out/$form/Parvolux.exe" -DFILETYPES="$root/Data/filetypes.cfg" \
    -DICON="$dir/ui/art/parvolux.ico" -DOUTDIR="$out" "$root/scripts/installer.nsi" >"$out/$form.makensis.log" 2>&1 \
    || { cat "$out/$form.makensis.log"; exit 1; }
  say "$(setups)"
done
