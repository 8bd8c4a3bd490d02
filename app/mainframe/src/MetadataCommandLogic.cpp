#include "mainframe/MetadataCommandLogic.h"

#include "browser/FolderModel.h"
#include "res/Vmb_Res.h"
#include "vmbDesc/CvmbDescList.h"

namespace metacmd {

namespace {
constexpr int kChoiceNone = res::Vmb_Res::RankDialog::LastRank;
constexpr int kChoiceFirst = res::Vmb_Res::RankDialog::FirstRank;
}  // namespace

int RankToChoice(int rank) { return rank >= 1 && rank <= 3 ? kChoiceFirst + rank - 1 : kChoiceNone; }

int ChoiceToRank(int choice) { return choice >= kChoiceFirst && choice < kChoiceNone ? choice - kChoiceFirst + 1 : 0; }

int RankOfCommand(UINT id) {
  switch (id) {
    case kCmdRank1: return 1;
    case kCmdRank2: return 2;
    case kCmdRank3: return 3;
    case kCmdRankNone: return 0;
    default: return -1;
  }
}

void ApplyRank(CFolderModel& model, const std::vector<int32_t>& items, int rank, int browseMode,
               const RankWriters& writers) {
  CvmbDescList& list = model.Descriptions();
  const auto descRank = static_cast<emDescRank>(rank);
  for (int32_t index : items) {
    BROWSERITEM* item = model.GetItemAt(index);
    if (!item) continue;
    if (browseMode == kModeSearch || browseMode == kModeAlbum) {
      if (browseMode == kModeSearch && writers.searchResult) writers.searchResult(index, rank);
      const std::string real = writers.realPath ? writers.realPath(index) : std::string();
      if (!real.empty()) {
        if (writers.saveBeside) writers.saveBeside(real, rank);
        if (writers.release) writers.release(real);
      }
      item->nRank = rank;
      continue;
    }
    CvmbDescItem* entry = item->nDescIndex >= 0 ? list.fnGetAt(item->nDescIndex, 0) : nullptr;
    if (entry) {
      entry->fnSetRank(descRank);
    } else {
      item->nDescIndex = list.fnAdd(item->szName, descRank, nullptr);
    }
    item->nRank = rank;
  }
  model.SetDescriptionsDirty();
  model.StoreDescriptions();
}

bool CanEditDescriptions(const MetadataState& s) {
  return s.folderWritable && s.browseMode != kModeZip && s.selectedImages > 0;
}

bool CanEditExif(const MetadataState& s) { return s.folderWritable && s.selectedImages > 0 && s.exifExtension; }

bool CanReportExif(const MetadataState& s) { return s.reportAllowed && s.exifFlag; }

bool CanEditAudioNotes(const MetadataState& s) { return s.folderWritable && s.jpegSelected; }

bool CanAddToAlbum(const MetadataState& s) {
  if (!s.contextPathExists) return false;
  if (s.treeFocused) return s.modelFolderKnown;
  return s.selectedFolders > 0 && !s.firstFolderIsParent;
}

}  // namespace metacmd
