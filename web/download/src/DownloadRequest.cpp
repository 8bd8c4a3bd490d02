#include "download/DownloadRequest.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>

#include "download/DownloadUrl.h"

namespace download {

struct CDownloadSession::Shared {
  CURLSH* share = nullptr;
  std::mutex locks[CURL_LOCK_DATA_LAST];
};

namespace {

void InitCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

void LockShare(CURL*, curl_lock_data data, curl_lock_access, void* user) {
  static_cast<CDownloadSession::Shared*>(user)->locks[data].lock();
}
void UnlockShare(CURL*, curl_lock_data data, void* user) {
  static_cast<CDownloadSession::Shared*>(user)->locks[data].unlock();
}

// What one exchange learns while it runs.
struct Exchange {
  DOWNLOADREQUEST* request = nullptr;
  const std::atomic<bool>* closed = nullptr;
  long status = 0;
  long long contentLength = -1;
  std::time_t lastModified = -1;
  bool decided = false;  // the answer's headers have been judged
  int verdict = 0;       // non-zero: the result that stops the transfer
  int fd = -1;
  long long total = 0;
  bool writeFailed = false;
  // A file's limit, and the result when the body goes past it.
  long long fileLimit = std::numeric_limits<long long>::max();
  int limitVerdict = kResultTooLarge;
  bool pageCut = false;

  void ResetHeaders() {
    status = 0;
    contentLength = -1;
    lastModified = -1;
  }
};

std::string_view TrimView(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  auto& x = *static_cast<Exchange*>(user);
  const std::string_view line(data, size * count);
  if (line.starts_with("HTTP/")) {
    // Every answer of a redirect chain starts again.
    x.ResetHeaders();
    const size_t sp = line.find(' ');
    if (sp != std::string_view::npos) x.status = std::strtol(std::string(line.substr(sp + 1, 3)).c_str(), nullptr, 10);
    return size * count;
  }
  const size_t colon = line.find(':');
  if (colon == std::string_view::npos) return size * count;
  const std::string name = LowerCase(TrimView(line.substr(0, colon)));
  const std::string value(TrimView(line.substr(colon + 1)));
  if (name == "content-length") {
    char* end = nullptr;
    const long long n = std::strtoll(value.c_str(), &end, 10);
    if (end != value.c_str() && n >= 0) x.contentLength = n;
  } else if (name == "last-modified") {
    x.lastModified = curl_getdate(value.c_str(), nullptr);
  }
  return size * count;
}

// The most of a file's body that may be written: its size limit, or less
// when the download folder's disk has less room than that above its
// reserve.
void SetFileLimit(Exchange& x) {
  const DOWNLOADREQUEST& r = *x.request;
  if (r.maxFileBytes > 0) x.fileLimit = r.maxFileBytes;
  struct statvfs disk {};
  if (::statvfs(r.folder.c_str(), &disk) != 0) return;
  const unsigned long long free = static_cast<unsigned long long>(disk.f_bavail) * disk.f_frsize;
  const unsigned long long reserve = static_cast<unsigned long long>(kFreeSpaceReserve);
  const unsigned long long room = free > reserve ? free - reserve : 0;
  if (room < static_cast<unsigned long long>(x.fileLimit)) {
    x.fileLimit = static_cast<long long>(room);
    x.limitVerdict = kResultNoSpace;
  }
}

// Judges the answer once its headers are known: the newer-only rule, the
// size rule of an announced length, and a file's limit.
void Decide(Exchange& x) {
  if (x.decided) return;
  x.decided = true;
  const DOWNLOADREQUEST& r = *x.request;
  if (x.status != 200) return;
  if (r.newerOnly && x.lastModified >= 0 && x.lastModified < r.localTime) {
    x.verdict = kResultNotNewer;
    return;
  }
  const long long limit = static_cast<long long>(r.sizeKB) * 1024;
  if (x.contentLength > 0 && ((r.sizeRule == 1 && x.contentLength < limit) || (r.sizeRule == 2 && x.contentLength > limit))) {
    x.verdict = kResultOutsideSize;
    return;
  }
  if (r.isFile) {
    SetFileLimit(x);
    if (x.contentLength > x.fileLimit) x.verdict = x.limitVerdict;
  }
}

size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto& x = *static_cast<Exchange*>(user);
  const size_t n = size * count;
  Decide(x);
  if (x.verdict || x.status != 200) return x.status != 200 ? n : 0;
  DOWNLOADREQUEST& r = *x.request;
  x.total += static_cast<long long>(n);
  if (r.sizeRule == 2 && x.total > static_cast<long long>(r.sizeKB) * 1024) {
    x.verdict = kResultOutsideSize;
    return 0;
  }
  if (!r.isFile) {
    const size_t room = static_cast<size_t>(kMaxPageBytes) - r.body.size();
    if (n > room) {
      r.body.append(data, room);
      x.pageCut = true;
      return 0;
    }
    r.body.append(data, n);
    return n;
  }
  if (x.total > x.fileLimit) {
    x.verdict = x.limitVerdict;
    return 0;
  }
  if (x.fd < 0) {
    std::string name = r.folder + "/.vmb-download-XXXXXX";
    x.fd = mkostemp(name.data(), O_CLOEXEC);
    if (x.fd < 0) {
      x.writeFailed = true;
      return 0;
    }
    r.tempFile = name;
  }
  for (size_t done = 0; done < n;) {
    const ssize_t w = ::write(x.fd, data + done, n - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      x.writeFailed = true;
      return 0;
    }
    done += static_cast<size_t>(w);
  }
  return n;
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<Exchange*>(user)->closed->load() ? 1 : 0;
}

}  // namespace

