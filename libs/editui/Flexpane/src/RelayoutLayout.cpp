#include "Flexpane/RelayoutLayout.h"

namespace flexpane {

namespace {

// Half of a size change, rounded toward zero (C++ division already is).
constexpr LONG Half(LONG d) { return d / 2; }

}  // namespace

bool LayoutRect(int style, const Margins& m, SIZE client, SIZE initial, SIZE control, RECT& out) {
  const LONG W = client.cx;
  const LONG H = client.cy;
  const LONG dW = W - initial.cx;
  const LONG dH = H - initial.cy;
  const LONG w = control.cx;
  const LONG h = control.cy;
  // Right and bottom edges of the styles that give a control half the change.
  const LONG halfRight = initial.cx + Half(dW) - m.right;
  const LONG halfBottom = initial.cy + Half(dH) - m.bottom;
  RECT r{};
  switch (style) {
    case 0:  // fixed size, top left
      r = {m.left, m.top, m.left + w, m.top + h};
      break;
    case 1:  // fixed size, bottom left
      r = {m.left, H - m.bottom - h, m.left + w, H - m.bottom};
      break;
    case 2:  // fixed size, top right
      r = {W - m.right - w, m.top, W - m.right, m.top + h};
      break;
    case 3:  // fixed size, bottom right
      r = {W - m.right - w, H - m.bottom - h, W - m.right, H - m.bottom};
      break;
    case 4:  // fixed height, across the top
      r = {m.left, m.top, W - m.right, m.top + h};
      break;
    case 5:  // fixed height, across the bottom
      r = {m.left, H - m.bottom - h, W - m.right, H - m.bottom};
      break;
    case 6:  // fixed width, down the left
      r = {m.left, m.top, m.left + w, H - m.bottom};
      break;
    case 7:  // fixed width, down the right
      r = {W - m.right - w, m.top, W - m.right, H - m.bottom};
      break;
    case 8:  // both ways
      r = {m.left, m.top, W - m.right, H - m.bottom};
      break;
    case 9:  // left half of the width change
      r = {m.left, m.top, halfRight, H - m.bottom};
      break;
    case 10:  // right half of the width change
      r = {m.left + Half(dW), m.top, W - m.right, H - m.bottom};
      break;
    case 11:  // top half of the height change
      r = {m.left, m.top, W - m.right, halfBottom};
      break;
    case 12:  // bottom half of the height change
      r = {m.left, m.top + Half(dH), W - m.right, H - m.bottom};
      break;
    case 13:  // half both ways, top left
      r = {m.left, m.top, halfRight, halfBottom};
      break;
    case 14:  // half both ways, top right
      r = {m.left + Half(dW), m.top, W - m.right, halfBottom};
      break;
    case 15:  // half both ways, bottom left
      r = {m.left, m.top + Half(dH), halfRight, H - m.bottom};
      break;
    case 16:  // half both ways, bottom right
      r = {m.left + Half(dW), m.top + Half(dH), W - m.right, H - m.bottom};
      break;
    case 17:  // fixed size, moved down by half the height change
      r.left = m.left;
      r.top = m.top + Half(dH);
      r.right = r.left + w;
      r.bottom = r.top + h;
      break;
    case 18:  // fixed size, moved right by half the width change
      r.left = m.left + Half(dW);
      r.top = m.top;
      r.right = r.left + w;
      r.bottom = r.top + h;
      break;
    case 19:  // fixed size, moved by half of both changes
      r.left = m.left + Half(dW);
      r.top = m.top + Half(dH);
      r.right = r.left + w;
      r.bottom = r.top + h;
      break;
    default:
      return false;
  }
  out = r;
  return true;
}

Margins MeasureMargins(const RECT& rect, const RECT& initial) {
  Margins m;
  m.left = rect.left - initial.left;
  m.top = rect.top - initial.top;
  m.right = initial.right - rect.right;
  if (m.right < 0) m.right = 0;
  m.bottom = initial.bottom - rect.bottom;
  return m;
}

namespace {

bool IsEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

}  // namespace

bool SubtractRect(RECT& out, const RECT& a, const RECT& b) {
  out = a;
  if (IsEmpty(a)) {
    out = {};
    return false;
  }
  if (IsEmpty(b)) return true;
  const bool coversWidth = b.left <= a.left && b.right >= a.right;
  const bool coversHeight = b.top <= a.top && b.bottom >= a.bottom;
  if (coversWidth && coversHeight) {
    out = {};
    return false;
  }
  if (coversWidth) {
    if (b.top <= a.top && b.bottom > a.top) {
      out.top = b.bottom;
    } else if (b.bottom >= a.bottom && b.top < a.bottom) {
      out.bottom = b.top;
    }
  } else if (coversHeight) {
    if (b.left <= a.left && b.right > a.left) {
      out.left = b.right;
    } else if (b.right >= a.right && b.left < a.right) {
      out.right = b.left;
    }
  }
  return !IsEmpty(out);
}

}  // namespace flexpane
