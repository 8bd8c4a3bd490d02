/*
 * Crawls from a start address, fetching pages, collecting links to further pages and wanted files,
 * and saving those files into a folder. StartRun queues the start page and Schedule gives waiting
 * items to request threads. A finished request goes back through the host, which must pass it to
 * OnRequestDone; that saves the file or lets ProcessPage queue new items, then calls Schedule
 * again until nothing is left. The item lists, counters and log have no lock, so these methods
 * must be called from one thread; the request threads touch the session, the host and their own
 * request.
 */
#include "download/DownloadRun.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "download/Base64Coder.h"
#include "download/DownloadFiles.h"
#include "download/DownloadUrl.h"

namespace download {
namespace {

constexpr int kLogName = dltext::LogName;
constexpr int kLogHeader = dltext::LogHeader;
constexpr int kLogAddress = dltext::LogAddress;
constexpr int kLogDepth = dltext::LogDepth;
constexpr int kLogEnded = dltext::LogEnded;
constexpr int kFileErrorText = dltext::FileNotWritten;
constexpr size_t kPathBuffer = 260;
constexpr long long kMegabyte = 1024 * 1024;
// Nice value of the request threads: a little below the user-interface.
constexpr int kRequestNice = 5;

// A text without the marker comes back unchanged. The value is inserted as it stands, so a percent
// sign in a file name is not read as a format.
std::string ReplaceFirst(std::string text, std::string_view marker, std::string_view value) {
  if (const size_t at = text.find(marker); at != std::string::npos) text.replace(at, marker.size(), value);
  return text;
}

// Identity of an address in the sets of known pages and files. Server and path are both lowered,
// so "/Pics/A.GIF" and "/pics/a.gif" on one server count as the same item and are fetched once.
// The scheme is taken as given; ParseWebAddress has lowered it already.
std::string Key(std::string_view scheme, std::string_view server, std::string_view path) {
  return std::string(scheme) + "://" + LowerCase(server) + LowerCase(path);
}

// The process's file mode mask, read without changing it (umask() would,
// for a moment, for every thread).
mode_t ProcessUmask() {
  // Read once, on the first call. The number after "Umask:" is octal, and strtoul skips the blank
  // before it. If the line cannot be found, 022 is assumed, which leaves new files writable by the
  // owner alone.
  static const mode_t mask = [] {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
      if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
    return static_cast<mode_t>(022);
  }();
  return mask;
}

// On Linux the nice value belongs to the thread, so passing the thread id slows the calling thread
// and leaves the rest of the process as it was.
void LowerPriority() {
  setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), kRequestNice);
}

}  // namespace

CDownloadRun::CDownloadRun(const DownloadSettings& settings, IDownloadHost& host)
    : m_settings(settings), m_host(host) {}

// Ends the threads without the log lines and host calls that Stop makes. The session is closed
// before the join so that the wait is short, and the join is needed because destroying a joinable
// std::thread terminates the program. Until then the threads use the host, so the host must
// outlive this object.
CDownloadRun::~CDownloadRun() {
  m_stopped = true;
  if (m_session) m_session->Close();
  JoinThreads();
}

std::string CDownloadRun::LogPath() const { return m_settings.folder + "/" + m_host.Text(kLogName); }

std::string CDownloadRun::TimeLine(int textId) const {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min);
  return ReplaceFirst(m_host.Text(textId), "%s", stamp);
}

