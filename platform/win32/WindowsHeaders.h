#pragma once

// windows.h as every Windows piece of the program includes it: lean, without the min and max
// macros, and without winbase.h's ReplaceFile macro, which would rename the file-system
// interface's method of that name.

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#undef ReplaceFile
