#!/usr/bin/env bash
# Figures of the game in its window, at 1080x1920 under Xvfb with Mesa's
# llvmpipe, on the heaviest shipped stage (most ropes, then most rods): the
# stored solution is played through the real knotwork-desktop and every frame
# is drawn and timed. Targets: median frame < 16 ms, first drawn frame
# < 500 ms after start, resident memory < 150 MB. Of the resident memory at
# 1080x1920 about 95 MB is Mesa's (LLVM's code, the built shaders, the
# context) and 16 MB the window's colour and depth; the game keeps 13 MB of
# backdrop. A run whose scene scale drops below 1 for a while (a busy box)
# ends some 14 MB higher: the scaled target is given back, but what Mesa
# built for drawing it is not.
#   bench/desktop/game.sh [build dir] [runs]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build/default}"
runs="${2:-3}"
bin="$build/bin/knotwork-desktop"
[ -x "$bin" ] || { echo "no $bin: build the knotwork-desktop target first" >&2; exit 1; }
command -v Xvfb >/dev/null || { echo "Xvfb is not installed (apt-get install xvfb)" >&2; exit 1; }
command -v python3 >/dev/null || { echo "python3 is needed to read the stage files" >&2; exit 1; }

tmp="$(mktemp -d)"
xvfb=""
cleanup() { [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null; rm -rf "$tmp"; }
trap cleanup EXIT

# The heaviest stage, its level and a script that plays its solution.
read -r level stage < <(python3 - "$root/resources" "$tmp/play.txt" <<'PY'
import json, os, sys
res, out = sys.argv[1], sys.argv[2]
best = None
for name in sorted(os.listdir(os.path.join(res, "Stages"))):
    if not name.endswith(".json"): continue
    j = json.load(open(os.path.join(res, "Stages", name)))
    key = (len(j.get("ropes", [])), len(j.get("rods", [])))
    if best is None or key > best[0]: best = (key, name[:-5], j.get("solution", []))
(_, stage, solution) = best
level = int(stage.split("_")[1])
s = "frames 2\n"
for move in solution:
    a, b = move.split(">")
    s += f"tap-rod {a}\nframes 10\ntap-rod {b}\nseconds 1.5\n"
open(out, "w").write(s + "seconds 2\n")
print(level, stage)
PY
)

Xvfb -displayfd 3 -screen 0 1080x1920x24 -nolisten tcp 3>"$tmp/display" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 50); do [ -s "$tmp/display" ] && break; sleep 0.1; done
display=":$(head -n1 "$tmp/display")"

echo "stage $stage (level $level), $(nproc) CPUs, display $display"
for run in $(seq "$runs"); do
  echo "== run $run"
  DISPLAY="$display" LIBGL_ALWAYS_SOFTWARE=1 "$bin" --resources "$root/resources" --data-dir "$tmp/data$run" \
    --seed 7 --level "$level" --screen 1080x1920 --script "$tmp/play.txt" --trace "$tmp/trace$run" --frames 120 \
    --stats 2>&1 | grep -E '^(renderer|drawable|tier|frames|frame_median|frame_p95|scene_scale|frame_parts_median|first_frame|resident|resident_peak) '
  # The figures count only if the stage was really played through.
  tail -n1 "$tmp/trace$run" | grep -o '"stage":"[^"]*"\|"state":"[^"]*"' | tr '\n' ' '; echo
done