// Returns 1 once the first request is under way and 0 if the run cannot start. An address that
// does not parse fails silently; a session that does not open is notified as 5, and a log that
// cannot be opened as 4.
int CDownloadRun::StartRun() {
  const auto start = ParseWebAddress(m_settings.address);
  if (!start) return 0;
  m_startScheme = start->scheme;
  m_startServer = start->server;
  m_startOrigin = start->Origin();
  m_session = std::make_shared<CDownloadSession>();
  if (!m_session->Open(m_settings.proxyAddress, m_settings.proxyPort, m_settings.proxyUser, m_settings.proxyPassword)) {
    m_session.reset();
    m_host.Notify(5, 0);
    return 0;
  }
  // The query is cut off first, since a slash inside it would be taken for a folder:
  // "/a/b.html?u=/x/y" gives "/a". A page directly under the root, such as "/index.html", gives an
  // empty folder, which IsInScope takes as the whole server.
  const std::string path = start->path.substr(0, start->path.find_first_of("?#"));
  const size_t lastSlash = path.rfind('/');
  m_startFolder = lastSlash == std::string::npos || lastSlash == 0 ? std::string() : path.substr(0, lastSlash);

  std::error_code ec;
  // If the folder is not there, no log is opened and the run goes on; WriteLog then does nothing.
  if (std::filesystem::is_directory(m_settings.folder, ec)) {
    m_log.open(LogPath(), std::ios::out | std::ios::app | std::ios::binary);
    if (!m_log) {
      m_host.ShowWarning(ReplaceFirst(m_host.Text(kFileErrorText), "%s", m_host.Text(kLogName)));
      m_host.Notify(4, 0);
      return 0;
    }
    WriteLog(nullptr, TimeLine(kLogHeader));
    WriteLog(nullptr, m_host.Text(kLogAddress) + m_settings.address);
    WriteLog(nullptr, "");
  }

  m_extensions.clear();
  if (m_settings.images && m_settings.gif) m_extensions.push_back(".gif");
  if (m_settings.images && m_settings.jpeg) m_extensions.insert(m_extensions.end(), {".jpeg", ".jpg"});
  if (m_settings.images && m_settings.otherPictures)
    m_extensions.insert(m_extensions.end(), {".bmp", ".png", ".psd", ".pcx", ".ico"});
  if (m_settings.audio) m_extensions.insert(m_extensions.end(), {".wav", ".midi", ".mid", ".mp3"});
  if (m_settings.video) m_extensions.insert(m_extensions.end(), {".avi", ".mpeg", ".mpg"});

  CDownloadItem first;
  first.scheme = start->scheme;
  first.server = start->server;
  first.path = start->path;
  first.depth = 1;
  // The start page is registered like a found one, so a link back to it is not queued a second
  // time.
  m_pageKeys.insert(Key(first.scheme, first.server, first.path));
  m_pages.push_back(std::move(first));
  m_started = true;
  m_host.RunStarted();
  Schedule();
  return 1;
}

// Location 0 accepts any server, 1 the start server, and other values also require the path to
// begin with the start folder. The server text includes a port that is not the scheme's own, so
// "host:8080" is a different server from "host". The folder comparison respects case.
bool CDownloadRun::IsInScope(const std::string& server, const std::string& path) const {
  if (m_settings.location == 0) return true;
  if (!EqualNoCase(server, m_startServer)) return false;
  if (m_settings.location == 1 || m_startFolder.empty()) return true;
  return path.compare(0, m_startFolder.size(), m_startFolder) == 0;
}

// Compares the extension of the last path segment, without query or fragment: "/pics/A.JPG?x=1" is
// tested as ".jpg". A dot in a folder name does not count, and a name without a dot is refused.
bool CDownloadRun::IsWantedKind(const std::string& pathIn) const {
  const std::string path = LowerCase(pathIn.substr(0, pathIn.find_first_of("?#")));
  const std::string last = path.substr(path.rfind('/') + 1);
  const size_t dot = last.rfind('.');
  if (dot == std::string::npos) return false;
  const std::string ext = last.substr(dot);
  for (const std::string& allowed : m_extensions)
    if (ext == allowed) return true;
  return false;
}

