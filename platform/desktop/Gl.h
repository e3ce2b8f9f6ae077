#pragma once
// OpenGL: the one include for GL types and entry points. The desktop build
// reaches OpenGL 3.3 core through libepoxy; the browser build has WebGL2,
// which is OpenGL ES 3.0, and everything the renderer uses exists in both.
#if defined(__EMSCRIPTEN__)
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif
