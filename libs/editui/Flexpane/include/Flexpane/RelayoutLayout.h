#pragma once
// Where a registered control goes when its owner's client area changes size:
// the twenty layout styles of CRelayoutControl as plain arithmetic, without
// windows. Coordinates are the owner's client coordinates (origin 0, 0).

#include "platform/WinTypes.h"

namespace flexpane {

// Number of layout styles (values 0 .. kLayoutStyleCount - 1).
constexpr int kLayoutStyleCount = 20;

constexpr bool IsLayoutStyle(int style) { return style >= 0 && style < kLayoutStyleCount; }

// Margins as registered: left and top are the control's distance from the
// owner's initial client origin, right and bottom its distance from the
// initial client area's right and bottom edges.
struct Margins {
  LONG left = 0;
  LONG top = 0;
  LONG right = 0;
  LONG bottom = 0;
};

// The control's new rectangle for `style` in a client area of `client`
// (initially `initial`), the control being `control` in size now. False
// (rectangle untouched) for a style outside the table.
bool LayoutRect(int style, const Margins& margins, SIZE client, SIZE initial, SIZE control,
                RECT& out);

// Margins of a control at `rect` inside an initial client area `initial`
// (both in one coordinate system): a right margin below 0 is taken as 0, a
// negative bottom margin is kept.
Margins MeasureMargins(const RECT& rect, const RECT& initial);

// Win32 rectangle difference: `a` minus `b` when the remainder is a single
// rectangle (b covers a whole side of a), else `a` itself; empty when b
// covers a. Answers whether the result is non-empty.
bool SubtractRect(RECT& out, const RECT& a, const RECT& b);

}  // namespace flexpane
