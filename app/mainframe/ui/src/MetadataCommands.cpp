/*
 * Carries out the menu commands that change or show picture metadata: descriptions, ranks, EXIF
 * data, thumbnails, voice notes and the album's watched folders. The constructor ties command ids
 * to methods, and the enable handlers judge a fresh CurrentState snapshot through the metacmd
 * rules. A command typically opens a Bracket on the session, collects the selected items, asks for
 * real paths where a tool needs a file on disk, and releases those paths afterwards. Refreshing is
 * left until the inner block has closed the Bracket in the commands that ask the session for a
 * refresh.
 */
#include "mainframeui/MetadataCommands.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "appcommon/AppText.h"
#include "appcore/MessageBoxes.h"
#include "appdialogs/StringListDlg.h"
#include "browser/FileSelection.h"
#include "mainframeui/CommandHost.h"
#include "mainframeui/PictureCommandSupport.h"
#include "appcore/FileKinds.h"
#include "metadataui/AudioNoteDlg.h"
#include "metadataui/DescriptionDlg.h"
#include "metadataui/ExifEditDlg.h"
#include "metadataui/ExifReportDlg.h"
#include "metadataui/RankDlg.h"
#include <wx/utils.h>

#include "res/Vmb_Res.h"
#include "VmbExif/VmbExif.h"
#include "k32File/k32File.h"
#include "platform/FileStamp.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/ResourceLibrary.h"
#include "platform/TextCodec.h"
#include "vfs/VfsManager.h"
#include "vfsalbum/VfsAlbumSource.h"
#include "vfsalbumui/ManageAlbumDialog.h"
#include "vmbDesc/vmbDesc.h"

namespace {

constexpr int kReportOperation = 4;
constexpr UINT kTextMakeWritable = res::Vmb_Res::text::ReadOnlyChange;  // "%s" is read-only: change it?
constexpr UINT kTextNotChanged = res::Vmb_Res::text::NotChanged;
constexpr UINT kTextNotForExif = res::Vmb_Res::text::NotForExif;
constexpr UINT kTextWatchFolder = res::Vmb_Res::text::WatchFolder;  // "%s": add to the album's folders?
// SelectedOfKinds tests this as a bit in a mask, while CurrentState compares the whole kind with
// it.
constexpr DWORD kKindFolder = 8;
constexpr char kJpegExtensions[] = "JPG;JPEG";  // voice notes live in JPEGs

// A read-only picture is made writable after the user agrees; false ends
// the command (No, or the change failed and was reported).
bool MakeWritable(CCommandHost& frame, const std::string& path) {
  // The file's read-only state, not whether this process may write it: the
  // superuser may write anything.
  const DWORD attributes = GetFileAttributesA(path.c_str());
  // A file whose attributes cannot be read is let through like a writable one, so the question is
  // put only for a file known to be read-only.
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_READONLY)) return true;
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return true;
  const std::string question =
      appcommon::FormatText(piccmd::AppText(kTextMakeWritable, "\"%s\" is read-only. Do you want to change it anyway?"), {path});
  if (piccmd::ShowText(frame, MB_YESNO | MB_ICONQUESTION, question) != IDYES) return false;
  // Adds the owner's write bit and keeps the other permissions: mode 0444 becomes 0644.
  if (chmod(path.c_str(), st.st_mode | S_IWUSR) != 0) {
    piccmd::ShowText(frame, MB_OK | MB_ICONEXCLAMATION,
                     appcommon::FormatText(piccmd::AppText(kTextNotChanged, "\"%s\" could not be changed."), {path}));
    return false;
  }
  return true;
}

}  // namespace

