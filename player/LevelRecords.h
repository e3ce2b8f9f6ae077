#pragma once
// The player's best result on each level won: the fewest moves it was won in and whether that
// matched the stage's shortest known solution. Kept in the preferences store, two entries a
// level ("LevelRecordMoves_N", "LevelRecordShortest_N"), beside the profile rather than in it so
// that an old profile reads as "no records yet" and a damaged entry costs only its own level.
#include <optional>
#include <string>

namespace LevelRecords {

struct Record {
    int FewestMoves = 0;    // 1 or more
    bool Shortest = false;  // FewestMoves is no more than the stage's shortest solution
};

std::string MovesKey(int level);
std::string ShortestKey(int level);

// The stored record of a level, or nothing (never won, or its entries are damaged: a count
// below 1 or a flag other than 0/1 is named on the log and read as no record, so the next win
// writes a sound one).
std::optional<Record> Get(int level);

// A win of `level` in `moves` moves on a stage whose shortest known solution is `shortest`
// moves (0: unknown). Keeps the fewer moves; a win that matched the shortest solution keeps
// the mark even if a later win took more. Returns the record now stored.
Record NoteWin(int level, int moves, int shortest);

}  // namespace LevelRecords
