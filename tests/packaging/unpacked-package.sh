#!/usr/bin/env bash
# Makes the .deb from a built tree, unpacks it into a temporary root with
# dpkg-deb -x and checks what a player's machine relies on: the fields and
# dependencies apt reads, that every file lands under /usr, that the unpacked
# game finds its own data with no --resources (and that --resources and
# KNOTWORK_RESOURCES still win), that it wins level 1, and that the menu entry,
# icons and software-centre data validate.
#   unpacked-package.sh SOURCE_DIR BUILD_DIR VERSION
set -uo pipefail
src="$1"
build="$2"
version="$3"
work="$(mktemp -d "${TMPDIR:-/tmp}/knotwork-package.XXXXXX")"
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAILED: $*" >&2; failures=$((failures + 1)); }
# Stops at once when what follows cannot run at all.
die() { echo "FAILED: $*" >&2; exit 1; }

if ! cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log" >&2
  die "cpack could not make the package"
fi
shopt -s nullglob
debs=("$work"/out/knotwork_*.deb)
[ "${#debs[@]}" -eq 1 ] || die "expected one knotwork_*.deb, found: $(ls "$work/out")"
deb="${debs[0]}"
echo "package: $(basename "$deb"), $(stat -c %s "$deb") bytes"

# ---- control fields ----
field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = knotwork ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', the project's is $version"
[ "$(field Section)" = games ] || fail "Section is '$(field Section)'"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
depends="$(field Depends)"
# One package name a line, versions dropped.
sed 's/, */\n/g' <<<"$depends" | sed 's/ *(.*//' >"$work/depends"
for need in libc6 libstdc++6 libsdl2-2.0-0 libsdl2-ttf-2.0-0 libsdl2-mixer-2.0-0 libepoxy0 libpng16-16 fonts-dejavu-core; do
  grep -qxF "$need" "$work/depends" || fail "Depends lacks $need: $depends"
done
description="$(field Description)"
[ "$(wc -l <<<"$description")" -ge 3 ] || fail "no long description: $description"
long_line="$(awk 'length > 80' <<<"$description")"
[ -z "$long_line" ] || fail "description lines over 80 columns: $long_line"

# ---- contents ----
dpkg-deb --contents "$deb" | awk '{print $6}' | sed 's|^\./|/|' >"$work/contents"
for f in /usr/games/knotwork /usr/games/knotwork-desktop \
         /usr/share/games/knotwork/Table/level /usr/share/games/knotwork/Stages/Stage_001.json \
         /usr/share/games/knotwork/settings.json \
         /usr/share/applications/knotwork.desktop /usr/share/metainfo/io.github.knotwork.Knotwork.metainfo.xml \
         /usr/share/icons/hicolor/scalable/apps/knotwork.svg \
         /usr/share/icons/hicolor/48x48/apps/knotwork.png /usr/share/icons/hicolor/64x64/apps/knotwork.png \
         /usr/share/icons/hicolor/128x128/apps/knotwork.png /usr/share/icons/hicolor/256x256/apps/knotwork.png \
         /usr/share/man/man6/knotwork.6.gz /usr/share/man/man6/knotwork-desktop.6.gz \
         /usr/share/doc/knotwork/copyright /usr/share/doc/knotwork/changelog.gz; do
  grep -qxF "$f" "$work/contents" || fail "the package lacks $f"
done
stray="$(grep -v -e '^/$' -e '^/usr/$' -e '^/usr/games/' -e '^/usr/share/' "$work/contents")"
[ -z "$stray" ] || fail "files outside /usr/games and /usr/share: $stray"
stray="$(grep '^/usr/games/.' "$work/contents" | grep -v -x -e /usr/games/knotwork -e /usr/games/knotwork-desktop)"
[ -z "$stray" ] || fail "programs that are not the game's: $stray"

root="$work/root"
dpkg-deb -x "$deb" "$root" || die "dpkg-deb -x failed"
for b in knotwork knotwork-desktop; do
  file -b "$root/usr/games/$b" | grep -q ', stripped' || fail "$b is not stripped: $(file -b "$root/usr/games/$b")"
done
for size in 48 64 128 256; do
  file -b "$root/usr/share/icons/hicolor/${size}x${size}/apps/knotwork.png" | grep -q "PNG image data, $size x $size" ||
    fail "the ${size}x${size} icon is not a $size px PNG"
done
for page in knotwork knotwork-desktop; do
  gzip -t "$root/usr/share/man/man6/$page.6.gz" || fail "$page.6.gz is not gzip data"
done
# The changelog's newest entry is this version.
changelog_version="$(dpkg-parsechangelog -l "$root/usr/share/doc/knotwork/changelog.gz" -S Version 2>&1)"
[ "$changelog_version" = "$version" ] || fail "the changelog's newest entry is '$changelog_version', the package is $version"

