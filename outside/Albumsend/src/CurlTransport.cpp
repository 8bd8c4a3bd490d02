// The WebDAV and FTP transport. An album is a collection (WebDAV) or a
// folder (FTP) directly below the server's address; the albums are listed
// with PROPFIND (depth 1) or LIST, made with MKCOL or on the first upload,
// and each file is sent with PUT or STOR under its own name. A description
// goes into the file's Dublin Core property (PROPPATCH), or on FTP into a
// side file "<name>.txt" in the album.

#include <curl/curl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "Albumsend/Transport.h"
#include "platform/RegularFile.h"

namespace albumsend {
namespace {

bool IsFtp(const std::string& address) {
  return address.compare(0, 6, "ftp://") == 0 || address.compare(0, 7, "ftps://") == 0 ||
         address.compare(0, 6, "FTP://") == 0 || address.compare(0, 7, "FTPS://") == 0;
}

// Names are appended straight to the result, and for FTP the final slash makes libcurl list the
// folder instead of fetching a file.
std::string WithSlash(std::string address) {
  if (address.empty() || address.back() != '/') address += '/';
  return address;
}

// libcurl may deliver a body in several pieces, so each is appended. Returning any other count
// than the one received would make it abort the transfer.
size_t Collect(char* data, size_t size, size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

// The global setup has to come before the first handle and run once, even if transports are made
// on different threads.
void InitCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// A text between XML tags whose local name is `tag`, any namespace prefix.
std::vector<std::string> Elements(const std::string& xml, const std::string& tag) {
  // A plain text scan, not an XML parser: for "<D:href>/dav/A/</D:href>" and the tag "href" it
  // gives "/dav/A/". Entities in the text are not decoded.
  std::vector<std::string> out;
  size_t pos = 0;
  while ((pos = xml.find('<', pos)) != std::string::npos) {
    const size_t end = xml.find('>', pos);
    if (end == std::string::npos) break;
    std::string full = xml.substr(pos + 1, end - pos - 1);
    // Cuts attributes off. A closing tag starts with the slash, so its name becomes empty and does
    // not match.
    full = full.substr(0, full.find_first_of(" \t\r\n/"));
    const size_t colon = full.find(':');
    const std::string name = colon == std::string::npos ? full : full.substr(colon + 1);
    if (name == tag && xml[end - 1] != '/') {
      // The closing tag must carry the same prefix as the opening one; without it the scan ends
      // with what was found so far.
      const size_t close = xml.find("</" + full + ">", end);
      if (close == std::string::npos) break;
      out.push_back(xml.substr(end + 1, close - end - 1));
      pos = close;
    } else {
      pos = end;
    }
  }
  return out;
}

// The length comes from libcurl rather than from a terminator, so a decoded %00 stays in the name
// and IsPlainName can refuse it. A failure gives an empty text, which IsPlainName refuses as well.
std::string Unescape(const std::string& text) {
  int n = 0;
  char* raw = curl_easy_unescape(nullptr, text.c_str(), static_cast<int>(text.size()), &n);
  if (!raw) return {};
  std::string out(raw, static_cast<size_t>(n));
  curl_free(raw);
  return out;
}

// Encodes everything but letters, digits and "-._~", so a name cannot end the path or add to it:
// "a b#1.jpg" becomes "a%20b%231.jpg".
std::string Escape(const std::string& text) {
  char* raw = curl_easy_escape(nullptr, text.c_str(), static_cast<int>(text.size()));
  if (!raw) return {};
  std::string out(raw);
  curl_free(raw);
  return out;
}

std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A name that stays one path segment on the server.
bool IsPlainName(const std::string& name) {
  // Applied to album names from the caller and to names read from the server's listing.
  return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string::npos &&
         name.find('\0') == std::string::npos;
}

// Login must come first: it stores the address, the credentials and the protocol that the other
// calls rely on. Requests share no curl handle, so options set for one never reach the next.
class CurlTransport final : public Transport {
 public:
  CurlTransport() { InitCurlOnce(); }

  LoginResult Login(const std::string& server, const std::string& user, const std::string& password) override {
    server_ = WithSlash(server);
    user_ = user;
    password_ = password;
    ftp_ = IsFtp(server_);
    std::string body;
    long code = 0;
    CURLcode rc;
    if (ftp_) {
      rc = Perform(server_, [&](CURL* c) {
        curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, Collect);
        curl_easy_setopt(c, CURLOPT_WRITEDATA, &body);
      }, &code);
      // For FTP the curl result alone tells a refused login from a server that could not be used.
      if (rc == CURLE_LOGIN_DENIED) return LoginResult::Refused;
      if (rc != CURLE_OK) return LoginResult::Unreachable;
      ReadFtpListing(body);
      return LoginResult::Ok;
    }
    // Depth 1 asks for the collection itself and its direct members, without going deeper.
    curl_slist* headers = curl_slist_append(nullptr, "Depth: 1");
    headers = curl_slist_append(headers, "Content-Type: application/xml");
    static const char kAsk[] =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?><D:propfind xmlns:D=\"DAV:\"><D:prop><D:resourcetype/>"
        "</D:prop></D:propfind>";
    rc = Perform(server_, [&](CURL* c) {
      curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, "PROPFIND");
      curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
      // Setting a body makes this a POST, and the custom request replaces the verb. libcurl does
      // not copy the text, which is why it is static.
      curl_easy_setopt(c, CURLOPT_POSTFIELDS, kAsk);
      curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, Collect);
      curl_easy_setopt(c, CURLOPT_WRITEDATA, &body);
    }, &code);
    // libcurl only keeps a pointer to the list, so it is freed after the request has run.
    curl_slist_free_all(headers);
    if (rc != CURLE_OK) return LoginResult::Unreachable;
    // An HTTP error status still counts as CURLE_OK, so the code is checked on its own. WebDAV
    // answers PROPFIND with 207; a plain 200 page means the address is no WebDAV collection.
    if (code == 401 || code == 403) return LoginResult::Refused;
    if (code != 207) return LoginResult::Unreachable;
    ReadPropfind(body);
    return LoginResult::Ok;
  }

