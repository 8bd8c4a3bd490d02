/*
 * Keeps one process-wide session behind the exported C calls. kUploadFileStart runs LoginWorker on
 * a thread, which leaves a logged-in transport in the session; kStartUpload then runs
 * UploadWorker, which uses that transport on a snapshot of the files that have not arrived. Both
 * workers report by posting messages, so the window handles them later on its own thread. A worker
 * is joined before the next one starts, so two never run together. kUploadFileEnd must join first,
 * then remove waiting messages, and only then free the texts they point at.
 */
#include "Albumsend/Albumsend.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Albumsend/Transport.h"
#include "platform/AddressPassword.h"
#include "platform/ui/Messages.h"

namespace albumsend {
namespace {

// A new kStartUpload sends every entry whose status is not 1, so failed files are tried again
// without being queued anew.
struct QueuedFile {
  std::string path;
  bool tempCopy = false;
  std::string description;
  int status = -1;  // -1 not sent, 0 failed, 1 arrived
};

// One session; every field is guarded by `lock` except those the worker
// alone uses while it runs (transport).
struct Session {
  std::mutex lock;
  TransportFactory factory;
  HWND window = nullptr;
  std::string server, user, password;
  // Neither kUploadFileStart nor kUploadFileEnd clears the queue, so files may be added before the
  // login.
  std::vector<QueuedFile> queue;
  std::vector<std::string> albums;
  std::string albumAddress;
  bool partialFail = false;
  // Set only after a successful login; while it is null kStartUpload answers FALSE.
  std::unique_ptr<Transport> transport;
  std::thread worker;
  std::atomic<bool> stop{false};
  // Texts handed out with posted states, kept until the session ends.
  std::deque<std::string> postedTexts;
};

Session& S() {
  static Session session;
  return session;
}

// The window is copied under the lock and the message posted after releasing it. Callers must not
// hold the lock, because it is not recursive.
void Post(WPARAM state, LPARAM datum) {
  HWND window;
  {
    std::lock_guard g(S().lock);
    window = S().window;
  }
  if (window) PostMessage(window, WM_UPLOAD_STATE, state, datum);
}

void PostText(WPARAM state, const std::string& text) {
  const char* kept;
  HWND window;
  {
    std::lock_guard g(S().lock);
    // A deque never moves its existing elements when one is added at the end, so earlier pointers
    // stay good. In a vector, short strings stored inside the objects would move.
    kept = S().postedTexts.emplace_back(text).c_str();
    window = S().window;
  }
  if (window) PostMessage(window, WM_UPLOAD_STATE, state, reinterpret_cast<LPARAM>(kept));
}

// Stops the worker: the transfer is aborted through its progress callback.
void JoinWorker() {
  Session& s = S();
  // The flag goes back to false only after the join, so the old worker cannot miss it and the next
  // one does not start stopped. Calling this with the lock held would deadlock, since the worker
  // takes the lock too.
  s.stop = true;
  if (s.worker.joinable()) s.worker.join();
  s.stop = false;
}

void LoginWorker() {
  Session& s = S();
  std::string server, user, password;
  {
    std::lock_guard g(s.lock);
    server = s.server;
    user = s.user;
    password = s.password;
  }
  if (!IsAcceptedAddress(server)) {
    Post(UPLOAD_STATE_CANNOT_GO_ON, 0);
    return;
  }
  auto transport = s.factory ? s.factory() : MakeCurlTransport();
  const LoginResult result = transport->Login(server, user, password);
  // A stopped login posts nothing and leaves the session without a transport.
  if (s.stop) return;
  if (result == LoginResult::Unreachable) {
    Post(UPLOAD_STATE_CANNOT_GO_ON, 0);
    return;
  }
  if (result == LoginResult::Refused) {
    Post(UPLOAD_STATE_LOGIN, static_cast<LPARAM>(-1));
    return;
  }
  auto albums = transport->Albums();
  {
    std::lock_guard g(s.lock);
    s.albums = std::move(albums);
    s.transport = std::move(transport);
  }
  Post(UPLOAD_STATE_LOGIN, 1);
}

void UploadWorker(std::string album) {
  Session& s = S();
  Transport* transport;
  struct ToSend {
    size_t index;
    std::string path, description;
  };
  // Paths and descriptions are copied, so the queue may change during the transfer without leaving
  // the worker with dangling references.
  std::vector<ToSend> toSend;
  {
    std::lock_guard g(s.lock);
    transport = s.transport.get();
    for (size_t i = 0; i < s.queue.size(); ++i)
      if (s.queue[i].status != 1) toSend.push_back({i, s.queue[i].path, s.queue[i].description});
  }
  std::string address;
  if (!transport || !transport->OpenAlbum(album, address)) {
    if (!s.stop) Post(UPLOAD_STATE_CANNOT_GO_ON, 0);
    return;
  }
  // With nothing to send the loop is skipped, so n is never a divisor when it is 0, and the upload
  // still ends with state 1.
  Post(UPLOAD_STATE_BEGIN, 0);
  const size_t n = toSend.size();
  bool anyFailed = false;
  for (size_t k = 0; k < n && !s.stop; ++k) {
    Post(UPLOAD_STATE_PROGRESS, static_cast<LPARAM>(k * 100 / n));
    PostText(UPLOAD_STATE_FILE, toSend[k].path);
    // Starts at the percentage just posted, so the callback posts only when the whole number
    // changes.
    int lastPercent = static_cast<int>(k * 100 / n);
    bool ok = transport->Send(toSend[k].path, address, [&](int64_t sent, int64_t total) {
      const int64_t part = total > 0 ? sent * 100 / total : 0;
      // Each file counts for an equal share, whatever its size. With k = 1, n = 4 and half the
      // file sent, (100 + 50) / 4 gives 37, between 25 at its start and 50 at its end.
      const int percent = static_cast<int>((static_cast<int64_t>(k) * 100 + part) / static_cast<int64_t>(n));
      if (percent != lastPercent) {
        lastPercent = percent;
        Post(UPLOAD_STATE_PROGRESS, percent);
      }
      return !s.stop.load();
    });
    // A file cut off by a stop keeps its earlier status, so the next start sends it again.
    if (s.stop) return;
    // A picture whose description the server did not keep goes again.
    if (ok && !toSend[k].description.empty()) ok = transport->Describe(toSend[k].path, address, toSend[k].description);
    anyFailed |= !ok;
    {
      std::lock_guard g(s.lock);
      // The queue may have been shortened during the transfer, so the index is checked again.
      if (toSend[k].index < s.queue.size()) s.queue[toSend[k].index].status = ok ? 1 : 0;
    }
    Post(UPLOAD_STATE_PROGRESS, static_cast<LPARAM>((k + 1) * 100 / n));
  }
  if (s.stop) return;
  // The album's address goes out (to the window, a browser, the album's
  // pages) without a password written into the server's address.
  const std::string shown = platform::secrets::AddressWithoutPassword(address);
  {
    // Stored before state 1 is posted, so a window reacting to it already finds the result through
    // kGetURL and kIsPartialFail.
    std::lock_guard g(s.lock);
    s.partialFail = anyFailed;
    s.albumAddress = shown;
  }
  PostText(UPLOAD_STATE_ENDED, shown);
}

// Cuts the text to size - 1 bytes and always ends it: "Holiday" into 5 bytes gives "Holi". The cut
// counts bytes and may split a UTF-8 character.
void CopyOut(const std::string& text, char* buffer, size_t size) {
  if (!buffer || size == 0) return;
  const size_t n = std::min(text.size(), size - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
}

}  // namespace

void SetTransportFactory(TransportFactory factory) {
  std::lock_guard g(S().lock);
  S().factory = std::move(factory);
}

bool IsAcceptedAddress(const std::string& address) {
  const auto colon = address.find("://");
  if (colon == std::string::npos) return false;
  std::string scheme = address.substr(0, colon);
  std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return (scheme == "http" || scheme == "https" || scheme == "ftp" || scheme == "ftps") &&
         address.size() > colon + 3;
}

std::string XmlText(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      ++i;
      switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default:
          if (c >= 0x20 || c == '\t' || c == '\n' || c == '\r') out += static_cast<char>(c);
      }
      continue;
    }
    // One UTF-8 sequence, whole and shortest, or the byte is dropped.
    const size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
    // Lead bytes 0x80 to 0xC1 get length 0: they are continuation bytes or could only start an
    // overlong form.
    if (length == 0 || c > 0xF4 || i + length > text.size()) {
      ++i;
      continue;
    }
    // The mask keeps the payload bits of the lead byte. For E2 82 AC it leaves 2, and the two
    // continuation bytes bring the code to 0x20AC.
    uint32_t code = c & (0x7F >> length);
    bool whole = true;
    for (size_t k = 1; k < length; ++k) {
      const auto t = static_cast<unsigned char>(text[i + k]);
      whole &= (t & 0xC0) == 0x80;
      code = code << 6 | (t & 0x3F);
    }
    const bool shortest = (length == 3 && code >= 0x800) || (length == 4 && code >= 0x10000) || length == 2;
    // Leaves out surrogates, the two noncharacters XML forbids and anything beyond the Unicode
    // range.
    const bool carried = code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF) && code != 0xFFFE && code != 0xFFFF;
    if (whole && shortest && carried) out.append(text, i, length);
    // A broken sequence advances one byte only, so a good character right after the bad lead byte
    // is kept. A whole but forbidden one is skipped entirely.
    i += whole ? length : 1;
  }
  return out;
}

}  // namespace albumsend

