/*
 * Packs files and folder trees into a zip archive in batches, and holds the naming and enabling
 * rules around that. CZipPacker walks each source path and queues what it finds; the queue goes to
 * the archive cache when it is large enough, before a file that cannot be read, and at the end.
 * CountPackItems walks the same way beforehand, with the same omissions, to give the totals.
 * Cancelling is remembered and stops the walk as well as later writes.
 */
#include "mainframe/ZipPacking.h"

#include <dirent.h>
#include <unistd.h>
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
  // A folder that cannot be opened gives an empty list, just like one with nothing in it. Sorting
  // makes the order independent of how the file system lists names.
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
  // This compares the files themselves, not the spelling of their paths, so a link to the target
  // matches too. An error counts as no match.
  std::error_code ec;
  return !target.empty() && std::filesystem::equivalent(path, target, ec) && !ec;
}

std::string JoinEntry(const std::string& folderEntry, const std::string& name) {
  return folderEntry.empty() ? name : folderEntry + "/" + name;
}

template <class Id>
bool FolderIdOf(const std::string& path, Id& id) {
  // stat follows links, so a link to a folder yields the id of the folder it points to. That is
  // what lets the walk notice a loop.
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

// Adds one path and all below it to the counts. It must leave out what AddPath leaves out, or the
// totals and the steps drift apart.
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
  // The list holds just the folders on the way down, not all those visited: a folder reached by
  // two separate links counts twice, and only a loop is cut.
  if (std::find(above.begin(), above.end(), id) != above.end()) return;
  ++c.folders;
  above.push_back(id);
  for (const std::string& name : FolderNames(path)) CountPath(platform::JoinPath(path, name), target, c, above);
  above.pop_back();
}

}  // namespace

std::string ZipTargetName(const std::string& chosen) {
  const std::string_view name = platform::PathName(chosen);
  // The name must be longer than the extension: "a.ZIP" stays as it is, but a file called just
  // ".zip" becomes ".zip.zip".
  if (name.size() > kZipExtension.size() &&
      platform::EqualsNoCaseAscii(name.substr(name.size() - kZipExtension.size()), kZipExtension))
    return chosen;
  return chosen + std::string(kZipExtension);
}

std::string ProposedArchiveName(const std::string& path, bool folder) {
  std::string proposed = path;
  while (proposed.size() > 1 && proposed.back() == '/') proposed.pop_back();
  // A folder keeps its dots, since they start no extension: "/p/trip.2024/" proposes
  // "/p/trip.2024.zip".
  if (!folder) {
    // A file's own extension is left out: "IMG_0001.JPG" proposes
    // "IMG_0001.zip". A name that is nothing but a dot and an extension
    // (".profile") keeps it.
    const std::string_view name = platform::PathName(proposed);
    const size_t dot = name.rfind('.');
    if (dot != std::string_view::npos && dot > 0) proposed.resize(proposed.size() - (name.size() - dot));
  }
  return proposed + std::string(kZipExtension);
}

// Tries "base.zip", then "base (2).zip", "base (3).zip" and so on. The folder is put in front as
// it stands, so it must end with a slash. Without a taken function the first name is returned, and
// the limit on n ends the search even if each name is taken.
std::string NewArchiveName(const std::string& folder, const std::string& base,
                           const std::function<bool(const std::string&)>& taken) {
  std::string name = folder + base + std::string(kZipExtension);
  for (int n = 2; taken && taken(name) && n < 100000; ++n)
    name = folder + base + " (" + std::to_string(n) + ")" + std::string(kZipExtension);
  return name;
}

// In the left pane the selection does not matter. Elsewhere at least one selected item must not be
// a zip itself, so an empty selection gives false.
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

// The archive's present size and entry count set how large the first batches may grow; see Queue.
CZipPacker::CZipPacker(CZipArchiveCache& cache, ZIPARCHIVE* archive, std::string targetPath,
                       IZipPackProgress& progress, PackBatchLimits limits)
    : m_cache(cache), m_archive(archive), m_target(std::move(targetPath)), m_progress(progress), m_limits(limits) {
  struct stat st {};
  if (stat(m_target.c_str(), &st) == 0) m_archiveBytes = static_cast<int64_t>(st.st_size);
  if (m_archive) m_archiveEntries = static_cast<int64_t>(m_archive->entries.size());
}

// Writes what is still queued, so the cache, archive and progress objects must outlive the packer.
// The result is lost here; a caller that needs it calls Finish first.
CZipPacker::~CZipPacker() { Finish(); }