// Copies what the thread needs into a request and starts it. The request also keeps a pointer to
// the item, so the item must stay in its list, at the same address, until OnRequestDone has dealt
// with it. Size limits and the newer-only check are set for files; pages get zeros there.
void CDownloadRun::StartRequest(CDownloadItem& item, bool isFile) {
  auto request = std::make_unique<DOWNLOADREQUEST>();
  request->scheme = item.scheme;
  request->server = item.server;
  request->path = item.path;
  // The web account's credentials go to the start address's own origin only.
  const WebAddress here{item.scheme, item.server, item.path};
  if (!m_settings.webUser.empty() && here.Origin() == m_startOrigin) {
    request->user = m_settings.webUser;
    request->password = m_settings.webPassword;
  }
  request->sizeRule = isFile ? m_settings.sizeRule : 0;
  request->sizeKB = m_settings.sizeKB;
  request->item = &item;
  request->isFile = isFile ? 1 : 0;
  request->newerOnly = isFile ? item.newerOnly : 0;
  request->localTime = item.localTime;
  request->folder = m_settings.folder;
  request->maxFileBytes = isFile ? static_cast<long long>(m_settings.maxFileMB) * kMegabyte : 0;
  // State 0 is waiting, 1 is running, 2 is received and 3 is given up or skipped. Setting 1 here
  // keeps Schedule from starting the item twice.
  item.state = 1;
  ++m_running;
  // The address is taken before the request moves into the thread. Moving a unique_ptr does not
  // move the object, so OnRequestDone can find the thread by the same pointer.
  const DOWNLOADREQUEST* key = request.get();
  std::shared_ptr<CDownloadSession> session = m_session;
  IDownloadHost* host = &m_host;
  // The thread shares ownership of the session, which therefore lives until its last user is done.
  // The lambda is mutable because it gives its request away at the end.
  m_threads.emplace_back(key, std::thread([session, host, r = std::move(request)]() mutable {
                           LowerPriority();
                           session->Perform(*r);
                           host->PostRequestDone(std::move(r));
                         }));
}

void CDownloadRun::Schedule() {
  if (m_stopped) return;
  // Waiting files start before waiting pages.
  for (CDownloadItem& item : m_files) {
    if (m_running >= kMaxRequests) break;
    if (item.state == 0) StartRequest(item, true);
  }
  for (CDownloadItem& item : m_pages) {
    if (m_running >= kMaxRequests) break;
    if (item.state == 0) StartRequest(item, false);
  }
  // Both loops have run, so no running request means that no item is waiting either, and the run
  // is complete. The closing lines are written before EndRun, which closes the log.
  if (m_running == 0) {
    WriteLog(nullptr, "");
    LogStatus(nullptr, kLogComplete);
    if (m_progress.pagesFetched > 0)
      EndRun(0, m_progress.filesFound < 1 ? kNoFilesFound : m_progress.filesFound);
    else
      EndRun(4, 0);
  }
}

// The host is told last, when the threads are joined and the lists are empty.
void CDownloadRun::EndRun(int code, intptr_t value) {
  Stop();
  m_host.Notify(code, value);
}

void CDownloadRun::StopByUser() {
  if (m_stopped) return;
  WriteLog(nullptr, "");
  LogStatus(nullptr, kLogStopped);
  EndRun(0, 0);
}

// A file that cannot be written ends the whole run. The name may refer to the path of an item in a
// list, so it has to be used before EndRun clears the lists.
void CDownloadRun::FileError(const std::string& name) {
  m_host.ShowWarning(ReplaceFirst(m_host.Text(kFileErrorText), "%s", name));
  WriteLog(nullptr, "");
  LogStatus(nullptr, kLogStopped);
  EndRun(0, 0);
}

void CDownloadRun::JoinThreads() {
  for (auto& [key, thread] : m_threads)
    if (thread.joinable()) thread.join();
  m_threads.clear();
}

