/*
 * Carries out the order pane's commands for a slideshow: Execute maps a command id to a step on
 * the pane's model and view, and Update tells whether that command is available. The slides live
 * in the model, and most commands change it first and then have the view redraw its strip. Disc
 * writing, saving with media and the slide dialog run inside BusyScope, which pairs the view's
 * BeginBusy and EndBusy. Exports build their own slider and audio arrays from the model, so paths
 * rewritten for a package never reach the slides being edited. Library calls go through
 * ProgramLibrary, whose function pointers last only as long as the object.
 */
#include "slideshowui/OrderPaneCommands.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "VmbComm/FileDialogs.h"
#include "VmbSlide/VmbSlide.h"
#include "appcore/FileKinds.h"
#include "appcore/KnownPaths.h"
#include "appcore/MessageBoxes.h"
#include "filesui/FileOpRunner.h"
#include "files/FileOperation.h"
#include "platform/KnownFolders.h"
#include "platform/MessageBoxCodes.h"
#include "platform/Modules.h"
#include "platform/Process.h"
#include "platform/ResourceLibrary.h"
#include "platform/uiframe/Dialog.h"
#include "platform/uiframe/DialogControls.h"
#include "platform/ui/MessageTarget.h"
#include "platform/ui/WindowSystem.h"
#include "appcore/Shortcut.h"
#include "print/SendFilesByEmail.h"
#include "settings/SettingsStore.h"
#include "slideshow/CommandRules.h"
#include "slideshow/OrderPaneModel.h"
#include "slideshow/SaverInstall.h"
#include "slideshowui/NarrationDevice.h"
#include "slideshowui/SlidePropertiesDlg.h"
#include "vfs/VfsManager.h"

using namespace slideshow;
namespace fs = std::filesystem;

namespace slideshowui {

namespace {

// The library and export names are passed on as they stand to the module lookup. An export name is
// matched exactly, including case, so it has to be spelled just as the library exports it.
constexpr char kAlbumLibrary[] = "Albumgen.dll";
constexpr char kAlbumExport[] = "kwExportHtml";
constexpr char kDiscLibrary[] = "vmbWVCD.dll";
constexpr char kPcDiscExport[] = "WritePCDisc";
constexpr char kVideoDiscExport[] = "WritdOridiVCD2";
constexpr char kScreenSaverPackage[] = "ScreenSaver.kes";
constexpr char kScreenSaverProduct[] = "Kavlo Screen Saver\\";
constexpr char kScreenSaverSection[] = "Saver";
constexpr char kScreenSaverKey[] = "KESFile";
// The stand-alone player in the program folder, and its entry's name in
// the screen saver's list.
constexpr char kScreenSaverPlayer[] = "Showplayer";
constexpr char kScreenSaverLabel[] = "Slideshow";

using AlbumExportFn = int (*)(HINSTANCE, const char* list, char* output, int flags);
using DiscExportFn = int (*)(HWND, const char* package);

// Yields null for a null window, and for a window that is not a MessageTarget; the dialog or
// message box then opens without an owner.
HWND OwnerOf(wxWindow* window) {
  auto* target = dynamic_cast<platform::ui::MessageTarget*>(window);
  return target ? target->GetSafeHwnd() : nullptr;
}

// An empty path, as well as a folder or a path that cannot be examined, counts as no file; the
// error code overload keeps a failed check from throwing.
bool IsFile(const std::string& path) {
  std::error_code ec;
  return !path.empty() && fs::is_regular_file(path, ec);
}

// A file that cannot be measured counts as 0 bytes, so a slide without a file adds nothing to a
// total.
int64_t SizeOf(const std::string& path) {
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  return ec ? 0 : int64_t(size);
}

// A library of the program, loaded from the program's folder by its full
// path (never searched for), and freed again.
class ProgramLibrary {
 public:
  explicit ProgramLibrary(const char* name) : m_module(LoadLibrary(platform::ResolveModulePath(name).c_str())) {}
  // Pointers obtained from Find become invalid here, so the object must outlive every call made
  // through them.
  ~ProgramLibrary() {
    if (m_module) FreeLibrary(m_module);
  }
  // A copy would hold the same module handle and free it a second time.
  ProgramLibrary(const ProgramLibrary&) = delete;
  ProgramLibrary& operator=(const ProgramLibrary&) = delete;
  explicit operator bool() const { return m_module != nullptr; }
  // F must match the export's real signature, since the cast cannot check it. Null means that
  // either the library or the function was not found.
  template <typename F>
  F Find(const char* name) const {
    return m_module ? reinterpret_cast<F>(GetProcAddress(m_module, name)) : nullptr;
  }

