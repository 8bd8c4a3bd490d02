/*
 * Answers questions about the browse commands from the values passed in: which command is enabled
 * or checked, what an id stands for, and how file names are built. CommandStateOf is the centre:
 * it judges a CommandFacts snapshot and turns to the sort, kind and size lookups for ids without a
 * case of their own. An empty optional or 0 means that the id does not belong to the group asked
 * about. StepHistory alone changes an object it is given, as it drops history entries that fail
 * its folder test.
 */
#include "mainframe/BrowseCommandRules.h"

#include <algorithm>
#include <cstdio>

#include "browser/SortKeys.h"
#include "files/PathUtils.h"
#include "notify/BrowseHistory.h"

namespace browsecmd {

namespace {

// Indexed by the id minus kThumbSizeFirst, so order and length must match the ids below
// kThumbSizeCustom; a longer id range would read past the end.
constexpr int kSquareSizes[] = {64, 80, 96, 128, 160, 192, 256};  // 10213 to 10219
constexpr size_t kPathBuffer = 260;
constexpr DWORD kCanCopy = 1;
constexpr DWORD kCanMove = 2;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsParent(const ItemFacts& item) { return item.name == ".."; }

}  // namespace

// Splits the path and drops the digits at the end of the base: "/a/img012.jpg" gives the folder
// "/a/", the prefix "img" and the extension ".jpg". A name made of digits alone leaves an empty
// prefix.
SeriesPattern NumberedSeriesPattern(std::string_view path) {
  std::string_view base = path;
  SeriesPattern out;
  // The extension starts at the last '.', unless that is the first
  // character (then the whole path is the base).
  const size_t dot = path.rfind('.');
  const size_t slash = path.rfind('/');
  // A dot inside a folder's name, as in "/a.b/c", or one that leads the file name, as in "/a/.x",
  // starts no extension.
  if (dot != std::string_view::npos && dot > 0 && (slash == std::string_view::npos || dot > slash + 1)) {
    base = path.substr(0, dot);
    out.extension = std::string(path.substr(dot));
  }
  while (!base.empty() && IsDigit(base.back())) base.remove_suffix(1);
  const size_t cut = base.rfind('/');
  if (cut == std::string_view::npos) {
    out.prefix = std::string(base);
  } else {
    out.folder = std::string(base.substr(0, cut + 1));
    out.prefix = std::string(base.substr(cut + 1));
  }
  return out;
}

bool IsSeriesMember(std::string_view name, const SeriesPattern& pattern) {
  // Demands at least one character between prefix and extension and keeps the two from
  // overlapping: "img.jpg" has 7 characters, 3 + 4, and is no member of the series "img", ".jpg".
  if (name.size() <= pattern.prefix.size() + pattern.extension.size()) return false;
  if (name.substr(0, pattern.prefix.size()) != pattern.prefix) return false;
  if (name.substr(name.size() - pattern.extension.size()) != pattern.extension) return false;
  const std::string_view middle =
      name.substr(pattern.prefix.size(), name.size() - pattern.prefix.size() - pattern.extension.size());
  return std::all_of(middle.begin(), middle.end(), IsDigit);
}

std::optional<ThumbSize> ThumbSizeOfCommand(UINT id, ThumbSize custom) {
  if (id == kThumbSizeCustom) return custom;
  if (id < kThumbSizeFirst || id >= kThumbSizeCustom) return std::nullopt;
  const int side = kSquareSizes[id - kThumbSizeFirst];
  return ThumbSize{side, side};
}

// The fixed squares are tried before the custom size, so with both at 96 x 96 the mark goes to
// kThumbSizeFirst + 2. The result 0 means that no item fits the current size.
UINT MarkedThumbSize(ThumbSize current, ThumbSize custom) {
  if (current.width == current.height) {
    for (size_t i = 0; i < std::size(kSquareSizes); ++i) {
      if (kSquareSizes[i] == current.width) return kThumbSizeFirst + static_cast<UINT>(i);
    }
  }
  return current == custom ? kThumbSizeCustom : 0;
}

std::string CustomThumbSizeText(ThumbSize custom) {
  const std::string size = std::to_string(custom.width) + " x " + std::to_string(custom.height);
  // The same size as a fixed item would read as the same item twice.
  if (custom.width == custom.height &&
      std::find(std::begin(kSquareSizes), std::end(kSquareSizes), custom.width) != std::end(kSquareSizes))
    return "Custom (" + size + ")";
  return size;
}

// Tests the neighbouring entry before moving, so the history only ever moves to an entry that
// passed as a folder. Entries that fail are removed on the way, and an empty text means none was
// left in that direction.
std::string StepHistory(CBrowseHistory& history, bool forward,
                        const std::function<bool(const std::string&)>& isFolder) {
  for (;;) {
    if (forward ? !history.CanGoForward() : !history.CanGoBack()) return {};
    const size_t next = static_cast<size_t>(history.Current() + (forward ? 1 : -1));
    if (isFolder(history.Entries()[next])) return forward ? history.Forward() : history.Back();
    // The next round asks for Current() again, because a removal can shift the places of the
    // entries.
    history.Remove(next);
  }
}

// Zeros fill the number up to the width taken from the count, which keeps names in frame order
// when sorted as text: at width 3, frame 7 ends in "_007".
std::string FrameFileName(const std::string& basePath, int number, int count, const std::string& extension) {
  char digits[32];
  std::snprintf(digits, sizeof digits, "%0*d", files::CountDigits(count), number);
  return basePath + "_" + digits + extension;
}

bool FrameNamesFit(const std::string& basePath, int count) {
  return basePath.size() + static_cast<size_t>(files::CountDigits(count)) <= kPathBuffer;
}

std::string VoiceNoteFileName(const std::string& picturePath) {
  std::string base;
  files::SplitFileExtension(picturePath, nullptr, &base);
  return base + ".WAV";
}

// Text made only of blanks gives an empty text. Only spaces and tabs count as blanks, so line ends
// stay.
std::string TrimBlanks(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(" \t");
  return std::string(text.substr(first, last - first + 1));
}

// Removes the blanks after a '/' or ':', so "/a/ b" becomes "/a/b"; blanks within a name or before
// a separator stay, as in "a b /c".
std::string TidyFolderText(std::string_view text) {
  std::string tidy = TrimBlanks(text);
  std::string out;
  out.reserve(tidy.size());
  bool afterSeparator = false;
  for (char c : tidy) {
    // Skipping leaves afterSeparator set, so a run of several blanks goes as a whole.
    if (afterSeparator && (c == ' ' || c == '\t')) continue;
    afterSeparator = c == '/' || c == ':';
    out.push_back(c);
  }
  return out;
}

// Angles run clockwise, which makes a turn to the left 270. The preview commands give the same
// turns as the plain ones and differ in the last field alone.
std::optional<TurnOperation> TurnOperationOf(UINT id) {
  switch (id) {
    case kRotateLeft: return TurnOperation{false, 270, false, true};
    case kRotateRight: return TurnOperation{false, 90, false, true};
    case kRotateHalf: return TurnOperation{false, 180, false, true};
    case kPreviewRotateLeft: return TurnOperation{false, 270, false, false};
    case kPreviewRotateRight: return TurnOperation{false, 90, false, false};
    case kPreviewRotateHalf: return TurnOperation{false, 180, false, false};
    case kFlipVertical: return TurnOperation{true, 0, true, true};
    case kMirror: return TurnOperation{true, 0, false, true};
    default: return std::nullopt;
  }
}

// Ids with a case of their own are settled in the switch; the rest are looked up as sort key,
// shown kind and thumbnail size in turn, and an id that none of these knows gives no state. A case
// that sets nothing, such as kGoToFolder, returns the defaults of CommandState.
std::optional<CommandState> CommandStateOf(UINT id, const CommandFacts& f) {
  const auto& sel = f.selected;
  const auto count = [&](auto&& pred) { return std::count_if(sel.begin(), sel.end(), pred); };
  const auto images = [&] { return count([](const ItemFacts& i) { return i.kind == kKindImage; }); };
  const bool parentSelected = std::any_of(sel.begin(), sel.end(), IsParent);
  CommandState s;
  switch (id) {
    case kNumberedSeries:
      s.enabled = sel.size() == 1 && sel[0].kind == kKindImage && !(sel[0].flags & kFlagShortcut);
      return s;
    case kBack:
      s.enabled = f.canGoBack;
      return s;
    case kForward:
      s.enabled = f.canGoForward;
      return s;
    case kGoToFolder:
      return s;
    case kCopy:
      if (!f.hasActiveView) {
        s.enabled = false;
      } else if (f.leftPaneActive) {
        // Paths of up to 3 characters, the length of a drive root such as "C:/", are refused
        // whatever their attributes say.
        s.enabled = f.contextPath.size() > 3 && (f.contextShellAttributes & kCanCopy);
      } else {
        // The parent entry cannot be copied alone, but among two or more selected items it does
        // not block the command.
        s.enabled = sel.size() >= 2 || (sel.size() == 1 && !parentSelected);
      }
      return s;
    case kCut:
      if (!f.hasActiveView) {
        s.enabled = false;
      } else if (f.leftPaneActive) {
        s.enabled = f.contextPath.size() > 3 && (f.contextShellAttributes & kCanMove);
      } else if (f.browseMode != kSourceCatalog) {
        // One item other than ".." that may be deleted is enough; the others do not block the
        // command.
        s.enabled = std::any_of(sel.begin(), sel.end(), [](const ItemFacts& i) { return !IsParent(i) && i.canDelete; }) &&
                    !(sel.size() == 1 && parentSelected);
      } else {
        s.enabled = false;
      }
      return s;
    case kPaste:
      s.enabled = !f.contextReadOnly && f.browseMode != kSourceAlbum && f.browseMode != kSourceSearch &&
                  f.clipboardHasFiles;
      return s;
    case kSaveFrames: {
      const auto it = std::find_if(sel.begin(), sel.end(), [](const ItemFacts& i) { return i.kind == kKindImage; });
      // The iterator is read last, once images() == 1 has proved that it points at an item. Items
      // of other kinds may be selected beside the picture.
      s.enabled = !f.folderReadOnly && images() == 1 && (it->flags & kFlagMultiFrame);
      return s;
    }
    case kSaveVoiceNotes:
      s.enabled = !f.folderReadOnly && f.browseMode != kSourceSearch && f.browseMode != kSourceAlbum &&
                  f.browseMode != kSourceZip && std::any_of(sel.begin(), sel.end(), [](const ItemFacts& i) {
                    // Both bits must be set on the same item, hence the comparison with the whole
                    // mask; a plain test for non-zero would accept either bit.
                    return (i.flags & (kFlagVoiceNote | kFlagExif)) == (kFlagVoiceNote | kFlagExif);
                  });
      return s;
    case kRotateLeft:
    case kRotateRight:
    case kRotateHalf:
    case kFlipVertical:
    case kMirror:
      // Only pictures of one frame; a RAW-flagged item only where its name
      // says RAW (the command skips those itself).
      s.enabled = !f.folderReadOnly && !sel.empty() && !f.firstSelectedReadOnly &&
                  std::all_of(sel.begin(), sel.end(), [](const ItemFacts& i) {
                    return i.kind == kKindImage && !(i.flags & kFlagMultiFrame) && (!(i.flags & kFlagRaw) || i.rawExtension);
                  });
      return s;
    case kBatchConvert:
      // Every chosen item a picture, none flagged as camera RAW.
      s.enabled = !f.folderReadOnly && !sel.empty() && std::all_of(sel.begin(), sel.end(), [](const ItemFacts& i) {
                    return i.kind == kKindImage && !(i.flags & kFlagRaw);
                  });
      return s;
    case kOpenWithProgram:
      // Selected folders do not block this as long as one item of another kind is there.
      s.enabled = f.folderOnline && count([](const ItemFacts& i) { return i.kind != kKindFolder; }) > 0;
      return s;
    case kCopyImage:
      s.enabled = f.hasActiveView && !f.leftPaneActive && !f.folderReadOnly && images() == 1;
      return s;
    case kDelete:
      if (f.leftPaneActive) {
        s.enabled = f.leftPaneCanDelete;
      } else {
        // A selected ".." turns deleting off even beside deletable items, which is stricter than
        // the rule for kCut.
        s.enabled = !f.folderReadOnly && !parentSelected &&
                    std::any_of(sel.begin(), sel.end(), [](const ItemFacts& i) { return i.canDelete; });
      }
      return s;
    case kRename:
      // A read-only context folder blocks both panes, so it is tested before the pane is looked
      // at.
      if (f.contextReadOnly) {
        s.enabled = false;
      } else if (f.leftPaneActive) {
        s.enabled = f.leftPaneCanRename;
      } else {
        s.enabled = !sel.empty() && !parentSelected;
      }
      return s;
    case kShotInfo:
      s.enabled = f.folderOnline && images() > 0;
      return s;
    case kSelectAll:
    case kInvertSelection:
      s.enabled = f.itemCount > 0;
      return s;
    case kAddToFavorites:
      // From the list: the first chosen folder; elsewhere the shown folder.
      if (f.listFocused) {
        const auto it = std::find_if(sel.begin(), sel.end(), [](const ItemFacts& i) { return i.kind == kKindFolder; });
        // Only the first selected folder counts: if it is "..", the command is off even when
        // another folder follows. The end test must stand before the iterator is read.
        s.enabled = f.contextExists && it != sel.end() && !IsParent(*it);
      } else {
        s.enabled = f.contextExists && f.folderShown;
      }
      return s;
    case kSortDirection:
      s.check = f.ascending ? 1 : 0;
      return s;
    case kFrameStyle:
      s.check = f.frameStyle != 0 ? 1 : 0;
      return s;
    default:
      break;
  }
  if (const browser::SortKeyRow* row = browser::SortKeyOfMenuCommand(id)) {
    s.check = row->key == f.sortKey ? 1 : 0;
    return s;
  }
  // The value 0 can mean "not such a command" because no kind in the table is 0.
  if (const DWORD kind = ShownKindOfCommand(id)) {
    s.check = (f.shownKinds & kind) ? 1 : 0;
    return s;
  }
  if (const auto size = ThumbSizeOfCommand(id, f.customSize)) {
    s.check = MarkedThumbSize(f.thumbSize, f.customSize) == id ? 1 : 0;
    return s;
  }
  return std::nullopt;
}

// The menu table is asked first. For other ids within the sort range the key is the distance from
// its start, so kSortByFirst gives 0 unless the table knows it.
std::optional<int> SortKeyOfCommand(UINT id) {
  if (const browser::SortKeyRow* row = browser::SortKeyOfMenuCommand(id)) return row->key;
  if (id >= kSortByFirst && id <= kSortByLast) return static_cast<int>(id - kSortByFirst);
  return std::nullopt;
}

// The kinds are single bits that can be tested against a mask of shown kinds: kShownKindFirst + 2
// gives 4, audio.
DWORD ShownKindOfCommand(UINT id) {
  // Folders, images, audio, video, other files.
  constexpr DWORD kKinds[] = {8, 1, 4, 2, 16};
  return id >= kShownKindFirst && id <= kShownKindLast ? kKinds[id - kShownKindFirst] : 0;
}

// The first three fields can be set together, as for 10153 and 10154; the fourth is set by 10155
// alone.
std::optional<RankChoice> RankChoiceOfCommand(UINT id) {
  switch (id) {
    case 10150: return RankChoice{true, false, false, false};
    case 10151: return RankChoice{false, true, false, false};
    case 10152: return RankChoice{false, false, true, false};
    case 10153: return RankChoice{true, true, false, false};
    case 10154: return RankChoice{true, true, true, false};
    case 10155: return RankChoice{false, false, false, true};
    default: return std::nullopt;
  }
}

}  // namespace browsecmd
