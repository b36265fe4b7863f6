#pragma once
// windows.h, included the one way that every Windows-only file here uses:
// without its min and max macros, which would break std::min and std::max,
// and without the rarely used parts that slow every build.
#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#endif
