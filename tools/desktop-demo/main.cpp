// knotwork-desktop-demo: a fixed stage drawn by the desktop renderer, for
// looking at the picture and timing it without the rest of the game.
//   knotwork-desktop-demo [--screen WxH] [--frames N] [--screenshot FILE]
//       [--theme 1..6] [--ropes N] [--tier lean|full|gpu] [--effects]
//       [--no-vsync] [--bench] [--lift]
// With --bench it prints frame-time percentiles, the time to the first
// drawn frame and the resident memory, one "name value unit" a line.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "platform/Engine.h"
#include "platform/desktop/Gl.h"
#include "platform/desktop/Input.h"
#include "platform/desktop/PngWriter.h"
#include "platform/desktop/Renderer.h"
#include "platform/desktop/Theme.h"
#include "platform/desktop/Window.h"

namespace {

using Clock = std::chrono::steady_clock;

// The defaults make a run without options: a full-tier portrait window with ten ropes that stays
// open until the user quits. Theme counts from 1 as on the command line, and main takes one off
// before it reaches the renderer.
struct Args {
    int Width = 1080, Height = 1920;
    bool ExplicitSize = false;
    // 0 means that --frames was not given, and main then picks a count to suit the run. Parse
    // raises a given count to at least 1, so the two cases cannot be confused.
    int Frames = 0;
    std::string Screenshot;
    int Theme = 1;
    int Ropes = 10;
    Desktop::QualityTier Tier = Desktop::QualityTier::Full;
    bool Effects = false;
    bool VSync = true;
    bool Bench = false;
    bool Lift = false;
};

// Writes straight into a, so after a failure some fields may already be changed; main leaves at
// once in that case. When an option is repeated, the last one counts.
bool Parse(int argc, char** argv, Args& a, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        const std::string k = argv[i];
        auto next = [&](std::string& v) {
            if (i + 1 >= argc) {
                error = k + " needs a value";
                return false;
            }
            v = argv[++i];
            return true;
        };
        std::string v;
        if (k == "--screen") {
            // The tests run left to right and stop at the first failure, so sscanf sees v once
            // next has filled it. A missing value and a malformed one end in the same message,
            // because the line below replaces the one next wrote.
            if (!next(v) || std::sscanf(v.c_str(), "%dx%d", &a.Width, &a.Height) != 2 || a.Width < 64 ||
                a.Height < 64) {
                error = "--screen wants WxH, e.g. 1080x1920";
                return false;
            }
            a.ExplicitSize = true;
        } else if (k == "--frames") {
            if (!next(v)) return false;
            // atoi gives 0 for text that is not a number, so "--frames abc" and "--frames 0" both
            // draw a single frame.
            a.Frames = std::max(1, std::atoi(v.c_str()));
        } else if (k == "--screenshot") {
            if (!next(v)) return false;
            a.Screenshot = v;
        } else if (k == "--theme") {
            if (!next(v)) return false;
            a.Theme = std::clamp(std::atoi(v.c_str()), 1, 6);
        } else if (k == "--ropes") {
            if (!next(v)) return false;
            // The upper limit is the number of rows in main's pairs table, which is indexed by
            // rope without a further check. 0 is allowed and gives a board of bare rods.
            a.Ropes = std::clamp(std::atoi(v.c_str()), 0, 10);
        } else if (k == "--tier") {
            if (!next(v)) return false;
            if (v == "lean")
                a.Tier = Desktop::QualityTier::Lean;
            else if (v == "full")
                a.Tier = Desktop::QualityTier::Full;
            else if (v == "gpu")
                a.Tier = Desktop::QualityTier::Gpu;
            else {
                error = "--tier wants lean, full or gpu";
                return false;
            }
        } else if (k == "--effects") {
            a.Effects = true;
        } else if (k == "--no-vsync") {
            a.VSync = false;
        } else if (k == "--bench") {
            a.Bench = true;
        } else if (k == "--lift") {
            a.Lift = true;
        } else {
            error = "unknown option " + k;
            return false;
        }
    }
    return true;
}

// The second number in statm is the resident set in pages. The conversion takes a page as 4096
// bytes, so 25600 pages print as 100.0 MB. Where the file cannot be opened, resident keeps its 0.
double ResidentMb() {
    std::ifstream f("/proc/self/statm");
    long pages = 0, resident = 0;
    f >> pages >> resident;
    return double(resident) * 4096.0 / (1024.0 * 1024.0);
}

