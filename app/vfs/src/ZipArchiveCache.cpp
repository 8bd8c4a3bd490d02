/*
 * Keeps one shared record per open archive path and runs the zip library's listing, extraction,
 * addition and deletion on it. The library answers through static callbacks that get the cache
 * back from their user pointer and find the archive at work in m_current, so that is set before
 * each library call. A listing fills the record's entries from OnListing, and a successful
 * addition or deletion lists the archive again. The options, m_current and m_lastResult are shared
 * by all operations and nothing here locks, so calls must not overlap.
 */
#include "vfs/ZipArchiveCache.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <system_error>

#include "platform/Files.h"
#include "platform/KnownFolders.h"

// The callback tables hold this object's address, so the cache must stay where it was built. The
// unzip table goes along with each call, while the zip table is registered through ZpInit.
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

// The receiver is not owned: it must outlive its registration, or be replaced by null first.
void CZipArchiveCache::RegisterReceiver(IZipArchiveReceiver* receiver) { m_receiver = receiver; }

// Paths are compared as plain text, so two spellings of one file get two records. A record that is
// already open keeps the mode of its first opener.
ZIPARCHIVE* CZipArchiveCache::OpenArchive(const std::string& path, int mode, BOOL create) {
  for (auto& a : m_archives) {
    if (a->path == path) {
      ++a->refs;
      return a.get();
    }
  }
  if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
    if (!create || !WriteEmptyZip(path)) return nullptr;
  }
  // Opened only to test that the file can be read, before any record is made for it.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  close(fd);
  auto record = std::make_unique<ZIPARCHIVE>();
  record->path = path;
  record->mode = mode;
  ZIPARCHIVE* raw = record.get();
  m_archives.push_back(std::move(record));
  // The count is still 0 while the listing runs; it becomes 1 only on success, and a record that
  // fails to list is taken out again.
  if (!ListArchive(raw)) {
    m_archives.remove_if([&](const std::unique_ptr<ZIPARCHIVE>& a) { return a.get() == raw; });
    return nullptr;
  }
  raw->refs = 1;
  return raw;
}

// Each successful OpenArchive needs one call here. The last one frees the record, and with it
// every ZIPARCHIVE and ZIPENTRY pointer taken from it. An unknown path is ignored.
void CZipArchiveCache::CloseArchive(const std::string& path) {
  for (auto it = m_archives.begin(); it != m_archives.end(); ++it) {
    if ((*it)->path != path) continue;
    if ((*it)->refs <= 0) return;
    if (--(*it)->refs == 0) {
      if (m_current == it->get()) m_current = nullptr;
      m_archives.erase(it);
    }
    return;
  }
}

// The first match in list order wins: "docs" finds "docs/" or, failing that, "docs/a.txt", but not
// "docs2/a.txt". The pointer leads into the entries vector, so it is good only until the archive
// is listed again or closed.
const ZIPENTRY* CZipArchiveCache::FindEntry(const ZIPARCHIVE* archive, const std::string& nameIn) const {
  if (!archive) return nullptr;
  std::string name = nameIn;
  std::replace(name.begin(), name.end(), '\\', '/');
  for (const ZIPENTRY& e : archive->entries) {
    if (e.name == name) return &e;
    if (e.name.size() > name.size() && e.name.compare(0, name.size(), name) == 0 && e.name[name.size()] == '/')
      return &e;
  }
  return nullptr;
}

void CZipArchiveCache::DecodeListingDate(int order, unsigned d1, unsigned d2, unsigned d3, int& year, int& month,
                                         int& day) {
  unsigned y, m, d;
  switch (order) {
    case 1: d = d1; m = d2; y = d3; break;
    case 2: y = d1; m = d2; d = d3; break;
    default: m = d1; d = d2; y = d3; break;
  }
  // Years from 70 up count from 1900 and smaller ones from 2000: 99 gives 1999, 5 gives 2005, 69
  // gives 2069.
  year = static_cast<int>(y > 69 ? 1900 + y : 2000 + y);
  month = static_cast<int>(m);
  day = static_cast<int>(d);
}