// Safe to call twice: the flag set at the start makes a second call return. Threads are joined
// here, so the host's PostRequestDone must not wait for the thread that called Stop. Requests
// posted before the join still reach OnRequestDone, which sees the flag and drops them.
void CDownloadRun::Stop() {
  if (m_stopped) return;
  m_stopped = true;
  if (m_session) m_session->Close();
  // Matches RunStarted: a run that failed in StartRun gets neither the closing log lines nor
  // RunEnded.
  if (m_started) {
    WriteLog(nullptr, "");
    WriteLog(nullptr, TimeLine(kLogEnded));
    WriteLog(nullptr, "");
  }
  if (m_log.is_open()) m_log.close();
  // Running requests see the closed session and end at their next step.
  JoinThreads();
  m_files.clear();
  m_pages.clear();
  m_fileKeys.clear();
  m_pageKeys.clear();
  m_savedNames.clear();
  if (m_started) m_host.RunEnded();
}

// Takes ownership of a finished request and decides what becomes of its item. Each path must lower
// m_running once and, unless the run ends, reach Schedule. After EndRun the item no longer exists,
// which is why those branches return at once.
void CDownloadRun::OnRequestDone(std::unique_ptr<DOWNLOADREQUEST> request) {
  // Removes a temporary file that was not turned into a saved one. SaveFile empties the name after
  // a successful rename, so the saved file is not touched.
  auto discard = [&] {
    if (!request->tempFile.empty()) ::unlink(request->tempFile.c_str());
    request.reset();
  };
  // The thread has posted its request and is about to end, so the join is brief. It must come
  // before the erase, as a std::thread may not be destroyed while joinable. After Stop the list is
  // empty and nothing is found.
  for (auto it = m_threads.begin(); it != m_threads.end(); ++it) {
    if (it->first == request.get()) {
      if (it->second.joinable()) it->second.join();
      m_threads.erase(it);
      break;
    }
  }
  // Tested before the item pointer is used, because Stop has already destroyed the items.
  if (m_stopped) {
    discard();
    --m_running;
    return;
  }
  auto& item = *static_cast<CDownloadItem*>(request->item);
  const bool isFile = request->isFile != 0;
  if (request->fileError) {
    --m_running;
    discard();
    FileError(item.path);
    return;
  }
  if (request->result == kResultReceived) {
    item.state = 2;
    if (isFile) {
      const std::string saved = SaveFile(*request);
      if (!saved.empty()) {
        // The path travels in a zero-filled block of 260 bytes, so at most 259 characters leave
        // room for the final zero. This class does not free the block; whoever receives
        // notification 1 has to, with free(). A longer path is not notified but still counts as
        // saved.
        if (saved.size() < kPathBuffer) {
          auto* buffer = static_cast<char*>(std::calloc(kPathBuffer, 1));
          if (buffer) {
            std::memcpy(buffer, saved.data(), saved.size());
            m_host.Notify(1, reinterpret_cast<intptr_t>(buffer));
          }
        }
        LogStatus(&item, kLogSaved);
        ++m_progress.filesSaved;
      } else {
        LogStatus(&item, kLogNotSaved);
        ++m_progress.filesFailed;
      }
    } else {
      ++m_progress.pagesFetched;
      if (request->pageCut)
        WriteLog(&item, ReplaceFirst(m_host.Text(kLogPageCut), "%d", std::to_string(kMaxPageBytes / kMegabyte)));
      ProcessPage(*request, item.depth);
    }
  } else {
    const int result = request->result;
    auto countFailed = [&] { ++(isFile ? m_progress.filesFailed : m_progress.pagesFailed); };
    if (result == kResultNotNewer || result == kResultOutsideSize) {
      LogStatus(&item, result == kResultNotNewer ? kLogNotNewer : kLogSize);
      item.state = 3;
      if (isFile) ++m_progress.filesSkipped;
    } else if (result == kResultTooLarge) {
      WriteLog(&item, ReplaceFirst(m_host.Text(kLogTooLarge), "%d", std::to_string(m_settings.maxFileMB)));
      item.state = 3;
      ++m_progress.filesSkipped;
    } else if (result == kResultNoSpace) {
      LogStatus(&item, kLogNoSpace);
      item.state = 3;
      ++m_progress.filesFailed;
    } else if (result == 401 || result == 404) {
      LogStatus(&item, result == 401 ? kLog401 : kLog404);
      item.state = 3;
      // New items come from fetched pages alone, so with no page fetched this must be the start
      // page, and the run ends with 2 for 401 or 6 for 404. Later on, the same answers cost one
      // item.
      if (m_progress.pagesFetched > 0) {
        countFailed();
      } else {
        discard();
        --m_running;
        EndRun(result == 401 ? 2 : 6, 0);
        return;
      }
    } else if (result == 407) {
      // Ends the run even after pages have been fetched, since the other requests use the same
      // proxy login.
      LogStatus(&item, kLog407);
      discard();
      --m_running;
      EndRun(3, 0);
      return;
    } else if (result >= 500 && result <= 504) {
      discard();
      --m_running;
      EndRun(4, 0);
      return;
    } else if (item.retries < 3) {
      // Results not handled above are tried again: back in state 0, the item is picked up by
      // Schedule. With three retries an address is requested at most four times.
      ++item.retries;
      item.state = 0;
    } else {
      LogStatus(&item, kLogGaveUp);
      item.state = 3;
      countFailed();
    }
  }
  // Must come before Schedule, which may end the run and report filesFound from these counters.
  UpdateProgress();
  // The settings are saved once the first page has arrived. The flag is needed because files can
  // finish while the page count is still 1.
  if (m_progress.pagesFetched == 1 && !m_settingsSaved) {
    m_host.SaveSettings();
    m_settingsSaved = true;
  }
  discard();
  --m_running;
  Schedule();
}

