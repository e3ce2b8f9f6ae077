#!/usr/bin/env bash
# Frame time, time to the first drawn frame and resident memory of the
# desktop renderer at 1080x1920 under Xvfb with Mesa's llvmpipe, on the
# heaviest stand-in stage (9 rods, 20 handles, 10 ropes, HUD, banner, a
# match burst and confetti). Targets: median frame < 16 ms, first frame
# < 500 ms, resident < 150 MB. Usage: bench/desktop/run.sh [build dir]
set -euo pipefail
build="${1:-build/desktop}"
demo="$build/bin/knotwork-desktop-demo"
[ -x "$demo" ] || { echo "no $demo: build the knotwork-desktop-demo target first" >&2; exit 1; }
display=":$(( 90 + RANDOM % 9 ))"
Xvfb "$display" -screen 0 1080x1920x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true' EXIT
sleep 1
for run in 1 2 3; do
  echo "== run $run"
  DISPLAY="$display" LIBGL_ALWAYS_SOFTWARE=1 "$demo" --screen 1080x1920 --bench --frames 320 --effects 2>/dev/null
done
