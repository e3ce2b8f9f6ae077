#!/usr/bin/env python3
"""Builds the shipped stages from a pool of candidates measured in the real game.

  tools/solver-bot/build-stages.py plan BUILD_DIR        # generate the pool's plans (model only)
  tools/solver-bot/build-stages.py measure BUILD_DIR     # bake every plan, prove and measure it in the game
  tools/solver-bot/build-stages.py select BUILD_DIR      # choose and order fifty, write stages, table, figures
  tools/solver-bot/build-stages.py all BUILD_DIR         # the three in turn
  tools/solver-bot/build-stages.py final BUILD_DIR [SOURCE_BUILD_DIR] # re-bake and re-prove SOURCE's choice (or the
                                                                     # shipped 11-50) here, select again
  tools/solver-bot/build-stages.py --rebake BUILD_DIR [STAGE ...]   # lay shipped stages anew from their plans,
                                                                    # bake and re-prove them
  tools/solver-bot/build-stages.py reorder BUILD_DIR STAGE ...      # a stored solution's moves put in an order
                                                                    # that wins at every pace, same moves
  tools/solver-bot/build-stages.py lessons BUILD_DIR [LEVEL ...]    # plan, prove and ship lessons 1-10 alone
  tools/solver-bot/build-stages.py --table-only BUILD_DIR

plan: each pool entry is a recipe (layout, ropes, crossings, tangles, slack) or a hand-placed
lesson; the first seed the generator turns into a readable, model-solvable plan is kept. Plans
depend on the level tools only, so they are made once and kept in BUILD_DIR/content/plans.json.

measure: every plan is laid in and baked by knotwork-baker in the current rope solver, then
knotwork-solverbot --in-game proves it: the shortest candidate solution (the model's, or the
greedy player's shortest win) that the game wins at every proof pace, taps and drags, with no
faulted rope and no lift that stretches a rope, and the greedy random player's win rate over 40
seeds with a budget of three times that solution. Results go to BUILD_DIR/content/measured.json.
A change of the rope solver needs this step again, not the plans.

select: the lessons (1-10) are the stage files present, made and owned by their own tools; they
are measured as they are (`lessons`, or as part of `final`) and never written here. Stages 11-50
are chosen from the proven band candidates by measured win rate: the ten hardest for 41-50, then
ten round each band's target (TARGETS) for 31-40, 21-30 and 11-20, each band from 21 on with at
least TANGLED_PER_BAND stages of four crossings of which two hold a match where the pool has
them, no two stages the same puzzle (knotwork-levelsolve --duplicates). Inside a band the stages
go easiest first and hardest last, with one breather in slot 5 taken from the band before. The
table of fifty goes into docs/stages.md between its markers, from the measurement of the stage
files present.

Plans and proofs use the model calibrated against the rope solver (--calibrated, see
docs/level-tools.md).
"""
import json, os, shutil, subprocess, sys, tempfile
from concurrent.futures import ThreadPoolExecutor

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
JOBS = int(os.environ.get("KW_JOBS", "6"))
GREEDY_RUNS = 40
# Mixed paces of each kind (taps, drags) a searched solution must win at: more than the
# whole-content proof plays (AutoplayPace::MixedProofPaces), so what ships holds with a margin at
# paces the proof never tried. KW_MIXED_PACES overrides it.
SEARCH_MIXED_PACES = os.environ.get("KW_MIXED_PACES", "10")

HAND = {
    "E1-tutorial": ("stage  E1-tutorial\nrods   (0,0) (2.2,0)\nropes  1:R:2.75\nstacks [1] [1]\n",
                    "First move: lift one red end and set it on the other rod."),
    # The lessons below were laid by hand and measured in the game, each to show its idea on one
    # picture. In 6 and 7 short free ropes lie on the lesson ropes' ends and go first: the player
    # meets the crossing with the board already read, and a player who tries things at random
    # has moves to spare for it.
    "L04-full-rod": ("stage  L04-full-rod\nrods   (0,0) (2.6,0.9) (-2.6,0.9) (0,-2.7)\n"
                     "ropes  1:R:3.45 2:B:3.45 3:Y:3.25\nstacks [3,2,1] [1] [2] [3]\n",
                     "A full rod refuses a handle: the middle rod holds three, so each lone end waits until the "
                     "top handle of the middle is taken to its partner."),
    "L06-far-end-pulls-out": ("stage  L06-far-end-pulls-out\nrods   (0,0) (5,0) (1.1,0.9) (1.1,-2.2) (3.4,-2.2) (5,2.4)\n"
                              "ropes  1:R:6.2 2:B:3.6 3:Y:2.9 4:Y:2.9\nstacks [1] [1,4] [2] [2,3] [3] [4]\n",
                              "Blue crosses red near red's left end. Red paired on the left waits; the left end "
                              "brought to the right rod pulls red out from under blue. The yellows go first."),
    "L07-crossed-pair-waits": ("stage  L07-crossed-pair-waits\n"
                               "rods   (0,0) (3.6,0) (1.3,0.9) (1.3,-2.4) (-0.4,-2.4) (5.8,-1.2)\n"
                               "ropes  1:R:5.7 2:Y:3.9 3:B:2.95 4:B:2.95\nstacks [1,3] [1,4] [2] [2] [3] [4]\n",
                               "Yellow crosses red in its middle, so red paired at either end waits; yellow goes "
                               "either way while red lies open, then red. The blues go first."),
    "L08-park-on-empty": ("stage  L08-park-on-empty\nrods   (0,0) (2.6,0) (-1.3,-2.4) (3.9,-2.4) (1.3,-2.4)\n"
                          "ropes  1:R:3.4 2:B:3.5 3:Y:3.4\nstacks [1,2] [3,2] [1] [3] []\n",
                          "Blue lies on red's and yellow's ends and cannot pair; parked on the empty rod it frees "
                          "both, then pairs there."),
    "L09-three-high": ("stage  L09-three-high\nrods   (0,0) (3.6,0) (1.8,-2.8)\n"
                       "ropes  1:R:4.3 2:B:4.3 3:Y:4.3\nstacks [2,1] [3,2] [1,3]\n",
                       "Three rods, two handles each, no empty rod: a third handle must go on a rod holding two "
                       "before any rope can pair."),
}

