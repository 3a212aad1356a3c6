#pragma once
// The reading order of a control or menu.
#include <cstdint>

enum TBiDiMode : uint8_t { bdLeftToRight, bdRightToLeft, bdRightToLeftNoAlign, bdRightToLeftReadingOnly };
