/*
 * Keeps a catalog of discs and their contents as a tree in a memory-mapped file: a header with the
 * node count and the first disc, then fixed-size nodes that link to one another by index, -1
 * meaning no link. Open maps the file and checks the whole tree; operations then take a Locked,
 * which renews the view, and work through helpers that expect the lock to be held. Used nodes fill
 * the slots below the count without gaps, so a deletion moves nodes and an index kept from an
 * earlier call may go stale. Further data of a node lies in a numbered side file next to the
 * catalog.
 */
#include "vfs/VfsCatalogFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <set>
#include <system_error>

#include "platform/AtomicFile.h"
#include "platform/ByteOrder.h"
#include "platform/FileLock.h"
#include "platform/SideFile.h"
#include "platform/TextCodec.h"

namespace {

constexpr char kMagic[12] = "VFS_CATALOG";
constexpr size_t kOffVersion = 12;
constexpr size_t kOffCount = 16;
constexpr size_t kOffFirstTop = 20;

// Field offsets inside a node.
constexpr size_t kOffParent = 260;
constexpr size_t kOffPrev = 264;
constexpr size_t kOffNext = 268;
constexpr size_t kOffFirstChild = 272;
// A side file number, not a node index, so it may be larger than the node count; -1 when the node
// has no side file.
constexpr size_t kOffSideFile = 276;
constexpr size_t kOffSerial = 280;

// A side file holds one small record; anything far larger is not ours.
constexpr uint64_t kMaxSideFileBytes = 1 << 20;

// The links must be -1 rather than zero, because 0 is the index of a real node. The serial stays
// 0.
void StoreBlankNode(uint8_t* p) {
  std::memset(p, 0, CVfsCatalogFile::kNodeSize);
  for (size_t off : {kOffParent, kOffPrev, kOffNext, kOffFirstChild, kOffSideFile})
    platform::StoreLE32(p + off, 0xFFFFFFFFu);
}

// Writes no terminating zero: the destination must be zeroed beforehand, and at most size - 1
// bytes are copied so that one zero remains.
void CopyText(uint8_t* dst, size_t size, const char* src) {
  const size_t n = strnlen(src, size - 1);
  std::memcpy(dst, src, n);
}

// Accepts a field without a terminating zero, cutting it at size - 1 bytes, and clears the rest of
// the destination.
void ReadText(char* dst, size_t size, const uint8_t* src) {
  const size_t n = strnlen(reinterpret_cast<const char*>(src), size - 1);
  std::memcpy(dst, src, n);
  std::memset(dst + n, 0, size - n);
}

// "A\B\C" gives "A" and "B\C". "A\" and "A" both give "A" and an empty rest, so a trailing
// backslash does not change which node a look-up finds.
std::pair<std::string_view, std::string_view> SplitFirst(std::string_view path) {
  const size_t slash = path.find('\\');
  if (slash == std::string_view::npos) return {path, {}};
  return {path.substr(0, slash), path.substr(slash + 1)};
}

}  // namespace

// The record has fixed offsets and little-endian numbers whatever the layout of VOLUMEINFO in
// memory; the last field starts at 784 and ends at 784 + 8 = 792.
std::vector<uint8_t> EncodeVolumeInfo(const VOLUMEINFO& info) {
  std::vector<uint8_t> out(kVolumeInfoSize, 0);
  uint8_t* p = out.data();
  CopyText(p, 256, info.VolumeName);
  CopyText(p + 256, 256, info.FileSystemName);
  platform::StoreLE32(p + 512, info.SerialNumber);
  platform::StoreLE32(p + 516, info.MaxComponentLength);
  platform::StoreLE32(p + 520, info.FileSystemFlags);
  CopyText(p + 524, 260, info.CatalogName);
  platform::StoreLE64(p + 784, info.CatalogTime);
  return out;
}

// Bytes beyond the record are ignored; when the data is too short, `out` is left untouched.
bool DecodeVolumeInfo(const uint8_t* data, size_t size, VOLUMEINFO* out) {
  if (!data || !out || size < kVolumeInfoSize) return false;
  ReadText(out->VolumeName, 256, data);
  ReadText(out->FileSystemName, 256, data + 256);
  out->SerialNumber = platform::LoadLE32(data + 512);
  out->MaxComponentLength = platform::LoadLE32(data + 516);
  out->FileSystemFlags = platform::LoadLE32(data + 520);
  ReadText(out->CatalogName, 260, data + 524);
  out->CatalogTime = platform::LoadLE64(data + 784);
  return true;
}

