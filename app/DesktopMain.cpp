// knotwork-desktop: the game in a window. Takes the same command line as
// knotwork (plus a few window-only options), sets up the platform the same
// way and plays the same session, drawn, heard and played with mouse, touch
// and keys. --headless runs exactly the headless game.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "app/Bootstrap.h"
#include "app/CommandLine.h"
#include "app/DesktopRun.h"
#include "app/HeadlessRun.h"

int main(int argc, char** argv) {
    App::DesktopOptions desktop;
    desktop.ProcessStart = std::chrono::steady_clock::now();
    std::vector<std::string> args(argv + 1, argv + argc);
    if (std::string problem = App::TakeDesktopOptions(args, desktop); !problem.empty()) {
        std::fprintf(stderr, "knotwork-desktop: %s\n", problem.c_str());
        return App::ExitUsage;
    }
    App::ParseResult parsed = App::ParseCommandLine(args);
    if (!parsed.Ok()) {
        std::fprintf(stderr, "knotwork-desktop: %s\n%s%s", parsed.Error.c_str(), App::Usage().c_str(),
                     App::DesktopUsage().c_str());
        return App::ExitUsage;
    }
    const App::Options& opts = parsed.Opts;
    if (opts.Help) {
        std::fputs(App::Usage().c_str(), stdout);
        std::fputs(App::DesktopUsage().c_str(), stdout);
        return App::ExitOk;
    }
    if (opts.Version) {
        std::puts("knotwork-desktop 0.1");
        return App::ExitOk;
    }
    App::BootstrapResult boot = App::Bootstrap(opts, argv[0]);
    if (!boot.Ok()) {
        std::fprintf(stderr, "knotwork-desktop: %s\n", boot.Error.c_str());
        return App::ExitFailure;
    }
    if (opts.Headless) return App::RunHeadless(opts, boot.Where);
    return App::RunDesktop(opts, desktop, boot.Where);
}
