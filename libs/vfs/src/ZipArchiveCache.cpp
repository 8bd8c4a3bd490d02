#include "vfs/ZipArchiveCache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <system_error>
#include <unordered_map>

#include "platform/Files.h"
#include "platform/LastError.h"

CZipArchiveCache::CZipArchiveCache() {
  m_unzipCallbacks.user = this;
  m_unzipCallbacks.print = &OnPrint;
  m_unzipCallbacks.replace = &OnReplace;
  m_unzipCallbacks.password = &OnUnzipPassword;
  m_unzipCallbacks.listing = &OnListing;
  m_zipCallbacks.user = this;
  m_zipCallbacks.print = &OnPrint;
  m_zipCallbacks.comment = &OnComment;
  m_zipCallbacks.password = &OnZipPassword;
  ZpInit(&m_zipCallbacks);
}

CZipArchiveCache::~CZipArchiveCache() = default;

CZipArchiveCache& CZipArchiveCache::Instance() {
  static CZipArchiveCache cache;
  return cache;
}

void CZipArchiveCache::RegisterReceiver(IZipArchiveReceiver* receiver) { m_receiver = receiver; }

bool ZIPFILEIDENTITY::Of(const std::string& path, ZIPFILEIDENTITY& out) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  out.device = st.st_dev;
  out.inode = st.st_ino;
  out.size = static_cast<uint64_t>(st.st_size);
  out.writeNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  out.changeNs = static_cast<int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
  return true;
}

ZIPARCHIVE* CZipArchiveCache::OpenArchive(const std::string& path, int mode, BOOL create) {
  for (auto& a : m_archives) {
    if (a->path == path) {
      ++a->refs;
      return a.get();
    }
  }
  DropOldKept();
  ZIPFILEIDENTITY identity;
  const bool exists = ZIPFILEIDENTITY::Of(path, identity);
  for (auto it = m_kept.begin(); it != m_kept.end(); ++it) {
    if ((*it)->path != path) continue;
    std::unique_ptr<ZIPARCHIVE> kept = std::move(*it);
    m_kept.erase(it);
    if (!exists || !(kept->identity == identity)) break;  // changed since: read it anew
    kept->refs = 1;
    kept->mode = mode;
    m_archives.push_back(std::move(kept));
    return m_archives.back().get();
  }
  if (!exists) {
    if (!create || !WriteEmptyZip(path) || !ZIPFILEIDENTITY::Of(path, identity)) return nullptr;
  }
  // A regular file only: opening a pipe or a device named like an archive
  // would wait for a writer, or read what is no file.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return nullptr;
  struct stat st {};
  const bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  close(fd);
  if (!regular) return nullptr;
  auto record = std::make_unique<ZIPARCHIVE>();
  record->path = path;
  record->mode = mode;
  record->identity = identity;
  ZIPARCHIVE* raw = record.get();
  m_archives.push_back(std::move(record));
  if (!ListArchive(raw)) {
    ReportBrokenArchive(*raw, m_lastResult);
    if (m_current == raw) m_current = nullptr;
    m_archives.remove_if([&](const std::unique_ptr<ZIPARCHIVE>& a) { return a.get() == raw; });
    return nullptr;
  }
  m_reportedBroken.erase(path);
  raw->refs = 1;
  return raw;
}

void CZipArchiveCache::ReportBrokenArchive(const ZIPARCHIVE& archive, int code) {
  if (code == UNZ_OK || code == UNZ_WARNING) code = UNZ_BAD_ARCHIVE;
  const auto known = m_reportedBroken.find(archive.path);
  if (known != m_reportedBroken.end() && known->second == archive.identity) {
    m_lastResult = code;
    return;
  }
  m_lastResult = code;
  // Remembered only once someone was told: a report held back (a silent
  // request) comes again with the next look.
  if (m_receiver && m_receiver->OnZipError(code)) m_reportedBroken[archive.path] = archive.identity;
}

void CZipArchiveCache::CloseArchive(const std::string& path) {
  for (auto it = m_archives.begin(); it != m_archives.end(); ++it) {
    if ((*it)->path != path) continue;
    if ((*it)->refs <= 0) return;
    if (--(*it)->refs == 0) {
      if (m_current == it->get()) m_current = nullptr;
      std::unique_ptr<ZIPARCHIVE> record = std::move(*it);
      m_archives.erase(it);
      if (record->reader) {
        record->closedAt = std::chrono::steady_clock::now();
        m_kept.push_front(std::move(record));
        if (m_kept.size() > kKeptArchives) m_kept.pop_back();
      }
      DropOldKept();
    }
    return;
  }
}

