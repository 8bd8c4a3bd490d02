#include "mainframeui/ViewerFileCommands.h"

#include <cctype>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>

#include <wx/utils.h>

#include "appcommon/PrintMatching.h"
#include "appcore/FileKinds.h"
#include "appcore/MessageBoxes.h"
#include "appdialogs/RenameDlg.h"
#include "browserui/FileClipboard.h"
#include "filesui/PropertyDlgs.h"
#include "VmbComm/FileDialogs.h"
#include "k32Base/OwnedHandles.h"
#include "k32File/FormatInfo.h"
#include "k32File/k32File.h"
#include "exifcarry/ExifCarry.h"
#include "metadata/SaveFormats.h"
#include "vmbBuf/vmbBuf.h"
#include "mainframeui/DibClipboard.h"
#include "mainframeui/CommandHost.h"
#include "mainframe/MetadataCommandLogic.h"
#include "metadataui/RankDlg.h"
#include "mainframeui/PictureCommandSupport.h"
#include "mainframeui/PluginCommands.h"
#include "mainframeui/WallpaperCommand.h"
#include "metadata/ImageRotator.h"
#include "metadataui/RotatorWindows.h"
#include "platform/KnownFolders.h"
#include "platform/Process.h"
#include "platform/ui/Messages.h"
#include "print/SendFilesByEmail.h"
#include "print/UploadFiles.h"
#include "platform/ResourceLibrary.h"
#include "vmbDesc/vmbDesc.h"
#include "vfs/VfsManager.h"
#include "viewer/ViewerRules.h"
#include "viewerui/ViewerControl.h"
#include "VmbExif/VmbExif.h"

using namespace viewer_cmd;

namespace viewerfile {

// A local copy of a list path for the length of a command; given back on
// every way out, as changed when the file's write time moved.
class LocalCopy {
 public:
  explicit LocalCopy(std::string path) : m_path(std::move(path)) {
    if (!CVfsManager::Instance().GetRealPath(m_path, m_real)) {
      m_real.clear();
      return;
    }
    if (m_real.empty()) m_real = m_path;
    m_held = true;
    m_before = WriteTime();
  }
  ~LocalCopy() {
    if (m_held) CVfsManager::Instance().ReleaseRealPath(m_path, Changed() ? TRUE : FALSE, FALSE);
  }
  LocalCopy(const LocalCopy&) = delete;
  LocalCopy& operator=(const LocalCopy&) = delete;

  const std::string& Real() const { return m_real; }
  bool Ok() const { return m_held; }
  // Given back as changed whatever its write time says.
  void MarkChanged() { m_forced = true; }
  bool Changed() const {
    if (m_forced) return true;
    const auto now = WriteTime();
    return !now || !m_before || *now != *m_before;
  }

 private:
  std::optional<std::filesystem::file_time_type> WriteTime() const {
    std::error_code ec;
    const auto t = std::filesystem::last_write_time(m_real, ec);
    if (ec) return std::nullopt;
    return t;
  }

  std::string m_path;
  std::string m_real;
  bool m_held = false;
  bool m_forced = false;
  std::optional<std::filesystem::file_time_type> m_before;
};

// The slide show stands still while a command runs.
class StillShow {
 public:
  explicit StillShow(viewer::IViewerControl& v) : m_view(v) { m_view.StopAutoAdvance(); }
  ~StillShow() { m_view.StartAutoAdvance(); }
  StillShow(const StillShow&) = delete;
  StillShow& operator=(const StillShow&) = delete;

 private:
  viewer::IViewerControl& m_view;
};

// Pane 0 while a file is turned.
std::string StatusText(const std::string& path) {
  std::string text = piccmd::AppText(kIdsTurning, "Processing %s...");
  if (const size_t at = text.find("%s"); at != std::string::npos) text.replace(at, 2, path);
  return text;
}

// The file-data record of the file-format library, freed on every way out.
struct FileData {
  explicit FileData(const char* path) : handle(kfFileGetFileData(path, nullptr)) {}
  ~FileData() {
    if (handle) k32FileFreeFileData(handle);
  }
  FileData(const FileData&) = delete;
  FileData& operator=(const FileData&) = delete;
  const IMAGEFILEINFO* Info() const { return static_cast<const IMAGEFILEINFO*>(handle); }
  HGLOBAL handle;
};

// A format's file patterns ("*.jpg;*.jpeg") and its first extension.
std::string FormatPatterns(int format, std::string* first) {
  char text[MAX_PATH] = {};
  if (!kfFileGetFormatExt(format, text, 1)) return {};
  std::string patterns;
  std::string ext;
  for (const char* c = text;; ++c) {
    if (*c == ';' || *c == '\0') {
      if (!ext.empty()) {
        if (first->empty()) *first = ext;
        if (!patterns.empty()) patterns += ';';
        patterns += "*." + ext;
      }
      ext.clear();
      if (*c == '\0') break;
    } else if (*c != '.' && *c != '*') {
      ext += static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
    }
  }
  return patterns;
}

}  // namespace viewerfile

