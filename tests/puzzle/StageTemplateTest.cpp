// The stage file checks: every broken stage is rejected with its file and the reason.
#include <gtest/gtest.h>

#include "puzzle/StageTemplate.h"

namespace {

using nlohmann::json;

// The base stage that each broken case alters. An end is written as [rod, slot], so rod 1 holds
// Red in slot 0 with Blue above it in slot 1. The solution "1>2" takes Blue to its other end on
// rod 2, and "1>0" then takes the uncovered Red to rod 0.
json Good() {
    return json::parse(R"({
      "format": "knotwork-stage/1",
      "rods": [ { "position": [-1.1, 0, 0] }, { "position": [1.1, 0, 0] }, { "position": [0, 0, 2] } ],
      "ropes": [ { "index": 1, "color": "Red", "ends": [[0, 0], [1, 0]], "length": 3.0 },
                 { "index": 2, "color": "Blue", "ends": [[1, 1], [2, 0]], "length": 3.0 } ],
      "solution": ["1>2", "1>0"]
    })");
}

// Runs both stages of checking and returns the first message. Validate sees only descriptions that
// parsed, and an empty result means the stage passed.
std::string Check(const json& j) {
    Knotwork::StageDesc d;
    std::string error;
    if (!Knotwork::StageTemplate::Parse(j, "Stage_X.json", d, error)) return error;
    return Knotwork::StageTemplate::Validate(d);
}

TEST(StageTemplate, AGoodStagePasses) { EXPECT_EQ(Check(Good()), ""); }