void CZipArchiveCache::DropOldKept() {
  const auto now = std::chrono::steady_clock::now();
  while (!m_kept.empty() && now - m_kept.back()->closedAt > kKeptFor) m_kept.pop_back();
}

const ZIPENTRY* CZipArchiveCache::FindEntry(const ZIPARCHIVE* archive, const std::string& nameIn) const {
  if (!archive) return nullptr;
  std::string name = nameIn;
  std::replace(name.begin(), name.end(), '\\', '/');
  // Every folder of the listing has its own entry, so a folder known only
  // through its contents is found under its name with '/'.
  long at = archive->index.Find(name);
  if (at < 0 && !name.empty() && name.back() != '/') at = archive->index.Find(name + '/');
  return at < 0 ? nullptr : &archive->entries[static_cast<size_t>(at)];
}

void CZipArchiveCache::DecodeListingDate(int order, unsigned d1, unsigned d2, unsigned d3, int& year, int& month,
                                         int& day) {
  unsigned y, m, d;
  switch (order) {
    case 1: d = d1; m = d2; y = d3; break;
    case 2: y = d1; m = d2; d = d3; break;
    default: m = d1; d = d2; y = d3; break;
  }
  year = static_cast<int>(y > 69 ? 1900 + y : 2000 + y);
  month = static_cast<int>(m);
  day = static_cast<int>(d);
}

BOOL CZipArchiveCache::ListArchive(ZIPARCHIVE* archive) {
  archive->entries.clear();
  archive->index.Clear();
  ++m_listings;
  if (!archive->reader) {
    int r = UNZ_OK;
    archive->reader.reset(UnzOpenArchive(archive->path.c_str(), &r));
    if (!archive->reader) {
      m_lastResult = r;
      return FALSE;
    }
  }
  m_unzipOptions = UNZIPOPTIONS{};
  m_unzipOptions.listing = 1;
  m_unzipOptions.archive = archive->path.c_str();
  m_unzipOptions.open = archive->reader.get();
  m_current = archive;
  const int r = Wiz_SingleEntryUnzip(0, nullptr, 0, nullptr, &m_unzipOptions, &m_unzipCallbacks);
  m_lastResult = r;
  return (r == UNZ_OK || r == UNZ_WARNING) ? TRUE : FALSE;
}

void CZipArchiveCache::OnListing(void* user, uint64_t size, uint64_t csize, unsigned, unsigned d1, unsigned d2,
                                 unsigned d3, unsigned hour, unsigned minute, char, const char* name) {
  auto* self = static_cast<CZipArchiveCache*>(user);
  ZIPARCHIVE* archive = self->m_current;
  if (!archive || !name) return;
  ZIPENTRY e;
  DecodeListingDate(UnzipDateOrder(), d1, d2, d3, e.year, e.month, e.day);
  e.hour = static_cast<int>(hour);
  e.minute = static_cast<int>(minute);
  e.size = size;
  e.csize = csize;
  const uint64_t divisor = size ? size : (csize ? csize : 1);
  e.ratio = static_cast<int>(std::min<uint64_t>(csize / divisor * 100 + csize % divisor * 100 / divisor, INT32_MAX));

  // Each folder of the name gets an entry of its own before the name's. A
  // listed folder came with every folder above it, so only the folders below
  // the deepest one listed are new: one look-up for a name whose folder is
  // known, and no more work than the new entries themselves.
  std::vector<ZIPENTRY>& list = archive->entries;
  CZipEntryIndex& index = archive->index;
  const std::string_view full(name);
  std::vector<size_t>& ends = self->m_folderEnds;  // one past each '/'
  ends.clear();
  for (size_t at = full.find('/'); at != std::string_view::npos; at = full.find('/', at + 1)) ends.push_back(at + 1);
  size_t known = ends.size();
  while (known > 0 && index.Find(full.substr(0, ends[known - 1])) < 0) --known;
  for (size_t k = known; k < ends.size(); ++k) {
    ZIPENTRY folder = e;
    folder.name.assign(full.substr(0, ends[k]));
    list.push_back(std::move(folder));
    index.Add(list.size() - 1);
  }
  if (index.Find(full) < 0) {
    e.name.assign(full);
    list.push_back(std::move(e));
    index.Add(list.size() - 1);
  }
}

