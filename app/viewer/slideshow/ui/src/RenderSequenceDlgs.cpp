/*
 * Turns a selection of pictures into a video file: one dialog asks for the seconds per picture, a
 * second gathers the slides, has the target file chosen and runs the render. The second dialog is
 * driven by posted messages. OnInitDialog prepares the render and posts kMsgStart, the render's
 * callback posts progress and the end, and WindowProc turns these into a moved bar, a placed file
 * or a message box before Finish closes the dialog. Seconds, format and format mask are kept in
 * file-wide variables, so a later run starts from them.
 */
#include "res/Vmb_Res.h"
#include "slideshowui/RenderSequenceDlgs.h"

#include <wx/wx.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <unistd.h>

#include "appcore/FileKinds.h"
#include "appcore/MessageBoxes.h"
#include "k32Comm/ErrorRecord.h"
#include "k32Comm/Strings.h"
#include "platform/HelpFile.h"
#include "platform/KnownFolders.h"
#include "platform/MessageBoxCodes.h"
#include "platform/ResourceLibrary.h"
#include "platform/TemporaryName.h"
#include "platform/ui/Messages.h"
#include "platform/uiframe/Controls.h"
#include "slideshow/VideoFormats.h"
#include "platform/AtomicFile.h"

namespace {

constexpr UINT kMsgRenderDone = res::Vmb_Res::text::RenderDone;
constexpr UINT kMsgRenderFailed = res::Vmb_Res::text::RenderFailed;
constexpr UINT kTextProgress = res::Vmb_Res::text::CreatingVideoFile;
constexpr UINT kMsgSomeUnusable = res::Vmb_Res::text::SomeUnusable;

int DefaultChooser(KVIDEOSAVEDLG* dialog) { return kVideoGetSaveFileName(nullptr, dialog); }
CRenderProgressDlg::SaveNameChooser g_chooser = &DefaultChooser;

// Remembered while the program runs.
float g_seconds = 0.1f;
// Holds the format as a bit, not as an index: Prepare stores 1u << nFormatIndex, so index 3 is
// kept as 8.
DWORD g_formatId = slideshow::kDefaultRenderFormatId;
// Zero means not asked yet; Prepare fills it on first use.
DWORD g_mask = 0;

std::string Text(UINT id) {
  char buffer[512] = {};
  LoadString(AfxGetResourceHandle(), id, buffer, sizeof buffer);
  return buffer;
}

// The video help file in the program folder; the part after the blank names
// the old viewer's window.
constexpr char kVideoHelpFile[] = "VMBVIDEO.HLP >d";
constexpr unsigned long kVideoSaveHelpTopic = 503;

}  // namespace

// Returning 1 claims a code for this hook, 0 leaves it unhandled. The show and slide renders
// install the same hook in their save dialogs.
UINT_PTR VideoSaveDialogHook(HWND /*dialog*/, UINT /*message*/, WPARAM code, LPARAM /*data*/) {
  switch (code) {
    case 52:
    case 62: platform::ShowHelpFile(platform::ProgramFolder(), kVideoHelpFile, kVideoSaveHelpTopic); return 1;
    case 55:
    case 65: return 1;
    default: return 0;
  }
}

// --- Seconds per picture --------------------------------------------------------

BOOL CRenderSettingsDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // %g prints six significant digits, so 0.1f, which widens to about 0.100000001, still shows as
  // 0.1.
  SetDlgItemText(kSeconds, wxString::Format("%g", double(m_fSeconds)).utf8_string().c_str());
  return TRUE;
}

void CRenderSettingsDlg::OnOK() {
  char text[64] = {};
  GetDlgItemText(kSeconds, text, sizeof text);
  char* end = nullptr;
  const double value = std::strtod(text, &end);
  // The whole text must be a number: "2.5s" leaves end at the s, and an empty field leaves end at
  // the start of text, so both are refused.
  const bool number = end != text && end && *end == 0;
  // strtod also accepts "inf" and "nan". A nan would slip through both range comparisons, hence
  // the isfinite test. The small slack lets a typed limit pass despite binary rounding.
  if (!number || !std::isfinite(value) || value < SS_MIN_SECONDS_PER_PICTURE - 1e-6 ||
      value > SS_MAX_SECONDS_PER_PICTURE + 1e-6) {
    char message[128];
    std::snprintf(message, sizeof message, "Please enter a number between %g and %g.", SS_MIN_SECONDS_PER_PICTURE,
                  SS_MAX_SECONDS_PER_PICTURE);
    appcore::ShowMessageBoxText(GetSafeHwnd(), MB_OK | MB_ICONEXCLAMATION, message);
    // Returning without EndDialog keeps the dialog open, so the entry can be corrected.
    return;
  }
  m_fSeconds = float(value);
  EndDialog(IDOK);
}

// --- Progress ---------------------------------------------------------------------

CRenderProgressDlg::CRenderProgressDlg(std::vector<slideshow::GatherItem> selection, float seconds, std::string folder,
                                       wxWindow* parent)
    : CDialog(IDD, parent), m_selection(std::move(selection)), m_fSeconds(seconds), m_strFolder(std::move(folder)) {}

