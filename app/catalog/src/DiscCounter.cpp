/*
 * Sums up the files, pictures, bytes and cache entry sizes of a catalogued disc on a separate
 * thread. Start launches a depth-first walk that adds to the counts under a lock and hands copies
 * to the show callback, while the owner can wait, read the counts or ask for a stop. Stopping is a
 * flag that the walk looks at, not an interruption. The counter and its thread share the state, so
 * the thread can outlive the counter.
 */
#include "vfscatalog/DiscCounter.h"

#include <cstring>
#include <mutex>
#include <utility>

#include "appcore/FileKinds.h"
#include "vfs/VfsFolderEntries.h"
#include "vfs/VfsManager.h"
#include "vfscatalog/VfsCatalogSource.h"

namespace {
std::mutex g_hookLock;
CDiscCounter::FolderHook g_folderHook;

// Returns a copy so that the hook runs outside this lock; a hook that blocks would otherwise hold
// up its own removal.
CDiscCounter::FolderHook CurrentFolderHook() {
  std::lock_guard g(g_hookLock);
  return g_folderHook;
}
}  // namespace

void CDiscCounter::SetFolderHookForTests(FolderHook hook) {
  std::lock_guard g(g_hookLock);
  g_folderHook = std::move(hook);
}

// Shared by the counter and the thread's lambda, and freed by whichever lets go last. The manager
// and the catalog are only referred to, so both have to outlive the thread, even a detached one.
struct CDiscCounter::State {
  CVfsManager& vfs;
  CVfsCatalogSource* catalog;
  std::string disc;
  ShowFn show;
  std::atomic<bool> stop{false};
  std::atomic<bool> running{false};
  mutable std::mutex lock;
  DiscCounts counts;

  State(CVfsManager& v, CVfsCatalogSource* c, std::string d, ShowFn s)
      : vfs(v), catalog(c), disc(std::move(d)), show(std::move(s)) {}

  // The callback runs after the lock is released, so it may call Counts without a deadlock.
  void Show() {
    DiscCounts copy;
    {
      std::lock_guard g(lock);
      copy = counts;
    }
    if (show) show(copy);
  }

  // Counts one folder and, depth first, the folders below it. The catalog
  // holds a tree (its file refuses cycles), and the depth is capped anyway.
  void CountFolder(const std::string& folder, int depth) {
    if (stop || depth > 256) return;
    const std::string pattern = folder + "/*.*";
    uint32_t entryBytes = 0;
    if (catalog && catalog->GetEntrySize(pattern, &entryBytes)) {
      std::lock_guard g(lock);
      counts.thumbnailBytes += entryBytes;
    }
    VfsFolderEntries entries(vfs, pattern);
    if (!entries.Found()) return;
    for (const WIN32_FIND_DATAA& data : entries) {
      if (stop) break;
      if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        Show();
        CountFolder(folder + "/" + data.cFileName, depth + 1);
        continue;
      }
      // A high half of 1 and a low half of 5 give 4294967301 bytes.
      const int64_t length = (static_cast<int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
      DWORD flags = 0;
      const bool picture = appcore::GetFileTypeEx(data.cFileName, &flags) == appcore::FILEKIND_IMAGE;
      std::lock_guard g(lock);
      ++counts.files;
      counts.bytes += length;
      if (picture) {
        ++counts.pictures;
        counts.pictureBytes += length;
      }
    }
    // Closed first, so that a hook that blocks does not keep the listing open.
    entries.Close();
    Show();
    if (auto hook = CurrentFolderHook()) {
      DiscCounts copy;
      {
        std::lock_guard g(lock);
        copy = counts;
      }
      hook(copy, [this] { return stop.load(); });
    }
  }
};

CDiscCounter::CDiscCounter(CVfsManager& vfs, CVfsCatalogSource* catalog, std::string discPath, ShowFn show)
    : m_state(std::make_shared<State>(vfs, catalog, std::move(discPath), std::move(show))) {}

CDiscCounter::~CDiscCounter() {
  RequestStop();
  // Destroying a std::thread that is still joinable ends the program, so it is joined or detached
  // here.
  if (m_thread.joinable()) {
    // Not finished in its time: it ends on its own, keeping its state.
    if (m_state->running) m_thread.detach();
    else m_thread.join();
  }
}

void CDiscCounter::Start() {
  if (m_thread.joinable()) return;
  m_state->stop = false;
  // Set before the thread exists; otherwise a Wait right after Start could see false and try to
  // join a count it takes for finished.
  m_state->running = true;
  m_thread = std::thread([state = m_state] {
    state->CountFolder(state->disc, 0);
    state->running = false;
  });
}

void CDiscCounter::RequestStop() { m_state->stop = true; }

bool CDiscCounter::Wait(std::chrono::milliseconds slice, std::chrono::milliseconds limit,
                        const std::function<void()>& between) {
  // The limit is looked at before each sleep, so the wait can overrun it by one slice and one call
  // of `between`.
  const auto end = std::chrono::steady_clock::now() + limit;
  while (m_state->running) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(slice);
    if (between) between();
  }
  if (m_thread.joinable()) m_thread.join();
  return true;
}

bool CDiscCounter::IsRunning() const { return m_state->running; }

DiscCounts CDiscCounter::Counts() const {
  std::lock_guard g(m_state->lock);
  return m_state->counts;
}
