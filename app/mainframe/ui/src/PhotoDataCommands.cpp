/*
 * Four commands on the shown folder: collapsing folders, recording the EXIF facts of pictures,
 * clearing the read-only attribute and setting file times from the EXIF date. The constructor
 * pairs each command with a rule that enables it, and ChosenOf picks the items for three of those
 * rules and for Collapse. ExamineExif fills the item facts that ReadExifDates sorts by and that
 * TimesFromExif turns into file times. Each handler works inside a piccmd::Bracket, and a handler
 * that asks for a refresh does so after the bracket has closed.
 */
#include "mainframeui/PhotoDataCommands.h"

#include <wx/utils.h>

#include <string>
#include <vector>

#include "VmbExif/VmbExif.h"
#include "appcommon/AppText.h"
#include "appcore/AppResources.h"
#include "appcore/MessageBoxes.h"
#include "appdialogs/CollapseConfirmDlg.h"
#include "browser/BrowserItem.h"
#include "browser/FileSelection.h"
#include "mainframe/BrowseCommandRules.h"
#include "mainframe/BrowseSession.h"
#include "mainframeui/CommandFacts.h"
#include "mainframeui/CommandWindow.h"
#include "mainframeui/PictureCommandSupport.h"
#include "metadata/CollapseFolders.h"
#include "platform/Files.h"
#include "platform/MessageBoxCodes.h"
#include "res/Vmb_Res.h"
#include "vfs/VfsManager.h"

