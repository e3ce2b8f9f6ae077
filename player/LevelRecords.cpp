/*
 * Reads and merges per-level records in the preferences store. NoteWin goes through Get, so a
 * damaged record counts as absent and is overwritten by the new win.
 */
#include "player/LevelRecords.h"

#include <algorithm>

#include "platform/Engine.h"
#include "platform/Preferences.h"

namespace LevelRecords {

std::string MovesKey(int level) { return "LevelRecordMoves_" + std::to_string(level); }
std::string ShortestKey(int level) { return "LevelRecordShortest_" + std::to_string(level); }

std::optional<Record> Get(int level) {
    const std::string mk = MovesKey(level);
    if (!Engine::Preferences::HasKey(mk)) return std::nullopt;
    // A text where a number belongs reads as the default, so -1 marks it damaged too.
    const int moves = Engine::Preferences::GetInt(mk, -1);
    // A missing flag reads as 0, a valid value, so the move count alone is enough for a record.
    const int mark = Engine::Preferences::GetInt(ShortestKey(level), 0);
    if (moves < 1 || (mark != 0 && mark != 1)) {
        Engine::Log::Warning("LevelRecords: level " + std::to_string(level) + " record is damaged (" + mk + " " +
                             std::to_string(moves) + ", shortest " + std::to_string(mark) + "); read as none");
        return std::nullopt;
    }
    return Record{moves, mark == 1};
}

Record NoteWin(int level, int moves, int shortest) {
    // Raised to at least 1, since Get would read a smaller stored count as damaged.
    moves = std::max(1, moves);
    const bool matched = shortest > 0 && moves <= shortest;
    Record r{moves, matched};
    // With a shortest solution of 10, a stored 12 without the mark and a win in 10 give 10 with
    // the mark; a later win in 14 changes neither.
    if (const auto old = Get(level)) {
        r.FewestMoves = std::min(old->FewestMoves, moves);
        r.Shortest = old->Shortest || matched;
    }
    Engine::Preferences::SetInt(MovesKey(level), r.FewestMoves);
    Engine::Preferences::SetInt(ShortestKey(level), r.Shortest ? 1 : 0);
    return r;
}

}  // namespace LevelRecords