// The stand-in stage: 3 x 3 rods, up to 20 handles, ropes between them.
struct Stage {
    // Filled row by row, so a rod's index is row * 3 + column and rod 4 stands in the middle.
    // Handle::Rod and the pairs table rely on that order.
    std::vector<glm::vec3> Rods;
    struct Handle {
        int Rod, Slot, Color;
    };
    std::vector<Handle> Handles;
    // Runs parallel to Handles: the object at an index shows the handle at the same index, and the
    // draw loop uses one index for both.
    std::vector<Engine::ObjectRef> HandleObjects;
};

glm::vec3 HandlePos(const Stage& s, const Stage::Handle& h) {
    return s.Rods[h.Rod] + glm::vec3(0.0f, 0.15f + 0.32f * float(h.Slot), 0.0f);
}

// Samples 24 points from a to b, bowing them sideways by bend and pressing the middle down to lift
// above the board. The two ends must differ in x or z: for a vertical rope the cross product is
// zero and cannot be normalized. The pairs table keeps to this by joining different rods.
Desktop::RopeDraw MakeRope(uint64_t key, glm::vec3 a, glm::vec3 b, float bend, float lift, int color) {
    Desktop::RopeDraw r;
    r.Key = key;
    r.Color = color;
    r.Radius = 0.065f;
    const int n = 24;
    const glm::vec3 d = b - a;
    const glm::vec3 side = glm::normalize(glm::cross(glm::vec3(0, 1, 0), d)) * bend;
    for (int i = 0; i < n; ++i) {
        const float t = float(i) / float(n - 1);
        // The factor 4t(1 - t) is 0 at both ends and peaks at 1 halfway, so bend is the largest
        // sideways distance. No sample falls exactly halfway: point 11 has t = 0.478, and a bend
        // of 0.5 moves it by 0.499.
        glm::vec3 p = a + d * t + side * (4.0f * t * (1.0f - t));
        // Ends sit in the handles; the middle lies on the board (or on a
        // rope below it).
        const float sag = std::pow(std::sin(3.14159f * t), 0.35f);
        p.y = glm::mix(glm::mix(a.y, b.y, t), r.Radius + lift, sag);
        r.Points.push_back(p);
    }
    // Taken from the straight span shared among 23 gaps, so a span of 4.6 gives 0.2. The bow and
    // the sag make the drawn points lie farther apart than this on average.
    r.RestSpacing = glm::length(d) / float(n - 1);
    return r;
}

Engine::ObjectRef AddMesh(Engine::World& w, const char* name, const char* mesh, glm::vec3 pos, glm::vec4 color) {
    Engine::ObjectRef o = w.CreateObject(name);
    o->GetTransform().SetPosition(pos);
    auto mr = o->AddComponent<Engine::MeshRenderer>();
    mr->Mesh = mesh;
    mr->Color = color;
    return o;
}

