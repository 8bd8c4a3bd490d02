#include "slideshowui/SlideHost.h"

#include <filesystem>

#include "appcore/FileKinds.h"
#include "appcore/MessageBoxes.h"
#include "appcore/Shortcut.h"
#include "metadata/AudioNotes.h"
#include "platform/MessageBoxCodes.h"
#include "slideshowui/LocateFileDlg.h"
#include "vfs/VfsManager.h"

int CSlideHost::Ask(UINT id, UINT style) { return appcore::FormatMessageBox(m_owner, id, style); }

void CSlideHost::ShowMessage(UINT id, const std::string& arg) {
  appcore::FormatMessageBox(m_owner, id, MB_OK | MB_ICONEXCLAMATION, arg.c_str());
}

int CSlideHost::LocateFile(std::string& path) {
  CLocateFileDlg dlg(path, [this](const std::string& p) { return IsMediaFile(p); });
  return int(dlg.DoModal());
}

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

int CSlideHost::FileKind(const std::string& path, DWORD* flags) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) return appcore::FILEKIND_FOLDER;
  return appcore::GetFileTypeEx(path.c_str(), flags);
}

bool CSlideHost::ShortcutTarget(const std::string& path, std::string& target) {
  char buffer[MAX_PATH] = {};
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

bool CSlideHost::IsMediaFile(const std::string& path) {
  DWORD flags = 0;
  const int kind = FileKind(path, &flags);
  return kind == appcore::FILEKIND_IMAGE || kind == appcore::FILEKIND_VIDEO || kind == appcore::FILEKIND_AUDIO;
}
