#pragma once
// The batch resize and convert engine: converts the pictures of the options
// one after the other on the calling thread, through the file-format and
// image libraries, with the EXIF steps of the EXIF library and, when asked,
// the sources moved to the trash once their outputs are written.
//
// Everything the engine asks or tells the user goes through a CBatchHost
// (the program shows boxes and the status bar; tests answer in place of the
// user).

#include <string>
#include <vector>

#include "metadata/BatchOptions.h"
#include "platform/WinTypes.h"
#include "res/Vmb_Res.h"

class CVfsManager;

namespace metadata {

// Questions of a run. The host keeps whether each is asked (the user may
// stop a kind of question) and answers the last answer when it is not.
constexpr UINT kAskNotAnImage = 25096;
constexpr UINT kAskCannotOpen = 25097;
constexpr UINT kAskBilevel = 25098;
constexpr UINT kAskNoImageData = 25099;
constexpr UINT kAskNothingChanges = 25100;
constexpr UINT kAskNameTaken = 25102;
constexpr UINT kAskMoveToTrash = 25090;
constexpr UINT kAskTrashFailed = 25091;

// Messages of the engine.
constexpr UINT kMsgBatchRunning = res::Vmb_Res::text::BatchRunning;
constexpr UINT kMsgBadVolume = res::Vmb_Res::text::BadVolume;
constexpr UINT kMsgNoShortName = res::Vmb_Res::text::NoShortName;
constexpr UINT kMsgReadFailed = res::Vmb_Res::text::NoPictureData;
// Asked after kMsgReadFailed where it offers Yes and No: the text alone
// says what failed, not what the answer does.
constexpr UINT kAskGoOnWithNext = 25142;
constexpr UINT kMsgConvertFailedGoOn = res::Vmb_Res::text::ConvertFailedGoOn;
constexpr UINT kMsgConvertFailed = res::Vmb_Res::text::ConvertFailed;
constexpr UINT kMsgOutputReadOnly = res::Vmb_Res::text::ReadOnlyChange;
constexpr UINT kMsgCannotWriteOutput = res::Vmb_Res::text::NotChanged;
constexpr UINT kMsgNameOutsideFolder = res::Vmb_Res::text::NameOutsideFolder;
// Asked (Yes or No) before a photo whose EXIF data cannot be read is
// written as a file that would not carry it.
constexpr UINT kAskExifNotCarried = 24619;
// Asked (Yes or No) before a photo whose maker notes cannot be moved into a
// TIFF file is written as one.
constexpr UINT kAskMakerNoteNotCarried = 24620;

class CBatchHost {
 public:
  virtual ~CBatchHost() = default;
  // A question of the run with its arguments: IDYES, IDNO or IDCANCEL.
  virtual int Question(UINT id, const std::vector<std::string>& args) = 0;
  // A message box with text `id` (filled with `argument`) and MB_* style;
  // the button pressed.
  virtual int Message(UINT id, const std::string& argument, UINT style) = 0;
  // The library's pending error, shown with text `id` filled with `argument`.
  virtual void ReportLibraryError(UINT id, const std::string& argument) = 0;
  // TRUE when the user pressed Escape since the last look.
  virtual bool EscapePending() = 0;
  // The run begins (wait cursor, text 24408) and ends.
  virtual void BeginRun() {}
  virtual void EndRun() {}
  // The overall percentage while a picture is written.
  virtual void ShowProgress(int percent) { (void)percent; }
  // The file system manager that gives real paths and moves files to the trash.
  virtual CVfsManager& Vfs() = 0;
};

// Results of ImageBatchEngine.
constexpr int kBatchDone = 1;
constexpr int kBatchCancelled = -2;
constexpr int kBatchStopped = -1;

// Converts options.items. With `itemsArePaths` each item's name is a full
// path; else the path is the shortcut's target or the folder path and the
// name. kBatchDone after every item, kBatchCancelled after Escape, a
// stopped write or the trash questions, 0 or kBatchStopped when it stopped
// for another reason. Pictures written before a stop stay.
int ImageBatchEngine(CBatchHost& host, const BATCHOPTIONS& options, BOOL itemsArePaths);

// Sets the JFIF switch of the JPEG writer (key "JFIF" of section
// "KF_IJPG" of the maker's shared ini file) and answers its previous value
// (1 when it was not set).
int SetJfifOption(int value);

}  // namespace metadata
