/*
 * Lets processes of one user on one display reach each other's windows through Unix sockets named
 * after the window class. PublishLocalWindow claims the socket and starts a Publisher, whose
 * thread accepts one connection at a time, reads one request, passes it to MessageCore and writes
 * one reply. The calling side is RemoteCall, with FindRemoteWindow turning a class name into a
 * handle once a Ping is answered. Publishers are kept in a map by handle under g_publishMutex, and
 * a publication ends through Withdraw when its handle is unregistered or through
 * WithdrawAllWindows.
 */
#include "RemoteWindows.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>

#include "MessageCore.h"
#include "UiBinding.h"
#include "platform/ui/Messages.h"

namespace platform::ui::detail {
namespace {

// Limits one wait for the socket, not a whole transfer: ReadFull and WriteFull start it anew for
// each piece.
constexpr int kIoTimeoutMs = 5000;

// Sole owner of a descriptor, closed with the object. Declaring the moves rules out copies, so no
// descriptor is closed twice; -1 means none.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() { Reset(); }
  Fd(Fd&& o) noexcept : fd_(o.Release()) {}
  Fd& operator=(Fd&& o) noexcept {
    if (this != &o) {
      Reset();
      fd_ = o.Release();
    }
    return *this;
  }
  int get() const { return fd_; }
  int Release() {
    int f = fd_;
    fd_ = -1;
    return f;
  }
  void Reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

// A folder of ours only: owned by this user, not a link, no access for others.
bool EnsurePrivateFolder(const std::string& dir) {
  // Makes one level only, so callers go from the outer folder inwards. A folder that already
  // exists is accepted here and then has to pass the same checks as a new one.
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st {};
  // lstat looks at a link itself rather than its goal, so a link fails S_ISDIR. For the mode, 0700
  // passes, while 0750 leaves 050 under the mask and fails.
  if (::lstat(dir.c_str(), &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
}

// The display this process shows its windows on, as a folder name. Windows
// are found only by processes of the same login session and display, as on
// a desktop: a program started in another session (its own display, on a
// shared runtime folder or none) never reaches this session's windows.
// Wayland first, as the toolkit takes it first when both are set.
std::string DisplayFolderName() {
  std::string kind = "none";
  std::string name;
  if (const char* wayland = std::getenv("WAYLAND_DISPLAY"); wayland && wayland[0]) {
    kind = "wayland";
    name = wayland;
  } else if (const char* x11 = std::getenv("DISPLAY"); x11 && x11[0]) {
    kind = "x11";
    name = x11;
  }
  if (name.empty()) return kind;
  constexpr size_t kLongestKept = 32;
  std::string safe;
  bool exact = name.size() <= kLongestKept;
  for (char c : name) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                    c == '-' || c == '.' || c == ':';
    // A slash becomes '_', so the name stays a single folder level.
    safe += ok ? c : '_';
    exact = exact && ok;
  }
  if (!exact) {
    // A path or a long name: a readable head and a hash of the whole, so
    // that two names never share a folder and the socket's path stays short.
    uint64_t hash = 14695981039346656037ull;
    // Hashes the original name, not the cleaned one, so "a/b" and "a?b" differ although both clean
    // to "a_b".
    for (unsigned char c : name) hash = (hash ^ c) * 1099511628211ull;
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    // "/run/user/1000/wayland-0" becomes "_run_user_1000_w~" and 16 hex digits. '~' is not among
    // the kept characters, so a shortened name cannot equal one that was kept whole.
    safe = safe.substr(0, 16) + "~" + hex;
  }
  return kind + "-" + safe;
}

// "<runtime folder>/vmb-windows/<display>": the runtime folder keys the
// login session, the display the screen within it.
bool RuntimeFolder(std::string& out, bool create) {
  // Read each time: the runtime folder may change between calls (tests).
  const char* rt = std::getenv("XDG_RUNTIME_DIR");
  std::string base;
  if (rt && rt[0] == '/') {
    base = rt;
  } else {
    base = "/tmp/vmb-runtime-" + std::to_string(::getuid());
    if (create && !EnsurePrivateFolder(base)) return false;
  }
  const std::string windows = base + "/vmb-windows";
  out = windows + "/" + DisplayFolderName();
  // A lookup only builds the path and neither makes nor checks folders; Connect still checks who
  // is at the other end.
  if (!create) return true;
  return EnsurePrivateFolder(windows) && EnsurePrivateFolder(out);
}

// Without '/' and without a leading '.', the name can neither leave the display's folder nor be
// "." or "..".
bool ValidClassName(const std::string& name) {
  if (name.empty() || name.size() > 64 || name[0] == '.') return false;
  for (char c : name) {
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
              c == '_' || c == '-' || c == '.';
    if (!ok) return false;
  }
  return true;
}

bool MakeAddress(const std::string& path, sockaddr_un& addr) {
  addr = {};
  addr.sun_family = AF_UNIX;
  // The limit keeps one byte for the ending zero, which the cleared structure already holds: with
  // the 108 bytes of Linux a path may have 107.
  if (path.size() >= sizeof(addr.sun_path)) return false;
  std::copy(path.begin(), path.end(), addr.sun_path);
  return true;
}

// The kernel supplies these credentials, so the peer cannot state a user id of its own choosing.
// Both ends use this: Run for clients, Connect for the listener.
bool PeerIsThisUser(int fd) {
  ucred cred{};
  socklen_t len = sizeof(cred);
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof(cred)) return false;
  return cred.uid == ::getuid();
}

// Waits for `events` on fd, or for the stop event; false on time-out or stop.
bool WaitFd(int fd, short events, int stopFd, int timeoutMs) {
  pollfd fds[2] = {{fd, events, 0}, {stopFd, POLLIN, 0}};
  nfds_t n = stopFd >= 0 ? 2 : 1;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    // Worked out again on each round, so a signal that interrupts poll does not lengthen the total
    // wait.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                      std::chrono::steady_clock::now())
                    .count();
    if (left <= 0) return false;
    int r = ::poll(fds, n, static_cast<int>(left));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    // Stop is looked at first, so a steady flow of data cannot hold up shut-down. The event is not
    // read here; it stays set for the callers further up until Run takes it.
    if (n == 2 && (fds[1].revents & POLLIN)) return false;
    // A hang-up or error also counts as ready: the recv or send that follows then reports it.
    if (fds[0].revents & (events | POLLHUP | POLLERR)) return true;
  }
}

bool ReadFull(int fd, uint8_t* buf, size_t size, int stopFd, int timeoutMs) {
  size_t got = 0;
  while (got < size) {
    if (!WaitFd(fd, POLLIN, stopFd, timeoutMs)) return false;
    ssize_t r = ::recv(fd, buf + got, size - got, 0);
    if (r < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    // 0 means that the peer closed before all the bytes came.
    if (r <= 0) return false;
    got += static_cast<size_t>(r);
  }
  return true;
}

bool WriteFull(int fd, const uint8_t* buf, size_t size, int stopFd) {
  size_t sent = 0;
  while (sent < size) {
    if (!WaitFd(fd, POLLOUT, stopFd, kIoTimeoutMs)) return false;
    // MSG_NOSIGNAL turns a vanished peer into an error return; otherwise SIGPIPE would end the
    // process by default.
    ssize_t r = ::send(fd, buf + sent, size - sent, MSG_NOSIGNAL);
    if (r < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (r <= 0) return false;
    sent += static_cast<size_t>(r);
  }
  return true;
}

// Serves one published window on its own thread.
class Publisher {
 public:
  Publisher(HWND hwnd, Fd listen, std::string path, ino_t inode)
      : hwnd_(hwnd), listen_(std::move(listen)), path_(std::move(path)), inode_(inode) {
    stop_ = Fd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    // Started last, because Run uses the listener and the stop event at once.
    thread_ = std::thread([this] { Run(); });
  }
  // Sets the stop event, which ends any socket wait of the thread, and joins before the members
  // close their descriptors.
  ~Publisher() {
    uint64_t one = 1;
    if (::write(stop_.get(), &one, sizeof(one)) < 0) {
    }
    if (thread_.joinable()) thread_.join();
    // Remove the socket only while it is still the one we made.
    struct stat st {};
    if (::lstat(path_.c_str(), &st) == 0 && st.st_ino == inode_) ::unlink(path_.c_str());
  }

 private:
  void Run() {
    for (;;) {
      // A false result is either stop or a day gone by. The event does not block, so reading its 8
      // bytes succeeds only after stop; otherwise the loop goes on.
      if (!WaitFd(listen_.get(), POLLIN, stop_.get(), 24 * 3600 * 1000)) {
        uint64_t v;
        if (::read(stop_.get(), &v, sizeof(v)) == sizeof(v)) return;
        continue;
      }
      // Accepted sockets do not inherit the listener's flags. Non-blocking is needed so that a
      // silent client is bounded by WaitFd and not by recv.
      Fd client(::accept4(listen_.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
      if (client.get() < 0) continue;
      if (!PeerIsThisUser(client.get())) continue;  // another user: hang up
      Serve(client.get());
    }
  }

  void Serve(int fd) {
    uint8_t header[kRequestHeaderSize];
    if (!ReadFull(fd, header, sizeof(header), stop_.get(), kIoTimeoutMs)) return;
    RemoteRequest request;
    uint32_t payloadLength = 0;
    RemoteReply reply;
    if (!DecodeRequestHeader(header, request, payloadLength, nullptr)) {
      // Tells the caller at once that the request was refused, rather than leaving it to wait for
      // its time-out. The payload is not read.
      reply.status = 1;
      auto bytes = EncodeReply(reply);
      WriteFull(fd, bytes.data(), bytes.size(), stop_.get());
      return;
    }
    request.payload.resize(payloadLength);
    if (payloadLength && !ReadFull(fd, request.payload.data(), payloadLength, stop_.get(), kIoTimeoutMs))
      return;
    reply = Handle(request);
    auto bytes = EncodeReply(reply);
    WriteFull(fd, bytes.data(), bytes.size(), stop_.get());
  }

  // Runs on the publisher's thread. Ping is answered right here, while the other kinds go through
  // MessageCore; until they return, the next client waits in the listen queue.
  RemoteReply Handle(RemoteRequest& request) {
    MessageCore& core = MessageCore::Get();
    RemoteReply reply;
    HWND h = hwnd_;
    switch (request.kind) {
      case RemoteKind::Ping:
        reply.result = 1;
        break;
      case RemoteKind::Post:
      case RemoteKind::Send:
        // Numbers from another process reach the window only for messages opened with
        // AllowRemoteMessage.
        if (!core.IsRemoteAllowed(h, request.message)) {
          reply.status = 1;
          break;
        }
        if (request.kind == RemoteKind::Post)
          reply.result = core.Post(h, request.message, static_cast<WPARAM>(request.wParam),
                                   static_cast<LPARAM>(request.lParam));
        else
          reply.result = core.Send(h, request.message, static_cast<WPARAM>(request.wParam),
                                   static_cast<LPARAM>(request.lParam));
        break;
      case RemoteKind::CopyData: {
        if (request.payload.size() > kMaxPayload) {
          reply.status = 1;
          break;
        }
        // Rebuilt around the received bytes, so lpData is valid in this process. It points into
        // the request and ends with it, so handlers must copy what they keep.
        COPYDATASTRUCT cds{};
        cds.dwData = static_cast<ULONG_PTR>(request.dataNumber);
        cds.cbData = static_cast<DWORD>(request.payload.size());
        cds.lpData = request.payload.empty() ? nullptr : request.payload.data();
        reply.result = core.Send(h, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds));
        break;
      }
      case RemoteKind::BringToFront:
        reply.result = core.Call(h, [h]() -> LRESULT { return LocalBringToFront(h) ? 1 : 0; });
        break;
      case RemoteKind::IsVisible:
        reply.result = core.Call(h, [h]() -> LRESULT { return LocalIsVisible(h) ? 1 : 0; });
        break;
    }
    return reply;
  }

  HWND hwnd_;
  Fd listen_;
  Fd stop_;
  std::string path_;
  ino_t inode_;
  std::thread thread_;
};

std::mutex g_publishMutex;
// Made on the heap and never deleted, so no destructor joins threads during static clean-up at
// exit; WithdrawAllWindows is the orderly end.
std::map<uintptr_t, std::unique_ptr<Publisher>>& Publishers() {
  static auto* p = new std::map<uintptr_t, std::unique_ptr<Publisher>>();
  return *p;
}

// Runs as MessageCore's unregister hook, so it is also called for handles that were never
// published and then just returns.
void Withdraw(HWND hwnd) {
  std::unique_ptr<Publisher> gone;
  {
    std::lock_guard<std::mutex> lock(g_publishMutex);
    auto it = Publishers().find(HandleValue(hwnd));
    if (it == Publishers().end()) return;
    gone = std::move(it->second);
    Publishers().erase(it);
  }
  // Joins the listener outside the lock; its waits on this handle were
  // answered with 0 when the handle ended.
}

Fd Connect(const std::string& path) {
  sockaddr_un addr;
  if (!MakeAddress(path, addr)) return Fd();
  Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (fd.get() < 0) return Fd();
  if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) return Fd();
  if (!PeerIsThisUser(fd.get())) return Fd();
  // Switched after connecting, so the transfers that follow keep to WaitFd's time limits.
  int flags = ::fcntl(fd.get(), F_GETFL);
  ::fcntl(fd.get(), F_SETFL, flags | O_NONBLOCK);
  return fd;
}

}  // namespace

void WithdrawAllWindows() {
  // Declared outside the locked block, so the publishers are destroyed, and their threads joined,
  // after the mutex is free. A request still being served could otherwise wait for that same
  // mutex.
  std::map<uintptr_t, std::unique_ptr<Publisher>> gone;
  {
    std::lock_guard<std::mutex> lock(g_publishMutex);
    gone.swap(Publishers());
  }
}

bool SocketPathForClass(const std::string& className, std::string& path, bool create) {
  if (!ValidClassName(className)) return false;
  std::string dir;
  if (!RuntimeFolder(dir, create)) return false;
  path = dir + "/" + className + ".sock";
  // Built only to test the length: a path too long for a socket address is refused here, before
  // anyone tries to bind or connect.
  sockaddr_un addr;
  return MakeAddress(path, addr);
}

// Opens a new connection for each request. The reply has its own limit because the receiver's
// handler runs in between. A reply with a status other than 0 gives false, just like no reply.
bool RemoteCall(const std::string& socketPath, const RemoteRequest& request, RemoteReply& reply,
                int replyTimeoutMs) {
  Fd fd = Connect(socketPath);
  if (fd.get() < 0) return false;
  auto bytes = EncodeRequest(request);
  if (!WriteFull(fd.get(), bytes.data(), bytes.size(), -1)) return false;
  uint8_t buf[kReplySize];
  if (!ReadFull(fd.get(), buf, sizeof(buf), -1, replyTimeoutMs)) return false;
  return DecodeReply(buf, reply, nullptr) && reply.status == 0;
}

bool PublishLocalWindow(HWND hwnd) {
  MessageCore& core = MessageCore::Get();
  HandleInfo info;
  if (!core.Lookup(hwnd, info) || !info.target) return false;
  std::string path;
  if (!SocketPathForClass(info.className, path, true)) return false;

  static std::once_flag hookOnce;
  // Registered once per process and before the first Publisher exists, so no published handle can
  // end without Withdraw being told.
  std::call_once(hookOnce, [] { MessageCore::Get().AddUnregisterHook(&Withdraw); });

  std::lock_guard<std::mutex> lock(g_publishMutex);
  if (Publishers().count(HandleValue(hwnd))) return true;
  // Two instances starting together: the lock file makes the check for a
  // live owner and the replacement of a stale socket one step.
  Fd lockFd(::open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  // Waits while another instance holds the lock. It is released when lockFd closes on return, by
  // which time the new socket is listening or the attempt has failed.
  if (lockFd.get() < 0 || ::flock(lockFd.get(), LOCK_EX) != 0) return false;
  {
    RemoteRequest ping;
    RemoteReply reply;
    // The owner may be another window of this process. Its thread answers a Ping without
    // g_publishMutex, so asking while holding the mutex does not block.
    if (RemoteCall(path, ping, reply, kIoTimeoutMs)) return false;  // a live owner
  }
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0) {
    // Anything other than a socket at this path was not put there by a publisher and is left
    // alone.
    if (!S_ISSOCK(st.st_mode)) return false;
    ::unlink(path.c_str());  // left by an instance that ended without withdrawing
  }
  sockaddr_un addr;
  if (!MakeAddress(path, addr)) return false;
  Fd listenFd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (listenFd.get() < 0) return false;
  // Creates the socket file. Connections are refused until listen, so the mode is set before the
  // first client can get in.
  if (::bind(listenFd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) return false;
  ::chmod(path.c_str(), 0600);
  // The inode read here lets the Publisher recognise its own socket later and spare one that
  // replaced it.
  if (::listen(listenFd.get(), 8) != 0 || ::lstat(path.c_str(), &st) != 0) {
    ::unlink(path.c_str());
    return false;
  }
  Publishers()[HandleValue(hwnd)] =
      std::make_unique<Publisher>(hwnd, std::move(listenFd), path, st.st_ino);
  return true;
}

// Asks before making a handle: a socket file left by an ended process does not answer and gives
// null. The handle carries the path, which later calls use to connect.
HWND FindRemoteWindow(const std::string& className) {
  std::string path;
  if (!SocketPathForClass(className, path, false)) return nullptr;
  RemoteRequest ping;
  RemoteReply reply;
  if (!RemoteCall(path, ping, reply, kIoTimeoutMs)) return nullptr;
  return MessageCore::Get().RegisterRemote(className, path);
}

}  // namespace platform::ui::detail
