#pragma once
// Marks an int field as a layer mask, so that tools showing component fields
// can offer a layer picker. It has no effect while the game runs.

struct LayerMaskAttribute {};