// Rebuilds the entries from the file. The options start afresh so that nothing set for an
// extraction carries over, and a warning still counts as a listing.
BOOL CZipArchiveCache::ListArchive(ZIPARCHIVE* archive) {
  archive->entries.clear();
  m_listedNames.clear();
  m_unzipOptions = UNZIPOPTIONS{};
  m_unzipOptions.listing = 1;
  m_unzipOptions.archive = archive->path.c_str();
  m_current = archive;
  const int r = Wiz_SingleEntryUnzip(0, nullptr, 0, nullptr, &m_unzipOptions, &m_unzipCallbacks);
  m_listedNames.clear();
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
  // ZIPENTRY holds sizes as int, so larger ones are cut to 2147483647.
  e.size = static_cast<int>(std::min<uint64_t>(size, 0x7FFFFFFF));
  e.csize = static_cast<int>(std::min<uint64_t>(csize, 0x7FFFFFFF));
  // Keeps the division away from zero: 25 of 100 bytes gives 25, 12 of 0 gives 100, 0 of 0 gives
  // 0.
  const int divisor = e.size ? e.size : (e.csize ? e.csize : 1);
  e.ratio = static_cast<int>((static_cast<int64_t>(e.csize) * 100) / divisor);
  std::unordered_set<std::string>& known = self->m_listedNames;
  const std::string full(name);
  // For "a/b/c.txt" this adds "a/" and "a/b/" unless already listed. A folder's own entry "a/" is
  // added here too, and the insert after the loop then finds its name known. Of equal names the
  // first stays.
  for (size_t at = full.find('/'); at != std::string::npos; at = full.find('/', at + 1)) {
    const std::string folder = full.substr(0, at + 1);
    if (known.insert(folder).second) {
      ZIPENTRY f = e;
      f.name = folder;
      archive->entries.push_back(f);
    }
  }
  if (known.insert(full).second) {
    e.name = full;
    archive->entries.push_back(e);
  }
}

// Unpacks into a new folder of its own and only then puts the file at the destination, which must
// be an absolute path.
BOOL CZipArchiveCache::ExtractEntry(ZIPARCHIVE* archive, const std::string& entryName, const std::string& destination,
                                    BOOL overwrite) {
  if (!archive || destination.empty() || destination.front() != '/') return FALSE;
  // The extraction folder lives in the user's private temporary folder.
  std::error_code ec;
  const std::string root = platform::PrivateTempRoot(ec).string();
  char temp[MAX_PATH] = {};
  // The temporary file reserves a unique name; the folder takes that name with ".dir" added, and
  // both are removed at the end.
  if (root.empty() || GetTempFileNameA(root.c_str(), "vmb_zip", 0, temp) == 0) {
    ReportError(UNZ_ERROR);
    return FALSE;
  }
  const std::string folder = std::string(temp) + ".dir";
  auto cleanUp = [&] {
    DeleteFileA(temp);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  };
  if (!CreateDirectoryA(folder.c_str(), nullptr)) {
    DeleteFileA(temp);
    ReportError(UNZ_ERROR);
    return FALSE;
  }
  std::string name = entryName;
  std::replace(name.begin(), name.end(), '\\', '/');
  m_unzipOptions = UNZIPOPTIONS{};
  m_unzipOptions.overwrite = 1;
  m_unzipOptions.recreateFolders = 0;
  m_unzipOptions.archive = archive->path.c_str();
  m_unzipOptions.targetFolder = folder.c_str();
  m_current = archive;
  const char* names[] = {name.c_str()};
  int r = Wiz_SingleEntryUnzip(1, names, 0, nullptr, &m_unzipOptions, &m_unzipCallbacks);
  m_lastResult = r;
  bool ok = false;
  if (r == UNZ_OK || r == UNZ_WARNING) {
    // Folders are not recreated, so "docs/a/readme.txt" is expected as "readme.txt" right in the
    // extraction folder.
    const size_t slash = name.rfind('/');
    const std::string extracted = folder + "/" + (slash == std::string::npos ? name : name.substr(slash + 1));
    if (MoveFileA(extracted.c_str(), destination.c_str())) {
      ok = true;
    } else if (CopyFileA(extracted.c_str(), destination.c_str(), overwrite ? FALSE : TRUE)) {
      ok = true;
    }
  }
  if (!ok) ReportError(r);  // 0: the file could not be put in place
  cleanUp();
  return ok ? TRUE : FALSE;
}

// Zip failures are moved up by 10000 to keep them apart from unzip codes: 12 becomes 10012. The
// options are copied to a member because the library is handed their address, and the name table
// points into `names`.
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
  if (!archive) return FALSE;
  std::string name = entryName;
  std::replace(name.begin(), name.end(), '\\', '/');
  ZIPOPTIONS o;
  o.systemAndHidden = 1;
  m_current = archive;
  const int r = RunZip(o, archive->path, {sourcePath, "-in", name});
  if (r != 0) {
    ReportError(r);
    return FALSE;
  }
  // Reading the list again makes earlier ZIPENTRY pointers invalid. The answer tells only of the
  // write, while m_lastResult now holds the listing's result.
  ListArchive(archive);
  return TRUE;
}

