#pragma once
// Which of the game's play aids are on: undo, hints, level select, the daily stage and keyboard
// play. Read from the "playAids" section of the settings file (resource "settings"), so a studio
// can switch any of them off without a new build. A missing section or key means on; a key that
// is not true or false is reported on the log and taken as on.
#include <string>
#include <string_view>

class PlayAidSettings {
public:
    bool Undo = true;
    bool Hint = true;
    bool LevelSelect = true;
    bool Daily = true;
    bool Keyboard = true;

    // The settings resource, read once per process and kept.
    static const PlayAidSettings& Current();
    // The same from given text; what was wrong (if anything) in `error`, the rest still read.
    static PlayAidSettings Parse(std::string_view json, std::string& error);
    // Forgets the kept settings, so the next Current() reads the resource again (tests).
    static void Reload();
    // Keeps the given switches in place of the file's until the next Reload() (tests).
    static void Use(const PlayAidSettings& settings);
    // What a refused command says when the aid behind `key` (as in the file: "undo", "hint",
    // "levelSelect", "keyboard", "daily") is switched off.
    static std::string SwitchedOff(std::string_view key);
};