// Holds the lock between the program's copies for one operation and brings
// the view up to the file's current length. `ok` is false when the file is
// closed, cannot be locked or no longer holds a sound header.
class CVfsCatalogFile::Locked {
 public:
  explicit Locked(CVfsCatalogFile& file) {
    if (!file.view_ || !lock_.Lock(file.path_, platform::FileLock::Mode::Exclusive)) return;
    // Another copy of the program may have grown or changed the file since the last operation, so
    // the header is checked again each time. Remap can move the view: pointers and name views
    // taken before this are not to be used afterwards.
    ok = file.Remap() && file.Count() >= 0;
  }
  bool ok = false;

 private:
  platform::FileLock lock_;
};

CVfsCatalogFile::~CVfsCatalogFile() { Close(); }

// Closes what was open before, creates a missing file and answers 1 only when the tree passed its
// check; on failure the object is left closed.
int CVfsCatalogFile::Open(const std::string& path) {
  Close();
  if (path.empty()) return 0;
  fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd_ < 0) return 0;
  path_ = path;
  // Held from the size test to the structure check, so that two programs opening a new file do not
  // meet each other's half-written header.
  platform::FileLock lock;
  if (!lock.Lock(path_, platform::FileLock::Mode::Exclusive)) {
    Close();
    return 0;
  }
  struct stat st {};
  if (::fstat(fd_, &st) != 0) {
    Close();
    return 0;
  }
  // A new catalog is the header alone, with count 0 and first disc 0.
  if (st.st_size == 0) {
    uint8_t header[kHeaderSize] = {};
    std::memcpy(header, kMagic, sizeof kMagic);
    platform::StoreLE32(header + kOffVersion, kCatalogVersion);
    if (::pwrite(fd_, header, sizeof header, 0) != static_cast<ssize_t>(sizeof header)) {
      Close();
      return 0;
    }
  }
  // The full walk is made here; Locked repeats only the header test, which is why the other
  // methods still check indexes and bound their loops.
  if (!Remap() || !StructureIsSound()) {
    Close();
    return 0;
  }
  return 1;
}

void CVfsCatalogFile::Close() {
  if (view_) ::munmap(view_, viewSize_);
  view_ = nullptr;
  viewSize_ = 0;
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  path_.clear();
}

// An unchanged size keeps the view, since a shared mapping already shows what others wrote.
// Otherwise the new view is made before the old one is released, so a failed mmap leaves the old
// one in place.
bool CVfsCatalogFile::Remap() {
  struct stat st {};
  if (fd_ < 0 || ::fstat(fd_, &st) != 0 || st.st_size < static_cast<off_t>(kHeaderSize)) return false;
  const size_t size = static_cast<size_t>(st.st_size);
  if (view_ && size == viewSize_) return true;
  void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
  if (p == MAP_FAILED) return false;
  if (view_) ::munmap(view_, viewSize_);
  view_ = static_cast<uint8_t*>(p);
  viewSize_ = size;
  return true;
}

int CVfsCatalogFile::Count() const {
  if (!view_ || std::memcmp(view_, kMagic, sizeof kMagic) != 0 ||
      platform::LoadLE32(view_ + kOffVersion) != kCatalogVersion)
    return -1;
  const int32_t count = static_cast<int32_t>(platform::LoadLE32(view_ + kOffCount));
  // The division rounds down, so only whole nodes inside the view count. Remap refuses files
  // shorter than the header, so the subtraction cannot wrap.
  if (count < 0 || static_cast<uint64_t>(count) > (viewSize_ - kHeaderSize) / kNodeSize) return -1;
  return count;
}

// In an empty table this may be 0 although no node 0 exists; look at the count first.
int CVfsCatalogFile::FirstTop() const { return static_cast<int32_t>(platform::LoadLE32(view_ + kOffFirstTop)); }
void CVfsCatalogFile::SetCount(int count) { platform::StoreLE32(view_ + kOffCount, static_cast<uint32_t>(count)); }
void CVfsCatalogFile::SetFirstTop(int index) {
  platform::StoreLE32(view_ + kOffFirstTop, static_cast<uint32_t>(index));
}