// Covers the ways out that leave the temporary file behind, such as a cancelled or failed render.
// After kMsgDone the name is empty and nothing is removed here.
CRenderProgressDlg::~CRenderProgressDlg() {
  EndRender();
  if (!m_strTempFile.empty()) std::remove(m_strTempFile.c_str());
}

// The chooser is file-wide, so it applies to later dialogs too; null restores the default one.
void CRenderProgressDlg::SetSaveNameChooser(SaveNameChooser chooser) {
  g_chooser = chooser ? chooser : &DefaultChooser;
}

BOOL CRenderProgressDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  if (!Prepare()) {
    // Posted rather than called, so that initialisation finishes first; the command then closes
    // the dialog through the normal cancel path.
    PostMessage(WM_COMMAND, IDCANCEL);
    return TRUE;
  }
  PostMessage(kMsgStart);
  return TRUE;
}

// Gathers the pictures, asks about unusable ones, asks for the file and
// opens the render. False when the dialog is to be cancelled.
bool CRenderProgressDlg::Prepare() {
  wxBusyCursor wait;
  CProgressCtrl(this, kProgress).SetRange32(0, 100);
  CProgressCtrl(this, kProgress).SetPos(0);
  m_slides.fnRemoveAll();
  int unusable = 0;
  for (const slideshow::GatherItem& selected : m_selection) {
    if (selected.path.empty()) continue;
    if (selected.kind != appcore::FILEKIND_IMAGE) {
      ++unusable;
      continue;
    }
    CSliderItem item;
    std::snprintf(item.m_szPath, sizeof item.m_szPath, "%s", selected.path.c_str());
    // These records are counted as unusable but still added, unlike the non-images above. One
    // plain picture, one with flag 0x4 and one non-image give two slides and an unusable count of
    // 2.
    if ((selected.browserFlags & 0x100) || (selected.browserFlags & 0x4) || (selected.flags & appcore::FILEKIND_F_RAW))
      ++unusable;  // added with the record's own kind
    else
      item.m_nKind = SLIDE_KIND_PICTURE;
    m_slides.fnAdd(item);
  }
  if (m_slides.fnGetSize() == 0) return false;
  if (unusable > 0) {
    if (appcore::FormatMessageBox(GetSafeHwnd(), kMsgSomeUnusable, MB_OKCANCEL | MB_ICONEXCLAMATION) != IDOK)
      return false;
    // With a single item selected, the unusable one is all there is, so even OK ends here.
    if (m_selection.size() == 1) return false;
  }
  if (!g_mask) g_mask = slideshow::GetVideoFormatMask(1, 0x90A, 0x220002);
  m_settings.fnGetDefault();
  m_settings.m_dSecondsPerPicture = double(m_fSeconds);
  std::memset(&m_save, 0, sizeof m_save);
  m_save.dwSize = sizeof m_save;
  slideshow::FillShowSaveSettings(m_save, g_formatId, g_mask);
  m_save.bAudio = 1;
  KVIDEOSAVEDLG dialog{};
  dialog.dwFormatMask = g_mask;
  dialog.pszInitialDir = m_strFolder.c_str();
  dialog.pSaveInfo = &m_save;
  dialog.nFormatIndex = m_save.nFormatIndex;
  dialog.pfnHook = &VideoSaveDialogHook;
  dialog.dwStructSize = 88;
  const int chosen = g_chooser(&dialog);
  // Set after the chooser has run, so these values win over what was in the structure during the
  // dialog. Sound is off to match the empty audio sections passed to the render.
  m_save.bVideo = 1;
  m_save.bAudio = 0;
  // A cancelled chooser skips the second call, and both failures release the save information.
  if (chosen <= 0 || !kVideoGetSaveFileInfo(&m_save)) {
    kVideoFreeSaveFileInfo(&m_save);
    return false;
  }
  g_formatId = 1u << m_save.nFormatIndex;
  if (!vmbSSRenderInit(&m_render, -1, 0, 0, 0, 10, 6, &m_save)) {
    // A null handle tells OnCancel and EndRender that there is no render to abort or end.
    m_render = nullptr;
    return false;
  }
  m_strOutput = m_save.szFileName;
  return true;
}

void CRenderProgressDlg::OnShowWindow() {
  m_bCancelled = false;
  // The video is made under a new name in the temporary folder and copied over the
  // chosen file only once complete.
  const std::string pattern = (std::filesystem::temp_directory_path() / "vmbXXXXXX").string();
  // mkstemp writes the final name over the X characters, so it needs a writable, zero-terminated
  // copy of the pattern.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back(0);
  const int fd = mkstemp(name.data());
  if (fd >= 0) {
    ::close(fd);
    m_strTempFile = name.data();
  }
  // The window handle comes back as the callback's data, and 0 to 100 matches the range set on the
  // progress bar.
  SSRenderProgress progress{0, &RenderFileProgressCallback, GetSafeHwnd(), 0, 100};
  CSSAudioSectionArray sections;
  // An empty name means mkstemp failed; the render is then not started and the failure is reported
  // by message, like a refused start.
  if (m_strTempFile.empty() ||
      !vmbSSRender(m_render, m_strTempFile.c_str(), &m_slides, &m_settings, &sections, &progress, nullptr))
    PostMessage(kMsgFailed);
}

