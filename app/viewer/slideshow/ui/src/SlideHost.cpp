/*
 * Serves slideshow code with what it needs from the desktop and the file system: message boxes, a
 * progress window, save and locate dialogs, and answers about a path such as its kind, link target
 * or companion sound. An object holds its owner window and at most one progress window, while the
 * list of recent packages is one pointer shared by all objects. Progress runs from ProgressBegin
 * through ProgressStep to ProgressEnd, and steps without a window do nothing. Desktop link files
 * are handled here before other paths go to the general file type and shortcut functions.
 */
#include "res/Vmb_Res.h"
#include "slideshowui/SlideHost.h"

#include <filesystem>

#include <wx/toplevel.h>

#include <glib.h>

#include "appcore/FileKinds.h"
#include "appcore/RecentList.h"
#include "appdialogs/ProgressDlg.h"
#include "platform/ui/Messages.h"
#include "slideshowui/OrderPaneCommands.h"
#include "appcore/MessageBoxes.h"
#include "appcore/Shortcut.h"
#include "metadata/AudioNotes.h"
#include "platform/MessageBoxCodes.h"
#include "platform/Paths.h"
#include "platform/ResourceLibrary.h"
#include "slideshowui/LocateFileDlg.h"
#include "vfs/VfsFolderEntries.h"
#include "vfs/VfsManager.h"

namespace {

// Borrowed, not owned: whoever sets it must keep the list alive while packages can be added. While
// it is null, adding a package does nothing.
appcore::CRecentList* g_recentPackages = nullptr;

constexpr UINT kProgressDialog = res::Vmb_Res::dialog::SlideshowDialog;
constexpr int kProgressBar = res::Vmb_Res::SlideshowDialog::ProgressBar;
constexpr int kProgressText = res::Vmb_Res::SlideshowDialog::ProgressText;

}  // namespace

CSlideHost::CSlideHost(HWND owner) : m_owner(owner) {}
CSlideHost::~CSlideHost() { ProgressEnd(); }

void CSlideHost::UseRecentPackages(appcore::CRecentList* list) { g_recentPackages = list; }

bool CSlideHost::ChooseSaveName(std::string& path) {
  return slideshowui::COrderPaneCommands::ChoosePackageToSave(platform::ui::GetHandleWindow(m_owner), path);
}

void CSlideHost::AddRecentPackage(const std::string& path) {
  if (g_recentPackages) g_recentPackages->Add(path.c_str());
}

// A progress window still open is closed first, so there is never more than one. If the new one
// cannot be created, the pointer is reset and the work goes on without a display.
void CSlideHost::ProgressBegin(UINT textId, int count, bool shown) {
  ProgressEnd();
  wxWindow* parent = platform::ui::GetHandleWindow(m_owner);
  // The owner may be a child pane; its top-level window is used as the dialog's parent instead.
  if (parent) parent = wxGetTopLevelParent(parent);
  m_progress = std::make_unique<CProgressDlg>(kProgressDialog, parent);
  if (!m_progress->Create(kProgressDialog, parent, kProgressBar, 0)) {
    m_progress.reset();
    return;
  }
  m_progress->SetCaption(textId);
  m_progress->SetItemText(kProgressText, platform::LoadResourceString(AfxGetResourceHandle(), textId).c_str());
  // ProgressStep advances by 1, so count is the number of steps the caller expects to make.
  m_progress->SetRange(0, count, nullptr);
  if (!shown) m_progress->Hide();
}

void CSlideHost::ProgressStep() {
  if (m_progress) m_progress->Step(1);
}

// Does nothing without a window, which lets ProgressBegin and the destructor call it
// unconditionally. The window is destroyed before its object is released.
void CSlideHost::ProgressEnd() {
  if (!m_progress) return;
  m_progress->DestroyWindow();
  m_progress.reset();
}

int CSlideHost::Ask(UINT id, UINT style) { return appcore::FormatMessageBox(m_owner, id, style); }

void CSlideHost::ShowMessage(UINT id, const std::string& arg) {
  appcore::FormatMessageBox(m_owner, id, MB_OK | MB_ICONEXCLAMATION, arg.c_str());
}

int CSlideHost::LocateFile(std::string& path) {
  // The dialog is given IsMediaFile as its test for a path. Capturing this is enough because the
  // modal dialog ends before the function returns.
  CLocateFileDlg dlg(path, [this](const std::string& p) { return IsMediaFile(p); });
  return int(dlg.DoModal());
}

// A path that exists on disk is handed back unchanged and the virtual file system is not asked.
// Otherwise it must supply a real path, and success with an empty name still counts as failure.
bool CSlideHost::MakeLocal(const std::string& path, std::string& local) {
  std::error_code ec;
  if (std::filesystem::exists(path, ec)) {
    local = path;
    return true;
  }
  return CVfsManager::Instance().GetRealPath(path, local, 1, TRUE) && !local.empty();
}

