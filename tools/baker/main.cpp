// knotwork-baker: lays a plan out as a stage file (--plan) and/or settles a stage file in the
// rope solver, checks the rest state and writes it into the file.
//   knotwork-baker STAGE_FILE [--out FILE | --in-place] [--loose-contacts]
//   knotwork-baker --plan PLAN.stage --name Stage_NNN [--notes TEXT] --out FILE
// Exit status: 0 baked, 1 rejected (the reasons on standard error), 2 bad input.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/Log.h"
#include "tools/baker/Baker.h"
#include "tools/baker/StageModel.h"
#include "tools/leveltools/StageText.h"

namespace {

// Gives back 2, the bad-input status, so a caller can report and leave in one step with return
// Bad(...).
int Bad(const std::string& message) {
    std::fprintf(stderr, "knotwork-baker: %s\n", message.c_str());
    return 2;
}

// Binary mode keeps the bytes as they are, which matters because main stores a plan's text inside
// the stage file. An empty file comes back as true with an empty string, and the parser that
// follows has to judge it.
bool ReadFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string input, outPath, planPath, name, notes;
    bool inPlace = false, looseContacts = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Steps i past the value so that the loop does not read it as an option or an input. A
        // value that starts with a dash is taken as it stands: "--out --in-place" names an output
        // file called --in-place.
        auto value = [&](std::string& v) {
            if (i + 1 >= argc) return false;
            v = argv[++i];
            return true;
        };
        if (a == "--help" || a == "-h") {
            std::fprintf(stderr,
                         "usage: knotwork-baker STAGE_FILE [--out FILE | --in-place] [--loose-contacts]\n"
                         "       knotwork-baker --plan PLAN.stage --name Stage_NNN [--notes TEXT] --out FILE\n");
            return 0;
        } else if (a == "--out") {
            if (!value(outPath)) return Bad("--out takes a file name");
        } else if (a == "--plan") {
            if (!value(planPath)) return Bad("--plan takes a file name");
        } else if (a == "--name") {
            if (!value(name)) return Bad("--name takes a stage name");
        } else if (a == "--notes") {
            if (!value(notes)) return Bad("--notes takes a text");
        } else if (a == "--in-place") {
            inPlace = true;
        } else if (a == "--loose-contacts") {
            looseContacts = true;
        } else if (!a.empty() && a[0] == '-') {
            return Bad("unknown option " + a);
        } else if (input.empty()) {
            input = a;
        } else {
            return Bad("one stage file at a time");
        }
    }
    // The game's chatter (rope starts, particle counts) is not the baker's business.
    Engine::Log::SetEchoToStderr(false);
    // With the echo off, this sink still brings messages of other levels than Info to the user.
    // They go to standard error because standard output may carry the baked JSON.
    Engine::Log::AddSink([](Engine::LogLevel level, const std::string& text) {
        if (level != Engine::LogLevel::Info)
            std::fprintf(stderr, "[%s] %s\n", Engine::LogLevelName(level), text.c_str());
    });
    nlohmann::json file;
    std::string label;
    if (!planPath.empty()) {
        std::string text;
        if (!ReadFile(planPath, text)) return Bad(planPath + ": cannot be read");
        auto parsed = LevelTools::StageText::Parse(text);
        if (!parsed.Value) return Bad(planPath + ":" + std::to_string(parsed.ErrorLine) + ": " + parsed.Error);
        if (name.empty()) return Bad("--plan needs --name");
        if (outPath.empty()) return Bad("--plan needs --out");
        file = Content::StageModel::LayIn(*parsed.Value, name, notes, {});
        // The plan's own text travels with the stage, comments and layout included, beside the
        // ropes laid from it.
        file["plan"] = text;
        label = planPath;
    } else {
        if (input.empty()) return Bad("no stage file given (see --help)");
        std::string text;
        if (!ReadFile(input, text)) return Bad(input + ": cannot be read");
        try {
            file = nlohmann::json::parse(text);
        } catch (const nlohmann::json::parse_error& e) {
            return Bad(input + ": not valid JSON: " + e.what());
        }
        label = input;
        // In-place baking is plain output to the input's path, and it replaces a name given with
        // --out.
        if (inPlace) outPath = input;
    }
    Knotwork::StageDesc desc;
    std::string error;
    // From here a laid-out plan and a stage file take the same path, so a plan's JSON is parsed
    // back and checked like a file from disk.
    if (!Knotwork::StageTemplate::Parse(file, label, desc, error)) return Bad(error);
    if (desc.Name.empty()) desc.Name = name;
    // A laid-in plan carries no solution yet; the bot records it once proven.
    if (std::string e = Knotwork::StageTemplate::Validate(desc); !e.empty()) return Bad(e);

    Content::BakeOptions options;
    options.CheckContacts = !looseContacts;
    const Content::BakeResult bake = Content::Baker::Bake(desc, options);
    // The description is printed for a rejected bake too, since it is what carries the reasons.
    std::fprintf(stderr, "%s: %s\n", label.c_str(), bake.Describe().c_str());
    if (!bake.Ok) return 1;
    const nlohmann::json stored = Content::Baker::Store(file, bake);
    const std::string out = stored.dump(1) + "\n";
    if (outPath.empty()) {
        std::fputs(out.c_str(), stdout);
        return 0;
    }
    // Opening the file empties it, so this waits until the bake has passed; a rejected in-place
    // bake leaves the old stage untouched. A failed open shows up in the test after the write.
    std::ofstream os(outPath, std::ios::binary);
    os << out;
    if (!os) return Bad(outPath + ": cannot be written");
    return 0;
}
