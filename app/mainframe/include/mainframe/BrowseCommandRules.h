#pragma once
// The rules behind the browse and file commands of the main window, without
// windows: which files form a numbered series, the thumbnail size of each
// size command and which one is marked, stepping back and forward through
// the browsing history past folders that are gone, the names of the files
// that the frames of a multi-frame picture and the voice notes of pictures
// are saved to, and the enabled and checked state of every command of the
// groups (BrowseCommands, SelectionFileCommands, RotateCommands) for given facts.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "appcore/ProgramIds.h"
#include "browser/CellGeometry.h"
#include "platform/WinTypes.h"
#include "res/Vmb_Res.h"

class CBrowseHistory;

namespace browsecmd {

// Commands.
constexpr UINT kGoToFolder = 10002;
constexpr UINT kNumberedSeries = 10115;
constexpr UINT kRefreshLeftPane = 10231;
constexpr UINT kBack = 10439;
constexpr UINT kForward = 10440;
constexpr UINT kThumbSizeFirst = 10213;  // 64 x 64
constexpr UINT kThumbSizeCustom = 10220;  // the preferences' size
constexpr UINT kCopy = 57634;
constexpr UINT kCut = 57635;
constexpr UINT kPaste = 57637;
constexpr UINT kSaveFrames = 10418;
constexpr UINT kSaveVoiceNotes = 10506;
constexpr UINT kOpenWithProgram = 10414;
constexpr UINT kBatchConvert = 10415;
// Commands on the chosen item: its picture to the clipboard, deleting and
// renaming (in the list or the left pane), its shot information.
constexpr UINT kCopyImage = 10104;
constexpr UINT kDelete = appcore::kCmdDelete;
constexpr UINT kRename = 10107;
constexpr UINT kShotInfo = 10018;
constexpr UINT kBatchRename = 10502;
// Turning the chosen pictures, and the preview's picture.
constexpr UINT kRotateLeft = 10401;    // 270 degrees
constexpr UINT kRotateRight = 10402;   // 90 degrees
constexpr UINT kRotateHalf = 10403;    // 180 degrees
constexpr UINT kPreviewRotateLeft = 10404;
constexpr UINT kPreviewRotateRight = 10405;
constexpr UINT kPreviewRotateHalf = 10406;
constexpr UINT kFlipVertical = 10432;  // top to bottom
constexpr UINT kMirror = 10433;        // left to right
// Selecting, the left pane's tabs, sorting, the shown kinds and the list's view.
constexpr UINT kSelectAll = 10108;
constexpr UINT kInvertSelection = 10109;
constexpr UINT kSelectRankFirst = 10150;  // to 10155, see RankChoiceOfCommand
constexpr UINT kSelectRankLast = 10155;
constexpr UINT kFindTab = 10110;
constexpr UINT kCalendarTab = 10261;
constexpr UINT kTreeProperties = 10114;
constexpr UINT kAddToFavorites = 10301;
constexpr UINT kSortDirection = 10204;
// The sort commands of the View menu are the sort key table's (browser/SortKeys.h).
constexpr UINT kSortByFirst = appcore::kMsgSortByFirst;  // + the key; posted to sort again
constexpr UINT kSortByLast = appcore::kMsgSortByLast;
constexpr UINT kShownKindFirst = 10222;  // to 10226, see ShownKindOfCommand
constexpr UINT kShownKindLast = 10226;
constexpr UINT kSwitchListView = 10230;
constexpr UINT kFrameStyle = 10234;
constexpr UINT kOnOffState = 15020;
constexpr UINT kMute = 10262;
constexpr UINT kVolumeUp = 10263;
constexpr UINT kVolumeDown = 10264;

// Texts.
constexpr UINT kIdsFolderNotFound = res::Vmb_Res::text::FolderNotFound;
constexpr UINT kIdsFolderNotWritable = res::Vmb_Res::text::ReadOnly;
constexpr UINT kIdsBadFileName = appcore::kIdsBadFileName;
constexpr UINT kIdsNoProgram = res::Vmb_Res::text::NoProgramOnComputerSet;
constexpr UINT kIdsCreateFolder = res::Vmb_Res::text::CreateFolder;
constexpr UINT kIdsCannotCreateFolder = res::Vmb_Res::text::CannotCreateFolder;
constexpr UINT kIdsFolderReadOnly = res::Vmb_Res::text::FolderReadOnly;
constexpr UINT kIdsReplaceVoiceNote = res::Vmb_Res::text::ReplaceVoiceNote;
constexpr UINT kIdsTurning = res::Vmb_Res::text::Turning;
constexpr UINT kIdsRawNotTurned = res::Vmb_Res::text::RawRefused;

// Errors recorded for the common library's report (module 16313).
constexpr int kErrorModule = 16313;
constexpr int kErrorCannotLock = 1001;
constexpr int kErrorPathTooLong = 4015;

// Kinds and flags of the list's items (as the folder model keeps them).
constexpr int kKindImage = 1;
constexpr int kKindFolder = 8;
constexpr DWORD kFlagVoiceNote = 0x1;
constexpr DWORD kFlagMultiFrame = 0x4;
constexpr DWORD kFlagShortcut = 0x8;
constexpr DWORD kFlagExif = 0x10;
constexpr DWORD kFlagRaw = 0x40;

// Sources of the file system manager that commands tell apart.
constexpr int kSourceSearch = 2;
constexpr int kSourceCatalog = 3;
constexpr int kSourceAlbum = 4;
constexpr int kSourceZip = 5;

// --- Numbered series ---------------------------------------------------------

// Where the members of a picture's numbered series lie: the folder (ending
// with '/'), the name before the trailing digits and the extension with its
// dot (empty when the name has none after its first character).
struct SeriesPattern {
  std::string folder;
  std::string prefix;
  std::string extension;
  // The wildcard that finds the candidates: folder + prefix + "*" + extension.
  std::string Wildcard() const { return folder + prefix + "*" + extension; }
};
SeriesPattern NumberedSeriesPattern(std::string_view path);
// A file name of the series: the prefix, one or more digits 0 to 9, the
// extension (both compared as they stand, letter case included).
bool IsSeriesMember(std::string_view name, const SeriesPattern& pattern);

// --- Thumbnail sizes -----------------------------------------------------------

// The list's cell size is the browser's own type.
using ::ThumbSize;
// The size a size command sets (10213 to 10219 fixed squares, 10220 the
// custom size); nothing for other ids.
std::optional<ThumbSize> ThumbSizeOfCommand(UINT id, ThumbSize custom);
// The size command marked for the list's cell size: the square one of that
// size, else 10220 when the size is the custom size, else 0.
UINT MarkedThumbSize(ThumbSize current, ThumbSize custom);
// The text of the custom size item: "W x H", or "Custom (W x H)" when a
// fixed item already reads "W x H".
std::string CustomThumbSizeText(ThumbSize custom);

// --- Browsing history --------------------------------------------------------

// One step back (or forward) to the nearest entry that is still a folder;
// entries passed on the way that are no longer folders leave the history.
// Answers the folder, which is then the current entry, or "" when none
// remains in that direction (the current entry stays as it was).
std::string StepHistory(CBrowseHistory& history, bool forward,
                        const std::function<bool(const std::string&)>& isFolder);

// --- Names of saved frames and voice notes -----------------------------------

// The path of frame `number` of `count`: the base path, '_', the number
// padded with zeros to as many digits as `count` has, and the source's
// extension (with its dot).
std::string FrameFileName(const std::string& basePath, int number, int count, const std::string& extension);
// Whether the frame names of `count` frames fit a 260-byte path buffer.
bool FrameNamesFit(const std::string& basePath, int count);
// The voice note's sound file for a picture: the path without its
// extension, then ".WAV".
std::string VoiceNoteFileName(const std::string& picturePath);

// A typed path or name without the blanks and tabs around it.
std::string TrimBlanks(std::string_view text);
// A typed folder trimmed, without the blanks that follow a '/' or ':'.
std::string TidyFolderText(std::string_view text);

// --- Turning pictures ----------------------------------------------------------

// What a turn command does: rotate by `degrees` clockwise, or flip (top to
// bottom when `topToBottom`, else mirror left to right); whether it works on
// the chosen pictures or on the preview's picture. Nothing for other ids.
struct TurnOperation {
  bool flip = false;
  int degrees = 0;
  bool topToBottom = false;
  bool onSelection = true;
  bool operator==(const TurnOperation&) const = default;
};
std::optional<TurnOperation> TurnOperationOf(UINT id);

// --- Enabled and checked states ----------------------------------------------

// One selected list item as the update rules see it.
struct ItemFacts {
  std::string name;
  int kind = kKindImage;
  DWORD flags = 0;
  bool canDelete = true;  // the file system manager lets it be deleted
  bool rawExtension = false;  // the name ends in a camera RAW extension
};

// What the update handlers look at.
struct CommandFacts {
  bool hasActiveView = true;      // the frame has an active view (file view or left pane)
  bool leftPaneActive = false;    // the focus is in the left tab pane
  std::string contextPath;        // the left pane's context path, else the shown folder
  DWORD contextShellAttributes = 0;  // SFGAO_CANCOPY 1, SFGAO_CANMOVE 2
  bool contextReadOnly = false;   // the file system manager cannot change the context path
  bool leftPaneCanDelete = false;  // the left pane's page can delete its chosen entry
  bool leftPaneCanRename = false;  // ... and rename it
  int browseMode = 0;             // the source of the shown folder
  bool folderReadOnly = false;    // the shown folder cannot be changed
  bool folderOnline = true;
  bool firstSelectedReadOnly = false;  // the file system manager cannot change the first chosen item
  std::vector<ItemFacts> selected;  // in list order, ".." included when selected
  bool clipboardHasFiles = false;
  bool canGoBack = false;
  bool canGoForward = false;
  ThumbSize thumbSize;
  ThumbSize customSize;
  int itemCount = 0;              // items listed, ".." included
  bool listFocused = false;       // the focus is in the thumbnail list
  bool folderShown = false;       // the model has a folder path
  bool contextExists = false;     // the context path is on disk
  int sortKey = 0;
  bool ascending = true;
  DWORD shownKinds = 0xFFFF;      // the model's mask of shown kinds
  int frameStyle = 1;
};

// What an update handler sets: enabled, and a mark when the command has one
// (-1: the handler leaves the mark alone).
struct CommandState {
  bool enabled = true;
  int check = -1;
  bool operator==(const CommandState&) const = default;
};

// The state of one command of the two groups; nothing for other ids.
std::optional<CommandState> CommandStateOf(UINT id, const CommandFacts& facts);

// --- Selecting, sorting and shown kinds --------------------------------------

// The sort key of a sort command of the sort key table or of a sort message
// (1225 + the key); nothing for other ids.
std::optional<int> SortKeyOfCommand(UINT id);
// The kind bit that a shown-kinds command (10222 to 10226) toggles; 0 for others.
DWORD ShownKindOfCommand(UINT id);
// The ranks that a select-by-rank command (10150 to 10155) selects.
struct RankChoice {
  bool rank1 = false;
  bool rank2 = false;
  bool rank3 = false;
  bool unranked = false;
  bool operator==(const RankChoice&) const = default;
};
std::optional<RankChoice> RankChoiceOfCommand(UINT id);

}  // namespace browsecmd
