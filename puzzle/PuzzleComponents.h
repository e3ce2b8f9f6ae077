#pragma once
// Makes the puzzle's scene components (and the rope physics glue's) known to templates by type
// name, and names the puzzle's physics layers. Called once by whoever assembles the game and by
// tests; calling it again is harmless.

namespace PuzzleLayers {
inline constexpr int Rod = 8;       // rods' pick colliders (presses)
inline constexpr int Boundary = 9;  // where the playfield ends
inline constexpr int RodBody = 10;  // rods' bodies, which the ropes collide with
}  // namespace PuzzleLayers

void RegisterPuzzleComponents();
