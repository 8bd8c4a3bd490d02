#pragma once
// What every window of the video front end shares: its texts, the error
// report, the admission checks a video file passes before a window opens,
// the save dialog of trimmed videos and the progress dialog of save jobs.

#include <functional>
#include <string>

#include "K32VIDEO/K32Video.h"
#include "platform/WinTypes.h"
#include "vmbvideo/VideoSave.h"

class wxWindow;

namespace vmbvideo::ui {

constexpr char kResourceLibrary[] = "VMBVIDEO_Res";
constexpr char kTrimLibrary[] = "klcutcf.dll";

// The resource library (loaded once, by name).
HINSTANCE ResourceInstance();
// Text `id` of the resource library ("" when missing).
std::string Text(unsigned id);
// Text `id` with its printf fields filled.
std::string TextFormat(unsigned id, ...);

// Shows the pending error with text `id` (0: none) below it; a cancel or no
// error shows nothing. The error is cleared.
void ReportVideoError(HWND owner, unsigned id);
int AskBox(HWND owner, unsigned id, UINT style);

// True when the file must be refused because it needs a preparation that
// was declined or failed.
bool CheckPreProcessing(HWND owner, const std::string& path);
// False when the file must be refused: its pictures cannot be decoded
// (reported), or it cannot be read at all.
bool CheckCodecPresent(HWND owner, const std::string& path);

// The save dialog of a trimmed video: filter of the format and extension,
// `name` the proposed path; answers the chosen path or "" when cancelled.
std::string AskSaveName(HWND owner, const std::string& formatName, const std::string& ext, const std::string& name,
                        bool overwritePrompt);
// The format name of a file information record.
std::string FormatNameOf(const KVIDEOFILEINFO& info);

// Runs `job` in the progress dialog (title and text empty: the dialog's
// own); answers the job's result. The job gets the progress callback.
using SaveJobFn = std::function<int(const SaveProgress& progress)>;
int RunInWaitDialog(wxWindow* parent, const std::string& title, const std::string& text, const SaveJobFn& job);

wxWindow* WindowOf(HWND hwnd);

// Help contexts of the front end's windows.
enum : unsigned long {
  kHelpCapture = 500,
  kHelpTrim = 501,
  kHelpSavePage = 502,
  kHelpSaveDialog = 503,
  kHelpStill = 504,
  kHelpStillSettings = 505,
  kHelpCaptureOptions = 506,
};
// Opens the front end's help file (beside the library) at `context`.
void ShowVideoHelp(unsigned long context);
// The path of the front end's help file, for modules that show it themselves.
std::string VideoHelpPath();
// Calls `help` when F1 is pressed anywhere in `dialog`.
void BindHelpKey(wxWindow* dialog, std::function<void()> help);

// The folder browse dialog started at `folder`; the chosen folder, or ""
// when cancelled or the browse library is missing.
std::string BrowseForFolder(HWND owner, const std::string& folder);

}  // namespace vmbvideo::ui
