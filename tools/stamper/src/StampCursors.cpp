/*
 * Turns two character pictures into mouse pointers: Draw translates the characters into colour and
 * opacity, and GetStampCursor builds both pointers on its first call and hands out references to
 * them from then on.
 */
#include "stamper/StampCursors.h"

#include <wx/image.h>

#include <array>
#include <cstring>

namespace stamper {

namespace {

// 16 by 16: '#' black, '.' white, anything else see-through.
using Picture = std::array<const char*, 16>;

constexpr Picture kPlace = {
    "      .#.       ",
    "      .#.       ",
    "      .#.       ",
    "      .#.       ",
    "      .#.       ",
    "      .#.       ",
    "...... . ...... ",
    "######   ###### ",
    "...... . ...... ",
    "      .#. ......",
    "      .#. ######",
    "      .#. ..##..",
    "      .#.   ##  ",
    "      .#.   ##  ",
    "            ##  ",
    "            ..  ",
};

constexpr Picture kGrab = {
    "       ##       ",
    "   ## #..###    ",
    "  #..##..#..#   ",
    "  #..##..#..# # ",
    "   #..#..#..##.#",
    "   #..#..#..#..#",
    " ## #.......#..#",
    "#..##..........#",
    "#...#.........# ",
    " #............# ",
    "  #...........# ",
    "  #..........#  ",
    "   #.........#  ",
    "    #.......#   ",
    "     #......#   ",
    "     #......#   ",
};

wxCursor Draw(const Picture& rows, int hotX, int hotY) {
  wxImage image(16, 16);
  image.InitAlpha();
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      // A row shorter than 16 characters is filled up with see-through pixels, so the length is
      // tested before the character is read.
      const char c = x < int(std::strlen(rows[size_t(y)])) ? rows[size_t(y)][x] : ' ';
      const unsigned char v = c == '#' ? 0 : 255;
      image.SetRGB(x, y, v, v, v);
      image.SetAlpha(x, y, c == '#' || c == '.' ? 255 : 0);
    }
  // The hot spot travels as image options, which must be set before the cursor is made from the
  // image.
  image.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_X, hotX);
  image.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_Y, hotY);
  return wxCursor(image);
}

}  // namespace

const wxCursor& GetStampCursor(StampCursor which) {
  // Built on first use rather than at load time, because images and cursors need a running
  // toolkit. Column 7, row 7 is the gap where the cross's arms meet.
  static const wxCursor place = Draw(kPlace, 7, 7);
  static const wxCursor grab = Draw(kGrab, 8, 8);
  return which == StampCursor::Place ? place : grab;
}

}  // namespace stamper
