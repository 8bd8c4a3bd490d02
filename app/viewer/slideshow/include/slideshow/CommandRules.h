#pragma once
// The order pane's command numbers and the rules its commands follow that
// need no window: which command is enabled for the slides at hand, the
// insertion place, a quarter turn of a slide's rotation code, the reversed
// order and the list file handed to the panorama program.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/WinTypes.h"
#include "slideshow/SlideEntry.h"

namespace slideshow {

class COrderPaneModel;

// Commands of the pane.
constexpr UINT kCmdNew = 1004;
constexpr UINT kCmdOpen = 1005;
constexpr UINT kCmdSave = 1006;
constexpr UINT kCmdEmailWebAlbum = 1007;
constexpr UINT kCmdAddFromBrowser = 1008;
constexpr UINT kCmdDeleteSelected = 1009;
constexpr UINT kCmdPickMovePosition = 1010;
constexpr UINT kCmdRotateClockwise = 1011;
constexpr UINT kCmdPlay = 1012;
constexpr UINT kCmdClosePane = 1013;
constexpr UINT kCmdPickBlankPosition = 1014;
constexpr UINT kCmdDuplicateSelected = 1015;
constexpr UINT kCmdLocateInBrowser = 1016;
constexpr UINT kCmdSaveAs = 1017;
constexpr UINT kCmdSlideProperties = 1018;
constexpr UINT kCmdSendToPanorama = 1019;
constexpr UINT kCmdUploadImages = 1020;
constexpr UINT kCmdSlideshowSettings = 1022;
constexpr UINT kCmdSaveWithMedia = 1023;
constexpr UINT kCmdRefreshPreviews = 1026;
constexpr UINT kCmdInstallScreenSaver = 1027;
constexpr UINT kCmdReverseOrder = 1028;
constexpr UINT kCmdPlayNarration = 1042;
constexpr UINT kCmdRecordNarration = 1043;
constexpr UINT kCmdWritePCDisc = 1044;
constexpr UINT kCmdWriteVideoDisc = 1045;
constexpr UINT kCmdToolbarShow = 1048;  // a toolbar button no window handles
constexpr UINT kCmdMusicFirst = 1051;
constexpr UINT kCmdMusicLast = 1054;
constexpr UINT kCmdRotateCounterClockwise = 1060;
constexpr UINT kCmdRenderToVideo = 1061;
constexpr UINT kCmdSelectAll = 10108;  // the main window's, routed to the pane

// Rotation codes of a slide.
constexpr int32_t kRotateNone = 0;
constexpr int32_t kRotateCounterClockwise = 1;
constexpr int32_t kRotateClockwise = 2;
constexpr int32_t kRotateHalf = 3;

// What the enabling rules ask beyond the slides.
struct CommandQueries {
  // Whether a path names a picture by its name.
  std::function<bool(const std::string&)> isPictureFile;
  // Answers of the sound device.
  std::function<bool()> hasAudioDevice;
  std::function<bool()> canRecordAudio;
};

// Whether command `id` is enabled. The music commands (1051-1054) belong to
// the music strip and are not decided here; every id the pane does not
// restrict is enabled.
bool IsCommandEnabled(const COrderPaneModel& model, UINT id, const CommandQueries& queries);
// Sending to the panorama program needs a picture slide that is available.
bool IsSendToPanoramaEnabled(const COrderPaneModel& model);

// One item of the browser's selection, as adding from the browser sees it.
struct BrowserItem {
  std::string name;
  int kind = 0;       // FILEKIND
  DWORD flags = 0;    // FILEKIND_F_*
  std::string target; // a shortcut's target, empty otherwise
  bool raw = false;   // a camera RAW file by its extension
};
// Whether adding from the browser is enabled: some item must be a picture,
// a video, a slideshow package, or a sound while slides are selected.
// Nothing is added from inside an archive.
bool IsAddFromBrowserEnabled(const COrderPaneModel& model, const std::vector<BrowserItem>& selection,
                             bool insideArchive);

// After the focused slide when exactly one slide is selected, else the end.
int InsertionPosition(const COrderPaneModel& model);
// A quarter turn of a rotation code.
int32_t TurnRotation(int32_t code, bool clockwise);
// The show in reverse order; a middle slide stays where it is.
void ReverseSlides(COrderPaneModel& model);

// The list file of the panorama program: a little-endian 32-bit count, then
// every path followed by one zero byte.
constexpr char kImageFileListName[] = "_ImgFile.lst";
std::vector<uint8_t> EncodeImageFileList(const std::vector<std::string>& paths);
// Writes the list (replacing an older one); false on a write error.
bool WriteImageFileList(const std::filesystem::path& file, const std::vector<std::string>& paths);
// The panorama program's arguments: the program itself, then "/VM", "/N"
// and the list file.
std::vector<std::string> PanoramaArguments(const std::string& program, const std::string& listFile);

}  // namespace slideshow
