// The real knotwork-desktop in a virtual display: it plays the first stage
// from a script, and its screenshots must show what its trace says (the
// red rope where the rope lies, the cleared level's card with its text, the
// house ad card after the third level).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <png.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "platform/desktop/Theme.h"
#include "tests/support/TempDir.h"

namespace {

// ---- a virtual display for this test process ----

class VirtualDisplay {
public:
    static VirtualDisplay& Get() {
        static VirtualDisplay d;
        return d;
    }
    bool Ok() const { return m_pid > 0 && !m_name.empty(); }
    const std::string& Name() const { return m_name; }
    const std::string& Problem() const { return m_problem; }
    ~VirtualDisplay() {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            int status = 0;
            waitpid(m_pid, &status, 0);
        }
    }

private:
    VirtualDisplay() {
        // Xvfb picks a free display number itself and writes it to the pipe.
        int fds[2];
        if (pipe(fds) != 0) {
            m_problem = "no pipe";
            return;
        }
        const std::string fd = std::to_string(fds[1]);
        std::vector<std::string> args = {KW_XVFB, "-displayfd", fd, "-screen", "0", "1080x1920x24", "-nolisten", "tcp"};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        m_pid = fork();
        if (m_pid == 0) {
            // Xvfb goes when this test process goes, even when it crashes,
            // and keeps none of its output streams open.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            close(fds[0]);
            const int null = open("/dev/null", O_RDWR);
            dup2(null, 0), dup2(null, 1), dup2(null, 2);
            execv(KW_XVFB, argv.data());
            _exit(127);
        }
        close(fds[1]);
        if (m_pid < 0) {
            m_problem = "cannot start " + std::string(KW_XVFB);
            close(fds[0]);
            return;
        }
        std::string number;
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (number.empty()) {
            m_problem = "Xvfb did not report a display";
            return;
        }
        m_name = ":" + number;
    }
    pid_t m_pid = -1;
    std::string m_name;
    std::string m_problem;
};

// ---- running the binaries ----

struct RunResult {
    int Status = -1;
    std::vector<nlohmann::json> Trace;
    std::string TraceText;
    std::string Err;
};

std::string ReadText(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

RunResult Start(const std::string& binary, const std::string& env, const std::string& script,
                const KwTest::TempDir& dir, const std::string& extra) {
    const auto scriptFile = dir.Path() / "play.txt";
    std::ofstream(scriptFile) << script;
    const auto traceFile = dir.Path() / (binary + ".trace");
    const auto errFile = dir.Path() / (binary + ".err");
    const auto data = dir.Path() / (binary + "-data");
    const std::string cmd = env + " " + std::string(KW_BIN_DIR) + "/" + binary + " --seed 7 --resources " +
                            KW_RESOURCES_DIR + " --data-dir " + data.string() + " --script " + scriptFile.string() +
                            " --trace " + traceFile.string() + " " + extra + " >/dev/null 2>" + errFile.string();
    RunResult r;
    const int status = std::system(cmd.c_str());
    r.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.TraceText = ReadText(traceFile);
    std::istringstream in(r.TraceText);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) r.Trace.push_back(nlohmann::json::parse(line));
    r.Err = ReadText(errFile);
    return r;
}

// ---- pictures ----

struct Picture {
    int Width = 0, Height = 0;
    std::vector<uint8_t> Rgb;
    // Pixel at (x, y) with y up from the bottom, as the sidecar gives it.
    std::array<float, 3> At(int x, int y) const {
        x = std::clamp(x, 0, Width - 1);
        y = std::clamp(Height - 1 - y, 0, Height - 1);
        const size_t i = (size_t(y) * size_t(Width) + size_t(x)) * 3;
        return {Rgb[i] / 255.0f, Rgb[i + 1] / 255.0f, Rgb[i + 2] / 255.0f};
    }
    // Median of a 3x3 block, channel by channel.
    std::array<float, 3> Median3(int x, int y) const {
        std::array<float, 3> out{};
        for (int c = 0; c < 3; ++c) {
            std::array<float, 9> v{};
            int k = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) v[size_t(k++)] = At(x + dx, y + dy)[size_t(c)];
            std::nth_element(v.begin(), v.begin() + 4, v.end());
            out[size_t(c)] = v[4];
        }
        return out;
    }
};