# Lessons: level -> (idea, recipe or hand name). A recipe is
# (layout, ropes, min crossings, max crossings, min blocking, slack, cross bias).
LESSONS = {
    1: ("bring one end onto the other", "E1-tutorial"),
    2: ("only the top handle lifts", ("g3x1", 2, 0, 0, 0, (1.25, 1.4), 0.0)),
    3: ("take the rope lying on top away first", "Stage_003"),  # hand-placed; kept as it is laid
    4: ("a full rod refuses a handle", "L04-full-rod"),
    5: ("breather: two ropes on a ring", ("ring5", 2, 0, 0, 0, (1.25, 1.4), 0.0)),
    6: ("pair at the end far from the crossing and the rope pulls out", "L06-far-end-pulls-out"),
    7: ("a crossed pair waits; free it first", "L07-crossed-pair-waits"),
    8: ("park a handle on an empty rod", "L08-park-on-empty"),
    9: ("a three-high stack: with no empty rod, a third handle goes on two", "L09-three-high"),
    10: ("breather: ropes round an arc", ("arc5", 3, 0, 1, 0, (1.25, 1.4), 0.0)),
}

# Band candidates, by tier: (layout, ropes, min crossings, max crossings, min blocking, slack, cross bias), seeds.
# Blocking is the calibrated model's (a fold lies on three quarters of the rope's old path), so a
# tangled recipe asks for crossings the game really holds. Tier A feeds 11-20; B, C and D are
# tangled (four crossings, two blocking) on boards with fewer free slots tier by tier; E on
# boards with more ropes than free slots.
TIERS = {
    "A": [("st3x2", 4, 1, 3, 0, (1.2, 1.45), 0.5), ("u3x2", 4, 1, 3, 0, (1.2, 1.45), 0.5),
          ("ring5", 4, 1, 3, 0, (1.2, 1.45), 0.5), ("arc5", 4, 0, 2, 0, (1.2, 1.45), 0.0),
          ("zig6", 5, 1, 3, 0, (1.2, 1.45), 0.5), ("plus5", 4, 1, 3, 0, (1.2, 1.45), 0.5),
          ("tri6", 5, 1, 3, 0, (1.2, 1.45), 0.5), ("dm2x3", 5, 1, 3, 0, (1.2, 1.45), 0.5),
          ("ring6", 5, 1, 3, 0, (1.2, 1.45), 0.5), ("u2x3", 5, 1, 3, 0, (1.2, 1.45), 0.5),
          ("ringc6", 5, 2, 4, 1, (1.2, 1.45), 0.6), ("tri9", 5, 2, 4, 1, (1.2, 1.45), 0.6)],
    "B": [("tri9", 6, 4, 9, 2, (1.2, 1.45), 0.8), ("ringc7", 6, 4, 9, 2, (1.2, 1.45), 0.8),
          ("ringc8", 6, 4, 9, 2, (1.2, 1.45), 0.8), ("st3x3", 6, 4, 9, 2, (1.2, 1.45), 0.8),
          ("g3x3", 6, 4, 9, 2, (1.2, 1.45), 0.8), ("dm3x3", 6, 4, 9, 2, (1.2, 1.45), 0.8),
          ("u3x3", 6, 4, 9, 2, (1.2, 1.45), 0.8), ("ring8", 6, 4, 9, 2, (1.2, 1.45), 0.8),
          ("ring7", 5, 4, 9, 2, (1.2, 1.45), 0.8), ("tri9", 7, 4, 9, 2, (1.2, 1.4), 0.8)],
    "C": [("tri9", 8, 4, 12, 2, (1.2, 1.4), 0.8), ("ringc8", 8, 4, 12, 2, (1.2, 1.4), 0.8),
          ("st3x3", 8, 4, 12, 2, (1.2, 1.4), 0.8), ("dm3x3", 7, 4, 12, 2, (1.2, 1.4), 0.8),
          ("ringc7", 7, 4, 12, 2, (1.2, 1.4), 0.8), ("ring7", 6, 4, 12, 2, (1.2, 1.4), 0.8),
          ("ring8", 7, 4, 12, 2, (1.2, 1.4), 0.8), ("u3x3", 8, 4, 12, 2, (1.2, 1.4), 0.8),
          ("g3x3", 8, 4, 12, 2, (1.2, 1.4), 0.8), ("ringc6", 6, 4, 12, 2, (1.2, 1.4), 0.8)],
    "D": [("ring6", 5, 4, 14, 2, (1.2, 1.4), 0.8), ("ring6", 6, 4, 14, 2, (1.2, 1.4), 0.8),
          ("ring5", 5, 4, 14, 2, (1.2, 1.4), 0.8), ("ringc6", 7, 4, 14, 2, (1.2, 1.4), 0.8),
          ("tri6", 6, 4, 14, 2, (1.2, 1.4), 0.8), ("st3x2", 6, 4, 14, 2, (1.2, 1.4), 0.8),
          ("u3x2", 6, 4, 14, 2, (1.2, 1.4), 0.8), ("tri9", 10, 4, 14, 2, (1.2, 1.4), 0.8),
          ("ringc8", 10, 4, 14, 2, (1.2, 1.4), 0.8), ("st3x3", 10, 4, 14, 2, (1.2, 1.4), 0.8),
          ("ring7", 7, 4, 14, 2, (1.2, 1.4), 0.8), ("dm3x3", 10, 4, 14, 2, (1.2, 1.4), 0.8)],
    # Tangles on tight boards: more ropes than free slots, three-high stacks, few empty rods, so
    # the order a player frees the ropes in matters because of the tangles and the stacks alike.
    "E": [("ring6", 7, 4, 14, 2, (1.2, 1.4), 0.8), ("st3x2", 7, 4, 14, 2, (1.2, 1.4), 0.8),
          ("ring5", 6, 4, 14, 2, (1.2, 1.4), 0.8), ("ringc6", 8, 4, 14, 2, (1.2, 1.4), 0.8),
          ("ring7", 8, 4, 14, 2, (1.2, 1.4), 0.8), ("ringc7", 9, 4, 14, 2, (1.2, 1.4), 0.8),
          ("st3x3", 11, 4, 14, 2, (1.2, 1.4), 0.8), ("g3x3", 11, 4, 14, 2, (1.2, 1.4), 0.8),
          ("dm3x3", 11, 4, 14, 2, (1.2, 1.4), 0.8), ("tri9", 11, 4, 14, 2, (1.2, 1.4), 0.8)],
    # More seeds of the nine-rod tangles whose plans the game followed move by move (the hardest
    # tangled stages there are: the model's short solution holds, so the greedy player's budget
    # is small).
    "F": [("tri9", 8, 4, 12, 2, (1.2, 1.4), 0.8), ("dm3x3", 7, 4, 12, 2, (1.2, 1.4), 0.8),
          ("st3x3", 6, 4, 12, 2, (1.15, 1.45), 0.8), ("st3x3", 7, 4, 12, 2, (1.15, 1.4), 0.8),
          ("g3x3", 7, 4, 12, 2, (1.2, 1.4), 0.8), ("dm3x3", 8, 4, 12, 2, (1.2, 1.4), 0.8),
          ("tri9", 7, 4, 12, 2, (1.15, 1.4), 0.8), ("ringc8", 7, 4, 12, 2, (1.2, 1.4), 0.8)],
}
# Each recipe of a tier is used with this many different seeds, so the pool is wider than the bands.
SPREAD = {"A": 2, "B": 3, "C": 3, "D": 3, "E": 3, "F": 6}


