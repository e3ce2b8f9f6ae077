#pragma once
// Makes the screens and widgets known to templates by type name, and the
// methods their buttons and animator ends call known as UI actions
// ("GameScreen.OnClickReset", ...). Also registers the engine's UI
// components and the framework's, which every screen file uses. Call once
// at start-up before any screen is loaded; calling it again is harmless.
void RegisterScreenComponents();
