#pragma once
// The player's A/B test group, drawn at random on the first run and kept in
// the preferences store ("AB_UseALevel") from then on. True is group A.
#include "framework/BoolAttrValue.h"

class ABTest {
public:
    ABTest();

    BoolAttrValue UseALevel;

    // Seeds the shared random generator with the millisecond of the local
    // time, draws the group as UseALevel's default, then loads UseALevel: a
    // group already stored wins over the draw.
    void Init();
};