BOOL CZipArchiveCache::ExtractEntry(ZIPARCHIVE* archive, const std::string& entryName, const std::string& destination,
                                    BOOL overwrite) {
  if (!archive || destination.empty() || destination.front() != '/') return FALSE;
  std::string name = entryName;
  std::replace(name.begin(), name.end(), '\\', '/');
  // Straight into the destination: a new file that goes again when the entry
  // cannot be read whole, or one written beside it and renamed over it.
  m_unzipOptions = UNZIPOPTIONS{};
  m_unzipOptions.overwrite = overwrite ? 1 : 0;
  m_unzipOptions.archive = archive->path.c_str();
  m_unzipOptions.targetFile = destination.c_str();
  if (!archive->reader) archive->reader.reset(UnzOpenArchive(archive->path.c_str(), nullptr));
  m_unzipOptions.open = archive->reader.get();
  m_current = archive;
  const char* names[] = {name.c_str()};
  const int r = Wiz_SingleEntryUnzip(1, names, 0, nullptr, &m_unzipOptions, &m_unzipCallbacks);
  m_lastResult = r;
  if (r != UNZ_OK && r != UNZ_WARNING) {
    // A file in the way (the new file is made only where there is none) is
    // the caller's to decide about, not an archive error.
    if (!overwrite && access(destination.c_str(), F_OK) == 0) return platform::FailWith(ERROR_FILE_EXISTS);
    ReportError(r);
    return FALSE;
  }
  return TRUE;
}

int CZipArchiveCache::RunZip(const ZIPOPTIONS& options, const std::string& archive,
                             const std::vector<std::string>& names) {
  std::vector<const char*> table;
  for (const std::string& n : names) table.push_back(n.c_str());
  m_zipOptions = options;
  ZpInit(&m_zipCallbacks);  // more than one cache may exist (tests)
  ZpSetOptions(&m_zipOptions);
  const int r = ZpArchive(static_cast<int>(table.size()), archive.c_str(), table.data());
  m_lastResult = r == ZIP_OK ? 0 : r + 10000;
  return m_lastResult;
}

BOOL CZipArchiveCache::AddEntry(ZIPARCHIVE* archive, const std::string& entryName, const std::string& sourcePath, int) {
  return AddEntries(archive, {{entryName, sourcePath}});
}

BOOL CZipArchiveCache::AddEntries(ZIPARCHIVE* archive, const std::vector<NewEntry>& entries,
                                  const std::function<bool(double)>& progress) {
  if (!archive || entries.empty()) return FALSE;
  std::vector<std::string> names;
  names.reserve(entries.size() * 3);
  for (const NewEntry& e : entries) {
    std::string name = e.entryName;
    std::replace(name.begin(), name.end(), '\\', '/');
    names.push_back(e.sourcePath);
    names.emplace_back("-in");
    names.push_back(std::move(name));
  }
  ZIPOPTIONS o;
  o.systemAndHidden = 1;
  m_current = archive;
  m_zipProgress = progress ? &progress : nullptr;
  m_zipCallbacks.progress = progress ? &OnZipProgress : nullptr;
  const int r = RunZip(o, archive->path, names);
  m_zipCallbacks.progress = nullptr;
  m_zipProgress = nullptr;
  ZpInit(&m_zipCallbacks);  // no one else's write hears this caller's progress
  if (r == ZIP_ABORTED + 10000) return FALSE;  // stopped by the caller: nothing to report
  if (r != 0) {
    ReportError(r);
    return FALSE;
  }
  Relist(archive);
  return TRUE;
}

int CZipArchiveCache::OnZipProgress(void* user, double done) {
  auto* self = static_cast<CZipArchiveCache*>(user);
  return self->m_zipProgress && (*self->m_zipProgress)(done) ? 1 : 0;
}

BOOL CZipArchiveCache::DeleteEntry(ZIPARCHIVE* archive, const std::string& entryName) {
  if (!archive) return FALSE;
  std::string name = entryName;
  std::replace(name.begin(), name.end(), '\\', '/');
  ZIPOPTIONS o;
  o.deleteEntries = 1;
  m_current = archive;
  if (RunZip(o, archive->path, {name}) != 0) return FALSE;
  Relist(archive);
  return TRUE;
}

void CZipArchiveCache::Relist(ZIPARCHIVE* archive) {
  // The archive was written anew: read the new file.
  archive->reader.reset();
  ZIPFILEIDENTITY::Of(archive->path, archive->identity);
  ListArchive(archive);
}

void CZipArchiveCache::ReportError(int code) {
  m_lastResult = code;
  if (m_receiver) m_receiver->OnZipError(code);
}

BOOL CZipArchiveCache::WriteEmptyZip(const std::string& path) { return WriteEmptyZipFile(path); }

// --- Grouping ------------------------------------------------------------------------

