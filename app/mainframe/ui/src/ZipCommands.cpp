/*
 * Packs the selected items, or the folder of the left pane, into a zip archive, and makes new
 * archives without contents. CurrentState collects the facts from which the zippack rules enable
 * both commands. PackIntoZip first counts the files, then asks for a name, opens the archive
 * through the shared CZipArchiveCache and lets a CZipPacker fill it, while ProgressWindow shows
 * the steps and carries the user's cancel back. An archive is closed under the name it was opened
 * with, and the real paths are released only after that.
 */
#include "mainframeui/ZipCommands.h"

#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include "appcommon/AppText.h"
#include "appdialogs/ProgressDlg.h"
#include "browser/FileSelection.h"
#include "mainframe/BrowseSession.h"
#include "mainframe/FrameIds.h"
#include "mainframeui/CommandWindow.h"
#include "mainframeui/PictureCommandSupport.h"
#include "platform/Paths.h"
#include "platform/ui/Messages.h"
#include "VmbComm/FileDialogs.h"
#include "vfs/VfsManager.h"
#include "vfs/ZipArchiveCache.h"

namespace {

constexpr UINT kCmdRefreshLeftPane = 10231;
constexpr DWORD kSaveFlags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_ENABLEHOOK | OFN_PATHMUSTEXIST;

// The progress dialog with its caption and the first item's text in place
// before it first shows: the packer names items only as it writes them.
class PackProgressDlg : public CProgressDlg {
 public:
  PackProgressDlg(CCommandWindow& frame, std::string firstText)
      : CProgressDlg(zippack::kProgressDialog, frame.Window()), m_firstText(std::move(firstText)) {}
  // The base class sets the dialog up first, so the caption and text set here are the ones that
  // remain. The check on the item text lets a dialog without that control pass.
  BOOL OnInitDialog() override {
    CProgressDlg::OnInitDialog();
    SetTitle(wxString::FromUTF8(piccmd::AppText(zippack::kTextPackCaption, "Pack into Zip Archive")));
    if (GetDlgItem(zippack::kItemText)) SetDlgItemText(zippack::kItemText, m_firstText.c_str());
    return TRUE;
  }

