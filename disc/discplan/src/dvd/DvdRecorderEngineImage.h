#pragma once
// The engine's writer with a changed disc: a copy of an image the recorder
// closed, its file systems built anew around the same title data, with the
// caller's files and volume label. The navigation files are read back from
// the closed image; the title data is copied and never moved, so every
// address the navigation holds stays true.

#include <string>

#include "burnhub/BurnInterfaces.h"
#include "kdvdrec/image/ImageTree.h"

namespace discplan {

struct DvdImageRewrite {
  std::string source;      // the image the recorder closed
  std::string target;      // the image to write (replaced)
  std::string workFolder;  // holds the menu VOB while the image is built
  kdvdrec::CImageEntry* root = nullptr;  // the tree with the caller's files
  std::string label;
  burnhub::IKdvdProgress* progress = nullptr;
};

// E_FAIL when the source is not a closed DVD-Video image of the recorder;
// KDVD_E_NAVTOOLARGE when the tree's records do not fit in front of the
// title data; E_INVALIDARG for a target that is the source. A failed write
// leaves no target.
HRESULT RewriteDvdImage(const DvdImageRewrite& job);

// Whether the tree holds anything besides the fixed DVD folders and files.
bool HoldsCallerEntries(const kdvdrec::CImageFolder& folder);

}  // namespace discplan