def run(cmd, **kw):
    return subprocess.run(cmd, capture_output=True, text=True, **kw)


def content_dir(build):
    d = os.environ.get("KW_CONTENT_DIR") or os.path.join(build, "content")
    os.makedirs(d, exist_ok=True)
    return d


def tool(build, name):
    return {"levelgen": os.path.join(build, "tools/levelgen/knotwork-levelgen"),
            "levelsolve": os.path.join(build, "tools/levelsolve/knotwork-levelsolve"),
            "leveltable": os.path.join(build, "tools/leveltable/knotwork-leveltable"),
            "baker": os.path.join(build, "bin/knotwork-baker"),
            "solverbot": os.path.join(build, "bin/knotwork-solverbot")}[name]


# ---------------------------------------------------------------------------------------------
# plan

def pool_entries():
    """(key, kind, level or tier, recipe or hand name, first seed) for every candidate."""
    out = []
    for level, (idea, what) in sorted(LESSONS.items()):
        out.append(("lesson-%02d" % level, "lesson", level, what, 5000 + 101 * level))
    for tier, recipes in TIERS.items():
        for i, recipe in enumerate(recipes):
            for k in range(SPREAD[tier]):
                out.append(("%s-%02d-%d" % (tier, i, k), "band", tier, recipe, 7000 + 1000 * k + 37 * i + 211 * ord(tier)))
    return out


def make_plan(build, key, what, seed0, skip=0):
    """The stage text of the first seed (after `skip` good ones) that makes a plan, or None."""
    if isinstance(what, str):
        if what in HAND:
            return {"plan": HAND[what][0], "notes": HAND[what][1], "seed": 0}
        return {"plan": "hand", "notes": "", "seed": 0, "file": what}
    layout, ropes, lo, hi, block, slack, bias = what
    tmp = tempfile.mkdtemp(prefix="kw-plan-")
    try:
        good = 0
        for seed in range(seed0, seed0 + 40):
            out = os.path.join(tmp, "plan.stage")
            cmd = [tool(build, "levelgen"), "--layout", layout, "--ropes", str(ropes), "--min-crossings", str(lo),
                   "--max-crossings", str(hi), "--slack", "%.2f-%.2f" % slack, "--seed", str(seed),
                   "--max-states", "200000", "--attempts", "3000", "--out", out, "--quiet", "--calibrated"]
            if block:
                cmd += ["--min-blocking", str(block)]
            if bias:
                cmd += ["--cross-bias", "%.2f" % bias]
            g = run(cmd)
            if g.returncode != 0:
                continue
            if good < skip:
                good += 1
                continue
            return {"plan": open(out).read(), "notes": "", "seed": seed}
        return None
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


def plan_all(build):
    path = os.path.join(content_dir(build), "plans.json")
    plans = json.load(open(path)) if os.path.exists(path) else {}
    # KW_TIERS=E,D plans only those tiers' entries (a pool widened by a new tier).
    tiers = set(filter(None, os.environ.get("KW_TIERS", "").split(",")))
    todo = [e for e in pool_entries() if e[0] not in plans and (not tiers or e[1] != "band" or e[2] in tiers)]

    def one(e):
        key, kind, where, what, seed0 = e
        return key, kind, where, what, make_plan(build, key, what, seed0)

    with ThreadPoolExecutor(max_workers=JOBS) as pool:
        for key, kind, where, what, p in pool.map(one, todo):
            if p is None:
                print("plan %s: no seed gave a plan" % key, flush=True)
                continue
            p.update({"kind": kind, "where": where, "recipe": what if isinstance(what, str) else list(what)})
            plans[key] = p
            print("plan %s: %s" % (key, p["plan"].splitlines()[0] if p["plan"] != "hand" else "hand"), flush=True)
            json.dump(plans, open(path, "w"), indent=1, sort_keys=True)
    return 0


# ---------------------------------------------------------------------------------------------
# measure

def scratch_resources():
    """A resource root whose stages folder can be written: shipped resources linked, stages linked too."""
    res = tempfile.mkdtemp(prefix="kw-res-")
    for item in os.listdir(os.path.join(ROOT, "resources")):
        if item != "Stages":
            os.symlink(os.path.join(ROOT, "resources", item), os.path.join(res, item))
    os.makedirs(os.path.join(res, "Stages"))
    for f in os.listdir(os.path.join(ROOT, "resources", "Stages")):
        os.symlink(os.path.join(ROOT, "resources", "Stages", f), os.path.join(res, "Stages", f))
    return res


FIGURE_KEYS = ("status", "moves", "ropes", "crossings", "rods", "freeSlots", "extra", "forcedWaits", "backwardMoves",
               "depthNeeded", "greedy", "robust", "score", "wrongFirstMoveHurts", "shortestWin", "winRate",
               "greedyRuns", "greedyWins", "modelAgrees", "solutionSource")


def measure_one(build, key, entry, slot, solution=None):
    """Bakes the entry's plan into stage `slot` of a scratch resource root and proves it there;
    with `solution`, only that solution is proven (a re-bake of a chosen stage)."""
    res = scratch_resources()
    try:
        name = "Stage_%03d" % slot
        target = os.path.join(res, "Stages", name + ".json")
        os.remove(target)
        if entry.get("present"):
            # A stage file as it ships (a lesson, owned elsewhere): proven as it lies, not baked again.
            shutil.copy(entry["present"], target)
            b = subprocess.CompletedProcess([], 0, "", "")
            solution = solution or json.load(open(target)).get("solution")
        elif entry.get("file"):
            shutil.copy(entry["file"] if os.path.isabs(entry["file"]) else
                        os.path.join(ROOT, "resources", "Stages", entry["file"] + ".json"), target)
            b = run([tool(build, "baker"), target, "--in-place"])
        else:
            plan = os.path.join(res, "plan.stage")
            open(plan, "w").write(entry["plan"])
            b = run([tool(build, "baker"), "--plan", plan, "--name", name, "--notes", entry.get("notes", ""),
                     "--out", target])
        if b.returncode != 0:
            return key, {"ok": False, "problem": "baker: " + (b.stderr.strip().splitlines() or ["?"])[-1]}
        extra = []
        if solution:
            stage = json.load(open(target))
            stage["solution"] = solution
            open(target, "w").write(json.dumps(stage, indent=1, sort_keys=True) + "\n")
            extra = ["--stored-only"]
            if os.environ.get("KW_SHORTEN_STORED"):
                # A proven solution cut down in the game where it still wins at every pace.
                extra += ["--shorten-stored", "--shorten-replays", os.environ["KW_SHORTEN_STORED"]]
        p = run([tool(build, "solverbot"), "--resources", res, "--stages", str(slot), "--json", "--max-states",
                 "400000", "--in-game", "--calibrated", "--greedy-runs", str(GREEDY_RUNS), "--careful-runs", "20",
                 "--mixed-paces", SEARCH_MIXED_PACES] + extra)
        line = p.stdout.strip().splitlines()[-1] if p.stdout.strip() else "{}"
        proof = json.loads(line)
        ok = proof.get("status") == "replay-won" and proof.get("faultedRopes", 1) == 0
        stage = json.load(open(target))
        stage["solution"] = proof.get("solution", [])
        stage["figures"] = {k: proof.get(k) for k in FIGURE_KEYS}
        return key, {"ok": ok, "problem": proof.get("problem", ""), "proof": proof, "stage": stage}
    finally:
        shutil.rmtree(res, ignore_errors=True)


