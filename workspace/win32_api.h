#pragma once

// The Windows API for the *_win.cpp backends only: elsewhere its macros would
// rename our own functions (CreateFile becomes CreateFileA).
#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX // the C++ library for MinGW defines it already
#define NOMINMAX
#endif
#include <windows.h>