// Rebuilt from scratch for each frame, so a resize or a new dp needs no other update. Lengths are
// in dp times the pixels per dp; text sizes are rounded to whole pixels.
void BuildHud(Desktop::UiDrawList& ui, glm::vec2 screen, float dp, int level, const Desktop::ThemePalette& th) {
    using namespace Desktop;
    ui.Clear();
    const float H = screen.y, W = screen.x;
    UiBox strip;
    strip.Rect = {0, H - 72 * dp, W, 72 * dp};
    strip.Fill = glm::vec4(glm::mix(Hex(th.SkyTop), Hex(InkHex), 0.85f), 1.0f);
    ui.Add(strip);
    UiText title;
    title.Text = "LEVEL " + std::to_string(level);
    title.Rect = strip.Rect;
    title.Px = std::round(26 * dp);
    title.Bold = true;
    title.Color = glm::vec4(1.0f);
    ui.Add(title);
    auto button = [&](float x, UiIcon icon) {
        UiBox b;
        // The 48 dp button sits in the 72 dp strip with 12 dp free on either side.
        b.Rect = {x, H - 72 * dp + 12 * dp, 48 * dp, 48 * dp};
        b.Radii = glm::vec4(14 * dp);
        b.Fill = glm::vec4(1.0f, 1.0f, 1.0f, 0.95f);
        b.Border = Hex(InkHex, 1.0f);
        b.BorderWidth = 2 * dp;
        b.Icon = icon;
        ui.Add(b);
    };
    button(16 * dp, UiIcon::Pause);
    button(W - 16 * dp - 48 * dp, UiIcon::Skip);
    button(W - 16 * dp - 104 * dp, UiIcon::Reset);
    UiBox badge;
    // Placed from the skip button's corner, which ends at W - 16 dp and H - 12 dp: the badge ends
    // at W - 12 dp and H - 6 dp, so it hangs over by 4 dp and 6 dp.
    badge.Rect = {W - 16 * dp - 22 * dp, H - 72 * dp + 50 * dp, 26 * dp, 16 * dp};
    badge.Radii = glm::vec4(8 * dp);
    badge.Fill = Hex(th.Accent, 1.0f);
    ui.Add(badge);
    UiText ad;
    ad.Text = "AD";
    ad.Rect = badge.Rect;
    ad.Px = std::round(11 * dp);
    ad.Bold = true;
    ui.Add(ad);
    // Banner strip with its one-line house ad.
    UiBox banner;
    banner.Rect = {0, 0, W, 50 * dp};
    banner.Fill = Hex(0xF4F4F4, 1.0f);
    ui.Add(banner);
    UiBox rule;
    rule.Rect = {0, 50 * dp - 1 * dp, W, 1 * dp};
    rule.Fill = Hex(0xD0D0D8, 1.0f);
    ui.Add(rule);
    UiBox thumb;
    thumb.Rect = {12 * dp, 7 * dp, 36 * dp, 36 * dp};
    thumb.Radii = glm::vec4(8 * dp);
    thumb.Fill = Hex(Theme(2).SkyTop, 1.0f);
    ui.Add(thumb);
    UiText line;
    line.Text = "Untie the harbour knots";
    line.Rect = {60 * dp, 0, W, 50 * dp};
    line.Align = TextAlign::Left;
    line.Px = std::round(16 * dp);
    line.Color = Hex(InkHex, 1.0f);
    ui.Add(line);
    UiText tag;
    tag.Text = "Ad";
    tag.Rect = {W - 44 * dp, 0, 32 * dp, 50 * dp};
    tag.Px = std::round(13 * dp);
    tag.Bold = true;
    tag.Color = Hex(0x6A6A78, 1.0f);
    ui.Add(tag);
}

}  // namespace

