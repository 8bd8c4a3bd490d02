#include "mainframe/ZipPacking.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "platform/Paths.h"
#include "platform/TextCodec.h"
#include "vfs/ZipArchiveCache.h"

namespace zippack {

namespace {

constexpr std::string_view kZipExtension = ".zip";

// The names in a folder, in name order, without "." and "..".
std::vector<std::string> FolderNames(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(folder.c_str())) {
    while (const dirent* e = readdir(dir)) {
      const std::string_view name = e->d_name;
      if (name != "." && name != "..") names.emplace_back(name);
    }
    closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool IsTarget(const std::string& path, const std::string& target) {
  std::error_code ec;
  return !target.empty() && std::filesystem::equivalent(path, target, ec) && !ec;
}

std::string JoinEntry(const std::string& folderEntry, const std::string& name) {
  return folderEntry.empty() ? name : folderEntry + "/" + name;
}

template <class Id>
bool FolderIdOf(const std::string& path, Id& id) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  id = Id{st.st_dev, st.st_ino};
  return true;
}

struct CountId {
  dev_t device;
  ino_t inode;
  bool operator==(const CountId&) const = default;
};

void CountPath(const std::string& path, const std::string& target, PackCounts& c, std::vector<CountId>& above) {
  if (IsTarget(path, target)) return;
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) {
    ++c.files;  // packing it fails, but it is a step
    return;
  }
  if (!S_ISDIR(st.st_mode)) {
    if (!S_ISREG(st.st_mode)) return;  // pipes and devices are not packed
    ++c.files;
    c.bytes += static_cast<int64_t>(st.st_size);
    return;
  }
  const CountId id{st.st_dev, st.st_ino};
  if (std::find(above.begin(), above.end(), id) != above.end()) return;
  ++c.folders;
  above.push_back(id);
  for (const std::string& name : FolderNames(path)) CountPath(platform::JoinPath(path, name), target, c, above);
  above.pop_back();
}

}  // namespace

std::string ZipTargetName(const std::string& chosen) {
  const std::string_view name = platform::PathName(chosen);
  if (name.size() > kZipExtension.size() &&
      platform::EqualsNoCaseAscii(name.substr(name.size() - kZipExtension.size()), kZipExtension))
    return chosen;
  return chosen + std::string(kZipExtension);
}

std::string NewArchiveName(const std::string& folder, const std::string& base,
                           const std::function<bool(const std::string&)>& taken) {
  std::string name = folder + base + std::string(kZipExtension);
  for (int n = 2; taken && taken(name) && n < 100000; ++n)
    name = folder + base + " (" + std::to_string(n) + ")" + std::string(kZipExtension);
  return name;
}

bool CanPackZip(const ZipCommandState& s) {
  if (!s.online || s.inZip) return false;
  if (s.leftPane) return true;
  return std::any_of(s.selected.begin(), s.selected.end(), [](const std::string& name) {
    const std::string_view n = platform::PathName(name);
    return !(n.size() > kZipExtension.size() &&
             platform::EqualsNoCaseAscii(n.substr(n.size() - kZipExtension.size()), kZipExtension));
  });
}

bool CanMakeNewZip(const ZipCommandState& s) {
  if (s.inZip) return false;
  if (!s.leftPane && !s.folderExists) return false;
  return s.online;
}

void CountPackItems(const std::string& path, const std::string& target, PackCounts& counts) {
  std::vector<CountId> above;
  CountPath(path, target, counts, above);
}

CZipPacker::CZipPacker(CZipArchiveCache& cache, ZIPARCHIVE* archive, std::string targetPath,
                       IZipPackProgress& progress)
    : m_cache(cache), m_archive(archive), m_target(std::move(targetPath)), m_progress(progress) {}

bool CZipPacker::CheckCancel() {
  if (!m_cancelled && m_progress.IsCancelled()) m_cancelled = true;
  return m_cancelled;
}

bool CZipPacker::Add(const std::string& entryName, const std::string& sourcePath) {
  if (CheckCancel()) return false;
  std::vector<FolderId> above;
  return AddPath(entryName, sourcePath, above) && !m_cancelled;
}

bool CZipPacker::AddPath(const std::string& entryName, const std::string& sourcePath, std::vector<FolderId>& above) {
  // The archive being written is never packed into itself.
  if (IsTarget(sourcePath, m_target)) return true;
  FolderId id{};
  if (FolderIdOf(sourcePath, id)) {
    // A link back to a folder on the way down would never end.
    if (std::find(above.begin(), above.end(), id) != above.end()) return true;
    above.push_back(id);
    const bool ok = AddFolder(entryName, sourcePath, above);
    above.pop_back();
    return ok;
  }
  // Pipes, sockets and devices are left out: reading one could wait forever.
  struct stat st {};
  if (stat(sourcePath.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return true;
  return AddFile(entryName, sourcePath);
}

bool CZipPacker::AddFolder(const std::string& entryName, const std::string& sourcePath, std::vector<FolderId>& above) {
  if (!entryName.empty()) {
    m_progress.SetItemText(entryName);
    // The folder's own entry, with the folder's own time.
    if (!m_cache.AddEntry(m_archive, entryName + "/", sourcePath)) return false;
    ++m_added;
    m_progress.Step(1);
  }
  if (CheckCancel()) return false;
  for (const std::string& name : FolderNames(sourcePath)) {
    if (!AddPath(JoinEntry(entryName, name), platform::JoinPath(sourcePath, name), above)) return false;
    if (CheckCancel()) return false;
  }
  return true;
}

bool CZipPacker::AddFile(const std::string& entryName, const std::string& sourcePath) {
  m_progress.SetItemText(sourcePath);
  if (entryName.empty() || !m_cache.AddEntry(m_archive, entryName, sourcePath)) return false;
  ++m_added;
  m_progress.Step(1);
  return !CheckCancel();
}

}  // namespace zippack
