#pragma once
// zlib, for the tests that use it as an independent oracle. Its zconf.h
// defines FAR (empty, a relic of 16-bit compilers), a name the engine's view
// frustum uses for a plane: a test compiled after this one in the same
// translation unit may include that header.
#include <zlib.h>

#undef FAR
