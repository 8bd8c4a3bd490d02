/*
 * Decides from the order pane's slides, selection and focus which commands are available, and
 * holds a few small operations on the show. The availability checks only read the model; what it
 * cannot tell, such as whether a file is a picture or an audio device is present, is asked through
 * the callbacks in CommandQueries. ReverseSlides is the one function here that changes the model.
 * For the panorama start, a path list is encoded, written to a file, and that file is named in the
 * argument list.
 */
#include "slideshow/CommandRules.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "appcore/FileKinds.h"
#include "platform/AtomicFile.h"
#include "slideshow/OrderPaneModel.h"

namespace slideshow {

namespace {

bool AnySlide(const COrderPaneModel& model, const std::function<bool(const SLIDEENTRY&)>& test) {
  return std::any_of(model.Slides().begin(), model.Slides().end(), test);
}

// The focused slide when it is the only selected one.
const SLIDEENTRY* SoleFocused(const COrderPaneModel& model) {
  // The focused index is checked against both ends before it is used, so an empty show or a focus
  // on nothing gives null.
  const int focused = model.FocusedIndex();
  if (model.GetSelectedCount() != 1 || focused < 0 || focused >= model.GetSlideCount()) return nullptr;
  return &model.Slides()[size_t(focused)];
}

// An unset callback counts as no, so a command that depends on it stays disabled.
bool Ask(const std::function<bool()>& query) { return query && query(); }

// A dot before the last slash belongs to a folder name: "/a.mid/song" is no MIDI name,
// "/a/song.Mid" is one.
bool IsMidiName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
  std::string ext = path.substr(dot + 1);
  // toupper is undefined for negative values, so bytes above 127 have to be made unsigned first.
  for (char& ch : ext) ch = char(std::toupper(static_cast<unsigned char>(ch)));
  return ext == "MID" || ext == "MIDI";
}

}  // namespace

bool IsCommandEnabled(const COrderPaneModel& model, UINT id, const CommandQueries& queries) {
  const int count = model.GetSlideCount();
  const int selected = model.GetSelectedCount();
  switch (id) {
    case kCmdSave:
    case kCmdPlay:
    case kCmdSaveAs:
    case kCmdUploadImages:
    case kCmdSaveWithMedia:
    case kCmdRefreshPreviews:
    case kCmdInstallScreenSaver:
    case kCmdDuplicateSelected:
      return count > 0;
    case kCmdEmailWebAlbum:
    case kCmdWritePCDisc:
    case kCmdWriteVideoDisc:
    case kCmdToolbarShow:
    case kCmdRenderToVideo:
      // A show of nothing but sounds and blank slides does not enable these.
      return AnySlide(model, [](const SLIDEENTRY& s) { return s.nKind == kSlidePicture || s.nKind == kSlideVideo; });
    case kCmdDeleteSelected:
      return selected > 0;
    case kCmdPickMovePosition:
      // With a single slide there is no other position to move to.
      return selected > 0 && count >= 2;
    case kCmdRotateClockwise:
    case kCmdRotateCounterClockwise:
      return AnySlide(model, [&](const SLIDEENTRY& s) {
        // The file itself is asked about rather than nKind, and one selected picture file is
        // enough.
        return s.bSelected && queries.isPictureFile && queries.isPictureFile(s.strPath);
      });
    case kCmdLocateInBrowser: {
      const SLIDEENTRY* s = SoleFocused(model);
      return s && !s->bBlank && !s->bUnavailable;
    }
    case kCmdSlideProperties:
      return selected > 0 && AnySlide(model, [](const SLIDEENTRY& s) { return s.bSelected && s.nKind == kSlidePicture; });
    case kCmdPlayNarration: {
      const SLIDEENTRY* s = SoleFocused(model);
      // The slide must also last as long as its narration; one with a fixed or default duration
      // leaves the command disabled.
      return s && s->nKind == kSlidePicture && s->bNarration && s->nDuration == kDurationNarration &&
             Ask(queries.hasAudioDevice);
    }
    case kCmdRecordNarration: {
      const SLIDEENTRY* s = SoleFocused(model);
      return s && s->nKind == kSlidePicture && Ask(queries.canRecordAudio);
    }
    case kCmdSendToPanorama:
      return IsSendToPanoramaEnabled(model);
    default:
      // Ids without a rule above are enabled, so a new command that needs a condition must get its
      // own case.
      return true;
  }
}