bool ReadPng(const std::filesystem::path& path, Picture& pic) {
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, path.c_str())) return false;
    img.format = PNG_FORMAT_RGB;
    pic.Width = int(img.width);
    pic.Height = int(img.height);
    pic.Rgb.resize(PNG_IMAGE_SIZE(img));
    return png_image_finish_read(&img, nullptr, pic.Rgb.data(), 0, nullptr) != 0;
}

float Luminance(const std::array<float, 3>& c) {
    auto lin = [](float v) { return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f); };
    return 0.2126f * lin(c[0]) + 0.7152f * lin(c[1]) + 0.0722f * lin(c[2]);
}

float Distance(const std::array<float, 3>& a, const glm::vec3& b) {
    return std::sqrt((a[0] - b.r) * (a[0] - b.r) + (a[1] - b.g) * (a[1] - b.g) + (a[2] - b.b) * (a[2] - b.b));
}

// Luminances of a rectangle's pixels, sorted.
std::vector<float> Luminances(const Picture& pic, const nlohmann::json& rect) {
    std::vector<float> l;
    const int x0 = int(rect[0].get<float>()), y0 = int(rect[1].get<float>());
    const int w = int(rect[2].get<float>()), h = int(rect[3].get<float>());
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) l.push_back(Luminance(pic.At(x, y)));
    std::sort(l.begin(), l.end());
    return l;
}

const nlohmann::json* Text(const nlohmann::json& sidecar, const std::string& name) {
    for (const auto& t : sidecar["texts"])
        if (t["name"] == name) return &t;
    return nullptr;
}

// Plays a stage's stored solution the way a player taps, then waits for the
// result.
std::string SolutionScript(const std::string& stage) {
    const auto j =
        nlohmann::json::parse(ReadText(std::filesystem::path(KW_RESOURCES_DIR) / "Stages" / (stage + ".json")));
    std::string s = "frames 2\n";
    for (const auto& move : j["solution"]) {
        const std::string m = move.get<std::string>();
        const size_t gt = m.find('>');
        s += "tap-rod " + m.substr(0, gt) + "\nframes 10\ntap-rod " + m.substr(gt + 1) + "\nseconds 1.5\n";
    }
    return s + "seconds 2\ndump\n";
}

class DesktopWindow : public ::testing::Test {
protected:
    void SetUp() override {
        if (!VirtualDisplay::Get().Ok()) GTEST_SKIP() << "no virtual display: " << VirtualDisplay::Get().Problem();
    }
    std::string Env() const {
        return "env -u WAYLAND_DISPLAY DISPLAY=" + VirtualDisplay::Get().Name() + " LIBGL_ALWAYS_SOFTWARE=1";
    }

    // Plays the script in the window and takes the screenshot after it.
    RunResult Shot(const std::string& script, Picture& pic, nlohmann::json& sidecar, const std::string& more = "") {
        const std::string extra = more + " --screen 540x960 --screenshot " + (m_dir.Path() / "shot.png").string() +
                                  " --sidecar " + (m_dir.Path() / "shot.json").string();
        RunResult r = Start("knotwork-desktop", Env(), script, m_dir, extra);
        EXPECT_EQ(r.Status, 0) << r.Err;
        EXPECT_TRUE(ReadPng(m_dir.Path() / "shot.png", pic)) << "no screenshot";
        const std::string side = ReadText(m_dir.Path() / "shot.json");
        sidecar = side.empty() ? nlohmann::json::object() : nlohmann::json::parse(side);
        return r;
    }
    void RopeColoursWhereTheyLie(const std::string& more);
    KwTest::TempDir m_dir{"knotwork-desktop"};
};

TEST_F(DesktopWindow, BeforeTheMoveTheRopesShowTheirColoursWhereTheyLie) {
    // At full size the scene reaches the window as a copy; scaled down it is
    // stretched on by a pass of its own: both keep every colour.
    for (const char* scale : {"", " --scene-scale 0.5"}) {
        SCOPED_TRACE(*scale ? scale : "full size");
        RopeColoursWhereTheyLie(scale);
    }
}