 private:
  HMODULE m_module;
};

// Paths as a list of zero-ended texts ended by a further zero.
std::string ZeroList(const std::vector<std::string>& paths) {
  std::string list;
  for (const std::string& p : paths) list.append(p).push_back('\0');
  list.push_back('\0');
  return list;
}

// The resource separates its parts with '|', while the file dialog wants zero-ended parts with a
// further zero at the end. "Shows|*.kes" becomes Shows, zero, *.kes, zero, and the terminator that
// c_str() supplies is the closing second zero.
std::string PackageFilter() {
  std::string filter = platform::LoadResourceString(AfxGetResourceHandle(), kTextPackageFilter);
  for (char& ch : filter)
    if (ch == '|') ch = '\0';
  filter.push_back('\0');
  return filter;
}

// The frame's busy bracket for the length of a scope.
class BusyScope {
 public:
  // The destructor ends the bracket on every way out of the scope, early returns included. The
  // view is held by reference and must outlive the scope.
  explicit BusyScope(COrderPaneView& view) : m_view(view) { m_view.BeginBusy(); }
  ~BusyScope() { m_view.EndBusy(); }
  // A copied scope would call EndBusy once more than BeginBusy.
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

 private:
  COrderPaneView& m_view;
};

// Whether the package saved with its media is mailed afterwards.
class CMailChoiceDlg : public CDialog {
 public:
  explicit CMailChoiceDlg(wxWindow* parent) : CDialog(kDlgSaveWithMedia, parent) {}
  // The box starts from the choice confirmed last time in this run of the program.
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    CheckDlgButton(kCheckMailAfterSave, COrderPaneCommands::MailAfterSave() ? BST_CHECKED : BST_UNCHECKED);
    return TRUE;
  }
  // The choice is stored only on OK, so leaving the dialog another way keeps the earlier one.
  void OnOK() override {
    COrderPaneCommands::MailAfterSave() = IsDlgButtonChecked(kCheckMailAfterSave) == BST_CHECKED ? 1 : 0;
    EndDialog(IDOK);
  }
};

// The audio checks are handed over as functions, not as answers, so building this set does not
// itself probe a device.
CommandQueries Queries() {
  CommandQueries q;
  q.isPictureFile = [](const std::string& path) { return appcore::GetFileTypeEx(path.c_str(), nullptr) == appcore::FILEKIND_IMAGE; };
  q.hasAudioDevice = &COrderPaneCommands::HasAudioDevice;
  q.canRecordAudio = &COrderPaneCommands::CanRecordAudio;
  return q;
}

}  // namespace

COrderPaneCommands::COrderPaneCommands(COrderPaneView& view) : m_view(view) {}
COrderPaneCommands::~COrderPaneCommands() = default;

// The device is asked once, at the first call, and the answer is kept until the program ends; a
// device plugged in or removed later does not change it.
bool COrderPaneCommands::CanRecordAudio() {
  static const bool answer = CNarrationDevice::CanRecord();
  return answer;
}

// Kept from the first call on, in the same way as the recording answer.
bool COrderPaneCommands::HasAudioDevice() {
  static const bool answer = CNarrationDevice::CanPlay();
  return answer;
}

// Returns a reference to the one stored value, so callers both read and assign through it. It
// begins at 0, meaning no mail, and is not written to the settings here.
int& COrderPaneCommands::MailAfterSave() {
  static int choice = 0;
  return choice;
}

// --- Desktop services ----------------------------------------------------------

int COrderPaneCommands::Ask(UINT id, UINT style, const std::string& arg) {
  return appcore::FormatMessageBox(OwnerOf(m_view.Window()), id, style, arg.c_str());
}

int COrderPaneCommands::RunDialog(UINT templateId) {
  CDialog dlg(templateId, m_view.Window());
  return int(dlg.DoModal());
}

