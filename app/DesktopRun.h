#pragma once
// The game in a window: the same session as the headless build, stepped with
// real frame time, drawn by the desktop renderer, fed by mouse, touch and
// keys, and heard through synthesised sounds. A play script given with
// --script is played in the window (watchable), and --screenshot writes the
// picture after the script and a few more frames.
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "app/Bootstrap.h"
#include "app/CommandLine.h"

namespace App {

// Options only the window has; knotwork-desktop takes them off the command
// line before the shared parser sees the rest.
struct DesktopOptions {
    bool ExplicitScreen = false;         // --screen was given: take the size as it is
    std::string Tier;                    // --tier lean|full|gpu; empty: timed at start-up
    bool Stats = false;                  // --stats: frame times, first frame, memory on exit
    std::optional<std::string> Sidecar;  // --sidecar FILE: where things were drawn, with the screenshot
    float SceneScale = 0.0f;             // --scene-scale 0.5..1: fixed; 0 chooses it from the frame time
    std::chrono::steady_clock::time_point ProcessStart = std::chrono::steady_clock::now();
};

// Pulls the window-only options out of args. Empty on success, else what is
// wrong with them.
std::string TakeDesktopOptions(std::vector<std::string>& args, DesktopOptions& out);
std::string DesktopUsage();

// Exit status as the headless run: 0, 1 for a failure to start (no display
// included), 2 for a bad script line.
int RunDesktop(const Options& opts, const DesktopOptions& desktop, const Platform& where);

}  // namespace App