def present_lessons(build):
    """Proves the lesson stages 1-10 as their files are now (their own tools make them; these
    tools only measure them for the table) and keeps the results in measured.json."""
    path = os.path.join(content_dir(build), "measured.json")
    measured = json.load(open(path)) if os.path.exists(path) else {}

    def one(level):
        f = os.path.join(ROOT, "resources", "Stages", "Stage_%03d.json" % level)
        return measure_one(build, "present-%02d" % level, {"present": f}, level)

    with ThreadPoolExecutor(max_workers=JOBS) as pool:
        for key, r in pool.map(one, sorted(LESSONS)):
            measured[key] = r
            p = r.get("proof", {})
            print("lesson %s: %s win %.2f shortest %s %s" % (key, "ok" if r["ok"] else "NOT ok", p.get("winRate", 0),
                                                          p.get("shortestWin"), r.get("problem", "")), flush=True)
    json.dump(measured, open(path, "w"), indent=1, sort_keys=True)


def final(build, source=None):
    """Re-bakes and re-proves the band stages in this build's solver (searching anew where a
    stored solution no longer holds), measures the lesson files as they are, and selects again:
    what a change of the solver, the game or the lessons needs. The band candidates are SOURCE's
    choice and spares (a measured pool, as select left chosen.json there), or without SOURCE the
    stage files 11-50 now in resources/Stages."""
    plans_path = os.path.join(content_dir(build), "plans.json")
    plans = {}
    keys, stored = [], {}
    if source:
        plans = json.load(open(os.path.join(source, "content", "plans.json")))
        measured = json.load(open(os.path.join(source, "content", "measured.json")))
        chosen_path = os.path.join(source, "content", "chosen.json")
        if os.path.exists(chosen_path):
            keys = [r["key"] for r in json.load(open(chosen_path)) if r["level"] > 10]
        else:  # no choice made yet: every proven candidate
            keys = sorted(k for k, r in measured.items() if r["ok"] and plans[k]["kind"] == "band")
        spares = sorted((k for k, r in measured.items() if r["ok"] and k not in keys and plans[k]["kind"] == "band"),
                        key=lambda k: measured[k]["proof"]["winRate"])
        keys += spares[:int(os.environ.get("KW_SPARES", "12"))]
        stored = {k: measured[k]["proof"]["solution"] for k in keys}
    else:
        for n in range(11, 51):
            path = os.path.join(ROOT, "resources", "Stages", "Stage_%03d.json" % n)
            st = json.load(open(path))
            key = "shipped-%02d" % n
            # Laid anew from its plan (the baker's bow shape), as a new candidate would be.
            plans[key] = {"kind": "band", "where": "shipped", "plan": st["plan"], "notes": st.get("notes", ""),
                          "recipe": [st.get("figures", {}).get("layout", "hand")]}
            stored[key] = st["solution"]
            keys.append(key)
    json.dump(plans, open(plans_path, "w"), indent=1, sort_keys=True)

    def one(key):
        e = plans[key]
        if e.get("file") and not os.path.isabs(e["file"]):
            e = dict(e, file=os.path.join(ROOT, "resources", "Stages", e["file"] + ".json"))
        k, r = measure_one(build, key, e, 20, stored.get(key))
        if not r["ok"]:
            print("final %s: stored solution no longer holds (%s); searching again" % (key, r.get("problem")), flush=True)
            k, r = measure_one(build, key, e, 20)
        return k, r

    out = {}
    with ThreadPoolExecutor(max_workers=JOBS) as pool:
        for key, r in pool.map(one, keys):
            out[key] = r
            p = r.get("proof", {})
            print("final %s: %s win %.2f shortest %s faults %s %s" % (
                key, "ok" if r["ok"] else "NOT ok", p.get("winRate", 0), p.get("shortestWin"), p.get("faultedRopes"),
                "" if r["ok"] else r.get("problem", "")), flush=True)
    json.dump(out, open(os.path.join(content_dir(build), "measured.json"), "w"), indent=1, sort_keys=True)
    present_lessons(build)
    return select(build)


def measure_all(build, only=None):
    plans = json.load(open(os.path.join(content_dir(build), "plans.json")))
    path = os.path.join(content_dir(build), "measured.json")
    measured = json.load(open(path)) if (only and os.path.exists(path)) else {}
    # Resume an interrupted run (same solver): keys already measured are kept.
    if not only and os.path.exists(path + ".part") and os.environ.get("KW_RESUME"):
        measured = json.load(open(path + ".part"))
    keys = [k for k in sorted(plans) if (not only or k in only) and k not in measured]

    def one(key):
        e = plans[key]
        slot = e["where"] if e["kind"] == "lesson" else 20
        return measure_one(build, key, e, slot)

    with ThreadPoolExecutor(max_workers=JOBS) as pool:
        for key, r in pool.map(one, keys):
            measured[key] = r
            json.dump(measured, open(path + ".part", "w"), sort_keys=True)
            p = r.get("proof", {})
            print("measure %s: %s win %.2f shortest %s faults %s %s" % (
                key, "ok" if r["ok"] else "NOT ok", p.get("winRate", 0), p.get("shortestWin"),
                p.get("faultedRopes"), "" if r["ok"] else r.get("problem", "")), flush=True)
    json.dump(measured, open(path, "w"), indent=1, sort_keys=True)
    return 0


# ---------------------------------------------------------------------------------------------
# select

def model_stage_text(stage):
    """The plan text of a baked stage, for the duplicate check (hand stages come from their rods)."""
    return stage["plan"] if stage.get("plan", "hand") != "hand" else None


def blocking_of(build, text):
    """Crossings and blocking crossings of a plan, from the level tools."""
    tmp = tempfile.NamedTemporaryFile("w", suffix=".stage", delete=False)
    tmp.write(text)
    tmp.close()
    try:
        p = run([tool(build, "levelsolve"), "--tangles", tmp.name])
        j = json.loads(p.stdout) if p.stdout.strip().startswith("{") else {}
        return j.get("crossings", 0), j.get("blocking", 0)
    finally:
        os.unlink(tmp.name)