# ---- the unpacked game ----
# Run from an empty folder with no KNOTWORK_RESOURCES, so only the program's
# own location can lead it to its data.
mkdir -p "$work/cwd" "$work/data"
cd "$work/cwd" || die "no working folder"
game="$root/usr/games/knotwork"
[ "$(env -u KNOTWORK_RESOURCES "$game" --version)" = "knotwork $version" ] ||
  fail "knotwork --version says '$("$game" --version)', the package is $version"
# The window's program starts (its libraries resolve) without a display.
[ "$(env -u KNOTWORK_RESOURCES "$root/usr/games/knotwork-desktop" --version)" = "knotwork-desktop $version" ] ||
  fail "knotwork-desktop --version failed"

printf 'frames 2\ntap-rod 1\nframes 10\ntap-rod 0\nseconds 3\ndump\n' >"$work/win1.txt"
if env -u KNOTWORK_RESOURCES "$game" --headless --seed 7 --data-dir "$work/data" --script "$work/win1.txt" \
     --trace - >"$work/trace" 2>"$work/stderr"; then
  last="$(tail -n 1 "$work/trace")"
  for want in '"state":"Result"' '"level":1,' '"profileLevel":2,'; do
    grep -qF "$want" <<<"$last" || fail "level 1 not won: the last trace line lacks $want: $last"
  done
else
  fail "the unpacked game failed without --resources: $(cat "$work/stderr")"
fi

# The window draws level 1 from the installed data and the system's font, in
# a virtual display of its own (Xvfb picks a free display number).
if command -v Xvfb >/dev/null; then
  Xvfb -displayfd 3 -screen 0 270x480x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
  xvfb=$!
  trap 'kill "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
  if [ -s "$work/display" ]; then
    if ! env -u KNOTWORK_RESOURCES -u WAYLAND_DISPLAY DISPLAY=":$(head -n 1 "$work/display")" LIBGL_ALWAYS_SOFTWARE=1 \
         "$root/usr/games/knotwork-desktop" --data-dir "$work/window-data" --level 1 --screen 270x480 --frames 3 \
         --screenshot "$work/level-1.png" >/dev/null 2>"$work/stderr"; then
      fail "the unpacked window did not draw level 1: $(cat "$work/stderr")"
    elif ! file -b "$work/level-1.png" | grep -qF 'PNG image data, 270 x 480,'; then
      fail "the unpacked window's screenshot is not a 270x480 PNG"
    fi
  else
    fail "Xvfb did not report a display"
  fi
  kill "$xvfb" 2>/dev/null
fi

# --resources and KNOTWORK_RESOURCES still win over the installed data.
run_missing() {  # run_missing WANT_IN_MESSAGE ARGS...: the game must stop naming that folder
  local want="$1"; shift
  if "$@" --headless --data-dir "$work/data" --script "$work/win1.txt" >/dev/null 2>"$work/stderr"; then
    fail "$* ran with a resources folder that does not exist"
  elif ! grep -qF "resources folder not found: $want" "$work/stderr"; then
    fail "$* did not name $want: $(cat "$work/stderr")"
  fi
}
run_missing "$work/no-env" env KNOTWORK_RESOURCES="$work/no-env" "$game"
run_missing "$work/no-option" env KNOTWORK_RESOURCES="$root/usr/share/games/knotwork" "$game" --resources "$work/no-option"

# ---- menu entry and software-centre data ----
desktop-file-validate "$root/usr/share/applications/knotwork.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$root/usr/share/metainfo/io.github.knotwork.Knotwork.metainfo.xml" || fail "appstreamcli validate"
# The tree as a whole: the metainfo's launchable entry is where it says.
appstreamcli validate-tree --no-net "$root" || fail "appstreamcli validate-tree"
# Software centres fetch the screenshots from the repository: each one named
# must be there, at the size the data gives.
metainfo="$root/usr/share/metainfo/io.github.knotwork.Knotwork.metainfo.xml"
shots="$(grep -o '<image type="source"[^<]*</image>' "$metainfo")"
[ -n "$shots" ] || fail "the metainfo names no screenshot"
while read -r shot; do
  [ -n "$shot" ] || continue
  name="$(sed 's|.*/docs/screenshots/\([^<]*\)</image>|\1|' <<<"$shot")"
  size="$(sed 's|.*width="\([0-9]*\)" height="\([0-9]*\)".*|\1 x \2|' <<<"$shot")"
  file -b "$src/docs/screenshots/$name" 2>/dev/null | grep -qF "PNG image data, $size," ||
    fail "screenshot docs/screenshots/$name is missing or not $size: $shot"
done <<<"$shots"
# The entry must start a program the package holds and name an icon it holds.
exec_line="$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$root/usr/share/applications/knotwork.desktop")"
[ -x "$root/usr/games/$exec_line" ] || fail "the desktop entry starts '$exec_line', which the package does not hold"
icon="$(sed -n 's/^Icon=//p' "$root/usr/share/applications/knotwork.desktop")"
[ -f "$root/usr/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "the desktop entry's icon '$icon' is not in the package"

if [ "$failures" -ne 0 ]; then
  echo "$failures package check(s) failed" >&2
  exit 1
fi
echo "package checks passed"