void CSlideHost::ReleaseLocal(const std::string& path) { CVfsManager::Instance().ReleaseRealPath(path, FALSE, FALSE); }

std::string CSlideHost::VfsTempFolder() {
  char buffer[MAX_PATH] = {};
  return CVfsManager::Instance().GetTempPath(MAX_PATH, buffer) ? std::string(buffer) : std::string();
}

namespace {

// The file a desktop link ("Type=Link" with a file:// URL) points to; empty
// for anything else.
std::string DesktopLinkTarget(const std::string& path) {
  // Load and lookup errors are not reported; they leave target empty. The strings returned by GLib
  // belong to this function, and g_free accepts null, so a missing key needs no separate branch.
  GKeyFile* file = g_key_file_new();
  std::string target;
  if (g_key_file_load_from_file(file, path.c_str(), G_KEY_FILE_NONE, nullptr)) {
    gchar* type = g_key_file_get_string(file, G_KEY_FILE_DESKTOP_GROUP, G_KEY_FILE_DESKTOP_KEY_TYPE, nullptr);
    gchar* url = g_key_file_get_string(file, G_KEY_FILE_DESKTOP_GROUP, G_KEY_FILE_DESKTOP_KEY_URL, nullptr);
    if (type && url && std::string(type) == G_KEY_FILE_DESKTOP_TYPE_LINK) {
      if (gchar* local = g_filename_from_uri(url, nullptr, nullptr)) {  // file:// only
        target = local;
        g_free(local);
      }
    }
    g_free(type);
    g_free(url);
  }
  g_key_file_free(file);
  return target;
}

// The suffix test is case-sensitive, and the size must exceed 8 so that the bare name ".desktop"
// is not a link, while "a.desktop" is.
bool IsDesktopLink(const std::string& path) {
  return path.size() > 8 && path.compare(path.size() - 8, 8, ".desktop") == 0;
}

}  // namespace

// Folders are tested first, so a folder named "x.desktop" is still a folder. For a desktop link
// the shortcut bit is OR-ed in, so the caller must set flags to a starting value.
int CSlideHost::FileKind(const std::string& path, DWORD* flags) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) return appcore::FILEKIND_FOLDER;
  if (IsDesktopLink(path)) {
    if (flags) *flags |= appcore::FILEKIND_F_SHORTCUT;
    return appcore::FILEKIND_OTHER;
  }
  return appcore::GetFileTypeEx(path.c_str(), flags);
}

// True only with a non-empty target. A desktop link that leads nowhere clears target, while a
// failed lookup of another shortcut leaves it as it was.
bool CSlideHost::ShortcutTarget(const std::string& path, std::string& target) {
  if (IsDesktopLink(path)) {
    target = DesktopLinkTarget(path);
    return !target.empty();
  }
  char buffer[MAX_PATH] = {};
  // Paths that would not fit a MAX_PATH buffer with their final zero are turned down before the
  // lookup.
  if (path.size() >= MAX_PATH || !appcore::GetShortcutTarget(path.c_str(), buffer)) return false;
  target = buffer;
  return !target.empty();
}

bool CSlideHost::FindAudioNote(const std::string& picture, std::string& note) {
  metadata::CompanionLists lists;
  lists.image = appcore::GetImagePatternList();
  lists.audio = appcore::GetAudioPatternList();
  lists.video = appcore::GetVideoPatternList();
  return metadata::FindAudioNoteFile(lists, picture, note);
}

bool CSlideHost::HasExifAudio(const std::string& picture) { return COrderPaneHost::HasExifAudio(picture); }

bool CSlideHost::RelatedAudioName(const std::string& picture, std::string& name) {
  return COrderPaneHost::RelatedAudioName(picture, name);
}

// Names are appended to what the vector already holds and carry no folder part, so the caller
// joins them with the folder.
bool CSlideHost::ListFolder(const std::string& folder, std::vector<std::string>& names) {
  VfsFolderEntries entries(CVfsManager::Instance(), platform::AddTrailingSeparator(folder) + "*.*",
                           platform::FindDots::kWithDots);
  if (!entries.Found()) return false;
  for (const WIN32_FIND_DATAA& data : entries) names.emplace_back(data.cFileName);
  return true;
}

// A desktop link is not media even when it points to a picture, because FileKind reports it as
// other; resolve it with ShortcutTarget first.
bool CSlideHost::IsMediaFile(const std::string& path) {
  DWORD flags = 0;
  const int kind = FileKind(path, &flags);
  return kind == appcore::FILEKIND_IMAGE || kind == appcore::FILEKIND_VIDEO || kind == appcore::FILEKIND_AUDIO;
}