namespace {

// A folder of the entries being grouped: its own entry, and what lies
// directly in it in the order of first appearance, where all its files
// count as one group at the place of the first of them.
struct GroupFolder {
  size_t namedBy = 0;         // an entry whose name starts with the folder's
  size_t nameLength = 0;      // the folder's name length, with its '/'
  long own = -1;              // position of the folder's own entry
  std::vector<long> order;    // a subfolder (its number), or -1 for the files
  std::vector<size_t> files;  // positions of the entries directly in it
};

// Key of a subfolder: its parent's number and its own name part.
struct GroupKey {
  size_t parent;
  std::string_view part;
  bool operator==(const GroupKey&) const = default;
};
struct GroupKeyHash {
  size_t operator()(const GroupKey& k) const {
    return std::hash<std::string_view>{}(k.part) * 31 + k.parent;
  }
};

}  // namespace

void CZipArchiveCache::GroupEntries(std::vector<ZIPENTRY>& entries) {
  // One walk over the names builds the folder tree (each name part looked
  // up once), a second writes it out: time in proportion to the names'
  // total length, however deep they go.
  std::vector<GroupFolder> folders(1);
  std::unordered_map<GroupKey, size_t, GroupKeyHash> children;
  for (size_t i = 0; i < entries.size(); ++i) {
    const std::string_view name = entries[i].name;
    size_t folder = 0;
    size_t start = 0;
    bool own = false;
    for (size_t at = name.find('/'); at != std::string_view::npos; at = name.find('/', start)) {
      const GroupKey key{folder, name.substr(start, at - start)};
      auto it = children.find(key);
      if (it == children.end()) {
        it = children.emplace(key, folders.size()).first;
        folders[folder].order.push_back(static_cast<long>(folders.size()));
        folders.emplace_back();
        folders.back().namedBy = i;
        folders.back().nameLength = at + 1;
      }
      folder = it->second;
      start = at + 1;
      if (start == name.size() && folders[folder].own < 0) {
        folders[folder].own = static_cast<long>(i);
        own = true;
      }
    }
    if (own) continue;
    GroupFolder& f = folders[folder];
    if (f.files.empty()) f.order.push_back(-1);
    f.files.push_back(i);
  }

  std::vector<ZIPENTRY> out;
  out.reserve(entries.size());
  // A folder without an entry of its own gets one before its contents, dated
  // like the first entry written into it.
  std::vector<size_t> added;
  struct Step {
    size_t folder;
    size_t next;  // position in its order
  };
  std::vector<Step> stack{{0, 0}};
  while (!stack.empty()) {
    Step& step = stack.back();
    const GroupFolder& f = folders[step.folder];
    if (step.next == f.order.size()) {
      stack.pop_back();
      continue;
    }
    const long item = f.order[step.next++];
    if (item < 0) {
      for (size_t i : f.files) out.push_back(std::move(entries[i]));
      continue;
    }
    const GroupFolder& sub = folders[static_cast<size_t>(item)];
    if (sub.own >= 0) {
      out.push_back(std::move(entries[static_cast<size_t>(sub.own)]));
    } else {
      // The entry that named it lies inside it, so it is not written yet.
      added.push_back(out.size());
      out.emplace_back();
      out.back().name = entries[sub.namedBy].name.substr(0, sub.nameLength);
    }
    stack.push_back({static_cast<size_t>(item), 0});
  }
  // Fill the added folders, the deepest first, from what follows each: its
  // first entry, or the added folder below it, filled already.
  for (auto it = added.rbegin(); it != added.rend(); ++it) {
    ZIPENTRY& folder = out[*it];
    const ZIPENTRY& first = out[*it + 1];
    folder.year = first.year;
    folder.month = first.month;
    folder.day = first.day;
    folder.hour = first.hour;
    folder.minute = first.minute;
    folder.second = first.second;
  }
  entries = std::move(out);
}

// --- Library callbacks -----------------------------------------------------------------

int CZipArchiveCache::OnPrint(void*, const char*, unsigned long size) { return static_cast<int>(size); }
int CZipArchiveCache::OnReplace(void*, const char*) { return 1; }

int CZipArchiveCache::OnUnzipPassword(void* user, char* buffer, int size, const char*, const char* entry) {
  auto* self = static_cast<CZipArchiveCache*>(user);
  if (!self->m_receiver) return 0;
  const std::string archive = self->m_current ? self->m_current->path : std::string();
  return self->m_receiver->OnZipPassword(archive, entry ? entry : "", buffer, size) ? 0 : -1;
}

int CZipArchiveCache::OnComment(void*, char* buffer, int size) {
  if (buffer && size > 0) buffer[0] = '\0';
  return 1;
}

int CZipArchiveCache::OnZipPassword(void* user, char* buffer, int size, const char*, const char* entry) {
  auto* self = static_cast<CZipArchiveCache*>(user);
  if (self->m_receiver) {
    const std::string archive = self->m_current ? self->m_current->path : std::string();
    self->m_receiver->OnZipWriterPassword(archive, entry ? entry : "", buffer, size);
  }
  return 0;
}
