#pragma once
// Makes the UI components known to templates by their type names. The app
// calls this once at start-up, before it loads any screen; calling it again
// is harmless.
namespace Engine {
void RegisterUIComponents();
}  // namespace Engine