 private:
  // An own copy, so the text is still there whenever OnInitDialog runs.
  std::string m_firstText;
};

// The packing's progress window.
class ProgressWindow : public zippack::IZipPackProgress {
 public:
  ProgressWindow(CCommandWindow& frame, int64_t steps, const std::string& firstItem) : m_dlg(frame, firstItem) {
    // Creation can fail. Ok() then returns false, the range is not set and the destructor leaves
    // the window alone, so callers test Ok() before packing.
    m_ok =
        m_dlg.Create(zippack::kProgressDialog, frame.Window(), zippack::kProgressBar, zippack::kPercentText) != FALSE;
    if (!m_ok) return;
    m_dlg.SetRange(0, steps, nullptr);
  }
  ~ProgressWindow() override {
    if (m_ok) m_dlg.DestroyWindow();
  }
  bool Ok() const { return m_ok; }
  void SetItemText(const std::string& text) override { m_dlg.SetItemText(zippack::kItemText, text.c_str()); }
  void Step(int64_t steps) override { m_dlg.Step(static_cast<int>(steps)); }
  bool IsCancelled() override { return m_dlg.IsCancelled() != FALSE; }
  // Leaves a short packing on the screen a moment, so it is seen to end.
  void Linger(std::chrono::milliseconds time) {
    // The steady clock keeps the wait right when the system time is changed. Messages are pumped
    // about every 20 ms, so the window keeps responding and a cancel ends the wait early.
    const auto end = std::chrono::steady_clock::now() + time;
    while (std::chrono::steady_clock::now() < end && !m_dlg.IsCancelled()) {
      m_dlg.PumpMessages();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

 private:
  PackProgressDlg m_dlg;
  bool m_ok = false;
};

// The save dialog's filter pairs: the text's '|' become zeros.
std::string SaveFilter() {
  std::string filter = piccmd::AppText(zippack::kTextSaveFilter, "Zip Archives (*.zip)|*.zip|All Files (*.*)|*.*||");
  for (char& c : filter)
    if (c == '|') c = '\0';
  // Together with the zero c_str() adds, this ends the list with two zeros even if a translated
  // text lacks the closing "||".
  filter.push_back('\0');
  return filter;
}

// Returns false and leaves chosen untouched when the dialog does not return 1.
bool AskArchiveName(CCommandWindow& frame, const std::string& defaultName, bool folder, std::string& chosen) {
  const std::string filter = SaveFilter();
  char file[MAX_PATH] = {};
  const std::string proposed = zippack::ProposedArchiveName(defaultName, folder);
  // The size test leaves room for the terminating zero: MAX_PATH - 1 characters just fit, and a
  // longer proposal leaves the name field empty.
  if (proposed.size() < sizeof file) std::memcpy(file, proposed.c_str(), proposed.size() + 1);
  OPENFILENAME ofn{};
  ofn.lStructSize = 76;
  ofn.hwndOwner = frame.WindowHandle();
  ofn.lpstrFilter = filter.c_str();
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  ofn.lpstrDefExt = "zip";
  ofn.Flags = kSaveFlags;
  if (kGetSaveFileName(&ofn) != 1) return false;
  chosen = file;
  return true;
}

// "/a/b//" becomes "/a/b", while a lone "/" stays because the last character is never removed.
std::string WithoutSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

}  // namespace

CZipCommands::CZipCommands(CBrowseSession& session, CCommandWindow& window) : CFrameCommands(session, window) {
  OnCommand(zippack::kCmdPackZip, [this] { PackIntoZip(); });
  OnCommand(zippack::kCmdNewZip, [this] { MakeNewZip(); });
  OnUpdateCommandUI(zippack::kCmdPackZip, [this](CCmdUI* ui) { ui->Enable(zippack::CanPackZip(CurrentState())); });
  OnUpdateCommandUI(zippack::kCmdNewZip, [this](CCmdUI* ui) { ui->Enable(zippack::CanMakeNewZip(CurrentState())); });
}

// inZip and online describe the path the command would act on, which depends on the focused pane;
// folderExists describes the session's folder in both cases. The selected names stay empty for the
// left pane.
zippack::ZipCommandState CZipCommands::CurrentState() {
  zippack::ZipCommandState s;
  s.leftPane = Session().IsTreeFocused();
  const std::string folder = Session().Folder();
  const std::string path = s.leftPane ? piccmd::TreeContextPath(Session()) : folder;
  CVfsManager& vfs = CVfsManager::Instance();
  s.inZip = !path.empty() && vfs.FindSourceIndex(path) == VFS_SOURCE_ZIP;
  s.online = !path.empty() && vfs.IsOnline(path);
  std::error_code ec;
  // With the error_code overload an unreadable folder counts as missing instead of throwing.
  s.folderExists = !folder.empty() && std::filesystem::is_directory(folder, ec);
  if (!s.leftPane) s.selected = Session().SelectedNames();
  return s;
}

void CZipCommands::PackIntoZip() {
  CCommandWindow& frame = Owner();
  CVfsManager& vfs = CVfsManager::Instance();
  // Lives outside the block because the refresh follows once the bracket, selection and progress
  // window are gone. It records that a name was confirmed, so the refresh also comes after an
  // archive that failed to open.
  bool chosen = false;
  {
    piccmd::Bracket bracket(Session());
    const bool leftPane = Session().IsTreeFocused();
    std::string treePath;
    std::unique_ptr<CFileSelection> selection;
    std::string defaultName;
    bool defaultIsFolder = true;
    zippack::PackCounts counts;
    if (leftPane) {
      treePath = piccmd::TreeContextPath(Session());
      if (treePath.empty()) return;
      defaultName = treePath;
      zippack::CountPackItems(treePath, {}, counts);
    } else {
      selection = Session().Selection(SELECT_SELECTED, 0xFFFFFFFF, true);
      if (!selection || selection->GetCount() == 0) return;
      defaultName = platform::JoinPath(Session().ModelFolder(), selection->GetName(0));
      defaultIsFolder = selection->GetFacts(0).kind == BI_KIND_FOLDER;
      // The count has to be complete before the progress window exists, since it sets the window's
      // range.
      for (int32_t i = 0; i < selection->GetCount(); ++i) {
        const CBrowseSession::ItemFacts item = selection->GetFacts(i);
        if (item.index < 0 || (item.flags & piccmd::kShortcutFlag)) continue;  // shortcuts are packed, not counted
        zippack::CountPackItems(selection->GetPath(i), {}, counts);
      }
    }
    // A selection of nothing but shortcuts also ends here, before a name is asked for.
    if (counts.files == 0) return;
    // Search results and catalogued discs: the name of the file itself.
    std::string released;
    const int source = Session().SourceType();
    if (!leftPane && (source == VFS_SOURCE_SEARCH || source == VFS_SOURCE_CATALOG)) {
      std::string real;
      if (vfs.GetRealPath(defaultName, real)) {
        // defaultName is about to be overwritten, but the release at the end needs the path that
        // GetRealPath was given.
        released = defaultName;
        defaultName = real;
      }
    }
    std::string name;
    chosen = AskArchiveName(frame, defaultName, defaultIsFolder, name);
    if (chosen) {
      const std::string target = zippack::ZipTargetName(name);
      CZipArchiveCache& cache = CZipArchiveCache::Instance();
      ZIPARCHIVE* archive = cache.OpenArchive(target, 1, TRUE);
      if (!archive) {
        piccmd::ShowText(frame, MB_OK | MB_ICONEXCLAMATION,
                         appcommon::FormatText(piccmd::AppText(zippack::kTextCannotOpen, "The archive \"%s\" cannot be made or opened."), {target}));
      } else {
        ProgressWindow progress(frame, counts.Steps(), leftPane ? treePath : selection->GetPath(0));
        if (progress.Ok()) {
          // The packer's scope ends before CloseArchive, so it never outlives the archive it
          // writes to.
          zippack::CZipPacker packer(cache, archive, target, progress);
          if (leftPane) {
            packer.Add("", treePath);
          } else {
            for (int32_t i = 0; i < selection->GetCount() && !packer.Cancelled(); ++i) {
              const std::string real = selection->GetRealPath(i);
              // An item without a real path stops the loop, unlike one that fails in Add; what was
              // added before it still goes through Finish.
              if (real.empty()) break;
              packer.Add(selection->GetName(i), WithoutSlash(real));  // a failing item: the next still goes
            }
          }
          packer.Finish();
          if (counts.Steps() == 1) progress.Linger(std::chrono::seconds(1));
        }
        // Also reached when the progress window could not be made, because the archive is open by
        // then.
        cache.CloseArchive(target);
      }
    }
    // The left pane has no selection object, hence the test.
    if (selection) selection->ReleaseRealPaths(FALSE);
    if (!released.empty()) vfs.ReleaseRealPath(released, FALSE, TRUE);
  }
  if (chosen) {
    Session().RequestRefresh();
    frame.PostCommand(kCmdRefreshLeftPane);
  }
}

void CZipCommands::MakeNewZip() {
  CCommandWindow& frame = Owner();
  {
    piccmd::Bracket bracket(Session());
    std::string folder = Session().IsTreeFocused() ? piccmd::TreeContextPath(Session()) : Session().Folder();
    if (folder.empty()) return;
    // The slash lets a file name be appended directly: "/home/x" becomes "/home/x/".
    if (folder.back() != '/') folder += '/';
    CVfsManager& vfs = CVfsManager::Instance();
    const std::string base = piccmd::AppText(zippack::kTextNewArchiveBase, "New Archive");
    // The callback reports a candidate as taken if either the virtual file system knows it as a
    // folder or something of that name exists on disk.
    const std::string name = zippack::NewArchiveName(folder, base, [&vfs](const std::string& candidate) {
      std::error_code ec;
      return vfs.IsFolder(candidate) != FALSE || std::filesystem::exists(candidate, ec);
    });
    CZipArchiveCache& cache = CZipArchiveCache::Instance();
    // Nothing is added in between: opening and closing is all it takes to make the archive.
    if (cache.OpenArchive(name, 1, TRUE)) {
      cache.CloseArchive(name);
    } else {
      piccmd::ShowText(frame, MB_OK | MB_ICONEXCLAMATION,
                       appcommon::FormatText(piccmd::AppText(zippack::kTextCannotOpen, "The archive \"%s\" cannot be made or opened."), {name}));
    }
  }
  // Runs after a failed attempt as well; only the return for an empty folder skips it.
  Session().RequestRefresh();
  frame.PostToFrame(WM_VMB_SELCHANGED, 1, 0);
}