// Success means only that the program was started. The process handle is closed at once, so
// nothing here waits for the program or learns its exit code.
bool COrderPaneCommands::StartProgram(const std::vector<std::string>& argv) {
  HANDLE process = platform::SpawnProcess(argv);
  if (!process) return false;
  CloseHandle(process);
  return true;
}

void COrderPaneCommands::MailFiles(const std::vector<std::string>& files) {
  // The list has to stay in a named string, because the mail call receives only a pointer into it.
  const std::string list = ZeroList(files);
  SendFilesByEmail(OwnerOf(m_view.Window()), list.c_str());
}

// The host is made at the first copy and then kept for the life of this object, so later copies
// share it.
IFileOpHost& COrderPaneCommands::CopyHost() {
  if (!m_copyHost) m_copyHost = std::make_unique<CUiFileOpHost>(m_view.Window(), CVfsManager::Instance(), nullptr);
  return *m_copyHost;
}

std::string COrderPaneCommands::DiscLibrary() { return kDiscLibrary; }

std::string COrderPaneCommands::DataFolder() {
  std::string folder;
  return appcore::GetDataFolder(folder, 0);
}

// Falls back to the program folder when no documents folder is known. The folder is created if
// absent, but a failure to create it is not reported: the path is returned either way and may name
// a folder that does not exist.
std::string COrderPaneCommands::DefaultSlideshowFolder() {
  fs::path documents = platform::DocumentsFolder();
  if (documents.empty()) documents = platform::ProgramFolder();
  const fs::path folder = documents / platform::LoadResourceString(AfxGetResourceHandle(), kTextSlideshowFolder);
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) fs::create_directories(folder, ec);
  return folder.string();
}

bool COrderPaneCommands::ChoosePackageToOpen(wxWindow* owner, std::string& path) {
  // The dialog structure stores bare pointers, so the filter and folder texts are kept in locals
  // that last until the dialog has closed.
  const std::string filter = PackageFilter();
  const std::string folder = DefaultSlideshowFolder();
  char file[MAX_PATH] = {};
  OPENFILENAME ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = OwnerOf(owner);
  ofn.lpstrFilter = filter.c_str();
  ofn.lpstrFile = file;
  ofn.nMaxFile = MAX_PATH;
  ofn.lpstrInitialDir = folder.c_str();
  ofn.lpstrDefExt = "kes";
  ofn.Flags = OFN_HIDEREADONLY | OFN_ENABLEHOOK | OFN_FILEMUSTEXIST;
  // On cancel or failure the caller's path is left as it was.
  if (kGetOpenFileName(&ofn) != 1) return false;
  path = file;
  return true;
}

// A title id of 0 leaves the title pointer null, which gives the dialog its standard caption.
bool COrderPaneCommands::ChoosePackageToSave(wxWindow* owner, std::string& path, UINT title) {
  const std::string filter = PackageFilter();
  const std::string folder = DefaultSlideshowFolder();
  const std::string titleText = title ? platform::LoadResourceString(AfxGetResourceHandle(), title) : std::string();
  char file[MAX_PATH] = {};
  OPENFILENAME ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = OwnerOf(owner);
  ofn.lpstrFilter = filter.c_str();
  ofn.lpstrFile = file;
  ofn.nMaxFile = MAX_PATH;
  ofn.lpstrInitialDir = folder.c_str();
  ofn.lpstrTitle = titleText.empty() ? nullptr : titleText.c_str();
  ofn.lpstrDefExt = "kes";
  ofn.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_ENABLEHOOK | OFN_PATHMUSTEXIST;
  if (kGetSaveFileName(&ofn) != 1) return false;
  path = file;
  return true;
}

// Both the file chooser and the mail dialog must be confirmed. If the second is cancelled the path
// has already been filled in, so callers must go by the return value and not by the path.
bool COrderPaneCommands::ChooseMediaPackage(std::string& path) {
  if (!ChoosePackageToSave(m_view.Window(), path, kTextSaveWithMediaTitle)) return false;
  // The desktop's file chooser takes no extra controls: the mail choice
  // follows in its own small dialog.
  CMailChoiceDlg options(m_view.Window());
  return options.DoModal() == IDOK;
}

// --- Commands ------------------------------------------------------------------

