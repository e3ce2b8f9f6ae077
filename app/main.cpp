// knotwork: the game's entry point. Parses the command line, sets up the
// platform and runs the game headless (the desktop window is its own front
// end on top of the same core).
#include <cstdio>
#include <string>
#include <vector>

#include "app/Bootstrap.h"
#include "app/CommandLine.h"
#include "player/Game.h"
#include "player/LevelManager.h"
#include "player/User.h"
#include "platform/Log.h"
#include "platform/Preferences.h"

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

    App::BootstrapResult boot = App::Bootstrap(opts, argv[0]);
    if (!boot.Ok()) {
        std::fprintf(stderr, "knotwork: %s\n", boot.Error.c_str());
        return App::ExitFailure;
    }

    if (auto err = GGame::Game::LevelManager().Init()) {
        std::fprintf(stderr, "knotwork: %s\n", err->Describe().c_str());
        return LevelTableError::ExitStatus;
    }
    User& user = GGame::Game::User();
    user.Init();
    Engine::Preferences::Flush();

    std::printf("knotwork: resources %s, data %s\n", boot.Where.ResourcesRoot.string().c_str(),
                boot.Where.Durable ? boot.Where.DataDir.string().c_str() : "(memory only)");
    std::printf("knotwork: level table with %zu rows; the player is on level %d (stage %03d)\n",
                GGame::Game::LevelManager().StageList.size(), user.LevelNum(),
                GGame::Game::LevelManager().GetLevelIdx(user.LevelNum()) + 1);
    return App::ExitOk;
}