bool CVfsCatalogFile::Valid(int index) const { return index >= 0 && index < Count(); }

// Does no range check: the caller must have tested the index.
int32_t CVfsCatalogFile::Link(int index, size_t offset) const {
  return static_cast<int32_t>(platform::LoadLE32(view_ + kHeaderSize + kNodeSize * index + offset));
}

void CVfsCatalogFile::SetLink(int index, size_t offset, int32_t value) {
  platform::StoreLE32(view_ + kHeaderSize + kNodeSize * index + offset, static_cast<uint32_t>(value));
}

// The result points into the mapping, so it has to be copied before the lock ends or the node is
// overwritten.
std::string_view CVfsCatalogFile::Name(int index) const {
  const char* p = reinterpret_cast<const char*>(view_ + kHeaderSize + kNodeSize * index);
  return std::string_view(p, strnlen(p, kNameSize - 1));
}

void CVfsCatalogFile::WriteBlank(int index) { StoreBlankNode(view_ + kHeaderSize + kNodeSize * index); }

bool CVfsCatalogFile::StructureIsSound() const {
  const int count = Count();
  if (count < 0) return false;
  if (count == 0) return true;
  for (int i = 0; i < count; ++i) {
    const char* name = reinterpret_cast<const char*>(view_ + kHeaderSize + kNodeSize * i);
    if (strnlen(name, kNameSize) == kNameSize || name[0] == '\0') return false;
    for (size_t off : {kOffParent, kOffPrev, kOffNext, kOffFirstChild, kOffSideFile})
      if (Link(i, off) < -1 || Link(i, off) >= (off == kOffSideFile ? INT32_MAX : count)) return false;
  }
  // Every node is reached exactly once from the first disc, and its parent
  // and previous-sibling links agree with the chain that reached it.
  std::vector<char> seen(count, 0);
  // Two nodes must not share a side file, or deleting one would remove the data of the other.
  std::set<int32_t> sideFiles;
  struct Chain {
    int first;
    int parent;
  };
  std::vector<Chain> pending{{FirstTop(), -1}};
  int visited = 0;
  while (!pending.empty()) {
    const Chain chain = pending.back();
    pending.pop_back();
    int prev = -1;
    for (int i = chain.first; i != -1; i = Link(i, kOffNext)) {
      // A node seen before means a loop or two chains that run together.
      if (i < 0 || i >= count || seen[i]) return false;
      seen[i] = 1;
      ++visited;
      if (Link(i, kOffParent) != chain.parent || Link(i, kOffPrev) != prev) return false;
      const int32_t side = Link(i, kOffSideFile);
      if (side >= 0 && !sideFiles.insert(side).second) return false;
      if (Link(i, kOffFirstChild) != -1) pending.push_back({Link(i, kOffFirstChild), i});
      prev = i;
    }
  }
  // Fewer visits than nodes means that some node hangs on no chain.
  return visited == count;
}

int CVfsCatalogFile::FindNode(std::string_view path, int start, int* found) {
  int dummy = 0;
  if (!found) found = &dummy;
  *found = 0;
  Locked lock(*this);
  if (!lock.ok) return -1;
  // Turns the -2 of a damaged file into -1, so callers outside see one failure value.
  return std::max(FindNodeLocked(path, start, found), -1);
}

// -1 when nothing on the path exists, -2 when the chains loop or leave the
// table (a damaged file).
int CVfsCatalogFile::FindNodeLocked(std::string_view path, int start, int* found) {
  *found = 0;
  const int count = Count();
  if (count <= 0) return -1;
  // `start` is the first node of the chain searched, not the parent: the first part of the path is
  // compared with it and the siblings after it.
  int index = start == -1 ? FirstTop() : start;
  if (!Valid(index)) return -2;
  if (path.empty()) {
    *found = 1;
    return index;
  }
  // When the path ends early, the deepest node that matched is returned with `found` 0: for
  // "DISC\A\B" without a B, that is the index of A.
  int deepest = -1;
  // Shared by all levels: in a sound tree a look-up passes no node twice, so more steps than nodes
  // prove a loop.
  int budget = count;
  for (;;) {
    const auto [head, rest] = SplitFirst(path);
    int match = -1;
    while (index != -1) {
      if (!Valid(index) || budget-- <= 0) return -2;
      if (platform::EqualsNoCase(Name(index), head)) {
        match = index;
        break;
      }
      index = Link(index, kOffNext);
    }
    if (match == -1) return deepest;
    if (rest.empty()) {
      *found = 1;
      return match;
    }
    deepest = match;
    index = Link(match, kOffFirstChild);
    if (index == -1) return deepest;
    path = rest;
  }
}