using viewerfile::LocalCopy;
using viewerfile::StatusText;
using viewerfile::StillShow;

int CViewerFileCommands::TurnModeOf(UINT id) {
  switch (id) {
    case kRotate270: return metadata::kRotate270;
    case kRotate90: return metadata::kRotate90;
    case kRotate180: return metadata::kRotate180;
    case kFlipVertical: return metadata::kFlipTopToBottom;
    case kFlipHorizontal: return metadata::kMirrorLeftToRight;
    default: return 0;
  }
}

CViewerFileCommands::CViewerFileCommands(CCommandHost& frame, viewer::IViewerControl& viewer)
    : CFrameCommands(frame), m_viewer(viewer) {
  auto editable = [this](CCmdUI* ui) { ui->Enable(CanEdit() ? TRUE : FALSE); };
  auto turnable = [this](CCmdUI* ui) { ui->Enable(CanTurn() ? TRUE : FALSE); };
  auto shown = [this](CCmdUI* ui) { ui->Enable(viewerrules::CanHandOver(Facts()) ? TRUE : FALSE); };
  for (UINT id : {kRotate270, kRotate90, kRotate180, kFlipVertical, kFlipHorizontal}) {
    OnCommand(id, [this, id] { Turn(id); });
    OnUpdateCommandUI(id, turnable);
  }
  OnCommand(kAdjustImage, [this] { AdjustImage(); });
  OnUpdateCommandUI(kAdjustImage, editable);
  for (UINT id : {kCleanBackground, kRedEye, kLensDistortion}) {
    OnCommand(id, [this, id] { RunPlugin(id); });
    OnUpdateCommandUI(id, [this, id](CCmdUI* ui) {
      // A plug-in that is not installed is not offered.
      ui->Enable(CanEdit() && plugincmd::IsPluginInstalled(PluginOf(id)) ? TRUE : FALSE);
    });
  }
  OnCommand(kWallpaper, [this] { Wallpaper(); });
  OnUpdateCommandUI(kWallpaper, editable);
  OnCommand(kUpload, [this] { Upload(); });
  OnUpdateCommandUI(kUpload, shown);
  OnCommand(kEmail, [this] { Email(); });
  OnUpdateCommandUI(kEmail, shown);
  OnCommand(kOpenWith, [this] { OpenWith(); });
  OnUpdateCommandUI(kOpenWith, shown);
  OnCommand(kExternalViewer, [this] { SecondViewer(); });
  OnUpdateCommandUI(kExternalViewer, shown);
  OnCommand(kRedisplay, [this] {
    if (Frame().IsViewerMode()) m_viewer.Redisplay(true);
  });
  OnUpdateCommandUI(kRedisplay, [](CCmdUI* ui) { ui->Enable(TRUE); });
  auto always = [this](CCmdUI* ui) { ui->Enable(Frame().IsViewerMode() ? TRUE : FALSE); };
  OnCommand(kOpenMore, [this] { OpenMore(); });
  OnUpdateCommandUI(kOpenMore, always);
  OnCommand(kSaveAs, [this] { SaveAs(); });
  OnUpdateCommandUI(kSaveAs, shown);
  OnCommand(kFileInformation, [this] { FileInformation(); });
  OnUpdateCommandUI(kFileInformation, shown);
  OnCommand(kFileProperties, [this] { Properties(); });
  OnUpdateCommandUI(kFileProperties, shown);
  OnCommand(kCopyFile, [this] { CopyFile(); });
  OnUpdateCommandUI(kCopyFile, shown);
  OnCommand(kCopyPicture, [this] { CopyPicture(); });
  OnUpdateCommandUI(kCopyPicture, shown);
  OnCommand(kRenameShown, [this] { Rename(); });
  OnUpdateCommandUI(kRenameShown, [this](CCmdUI* ui) {
    const viewerrules::ShownFile f = Facts();
    ui->Enable(f.present && !f.readOnly ? TRUE : FALSE);
  });
  OnCommand(kRankDialog, [this] { RankDialog(); });
  OnUpdateCommandUI(kRankDialog, [this](CCmdUI* ui) {
    const viewerrules::ShownFile f = Facts();
    ui->Enable(f.present && !f.readOnly ? TRUE : FALSE);
  });
  for (UINT id = kRank1; id <= kRankNone; ++id) {
    OnCommand(id, [this, id] { SetRank(id == kRankNone ? 0 : static_cast<int>(id - kRank1) + 1); });
    OnUpdateCommandUI(id, [this](CCmdUI* ui) {
      const viewerrules::ShownFile f = Facts();
      ui->Enable(f.present && !f.readOnly ? TRUE : FALSE);
    });
  }
}