// Once set, the flag stays set and the progress object is not asked again.
bool CZipPacker::CheckCancel() {
  if (!m_cancelled && m_progress.IsCancelled()) m_cancelled = true;
  return m_cancelled;
}

// True may mean no more than queued: the source must stay in place until a flush has written it.
// Each call starts with an empty list of folders above.
bool CZipPacker::Add(const std::string& entryName, const std::string& sourcePath) {
  if (CheckCancel()) return false;
  std::vector<FolderId> above;
  return AddPath(entryName, sourcePath, above) && !m_cancelled;
}

bool CZipPacker::Finish() { return Flush() && !m_cancelled; }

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

// An empty entry name marks a root that gets no entry of its own; its contents then go in without
// a prefix. The first item that fails ends the whole walk.
bool CZipPacker::AddFolder(const std::string& entryName, const std::string& sourcePath, std::vector<FolderId>& above) {
  // The folder's own entry, with the folder's own time.
  if (!entryName.empty() && !Queue({entryName + "/", sourcePath, entryName}, 0)) return false;
  if (CheckCancel()) return false;
  for (const std::string& name : FolderNames(sourcePath)) {
    if (!AddPath(JoinEntry(entryName, name), platform::JoinPath(sourcePath, name), above)) return false;
    if (CheckCancel()) return false;
  }
  return true;
}

bool CZipPacker::AddFile(const std::string& entryName, const std::string& sourcePath) {
  if (entryName.empty()) return false;
  struct stat st {};
  if (stat(sourcePath.c_str(), &st) != 0 || access(sourcePath.c_str(), R_OK) != 0) {
    // What came before it goes in; the archive's own add then tells why
    // this one cannot.
    if (!Flush()) return false;
    m_progress.SetItemText(sourcePath);
    if (!m_cache.AddEntry(m_archive, entryName, sourcePath)) return false;
    ++m_added;
    ++m_archiveEntries;
    m_progress.Step(1);
    return !CheckCancel();
  }
  return Queue({entryName, sourcePath, sourcePath}, static_cast<int64_t>(st.st_size));
}

bool CZipPacker::Queue(Pending entry, int64_t bytes) {
  m_pending.push_back(std::move(entry));
  m_pendingBytes += bytes;
  // A batch is written once either its count or its bytes reach the larger of the set minimum and
  // the archive's own figure. With a minimum of 100 and 1000 entries in the archive, the count
  // alone triggers a write at 1000 queued entries, so writes get rarer as the archive grows.
  if (static_cast<int64_t>(m_pending.size()) < std::max(m_limits.minEntries, m_archiveEntries) &&
      m_pendingBytes < std::max(m_limits.minBytes, m_archiveBytes))
    return true;
  return Flush();
}

bool CZipPacker::Flush() {
  if (m_pending.empty()) return true;
  std::vector<Pending> batch;
  // The queue is emptied before anything can fail, so a failed or cancelled batch is not tried
  // again by the destructor.
  batch.swap(m_pending);
  m_pendingBytes = 0;
  if (m_cancelled || !m_archive) return false;
  std::vector<CZipArchiveCache::NewEntry> entries;
  entries.reserve(batch.size());
  for (const Pending& p : batch) entries.push_back({p.entryName, p.sourcePath});
  // The library reports the write by entries: each one is a step.
  const auto n = static_cast<int64_t>(batch.size());
  int64_t stepped = 0;
  const auto progress = [&](double done) {
    // With 4 entries and 0.6 done, 2.4 is cut to 2: two steps are reported and the third entry's
    // name is shown. Reports that reach no further entry add no step.
    const int64_t reached = std::clamp(static_cast<int64_t>(done * static_cast<double>(n)), int64_t{0}, n);
    if (reached > stepped) {
      m_progress.SetItemText(batch[static_cast<size_t>(std::min(reached, n - 1))].shown);
      m_progress.Step(reached - stepped);
      stepped = reached;
    }
    return CheckCancel();
  };
  if (!m_cache.AddEntries(m_archive, entries, progress)) return false;
  // Makes up the steps not reported during the write, so a batch that succeeds always adds exactly
  // n.
  if (n > stepped) m_progress.Step(n - stepped);
  m_added += n;
  m_archiveEntries += n;
  struct stat st {};
  if (stat(m_target.c_str(), &st) == 0) m_archiveBytes = static_cast<int64_t>(st.st_size);
  return !m_cancelled;
}

}  // namespace zippack