using albumsend::S;

extern "C" {

BOOL kUploadFileStart(HWND status, const char* server, const char* user, const char* password,
                      const char* /*installationId*/, int /*mode*/) {
  // The old worker must be gone before its transport is reset below and before the thread object
  // is assigned, as assigning to a joinable std::thread terminates the program.
  albumsend::JoinWorker();
  auto& s = S();
  {
    std::lock_guard g(s.lock);
    s.window = status;
    s.server = server ? server : "";
    s.user = user ? user : "";
    s.password = password ? password : "";
    s.albums.clear();
    s.albumAddress.clear();
    s.transport.reset();
  }
  s.worker = std::thread(albumsend::LoginWorker);
  return TRUE;
}

void kUploadFileStop() { albumsend::JoinWorker(); }

BOOL kAddFileToUpload(const char* path, BOOL isTempCopy, const char* description) {
  // At most 259 characters, so that kGetUploadStatus can return the path whole with its
  // terminator.
  if (!path || !*path || std::strlen(path) >= UPLOAD_PATH_CHARS) return FALSE;
  std::lock_guard g(S().lock);
  S().queue.push_back({path, isTempCopy != FALSE, description ? description : "", -1});
  return TRUE;
}

void kRemoveAllUploadFile() {
  std::lock_guard g(S().lock);
  S().queue.clear();
}

int kGetUploadFileCount() {
  std::lock_guard g(S().lock);
  return static_cast<int>(S().queue.size());
}

BOOL kStartUpload(const char* album) {
  auto& s = S();
  // Joins without setting the stop flag, so a worker still running finishes its work first.
  if (s.worker.joinable()) s.worker.join();  // the login has reported already
  {
    std::lock_guard g(s.lock);
    if (!s.transport) return FALSE;
  }
  s.worker = std::thread(albumsend::UploadWorker, std::string(album ? album : ""));
  return TRUE;
}

BOOL kStartUserPage() { return FALSE; }

void kUploadFileEnd() {
  // After the join nothing posts any more, so no new message can appear between the removal and
  // the clearing of the texts.
  albumsend::JoinWorker();
  auto& s = S();
  HWND window;
  {
    std::lock_guard g(s.lock);
    window = s.window;
    s.window = nullptr;
    s.transport.reset();
    s.password.clear();
  }
  // States still waiting would point at texts about to go.
  if (window) platform::ui::RemovePendingMessages(window, WM_UPLOAD_STATE, WM_UPLOAD_STATE);
  std::lock_guard g(s.lock);
  s.postedTexts.clear();
}

void kRemoveSucessUploadFile() {
  std::lock_guard g(S().lock);
  auto& q = S().queue;
  q.erase(std::remove_if(q.begin(), q.end(), [](const auto& f) { return f.status == 1; }), q.end());
}

// Also TRUE when every file of the last completed upload failed.
BOOL kIsPartialFail() {
  std::lock_guard g(S().lock);
  return S().partialFail ? TRUE : FALSE;
}

void kSetPartialFail(BOOL failed) {
  std::lock_guard g(S().lock);
  S().partialFail = failed != FALSE;
}

// Either output pointer may be null; a path buffer must hold UPLOAD_PATH_CHARS bytes.
BOOL kGetUploadStatus(int index, char* path, int* status) {
  std::lock_guard g(S().lock);
  if (index < 0 || static_cast<size_t>(index) >= S().queue.size()) return FALSE;
  const auto& f = S().queue[static_cast<size_t>(index)];
  albumsend::CopyOut(f.path, path, UPLOAD_PATH_CHARS);
  if (status) *status = f.status;
  return TRUE;
}

// Gives an empty text until an upload of this session has run to its end.
BOOL kGetURL(char* buffer, int size) {
  std::lock_guard g(S().lock);
  if (size <= 0) return FALSE;
  albumsend::CopyOut(S().albumAddress, buffer, static_cast<size_t>(size));
  return TRUE;
}

BOOL kGetUserPageURL(char* buffer, int size) {
  std::lock_guard g(S().lock);
  if (size <= 0) return FALSE;
  albumsend::CopyOut(S().server, buffer, static_cast<size_t>(size));
  return TRUE;
}

int kGetAlbumCount() {
  std::lock_guard g(S().lock);
  return static_cast<int>(S().albums.size());
}

BOOL kGetAlbumName(int index, char* name) {
  std::lock_guard g(S().lock);
  if (index < 0 || static_cast<size_t>(index) >= S().albums.size()) return FALSE;
  albumsend::CopyOut(S().albums[static_cast<size_t>(index)], name, UPLOAD_ALBUM_CHARS);
  return TRUE;
}
}