// Appends blank spare nodes behind the used ones. The count stays as it is, but the view may move.
bool CVfsCatalogFile::Grow(int count) {
  std::vector<uint8_t> blanks(kNodeSize * kGrowNodes);
  for (int i = 0; i < kGrowNodes; ++i) StoreBlankNode(blanks.data() + kNodeSize * i);
  const off_t at = static_cast<off_t>(kHeaderSize + kNodeSize * static_cast<size_t>(count));
  if (::pwrite(fd_, blanks.data(), blanks.size(), at) != static_cast<ssize_t>(blanks.size())) return false;
  return Remap();
}

int CVfsCatalogFile::AddNode(std::string_view path) {
  Locked lock(*this);
  if (!lock.ok) return 0;
  const size_t slash = path.rfind('\\');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (name.empty() || name.size() >= kNameSize || name.find('\0') != std::string_view::npos) return 0;

  int found = 0;
  const int parent = FindNodeLocked(path, -1, &found);
  if (parent == -2) return 0;
  // A path that exists already counts as success and nothing is changed.
  if (found) return 1;

  // Find the end of the chain the new node joins before anything changes.
  const int count = Count();
  int last = -1;
  int index = parent == -1 ? (count > 0 ? FirstTop() : -1) : Link(parent, kOffFirstChild);
  for (int budget = count; index != -1; index = Link(index, kOffNext)) {
    if (!Valid(index) || budget-- <= 0) return 0;
    // A second node of that name there could never be reached by its path.
    if (platform::EqualsNoCase(Name(index), name)) return 0;
    last = index;
  }
  if (count == INT32_MAX - kGrowNodes) return 0;
  // Because of `>=` the file grows one node early: with room for 5 and 4 in use, it grows before
  // the fifth is written.
  if (kNodeSize * static_cast<size_t>(count) + kHeaderSize + kNodeSize >= viewSize_ && !Grow(count)) return 0;

  const int added = count;
  WriteBlank(added);
  // The zeros of the blank node end the name, which was checked to be shorter than the field.
  std::memcpy(view_ + kHeaderSize + kNodeSize * added, name.data(), name.size());
  SetLink(added, kOffParent, parent);
  if (last != -1) {
    SetLink(last, kOffNext, added);
    SetLink(added, kOffPrev, last);
  } else if (parent != -1) {
    SetLink(parent, kOffFirstChild, added);
  } else {
    SetFirstTop(added);
  }
  // Until the count is raised, Valid refuses the new index.
  SetCount(count + 1);
  return 1;
}

int CVfsCatalogFile::DeleteNodeByPath(std::string_view path) {
  Locked lock(*this);
  if (!lock.ok) return 0;
  int found = 0;
  const int index = FindNodeLocked(path, -1, &found);
  // Without a full match the index is that of an ancestor, which must not be deleted.
  if (!found) return 0;
  return DeleteNodeLocked(index, nullptr);
}

// `next` may hold an index the caller wants to go on from, such as the following sibling; when
// filling a gap moves that node, *next is changed to its new place.
int CVfsCatalogFile::DeleteNode(int index, int* next) {
  Locked lock(*this);
  if (!lock.ok) return 0;
  return DeleteNodeLocked(index, next);
}

