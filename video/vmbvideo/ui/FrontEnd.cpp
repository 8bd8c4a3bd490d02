/*
 * Gives the video dialogs their common services: resource texts, help, folder and save name
 * prompts, error boxes, checks on a file before it is worked on, and a progress dialog for long
 * jobs. Texts come from one resource library, loaded on first use. Help, the browse library and
 * the settings file are found relative to this module's own path, so the working directory does
 * not matter. Failures travel through the shared error record, which ReportVideoError shows and
 * then clears.
 */
#include "FrontEnd.h"

#include <algorithm>
#include <cstdarg>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include "K32BROWS/k32Brows.h"
#include "VmbComm/FileDialogs.h"
#include "k32Comm/ErrorRecord.h"
#include "k32Comm/MessageBox.h"
#include "platform/HelpFile.h"
#include "platform/Modules.h"
#include "platform/Profile.h"
#include "platform/ResourceLibrary.h"
#include "platform/ui/Messages.h"
#include "platform/ui/MessageBox.h"
#include "res/VMBVIDEO_Res.h"
#include "vmbvideo/FrontEndRules.h"
#include "vmbvideo/VideoSettings.h"

namespace vmbvideo::ui {

namespace {

constexpr int kCheckSource = 19072;
// The help file beside the library; the part after the blank names the old
// viewer's window.
constexpr char kHelpFile[] = "VMBVIDEO.HLP >d";
constexpr char kBrowseLibrary[] = "k32Brows.dll";
// Format bit of the files that may need preparing, and the file
// information's flag word telling so.
constexpr DWORD kPreparedFormatBit = 0x20000;
constexpr size_t kPrepareFlagsAt = 328;
constexpr DWORD kNeedsPreparing = 0x4000;
constexpr DWORD kCanPrepare = 0x2000;

// The flag word is copied out by its byte offset, which avoids an unaligned or wrongly typed read.
// The offset has to stay in step with the layout of KVIDEOFILEINFO.
DWORD PrepareFlags(const KVIDEOFILEINFO& info) {
  DWORD flags = 0;
  std::memcpy(&flags, reinterpret_cast<const BYTE*>(&info) + kPrepareFlagsAt, sizeof flags);
  return flags;
}

}  // namespace

HINSTANCE ResourceInstance() {
  static const HINSTANCE library = LoadResourceLibrary(kResourceLibrary);
  return library;
}

std::string Text(unsigned id) { return platform::LoadResourceString(ResourceInstance(), id); }

// The arguments must match the placeholders of the resource text. The buffer leaves 1024 bytes
// beyond the format's own length; a longer result is cut by vsnprintf, still terminated.
std::string TextFormat(unsigned id, ...) {
  const std::string format = Text(id);
  va_list args;
  va_start(args, id);
  std::vector<char> buffer(format.size() + 1024);
  std::vsnprintf(buffer.data(), buffer.size(), format.c_str(), args);
  va_end(args);
  return buffer.data();
}

void ShowVideoHelp(unsigned long context) {
  const std::filesystem::path module = platform::ModulePathOfAddress(reinterpret_cast<const void*>(&ShowVideoHelp));
  if (!module.empty()) platform::ShowHelpFile(module.parent_path(), kHelpFile, context);
}

std::string VideoHelpPath() {
  const std::filesystem::path module = platform::ModulePathOfAddress(reinterpret_cast<const void*>(&ShowVideoHelp));
  if (module.empty()) return {};
  const std::string file(kHelpFile);
  // Cuts the name at the blank, position 12, so just "VMBVIDEO.HLP" is joined to the module's
  // directory.
  return (module.parent_path() / file.substr(0, file.find(' '))).string();
}

// The char hook sees the key before the focused control does. Keys other than plain F1 are skipped
// on, as otherwise typing and keyboard navigation in the dialog would stop working.
void BindHelpKey(wxWindow* dialog, std::function<void()> help) {
  dialog->Bind(wxEVT_CHAR_HOOK, [help = std::move(help)](wxKeyEvent& e) {
    if (e.GetKeyCode() == WXK_F1 && !e.HasAnyModifiers())
      help();
    else
      e.Skip();
  });
}

// Returns the chosen folder, or an empty string when the library or its entry point is missing or
// nothing was chosen, so callers keep what they had.
std::string BrowseForFolder(HWND owner, const std::string& folder) {
  // The browse library lies beside this one.
  const std::filesystem::path self =
      platform::ModulePathOfAddress(reinterpret_cast<const void*>(&BrowseForFolder));
  const std::string path = (self.parent_path() / platform::ResolveModulePath(kBrowseLibrary).filename()).string();
  HMODULE lib = LoadLibrary(path.c_str());
  if (!lib) return {};
  std::string chosen;
  if (auto find = reinterpret_cast<KBFINDFILEPROC>(GetProcAddress(lib, "kbFindFile"))) {
    std::string start = folder;
    while (start.size() > 1 && start.back() == '/') start.pop_back();
    char buffer[MAX_PATH] = {};
    // The buffer starts zeroed and at most MAX_PATH - 1 bytes are copied, so a long path is cut
    // but stays terminated.
    std::memcpy(buffer, start.data(), std::min(start.size(), sizeof buffer - 1));
    HGLOBAL block = nullptr;
    if (find(owner, ResourceInstance(), owner, buffer, KB_MODE_FOLDER, &block, 0, 1) && block)
      chosen = static_cast<const char*>(block);
    // The answer has been copied into a string by now. The block is freed whatever find returned,
    // and free accepts null.
    std::free(block);
  }
  FreeLibrary(lib);
  return chosen;
}

wxWindow* WindowOf(HWND hwnd) { return hwnd ? platform::ui::GetHandleWindow(hwnd) : nullptr; }

// An id of 0 means no extra text. The record is cleared even when nothing was shown, so that an
// old error cannot turn up in a later report.
void ReportVideoError(HWND owner, unsigned id) {
  const int code = c32GetDLLErrorInfo(nullptr, 0, nullptr, nullptr, nullptr, nullptr);
  if (c32IsReportableError(code)) {
    const std::string extra = id ? Text(id) : std::string();
    SHOWMBPARAM param{};
    param.hwndOwner = owner;
    param.style = MB_OK | MB_ICONEXCLAMATION;
    param.fixed = 1;
    param.showPendingError = 1;
    param.extraText = extra.empty() ? nullptr : extra.c_str();
    c32ShowMb(&param);
  }
  c32ResetDLLErrInfo();
}

int AskBox(HWND owner, unsigned id, UINT style) { return MessageBox(owner, Text(id).c_str(), nullptr, style); }

// True means the file must not be used as it is: it still needs preparing, or could not be read
// the second time. A file unreadable at first, without pictures or of another format gives false.
bool CheckPreProcessing(HWND owner, const std::string& path) {
  KVIDEOFILEINFO info;
  if (ReadFileInfo(path, info) != 1 || !info.bHasVideo) return false;
  if (info.dwFormatKind != kPreparedFormatBit) return false;
  const DWORD flags = PrepareFlags(info);
  bool prepared = false;
  if ((flags & kNeedsPreparing) && (flags & kCanPrepare)) {
    // The video library prepares no format of its own: a file that says it
    // needs it stays unprepared and is refused below.
    AskBox(owner, 32812, MB_YESNO | MB_ICONQUESTION);
  }
  kVideoFreeFileInfo(&info);
  if (ReadFileInfo(path, info) != 1) return true;
  if (PrepareFlags(info) & kNeedsPreparing) {
    AskBox(owner, 32814, MB_OK);
    return true;
  }
  if (prepared) AskBox(owner, 32813, MB_OK);
  return false;
}

bool CheckCodecPresent(HWND owner, const std::string& path) {
  const auto module = platform::ModulePathOfAddress(reinterpret_cast<const void*>(&CheckCodecPresent));
  const std::string oem = (module.parent_path() / "kavlo.dat" / "oem.dat").string();
  char value[16] = {};
  GetPrivateProfileString("CAPTURE", "CHECK_CODEC_EXIST", "TRUE", value, sizeof value, oem.c_str());
  // Just the exact text "FALSE" turns the check off; a missing file or key falls back to "TRUE".
  if (std::strcmp(value, "FALSE") == 0) return true;
  KVIDEOFILEINFO info;
  // An unreadable file fails without a message, and its error is cleared so that no later report
  // shows it.
  if (ReadFileInfo(path, info) != 1) {
    c32ResetDLLErrInfo();
    return false;
  }
  // Pictures that cannot be decoded cannot be trimmed.
  if (info.bHasVideo && kVideoGetMiscData(&info, KVIDEO_MISC_FRAMES, 0, 0) < 0) {
    c32SetDLLErrInfo(Text(res::VMBVIDEO_Res::text::CodecOfVideoNotInstalled).c_str(), kErrWithText, kErrorModule, kCheckSource, 1, 0);
    ReportVideoError(owner, 0);
    return false;
  }
  return true;
}

std::string FormatNameOf(const KVIDEOFILEINFO& info) {
  KVIDEOFORMATINFO format{};
  if (!kVideoGetFormatInfo(int(info.nFormatIndex), &format)) return {};
  return format.szName;
}

std::string AskSaveName(HWND owner, const std::string& formatName, const std::string& ext, const std::string& name,
                        bool overwritePrompt) {
  std::string filter = TextFormat(32776, formatName.c_str(), ext.c_str(), ext.c_str());
  // The save dialog wants its filter as zero-separated strings closed by an empty one. The bars of
  // the resource text become the separators, and the zero pushed below joins the string's own
  // terminator to form that end.
  for (char& c : filter)
    if (c == '|') c = '\0';
  filter.push_back('\0');
  char buffer[260] = {};
  std::snprintf(buffer, sizeof buffer, "%s", name.c_str());
  OPENFILENAME ofn{};
  ofn.lStructSize = 76;
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = filter.c_str();
  ofn.lpstrFile = buffer;
  ofn.nMaxFile = sizeof buffer;
  ofn.lpstrDefExt = ext.c_str();
  ofn.Flags = OFN_HIDEREADONLY | OFN_ENABLEHOOK | OFN_PATHMUSTEXIST | (overwritePrompt ? OFN_OVERWRITEPROMPT : 0);
  // Any answer but 1, cancelling included, comes back as an empty name.
  if (kGetSaveFileName(&ofn) != 1) return {};
  return buffer;
}

namespace {

// The progress dialog of a save job: starts the job once shown; Cancel only
// asks the job to stop at its next step.
class CveWaitDialog : public wxDialog {
 public:
  CveWaitDialog(wxWindow* parent, const std::string& title, const std::string& text, const SaveJobFn& job)
      : wxDialog(parent, 21007, title.empty() ? Text(res::VMBVIDEO_Res::text::SavingVideo) : title), m_job(job) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(this, 601, text.empty() ? Text(res::VMBVIDEO_Res::text::SavingVideo) : text), 0, wxALL, 10);
    m_gauge = new wxGauge(this, 721, 100, wxDefaultPosition, wxSize(300, -1));
    sizer->Add(m_gauge, 0, wxLEFT | wxRIGHT | wxEXPAND, 10);
    m_percent = new wxStaticText(this, 602, TextFormat(32783, 0));
    sizer->Add(m_percent, 0, wxALL, 10);
    sizer->Add(new wxButton(this, wxID_CANCEL), 0, wxALL | wxALIGN_RIGHT, 10);
    SetSizerAndFit(sizer);
    CentreOnParent();
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_cancel = true; }, wxID_CANCEL);
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { m_cancel = true; });
    // The job is posted and not called here, so the dialog is shown before the work starts.
    // m_started keeps a second show event from running it twice, and the job's result becomes the
    // dialog's.
    Bind(wxEVT_SHOW, [this](wxShowEvent& e) {
      if (e.IsShown() && !m_started) {
        m_started = true;
        CallAfter([this] { EndModal(Run()); });
      }
    });
  }
  // Runs the job on the GUI thread with a callback for its progress: type 1 sets the range, 2
  // reports a position, 3 fills the gauge. The callback answers 1 to go on, 0 to stop after Cancel
  // and -1 for an unknown type.
  int Run() {
    return m_job([this](int type, int position, int range) {
      if (type == 1) {
        // A range of 0 or less becomes 1, as Move divides by it.
        m_range = std::max(range, 1);
        m_gauge->SetRange(m_range);
        Move(0);
        return 1;
      }
      if (type == 2) {
        // The job blocks the event loop, so pending events are handled here; without this a click
        // on Cancel would not set m_cancel and the gauge might not repaint.
        wxYield();
        if (m_cancel) return 0;
        Move(position);
        return 1;
      }
      if (type == 3) {
        Move(m_range);
        return 1;
      }
      return -1;
    });
  }

 private:
  // Positions outside the range are pulled to its ends. Position 75 of 300 shows 25 percent;
  // dividing as double keeps the fraction, which integers would cut to 0.
  void Move(int position) {
    position = std::clamp(position, 0, m_range);
    m_gauge->SetValue(position);
    const int percent = std::min(100, int(double(position) / m_range * 100));
    m_percent->SetLabel(TextFormat(32783, percent));
  }
  SaveJobFn m_job;
  wxGauge* m_gauge = nullptr;
  wxStaticText* m_percent = nullptr;
  int m_range = 1;
  bool m_cancel = false;
  bool m_started = false;
};

}  // namespace

int RunInWaitDialog(wxWindow* parent, const std::string& title, const std::string& text, const SaveJobFn& job) {
  CveWaitDialog dialog(parent, title, text, job);
  return dialog.ShowModal();
}

}  // namespace vmbvideo::ui