bool COrderPaneCommands::Execute(UINT id) {
  COrderPaneModel& model = m_view.Model();
  switch (id) {
    case kCmdNew:
      model.OnNew();
      m_view.RefreshStrip();
      return true;
    case kCmdOpen: OpenPackage(); return true;
    case kCmdSave:
      model.OnSave();
      return true;
    case kCmdSaveAs:
      model.OnSaveAs();
      return true;
    case kCmdEmailWebAlbum: EmailWebAlbum(); return true;
    case kCmdAddFromBrowser: AddFromBrowser(); return true;
    case kCmdDeleteSelected:
      model.DeleteSelected();
      m_view.RefreshStrip();
      return true;
    case kCmdPickMovePosition:
    case kCmdPickBlankPosition:
      m_view.EnterPickMode(id);
      return true;
    case kCmdRotateClockwise: Rotate(true); return true;
    case kCmdRotateCounterClockwise: Rotate(false); return true;
    case kCmdPlay:
      if (model.GetSlideCount() > 0) {
        // The preview is silenced before the show starts, and the show runs from the first slide,
        // whatever is selected.
        m_view.QuietPreview();
        m_view.Play(0);
      }
      return true;
    case kCmdDuplicateSelected:
      model.DuplicateSelected();
      m_view.RefreshStrip();
      return true;
    case kCmdLocateInBrowser:
      // The focused index can be negative when nothing has the focus, so it is checked before it
      // is used as a subscript.
      if (model.GetSelectedCount() == 1 && model.FocusedIndex() >= 0)
        m_view.LocateInBrowser(model.Slides()[size_t(model.FocusedIndex())].strPath);
      return true;
    case kCmdSlideProperties: SlideProperties(CSlidePropertiesDlg::kModeNormal); return true;
    case kCmdPlayNarration: SlideProperties(CSlidePropertiesDlg::kModePlay); return true;
    case kCmdRecordNarration: SlideProperties(CSlidePropertiesDlg::kModeRecord); return true;
    case kCmdSendToPanorama: SendToPanorama(); return true;
    case kCmdUploadImages: UploadImages(); return true;
    case kCmdSlideshowSettings: SlideshowSettings(); return true;
    case kCmdSaveWithMedia: SaveWithMedia(); return true;
    case kCmdRefreshPreviews:
      m_view.RebuildPreviews();
      m_view.RefreshStrip();
      return true;
    case kCmdInstallScreenSaver: InstallScreenSaver(); return true;
    case kCmdReverseOrder: Reverse(); return true;
    case kCmdWritePCDisc: WriteDisc(false); return true;
    case kCmdWriteVideoDisc: WriteDisc(true); return true;
    case kCmdRenderToVideo: RenderToVideo(); return true;
    case kCmdSelectAll:
      model.SelectAll();
      m_view.RefreshStrip();
      return true;
    default: return false;
  }
}

// False means the id is not decided here, and both outputs stay untouched. Either pointer may be
// null when the caller does not need that answer.
bool COrderPaneCommands::Update(UINT id, bool* enabled, bool* checked) {
  // The music strip decides its own commands; the pane closes itself.
  if ((id >= kCmdMusicFirst && id <= kCmdMusicLast) || id == kCmdClosePane) return false;
  bool on;
  if (id == kCmdAddFromBrowser) {
    std::vector<BrowserItem> items;
    // Inside an archive no items are gathered; the rule gets an empty list together with the
    // archive flag.
    const bool archive = m_view.BrowserInsideArchive();
    if (!archive) {
      // Built once for the whole selection instead of once per file.
      appcore::CRawFormatList raw;
      for (const std::string& path : m_view.BrowserSelection()) {
        BrowserItem item;
        item.name = path;
        item.kind = appcore::GetFileTypeEx(path.c_str(), &item.flags);
        // A shortcut is described by its target as well as by its own name. When the target cannot
        // be read, or the path would not fit a MAX_PATH buffer, the target stays empty.
        if (item.flags & appcore::FILEKIND_F_SHORTCUT) {
          char target[MAX_PATH] = {};
          if (path.size() < MAX_PATH && appcore::GetShortcutTarget(path.c_str(), target)) item.target = target;
        }
        item.raw = raw.HasRawExtension(path.c_str());
        items.push_back(std::move(item));
      }
    }
    on = IsAddFromBrowserEnabled(m_view.Model(), items, archive);
  } else {
    on = IsCommandEnabled(m_view.Model(), id, Queries());
  }
  if (enabled) *enabled = on;
  // None of these commands is a toggle, so a check mark is always cleared.
  if (checked) *checked = false;
  return true;
}

