#!/usr/bin/env python3
"""Builds the shipped stages: a plan per stage (hand-placed lessons, generated recipes for the
rest), laid in and baked by knotwork-baker, proven through the real game by knotwork-solverbot,
and written to resources/Stages with the proven solution and the measured figures. A stage that
the baker rejects or the game does not win is never written: the next seed is tried.

  tools/solver-bot/build-stages.py BUILD_DIR [STAGE ...]
  tools/solver-bot/build-stages.py --rebake BUILD_DIR [STAGE ...]
  tools/solver-bot/build-stages.py --reorder-bands BUILD_DIR

Stages 11-50 are then ordered inside each band of ten by measured score: the band's easiest
first, a breather fifth, the hardest last.

--reorder-bands puts the shipped stages of each band of ten back into that order by their stored
scores (after some of them were rebuilt), renaming them, and rewrites the level table.

--rebake keeps every stage's plan, rope lengths, name and place, and only lays it in again, bakes
it in the current solver and proves it again (the model's solution, or the stored one if the
model's loses in the game): what a change of the rope solver needs, since the baked states and
the proofs depend on it. A stage that no longer bakes or is not won is left as it was and
reported.
"""
import json, os, shutil, subprocess, sys, tempfile
from concurrent.futures import ThreadPoolExecutor

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
HAND = {
    1: ("stage  E1-tutorial\nrods   (0,0) (2.2,0)\nropes  1:R:2.75\nstacks [1] [1]\n",
        "First move: lift one red end and set it on the other rod."),
    7: ("stage  L07-free-it-first\nrods   (0,0) (5.5,0) (1.1,2.6) (3.3,2.6)\nropes  1:B:3.5 2:Y:5.75 3:R:5.25\n"
        "stacks [1,3] [2] [2,1] [3]\n",
        "Free the rope first: red paired on the right waits while yellow crosses it; blue goes, then yellow "
        "pairs on the far side and red follows."),
}
# stage -> (layout, ropes, min crossings, max crossings, climb steps)
RECIPES = {
    2: ("g3x1", 2, 0, 0, 0), 3: ("g2x2", 2, 0, 0, 0), 4: ("g2x2", 2, 0, 0, 0), 5: ("g3x1", 2, 0, 0, 0),
    6: ("g2x2", 3, 1, 1, 0), 8: ("g3x2", 3, 1, 1, 10), 9: ("g3x2", 4, 1, 2, 10), 10: ("g2x2", 3, 1, 1, 0),
}
BANDS = [
    (11, [("g3x2", 4, 1, 2, 20), ("g3x2", 5, 1, 2, 20), ("g2x3", 4, 1, 2, 20), ("g2x3", 5, 1, 2, 20)]),
    (21, [("g4x2", 5, 2, 3, 20), ("g4x2", 6, 2, 3, 20), ("g3x2", 6, 2, 3, 20), ("g4x2", 7, 2, 3, 10)]),
    (31, [("g3x3", 7, 2, 4, 10), ("g3x3", 8, 2, 4, 10), ("g3x3", 9, 2, 4, 5), ("g4x2", 7, 2, 4, 10)]),
    (41, [("g2x2", 5, 1, 3, 20), ("g3x3", 9, 2, 4, 5), ("g3x3", 10, 1, 4, 0), ("g3x2", 7, 1, 4, 10)]),
]
for start, recipes in BANDS:
    for k in range(10):
        RECIPES[start + k] = recipes[k % len(recipes)]


def run(cmd, **kw):
    return subprocess.run(cmd, capture_output=True, text=True, **kw)


FIGURE_KEYS = ("status", "moves", "ropes", "crossings", "rods", "freeSlots", "extra", "forcedWaits", "backwardMoves",
               "depthNeeded", "greedy", "robust", "score", "wrongFirstMoveHurts")


def prove(build, n, res_root, stage_path):
    """Proves stage n of res_root through the game with knotwork-solverbot. Returns the stage read
    from stage_path with its proven solution and figures (None if it was not won) and the proof."""
    p = run([os.path.join(build, "bin/knotwork-solverbot"), "--resources", res_root, "--stages", str(n), "--json",
             "--max-states", "400000"])
    line = p.stdout.strip().splitlines()[-1] if p.stdout.strip() else "{}"
    proof = json.loads(line)
    if proof.get("status") not in ("replay-won", "replay-won-diverged"):
        return None, proof
    stage = json.load(open(stage_path))
    stage["solution"] = proof["solution"]
    stage["figures"] = {k: proof[k] for k in FIGURE_KEYS}
    return stage, proof