CMetadataCommands::CMetadataCommands(CCommandHost& frame, CListOperations& list)
    : CFrameCommands(frame), m_list(list) {
  OnCommand(metacmd::kCmdDescriptions, [this] { EditDescriptions(); });
  OnCommand(metacmd::kCmdRankDialog, [this] { RankDialog(); });
  // One handler serves the whole id range, and RankOfCommand turns the id into the rank. SetRank
  // ignores a negative result.
  OnCommandRange(metacmd::kCmdRank1, metacmd::kCmdRankNone, [this](UINT id) { SetRank(metacmd::RankOfCommand(id)); });
  OnCommand(metacmd::kCmdRefreshThumbnails, [this] { RefreshThumbnails(); });
  OnCommand(metacmd::kCmdEditExif, [this] { EditExif(); });
  OnCommand(metacmd::kCmdRefreshExifThumbnails, [this] { RefreshExifThumbnails(); });
  OnUpdateCommandUI(metacmd::kCmdRefreshExifThumbnails,
                    [this](CCmdUI* ui) { ui->Enable(metacmd::CanEditExif(CurrentState())); });
  OnCommand(metacmd::kCmdExifReport, [this] { ExifReport(); });
  OnCommand(metacmd::kCmdAudioNotes, [this] { AudioNotes(); });
  OnUpdateCommandUI(metacmd::kCmdAudioNotes, [this](CCmdUI* ui) { ui->Enable(metacmd::CanEditAudioNotes(CurrentState())); });
  OnCommand(metacmd::kCmdAddToAlbum, [this] { AddToAlbum(); });
  OnUpdateCommandUI(metacmd::kCmdAddToAlbum, [this](CCmdUI* ui) { ui->Enable(metacmd::CanAddToAlbum(CurrentState())); });
  OnUpdateCommandUIRange(metacmd::kCmdDescriptions, metacmd::kCmdDescriptions,
                         [this](CCmdUI* ui) { ui->Enable(metacmd::CanEditDescriptions(CurrentState())); });
  OnUpdateCommandUIRange(metacmd::kCmdRankDialog, metacmd::kCmdRankNone,
                         [this](CCmdUI* ui) { ui->Enable(metacmd::CanEditDescriptions(CurrentState())); });
  OnUpdateCommandUI(metacmd::kCmdEditExif, [this](CCmdUI* ui) { ui->Enable(metacmd::CanEditExif(CurrentState())); });
  OnUpdateCommandUI(metacmd::kCmdExifReport, [this](CCmdUI* ui) { ui->Enable(metacmd::CanReportExif(CurrentState())); });
}

// Takes a mask, so several kinds can be asked for at once, and returns model indexes in selection
// order. The parent entry \"..\" is left out, which keeps AddToAlbum from offering the parent
// folder.
std::vector<int32_t> CMetadataCommands::SelectedOfKinds(DWORD kinds) {
  std::vector<int32_t> out;
  for (const CBrowseSession::ItemFacts& item : Session().SelectedItems()) {
    if ((static_cast<DWORD>(item.kind) & kinds) && item.name != "..") out.push_back(item.index);
  }
  return out;
}

// Gathers in one snapshot what the enable rules look at. With no model folder it returns a default
// state at once, before the tree or the file system is consulted. It runs for each enable handler
// that calls it, so anything slow added here is paid for many times over.
metacmd::MetadataState CMetadataCommands::CurrentState() {
  metacmd::MetadataState s;
  const CBrowseSession& session = Session();
  const std::string folder = session.ModelFolder();
  if (folder.empty()) return s;
  // The album command's: the tree's folder, or the list's chosen folders.
  s.treeFocused = piccmd::IsLeftPaneActive(Frame());
  std::error_code ec;
  const std::string context = s.treeFocused ? piccmd::TreeContextPath(Frame()) : folder;
  // The error_code overload keeps a path that cannot be examined from throwing; it then counts as
  // not existing.
  s.contextPathExists = !context.empty() && std::filesystem::exists(context, ec);
  s.modelFolderKnown = !folder.empty();
  const std::vector<CBrowseSession::ItemFacts> selected = session.SelectedItems();
  for (const CBrowseSession::ItemFacts& item : selected) {
    if (static_cast<DWORD>(item.kind) != kKindFolder) continue;
    // The post-increment makes the test true for the first folder only, so later folders do not
    // change firstFolderIsParent. The \"..\" entry is counted here, unlike in SelectedOfKinds.
    if (s.selectedFolders++ == 0) s.firstFolderIsParent = item.name == "..";
  }
  s.browseMode = session.SourceType();
  s.folderOnline = session.IsOnline();
  s.folderWritable = !session.IsReadOnly();
  s.reportAllowed = CVfsManager::Instance().CanPerform(folder, kReportOperation) != FALSE;
  for (const CBrowseSession::ItemFacts& item : selected) {
    if (!(static_cast<DWORD>(item.kind) & piccmd::kKindImage) || item.name == "..") continue;
    ++s.selectedImages;
    if (item.flags & metacmd::kItemExif) s.exifFlag = true;
    // The two name tests stop once one picture has passed, as the rules only need to know whether
    // at least one such picture is selected.
    if (!s.exifExtension && VmbExif_IsFileWithExifExtension(item.name.c_str())) s.exifExtension = true;
    if (!s.jpegSelected && appcore::IsExtensionInList(item.name.c_str(), kJpegExtensions)) s.jpegSelected = true;
  }
  return s;
}