// Only posts messages, so the render is never ended from inside its own callback. On completion
// the progress message goes first, so the bar is updated before kMsgDone is handled.
int CRenderProgressDlg::RenderFileProgressCallback(int type, int value, int, void* data) {
  const HWND dialog = static_cast<HWND>(data);
  if (type == SSRENDER_STARTED || type == SSRENDER_PROGRESS) {
    ::PostMessage(dialog, kMsgProgress, WPARAM(value), 0);
  } else if (type == SSRENDER_DONE) {
    ::PostMessage(dialog, kMsgProgress, WPARAM(value), 0);
    ::PostMessage(dialog, kMsgDone, 0, 0);
  } else if (type == SSRENDER_ENDED) {
    ::PostMessage(dialog, kMsgEnded, 0, 0);
  }
  return 1;
}

void CRenderProgressDlg::SetProgress(int value) {
  if (m_bEnded) return;
  CProgressCtrl(this, kProgress).SetPos(value);
  char text[256];
  // The resource text is itself the format string, so it may hold no conversion other than one for
  // an int.
  std::snprintf(text, sizeof text, Text(kTextProgress).c_str(), value);
  SetDlgItemText(kText, text);
}

void CRenderProgressDlg::EndRender() {
  if (!m_render) return;
  vmbSSRenderEnd(m_render);
  m_render = nullptr;
}

void CRenderProgressDlg::Finish(int result) {
  // Messages still queued after the first call must not release things or close the dialog twice.
  if (m_bEnded) return;
  m_bEnded = true;
  // The render was opened with m_save, so it is ended before that structure is released.
  EndRender();
  kVideoFreeSaveFileInfo(&m_save);
  EndDialog(result);
}

// While a render runs this only asks it to stop; the dialog stays open until kMsgEnded arrives,
// and further cancels are ignored. Without a render it closes at once.
void CRenderProgressDlg::OnCancel() {
  if (m_bEnded) return;
  if (m_render) {
    if (!m_bCancelled) {
      m_bCancelled = true;
      vmbSSRenderAbort(m_render);  // the render then reports its end
    }
    return;
  }
  Finish(IDCANCEL);
}

LRESULT CRenderProgressDlg::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case kMsgStart: OnShowWindow(); return 0;
    case kMsgProgress: SetProgress(int(wParam)); return 0;
    case kMsgDone: {
      // The finished video replaces the chosen file whole: copied beside it
      // under a temporary name, then renamed over it (over the file a link
      // there names, keeping its mode).
      EndRender();
      std::error_code ec;
      const std::string beside = platform::TemporaryPathBeside(m_strOutput);
      // copy_file without options refuses an existing target, so the temporary name must be
      // unused. If the copy fails the rename is skipped and the chosen file stays as it was.
      bool placed = std::filesystem::copy_file(m_strTempFile, beside, ec) && !ec;
      placed = placed && platform::RenameKeepingMode(beside, m_strOutput, ec);
      if (!placed) std::remove(beside.c_str());
      std::remove(m_strTempFile.c_str());
      // Cleared so that the destructor does not try to remove the file again.
      m_strTempFile.clear();
      appcore::FormatMessageBox(GetSafeHwnd(), placed ? kMsgRenderDone : kMsgRenderFailed,
                                MB_OK | (placed ? MB_ICONINFORMATION : MB_ICONEXCLAMATION));
      Finish(placed ? IDOK : IDCANCEL);
      return 0;
    }
    case kMsgEnded:
      if (m_bCancelled) {
        char text[256] = {};
        c32GetString(C32_ERR_CANCELLED, text, sizeof text);
        appcore::ShowMessageBoxText(GetSafeHwnd(), MB_OK | MB_ICONINFORMATION, text);
      } else {
        appcore::FormatMessageBox(GetSafeHwnd(), kMsgRenderFailed, MB_OK | MB_ICONINFORMATION);
      }
      c32ResetDLLErrInfo();
      Finish(IDCANCEL);
      return 0;
    // Posted by OnShowWindow when the render could not start; Finish then ends the handle that
    // Prepare had opened.
    case kMsgFailed:
      appcore::FormatMessageBox(GetSafeHwnd(), kMsgRenderFailed, MB_OK | MB_ICONEXCLAMATION);
      c32ResetDLLErrInfo();
      Finish(IDCANCEL);
      return 0;
    default: return CDialog::WindowProc(msg, wParam, lParam);
  }
}

bool RenderPictureSequence(wxWindow* parent, const std::vector<slideshow::GatherItem>& selection,
                           const std::string& folder) {
  CRenderSettingsDlg settings(g_seconds, parent);
  if (settings.DoModal() != IDOK) return false;
  // Remembered before the render starts, so the value is kept even if the render is cancelled.
  g_seconds = settings.Seconds();
  CRenderProgressDlg progress(selection, g_seconds, folder, parent);
  return progress.DoModal() == IDOK;
}
