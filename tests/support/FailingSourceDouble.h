#pragma once
// The class ids of the sources of FailingSourceDouble.cpp: one fails in the middle of its
// stream, the other loses the end of its stream.
#include <windows.h>

// {6B1C5A9E-2D1E-4C55-9F0A-3E2B7C1D4A21}
inline constexpr CLSID CLSID_FailingSourceDouble = {0x6b1c5a9e, 0x2d1e, 0x4c55, {0x9f, 0x0a, 0x3e, 0x2b, 0x7c, 0x1d, 0x4a, 0x21}};
inline constexpr char kFailingSourceClassKey[] = "CLSID\\{6B1C5A9E-2D1E-4C55-9F0A-3E2B7C1D4A21}";
// {6B1C5A9E-2D1E-4C55-9F0A-3E2B7C1D4A23}
inline constexpr CLSID CLSID_EndlessSourceDouble = {0x6b1c5a9e, 0x2d1e, 0x4c55, {0x9f, 0x0a, 0x3e, 0x2b, 0x7c, 0x1d, 0x4a, 0x23}};
inline constexpr char kEndlessSourceClassKey[] = "CLSID\\{6B1C5A9E-2D1E-4C55-9F0A-3E2B7C1D4A23}";