void CMetadataCommands::Repaint() {
  Frame().Session().ItemsChanged();
}

void CMetadataCommands::EditDescriptions() {
  CCommandHost& frame = Frame();
  piccmd::Bracket bracket(frame.Session());
  CvmbDescList* descriptions = frame.Session().Descriptions();
  if (!descriptions) return;
  const std::vector<int32_t> images = SelectedOfKinds(piccmd::kKindImage);
  if (images.empty()) return;
  std::vector<std::string> paths;
  int start = 0;
  const int32_t focus = frame.Session().FocusIndex();
  for (int32_t index : images) {
    // The dialog's start is a position in paths, not a model index. With images 3, 5 and 9
    // selected and the focus on 5, start is 1; when the focus is not among the selected images it
    // stays 0.
    if (index == focus) start = static_cast<int>(paths.size());
    paths.push_back(frame.Session().ItemPath(index));
  }
  CDescriptionDlg dlg(frame.Window());
  dlg.DoModalForFiles(paths, descriptions, start);
  Repaint();
}

void CMetadataCommands::RankDialog() {
  CCommandHost& frame = Frame();
  if (!frame.Session().HasModel()) return;
  // The rank the status bar shows: the focused picture's.
  const int shown = frame.Session().FocusedItem().rank;
  CRankDlg dlg(frame.Window());
  dlg.m_nSelected = metacmd::RankToChoice(shown);
  if (dlg.DoModal() != IDOK) return;
  // No Bracket is open here, because SetRank opens its own once the dialog has been confirmed.
  SetRank(metacmd::ChoiceToRank(dlg.m_nSelected));
}

// Hands the selected images to ApplyRank together with callbacks for the ways of storing a rank.
// The callbacks refer to local variables, so writers must not be kept beyond this call. With
// nothing selected it returns before the repaint and the status update.
void CMetadataCommands::SetRank(int rank) {
  if (rank < 0) return;
  CCommandHost& frame = Frame();
  {
    piccmd::Bracket bracket(frame.Session());
    const std::vector<int32_t> images = SelectedOfKinds(piccmd::kKindImage);
    if (images.empty()) return;
    metacmd::RankWriters writers;
    writers.searchResult = m_setSearchResultRank;
    CVfsManager& vfs = CVfsManager::Instance();
    // ApplyRank gives release only the real path, but ReleaseRealPath wants the path the file was
    // asked for by. These pairs lead back from one to the other.
    std::vector<std::pair<std::string, std::string>> materialised;  // real path -> its path
    writers.realPath = [&frame, &vfs, &materialised](int32_t index) {
      const std::string path = frame.Session().ItemPath(index);
      std::string real;
      // An empty string tells the caller that no real file could be had, and nothing is recorded
      // for release.
      if (!vfs.GetRealPath(path, real)) return std::string();
      materialised.emplace_back(real, path);
      return real;
    };
    writers.release = [&vfs, &materialised](const std::string& real) {
      for (const auto& [r, path] : materialised)
        if (r == real) vfs.ReleaseRealPath(path, FALSE, FALSE);
    };
    writers.saveBeside = [](const std::string& real, int r) -> BOOL {
      return vmbDesc_SaveRank(AfxGetResourceHandle(), real.c_str(), static_cast<emDescRank>(r));
    };
    frame.Session().ApplyRank(images, rank, frame.Session().SourceType(), writers);
  }
  Repaint();
  frame.UpdateStatusTexts();
}

