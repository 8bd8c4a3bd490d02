#pragma once
// One HTTP request of a download run, done on a thread of its own: the
// record that the run fills before the thread starts and that the thread
// fills with the answer, and the session that its requests share.

#include <atomic>
#include <ctime>
#include <memory>
#include <string>

namespace download {

// Results besides the HTTP status sent by the server.
constexpr int kResultReceived = 200;
constexpr int kResultNotNewer = 1;
constexpr int kResultOutsideSize = 2;
constexpr int kResultFailed = 0;
// A file stopped at its size limit, or before it would leave the download
// folder's disk without its reserve of free space; nothing is saved.
constexpr int kResultTooLarge = 3;
constexpr int kResultNoSpace = 4;

// The most of a page that is read: a page that goes on is cut there and the
// part received is read for links.
constexpr long long kMaxPageBytes = 4LL * 1024 * 1024;
// Free space a file download leaves on the download folder's disk.
constexpr long long kFreeSpaceReserve = 16LL * 1024 * 1024;

struct DOWNLOADREQUEST {
  std::string scheme;  // "http" or "https"
  std::string server;
  std::string path;
  // Basic credentials for the start address's origin; sent only when this
  // request goes there (and never after a redirect to another origin).
  std::string user;
  std::string password;
  int sizeRule = 0;  // 0 for pages
  int sizeKB = 0;
  void* item = nullptr;  // the run's item; used on the owning thread only
  int isFile = 0;
  int newerOnly = 0;
  std::time_t localTime = 0;

  // A page's body is kept in memory, at most kMaxPageBytes of it; a file's
  // body goes to `tempFile` in `folder` (the download folder), which the run
  // renames or removes. A file stops at `maxFileBytes`, or where the disk
  // would keep less than kFreeSpaceReserve free.
  std::string folder;
  long long maxFileBytes = 0;
  std::string body;
  std::string tempFile;
  long long length = 0;
  int result = kResultFailed;
  int fileError = 0;  // the body could not be written to the download folder
  int pageCut = 0;    // the page went on past kMaxPageBytes; `body` is its start
};

// The internet session of a run: proxy, shared connections, and the switch
// that makes every running request fail at once.
class CDownloadSession {
 public:
  CDownloadSession();
  ~CDownloadSession();
  CDownloadSession(const CDownloadSession&) = delete;
  CDownloadSession& operator=(const CDownloadSession&) = delete;

  // False when the transfer library cannot start.
  bool Open(const std::string& proxyAddress, const std::string& proxyPort, const std::string& proxyUser,
            const std::string& proxyPassword);
  void Close() { m_closed = true; }
  bool IsClosed() const { return m_closed; }

  // Does the exchange of `request`, filling its result and body.
  void Perform(DOWNLOADREQUEST& request);

  // Tests: where the session's requests go through (empty without proxy).
  const std::string& Proxy() const { return m_proxy; }

 struct Shared;  // the transfer library's shared connections

 private:
  std::unique_ptr<Shared> m_shared;
  std::string m_proxy;
  std::string m_proxyUser;
  std::string m_proxyPassword;
  std::atomic<bool> m_closed{false};
};

}  // namespace download