def duplicates(build, texts):
    """Pairs (i, j) of texts that are the same puzzle."""
    tmp = tempfile.mkdtemp(prefix="kw-dup-")
    try:
        files = []
        for i, t in enumerate(texts):
            f = os.path.join(tmp, "%03d.stage" % i)
            open(f, "w").write(t)
            files.append(f)
        p = run([tool(build, "levelsolve"), "--duplicates"] + files)
        out = []
        for line in p.stdout.splitlines():
            parts = line.split()
            out.append((int(os.path.basename(parts[2])[:3]), int(os.path.basename(parts[3])[:3])))
        return out
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


def loader_accepts(stage):
    """The game's stage loader replays a stored solution on the stacks alone, a pair going as it
    lands (StageTemplate's check); a solution won in the game can lift a waiting pair's end,
    which that check refuses, so such a stage cannot ship with it."""
    stacks = [[] for _ in stage["rods"]]
    for rod, slot, index in sorted((e[0], e[1], r["index"]) for r in stage["ropes"] for e in r["ends"]):
        stacks[rod].append(index)
    matched = 0
    for move in stage.get("solution", []):
        a, b = (int(x) for x in move.split(">"))
        if not stacks[a] or len(stacks[b]) >= 3:
            return False
        stacks[b].append(stacks[a].pop())
        if len(stacks[b]) == 2 and stacks[b][0] == stacks[b][1]:
            stacks[b] = []
            matched += 1
    return matched == len(stage["ropes"])


def tangled(c):
    return c["crossings"] >= 4 and c["blocking"] >= 2


# Band targets for 11-40 (the greedy player's win rate a band is built around); 41-50 takes the
# hardest stages there are. A band from 21 on wants at least this many tangled stages.
TARGETS = (0.86, 0.64, 0.36)
TANGLED_PER_BAND = 7


def lesson_results(build, measured, levels=LESSONS):
    """Per level, the measured result of the stage file present now (present_lessons), or the
    figures its file carries."""
    out = {}
    for level in levels:
        r = measured.get("present-%02d" % level)
        if r and r.get("ok"):
            out[level] = r
            continue
        st = json.load(open(os.path.join(ROOT, "resources", "Stages", "Stage_%03d.json" % level)))
        f = st.get("figures", {})
        proof = {k: f.get(k) for k in FIGURE_KEYS}
        proof.update({"solution": st.get("solution", []), "greedyRuns": f.get("greedyRuns", 0)})
        out[level] = {"ok": True, "proof": proof, "stage": st}
    return out


def pick_band(pool, target, want_tangled):
    """Ten candidates whose win rates lie nearest `target` (None: the lowest), with at least
    `want_tangled` tangled ones where the pool has them near enough."""
    def key(c):
        if target is None:
            return (c["win"] + 0.15 * c["old"], c["moves"])
        return (abs(c["win"] - target) + 0.15 * c["old"], c["win"])
    ranked = sorted(pool, key=key)
    band = ranked[:10]
    tang = [c for c in ranked[10:] if tangled(c)]
    while sum(1 for c in band if tangled(c)) < want_tangled and tang:
        plain = [c for c in band if not tangled(c)]
        if not plain:
            break
        newcomer = tang.pop(0)
        # Near enough: within 0.2 of the target, or for the last band no easier than 10 %.
        if (abs(newcomer["win"] - target) > 0.2) if target is not None else newcomer["win"] > 0.10:
            break
        band.remove(max(plain, key=key))
        band.append(newcomer)
    return band


def pick_last_band(pool, breather=0.3):
    """The ten hardest candidates, tangled ones counted as easier by a bonus as large as keeps the
    band's mean at most 10 % once its easiest stage gives way to a breather of `breather`."""
    band = []
    for bonus in (0.3, 0.25, 0.2, 0.15, 0.1, 0.05, 0.0):
        band = sorted(pool, key=lambda c: (c["win"] - bonus * tangled(c), c["moves"]))[:10]
        wins = sorted(c["win"] for c in band)
        if (sum(wins[:9]) + breather) / 10 <= 0.10:
            return band
    return band


def select(build):
    plans = json.load(open(os.path.join(content_dir(build), "plans.json")))
    measured = json.load(open(os.path.join(content_dir(build), "measured.json")))
    lessons = lesson_results(build, measured)
    # The stages shipped now are candidates too, with the figures they were proven with (the
    # same solver: `final` re-proves them after a change); one kept from the earliest content
    # ("old", a stacking puzzle on a plain grid) is retired and never chosen again.
    # KW_NO_SHIPPED=1 leaves the shipped files out (a pool that measured them anew itself).
    if not os.environ.get("KW_NO_SHIPPED"):
        for level, r in lesson_results(build, {}, range(11, 51)).items():
            key = "shipped-%02d" % level
            if key in measured or r["stage"].get("plan", "hand") == "hand":
                continue
            measured[key] = r
            layout = r["stage"].get("figures", {}).get("layout") or "hand"
            # The earliest content's recipes carry no slack knob (-k): those are the "old" ones.
            if "-k" not in r["stage"]["plan"].splitlines()[0] and not layout.startswith("old"):
                layout = "old " + layout
            plans[key] = {"kind": "band", "where": "shipped", "plan": r["stage"]["plan"], "recipe": [layout]}
    cands = []
    for key, r in measured.items():
        if key not in plans or plans[key]["kind"] != "band" or not r["ok"]:
            continue
        if layout_of(plans[key]).startswith("old"):
            continue  # the earliest content's stacking puzzles are retired: the bands take new ones
        if key in os.environ.get("KW_EXCLUDE", "").replace(",", " ").split():
            continue  # left out by hand (say why where the content is described)
        if not loader_accepts(r["stage"]):
            print("%s: its solution lifts a waiting pair, which the stage loader refuses" % key)
            continue
        cr, bl = blocking_of(build, plans[key]["plan"])
        cands.append({"key": key, "win": r["proof"]["winRate"], "moves": r["proof"]["shortestWin"],
                      "crossings": cr, "blocking": bl, "text": plans[key]["plan"],
                      "old": layout_of(plans[key]).startswith("old")})
    # One of each family of duplicates, the lessons included.
    lesson_texts = [l["stage"]["plan"] for l in lessons.values() if l["stage"].get("plan", "hand") != "hand"]
    texts = lesson_texts + [c["text"] for c in cands]
    drop = set()
    for i, j in duplicates(build, texts):
        if j >= len(lesson_texts):
            drop.add(j - len(lesson_texts))
    cands = [c for i, c in enumerate(cands) if i not in drop]
    if len(cands) < 40:
        print("only %d proven band candidates" % len(cands))
        return 1
    # The last band first (the hardest there are), then 31-40, 21-30 and 11-20 round their targets.
    pool = list(cands)
    picks = [None] * 4
    for b, target in ((3, None), (2, TARGETS[2]), (1, TARGETS[1]), (0, TARGETS[0])):
        picks[b] = pick_last_band(pool) if target is None else pick_band(pool, target,
                                                                        TANGLED_PER_BAND if b >= 1 else 0)
        pool = [c for c in pool if c not in picks[b]]
        picks[b].sort(key=lambda c: (-c["win"], c["moves"]))
    # Breathers: slot 5 of bands 21-50 takes a stage from the middle of the band before, which
    # takes that band's easiest stage instead; the swap keeps both bands' tangles where they can.
    for b in range(1, 4):
        prev, cur = picks[b - 1], picks[b]
        # The last band's breather is the hardest of the band before, so 41-50 stays hard.
        mid = prev[6] if b < 3 else prev[-1]
        easiest = cur[0]
        if tangled(easiest) and not tangled(mid) and b < 3:
            plain = [c for c in cur if not tangled(c)]
            if plain and sum(1 for c in cur if tangled(c)) <= TANGLED_PER_BAND:
                easiest = plain[0]
        prev = sorted([c for c in prev if c is not mid] + [easiest], key=lambda c: (-c["win"], c["moves"]))
        cur = [c for c in cur if c is not easiest]
        picks[b - 1] = prev
        picks[b] = cur[:4] + [mid] + cur[4:]
        picks[b][4]["breather"] = True
    # Band 11-20's breather comes from inside it: its second easiest.
    b0 = picks[0]
    picks[0] = [b0[0]] + b0[2:5] + [b0[1]] + b0[5:]
    chosen = {}
    for b, band in enumerate(picks):
        for k, c in enumerate(band):
            chosen[11 + 10 * b + k] = c["key"]
    results = dict(lessons)
    for level, key in chosen.items():
        results[level] = measured[key]
    report = check_curve(results)
    write_content(build, plans, results, chosen)
    print(report)
    return 0