TEST(StageTemplate, BrokenStagesAreRejectedWithFileAndReason) {
    struct Case {
        const char* Name;
        std::function<void(json&)> Break;
        const char* Reason;  // part of the message
    } cases[] = {
        {"handle position off every rod",
         [](json& j) {
             // Rod 0 stands at x = -1.1, so this end is 0.2 to the side of it.
             j["ropes"][0]["ends"][0] = {{"position", {-0.9, 0.16, 0}}};
         },
         "is not above a rod"},
        {"handle position between slots",
         [](json& j) {
             // The end is exactly over rod 0, which leaves its height as the only thing wrong.
             j["ropes"][0]["ends"][0] = {{"position", {-1.1, 0.3, 0}}};
         },
         "sits in none of its slots"},
        {"end names a rod that does not exist",
         [](json& j) {
             j["ropes"][0]["ends"][0] = {7, 0};
         },
         "not above a rod"},
        {"four handles on a rod",
         [](json& j) {
             j["rods"][1]["slots"] = {0.16, 0.48, 0.8, 1.1};
         },
         "1 to 3 slots"},
        {"two ropes with one RopeIndex", [](json& j) { j["ropes"][1]["index"] = 1; }, "two ropes carry RopeIndex 1"},
        {"a rope with one end",
         [](json& j) {
             j["ropes"][0]["ends"] = {{0, 0}};
         },
         "exactly two ends"},
        {"a rope with three ends",
         [](json& j) {
             j["ropes"][0]["ends"] = {{0, 0}, {1, 0}, {2, 1}};
         },
         "exactly two ends"},
        {"two ends in one slot",
         [](json& j) {
             // Moves Blue's first end into slot 0 of rod 1, where Red's second end already sits.
             j["ropes"][1]["ends"][0] = {1, 0};
         },
         "already holds an end"},
        {"a gap under a handle",
         [](json& j) {
             // Rod 2 holds nothing else, so an end in slot 1 leaves slot 0 empty beneath it.
             j["ropes"][1]["ends"][1] = {2, 1};
         },
         "filled over an empty slot"},
        {"both ends on one rod",
         [](json& j) {
             // This also empties slot 0 below Blue on rod 1, yet the message must still name the
             // shared rod.
             j["ropes"][0]["ends"][1] = {0, 1};
         },
         "both ends start on rod 0"},
        {"rope shorter than its span", [](json& j) { j["ropes"][0]["length"] = 2.0; }, "would start stretched"},
        {"unknown colour", [](json& j) { j["ropes"][0]["color"] = "Green"; }, "color"},
        {"resolution too low", [](json& j) { j["ropes"][0]["resolution"] = 2; }, "farther apart than a rope diameter"},
        {"no ropes",
         [](json& j) {
             j["ropes"] = json::array();
             // The recorded moves refer to ropes that are now gone, so they are dropped to leave
             // the empty rope list as the fault.
             j.erase("solution");
         },
         "never be won"},
        {"one rod", [](json& j) { j["rods"] = {j["rods"][0]}; }, "there is no rod 1"},
        {"rods on top of each other",
         [](json& j) {
             // Puts rod 2 about 0.22 from rod 0, which stands at (-1.1, 0).
             j["rods"][2]["position"] = {-1.0, 0, 0.2};
         },
         "at least 1 apart"},
        {"misspelt field", [](json& j) { j["ropes"][0]["lenght"] = 3.0; }, "unknown field"},
        {"wrong format", [](json& j) { j["format"] = "stage/2"; }, "format"},
        {"NaN-free numbers only",
         [](json& j) {
             j["rods"][0]["position"] = {"a", 0, 0};
         },
         "finite number"},
        {"a number beyond a float",
         [](json& j) {
             // 1e39 fits a double but exceeds the largest float, about 3.4e38, so the value must
             // be checked before it is narrowed.
             j["rods"][0]["position"] = {1e39, 0, 0};
         },
         "too large for a float"},
        {"a baked position beyond a float",
         [](json& j) {
             // The first and last positions are valid, so the message has to point at index 1.
             j["ropes"][0]["state"] = {{"Positions", {{-1.1, 0.16, 0}, {1e39, 0.5, 0}, {1.1, 0.16, 0}}}};
         },
         "ropes[0].state: Positions[1]"},
        {"more ropes than the solver holds",
         [](json& j) {
             // The copies also repeat RopeIndex 1, so the limit has to be reported ahead of the
             // duplicate.
             for (int i = 0; i < Knotwork::StageTemplate::MaxRopes(); ++i) j["ropes"].push_back(j["ropes"][0]);
         },
         "the rope solver holds at most 64"},
        {"more rods than a stage may have",
         [](json& j) {
             // The added rods stand exactly 1 apart and well away from the others, so the spacing
             // rule holds and the count is what fails.
             for (int i = 0; i < Knotwork::StageTemplate::MaxRods; ++i) j["rods"].push_back({{"position", {i, 0, 5}}});
         },
         "a stage has at most 64"},
        {"solution through a full rod",
         [](json& j) {
             // Rod 0 starts with one end. The first two moves bring it to three, so the third
             // finds it full.
             j["solution"] = {"1>0", "2>0", "1>0"};
         },
         "rod 0 is full then"},
        {"solution that does not win", [](json& j) { j["solution"] = {"1>2"}; }, "does not pair every rope"},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh copy, so one breakage cannot carry over into the next.
        json j = Good();
        c.Break(j);
        const std::string msg = Check(j);
        EXPECT_NE(msg.find("Stage_X.json"), std::string::npos) << c.Name << ": " << msg;
        EXPECT_NE(msg.find(c.Reason), std::string::npos) << c.Name << ": " << msg;
    }
}

TEST(StageTemplate, PositionEndsResolveToTheirSlot) {
    json j = Good();
    // Slightly off rod 1's centre at (1.1, 0), by about 0.04, so a small offset must still resolve
    // to that rod.
    j["ropes"][1]["ends"][0] = {{"position", {1.13, 0.5, 0.02}}};
    Knotwork::StageDesc d;
    std::string error;
    ASSERT_TRUE(Knotwork::StageTemplate::Parse(j, "Stage_X.json", d, error)) << error;
    EXPECT_EQ(d.Ropes[1].Ends[0].Rod, 1);
    EXPECT_EQ(d.Ropes[1].Ends[0].Slot, 1);
}

TEST(StageTemplate, ResourcePathsAreThreeDigitsFromOne) {
    // The argument counts from 0 and the file number from 1, so 0 gives 001 and 49 gives 050.
    EXPECT_EQ(Knotwork::StageTemplate::ResourcePathOf(0), "Stages/Stage_001");
    EXPECT_EQ(Knotwork::StageTemplate::ResourcePathOf(49), "Stages/Stage_050");
}

}  // namespace
