// knotwork-physics-plot: steps one of the solver's reference scenes and writes a PNG of it, from
// above (x right, z down) and from the side (x right, y up), ropes in their colours, rope-rope
// contacts marked with black rings and collider contacts with grey dots.
//
//   knotwork-physics-plot [--scene crossing|drag|game|game-drag] [--steps N] [--out FILE.png]
//                         [--scale PIXELS_PER_UNIT]

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "PlotCanvas.h"
#include "PngWriter.h"
#include "platform/physics/ReferenceScenes.h"
#include "platform/physics/RopeRenderData.h"

namespace {

// Defaults for whatever the command line leaves out. Ranges are checked in main once all options
// are read.
struct Options {
    std::string Scene = "crossing";
    int Steps = 300;
    std::string Out = "physics-plot.png";
    float Scale = 220.0f;
};

// Returns 2 so that main can pass it on as the exit code for bad arguments; failures while running
// return 1.
int Usage(const char* why) {
    std::fprintf(stderr,
                 "knotwork-physics-plot: %s\n"
                 "usage: knotwork-physics-plot [--scene crossing|drag|game|game-drag] [--steps N]\n"
                 "                             [--out FILE.png] [--scale PIXELS_PER_UNIT]\n",
                 why);
    return 2;
}

// The whole text must be the number: "10abc" or "" is refused rather than read as 10 or 0.
template <class T>
bool ParseNumber(const std::string& text, T& out) {
    // Parsed into a local first, so out keeps its old value when the text is refused.
    T value{};
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc{} || ptr != end) return false;
    out = value;
    return true;
}

// One point of a smoothed centre line in world units; the radius is scaled to pixels when drawn.
struct Sample {
    glm::vec3 P;
    float R;
    glm::vec3 Colour;
};

}  // namespace