int CVfsCatalogFile::DeleteNodeLocked(int index, int* next) {
  if (!Valid(index)) return 0;
  const int count = Count();
  // The subtree, walked with a bound so that a looping file cannot hang us.
  std::vector<int> doomed{index};
  std::vector<char> seen(count, 0);
  seen[index] = 1;
  // The list grows while it is walked, until it holds all descendants. Nothing has been changed
  // yet, so a damaged chain can still be refused here.
  for (size_t k = 0; k < doomed.size(); ++k) {
    for (int c = Link(doomed[k], kOffFirstChild); c != -1; c = Link(c, kOffNext)) {
      if (!Valid(c) || seen[c]) return 0;
      seen[c] = 1;
      doomed.push_back(c);
    }
  }
  for (int i : doomed) {
    const int32_t side = Link(i, kOffSideFile);
    if (side >= 0) ::unlink(SideFilePath(side).c_str());
  }

  const int parent = Link(index, kOffParent);
  const int prev = Link(index, kOffPrev);
  const int after = Link(index, kOffNext);
  // Only the top of the subtree is unhooked from its neighbours; the nodes below are linked from
  // within the subtree alone.
  if (FirstTop() == index) SetFirstTop(after);
  if (Valid(prev)) SetLink(prev, kOffNext, after);
  if (Valid(after)) SetLink(after, kOffPrev, prev);
  if (Valid(parent) && Link(parent, kOffFirstChild) == index) SetLink(parent, kOffFirstChild, after);

  // Fill each freed slot, highest first, with the table's last node.
  std::sort(doomed.begin(), doomed.end(), std::greater<int>());
  // Going from the highest down, the last node is either the freed one or one that stays. Deleting
  // 2 and 5 of six nodes blanks 5, then moves 4 into slot 2, leaving four; a *next of 4 becomes 2.
  for (int freed : doomed) {
    const int lastIndex = Count() - 1;
    if (freed != lastIndex) {
      MoveNodeLocked(lastIndex, freed);
      if (next && *next == lastIndex) *next = freed;
    } else {
      WriteBlank(freed);
    }
    SetCount(lastIndex);
  }
  if (Count() == 0) SetFirstTop(0);
  return 1;
}

int CVfsCatalogFile::MoveNode(int from, int to) {
  Locked lock(*this);
  if (!lock.ok) return 0;
  return MoveNodeLocked(from, to);
}

// Overwrites the node at `to` without mending links to it, so that node must be unhooked already.
// Both slots must still lie below the count.
int CVfsCatalogFile::MoveNodeLocked(int from, int to) {
  if (!Valid(from) || !Valid(to)) return 0;
  if (from == to) return 1;
  if (FirstTop() == from) SetFirstTop(to);
  const int prev = Link(from, kOffPrev);
  const int after = Link(from, kOffNext);
  const int parent = Link(from, kOffParent);
  if (Valid(prev)) SetLink(prev, kOffNext, to);
  if (Valid(after)) SetLink(after, kOffPrev, to);
  if (Valid(parent) && Link(parent, kOffFirstChild) == from) SetLink(parent, kOffFirstChild, to);
  int budget = Count();
  // The children name their parent by index, so each has to learn the new one.
  for (int c = Link(from, kOffFirstChild); Valid(c) && budget-- > 0; c = Link(c, kOffNext))
    SetLink(c, kOffParent, to);
  // The side file number travels with the node, so the side file keeps its name.
  std::memmove(view_ + kHeaderSize + kNodeSize * to, view_ + kHeaderSize + kNodeSize * from, kNodeSize);
  WriteBlank(from);
  return 1;
}

int CVfsCatalogFile::GetFirstChild(int index) {
  Locked lock(*this);
  if (!lock.ok || !Valid(index)) return -1;
  const int child = Link(index, kOffFirstChild);
  return Valid(child) ? child : -1;
}

int CVfsCatalogFile::GetNextSibling(int index) {
  Locked lock(*this);
  if (!lock.ok || !Valid(index)) return -1;
  const int after = Link(index, kOffNext);
  return Valid(after) ? after : -1;
}

// Climbs from the node to its disc and joins the names in reverse, as in "DISC\Folder\File".
std::string CVfsCatalogFile::GetNodePath(int index) {
  Locked lock(*this);
  if (!lock.ok || !Valid(index)) return {};
  std::vector<std::string_view> names;
  for (int budget = Count(); Valid(index) && budget-- > 0; index = Link(index, kOffParent))
    names.push_back(Name(index));
  std::string path;
  for (auto it = names.rbegin(); it != names.rend(); ++it) {
    if (!path.empty()) path += '\\';
    path += *it;
  }
  return path;
}