  std::vector<std::string> Albums() override { return albums_; }

  bool OpenAlbum(const std::string& name, std::string& address) override {
    if (name.empty()) {
      address = server_;
      return true;
    }
    if (!IsPlainName(name)) return false;
    // The address ends with a slash, so Send and Describe can append the file name directly.
    address = server_ + Escape(name) + "/";
    if (ftp_) return true;  // made by the first upload
    for (const auto& a : albums_)
      if (a == name) return true;
    long code = 0;
    const CURLcode rc = Perform(address, [](CURL* c) {
      curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, "MKCOL");
    }, &code);
    // 201 means created; 405 is the answer when something already exists there. The second case
    // matters because albums_ is not extended here, so a later upload into a new album asks again.
    return rc == CURLE_OK && (code == 201 || code == 405);
  }

  bool Send(const std::string& path, const std::string& address,
            const std::function<bool(int64_t, int64_t)>& progress) override {
    FILE* f = platform::OpenRegularFileStream(path.c_str());
    if (!f) return false;
    struct stat st {};
    // The size is taken from the opened stream, so it belongs to the very file that will be read,
    // even if the path is replaced meanwhile.
    if (::fstat(fileno(f), &st) != 0) {
      std::fclose(f);
      return false;
    }
    const std::string url = address + Escape(BaseName(path));
    const auto size = static_cast<curl_off_t>(st.st_size);
    struct Progress {
      const std::function<bool(int64_t, int64_t)>* fn;
    } p{&progress};
    long code = 0;
    const CURLcode rc = Perform(url, [&](CURL* c) {
      curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
      // With no read function set, libcurl reads from this FILE* itself.
      curl_easy_setopt(c, CURLOPT_READDATA, f);
      curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, size);
      // Progress reports are off by default; without this the callback would not run and a stop
      // could not break off the transfer.
      curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
      curl_easy_setopt(c, CURLOPT_XFERINFODATA, &p);
      curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION,
                       +[](void* data, curl_off_t, curl_off_t, curl_off_t ultotal, curl_off_t ulnow) -> int {
                         auto* pr = static_cast<Progress*>(data);
                         // A nonzero answer makes libcurl abort, so Perform returns an error and
                         // Send gives false.
                         return (*pr->fn)(ulnow, ultotal) ? 0 : 1;
                       });
      // This is where a new FTP album comes into being, as OpenAlbum only built its address.
      if (ftp_) curl_easy_setopt(c, CURLOPT_FTP_CREATE_MISSING_DIRS, static_cast<long>(CURLFTP_CREATE_DIR));
    }, &code);
    std::fclose(f);
    if (rc != CURLE_OK) return false;
    // An HTTP upload refused with 403, for example, still has rc CURLE_OK, so the status decides;
    // FTP failures already show in rc.
    return ftp_ || (code >= 200 && code < 300);
  }

  bool Describe(const std::string& path, const std::string& address, const std::string& description) override {
    const std::string url = address + Escape(BaseName(path));
    long code = 0;
    if (ftp_) {
      struct Reader {
        const std::string* text;
        size_t at = 0;
      } reader{&description};
      const CURLcode rc = Perform(url + ".txt", [&](CURL* c) {
        curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(description.size()));
        curl_easy_setopt(c, CURLOPT_READDATA, &reader);
        curl_easy_setopt(c, CURLOPT_READFUNCTION, +[](char* buffer, size_t size, size_t count, void* data) -> size_t {
          auto* r = static_cast<Reader*>(data);
          // Hands out what fits and what is left: 70000 bytes through a 65536-byte buffer go as
          // 65536, then 4464. A further call gives 0, which libcurl takes as the end of the data.
          const size_t n = std::min(size * count, r->text->size() - r->at);
          std::memcpy(buffer, r->text->data() + r->at, n);
          r->at += n;
          return n;
        });
        curl_easy_setopt(c, CURLOPT_FTP_CREATE_MISSING_DIRS, static_cast<long>(CURLFTP_CREATE_DIR));
      }, &code);
      return rc == CURLE_OK;
    }
    // XmlText keeps markup in the description from closing the element. The string must outlive
    // Perform, because libcurl only points at it.
    const std::string body =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?><D:propertyupdate xmlns:D=\"DAV:\" "
        "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><D:set><D:prop><dc:description>" +
        XmlText(description) + "</dc:description></D:prop></D:set></D:propertyupdate>";
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/xml; charset=utf-8");
    std::string answer;
    const CURLcode rc = Perform(url, [&](CURL* c) {
      curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, "PROPPATCH");
      curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
      curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.c_str());
      curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
      curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, Collect);
      curl_easy_setopt(c, CURLOPT_WRITEDATA, &answer);
    }, &code);
    curl_slist_free_all(headers);
    if (rc != CURLE_OK || code < 200 || code >= 300) return false;
    // A multi-status answer says per property whether it was kept.
    for (const auto& status : Elements(answer, "status"))
      if (status.find(" 200") == std::string::npos) return false;
    // Also reached when the answer holds no status element, such as an empty 204; then the HTTP
    // code alone counts.
    return true;
  }

 private:
  // Runs one blocking request on a fresh handle. The common options come first, so setup can
  // replace them, as requests that read the answer do with the write function. If no handle can be
  // made, code keeps the caller's value.
  template <typename Setup>
  CURLcode Perform(const std::string& url, Setup setup, long* code) {
    CURL* c = curl_easy_init();
    if (!c) return CURLE_FAILED_INIT;
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https,ftp,ftps");
    // A redirect comes back as its 3xx status, which the callers count as a failure.
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    // The value 2 demands that the certificate's name matches the host.
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    // Keeps libcurl from using signals for timeouts, which do not go well with requests on a
    // worker thread.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    // Limits only the connecting; the transfer has no total limit, so large files may take as long
    // as they need.
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 30L);
    // Answers' bodies are read only where a request asks for them.
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, +[](char*, size_t size, size_t count, void*) { return size * count; });
    if (!user_.empty()) {
      curl_easy_setopt(c, CURLOPT_USERNAME, user_.c_str());
      curl_easy_setopt(c, CURLOPT_PASSWORD, password_.c_str());
      // With two methods allowed, libcurl first learns what the server offers and prefers Digest
      // to Basic.
      curl_easy_setopt(c, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC | CURLAUTH_DIGEST));
    }
    if (url.compare(0, 7, "ftps://") == 0) curl_easy_setopt(c, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
    setup(c);
    const CURLcode rc = curl_easy_perform(c);
    if (code) curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, code);
    curl_easy_cleanup(c);
    return rc;
  }

  // The collections one level below the server's address.
  void ReadPropfind(const std::string& xml) {
    albums_.clear();
    for (const auto& response : Elements(xml, "response")) {
      if (response.find("collection") == std::string::npos) continue;
      const auto hrefs = Elements(response, "href");
      if (hrefs.empty()) continue;
      std::string href = Unescape(hrefs.front());
      while (!href.empty() && href.back() == '/') href.pop_back();
      // Takes the last segment: "/dav/Summer%202024/" has become "/dav/Summer 2024" and gives
      // "Summer 2024". For a server address ending in "/dav/", the entry "/dav" is the end of that
      // address and is left out.
      const size_t slash = href.find_last_of('/');
      const std::string name = slash == std::string::npos ? href : href.substr(slash + 1);
      // The server's own collection is listed too.
      if (WithSlash(server_).size() >= href.size() + 1 &&
          WithSlash(server_).compare(WithSlash(server_).size() - href.size() - 1, href.size() + 1, href + "/") == 0)
        continue;
      if (IsPlainName(name)) albums_.push_back(name);
    }
  }

  // Folder lines of a Unix-style listing.
  void ReadFtpListing(const std::string& text) {
    albums_.clear();
    size_t pos = 0;
    while (pos < text.size()) {
      size_t end = text.find('\n', pos);
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(pos, end - pos);
      pos = end + 1;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      // Folder lines start with "d"; files, links and the "total" line are passed over.
      if (line.empty() || line[0] != 'd') continue;
      // Eight fields come before the name.
      size_t at = 0;
      // Each round skips spaces, then one field. In "drwxr-xr-x 2 ann users 4096 Jan 5 10:20
      // Summer 2024" it stops after "10:20", and the rest of the line, inner space included, is
      // the name.
      for (int field = 0; field < 8 && at != std::string::npos; ++field) {
        at = line.find_first_not_of(' ', at);
        if (at != std::string::npos) at = line.find(' ', at);
      }
      if (at == std::string::npos) continue;
      at = line.find_first_not_of(' ', at);
      if (at == std::string::npos) continue;
      const std::string name = line.substr(at);
      // The entries "." and "..", which many servers list, are dropped here.
      if (IsPlainName(name)) albums_.push_back(name);
    }
  }

  // server_ ends with a slash once Login has run.
  std::string server_, user_, password_;
  bool ftp_ = false;
  // Filled at login only, so it shows the server as it was then.
  std::vector<std::string> albums_;
};

}  // namespace

std::unique_ptr<Transport> MakeCurlTransport() { return std::make_unique<CurlTransport>(); }

}  // namespace albumsend
