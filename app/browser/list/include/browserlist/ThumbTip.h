#pragma once
// What the thumbnail tip says about the item under the mouse, and where it
// goes on the screen.

#include <string>
#include <vector>

#include "browserlist/ListGeometry.h"

namespace browserui {

struct TipInput {
  std::string name;          // the label text (".." already replaced)
  std::string description;   // empty when the item has none
  bool showDescription = true;
  bool isFile = true;        // files get a size line
  bool isShellItem = false;  // shell items get neither size nor date
  std::string sizeText;
  std::string dateText;
};

// The description alone when there is one (cut to 76 characters and "...",
// leading line breaks removed); otherwise the name (cut the same way), the
// size of a file and the date.
std::vector<std::string> ThumbTipLines(const TipInput& in);

// The tip's place: the point plus (2, 18); on a single screen moved left
// and up so that it ends inside the screen.
Rect PlaceTip(int pointX, int pointY, int width, int height, const Rect& screen, bool singleScreen);

}  // namespace browserui