// Turns each selected slide whose file is a picture. The stored rotation changes even if there is
// no preview to turn, so a picture whose preview is not loaded still keeps its new angle.
void COrderPaneCommands::Rotate(bool clockwise) {
  COrderPaneModel& model = m_view.Model();
  if (model.GetSelectedCount() < 1) return;
  for (int i = 0; i < model.GetSlideCount(); ++i) {
    SLIDEENTRY& slide = model.Slide(i);
    if (!slide.bSelected || appcore::GetFileTypeEx(slide.strPath.c_str(), nullptr) != appcore::FILEKIND_IMAGE)
      continue;
    slide.nRotation = TurnRotation(slide.nRotation, clockwise);
    // Only an existing preview image is turned in place; blank, unavailable and not yet loaded
    // slides have none.
    if (!slide.bBlank && !slide.bUnavailable && !slide.preview.empty())
      m_view.TurnPreview(i, clockwise ? kRotateClockwise : kRotateCounterClockwise);
    m_view.RefreshStrip();
  }
  model.SetModified(true);
}

void COrderPaneCommands::Reverse() {
  ReverseSlides(m_view.Model());
  m_view.RefreshStrip();
}

void COrderPaneCommands::AddFromBrowser() {
  BusyScope busy(m_view);
  const std::vector<std::string> selection = m_view.BrowserSelection();
  if (selection.empty()) return;
  COrderPaneModel& model = m_view.Model();
  // The position is taken before the selection flags are cleared below, so it is worked out from
  // the model as the user left it.
  const int position = InsertionPosition(model);
  for (int i = 0; i < model.GetSlideCount(); ++i) model.Slide(i).bSelected = 0;
  model.AddBrowserSelection(selection, position);
  // The index is held within the strip. With 5 slides and position 5 it scrolls to index 4; with
  // no slides the inner max turns -1 into 0.
  m_view.EnsureVisible(std::min(position, std::max(0, model.GetSlideCount() - 1)));
  m_view.RefreshStrip();
  model.SyncFocusToSelection();
}

void COrderPaneCommands::OpenPackage() {
  COrderPaneModel& model = m_view.Model();
  // A false answer stops the command before the current show is touched.
  if (!model.QuerySaveChanges()) return;
  model.SetModified(false);
  std::string path;
  if (!ChoosePackageToOpen(m_view.Window(), path)) return;
  {
    // The bracket covers only the loading, so the pane is not marked busy while the file chooser
    // is open.
    BusyScope busy(m_view);
    model.LoadSlideFile(path);
  }
  m_view.RefreshStrip();
}

void COrderPaneCommands::EmailWebAlbum() {
  // Declared at function level because exportHtml points into this library and is called near the
  // end.
  ProgramLibrary library(kAlbumLibrary);
  const auto exportHtml = library.Find<AlbumExportFn>(kAlbumExport);
  if (!exportHtml) {
    Ask(kMsgLibraryMissing, MB_OK | MB_ICONEXCLAMATION, kAlbumLibrary);
    return;
  }
  std::vector<std::string> pictures;
  // Set when a slide that is neither blank nor a picture is skipped, so the user is told once
  // rather than per slide. Blank slides are dropped without a message.
  bool leftOut = false;
  for (const SLIDEENTRY& slide : m_view.Model().Slides()) {
    if (slide.bBlank) continue;
    if (slide.nKind == kSlidePicture) pictures.push_back(slide.strPath);
    else leftOut = true;
  }
  if (leftOut) Ask(kMsgAlbumPicturesOnly, MB_OK | MB_ICONINFORMATION);
  if (pictures.empty()) return;
  const std::string list = ZeroList(pictures);
  char output[MAX_PATH] = {};
  exportHtml(nullptr, list.c_str(), output, 1);
  // Ends the text within the buffer even if the export filled all of it; an empty result means
  // there is nothing to mail.
  output[MAX_PATH - 1] = '\0';
  if (output[0]) {
    MailFiles({output});
    CVfsManager::Instance().DeleteFile(output, FALSE);
  }
}

