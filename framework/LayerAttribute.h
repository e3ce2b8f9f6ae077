#pragma once
// Marks an int field as a layer index, so that tools showing component fields
// can offer layer names. It has no effect while the game runs.

struct LayerAttribute {};