void CViewerFileCommands::SetRank(int rank) {
  std::string path;
  if (!ShownPath(&path) || CVfsManager::Instance().IsReadOnly(path)) return;
  StillShow still(m_viewer);
  {
    // The rank goes into the store of the file's own folder, wherever the
    // browser found it (a folder, search results or the album).
    LocalCopy copy(path);
    if (!copy.Ok()) return;
    vmbDesc_SaveRank(AfxGetResourceHandle(), copy.Real().c_str(), static_cast<emDescRank>(rank));
    copy.MarkChanged();
  }
  Frame().ShowRank(rank);
  m_viewer.UpdateStatus();
}

void CViewerFileCommands::RankDialog() {
  std::string path;
  if (!ShownPath(&path)) return;
  // Preset from the rank the status bar shows for the file.
  CRankDlg dlg(Frame().Window());
  dlg.m_nSelected = metacmd::RankToChoice(Frame().ShownRank());
  {
    StillShow still(m_viewer);
    if (dlg.DoModal() != IDOK) return;
  }
  SetRank(metacmd::ChoiceToRank(dlg.m_nSelected));
}

bool CViewerFileCommands::ShownPath(std::string* path) const {
  return Frame().IsViewerMode() && m_viewer.GetCurrentPath(path) && !path->empty();
}

viewerrules::ShownFile CViewerFileCommands::Facts() const {
  viewerrules::ShownFile f;
  std::string path;
  f.present = ShownPath(&path);
  if (!f.present) return f;
  f.readOnly = CVfsManager::Instance().IsReadOnly(path) != FALSE;
  DWORD flags = 0;
  f.image = appcore::GetFileTypeEx(path.c_str(), &flags) == piccmd::kKindImage;
  f.shortcut = (flags & appcore::FILEKIND_F_SHORTCUT) != 0;
  // One page of several is shown: editing would lose the others.
  f.multiPage = m_viewer.PageCount() > 1;
  return f;
}

bool CViewerFileCommands::CanEdit() const { return viewerrules::CanEdit(Facts()); }

bool CViewerFileCommands::CanTurn() const {
  // The rotator itself refuses formats it cannot write, with its message.
  return viewerrules::CanTurn(Facts(), m_viewer.PictureReady(), true);
}

bool CViewerFileCommands::RefuseRaw(const std::string& path) {
  if (!appcore::GetRawFormatList().HasRawExtension(path.c_str())) return false;
  appcore::ShowMessageBoxById(Frame().WindowHandle(), kIdsRawRefused, MB_OK | MB_ICONEXCLAMATION, 0, 0, 0);
  return true;
}

void CViewerFileCommands::Turn(UINT id) {
  std::string path;
  const int mode = TurnModeOf(id);
  if (!mode || !CanTurn() || !ShownPath(&path)) return;
  StillShow still(m_viewer);
  {
    wxBusyCursor wait;
    LocalCopy copy(path);
    if (!copy.Ok()) return;
    Frame().Session().ShowStatus(CBrowseSession::StatusPart::Message, StatusText(path));
    CRotatorWndPrompts prompts(platform::ui::GetHandleWindow(m_viewer.DialogOwner()));
    metadata::CImageRotator rotator(prompts);
    rotator.RotateFile(copy.Real().c_str(), mode, m_viewer.DialogOwner());
    Frame().Session().ShowStatus(CBrowseSession::StatusPart::Message, std::string());
  }
  // Decoded again: the read-ahead copy shows the picture as it was.
  m_viewer.Redisplay(true);
}