void COrderPaneCommands::SendToPanorama() {
  // Without a known panorama program the user gets an explanatory dialog and no list is written.
  if (m_panoramaProgram.empty()) {
    RunDialog(kDlgPanoramaMissing);
    return;
  }
  COrderPaneModel& model = m_view.Model();
  std::vector<std::string> listed;
  bool leftOut = false;
  for (int i = 0; i < model.GetSlideCount(); ++i) {
    SLIDEENTRY& slide = model.Slide(i);
    // A missing file is marked on the slide itself and does not count as left out, so the message
    // below concerns only files that exist but are not pictures. The strip is refreshed afterwards
    // to show the marks.
    if (!IsFile(slide.strPath)) {
      slide.bUnavailable = 1;  // its preview shows the missing file
      continue;
    }
    if (slide.nKind == kSlidePicture) listed.push_back(slide.strPath);
    else leftOut = true;
  }
  if (leftOut) Ask(kMsgPanoramaPicturesOnly, MB_OK | MB_ICONINFORMATION);
  m_view.RefreshStrip();
  const std::string listFile = (fs::path(DataFolder()) / kImageFileListName).string();
  // The program is given the name of the list file, not the pictures, so it is started only once
  // the list has been written.
  if (!WriteImageFileList(listFile, listed)) return;
  StartProgram(PanoramaArguments(m_panoramaProgram, listFile));
}

void COrderPaneCommands::UploadImages() {
  std::vector<std::string> pictures;
  for (const SLIDEENTRY& slide : m_view.Model().Slides())
    if (slide.nKind == kSlidePicture) pictures.push_back(slide.strPath);
  if (!pictures.empty()) m_view.UploadFiles(pictures);
}

void COrderPaneCommands::SlideshowSettings() {
  if (m_view.EditShowSettings()) m_view.Model().SetModified(true);
}

// Copies the show's pictures, narrations and music next to the chosen package, then saves a
// package that names the copies. The slides in the model keep their original paths. A cancel
// during copying stops all three stages, and no package is saved.
void COrderPaneCommands::SaveWithMedia() {
  COrderPaneModel& model = m_view.Model();
  std::string chosen;
  bool confirmed = false, cancelled = false;
  std::string targetFolder;
  {
    BusyScope busy(m_view);
    confirmed = ChooseMediaPackage(chosen);
    if (confirmed) {
      targetFolder = fs::path(chosen).parent_path().string();
      // The sizes are added up before the first copy, because the engine is given the same total
      // with each file.
      int64_t total = 0;
      for (const SLIDEENTRY& slide : model.Slides()) {
        total += SizeOf(slide.strPath);
        if (!slide.strNarration.empty()) total += SizeOf(slide.strNarration);
      }
      CFileOperationEngine engine(CVfsManager::Instance(), CopyHost(), nullptr);
      // One variable serves all the copies: what the engine leaves in it after one file is what
      // the next file starts with, and kAnswerCancel in it ends the whole command.
      int answer = kAnswerReplace;  // ask when a file of that name is there
      // Copies one file of the show into the target folder; the path the
      // package is to name (the source's when nothing was copied).
      auto copy = [&](const std::string& source, int count, bool last, std::string& written) {
        written = source;
        if (!IsFile(source)) return true;  // a blank slide or a missing file: nothing to copy
        const std::string target = (fs::path(targetFolder) / fs::path(source).filename()).string();
        // The engine may change this to the name really used. The package therefore takes
        // finalTarget and not target, and only if a file is found there; otherwise it keeps the
        // source path.
        std::string finalTarget = target;
        engine.CopyMoveTree(source, target, FALSE, answer, count, total, last ? TRUE : FALSE, &finalTarget);
        if (answer == kAnswerCancel) return false;
        if (IsFile(finalTarget)) written = finalTarget;
        return true;
      };
      CSliderArray items;
      model.BuildSliderArray(items);
      const int count = model.GetSlideCount();
      for (int i = 0; i < count && !cancelled; ++i) {
        const SLIDEENTRY& slide = model.Slides()[size_t(i)];
        // Items and slides are matched by index, so the array must hold one item per slide in the
        // same order.
        CSliderItem& item = *items.fnGetAt(i);
        std::string written;
        if (!copy(slide.strPath, count, i == count - 1, written)) {
          cancelled = true;
          break;
        }
        std::snprintf(item.m_szPath, sizeof item.m_szPath, "%s", written.c_str());
        // Narration is copied only for slides timed by it.
        if (slide.nDuration == kDurationNarration && !slide.strNarration.empty()) {
          if (!copy(slide.strNarration, count, i == count - 1, written)) {
            cancelled = true;
            break;
          }
          std::snprintf(item.m_szNarration, sizeof item.m_szNarration, "%s", written.c_str());
        }
      }
      CSSAudioSectionArray sections;
      COrderPaneModel::MusicToAudioSections(model.Music(), sections);
      for (int s = 0; s < sections.GetSize() && !cancelled; ++s) {
        CSSAudioSection* section = sections.GetAt(s);
        std::vector<std::string> files = section->GetAudioFilename();
        for (size_t f = 0; f < files.size(); ++f) {
          // The same string is both source and result here. That works because the lambda assigns
          // the new path last, after its final use of the source.
          if (!copy(files[f], int(files.size()), f + 1 == files.size(), files[f])) {
            cancelled = true;
            break;
          }
        }
        section->SetAudioFilename(files);
      }
      if (!cancelled) {
        if (!vmbSaveSlideFileEx(chosen.c_str(), &items, &model.Settings(), &sections, 0)) {
          Ask(kMsgCannotSavePackage, MB_OK | MB_ICONEXCLAMATION, chosen);
        } else if (MailAfterSave()) {
          std::vector<std::string> files;
          vmbSSGetSlideFile(chosen.c_str(), &files);
          // The package itself goes first, ahead of the media files listed for it.
          files.insert(files.begin(), chosen);
          MailFiles(files);
        }
      }
    }
  }
  // Runs after the busy bracket has closed, and only when the chooser was confirmed and no copy
  // was cancelled.
  if (confirmed && !cancelled) m_view.RefreshFolderTree(targetFolder);
}

