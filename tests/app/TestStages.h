#pragma once
// Small stages for play tests, in the stage file format.

namespace KwTest {

// Red lies with its ends on rods 0 and 1; blue runs from rod 2 to rod 3 across red, so a red
// pair on rod 0 waits until blue is lifted off it.
inline const char* const kCrossed = R"({ "format": "knotwork-stage/1",
  "rods": [ { "position": [-1.1, 0, -1.3] }, { "position": [1.1, 0, -1.3] },
            { "position": [-1.1, 0, 1.3] }, { "position": [0.0, 0, -3.5] } ],
  "ropes": [ { "index": 1, "color": "Red", "ends": [[0, 0], [1, 0]], "length": 2.9, "bow": 1 },
             { "index": 2, "color": "Blue", "ends": [[2, 0], [3, 0]],
               "path": [[-1.0, 0.06, 0.8], [-0.8, 0.06, 0.0], [-0.55, 0.19, -0.95], [-0.4, 0.06, -1.8],
                        [-0.2, 0.06, -2.6], [0.5, 0.06, -2.9], [0.8, 0.06, -3.5], [0.45, 0.06, -4.0]] } ] })";

// Two ropes far apart: red pairs on the front rods, blue on the back ones. Nothing ever waits,
// so every time in these scripts is set by the handles' motions alone.
inline const char* const kTwoPairs = R"({ "format": "knotwork-stage/1",
  "rods": [ { "position": [-1.1, 0, 0] }, { "position": [1.1, 0, 0] },
            { "position": [-1.1, 0, -4.4] }, { "position": [1.1, 0, -4.4] } ],
  "ropes": [ { "index": 1, "color": "Red", "ends": [[0, 0], [1, 0]], "length": 3.0 },
             { "index": 2, "color": "Blue", "ends": [[2, 0], [3, 0]], "length": 3.0 } ] })";

}  // namespace KwTest
