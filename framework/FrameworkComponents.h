#pragma once
// Makes the framework's scene components known to templates by type name.
// Called once by whoever assembles the game (and by tests); calling it again
// is harmless.

void RegisterFrameworkComponents();