// Saves the show under a fixed name in the data folder, records that path in the settings, and
// then registers the player. The first two steps come before the daemon check, so they stay in
// effect even when no saver can be installed.
void COrderPaneCommands::InstallScreenSaver() {
  COrderPaneModel& model = m_view.Model();
  const std::string package = (fs::path(DataFolder()) / kScreenSaverPackage).string();
  if (!model.SaveSlideFile(package)) return;
  const std::string productKey = CSettingsStore::GetDefaultProductKey();
  // Takes the part after the last backslash: "A\B\7" gives "7". Without a backslash, npos + 1
  // wraps to 0 and the whole key is used.
  const std::string version = productKey.substr(productKey.find_last_of('\\') + 1);
  CSettingsStore store;
  store.SetProductKey((kScreenSaverProduct + version).c_str());
  store.WriteString(kScreenSaverSection, kScreenSaverKey, package.c_str());
  // The screen-saver daemon that runs programs gets the player with the
  // package as its saver. Without one the package stays ready for later;
  // a Wayland session has none that can run it (xscreensaver needs X11).
  if (platform::ui::InWaylandSession()) {
    Ask(kMsgNoScreenSaverOnWayland, MB_OK | MB_ICONINFORMATION, package);
    return;
  }
  const auto command = slideshow::SaverCommand(SaverPlayer(), package);
  // The order matters: the command is tested before it is dereferenced, and nothing is installed
  // unless a daemon is present.
  if (!command || !slideshow::HasSaverDaemon() || !slideshow::InstallSaverProgram(kScreenSaverLabel, *command)) {
    Ask(kMsgNoScreenSaver, MB_OK | MB_ICONINFORMATION, package);
    return;
  }
  Ask(kMsgScreenSaverInstalled, MB_OK | MB_ICONINFORMATION);
}

std::string COrderPaneCommands::SaverPlayer() { return (platform::ProgramFolder() / kScreenSaverPlayer).string(); }

