#pragma once
// In the browser GL is WebGL 2, which speaks OpenGL ES 3.0; Emscripten links its functions
// directly, so there is nothing to load.
#include <GLES3/gl3.h>