namespace {

constexpr DWORD kVfsWrite = 2;
// ChosenOf tests this with a bit-and, so an item whose only kind bit is the folder one is dropped,
// and so is an item with no kind bit at all.
constexpr int kAnyKindButFolder = ~browsecmd::kKindFolder;

// Callers append an item name directly, hence the closing slash: "/a/b" gives "/a/b/" and "/"
// stays as it is. An empty folder stays empty.
std::string FolderOf(const CBrowseSession& session) {
  std::string folder = session.ModelFolder();
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

void ShowCount(CCommandWindow& frame, int count) {
  const std::string text =
      appcommon::FormatText(appcore::LoadAppString(photocmd::kMsgFilesChanged), {std::to_string(count)});
  appcore::ShowMessageBoxText(frame.WindowHandle(), MB_OK | MB_ICONINFORMATION, text.c_str());
}

// What the thumbnail loader records of a picture's EXIF data.
void ExamineExif(CBrowseSession::ItemFacts& item, const std::string& path) {
  CVmbExifObj exif;
  if (!exif.fnIsExifExist(path.c_str(), 1)) return;
  item.flags |= BI_FLAG_EXIF;
  if (exif.fnIsAudioExist(nullptr, 1)) item.flags |= BI_FLAG_AUDIO_NOTE;
  if (exif.fnIsRelatedAudioExist()) item.flags |= BI_FLAG_VOICE_NOTE;
  SYSTEMTIME taken{};
  FILETIME time{};
  // The flag and the ticks are set together, so takenTicks may be used only after
  // BI_FLAG_TAKEN_VALID has been tested. Flags are added here and not cleared.
  if (exif.fnGetInfo_PictureTakenDate(taken) && SystemTimeToFileTime(&taken, &time)) {
    item.flags |= BI_FLAG_TAKEN_VALID;
    // High half 1 and low half 5 give 4294967301. The high half is widened to 64 bits first,
    // because shifting a 32-bit value by 32 is undefined.
    item.takenTicks = static_cast<int64_t>((uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime);
  }
  exif.fnFree();
}

// Splits the ticks into the halves that ExamineExif joined: 4294967301 gives low 5 and high 1. The
// low half comes first, as FILETIME declares it.
FILETIME TakenOf(const CBrowseSession::ItemFacts& item) {
  const auto ticks = static_cast<uint64_t>(item.takenTicks);
  return FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

// The chosen items of the shown folder of `kinds`, with or without shortcuts.
struct Chosen {
  bool shown = false;  // a model is shown
  std::vector<CBrowseSession::ItemFacts> items;
};
// The facts are copied, so the caller's list does not change with the selection. Without a model
// the list is empty and shown is false.
Chosen ChosenOf(const CBrowseSession& session, int kinds, bool shortcuts) {
  Chosen c;
  c.shown = session.HasModel();
  if (!c.shown) return c;
  for (const CBrowseSession::ItemFacts& item : session.SelectedItems()) {
    if (!(item.kind & kinds)) continue;
    if (!shortcuts && (item.flags & browsecmd::kFlagShortcut)) continue;
    c.items.push_back(item);
  }
  return c;
}

}  // namespace

CPhotoDataCommands::CPhotoDataCommands(CBrowseSession& session, CCommandWindow& window)
    : CFrameCommands(session, window) {
  OnCommand(photocmd::kCollapse, [this] { Collapse(); });
  OnUpdateCommandUI(photocmd::kCollapse, [this](CCmdUI* ui) {
    const Chosen c = ChosenOf(Session(), browsecmd::kKindFolder, true);
    bool enabled = c.shown && !Session().IsReadOnly() && !c.items.empty();
    // The parent entry anywhere in the selection disables the command, even beside ordinary
    // folders. Collapse itself skips that entry instead.
    for (const CBrowseSession::ItemFacts& item : c.items)
      if (item.name == "..") enabled = false;
    ui->Enable(enabled ? TRUE : FALSE);
  });
  OnCommand(photocmd::kReadExifDates, [this] { ReadExifDates(); });
  // Enabled without a look at the session; the handler returns by itself when no model is shown.
  OnUpdateCommandUI(photocmd::kReadExifDates, [](CCmdUI* ui) { ui->Enable(TRUE); });
  OnCommand(photocmd::kClearReadOnly, [this] { ClearReadOnly(); });
  OnUpdateCommandUI(photocmd::kClearReadOnly, [this](CCmdUI* ui) {
    // CanPerform stands last in the condition, so the folder is asked about only when a model is
    // shown and something fits.
    const Chosen c = ChosenOf(Session(), kAnyKindButFolder, true);
    ui->Enable(c.shown && !c.items.empty() && CVfsManager::Instance().CanPerform(Session().ModelFolder(), kVfsWrite)
                   ? TRUE
                   : FALSE);
  });
  OnCommand(photocmd::kTimesFromExif, [this] { TimesFromExif(); });
  OnUpdateCommandUI(photocmd::kTimesFromExif, [this](CCmdUI* ui) {
    // Shortcuts are left out here and in the handler's own selection; the two must agree, or the
    // command would be enabled with nothing to do.
    const Chosen c = ChosenOf(Session(), browsecmd::kKindImage, false);
    ui->Enable(c.shown && !Session().IsReadOnly() && !c.items.empty() ? TRUE : FALSE);
  });
}

void CPhotoDataCommands::Collapse() {
  CCommandWindow& frame = Owner();
  {
    // The inner block closes the bracket, and the busy cursor with it, before the refresh below.
    // The early returns leave without a refresh.
    piccmd::Bracket bracket(Session());
    const Chosen c = ChosenOf(Session(), browsecmd::kKindFolder, true);
    if (!c.shown || c.items.empty()) return;
    if (IsCollapseConfirmEnabled()) {
      CCollapseConfirmDlg confirm(frame.Window());
      if (confirm.DoModal() != IDOK) return;
    }
    const std::string folder = FolderOf(Session());
    std::vector<std::string> folders;
    for (const CBrowseSession::ItemFacts& item : c.items) {
      if (item.name == "..") continue;
      folders.push_back(folder + item.name);
    }
    // The pane lets go of a picture or a playing file about to be moved.
    Session().LetGoOfFiles();
    wxBusyCursor busy;
    const metadata::CollapseReport report = metadata::CollapseFolders(
        folder, folders, [](const std::string& path) { return platform::MoveToTrash(path.c_str(), nullptr) != FALSE; });
    // These two results bring a message naming what failed; any other result passes without one.
    // The refresh follows either way, since the folder may have changed on disk.
    if (report.result == metadata::CollapseResult::CopyFailed || report.result == metadata::CollapseResult::NoTrash) {
      appcore::ShowMessageBoxText(
          frame.WindowHandle(), MB_OK | MB_ICONEXCLAMATION,
          appcommon::FormatText(appcore::LoadAppString(res::Vmb_Res::text::NotChanged), {report.failed}).c_str());
    }
  }
  Session().RequestRefresh();
}

void CPhotoDataCommands::ReadExifDates() {
  {
    piccmd::Bracket bracket(Session());
    CBrowseSession& session = Session();
    if (!session.HasModel()) return;
    wxBusyCursor busy;
    const std::string folder = FolderOf(session);
    for (CBrowseSession::ItemFacts& item : session.AllItems()) {
      // With a thumbnail the loader has already recorded the EXIF facts, and with the flag set an
      // earlier reading has found them, so neither is read again.
      if (item.hasThumbnail || (item.flags & BI_FLAG_EXIF)) continue;
      const std::string path = (item.flags & browsecmd::kFlagShortcut) ? item.target : folder + item.name;
      ExamineExif(item, path);
      session.StoreItemFacts(item);
    }
    // Comes after the loop because the sort needs the dates that the loop has just stored.
    session.SortOnceByDateTaken();
  }
  Session().RequestRefresh();
}

void CPhotoDataCommands::ClearReadOnly() {
  CCommandWindow& frame = Owner();
  piccmd::Bracket bracket(Session());
  const auto selection = Session().Selection(SELECT_SELECTED, kAnyKindButFolder, true);
  if (!selection) return;
  int count = 0;
  for (int32_t i = 0; i < selection->GetCount(); ++i) {
    const std::string path = selection->GetRealPath(i, 1);
    if (path.empty()) continue;
    const DWORD attributes = GetFileAttributesA(path.c_str());
    // INVALID_FILE_ATTRIBUTES has all bits set, so without the first test a missing file would
    // look read-only.
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_READONLY)) continue;
    // One bit is cleared and the others stay: 0x21 becomes 0x20. A file that refuses the change is
    // not counted.
    if (SetFileAttributesA(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY)) ++count;
  }
  selection->ReleaseRealPaths(TRUE);
  ShowCount(frame, count);
}

void CPhotoDataCommands::TimesFromExif() {
  CCommandWindow& frame = Owner();
  // Turned off when the user stops after a failure. That ends the loop and leaves out both the
  // count and the refresh; files changed before then keep their new times.
  bool summary = true;
  {
    piccmd::Bracket bracket(Session());
    const auto selection = Session().Selection(SELECT_SELECTED, browsecmd::kKindImage, false);
    if (!selection) return;
    int count = 0;
    for (int32_t i = 0; i < selection->GetCount() && summary; ++i) {
      CBrowseSession::ItemFacts item = selection->GetFacts(i);
      const std::string path = selection->GetRealPath(i, 0);
      if (item.index < 0 || path.empty()) continue;
      // A loaded thumbnail means EXIF data was already looked for, so a missing flag settles that
      // there is none. Without a thumbnail the picture is examined now and the facts are stored
      // for later use.
      if (item.hasThumbnail && !(item.flags & BI_FLAG_EXIF)) continue;
      if (!item.hasThumbnail) {
        ExamineExif(item, path);
        Session().StoreItemFacts(item);
      }
      if (!(item.flags & BI_FLAG_TAKEN_VALID)) continue;
      // The EXIF date is the camera's local time.
      const FILETIME taken = TakenOf(item);
      // For a camera two hours ahead of UTC, 12:00 becomes 10:00. If the conversion fails, the
      // local value is used unchanged.
      FILETIME utc{};
      if (!LocalFileTimeToFileTime(&taken, &utc)) utc = taken;
      if (platform::SetFileTimes(path.c_str(), &utc, nullptr, &utc)) {
        ++count;
        continue;
      }
      const std::string ask = appcommon::FormatText(appcore::LoadAppString(photocmd::kAskTimesFailed), {path});
      // Any answer but No goes on with the next picture; the failed one is not tried again.
      if (appcore::ShowMessageBoxText(frame.WindowHandle(), MB_YESNO | MB_ICONQUESTION, ask.c_str()) == IDNO)
        summary = false;
    }
    if (summary) ShowCount(frame, count);
    selection->ReleaseRealPaths(FALSE);
  }
  if (summary) Session().RequestRefresh();
}
