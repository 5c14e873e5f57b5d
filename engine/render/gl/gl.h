#pragma once
// The OpenGL 3.3 core entry points, linked directly from the system's libGL (GLVND exports every
// core function). Include this instead of <GL/gl.h> in the renderer.
#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/gl.h>
#include <GL/glext.h>
