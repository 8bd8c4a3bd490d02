/*
 * Totals the files, folders, bytes and attribute bits below a set of chosen items on a worker
 * thread, and turns attribute bits into on, off or mixed states that can be written back. Start
 * launches the thread, which walks the items one after another and descends through Count. The
 * totals are shared under m_lock, and Counts hands out a copy, so a caller can read them while the
 * walk goes on. The update callback runs on the worker thread and must not call Stop or Wait,
 * since a thread cannot join itself.
 */
#include "files/PropertyCounts.h"

#include <sys/stat.h>

#include "platform/Files.h"
#include "vfs/VfsFolderEntries.h"
#include "vfs/VfsManager.h"
#include "vfs/VfsPath.h"

CItemCounter::CItemCounter(CVfsManager& vfs, std::vector<std::string> items, UpdateProc update)
    : m_vfs(vfs), m_items(std::move(items)), m_update(std::move(update)) {}

// Joins the thread before the members go away, because its lambda works through this.
CItemCounter::~CItemCounter() { Stop(); }

void CItemCounter::Start() {
  // Assigning to a std::thread that is still joinable ends the program, so an earlier run is
  // joined first. Stop leaves m_stop set, which is why it is cleared afterwards.
  Stop();
  m_stop = false;
  m_running = true;
  m_thread = std::thread([this] {
    for (const std::string& item : m_items) {
      if (m_stop) break;
      if (m_kindOf) {
        CountTopItem(item);
      } else if (m_vfs.IsFolder(item)) {
        {
          std::lock_guard<std::mutex> lock(m_lock);
          ++m_counts.folders;
        }
        Count(item + "/*", false);
      } else {
        // A path without wildcards serves as a pattern that matches just that entry, which
        // supplies its size and attributes.
        Count(item, true);
      }
    }
    // Runs after a stopped walk too, so the last totals reported may be partial. m_running is
    // still true during this call.
    if (m_update) m_update(Counts());
    m_running = false;
  });
}

void CItemCounter::Stop() {
  // The flag is polled between entries, so the join waits for the entry in hand and then for each
  // level of the recursion to break out.
  m_stop = true;
  if (m_thread.joinable()) m_thread.join();
}

void CItemCounter::Wait() {
  if (m_thread.joinable()) m_thread.join();
}

ItemCounts CItemCounter::Counts() const {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_counts;
}

