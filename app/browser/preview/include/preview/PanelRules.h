#pragma once
// Rules of the preview panels' bars without windows: the media toolbar's
// states, where a dragged position slider seeks, the slideshow bar's
// caption and paging, and how the other-file panel opens its file.

#include <functional>
#include <string>

#include "platform/WinTypes.h"

namespace preview {

class CMediaPlayer;

// Commands of the panels' bars and of the pane.
namespace cmd {
constexpr UINT kZoomIn = 24310;
constexpr UINT kZoomOut = 24311;
constexpr UINT kActualSize = 24312;
constexpr UINT kFitToWindow = 24313;
constexpr UINT kRotateLeft = 24314;
constexpr UINT kRotateRight = 24315;
constexpr UINT kFlip = 24316;
constexpr UINT kImageProperties = 24317;
constexpr UINT kPlay = 24318;
constexpr UINT kStop = 24319;
constexpr UINT kPause = 24320;
constexpr UINT kToStart = 24321;
constexpr UINT kBack = 24322;
constexpr UINT kForward = 24323;
constexpr UINT kToEnd = 24324;
constexpr UINT kLoop = 24325;
constexpr UINT kMediaProperties = 24326;
constexpr UINT kSoundNote = 24327;
constexpr UINT kRangeFirst = 24310;
constexpr UINT kRangeLast = 24326;
constexpr UINT kAdjustImage = 29001;
constexpr UINT kRedEye = 29002;
constexpr UINT kSendMail = 10014;
constexpr UINT kProperties = 10015;
constexpr UINT kFileProperties = 10070;
constexpr UINT kToggleBar = 10236;
constexpr UINT kHideBar = 10237;
constexpr UINT kSlidePrevious = 11406;
constexpr UINT kSlideNext = 11407;
constexpr UINT kSlideEdit = 11408;
constexpr UINT kSlidePlay = 11409;
constexpr UINT kOpenFile = 11410;
constexpr UINT kOtherProperties = 11411;
constexpr UINT kOtherSlideshow = 11412;
constexpr UINT kEditSlideshow = 10010;
constexpr UINT kRotateLeftFrame = 10404;
constexpr UINT kRotateRightFrame = 10406;
constexpr UINT kFlipFrame = 10405;
}  // namespace cmd

// The media toolbar's check and enable states.
struct MediaButtons {
  bool playChecked = false;
  bool pauseChecked = false;
  bool pauseEnabled = false;
  bool stopChecked = false;
  bool loopChecked = false;
};
MediaButtons MediaButtonStates(const CMediaPlayer& player);

// Where a position slider seeks when it stands at `position`: a long
// file's last two positions are never sought.
int SliderSeekTarget(int position, int range);
// Whether the play command rewinds first: a long file near its end.
bool PlayRewindsFirst(int position, int range);

// The slideshow bar: the caption (format with %d slide, %d count and %s
// file path, in this order) and which of previous and next are enabled.
std::string SlideCaption(const std::string& format, int index, int count, const std::string& file);
bool SlidePreviousEnabled(int index);
bool SlideNextEnabled(int index, int count);

// Opening a file of the other-file panel. In editor mode the photo editor
// runs with the file (never through a shell: the path is one argument);
// otherwise the desktop opens it with the verbs "open", "edit" and "play",
// the next tried only when no program takes the verb before. Answers
// kOpenNoProgram when no program opens the file.
enum OpenResult { kOpenStarted, kOpenNoProgram, kOpenFailed };
struct OpenFns {
  std::function<bool(const std::string& editor, const std::string& file)> runEditor;
  // The shell's answer for a verb: a value above 32 when started.
  std::function<INT_PTR(const char* verb, const std::string& file, const std::string& folder)> shellOpen;
};
OpenResult OpenOtherFile(bool editorMode, const std::string& editorPath, const std::string& realPath,
                         const OpenFns& fns);

}  // namespace preview

namespace preview {

// A picture's sound note: the related sound file its EXIF data names (a bare
// name beside the picture, found through `exists`), else the sound stored in
// the EXIF data, extracted to `tempPath`; else, when `associateSound` is
// set, a file of the picture's name with ".MP3", then ".WAV". Empty when
// there is none. `picture` is the virtual path, `real` its local file.
std::string FindSoundNote(const std::string& picture, const std::string& real, const std::string& tempPath,
                          bool associateSound, const std::function<bool(const std::string&)>& exists);

}  // namespace preview