// Queues the new links of one page. With a depth setting of 2, the start page (depth 1) yields
// files and pages of depth 2, and those pages yield files but no further pages.
void CDownloadRun::ProcessPage(const DOWNLOADREQUEST& request, int depth) {
  if (depth > m_settings.depth) return;
  const bool lastLevel = depth == m_settings.depth;
  m_extractor.SetPage(request.scheme, request.server, request.path);
  m_extractor.Parse(request.body.data(), request.body.size());
  for (const std::string& link : m_extractor.FileLinks()) {
    const auto address = ParseWebAddress(link);
    if (!address) continue;
    const std::string key = Key(address->scheme, address->server, address->path);
    // A link must be new, in scope and of a wanted kind. The key is stored after these tests, so
    // m_fileKeys holds queued files and not rejected links.
    if (m_fileKeys.contains(key) || !IsInScope(address->server, address->path) || !IsWantedKind(address->path))
      continue;
    m_fileKeys.insert(key);
    CDownloadItem item;
    item.scheme = address->scheme;
    item.server = address->server;
    item.path = address->path;
    item.depth = depth;
    m_files.push_back(std::move(item));
  }
  if (!lastLevel) {
    for (const std::string& link : m_extractor.PageLinks()) {
      const auto address = ParseWebAddress(link);
      if (!address) continue;
      const std::string key = Key(address->scheme, address->server, address->path);
      if (m_pageKeys.contains(key) || !IsInScope(address->server, address->path)) continue;
      m_pageKeys.insert(key);
      CDownloadItem item;
      item.scheme = address->scheme;
      item.server = address->server;
      item.path = address->path;
      item.depth = depth + 1;
      m_pages.push_back(std::move(item));
    }
  }
  // Runs before the caller reaches Schedule, so a new file has been compared with the folder
  // before it can be requested.
  CheckExistingFiles();
}