void CMetadataCommands::RefreshThumbnails() {
  CCommandHost& frame = Frame();
  piccmd::Bracket bracket(frame.Session());
  const CBrowseSession& session = frame.Session();
  if (!session.HasModel()) return;
  // The thumbnails are dropped before the items are redrawn, so that the redraw cannot show the
  // old ones. Items flagged as having EXIF are also passed to RefreshItems in between.
  std::vector<int32_t> items = SelectedOfKinds(piccmd::kKindImage | piccmd::kKindVideo);
  if (items.empty()) {
    // Nothing chosen: every picture and video of the folder, all at once.
    session.DropAllThumbnails();
    for (const CBrowseSession::ItemFacts& item : session.AllItems()) {
      if (static_cast<DWORD>(item.kind) & (piccmd::kKindImage | piccmd::kKindVideo)) items.push_back(item.index);
    }
  } else {
    session.DropThumbnails(items);
  }
  std::vector<int32_t> withExif;
  for (const CBrowseSession::ItemFacts& item : session.Items(items)) {
    if (item.flags & metacmd::kItemExif) withExif.push_back(item.index);
  }
  session.RefreshItems(withExif);
  for (int32_t index : items) m_list.RedrawItem(index);
}

// Edits all selected pictures in one dialog. Files the dialog refuses are listed first, and the
// editor opens only if at least one was accepted. Declining to make a read-only file writable ends
// the whole command, including for files already added.
void CMetadataCommands::EditExif() {
  CCommandHost& frame = Frame();
  bool shown = false;
  {
    piccmd::Bracket bracket(frame.Session());
    // May be null when there is no usable selection; nothing has been obtained by then, so there
    // is nothing to release.
    const auto selection = frame.Session().Selection(SELECT_SELECTED, piccmd::kKindImage, true);
    if (!selection) return;
    const CBrowseSession::ItemFacts focused = frame.Session().FocusedItem();
    CExifEditDlg dlg(frame.Window());
    std::vector<std::string> refused;
    int accepted = 0, start = 0;
    for (int32_t i = 0; i < selection->GetCount(); ++i) {
      const std::string path = selection->GetRealPath(i, 0);
      if (path.empty()) continue;
      if (!MakeWritable(frame, path)) {
        selection->ReleaseRealPaths(TRUE);
        return;
      }
      if (dlg.AddFile(path.c_str())) {
        // Taken before accepted is raised, since the dialog numbers only the files it accepted. If
        // the first file is accepted, the second refused and the third has the focus, start is 1,
        // not 2.
        if (focused.index >= 0 && platform::EqualsNoCase(selection->GetName(i), focused.name)) start = accepted;
        ++accepted;
      } else {
        refused.push_back(path);
      }
    }
    if (!refused.empty()) {
      CStringListDlg list(frame.Window());
      const std::string message = piccmd::AppText(kTextNotForExif, "These files have no EXIF data that can be edited:");
      list.DoModal(&refused, message.c_str(), nullptr);
    }
    if (accepted > 0) {
      dlg.DoModal(start);
      shown = true;
    }
    // An edited copy that its archive or camera did not take back.
    std::vector<std::string> notWritten;
    // Released only after the dialog has closed, as it works on these real files. The list
    // receives the paths that could not be written back, and each is reported by itself.
    selection->ReleaseRealPaths(FALSE, &notWritten);
    for (const std::string& failed : notWritten)
      piccmd::ShowText(frame, MB_OK | MB_ICONEXCLAMATION,
                       appcommon::FormatText(piccmd::AppText(kTextNotChanged, "\"%s\" could not be changed."), {failed}));
  }
  // Runs after the inner block, once the Bracket and the dialog are gone, and only if the editor
  // was opened.
  if (shown) frame.Session().RequestRefresh();
}

