#pragma once
// Makes the components the game scene is assembled from known to templates by
// type name, beyond those the layers register themselves: the camera framer,
// the ads manager and banner, the analytics wrapper and bootstrap, and the
// vibration pattern player.
void RegisterAppComponents();
