// knotwork: the game's entry point. Parses the command line, sets up the
// platform and runs the game headless; the desktop window (knotwork-desktop)
// drives the same session with a view on top.
#include <cstdio>
#include <string>
#include <vector>

#include "app/Bootstrap.h"
#include "app/CommandLine.h"
#include "app/HeadlessRun.h"
#include "platform/Log.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    App::ParseResult parsed = App::ParseCommandLine(args);
    if (!parsed.Ok()) {
        std::fprintf(stderr, "knotwork: %s\n%s", parsed.Error.c_str(), App::Usage().c_str());
        return App::ExitUsage;
    }
    const App::Options& opts = parsed.Opts;
    if (opts.Help) {
        std::fputs(App::Usage().c_str(), stdout);
        return App::ExitOk;
    }
    if (opts.Version) {
        std::puts("knotwork 0.1");
        return App::ExitOk;
    }
    // The log goes to stderr; a trace on stdout stays clean JSON lines.
    App::BootstrapResult boot = App::Bootstrap(opts, argv[0]);
    if (!boot.Ok()) {
        std::fprintf(stderr, "knotwork: %s\n", boot.Error.c_str());
        return App::ExitFailure;
    }
    return App::RunHeadless(opts, boot.Where);
}