void CMetadataCommands::RefreshExifThumbnails() {
  CCommandHost& frame = Frame();
  piccmd::Bracket bracket(frame.Session());
  wxBusyCursor busy;
  const auto selection = frame.Session().Selection(SELECT_SELECTED, piccmd::kKindImage, true);
  if (!selection) return;
  for (int32_t i = 0; i < selection->GetCount(); ++i) {
    const std::string path = selection->GetRealPath(i, 0);
    if (path.empty()) continue;
    // Stops at the first refusal, but uses break rather than return so that the paths obtained so
    // far are still released below. Pictures already handled keep their new thumbnails.
    if (!MakeWritable(frame, path)) break;
    CVmbExifObj exif;
    // Only replaces a thumbnail that is already there. The file is saved only if the replacement
    // succeeded, so other pictures are not rewritten.
    if (exif.fnIsThumbnailExist(path.c_str(), 0) && exif.fnReplaceOrgThumbWithNewThumb(1)) exif.fnSaveFile();
    exif.fnFree();
  }
  selection->ReleaseRealPaths(FALSE);
}

void CMetadataCommands::OnFrameCreated() {
  // The callback captures this, so this object has to live for as long as the frame may call it.
  Frame().SetCameraInfoExifEditor([this](const std::string& path) { EditExifOfFile(path); });
}

// Edits a single file given by path instead of the selection. The real path must be released on
// every way through the block, so the refusals are collected in a list rather than ending the
// method early.
void CMetadataCommands::EditExifOfFile(const std::string& path) {
  CCommandHost& frame = Frame();
  {
    piccmd::Bracket bracket(frame.Session());
    CVfsManager& vfs = CVfsManager::Instance();
    std::string real;
    if (vfs.GetRealPath(path, real, 0, FALSE, TRUE) && !real.empty()) {
      // A file of an archive or a camera is edited in a local copy, which
      // goes back to its source once changed.
      const platform::FileStamp before = platform::StampOfPath(real);
      std::vector<std::string> refused;
      // The editor writes JPEG files only.
      if (HGLOBAL data = kfFileGetFileData(real.c_str(), nullptr)) {
        if (static_cast<const IMAGEFILEINFO*>(data)->dwFormatId != static_cast<DWORD>(KF_FORMAT_JPG))
          refused.push_back(real);
        k32FileFreeFileData(data);
      }
      // A file already refused skips the read-only question, as there is no point in making it
      // writable only to report that it cannot be edited.
      if (!refused.empty() || MakeWritable(frame, real)) {
        CExifEditDlg dlg(frame.Window());
        if (refused.empty() && !dlg.AddFile(real.c_str())) refused.push_back(real);
        if (refused.empty()) {
          dlg.DoModal(0);
        } else {
          CStringListDlg list(frame.Window());
          const std::string message =
              piccmd::AppText(kTextNotForExif, "These files have no EXIF data that can be edited:");
          list.DoModal(&refused, message.c_str(), nullptr);
        }
      }
      const bool modified = !(platform::StampOfPath(real) == before);
      // Failure is reported only for a modified file, since otherwise no edit is lost. The message
      // names the path the caller gave, not the local copy.
      if (!vfs.ReleaseRealPath(path, modified ? TRUE : FALSE, FALSE) && modified) {
        piccmd::ShowText(frame, MB_OK | MB_ICONEXCLAMATION,
                         appcommon::FormatText(piccmd::AppText(kTextNotChanged, "\"%s\" could not be changed."), {path}));
      }
    }
  }
  frame.Session().RequestRefresh();
}

