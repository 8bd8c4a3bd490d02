#include "klcutcf/BalloonLayout.h"

#include <algorithm>

namespace klcutcf {

BalloonLayout LayOutBalloon(int cursorX, int cursorY, int textWidth, int textHeight, int areaWidth, int areaHeight) {
  BalloonLayout b;
  int w = std::max(0, textWidth);
  int h = std::max(1, textHeight);
  if (w > areaWidth - 18) w = areaWidth - 19;
  if (h > areaHeight - 41) h = areaHeight - 42;
  w = std::max(0, w);
  h = std::max(1, h);
  // The body is the text grown by 14 to the right and bottom.
  const int bodyWidth = w + 14;
  const int bodyHeight = h + 14;
  b.width = bodyWidth + 2;
  b.height = bodyHeight + 12;
  b.x = cursorX + 2;
  b.y = cursorY + 15;
  if (b.y + b.height > areaHeight) b.y = cursorY - b.height;
  if (b.x + b.width > areaWidth) {
    b.x = cursorX - b.width;
    if (b.x < 0) b.x = (areaWidth - b.width) / 2;
  }
  // The pointer, in window coordinates.
  int px = cursorX - b.x;
  int py = cursorY - b.y;
  int direction = 1;
  if (px <= 0) px = 7;
  if (py <= 0) py = 0;
  if (px >= b.width) {
    px = b.width - 7;
    direction = -1;
  }
  b.bodyLeft = 0;
  b.bodyRight = bodyWidth;
  if (cursorY < b.y + b.height) {
    // The cursor is above the balloon's bottom: the body moves down and
    // the pointer goes up to it.
    b.bodyTop = 10;
    b.bodyBottom = bodyHeight + 10;
    b.tipX = px;
    b.tipY = py;
    b.baseY = b.bodyTop;
  } else {
    b.bodyTop = 0;
    b.bodyBottom = bodyHeight;
    b.tipX = px;
    b.tipY = b.height;
    b.baseY = b.bodyBottom - 2;
  }
  b.baseX1 = px;
  b.baseX2 = px + 14 * direction;
  return b;
}

}  // namespace klcutcf