// Used when m_kindOf is set: the item is counted under its kind here, and Count then adds what is
// below it, or its own size and attributes.
void CItemCounter::CountTopItem(const std::string& item) {
  const int kind = m_kindOf(item);
  {
    std::lock_guard<std::mutex> lock(m_lock);
    switch (kind) {
      case 1: ++m_counts.pictures; break;
      case 2: ++m_counts.videos; break;
      case 4: ++m_counts.audio; break;
      case 8: ++m_counts.folders; break;
      default: ++m_counts.others; break;
    }
  }
  // A folder that is a link is counted as a file, never followed.
  struct stat st{};
  const bool link = IsNativeVfsPath(item) && ::lstat(item.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
  if (kind == 8 && !link) {
    Count(item + "/*", false);
  } else {
    // Passing true for top stops Count from adding the kind a second time.
    Count(item, true);
  }
}

void CItemCounter::Count(const std::string& pattern, bool top) {
  const size_t slash = pattern.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : pattern.substr(0, slash);
  for (const WIN32_FIND_DATAA& data : VfsFolderEntries(m_vfs, pattern)) {
    if (m_stop) break;
    const std::string_view name = data.cFileName;
    const std::string path = folder.empty() ? std::string(name) : folder + "/" + std::string(name);
    struct stat st{};
    // lstat looks at the link itself. Treating a linked folder as a file keeps a link to a parent
    // folder from sending the recursion round in circles.
    const bool link = IsNativeVfsPath(path) && ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !link) {
      {
        std::lock_guard<std::mutex> lock(m_lock);
        ++m_counts.folders;
      }
      // Counts takes m_lock, which is not recursive, so the block above has to release it first.
      if (m_update) m_update(Counts());
      Count(path + "/*", false);
    } else {
      // The kind is worked out before the lock is taken, so readers of the totals do not wait for
      // it.
      const int kind = m_kindOf && !top ? m_kindOf(path) : 0;
      std::lock_guard<std::mutex> lock(m_lock);
      ++m_counts.files;
      // The high half is widened before the shift, as a 32-bit value cannot be shifted by 32. High
      // 1 and low 5 give 4294967301 bytes.
      m_counts.bytes += static_cast<int64_t>((static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
      // OR gathers the bits that at least one file has, AND keeps those shared by all;
      // SummariseCounts reads the pair. Folders do not take part.
      m_counts.someAttributes |= data.dwFileAttributes;
      m_counts.everyAttributes &= data.dwFileAttributes;
      if (m_kindOf && !top) {
        switch (kind) {
          case 1: ++m_counts.pictures; break;
          case 2: ++m_counts.videos; break;
          case 4: ++m_counts.audio; break;
          default: ++m_counts.others; break;
        }
      }
    }
  }
}

// For the values {1, 3}, read-only is On, hidden is Mixed and archive is Off. An empty list gives
// Off throughout.
AttributeStates SummariseAttributes(const std::vector<DWORD>& attributes) {
  auto state = [&](DWORD bit) {
    bool some = false, every = true;
    for (DWORD a : attributes) {
      if (a & bit) some = true;
      else every = false;
    }
    if (!some) return TriState::Off;
    return every ? TriState::On : TriState::Mixed;
  };
  return {state(FILE_ATTRIBUTE_READONLY), state(FILE_ATTRIBUTE_HIDDEN), state(FILE_ATTRIBUTE_ARCHIVE)};
}

// Returns the items whose attributes could not be read or did not take the wanted values. Mixed
// leaves an item's own bit as it was, and empty names are passed over.
std::vector<std::string> ApplyAttributes(const std::vector<std::string>& items, const AttributeStates& states) {
  std::vector<std::string> failed;
  auto apply = [](DWORD value, DWORD bit, TriState s) {
    if (s == TriState::On) return value | bit;
    if (s == TriState::Off) return value & ~bit;
    return value;
  };
  for (const std::string& item : items) {
    if (item.empty()) continue;
    const DWORD before = GetFileAttributesA(item.c_str());
    if (before == INVALID_FILE_ATTRIBUTES) {
      failed.push_back(item);
      continue;
    }
    DWORD wanted = apply(before, FILE_ATTRIBUTE_READONLY, states.readOnly);
    wanted = apply(wanted, FILE_ATTRIBUTE_HIDDEN, states.hidden);
    wanted = apply(wanted, FILE_ATTRIBUTE_ARCHIVE, states.archive);
    if (wanted == before) continue;
    SetFileAttributesA(item.c_str(), wanted);
    // Some attributes have no place on this file system (a hidden name is
    // its leading dot): the change is checked, not assumed.
    const DWORD after = GetFileAttributesA(item.c_str());
    // Only the three bits handled here are compared, so a difference in another attribute does not
    // count as a failure.
    const DWORD mask = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE;
    if (after == INVALID_FILE_ATTRIBUTES || (after & mask) != (wanted & mask)) failed.push_back(item);
  }
  return failed;
}

AttributeStates SummariseCounts(const ItemCounts& counts) {
  auto state = [&](DWORD bit) {
    // Without files the AND has had nothing to narrow it, so everyAttributes says nothing and the
    // answer is Off. With someAttributes 3 and everyAttributes 1, read-only is On and hidden is
    // Mixed.
    if (counts.files == 0 || !(counts.someAttributes & bit)) return TriState::Off;
    return (counts.everyAttributes & bit) ? TriState::On : TriState::Mixed;
  };
  return {state(FILE_ATTRIBUTE_READONLY), state(FILE_ATTRIBUTE_HIDDEN), state(FILE_ATTRIBUTE_ARCHIVE)};
}