// Mode 2 drops a file whose name exists in the folder; mode 1 keeps it but passes on the local
// file's time, for a download if newer. Other modes check nothing.
void CDownloadRun::CheckExistingFiles() {
  if (m_settings.fileCheck != 1 && m_settings.fileCheck != 2) return;
  for (auto it = m_files.begin(); it != m_files.end();) {
    // Each item is tested once. Running items were marked before they started, so the erase below
    // cannot remove one that a request still points to.
    if (it->checked) {
      ++it;
      continue;
    }
    it->checked = 1;
    const auto name = SafeFileName(it->path);
    struct stat st {};
    if (name && ::stat((m_settings.folder + "/" + *name).c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
      if (m_settings.fileCheck == 2) {
        LogStatus(&*it, kLogExists);
        // The key goes with the item, which keeps m_fileKeys in step with m_files.
        m_fileKeys.erase(Key(it->scheme, it->server, it->path));
        it = m_files.erase(it);
        continue;
      }
      it->newerOnly = 1;
      it->localTime = st.st_mtime;
    }
    ++it;
  }
}

// Moves the temporary file into the folder and returns its full path, or an empty string on
// failure. For example, "/x/logo.gif" and "/y/logo.gif" from one server share a name: the second
// starts at number 0, finds that name taken in this run and goes on to 1.
std::string CDownloadRun::SaveFile(DOWNLOADREQUEST& request) {
  const auto name = SafeFileName(request.path);
  if (!name || request.tempFile.empty()) return {};
  m_progress.currentFile = *name;
  // The same path on other servers is numbered in the order the servers'
  // copies arrive.
  int n = 0;
  // Counts received copies from other servers. The file being saved is in state 2 as well, but its
  // own scheme and server keep it out of the count.
  for (const CDownloadItem& item : m_files) {
    if (item.state == 2 && (item.scheme != request.scheme || !EqualNoCase(item.server, request.server)) &&
        EqualNoCase(item.path, request.path))
      ++n;
  }
  // A file of the same name from another folder of a server may have been
  // saved already in this run: the next number is taken instead of replacing
  // it. (A file that was there before the run is replaced, as a new copy.)
  std::string saved = NumberedFileName(*name, n);
  while (m_savedNames.count(saved) != 0) saved = NumberedFileName(*name, ++n);
  const std::string target = m_settings.folder + "/" + saved;
  // The temporary file was made private; the saved file gets the mode of a
  // new file.
  ::chmod(request.tempFile.c_str(), 0644 & ~ProcessUmask());
  // The rename replaces an existing target in one step, but works within one file system only, so
  // the temporary file has to be on the folder's.
  if (::rename(request.tempFile.c_str(), target.c_str()) != 0) {
    ::unlink(request.tempFile.c_str());
    request.tempFile.clear();
    return {};
  }
  request.tempFile.clear();
  m_savedNames.insert(saved);
  return target;
}

// Lines for an item get a running number, address and depth; without an item the text is written
// as it is and uses up no number.
void CDownloadRun::WriteLog(const CDownloadItem* item, const std::string& text) {
  if (!m_log.is_open()) return;
  std::string line = text;
  if (item) {
    line = FormatLogLine(m_logLine++, item->server + item->path,
                         ReplaceFirst(m_host.Text(kLogDepth), "%d", std::to_string(item->depth)), text);
  }
  line += "\r\n";
  m_log.write(line.data(), static_cast<std::streamsize>(line.size()));
  // Flushing after each line brings a write error, such as a full disk, to light in the test that
  // follows.
  m_log.flush();
  if (!m_log) {
    // Logging stops for the rest of the run; the run goes on.
    m_log.close();
    m_host.ShowWarning(ReplaceFirst(m_host.Text(kFileErrorText), "%s", m_host.Text(kLogName)));
  }
}

void CDownloadRun::LogStatus(const CDownloadItem* item, int textId) { WriteLog(item, m_host.Text(textId)); }

void CDownloadRun::UpdateProgress() {
  m_progress.filesFound = static_cast<int>(m_files.size());
  m_progress.pagesKnown = static_cast<int>(m_pages.size());
  m_host.ShowProgress(m_progress);
}

}  // namespace download