void CViewerFileCommands::AdjustImage() {
  std::string path;
  if (!CanEdit() || !ShownPath(&path) || RefuseRaw(path)) return;
  StillShow still(m_viewer);
  {
    LocalCopy copy(path);
    if (!copy.Ok()) return;
    // The main window's tool runs on the file; its command id is the one
    // the tool answers to.
    Frame().SendToFrame(WM_COMMAND, kFrameAdjustImage, 0);
  }
  m_viewer.Redisplay(true);
}

std::string CViewerFileCommands::PluginOf(UINT id) {
  switch (id) {
    case kCleanBackground: return plugincmd::PluginOf(plugincmd::kCmdBackgroundCleaning);
    case kRedEye: return plugincmd::PluginOf(plugincmd::kCmdRedEye);
    case kLensDistortion: return plugincmd::PluginOf(plugincmd::kCmdLensDistortion);
    default: return {};
  }
}

void CViewerFileCommands::RunPlugin(UINT id) {
  std::string path;
  const std::string name = PluginOf(id);
  if (name.empty() || !CanEdit() || !ShownPath(&path)) return;
  const auto& runFilter = Frame().Services().runPictureFilter;
  if (!runFilter) return;
  StillShow still(m_viewer);
  bool written = false;
  {
    // The copy goes back by its write time on every way out, so that a
    // result written over it reaches an archive or camera it came from.
    LocalCopy copy(path);
    if (!copy.Ok() || RefuseRaw(path)) return;
    if (id == kCleanBackground && Frame().Preferences().EnablePIM && IsPimImageFile(copy.Real()))
      appcore::ShowMessageBoxById(Frame().WindowHandle(), kIdsPrintMatchingWarning, MB_OK | MB_ICONEXCLAMATION, 0, 0,
                                  0);
    written = runFilter(name, copy.Real());
  }
  if (written && id == kCleanBackground) Session().UndoHistory().Clear();
  // Decoded again: the read-ahead copy shows the picture as it was.
  if (written || id == kLensDistortion) m_viewer.Redisplay(true);
}

void CViewerFileCommands::Wallpaper() {
  std::string path;
  if (!CanEdit() || !ShownPath(&path) || RefuseRaw(path)) return;
  StillShow still(m_viewer);
  LocalCopy copy(path);
  if (!copy.Ok()) return;
  for (const auto& group : Frame().CommandGroups()) {
    if (auto* wallpaper = dynamic_cast<CWallpaperCommand*>(group.get())) {
      wallpaper->SetWallpaper(copy.Real());
      break;
    }
  }
}

void CViewerFileCommands::Upload() {
  std::string path;
  if (!ShownPath(&path)) return;
  StillShow still(m_viewer);
  UploadFiles(Frame().Window(), {path});
}

void CViewerFileCommands::Email() {
  std::string path;
  if (!ShownPath(&path) || RefuseRaw(path)) return;
  StillShow still(m_viewer);
  LocalCopy copy(path);
  if (!copy.Ok()) return;
  std::string list = copy.Real();
  list += '\0';
  list += '\0';
  SendFilesByEmail(Frame().WindowHandle(), list.c_str());
}

void CViewerFileCommands::OpenWith() {
  std::string path;
  if (!ShownPath(&path)) return;
  StillShow still(m_viewer);
  LocalCopy copy(path);
  if (!copy.Ok()) return;
  // The desktop's opener gets the file as one argument, never through a
  // shell.
  if (!platform::OpenDocument(copy.Real())) {
    appcore::ShowMessageBoxById(Frame().WindowHandle(), 24329, MB_OK | MB_ICONEXCLAMATION, 0, 0, 0);
  }
}

void CViewerFileCommands::SecondViewer() {
  std::string path;
  if (!ShownPath(&path)) return;
  StillShow still(m_viewer);
  LocalCopy copy(path);
  if (!copy.Ok()) return;
  // Our own program in a window of its own, on the one file.
  const std::string self = (platform::ProgramFolder() / "VMB").string();
  const std::vector<std::string> argv{self, copy.Real()};
  if (HANDLE process = platform::SpawnProcess(argv)) ::CloseHandle(process);
}