void DesktopWindow::RopeColoursWhereTheyLie(const std::string& more) {
    Picture pic;
    nlohmann::json side;
    RunResult r = Shot("frames 2\ndump\n", pic, side, more);
    ASSERT_FALSE(r.Trace.empty());
    ASSERT_EQ(pic.Width, 540);
    ASSERT_EQ(pic.Height, 960);
    const auto& line = r.Trace.back();
    EXPECT_EQ(line["state"], "Gaming");
    ASSERT_FALSE(line["ropes"].empty());
    ASSERT_EQ(side["ropes"].size(), line["ropes"].size());

    const glm::vec3 palette[4] = {Desktop::Hex(Desktop::RopeColorHex(0)), Desktop::Hex(Desktop::RopeColorHex(1)),
                                  Desktop::Hex(Desktop::RopeColorHex(2)),
                                  Desktop::Hex(Desktop::Theme(side["theme"].get<int>() - 1).Ground)};
    const glm::vec3 edge = Desktop::Hex(Desktop::OutlineHex);  // the rope's dark edge
    for (size_t k = 0; k < line["ropes"].size(); ++k) {
        const std::string name = line["ropes"][k]["color"];
        const int own = name == "Red" ? 0 : name == "Blue" ? 1 : 2;
        ASSERT_EQ(side["ropes"][k]["color"], name);
        const auto& points = side["ropes"][k]["points"];
        ASSERT_GE(points.size(), 8u);
        // Along the middle of the centre line (its ends sit in the handles,
        // and ropes may cross), the nearest of the rope colours and the
        // ground is mostly the rope's own.
        int votes[5] = {0, 0, 0, 0, 0}, samples = 0;
        for (size_t i = points.size() / 5; i < points.size() - points.size() / 5; ++i) {
            const auto c = pic.Median3(int(points[i][0].get<float>()), int(points[i][1].get<float>()));
            int best = 0;
            for (int p = 1; p < 4; ++p)
                if (Distance(c, palette[p]) < Distance(c, palette[best])) best = p;
            if (Distance(c, edge) < Distance(c, palette[best])) best = 4;
            votes[best]++;
            samples++;
        }
        EXPECT_GE(votes[own] * 10, samples * 6) << name << " rope: own colour at " << votes[own] << " of " << samples;
    }

    // Away from the first rope, above its middle, the board shows its ground.
    const auto& points = side["ropes"][0]["points"];
    const auto& mid = points[points.size() / 2];
    const auto g = pic.Median3(int(mid[0].get<float>()), int(mid[1].get<float>()) + 60);
    EXPECT_LT(Distance(g, palette[3]), 0.12f);

    // The HUD's "LEVEL 1" is legible: light glyphs on the dark strip.
    const nlohmann::json* title = Text(side, "LevelText");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ((*title)["text"], "LEVEL 1");
    const auto l = Luminances(pic, (*title)["rect"]);
    ASSERT_FALSE(l.empty());
    const float p5 = l[l.size() * 5 / 100], p95 = l[l.size() * 95 / 100];
    EXPECT_GE((p95 + 0.05f) / (p5 + 0.05f), 4.5f);
}

TEST_F(DesktopWindow, AfterTheWinningMoveTheClearedCardShowsItsText) {
    Picture pic;
    nlohmann::json side;
    RunResult r = Shot(SolutionScript("Stage_001"), pic, side);
    ASSERT_FALSE(r.Trace.empty());
    const auto& line = r.Trace.back();
    EXPECT_EQ(line["stage"], "Stages/Stage_001");
    EXPECT_EQ(line["state"], "Result");
    for (const auto& rope : line["ropes"]) EXPECT_EQ(rope["matched"], true);
    const nlohmann::json* title = Text(side, "LevelText");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ((*title)["text"], "Level 1\nCompleted");
    // Ink on the card: many dark glyph pixels and the light card around them.
    const auto l = Luminances(pic, (*title)["rect"]);
    ASSERT_FALSE(l.empty());
    const size_t dark = size_t(std::count_if(l.begin(), l.end(), [](float v) { return v < 0.1f; }));
    const size_t light = size_t(std::count_if(l.begin(), l.end(), [](float v) { return v > 0.7f; }));
    EXPECT_GT(dark * 100, l.size() * 5) << "no text drawn where the title is";
    EXPECT_GT(light * 100, l.size() * 30) << "no card behind the title";
    // The matched rope has gone from the board.
    for (const auto& rope : side["ropes"]) EXPECT_TRUE(rope["points"].empty());
}