int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // The comma drops the 2 from Usage, so asking for help exits with 0. This stands before
        // the check for a value because help takes none.
        if (a == "--help" || a == "-h") return Usage("draws a rope scene"), 0;
        if (i + 1 >= argc) return Usage(("missing value after " + a).c_str());
        // The next argument is taken as the value whatever it looks like, so "--out --steps" names
        // a file "--steps".
        const std::string v = argv[++i];
        if (a == "--scene")
            o.Scene = v;
        else if (a == "--steps") {
            if (!ParseNumber(v, o.Steps)) return Usage(("--steps takes a whole number, not '" + v + "'").c_str());
        } else if (a == "--out")
            o.Out = v;
        else if (a == "--scale") {
            if (!ParseNumber(v, o.Scale)) return Usage(("--scale takes a number, not '" + v + "'").c_str());
        } else
            return Usage(("unknown option " + a).c_str());
    }
    const bool drag = o.Scene == "drag" || o.Scene == "game-drag";
    const bool game = o.Scene == "game" || o.Scene == "game-drag";
    if (!game && o.Scene != "crossing" && o.Scene != "drag") return Usage(("unknown scene " + o.Scene).c_str());
    if (o.Steps < 0 || o.Steps > 100000) return Usage("--steps must be 0 .. 100000");
    // Written as a negated range so that NaN, which from_chars can read, is refused too: both
    // comparisons are false for it.
    if (!(o.Scale >= 20.0f && o.Scale <= 2000.0f)) return Usage("--scale must be 20 .. 2000");

    RopeSim::Solver solver(RopeSim::ReferenceSettings());
    const RopeSim::ReferenceScene scene = game ? RopeSim::BuildGameScene(solver) : RopeSim::BuildCrossingScene(solver);
    if (!scene.Error.empty()) {
        std::fprintf(stderr, "knotwork-physics-plot: scene rejected: %s\n", scene.Error.c_str());
        return 1;
    }
    for (int step = 1; step <= o.Steps; ++step) {
        // The target is set before the step that should follow it. Steps count from 1, and the
        // drag acts on the second pin of the first rope alone.
        if (drag) solver.SetPinTarget(scene.Ropes[0].PinB, RopeSim::DragTarget(scene.Ropes[0], step, scene.Drag));
        solver.Step();
    }

    // Smooth centre lines, as a renderer would draw them.
    std::vector<Sample> samples;
    // The bounds start inside out, so the first sample replaces both.
    glm::vec3 lo(1e9f), hi(-1e9f);
    std::vector<RopeSim::TubeFrame> frames;
    for (const RopeSim::SceneRope& r : scene.Ropes) {
        RopeSim::BuildRopeCenterLine(solver, r.Actor, 3, frames);
        // The colour of the rope's first particle stands for the whole rope.
        const glm::vec3 colour(solver.Color(solver.FirstParticle(r.Actor)));
        for (const RopeSim::TubeFrame& f : frames) {
            samples.push_back({f.Position, f.Radius, colour});
            lo = glm::min(lo, f.Position - glm::vec3(f.Radius));
            hi = glm::max(hi, f.Position + glm::vec3(f.Radius));
        }
    }
    // The lower bound is pulled down to the floor at y = 0 before the margin is added, so the
    // floor line fits in the side view. A lowest point of 0.4 gives 0 and then -0.15.
    lo = glm::min(lo, glm::vec3(lo.x, 0.0f, lo.z)) - glm::vec3(0.15f);
    hi += glm::vec3(0.15f);
    const float s = o.Scale;
    // Both panels share the x extent and the scale, so they have the same width. An extent of 4 at
    // scale 220 gives panels of 880 pixels and a canvas of 2 * 880 + 3 * 20 = 1820. The bounds
    // come from the ropes alone; rods do not widen them.
    const int topW = int((hi.x - lo.x) * s), topH = int((hi.z - lo.z) * s), sideH = int((hi.y - lo.y) * s);
    const int gap = 20, width = 2 * topW + 3 * gap, height = std::max(topH, sideH) + 2 * gap;
    KwPlot::PlotCanvas canvas(width, height, glm::vec3(0.97f));
    const glm::vec2 topOrigin{float(gap), float(gap)};
    // The side view sits at the bottom of the canvas. With topH 600 and sideH 400 the height is
    // 640 and the panel starts at 20 + 200 = 220.
    const glm::vec2 sideOrigin{float(2 * gap + topW), float(gap + (height - 2 * gap - sideH))};
    auto top = [&](glm::vec3 p) { return topOrigin + glm::vec2((p.x - lo.x) * s, (p.z - lo.z) * s); };
    // World y points up and canvas rows run down, hence hi.y - p.y here, while z maps straight to
    // rows in the top view.
    auto side = [&](glm::vec3 p) { return sideOrigin + glm::vec2((p.x - lo.x) * s, (hi.y - p.y) * s); };
    canvas.Rect(topOrigin, topOrigin + glm::vec2(float(topW), float(topH)), glm::vec3(0.92f));
    canvas.Rect(sideOrigin, sideOrigin + glm::vec2(float(topW), float(sideH)), glm::vec3(0.92f));
    canvas.Line(side({lo.x, 0.0f, 0.0f}), side({hi.x, 0.0f, 0.0f}), 2.0f, glm::vec3(0.45f, 0.35f, 0.25f));

    // Rods (capsules) in both views.
    for (RopeSim::ColliderId id : scene.Colliders) {
        const RopeSim::ColliderDesc* d = solver.FindCollider(id);
        if (!d || d->Shape != RopeSim::ColliderShape::Capsule) continue;
        const glm::vec3 rodColour(0.55f, 0.55f, 0.6f);
        // From above a rod is one disc at PointB, which shows all of it as long as the rod is
        // upright. From the side it is a rectangle widened by the radius in x, without the round
        // caps; min and max make the order of its ends irrelevant.
        canvas.Disc(top(d->PointB), d->Radius * s, rodColour);
        const glm::vec2 a = side(d->PointA), b = side(d->PointB);
        canvas.Rect({std::min(a.x, b.x) - d->Radius * s, std::min(a.y, b.y)},
                    {std::max(a.x, b.x) + d->Radius * s, std::max(a.y, b.y)}, rodColour);
    }
    // Painter's order: from above, lowest first; from the side, farthest (largest z) first.
    std::vector<Sample> byHeight = samples, byDepth = samples;
    std::stable_sort(byHeight.begin(), byHeight.end(), [](const Sample& a, const Sample& b) { return a.P.y < b.P.y; });
    std::stable_sort(byDepth.begin(), byDepth.end(), [](const Sample& a, const Sample& b) { return a.P.z > b.P.z; });
    for (const Sample& m : byHeight) {
        // A darker, slightly larger disc goes under the coloured one and leaves an outline of
        // about 1.2 pixels. A radius of 11 pixels gives discs of 11.8 and 10.6. Drawing both per
        // sample lets an upper rope's outline cut across the rope beneath it.
        canvas.Disc(top(m.P), m.R * s + 0.8f, m.Colour * 0.55f);
        canvas.Disc(top(m.P), m.R * s - 0.4f, m.Colour);
    }
    for (const Sample& m : byDepth) {
        canvas.Disc(side(m.P), m.R * s + 0.8f, m.Colour * 0.55f);
        canvas.Disc(side(m.P), m.R * s - 0.4f, m.Colour);
    }
    // Contacts of the last step.
    for (const RopeSim::ParticleContact& c : solver.ParticleContacts()) {
        // The ring is centred midway between the two particle centres, taken from the solver
        // rather than from the smoothed line.
        const glm::vec3 mid = 0.5f * (solver.Position(c.ParticleA) + solver.Position(c.ParticleB));
        canvas.Ring(top(mid), 3.0f, 1.5f, glm::vec3(0.0f));
        canvas.Ring(side(mid), 3.0f, 1.5f, glm::vec3(0.0f));
    }
    for (const RopeSim::ColliderContact& c : solver.ColliderContacts()) {
        const glm::vec3 p = solver.Position(c.Particle);
        // The dot lies one particle radius straight below the centre, and is drawn in the side
        // view alone.
        canvas.Disc(side(p - glm::vec3(0.0f, solver.Radius(c.Particle), 0.0f)), 1.5f, glm::vec3(0.4f));
    }
    // The summary is printed after the image has been written, so a failed write gives an error
    // and exit code 1 without it.
    const std::string error = KwPlot::WritePng(o.Out, canvas.Width(), canvas.Height(), canvas.Pixels());
    if (!error.empty()) {
        std::fprintf(stderr, "knotwork-physics-plot: %s\n", error.c_str());
        return 1;
    }
    int touching = 0;
    // Counts ropes rather than contacts, so a rope with several contacts adds one.
    for (const RopeSim::SceneRope& r : scene.Ropes) touching += solver.IsTouching(r.Actor) ? 1 : 0;
    std::printf("%s: scene %s after %d steps, %zu rope contacts, %zu collider contacts, %d of %zu ropes touching\n",
                o.Out.c_str(), o.Scene.c_str(), o.Steps, solver.ParticleContacts().size(),
                solver.ColliderContacts().size(), touching, scene.Ropes.size());
    return 0;
}