def evenly(items, k):
    if k <= 0:
        return []
    if len(items) <= k:
        return list(items)
    return [items[int(i * len(items) / k)] for i in range(k)]


def check_curve(results):
    win = {l: results[l]["proof"]["winRate"] for l in results}
    lines = []
    means = []
    for b in range(5):
        levels = range(1 + 10 * b, 11 + 10 * b)
        means.append(sum(win[l] for l in levels) / 10.0)
        lines.append("levels %d-%d: mean win %.3f" % (levels[0], levels[-1], means[-1]))
    ok = all(means[b] > means[b + 1] for b in range(0, 4)) and means[4] <= 0.10
    lines.append("band means fall strictly band to band and 41-50 is at most 10 %%: %s" % ("yes" if ok else "NO"))
    # Out of place: a stage whose win rate lies nearer another band's mean than one band away.
    for l in range(11, 51):
        b = (l - 1) // 10
        near = min(range(1, 5), key=lambda k: abs(means[k] - win[l]))
        if abs(near - b) > 1:
            lines.append("level %d (%.0f %%) plays like band %d-%d" % (l, 100 * win[l], 10 * near + 1, 10 * near + 10))
    return "\n".join(lines)


def write_content(build, plans, results, chosen):
    """Stage files 11-50 of the choice (the lessons' files stay as they are), the level table,
    and the table of fifty in docs/stages.md."""
    stages_dir = os.path.join(ROOT, "resources", "Stages")
    rows = []
    for level in range(1, 51):
        r = results[level]
        if level in LESSONS:
            # The lessons' own tools ship them (`lessons`); their rows come from their files.
            rows.append(shipped_lesson_row(level))
            continue
        stage = dict(r["stage"])
        key = chosen[level]
        stage["name"] = "Stage_%03d" % level
        cr, bl = blocking_of(build, plans[key]["plan"])
        layout = layout_of(plans[key])
        stage["figures"]["blocking"] = bl
        stage["figures"]["layout"] = layout
        stage["figures"]["lesson"] = ""
        with open(os.path.join(stages_dir, "Stage_%03d.json" % level), "w") as f:
            f.write(json.dumps(stage, indent=1, sort_keys=True) + "\n")
        p = r["proof"]
        rows.append({"level": level, "key": key, "win": p["winRate"] or 0.0, "runs": p.get("greedyRuns") or 0,
                     "moves": p.get("shortestWin") or len(p.get("solution") or []), "ropes": p.get("ropes") or 0,
                     "rods": p.get("rods") or len(stage.get("rods", [])), "crossings": cr, "blocking": bl,
                     "layout": layout, "recipe": stage.get("plan", "hand").splitlines()[0].split()[-1],
                     "breather": level > 10 and (level - 1) % 10 == 4})
    json.dump(rows, open(os.path.join(content_dir(build), "chosen.json"), "w"), indent=1)
    write_table(build)
    write_markdown(build, rows)


def lesson_is_stale(entry, level):
    """True when a pool's lesson plan is not the lesson LESSONS holds now."""
    what = LESSONS[level][1]
    if isinstance(what, str):
        if entry.get("recipe") != what:
            return True
        return what in HAND and entry.get("plan") != HAND[what][0]
    return entry.get("recipe") != list(what)


def shipped_lesson_row(level):
    """A lesson's table row from the stage file it ships in."""
    f = json.load(open(os.path.join(ROOT, "resources", "Stages", "Stage_%03d.json" % level)))["figures"]
    return {"level": level, "key": "lesson-%02d" % level, "win": f["winRate"], "runs": f["greedyRuns"],
            "moves": f["shortestWin"], "modelMoves": f["moves"], "source": f["solutionSource"], "ropes": f["ropes"],
            "rods": f["rods"], "crossings": f["crossings"], "blocking": f.get("blocking", 0),
            "layout": f.get("layout", "hand"), "recipe": "hand", "breather": False}


