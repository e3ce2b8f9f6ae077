#pragma once
// OpenGL through libepoxy: the one include for GL types and entry points.
#include <epoxy/gl.h>