void CViewerFileCommands::OpenMore() {
  if (!Frame().IsViewerMode()) return;
  StillShow still(m_viewer);
  std::string folder;
  if (std::string path; ShownPath(&path)) {
    // The dialog starts where the shown file is, when it is on disk.
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    std::error_code ec;
    if (std::filesystem::is_directory(parent, ec)) folder = parent.string();
  }
  std::vector<char> result(kOpenResultSize, '\0');
  if (!k32FileShowOpenDlg(m_viewer.DialogOwner(), folder.empty() ? nullptr : folder.c_str(), KFOPEN_MULTISELECT,
                          result.data(), static_cast<int>(result.size()), 0))
    return;
  const std::vector<std::string> pictures = viewer::ImageFilesOf(viewerrules::OpenedPaths(result.data(), result.size()));
  if (pictures.empty()) {
    appcore::ShowMessageBoxById(Frame().WindowHandle(), kIdsNoPicture, MB_OK | MB_ICONEXCLAMATION, 0, 0, 0);
    return;
  }
  m_viewer.InsertFiles(pictures);
}

void CViewerFileCommands::SaveAs() {
  std::string path;
  if (!ShownPath(&path)) return;
  StillShow still(m_viewer);
  LocalCopy copy(path);
  if (!copy.Ok()) return;
  const viewerfile::FileData source(copy.Real().c_str());
  if (!source.handle || !source.Info()->bSupported) {
    appcore::FormatMessageBox(Frame().WindowHandle(), kIdsNotDecoded, MB_OK | MB_ICONEXCLAMATION, copy.Real().c_str());
    return;
  }
  if (RefuseRaw(path)) return;

  // The formats the library writes, the source's own chosen first.
  struct Offer {
    int format;
    std::string ext;
  };
  std::vector<Offer> offers;
  std::string filter;
  DWORD index = 1;
  for (const metadata::SaveFormatChoice& choice : metadata::ListSaveFormats({})) {
    if (choice.format == metadata::kKeepFormat) continue;
    std::string ext;
    const std::string patterns = viewerfile::FormatPatterns(choice.format, &ext);
    if (patterns.empty()) continue;
    offers.push_back({choice.format, ext});
    if (static_cast<DWORD>(choice.format) == source.Info()->dwFormatId) index = static_cast<DWORD>(offers.size());
    filter += choice.text;
    filter += '\0';
    filter += patterns;
    filter += '\0';
  }
  if (offers.empty()) return;
  filter += '\0';

  const std::filesystem::path shown(path);
  std::string target;
  int format = 0;
  for (;;) {
    char file[MAX_PATH] = {};
    const std::string name = shown.filename().string();
    if (name.size() < sizeof file) std::memcpy(file, name.c_str(), name.size() + 1);
    const std::string folder = shown.parent_path().string();
    OPENFILENAME ofn{};
    ofn.lStructSize = 76;
    ofn.hwndOwner = Frame().WindowHandle();
    ofn.lpstrFilter = filter.c_str();
    ofn.nFilterIndex = index;
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.lpstrInitialDir = folder.c_str();
    ofn.lpstrDefExt = offers[index - 1].ext.c_str();
    ofn.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_EXPLORER;
    if (kGetSaveFileName(&ofn) != 1) return;
    if (ofn.nFilterIndex >= 1 && ofn.nFilterIndex <= offers.size()) index = ofn.nFilterIndex;
    target = file;
    format = offers[index - 1].format;
    // ".png" alone is a name without its part before the extension.
    const std::string chosen = std::filesystem::path(target).filename().string();
    if (!chosen.substr(0, chosen.rfind('.')).empty()) break;
    appcore::ShowMessageBoxById(Frame().WindowHandle(), kIdsNoName, MB_OK | MB_ICONEXCLAMATION, 0, 0, 0);
  }

  wxBusyCursor wait;
  k32base::OwnedPalette palette;
  DWORD type = 0;
  int status = 0;
  const k32base::OwnedBuffer picture(gfnReadFileToBuffer(source.handle, &palette.handle, &type, &status, nullptr, 0));
  if (!picture) {
    appcore::FormatMessageBox(Frame().WindowHandle(), kIdsNotDecoded, MB_OK | MB_ICONEXCLAMATION, path.c_str());
    return;
  }
  const IMAGEFILEINFO* info = source.Info();
  // A photo saved as JPEG or TIFF keeps its metadata. Read before the
  // write, which may replace the photo itself. The picture is written as
  // stored, so the orientation tag stays true; the pixel size and the
  // thumbnail are made to follow the written picture.
  const bool carry = format == KF_FORMAT_JPG || format == KF_FORMAT_TIF;
  const std::string metadata = carry ? metadata::ReadMetadataSegments(copy.Real()) : std::string();
  // A TIFF file holds EXIF data as its own tags, which EXIF data that
  // cannot be read does not give (a JPEG file takes it as it stands).
  if (format == KF_FORMAT_TIF && (!piccmd::MayWriteWithoutExif(Frame(), path, metadata) ||
                                  !piccmd::MayWriteTiffWithoutMakerNotes(Frame(), path, metadata)))
    return;
  // A JPEG photo keeps its own quality where the user has set none.
  KFJPEGOPTIONS jpeg{};
  kfFileGetJpegOptionsFor(copy.Real().c_str(), &jpeg);
  const int written = kfFileWriteBufferJpeg(target.c_str(), format, picture.get(), palette.handle, type,
                                            info->image.nXResolution, info->image.nYResolution, &jpeg, nullptr,
                                            nullptr);
  if (written <= 0) {
    appcore::FormatMessageBox(Frame().WindowHandle(), kIdsNotWritten, MB_OK | MB_ICONEXCLAMATION, target.c_str());
    return;
  }
  if (!metadata.empty()) metadata::CarryMetadata(target, metadata);
}