def lessons(build, wanted):
    """Plans, bakes and proves lessons 1-10 (or the ones asked for) alone and ships each that wins
    at every pace and is won by at least 80 % of greedy runs; the other stages are left as they
    are. Then the level table, the duplicate check over all fifty and the lessons' rows of
    docs/stages.md."""
    wanted = wanted or sorted(LESSONS)
    stages_dir = os.path.join(ROOT, "resources", "Stages")

    def one(level):
        key = "lesson-%02d" % level
        what = LESSONS[level][1]
        entry = make_plan(build, key, what, 5000 + 101 * level)
        if entry is None:
            return level, None, "no plan"
        entry["recipe"] = what if isinstance(what, str) else list(what)
        _, r = measure_one(build, key, entry, level)
        p = r.get("proof", {})
        if not r["ok"]:
            return level, None, "not proven: %s" % r.get("problem")
        if p["winRate"] < 0.8:
            return level, None, "won by %.0f %% of greedy runs, under 80 %%" % (100 * p["winRate"])
        stage = dict(r["stage"])
        stage["name"] = "Stage_%03d" % level
        text = entry["plan"]
        cr, bl = blocking_of(build, text) if text != "hand" else (stage["figures"].get("crossings", 0), 0)
        stage["figures"].update({"blocking": bl, "layout": layout_of(entry), "lesson": LESSONS[level][0]})
        if text != "hand":
            stage["figures"]["crossings"] = cr
        return level, stage, "won at every pace in %d moves, greedy %d of %d" % (
            p["shortestWin"], p["greedyWins"], p["greedyRuns"])

    failed = []
    with ThreadPoolExecutor(max_workers=JOBS) as pool:
        results = sorted(pool.map(one, wanted), key=lambda r: r[0])
    for level, stage, message in results:
        print("lesson %d: %s" % (level, message), flush=True)
        if stage is None:
            failed.append(level)
            continue
        with open(os.path.join(stages_dir, "Stage_%03d.json" % level), "w") as f:
            f.write(json.dumps(stage, indent=1, sort_keys=True) + "\n")
    texts = []
    for n in range(1, 51):
        st = json.load(open(os.path.join(stages_dir, "Stage_%03d.json" % n)))
        texts.append(model_stage_text(st) or "")
    numbered = [(n + 1, t) for n, t in enumerate(texts) if t]
    for i, j in duplicates(build, [t for _, t in numbered]):
        a, b = numbered[i][0], numbered[j][0]
        if a in LESSONS or b in LESSONS:
            print("stages %d and %d are the same puzzle" % (a, b))
            failed.append(a if a in LESSONS else b)
    write_table(build)
    write_lesson_rows()
    if failed:
        print("lessons not shipped or not distinct:", sorted(set(failed)))
        return 1
    return 0


def write_lesson_rows():
    """Rewrites the rows of levels 1-10 and their band mean in docs/stages.md from the shipped stages."""
    path = os.path.join(ROOT, "docs", "stages.md")
    lines = open(path).read().split("\n")
    rows = {r["level"]: r for r in (shipped_lesson_row(level) for level in LESSONS)}
    out = []
    for line in lines:
        cells = [c.strip() for c in line.strip().strip("|").split("|")] if line.startswith("| ") else []
        if cells and cells[0].isdigit() and int(cells[0]) in rows:
            r = rows[int(cells[0])]
            line = "| %d | %s | %d | %d | %d | %d | %d | %.0f %% | %s |" % (
                r["level"], r["layout"], r["rods"], r["ropes"], r["crossings"], r["blocking"], r["moves"],
                100 * r["win"], LESSONS[r["level"]][0])
        elif cells and cells[0] == "1-10" and len(cells) == 3:
            mean = 100 * sum(r["win"] for r in rows.values()) / len(rows)
            tangled = sum(1 for r in rows.values() if r["crossings"] >= 4 and r["blocking"] >= 2)
            line = "| 1-10 | %.1f %% | %d of 10 |" % (mean, tangled)
        out.append(line)
    open(path, "w").write("\n".join(out))


def write_markdown(build, rows):
    """The table of fifty and the band means, into docs/stages.md between its table markers."""
    out = ["| level | layout | rods | ropes | crossings | blocking | shortest win | win rate | lesson / note |",
           "|---|---|---|---|---|---|---|---|---|"]
    for r in rows:
        note = LESSONS[r["level"]][0] if r["level"] in LESSONS else ("breather" if r["breather"] else "")
        out.append("| %d | %s | %d | %d | %d | %d | %d | %.0f %% | %s |" % (
            r["level"], r["layout"], r["rods"], r["ropes"], r["crossings"], r["blocking"], r["moves"],
            100 * r["win"], note))
    out.append("")
    out.append("| levels | mean win rate (%d greedy runs a stage) | stages with >= 4 crossings, >= 2 blocking |" %
               GREEDY_RUNS)
    out.append("|---|---|---|")
    for b in range(5):
        band = rows[10 * b:10 * b + 10]
        out.append("| %d-%d | %.1f %% | %d of 10 |" % (1 + 10 * b, 10 + 10 * b, 100 * sum(r["win"] for r in band) / 10,
                                                   sum(1 for r in band if r["crossings"] >= 4 and r["blocking"] >= 2)))
    table = "\n".join(out) + "\n"
    open(os.path.join(content_dir(build), "stages-table.md"), "w").write(table)
    doc = os.path.join(ROOT, "docs", "stages.md")
    text = open(doc).read()
    begin, end = "<!-- table of fifty: written by build-stages.py -->\n", "<!-- end of the table -->\n"
    if begin in text and end in text:
        head, rest = text.split(begin, 1)
        text = head + begin + table + end + rest.split(end, 1)[1]
        open(doc, "w").write(text)
    else:
        print("docs/stages.md has no table markers; the table is in %s" % os.path.join(content_dir(build),
                                                                               "stages-table.md"))


def layout_of(entry):
    r = entry.get("recipe")
    if isinstance(r, list):
        return r[0]
    return {"E1-tutorial": "pair", "Stage_003": "hand",
            "L04-full-rod": "spokes (hand)", "L06-far-end-pulls-out": "cross (hand)",
            "L07-crossed-pair-waits": "cross (hand)", "L08-park-on-empty": "bridge (hand)",
            "L09-three-high": "triangle (hand)"}.get(r, "hand")


# ---------------------------------------------------------------------------------------------
# re-bake and table

