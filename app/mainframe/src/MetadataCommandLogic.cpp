/*
 * Maps ranks to dialog choices and command ids, and decides from a MetadataState which metadata
 * commands apply; these are pure functions that keep no state.
 */
#include "mainframe/MetadataCommandLogic.h"

#include "res/Vmb_Res.h"
#include "vmbDesc/CvmbDescList.h"

namespace metacmd {

namespace {
constexpr int kChoiceNone = res::Vmb_Res::RankDialog::LastRank;
constexpr int kChoiceFirst = res::Vmb_Res::RankDialog::FirstRank;
}  // namespace

// Ranks 1 to 3 run upward from kChoiceFirst, so rank 2 gives kChoiceFirst + 1; other values give
// kChoiceNone.
int RankToChoice(int rank) { return rank >= 1 && rank <= 3 ? kChoiceFirst + rank - 1 : kChoiceNone; }

// The inverse of RankToChoice: kChoiceNone and values outside the range give 0.
int ChoiceToRank(int choice) { return choice >= kChoiceFirst && choice < kChoiceNone ? choice - kChoiceFirst + 1 : 0; }

int RankOfCommand(UINT id) {
  switch (id) {
    case kCmdRank1: return 1;
    case kCmdRank2: return 2;
    case kCmdRank3: return 3;
    case kCmdRankNone: return 0;
    // -1 means "not a rank command" and must be kept apart from 0, which is a valid rank here.
    default: return -1;
  }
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