// The voice notes of the selected JPEGs, one at a time in the audio note
// dialog; the files of other sources are written back afterwards.
void CMetadataCommands::AudioNotes() {
  CCommandHost& frame = Frame();
  bool shown = false;
  {
    piccmd::Bracket bracket(frame.Session());
    const auto selection = frame.Session().Selection(SELECT_SELECTED, piccmd::kKindImage, true);
    if (!selection) return;
    std::vector<AudioNoteItem> items;
    for (int32_t i = 0; i < selection->GetCount(); ++i) {
      const std::string name = selection->GetName(i);
      // Checked by name before GetRealPath, so that no real path is asked for a picture that
      // cannot hold a note.
      if (!appcore::IsExtensionInList(name.c_str(), kJpegExtensions)) continue;
      const std::string path = selection->GetRealPath(i, 0);
      if (path.empty()) continue;
      AudioNoteItem item;
      item.path = path;
      // The real path may point to a local copy, so the dialog is given the name within the
      // browsed folder to show.
      item.displayPath = platform::JoinPath(frame.Session().ModelFolder(), name);
      items.push_back(std::move(item));
    }
    if (!items.empty()) {
      CAudioNoteDlg dlg(frame.Window());
      dlg.SetItems(std::move(items), 0, false, 0);
      dlg.DoModal();
      shown = true;
    }
    // Notes stored into copies of archive or camera files go back to them.
    selection->ReleaseRealPaths(FALSE);
  }
  if (shown) frame.Session().RequestRefresh();
}

void CMetadataCommands::ExifReport() {
  CCommandHost& frame = Frame();
  {
    piccmd::Bracket bracket(frame.Session());
    const auto selection = frame.Session().Selection(SELECT_SELECTED, piccmd::kKindImage, true);
    if (!selection) return;
    CExifReportDlg dlg(frame.Window());
    for (int32_t i = 0; i < selection->GetCount(); ++i) {
      const std::string path = selection->GetRealPath(i);
      if (!path.empty()) dlg.m_paths.push_back(path);
    }
    // The report gets the browsed folder as well, because the real paths need not lie in it.
    dlg.m_folder = frame.Session().ModelFolder();
    if (!dlg.m_paths.empty()) dlg.DoModal();
    selection->ReleaseRealPaths(FALSE);
  }
  frame.Session().RequestRefresh();
}

// Offers the tree's folder when the left pane is active, otherwise the folders selected in the
// list, and asks about each in turn. Each folder agreed to is added, saved and synchronised before
// the next question.
void CMetadataCommands::AddToAlbum() {
  CCommandHost& frame = Frame();
  {
    piccmd::Bracket bracket(frame.Session());
    std::vector<std::string> folders;
    if (piccmd::IsLeftPaneActive(frame)) {
      const std::string path = piccmd::TreeContextPath(frame);
      if (!path.empty()) folders.push_back(path);
    } else if (frame.Session().HasModel()) {
      for (int32_t index : SelectedOfKinds(kKindFolder)) folders.push_back(frame.Session().ItemPath(index));
    }
    auto* album = dynamic_cast<CVfsAlbumSource*>(CVfsManager::Instance().GetSource(VFS_SOURCE_ALBUM));
    const bool several = folders.size() > 1;
    const std::string question =
        piccmd::AppText(kTextWatchFolder, "Do you want the album to show the pictures of \"%s\" and keep them up to date?");
    for (const std::string& folder : folders) {
      // Cancel is offered only when more than one folder is waiting. With three folders, Yes to
      // the first and Cancel at the second keeps the first in the album and never asks about the
      // third.
      const int answer = piccmd::ShowText(frame, (several ? MB_YESNOCANCEL : MB_YESNO) | MB_ICONQUESTION,
                                          appcommon::FormatText(question, {folder}));
      if (answer == IDCANCEL) break;
      if (answer != IDYES || !album) continue;
      // The stored list is loaded before the folder is added and saved right after, so the
      // addition is kept even if the synchronising that follows is cut short.
      album->LoadWatchedFolders();
      if (!album->AddWatchedFolder(folder, FALSE)) continue;  // watched already: the album said so
      album->SaveWatchedFolders();
      CAlbumSyncProgress progress(frame.Window());
      album->SyncWatchedFolders(TRUE, {folder}, nullptr, &progress);
    }
  }
  frame.Session().RequestRefresh();
}