CDownloadSession::CDownloadSession() : m_shared(std::make_unique<Shared>()) {}

CDownloadSession::~CDownloadSession() {
  if (m_shared->share) curl_share_cleanup(m_shared->share);
}

bool CDownloadSession::Open(const std::string& proxyAddress, const std::string& proxyPort,
                            const std::string& proxyUser, const std::string& proxyPassword) {
  InitCurlOnce();
  m_shared->share = curl_share_init();
  if (!m_shared->share) return false;
  curl_share_setopt(m_shared->share, CURLSHOPT_LOCKFUNC, LockShare);
  curl_share_setopt(m_shared->share, CURLSHOPT_UNLOCKFUNC, UnlockShare);
  curl_share_setopt(m_shared->share, CURLSHOPT_USERDATA, m_shared.get());
  curl_share_setopt(m_shared->share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
  curl_share_setopt(m_shared->share, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
  curl_share_setopt(m_shared->share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
  if (!proxyAddress.empty() && !proxyPort.empty()) {
    m_proxy = "http://" + proxyAddress + ":" + proxyPort;
    m_proxyUser = proxyUser;
    m_proxyPassword = proxyPassword;
  }
  return true;
}

void CDownloadSession::Perform(DOWNLOADREQUEST& r) {
  r.length = 0;
  r.result = kResultFailed;
  r.body.clear();
  if (m_closed) return;
  CURL* curl = curl_easy_init();
  if (!curl) return;
  Exchange x;
  x.request = &r;
  x.closed = &m_closed;
  const std::string url = r.scheme + "://" + r.server + r.path;
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_SHARE, m_shared->share);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, 300000L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, OnHeader);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &x);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &x);
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &x);
  if (!r.user.empty()) {
    // The library sends these to the address's own scheme, host and port
    // only; a redirect elsewhere goes without them.
    curl_easy_setopt(curl, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
    curl_easy_setopt(curl, CURLOPT_USERNAME, r.user.c_str());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, r.password.c_str());
    curl_easy_setopt(curl, CURLOPT_UNRESTRICTED_AUTH, 0L);
  }
  if (!m_proxy.empty()) {
    curl_easy_setopt(curl, CURLOPT_PROXY, m_proxy.c_str());
    if (!m_proxyUser.empty()) {
      curl_easy_setopt(curl, CURLOPT_PROXYAUTH, static_cast<long>(CURLAUTH_BASIC));
      curl_easy_setopt(curl, CURLOPT_PROXYUSERNAME, m_proxyUser.c_str());
      curl_easy_setopt(curl, CURLOPT_PROXYPASSWORD, m_proxyPassword.c_str());
    }
  } else {
    // The system's own proxy settings are not this run's: none unless named.
    curl_easy_setopt(curl, CURLOPT_PROXY, "");
  }

  const CURLcode code = curl_easy_perform(curl);
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_easy_cleanup(curl);
  if (x.fd >= 0) ::close(x.fd);
  if (status != 0) x.status = status;

  if (x.verdict) {
    r.result = x.verdict;
  } else if (code == CURLE_OK && x.status == 200) {
    Decide(x);  // an empty body never reached the body callback
    r.result = x.verdict ? x.verdict : kResultReceived;
    if (r.result == kResultReceived && r.sizeRule == 1 && x.total < static_cast<long long>(r.sizeKB) * 1024)
      r.result = kResultOutsideSize;
    if (r.result == kResultReceived && r.isFile && r.tempFile.empty()) {
      // An empty file still makes a file.
      std::string name = r.folder + "/.vmb-download-XXXXXX";
      const int fd = mkostemp(name.data(), O_CLOEXEC);
      if (fd >= 0) {
        ::close(fd);
        r.tempFile = name;
      } else {
        r.result = kResultFailed;
        r.fileError = 1;
      }
    }
  } else if (code == CURLE_WRITE_ERROR && x.pageCut) {
    // The start of a page that goes on is read like a whole page.
    r.result = kResultReceived;
    r.pageCut = 1;
  } else if (code == CURLE_OK || code == CURLE_WRITE_ERROR) {
    r.result = x.writeFailed ? kResultFailed : static_cast<int>(x.status);
    r.fileError = x.writeFailed ? 1 : 0;
  } else {
    r.result = kResultFailed;
  }
  if (r.result == kResultReceived) {
    r.length = r.isFile ? x.total : static_cast<long long>(r.body.size());
  } else {
    r.body.clear();
    if (!r.tempFile.empty()) {
      ::unlink(r.tempFile.c_str());
      r.tempFile.clear();
    }
  }
}

}  // namespace download
