#pragma once
// What the wizard adds itself to the file tree of a disc while the
// compiler or the data writer builds it: the archive copies of a video
// disc's photos, and for a PC disc its root files (autorun entries,
// launcher) and its folders (runtime, media).

#include <string>
#include <vector>

#include "platform/WinTypes.h"

namespace kdvdrec {
struct IKdvdFileFolder;
}

namespace wvcd {

// Video disc: the archive folder's tree when one was built (else nothing,
// 0); the result is that of adding the tree.
HRESULT AddArchiveTree(kdvdrec::IKdvdFileFolder* root, const std::string& archiveFolder);

// PC disc: each root file, then each folder tree (empty entries are
// skipped); the results are not checked, 0.
HRESULT AddPCDiscFiles(kdvdrec::IKdvdFileFolder* root, const std::vector<std::string>& rootFiles,
                       const std::vector<std::string>& folders);

// The media files of a PC disc that other computers may not show or play:
// GIF and TIFF pictures and MPEG program or video streams, told by their
// first bytes; files that do not exist are left out.
std::vector<std::string> DoubtfulMedia(const std::vector<std::string>& files);

// The drop-down width of a combo box list: the widest item text and two
// edges and a pixel, and a scroll bar when the list is shorter than its
// items (`listHeight` against `itemsHeight` and two edges); never narrower
// than the control itself.
int DropDownWidth(int widestText, int listHeight, int itemsHeight, int controlWidth, int edgeX, int edgeY,
                  int scrollBarWidth);

}  // namespace wvcd