def rebake(build, wanted):
    """Lays each stage anew from its plan (the baker's bow shape; a hand-placed stage is settled
    as it lies), bakes it and proves its stored solution at every pace; where that no longer
    holds, searches anew. A stage neither proof wins is left as it was."""
    res = scratch_resources()
    failed = []

    def one(n):
        name = "Stage_%03d" % n
        target = os.path.join(res, "Stages", name + ".json")
        os.remove(target)
        shipped = json.load(open(os.path.join(ROOT, "resources", "Stages", name + ".json")))
        plan = shipped.get("plan", "hand")
        if plan != "hand":
            plan_file = os.path.join(res, name + ".plan")
            open(plan_file, "w").write(plan)
            cmd = [tool(build, "baker"), "--plan", plan_file, "--name", name, "--out", target]
            if shipped.get("notes"):
                cmd += ["--notes", shipped["notes"]]
        else:
            shutil.copy(os.path.join(ROOT, "resources", "Stages", name + ".json"), target)
            cmd = [tool(build, "baker"), target, "--in-place"]
        b = run(cmd)
        if b.returncode != 0:
            return n, None, "baker: " + (b.stderr.strip().splitlines() or ["?"])[-1]
        baked = json.load(open(target))
        baked["solution"] = shipped.get("solution", [])
        open(target, "w").write(json.dumps(baked, indent=1, sort_keys=True) + "\n")
        base = [tool(build, "solverbot"), "--resources", res, "--stages", str(n), "--json", "--max-states", "400000",
                "--in-game", "--calibrated", "--greedy-runs", str(GREEDY_RUNS), "--careful-runs", "20",
                "--mixed-paces", SEARCH_MIXED_PACES]
        proof = {}
        how = "a solution found anew" if os.environ.get("KW_SEARCH_ANEW") else "its stored solution"
        # KW_SEARCH_ANEW: a stage whose stored solution still wins here but was seen to lose at
        # some other pace searches for another at once.
        tries = ([[]] if os.environ.get("KW_SEARCH_ANEW") else [["--stored-only"], []])
        for extra in tries:
            p = run(base + extra)
            proof = json.loads(p.stdout.strip().splitlines()[-1] if p.stdout.strip() else "{}")
            if proof.get("status") == "replay-won" and not proof.get("faultedRopes", 1):
                break
            how = "a solution found anew"
        else:
            return n, None, "%s %s" % (proof.get("status"), proof.get("problem"))
        stage = json.load(open(target))
        old = shipped.get("figures", {})
        stage["solution"] = proof["solution"]
        stage["figures"] = {k: proof.get(k) for k in FIGURE_KEYS}
        for k in ("blocking", "layout", "lesson"):
            if k in old:
                stage["figures"][k] = old[k]
        return n, stage, "won at every pace by %s, win rate %.2f, %d moves" % (how, proof["winRate"],
                                                                              proof["shortestWin"])

    with ThreadPoolExecutor(max_workers=JOBS) as pool:
        results = list(pool.map(one, wanted))
    shutil.rmtree(res, ignore_errors=True)
    for n, stage, message in sorted(results, key=lambda r: r[0]):
        print("stage %02d: %s" % (n, message), flush=True)
        if stage is None:
            failed.append(n)
            continue
        with open(os.path.join(ROOT, "resources", "Stages", "Stage_%03d.json" % n), "w") as f:
            f.write(json.dumps(stage, indent=1, sort_keys=True) + "\n")
    write_table(build)
    if failed:
        print("left as they were (not baked or not won):", failed)
        return 1
    return 0


def reorder(build, wanted):
    """For each shipped stage whose stored solution does not hold at every proof pace and the
    search's margin, that solution with one move taken up to three places earlier
    or later: the first such order (fewest places moved, earliest move first) that the stage
    loader accepts and that wins at every proof pace and at SEARCH_MIXED_PACES mixed paces of each
    kind replaces the stored one. The moves stay the same moves, so the solution's length and with
    it the greedy player's budget and win rate stay as measured. A stage none holds for is left
    as it was. A lost race (a pair still waiting when the next move lands on it or pairs a rope
    across it) is often won by playing another move in between."""
    failed = []

    def proves(n, stage, moves, mixed):
        res = scratch_resources()
        try:
            name = "Stage_%03d.json" % n
            os.remove(os.path.join(res, "Stages", name))
            st = dict(stage)
            st["solution"] = moves
            open(os.path.join(res, "Stages", name), "w").write(json.dumps(st, indent=1, sort_keys=True) + "\n")
            p = run([tool(build, "solverbot"), "--resources", res, "--stages", str(n), "--stored-paces",
                     "--mixed-paces", mixed])
            return p.returncode == 0
        finally:
            shutil.rmtree(res, ignore_errors=True)

    def orders(sol):
        out = []
        for d in (1, 2, 3):
            for i in range(len(sol)):
                for j in (i + d, i - d):
                    if 0 <= j < len(sol):
                        m = list(sol)
                        m.insert(j, m.pop(i))
                        if m != sol and m not in out:
                            out.append(m)
        return out

    def one(n):
        path = os.path.join(ROOT, "resources", "Stages", "Stage_%03d.json" % n)
        stage = json.load(open(path))
        current = stage.get("solution", [])
        if proves(n, stage, current, "3") and proves(n, stage, current, SEARCH_MIXED_PACES):
            return n, current  # it holds as it is
        for moves in orders(current):
            if not loader_accepts(dict(stage, solution=moves)):
                continue
            # The proof's own paces first (most orders lose there), then the margin.
            if proves(n, stage, moves, "3") and proves(n, stage, moves, SEARCH_MIXED_PACES):
                return n, moves
        return n, None

    with ThreadPoolExecutor(max_workers=JOBS) as pool:
        results = list(pool.map(one, wanted))
    for n, moves in sorted(results):
        if moves is None:
            print("stage %02d: no order of its moves wins at every pace" % n, flush=True)
            failed.append(n)
            continue
        path = os.path.join(ROOT, "resources", "Stages", "Stage_%03d.json" % n)
        stage = json.load(open(path))
        if stage.get("solution") == moves:
            print("stage %02d: its stored solution wins at every pace as it is" % n, flush=True)
            continue
        stage["solution"] = moves
        with open(path, "w") as f:
            f.write(json.dumps(stage, indent=1, sort_keys=True) + "\n")
        print("stage %02d: wins at every pace as %s" % (n, " ".join(moves)), flush=True)
    return 1 if failed else 0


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
        moves = f.get("shortestWin") or f["moves"]
        win = f.get("winRate", f["greedy"])
        lines.append("%d,%d,%d,%d,%d,%d,%d,%.3f,%.2f" % (n, moves, max(moves - f["ropes"], 0), f["ropes"],
                                                       f["crossings"], max(f["forcedWaits"], 0),
                                                       max(f["backwardMoves"], 0), win, 100.0 * (1.0 - win)))
    figures = os.path.join(tempfile.mkdtemp(prefix="kw-fig-"), "figures.csv")
    open(figures, "w").write("\n".join(lines) + "\n")
    subprocess.run([tool(build, "leveltable"), figures, "--rows", "100", "--out",
                    os.path.join(ROOT, "resources", "Table", "level")], check=True)


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    cmd, build = sys.argv[1], os.path.abspath(sys.argv[2])
    rest = sys.argv[3:]
    if cmd == "--table-only":
        write_table(build)
        return 0
    if cmd == "lessons":
        return lessons(build, [int(a) for a in rest])
    if cmd == "--rebake":
        return rebake(build, [int(a) for a in rest] or list(range(1, 51)))
    if cmd == "reorder":
        return reorder(build, [int(a) for a in rest])
    if cmd == "plan":
        return plan_all(build)
    if cmd == "measure":
        return measure_all(build, set(rest) or None)
    if cmd == "select":
        return select(build)
    if cmd == "final":
        return final(build, os.path.abspath(rest[0]) if rest else None)
    if cmd == "all":
        return plan_all(build) or measure_all(build) or select(build)
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main())
