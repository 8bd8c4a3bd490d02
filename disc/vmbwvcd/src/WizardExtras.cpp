/*
 * Gathers small helpers around a disc. Two functions hand paths to a disc's root folder, one picks
 * out media files by their first bytes, and one computes a drop-down list's width. They share no
 * state and need no order of calls.
 */
#include "wvcd/WizardExtras.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>

#include "kdvdrec/image/ImageTree.h"
#include "platform/RegularFile.h"

namespace wvcd {

HRESULT AddArchiveTree(kdvdrec::IKdvdFileFolder* root, const std::string& archiveFolder) {
  if (!root || archiveFolder.empty()) return 0;
  return root->AddTreeA(archiveFolder.c_str(), nullptr, nullptr, 1, nullptr, nullptr, nullptr);
}

// Blank paths are skipped, and the result is 0 whatever the single adds return.
HRESULT AddPCDiscFiles(kdvdrec::IKdvdFileFolder* root, const std::vector<std::string>& rootFiles,
                       const std::vector<std::string>& folders) {
  if (!root) return 0;
  for (const std::string& file : rootFiles)
    if (!file.empty()) root->AddFileA(file.c_str(), nullptr, nullptr, nullptr, nullptr);
  for (const std::string& folder : folders)
    if (!folder.empty()) root->AddTreeA(folder.c_str(), nullptr, nullptr, 1, nullptr, nullptr, nullptr);
  return 0;
}

std::vector<std::string> DoubtfulMedia(const std::vector<std::string>& files) {
  // The explicit lengths keep the embedded zero bytes; built from a plain literal, the last two
  // views would be empty.
  static constexpr std::array<std::string_view, 5> kSignatures{
      std::string_view("GIF8", 4), std::string_view("II*\0", 4), std::string_view("MM\0*", 4),
      std::string_view("\0\0\1\xBA", 4), std::string_view("\0\0\1\xB3", 4)};
  std::vector<std::string> doubtful;
  for (const std::string& file : files) {
    // Only regular files are looked at: a FIFO would hold the open.
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(platform::OpenRegularFileStream(file.c_str()),
                                                             &std::fclose);
    char head[4] = {};
    // Files that can't be opened or hold fewer than four bytes are passed over, not reported.
    if (!in || std::fread(head, sizeof head, 1, in.get()) != 1) continue;
    const std::string_view first(head, sizeof head);
    if (std::find(kSignatures.begin(), kSignatures.end(), first) != kSignatures.end()) doubtful.push_back(file);
  }
  return doubtful;
}

int DropDownWidth(int widestText, int listHeight, int itemsHeight, int controlWidth, int edgeX, int edgeY,
                  int scrollBarWidth) {
  int width = widestText + 2 * edgeX + 1;
  // With text 100, edges 2 and 2, list height 80 and items 78, 80 < 82 adds a scroll bar of 17:
  // 105 becomes 122.
  if (listHeight < itemsHeight + 2 * edgeY) width += scrollBarWidth;
  return std::max(width, controlWidth);
}

}  // namespace wvcd