def build_one(build, n, res_root):
    tmp = tempfile.mkdtemp(prefix="kw-stage-%02d-" % n)
    try:
        seeds = [0] if n in HAND else range(1000 + 37 * n, 1000 + 37 * n + 60)
        for seed in seeds:
            plan_path = os.path.join(tmp, "plan.stage")
            if n in HAND:
                plan, notes = HAND[n]
                open(plan_path, "w").write(plan)
            else:
                layout, ropes, lo, hi, climb = RECIPES[n]
                notes = ""
                g = run([os.path.join(build, "tools/levelgen/knotwork-levelgen"), "--layout", layout, "--ropes",
                         str(ropes), "--min-crossings", str(lo), "--max-crossings", str(hi), "--climb", str(climb),
                         "--seed", str(seed), "--max-states", "200000", "--attempts", "3000", "--out", plan_path,
                         "--quiet"])
                if g.returncode != 0:
                    continue
            name = "Stage_%03d" % n
            out = os.path.join(tmp, name + ".json")
            b = run([os.path.join(build, "bin/knotwork-baker"), "--plan", plan_path, "--name", name, "--notes", notes,
                     "--out", out])
            if b.returncode != 0:
                print("stage %02d seed %s: baker: %s" % (n, seed, b.stderr.strip().splitlines()[-1]), flush=True)
                continue
            shutil.copy(out, os.path.join(res_root, "Stages", name + ".json"))
            stage, proof = prove(build, n, res_root, out)
            if stage is None:
                print("stage %02d seed %s: %s %s" % (n, seed, proof.get("status"), proof.get("problem")), flush=True)
                continue
            print("stage %02d seed %s: %s moves %d score %.2f" % (n, seed, proof["status"], proof["moves"],
                                                                  proof["score"]), flush=True)
            return n, stage
        return n, None
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


def write_stage(n, stage):
    """Writes stage JSON as resources/Stages/Stage_NNN.json, named for its slot."""
    stage["name"] = "Stage_%03d" % n
    with open(os.path.join(ROOT, "resources", "Stages", "Stage_%03d.json" % n), "w") as f:
        f.write(json.dumps(stage, indent=1, sort_keys=True) + "\n")


def temp_resources():
    """A scratch resource root: the shipped resources linked, the stages copied (they get rewritten)."""
    res_root = tempfile.mkdtemp(prefix="kw-res-")
    for item in os.listdir(os.path.join(ROOT, "resources")):
        if item != "Stages":
            os.symlink(os.path.join(ROOT, "resources", item), os.path.join(res_root, item))
    shutil.copytree(os.path.join(ROOT, "resources", "Stages"), os.path.join(res_root, "Stages"))
    return res_root


def finish(build, res_root, failed, failed_text):
    """Drops the scratch resources, rewrites the level table and reports the stages not written."""
    shutil.rmtree(res_root, ignore_errors=True)
    write_table(build)
    if failed:
        print(failed_text, failed)
        return 1
    return 0


def rebake_one(build, n, res_root):
    """Re-bakes and re-proves stage n in res_root; returns (n, stage JSON or None, message)."""
    path = os.path.join(res_root, "Stages", "Stage_%03d.json" % n)
    b = run([os.path.join(build, "bin/knotwork-baker"), path, "--in-place"])
    if b.returncode != 0:
        return n, None, "baker: " + (b.stderr.strip().splitlines() or ["exit %d" % b.returncode])[-1]
    stage, proof = prove(build, n, res_root, path)
    if stage is None:
        return n, None, "%s %s" % (proof.get("status"), proof.get("problem"))
    return n, stage, "%s (%s solution)" % (proof["status"], proof.get("solutionSource"))