bool IsSendToPanoramaEnabled(const COrderPaneModel& model) {
  return AnySlide(model, [](const SLIDEENTRY& s) { return s.nKind == kSlidePicture && !s.bUnavailable; });
}

bool IsAddFromBrowserEnabled(const COrderPaneModel& model, const std::vector<BrowserItem>& selection,
                             bool insideArchive) {
  if (insideArchive) return false;
  // Sounds count only while a slide is selected; pictures, videos and slideshow files do not need
  // one.
  const bool soundsWelcome = model.GetSlideCount() > 0 && model.GetSelectedCount() > 0;
  return std::any_of(selection.begin(), selection.end(), [&](const BrowserItem& item) {
    if (IsMidiName(item.name)) return false;
    // A shortcut has a name of its own, so its target is tested for MIDI as well.
    if ((item.flags & appcore::FILEKIND_F_SHORTCUT) && IsMidiName(item.target)) return false;
    if (item.flags & appcore::FILEKIND_F_EDITOR_OBJECT) return false;
    if (item.raw) return false;
    return item.kind == appcore::FILEKIND_IMAGE || item.kind == appcore::FILEKIND_VIDEO ||
           (item.flags & appcore::FILEKIND_F_SLIDESHOW) || (item.kind == appcore::FILEKIND_AUDIO && soundsWelcome);
  });
}

// With one slide selected and the focus at 2 the result is 3, right behind it; otherwise new
// slides go to the end.
int InsertionPosition(const COrderPaneModel& model) {
  if (model.GetSelectedCount() == 1 && model.FocusedIndex() >= 0) return model.FocusedIndex() + 1;
  return model.GetSlideCount();
}

int32_t TurnRotation(int32_t code, bool clockwise) {
  // Clockwise: upright, a quarter right, half, a quarter left, upright.
  static constexpr int32_t kRight[4] = {kRotateClockwise, kRotateNone, kRotateHalf, kRotateCounterClockwise};
  // The inverse of kRight: a turn one way and then the other gives the first code back. Both
  // tables are indexed by the current code, hence the range check below.
  static constexpr int32_t kLeft[4] = {kRotateCounterClockwise, kRotateHalf, kRotateNone, kRotateClockwise};
  if (code < 0 || code > 3) code = kRotateNone;
  return clockwise ? kRight[code] : kLeft[code];
}

// Whole slide records change places, so selection marks travel with their slides. With five slides
// 0 and 4, then 1 and 3 are swapped, and the middle one stays.
void ReverseSlides(COrderPaneModel& model) {
  const int count = model.GetSlideCount();
  for (int i = 0; i < count / 2; ++i) std::swap(model.Slide(i), model.Slide(count - 1 - i));
}

// The count comes first as four bytes, lowest byte first, then each path with a closing zero. The
// paths "/a" and "/b" give 2 0 0 0, then "/a" 0 "/b" 0, ten bytes in all.
std::vector<uint8_t> EncodeImageFileList(const std::vector<std::string>& paths) {
  const auto count = uint32_t(paths.size());
  std::vector<uint8_t> bytes = {uint8_t(count), uint8_t(count >> 8), uint8_t(count >> 16), uint8_t(count >> 24)};
  for (const std::string& path : paths) {
    bytes.insert(bytes.end(), path.begin(), path.end());
    bytes.push_back(0);
  }
  return bytes;
}

bool WriteImageFileList(const std::filesystem::path& file, const std::vector<std::string>& paths) {
  const std::vector<uint8_t> bytes = EncodeImageFileList(paths);
  platform::AtomicFileWriter writer;
  std::error_code ec;
  writer.SetFlush(false);  // made again for every start
  // The chain stops at the first failure, so Commit is reached only after the whole list was
  // written.
  return writer.Open(file, ec) && writer.Write(bytes.data(), bytes.size()) && writer.Commit(ec);
}

std::vector<std::string> PanoramaArguments(const std::string& program, const std::string& listFile) {
  return {program, "/VM", "/N", listFile};
}

}  // namespace slideshow
