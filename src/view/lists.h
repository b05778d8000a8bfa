// List numbers and bullet kinds.
#pragma once
#include <cstddef>

#include "platform/toolkit/xvt_types.h"

// Numbering kinds and bullet kinds.
constexpr int kListDecimal = 0, kListLowerRoman = 1, kListUpperRoman = 2, kListLowerAlpha = 3,
              kListUpperAlpha = 4;
constexpr int kBulletDisk = 0, kBulletSquare = 1, kBulletCircle = 2, kBulletSquareOutline = 3;

// Writes the label of `number` in `kind` into buf (always terminated when
// size > 0) and returns its width in `font` (0 without a font).
int ListNumberText(XvtFont font, char* buf, size_t size, long number, int kind);
// The bullet kind a TYPE value names (compared without case), else `def`.
int ListBulletType(int def, const char* typeValue);
// The numbering kind a TYPE value names (compared exactly), else `def`.
int ListNumberType(int def, const char* typeValue);

struct Para;
// The nearest LI, DT or DD among the paragraph's ancestors, or null.
Para* ListFindItem(Para* para);
// Whether `para` is reached from `item` by first-child links only.
bool ListIsFirstDescendant(const Para* item, const Para* para);
// The number of the list item holding the paragraph; 1 outside any item.
long ListItemNumber(Para* para);