def rebake(build, wanted):
    res_root = temp_resources()
    with ThreadPoolExecutor(max_workers=int(os.environ.get("KW_JOBS", "6"))) as pool:
        results = list(pool.map(lambda n: rebake_one(build, n, res_root), wanted))
    failed = []
    for n, stage, message in sorted(results, key=lambda r: r[0]):
        print("stage %02d: %s" % (n, message), flush=True)
        if stage is None:
            failed.append(n)
            continue
        write_stage(n, stage)
    return finish(build, res_root, failed, "left as they were (not baked or not won):")


BREATHER = [0, 2, 3, 4, 1, 5, 6, 7, 8, 9]  # rank of the stage in each slot of a band


def band_order(band, score):
    """The band's stages by score: the easiest first, a breather fifth, the hardest last. Equal
    scores keep the ranks their slots already give them, so an ordered band stays as it is."""
    ranked = sorted(band, key=lambda n: (score(n), BREATHER[band.index(n)]))
    return [ranked[r] for r in BREATHER]


def reorder_bands(build):
    stages_dir = os.path.join(ROOT, "resources", "Stages")
    for start, _ in BANDS:
        band = list(range(start, start + 10))
        stages = {n: json.load(open(os.path.join(stages_dir, "Stage_%03d.json" % n))) for n in band}
        order = band_order(band, lambda n: stages[n]["figures"]["score"])
        if order == band:
            continue
        print("band %d-%d: slots take stages %s" % (start, start + 9, order), flush=True)
        for slot, src in zip(band, order):
            write_stage(slot, dict(stages[src]))
    write_table(build)
    return 0


def write_table(build):
    """The level table from the shipped stages' measured figures (knotwork-leveltable)."""
    lines = ["# stage,d,extra,ropes,crossings,waits,backward,greedy,score"]
    for n in range(1, 51):
        path = os.path.join(ROOT, "resources", "Stages", "Stage_%03d.json" % n)
        if not os.path.exists(path):
            return
        f = json.load(open(path)).get("figures")
        if not f:
            return
        lines.append("%d,%d,%d,%d,%d,%d,%d,%.3f,%.2f" % (n, f["moves"], f["extra"], f["ropes"], f["crossings"],
                                                       max(f["forcedWaits"], 0), max(f["backwardMoves"], 0),
                                                       f["greedy"], f["score"]))
    figures = os.path.join(tempfile.mkdtemp(prefix="kw-fig-"), "figures.csv")
    open(figures, "w").write("\n".join(lines) + "\n")
    subprocess.run([os.path.join(build, "tools/leveltable/knotwork-leveltable"), figures, "--rows", "100", "--out",
                    os.path.join(ROOT, "resources", "Table", "level")], check=True)


def main():
    if len(sys.argv) > 1 and sys.argv[1] == "--table-only":
        write_table(os.path.abspath(sys.argv[2]))
        return 0
    if len(sys.argv) > 2 and sys.argv[1] == "--reorder-bands":
        return reorder_bands(os.path.abspath(sys.argv[2]))
    if len(sys.argv) > 2 and sys.argv[1] == "--rebake":
        return rebake(os.path.abspath(sys.argv[2]), [int(a) for a in sys.argv[3:]] or list(range(1, 51)))
    build = os.path.abspath(sys.argv[1])
    # Stage 3 stays as placed by hand (its binding crossing is what the puzzle scenarios play);
    # re-bake and prove it with --rebake BUILD_DIR 3.
    wanted = [int(a) for a in sys.argv[2:]] or [n for n in range(1, 51) if n != 3]
    res_root = temp_resources()
    with ThreadPoolExecutor(max_workers=int(os.environ.get("KW_JOBS", "6"))) as pool:
        results = dict(pool.map(lambda n: build_one(build, n, res_root), wanted))
    failed = [n for n, s in results.items() if s is None]
    # Order each band of ten by score: easiest first, a breather fifth, the hardest last.
    for start, _ in BANDS:
        band = list(range(start, start + 10))
        if not all(results.get(n) for n in band):
            continue
        order = band_order(band, lambda n: results[n]["figures"]["score"])
        stages = {slot: results[src] for slot, src in zip(band, order)}
        results.update(stages)
    for n, stage in sorted(results.items()):
        if stage is not None:
            write_stage(n, stage)
    return finish(build, res_root, failed, "no shippable stage for:")


if __name__ == "__main__":
    sys.exit(main())