void CViewerFileCommands::FileInformation() {
  std::string path;
  if (!ShownPath(&path)) return;
  StillShow still(m_viewer);
  LocalCopy copy(path);
  if (!copy.Ok()) return;
  const viewerfile::FileData data(copy.Real().c_str());
  if (!data.handle) {
    appcore::ShowMessageBoxById(Frame().WindowHandle(), kIdsNoFileData, MB_OK | MB_ICONEXCLAMATION, 0, 0, 0);
    return;
  }
  kfFileShowDlgFileData(AfxGetResourceHandle(), Frame().WindowHandle(), data.handle, 1);
}

void CViewerFileCommands::Properties() {
  std::string path;
  if (!ShownPath(&path)) return;
  StillShow still(m_viewer);
  // The dialog reads and sets the attributes through the file system
  // manager itself, so it is given the list path.
  ShowFileProperties(Frame().Window(), CVfsManager::Instance(), path);
}

void CViewerFileCommands::CopyFile() {
  std::string path;
  if (!ShownPath(&path)) return;
  StillShow still(m_viewer);
  LocalCopy copy(path);
  if (!copy.Ok()) return;
  if (!SetClipboardFileList({copy.Real()}, false))
    appcore::FormatMessageBox(Frame().WindowHandle(), kIdsClipboardFailed, MB_OK | MB_ICONSTOP);
}

void CViewerFileCommands::CopyPicture() {
  std::string path;
  if (!ShownPath(&path)) return;
  StillShow still(m_viewer);
  // Decoded only when a program pastes it: the local copy is given back
  // without being discarded, so it is still there then.
  LocalCopy copy(path);
  if (!copy.Ok()) return;
  if (!PutPictureOnClipboard(copy.Real()))
    appcore::FormatMessageBox(Frame().WindowHandle(), kIdsClipboardFailed, MB_OK | MB_ICONSTOP);
}

void CViewerFileCommands::Rename() {
  std::string path;
  if (!ShownPath(&path) || CVfsManager::Instance().IsReadOnly(path)) return;
  StillShow still(m_viewer);
  const std::filesystem::path old(path);
  CRenameDlg dlg(Frame().Window());
  dlg.m_strName = old.filename().string();
  if (dlg.DoModal() != IDOK || dlg.m_strNewName.empty() || dlg.m_strNewName == dlg.m_strName) return;
  const std::string renamed = (old.parent_path() / dlg.m_strNewName).string();
  // Through the program's file operations, recorded for Edit Undo.
  const auto& renameFile = Frame().Services().renameFile;
  if (!renameFile || !renameFile(path, renamed)) return;
  m_viewer.RenameCurrent(renamed);
}