// Appends the found node and the siblings after it, not those before it. An empty path finds the
// first disc and so lists all discs; with a null `out` this only tests whether the path exists.
int CVfsCatalogFile::ListSiblings(std::string_view path, std::vector<std::string>* out) {
  Locked lock(*this);
  if (!lock.ok) return 0;
  int found = 0;
  int index = FindNodeLocked(path, -1, &found);
  if (!found) return 0;
  for (int budget = Count(); Valid(index) && budget-- > 0; index = Link(index, kOffNext))
    if (out) out->emplace_back(Name(index));
  return 1;
}

int CVfsCatalogFile::SetDiscSerial(std::string_view path, uint32_t serial) {
  Locked lock(*this);
  if (!lock.ok) return 0;
  int found = 0;
  const int index = FindNodeLocked(path, -1, &found);
  // Only a top node, one without a parent, is given a serial.
  if (!found || !Valid(index) || Link(index, kOffParent) != -1) return 0;
  SetLink(index, kOffSerial, static_cast<int32_t>(serial));
  return 1;
}

std::vector<std::pair<std::string, uint32_t>> CVfsCatalogFile::ListDiscs() {
  std::vector<std::pair<std::string, uint32_t>> discs;
  Locked lock(*this);
  if (!lock.ok || Count() == 0) return discs;
  int index = FirstTop();
  for (int budget = Count(); Valid(index) && budget-- > 0; index = Link(index, kOffNext))
    discs.emplace_back(std::string(Name(index)), static_cast<uint32_t>(Link(index, kOffSerial)));
  return discs;
}

std::string CVfsCatalogFile::SideFilePath(int number) const {
  char suffix[16];
  // Number 3 gives the catalog's path followed by ".00000003".
  std::snprintf(suffix, sizeof suffix, ".%08i", number);
  return path_ + suffix;
}

int CVfsCatalogFile::FindFreeSideNumber() {
  Locked lock(*this);
  if (!lock.ok) return -1;
  return FindFreeSideNumberLocked();
}

int CVfsCatalogFile::FindFreeSideNumberLocked() const {
  const int count = Count();
  // The nodes use at most `count` numbers and 0 to `count` offers one more, so a free one is
  // always found; larger numbers in use can be ignored.
  std::vector<char> used(static_cast<size_t>(count) + 1, 0);
  for (int i = 0; i < count; ++i) {
    const int32_t side = Link(i, kOffSideFile);
    if (side >= 0 && side <= count) used[side] = 1;
  }
  return static_cast<int>(std::find(used.begin(), used.end(), 0) - used.begin());
}

int CVfsCatalogFile::WriteSideFile(std::string_view path, const void* data, size_t size) {
  Locked lock(*this);
  if (!lock.ok || (!data && size)) return 0;
  int found = 0;
  const int index = FindNodeLocked(path, -1, &found);
  if (!found) return 0;
  // The number is kept in the node even when the write below fails, and the next write uses it
  // again.
  if (Link(index, kOffSideFile) < 0) SetLink(index, kOffSideFile, FindFreeSideNumberLocked());
  std::error_code ec;
  const auto* bytes = static_cast<const uint8_t*>(data);
  return platform::WriteSideFileAtomic(SideFilePath(Link(index, kOffSideFile)), std::span(bytes, size), ec) ? 1 : 0;
}

// Answers the size in bytes, so 0 is an empty side file and -1 means none could be read.
int CVfsCatalogFile::ReadSideFile(std::string_view path, std::vector<uint8_t>* out) {
  Locked lock(*this);
  if (!lock.ok || !out) return -1;
  int found = 0;
  const int index = FindNodeLocked(path, -1, &found);
  if (!found || Link(index, kOffSideFile) < 0) return -1;
  std::string bytes;
  std::error_code ec;
  if (!platform::ReadWholeFile(SideFilePath(Link(index, kOffSideFile)), bytes, ec, kMaxSideFileBytes)) return -1;
  out->assign(bytes.begin(), bytes.end());
  return static_cast<int>(out->size());
}

int CVfsCatalogFile::GetNodeCount() {
  Locked lock(*this);
  return lock.ok ? Count() : 0;
}

// Waits until the mapped catalog is written out; side files are not part of the view.
void CVfsCatalogFile::Flush() {
  Locked lock(*this);
  if (lock.ok) ::msync(view_, viewSize_, MS_SYNC);
}