// A failure is not passed to the receiver here; the caller learns it from the answer and
// GetLastResult.
BOOL CZipArchiveCache::DeleteEntry(ZIPARCHIVE* archive, const std::string& entryName) {
  if (!archive) return FALSE;
  std::string name = entryName;
  std::replace(name.begin(), name.end(), '\\', '/');
  ZIPOPTIONS o;
  o.deleteEntries = 1;
  m_current = archive;
  if (RunZip(o, archive->path, {name}) != 0) return FALSE;
  ListArchive(archive);
  return TRUE;
}

void CZipArchiveCache::ReportError(int code) {
  // Stored first, so a receiver that asks GetLastResult during the call sees this code.
  m_lastResult = code;
  if (m_receiver) m_receiver->OnZipError(code);
}

BOOL CZipArchiveCache::WriteEmptyZip(const std::string& path) { return WriteEmptyZipFile(path); }

// --- Grouping ------------------------------------------------------------------------

namespace {

// The component of `name` at `depth` when the name goes on below it (a
// folder entry's own component counts); empty for an entry that lies
// directly at that depth.
std::string ComponentAt(const std::string& name, size_t depth) {
  // For "a/b/c.txt", depth 0 gives "a/", depth 1 gives "a/b/" and depth 2 gives an empty string.
  size_t start = 0;
  for (size_t d = 0; d < depth; ++d) {
    const size_t at = name.find('/', start);
    if (at == std::string::npos) return {};
    start = at + 1;
  }
  const size_t at = name.find('/', start);
  if (at == std::string::npos) return {};
  return name.substr(0, at + 1);  // the folder's whole name, with its '/'
}

// Expects the names in the range to share their first `depth` folders. Groups keep the order of
// first appearance, which `order` holds because the map sorts its keys: "b/x", "a.txt", "b/",
// "b/y" become "b/", "b/x", "b/y", "a.txt".
void GroupRange(std::vector<ZIPENTRY>& v, size_t begin, size_t end, size_t depth) {
  if (end - begin < 2) return;
  std::vector<std::string> order;
  std::map<std::string, std::vector<ZIPENTRY>> groups;
  for (size_t i = begin; i < end; ++i) {
    const std::string key = ComponentAt(v[i].name, depth);
    if (!groups.count(key)) order.push_back(key);
    groups[key].push_back(std::move(v[i]));
  }
  size_t at = begin;
  for (const std::string& key : order) {
    std::vector<ZIPENTRY>& g = groups[key];
    if (!key.empty()) {
      auto own = std::find_if(g.begin(), g.end(), [&](const ZIPENTRY& e) { return e.name == key; });
      if (own != g.end()) std::rotate(g.begin(), own, own + 1);
    }
    const size_t start = at;
    for (ZIPENTRY& e : g) v[at++] = std::move(e);
    if (!key.empty() && at - start > 2) {
      // The folder's own entry stays out of the next level, where its key would be empty and it
      // would be grouped with the folder's direct files.
      const size_t inner = (v[start].name == key) ? start + 1 : start;
      GroupRange(v, inner, at, depth + 1);
    }
  }
}

}  // namespace

void CZipArchiveCache::GroupEntries(std::vector<ZIPENTRY>& entries) {
  GroupRange(entries, 0, entries.size(), 0);
  // Every folder before its contents: add the folder entries that are missing.
  std::vector<ZIPENTRY> out;
  out.reserve(entries.size());
  std::vector<std::string> seen;
  auto has = [&](const std::string& n) { return std::find(seen.begin(), seen.end(), n) != seen.end(); };
  for (ZIPENTRY& e : entries) {
    const std::string& n = e.name;
    // A folder entry's last '/' is its own and not a parent's: "a/b/" yields only "a/".
    const size_t limit = e.IsFolder() ? n.size() - 1 : n.size();
    for (size_t at = n.find('/'); at != std::string::npos && at < limit; at = n.find('/', at + 1)) {
      const std::string folder = n.substr(0, at + 1);
      if (has(folder)) continue;
      if (std::any_of(entries.begin(), entries.end(), [&](const ZIPENTRY& x) { return x.name == folder; }))
        continue;  // its own entry comes elsewhere in the list
      // The added folder takes the date and time of the first entry found below it.
      ZIPENTRY f = e;
      f.name = folder;
      f.size = f.csize = f.ratio = 0;
      out.push_back(f);
      seen.push_back(folder);
    }
    // Must come before the move, since `n` refers to the name inside `e`. Moved entries lose their
    // names, so later searches find these folders only through `seen`.
    if (e.IsFolder()) seen.push_back(n);
    out.push_back(std::move(e));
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
  // Turns the receiver's non-zero "password given" into 0 for the library, and a refusal into -1.
  return self->m_receiver->OnZipPassword(archive, entry ? entry : "", buffer, size) ? 0 : -1;
}

int CZipArchiveCache::OnComment(void*, char* buffer, int size) {
  // Hands back an empty comment, so nobody is asked for one.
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