TEST_F(DesktopWindow, AtTheWinConfettiFliesOverTheSuccessBackdropInItsOwnColours) {
    // Just after the success card opens, above the card: confetti in the
    // rope colours, the accent and white, bright, not dimmed under the
    // card's dark backdrop (which would leave none of them near its colour).
    Picture pic;
    nlohmann::json side;
    RunResult r = Shot("frames 2\ntap-rod 1\nframes 10\ntap-rod 0\nseconds 2.2\ndump\n", pic, side);
    ASSERT_FALSE(r.Trace.empty());
    ASSERT_EQ(r.Trace.back()["state"], "Result");
    const nlohmann::json* title = Text(side, "LevelText");
    ASSERT_NE(title, nullptr);
    ASSERT_EQ((*title)["text"], "Level 1\nCompleted") << "the success card is open";
    const int theme = side["theme"].get<int>() - 1;
    const glm::vec3 colours[5] = {Desktop::Hex(Desktop::RopeColorHex(0)), Desktop::Hex(Desktop::RopeColorHex(1)),
                                  Desktop::Hex(Desktop::RopeColorHex(2)), Desktop::Hex(Desktop::Theme(theme).Accent),
                                  glm::vec3(1.0f)};
    const int cardTop = int((*title)["rect"][1].get<float>() + (*title)["rect"][3].get<float>()) + 40;
    int bright = 0;
    for (int y = cardTop; y < pic.Height; y += 2)
        for (int x = 0; x < pic.Width; x += 2)
            for (const glm::vec3& c : colours)
                if (Distance(pic.At(x, y), c) < 0.08f) {
                    ++bright;
                    break;
                }
    EXPECT_GT(bright, 200) << "confetti pixels in their own colours above the card";
}

TEST_F(DesktopWindow, AfterTheThirdLevelTheHouseAdCardCountsDown) {
    const std::string script = SolutionScript("Stage_003") + "click Next\nseconds 1\ndump\n";
    Picture pic;
    nlohmann::json side;
    RunResult r = Shot(script, pic, side, "--level 3");
    ASSERT_FALSE(r.Trace.empty());
    ASSERT_EQ(r.Trace.front()["stage"], "Stages/Stage_003");
    bool requested = false;
    for (const auto& line : r.Trace)
        for (const auto& a : line["ads"]) requested = requested || a["type"] == "Interstitial";
    EXPECT_TRUE(requested);
    EXPECT_EQ(side["ad"]["card"], "interstitial");
    // Counting down: no close button yet; the backdrop darkens the corners
    // and the card is light in the middle of the screen.
    EXPECT_EQ(side["ad"]["close"][2], 0.0);
    EXPECT_LT(Luminance(pic.Median3(8, pic.Height - 8)), 0.05f);
    EXPECT_GT(Luminance(pic.Median3(pic.Width / 2, pic.Height / 2 - 120)), 0.8f);
}

TEST_F(DesktopWindow, AWatchedScriptTracesExactlyAsTheHeadlessGame) {
    const std::string script = SolutionScript("Stage_001") + "quit\n";
    RunResult window = Start("knotwork-desktop", Env(), script, m_dir, "");
    RunResult headless = Start("knotwork", "", script, m_dir, "--headless");
    ASSERT_EQ(window.Status, 0) << window.Err;
    ASSERT_EQ(headless.Status, 0) << headless.Err;
    ASSERT_FALSE(window.Trace.empty());
    EXPECT_EQ(window.Trace.back()["state"], "Result");
    EXPECT_EQ(window.TraceText, headless.TraceText);
}

TEST(DesktopWithoutDisplay, SaysSoInOneLineAndFails) {
    KwTest::TempDir dir("knotwork-desktop");
    RunResult r =
        Start("knotwork-desktop", "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER", "frames 2\n", dir, "");
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << r.Err;
    EXPECT_NE(r.Err.find("display"), std::string::npos) << r.Err;
    EXPECT_NE(r.Err.find("--headless"), std::string::npos) << r.Err;
}

}  // namespace