int main(int argc, char** argv) {
    const auto start = Clock::now();
    Args args;
    std::string error;
    if (!Parse(argc, argv, args, error)) {
        std::fprintf(stderr, "knotwork-desktop-demo: %s\n", error.c_str());
        return 2;
    }
    Desktop::WindowOptions wo;
    wo.Width = args.Width;
    wo.Height = args.Height;
    wo.ExplicitSize = args.ExplicitSize;
    // A benchmark must not wait for the display's refresh, or the frame times would show the
    // refresh interval in place of the work done.
    wo.VSync = args.VSync && !args.Bench;
    auto window = Desktop::Window::Create(wo, error);
    if (!window) {
        std::fprintf(stderr, "knotwork-desktop-demo: %s\n", error.c_str());
        return 1;
    }
    const auto windowReady = Clock::now();
    // Declared after the window, so it is destroyed before it, while the window it draws to still
    // exists.
    Desktop::Renderer renderer;
    const bool rendererOk = renderer.Init(error);
    const auto rendererReady = Clock::now();
    if (!rendererOk) {
        std::fprintf(stderr, "knotwork-desktop-demo: %s\n", error.c_str());
        return 1;
    }
    glm::ivec2 drawable = window->DrawableSize();
    Engine::Device::SetScreenSize(drawable.x, drawable.y);
    renderer.SetViewport(drawable);
    renderer.Options.Tier = args.Tier;
    renderer.Options.Theme = args.Theme - 1;
    renderer.Options.PixelsPerDp = window->PixelsPerDp();

    Engine::World world;
    // Camera: 34 degrees of view, pitched 58 degrees down, the stage's +z
    // pointing down the screen.
    {
        Engine::ObjectRef camObj = world.CreateObject("Main Camera");
        auto cam = camObj->AddComponent<Engine::Camera>();
        cam->FieldOfView = 34.0f;
        cam->NearClip = 0.5f;
        cam->FarClip = 100.0f;
        const float pitch = glm::radians(58.0f);
        const glm::vec3 fwd(0.0f, -std::sin(pitch), -std::cos(pitch));
        // The double cross product gives the direction square to fwd that leans toward world up,
        // here (0, cos 58, -sin 58), so world -z runs up the screen. It would fail for a camera
        // looking straight down, where the first product is zero.
        const glm::vec3 up = glm::normalize(glm::cross(glm::cross(fwd, glm::vec3(0, 1, 0)), fwd));
        const glm::vec3 x = glm::cross(up, fwd);
        // The columns say where the camera's own axes go, with local +z as the viewing direction.
        // x comes out as (-1, 0, 0), which keeps the three axes right-handed; quat_cast needs a
        // pure rotation and would give nonsense for a mirrored one.
        camObj->GetTransform().SetRotation(glm::quat_cast(glm::mat3(x, up, fwd)));
        const glm::vec3 target(0.0f, 0.3f, 0.35f);
        // Backs away from the target along the line of sight, which keeps the target centred: the
        // camera ends near (0, 16.84, 10.68).
        camObj->GetTransform().SetPosition(target - fwd * 19.5f);
    }

    Stage stage;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) stage.Rods.push_back({(float(c) - 1.0f) * 2.2f, 0.0f, (float(r) - 1.0f) * 2.6f});
    for (size_t i = 0; i < stage.Rods.size(); ++i) AddMesh(world, "Rod", "rod", stage.Rods[i], glm::vec4(1.0f));
    // Ropes join pairs of handles; colours cycle red, blue, yellow.
    const int pairs[10][2] = {{0, 8}, {2, 6}, {1, 7}, {3, 5}, {0, 4}, {4, 8}, {6, 1}, {2, 3}, {5, 7}, {0, 2}};
    // Counts the handles dealt to each rod so far, which is also the next free slot. Rod 0 gets
    // slot 0 from the first rope, slot 1 from the fifth and slot 2 from the tenth.
    std::vector<int> slotOf(stage.Rods.size(), 0);
    std::vector<std::pair<int, int>> ropeEnds;
    for (int i = 0; i < args.Ropes; ++i) {
        const int color = i % 3;
        int ends[2];
        for (int e = 0; e < 2; ++e) {
            const int rod = pairs[i][e];
            stage.Handles.push_back({rod, std::min(slotOf[rod]++, 2), color});
            ends[e] = int(stage.Handles.size()) - 1;
        }
        ropeEnds.push_back({ends[0], ends[1]});
    }
    for (const auto& h : stage.Handles)
        stage.HandleObjects.push_back(AddMesh(world, "Handle", "handle", HandlePos(stage, h),
                                              Desktop::Hex(Desktop::RopeColorHex(h.Color), 1.0f)));
    // Handle 0 is the first end of rope 0, and the draw loop reads first ends from their objects,
    // so the rope follows the handle up. With --ropes 0 there is no handle to lift.
    if (args.Lift && !stage.HandleObjects.empty()) {
        stage.HandleObjects[0]->GetTransform().SetPosition(HandlePos(stage, stage.Handles[0]) + glm::vec3(0, 1.2f, 0));
        stage.HandleObjects[0]->GetComponent<Engine::MeshRenderer>()->SharedMaterial = "HandleHighlight";
    }
    if (args.Effects) {
        Engine::ObjectRef fx = world.CreateObject("MatchBurst");
        fx->GetTransform().SetPosition(stage.Rods[4] + glm::vec3(0, 0.6f, 0));
        auto pe = fx->AddComponent<Engine::ParticleEffect>();
        pe->Style = "sparks";
        pe->Count = 36;
        pe->Duration = 0.1f;
        pe->Color = Desktop::Hex(Desktop::RopeColorHex(1), 1.0f);
        pe->PlayOnAwake = true;
        Engine::ObjectRef cf = world.CreateObject("Confetti");
        auto c = cf->AddComponent<Engine::ParticleEffect>();
        c->Style = "confetti";
        c->Count = 120;
        c->Duration = 2.5f;
        c->PlayOnAwake = true;
    }

    Desktop::UiDrawList ui;
    Desktop::Input input;
    bool quit = false;
    input.Callbacks.OnQuit = [&] { quit = true; };
    input.Callbacks.OnEscape = [&] { quit = true; };
    // Repeats the settings made at startup, as a resize may change both the size and the pixels
    // per dp. The new drawable also feeds the scene band and the HUD in the loop. The callbacks
    // hold references to main's locals, which outlive input.
    input.Callbacks.OnResize = [&](glm::ivec2 d) {
        drawable = d;
        Engine::Device::SetScreenSize(d.x, d.y);
        renderer.SetViewport(d);
        renderer.Options.PixelsPerDp = window->PixelsPerDp();
    };

    // An explicit count wins. Otherwise a benchmark runs 320 frames, even with a screenshot, a
    // screenshot alone takes 3, and a plain run gets 2^30, about 207 days at 60 frames a second.
    const int frames =
        args.Frames > 0 ? args.Frames : (args.Screenshot.empty() && !args.Bench ? 1 << 30 : (args.Bench ? 320 : 3));
    std::vector<double> times;
    double firstFrameMs = 0.0;
    std::vector<Desktop::RopeDraw> ropes;
    for (int f = 0; f < frames && !quit; ++f) {
        const auto t0 = Clock::now();
        window->PumpEvents(input);
        // A fixed step, not the measured time, so frame N shows the same moment of the effects on
        // a fast machine and a slow one.
        world.Step(1.0 / 60.0);
        // A gentle sway keeps every frame different, as a drag would.
        const float sway = args.Bench ? 0.05f * std::sin(float(f) * 0.1f) : 0.0f;
        ropes.clear();
        for (size_t i = 0; i < ropeEnds.size(); ++i) {
            const auto& a = stage.Handles[size_t(ropeEnds[i].first)];
            const auto& b = stage.Handles[size_t(ropeEnds[i].second)];
            // Taken from the object and not from HandlePos, so that a lifted handle carries its
            // rope end along.
            const glm::vec3 pa = stage.HandleObjects[size_t(ropeEnds[i].first)]->GetTransform().Position();
            const glm::vec3 pb = HandlePos(stage, b);
            // Neighbouring ropes bow to opposite sides. The sway is small beside the bow: even
            // ropes move between -0.45 and -0.35 and never pass through straight.
            const float bend = (i % 2 ? 0.5f : -0.4f) + sway;
            // Keys start at 1 and stay with their rope from frame to frame. The lifts cycle
            // through 0, 0.14 and 0.28; one step is slightly more than a rope's diameter of 0.13,
            // so ropes on different levels clear each other.
            ropes.push_back(MakeRope(i + 1, pa, pb, bend, 0.14f * float(i % 3), a.Color));
        }
        // The part of the drawable between the 50 dp banner and the 72 dp strip that BuildHud
        // draws; the numbers must change together.
        renderer.Options.SceneBand = {50.0f * renderer.Options.PixelsPerDp,
                                      float(drawable.y) - 72.0f * renderer.Options.PixelsPerDp};
        BuildHud(ui, glm::vec2(drawable), renderer.Options.PixelsPerDp, 12, Desktop::Theme(args.Theme - 1));
        renderer.Draw(world, ui, ropes);
        // Read before Swap, because a GL back buffer has undefined contents after it. The test is
        // for the last planned frame, so quitting earlier writes no picture.
        if (!args.Screenshot.empty() && f == frames - 1) {
            std::vector<uint8_t> px;
            glm::ivec2 size;
            if (!renderer.ReadPixels(px, size) || !Desktop::WritePng(args.Screenshot, size.x, size.y, px, error)) {
                std::fprintf(stderr, "knotwork-desktop-demo: %s\n",
                             error.empty() ? "cannot read the frame" : error.c_str());
                return 1;
            }
        }
        // GL queues its work, so without this wait the time would cover little more than issuing
        // the calls.
        if (args.Bench) glFinish();
        window->Swap();
        const auto t1 = Clock::now();
        // Counted from the start of main, so it includes creating the window and the renderer.
        if (f == 0) firstFrameMs = std::chrono::duration<double, std::milli>(t1 - start).count();
        // The first 20 frames are left out as warm-up. The default 320 leave 300 samples, while a
        // benchmark of 20 frames or fewer leaves none and prints no report.
        if (f >= 20) times.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    if (args.Bench && !times.empty()) {
        std::sort(times.begin(), times.end());
        const auto& s = renderer.Stats();
        std::printf("renderer %s\n", window->RendererName().c_str());
        std::printf("drawable %dx%d\n", drawable.x, drawable.y);
        std::printf("tier %s\n", Desktop::QualityTierName(args.Tier));
        // The list is sorted by now, so percentiles are plain lookups: with 300 samples the median
        // is entry 150 and the 95th percentile entry 285.
        std::printf("frame_median %.2f ms\n", times[times.size() / 2]);
        std::printf("frame_p95 %.2f ms\n", times[times.size() * 95 / 100]);
        std::printf("first_frame %.1f ms\n", firstFrameMs);
        // Both ready times count from the start of main, so the renderer's own share is the
        // difference between the two.
        std::printf("window_ready %.1f ms\n", std::chrono::duration<double, std::milli>(windowReady - start).count());
        std::printf("renderer_ready %.1f ms\n",
                    std::chrono::duration<double, std::milli>(rendererReady - start).count());
        std::printf("resident %.1f MB\n", ResidentMb());
        std::printf("draw_calls %d\ntriangles %d\nrope_triangles %d\n", s.DrawCalls, s.Triangles, s.RopeTriangles);
    }
    return 0;
}