// Saves the show to a temporary package and passes its name to the disc library, which has
// separate entry points for video and PC discs. The library is freed before the package is
// deleted.
void COrderPaneCommands::WriteDisc(bool video) {
  CSliderArray items;
  m_view.Model().BuildSliderArray(items);
  CSSAudioSectionArray sections;
  COrderPaneModel::MusicToAudioSections(m_view.Model().Music(), sections);
  std::error_code ec;
  const fs::path root = platform::PrivateTempRoot(ec);
  if (root.empty()) return;
  std::string package = (root / "vmbXXXXXX.kes").string();
  // The six X's are replaced in place to form a unique name, and the 4 is the length of the ".kes"
  // ending that must survive. The call also creates the file, which reserves the name; the
  // descriptor is closed because the package is written by path.
  const int fd = ::mkstemps(package.data(), 4);
  if (fd < 0) return;
  ::close(fd);
  // For a video disc the bracket also covers saving the package and loading the library. The inner
  // scope then opens a second one, so BeginBusy and EndBusy have to nest.
  std::unique_ptr<BusyScope> outer;
  if (video) outer = std::make_unique<BusyScope>(m_view);
  if (vmbSaveSlideFile(package.c_str(), &items, &m_view.Model().Settings(), &sections)) {
    ProgramLibrary library(DiscLibrary().c_str());
    if (const auto write = library.Find<DiscExportFn>(video ? kVideoDiscExport : kPcDiscExport)) {
      BusyScope busy(m_view);
      write(OwnerOf(m_view.Window()), package.c_str());
    }
  }
  // The package was only made for the disc library.
  fs::remove(package, ec);
}

void COrderPaneCommands::RenderToVideo() {
  if (m_view.Model().GetSlideCount() == 0) return;
  m_view.QuietPreview();
  {
    BusyScope busy(m_view);
    m_view.RenderToVideo();
  }
  // The folder view is refreshed once the busy bracket has ended.
  m_view.RefreshFolder();
}

// The folder is refreshed whatever the outcome, including when the dialog was cancelled or no
// slide was selected.
void COrderPaneCommands::SlideProperties(int mode) {
  {
    BusyScope busy(m_view);
    m_view.QuietPreview();
    EditSlideProperties(mode);
  }
  m_view.RefreshFolder();
}

// Edits the dialog's own copy of the slides and writes chosen fields back on OK. With one slide
// selected, each picture takes its own edited values; with several, the selected pictures share
// those of the starting slide.
void COrderPaneCommands::EditSlideProperties(int mode) {
  COrderPaneModel& model = m_view.Model();
  const int selected = model.GetSelectedCount();
  if (selected < 1) return;
  // The dialog opens on the first selected picture: if slides 2 and 4 are selected and 2 is not a
  // picture, it starts at 4. With no selected picture it stays at 0.
  int start = 0;
  for (int i = 0; i < model.GetSlideCount(); ++i) {
    const SLIDEENTRY& s = model.Slides()[size_t(i)];
    if (s.bSelected && s.nKind == kSlidePicture) {
      start = i;
      break;
    }
  }
  const bool multi = selected > 1;
  CSlidePropertiesDlg dlg(m_view.Window());
  dlg.SetItems(model.Slides(), start, multi, mode);
  if (dlg.DoModal() != IDOK) {
    m_view.RefreshStrip();
    return;
  }
  const std::vector<SLIDEENTRY>& copy = dlg.Items();
  const SLIDEENTRY& shared = copy[size_t(start)];
  // The second bound keeps the index inside the dialog's list should it be shorter than the
  // model's.
  for (int i = 0; i < model.GetSlideCount() && size_t(i) < copy.size(); ++i) {
    SLIDEENTRY& s = model.Slide(i);
    if (s.nKind != kSlidePicture) continue;
    if (!multi) {
      const SLIDEENTRY& c = copy[size_t(i)];
      s.strCaption = c.strCaption;
      s.nDuration = c.nDuration;
      s.nNarrationSource = c.nNarrationSource;
      s.strNarration = c.strNarration;
      s.bNarration = c.bNarration;
    } else if (s.bSelected) {
      s.strCaption = shared.strCaption;
      s.nDuration = shared.nDuration;
      // The narration itself is not shared, only its on or off state. A slide with neither a
      // narration file nor an Exif narration ends at 0 even when the shared setting is on.
      const bool usable = s.nNarrationSource == kNarrationExif || !s.strNarration.empty();
      s.bNarration = shared.bNarration && usable ? 1 : 0;
    }
  }
  m_view.RefreshStrip();
}

}  // namespace slideshowui
