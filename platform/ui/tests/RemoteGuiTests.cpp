// Messages from another process over the published window's socket.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>
#include <thread>

#include <wx/app.h>
#include <wx/frame.h>

#include "RemoteWindows.h"
#include "platform/ui/MessageTarget.h"
#include "platform/ui/Messages.h"
#include "testing/TestEnvironment.h"
#include "vmbuitest/UiTest.h"

namespace {

// The frame, the socket path and the helper process must all use this one name, or they would not
// meet at the same socket.
constexpr char kClass[] = "VMB_REMOTE_TEST_CLASS";

// Stands for the first instance's window and records what its handlers receive. The records have
// no lock, so read them on the thread that pumps the messages.
class MainFrame : public wxFrame, public platform::ui::MessageTarget {
 public:
  MainFrame() : wxFrame(nullptr, wxID_ANY, "first instance"), MessageTarget(kClass) { AttachWindow(this); }
  std::vector<std::string> lines;
  std::vector<std::pair<WPARAM, LPARAM>> acquire;
  int notifications = 0;

 private:
  BOOL OnCopyData(HWND, COPYDATASTRUCT* cds) {
    // Only data number 0, which the helper sends for a command line, is recorded. The length is
    // bounded by cbData, so text without a terminator is not read past its end; the three bytes
    // 'h', 'i', 0 give "hi".
    if (cds->dwData == 0 && cds->cbData > 0)
      lines.emplace_back(static_cast<const char*>(cds->lpData), strnlen(static_cast<const char*>(cds->lpData), cds->cbData));
    // The sender sees this as the answer 1, which the helper needs for exit code 0. Data that was
    // not recorded gets the same answer.
    return TRUE;
  }
  LRESULT OnAcquire(WPARAM w, LPARAM l) {
    acquire.emplace_back(w, l);
    return 0;
  }
  LRESULT OnNotification(WPARAM, LPARAM) {
    ++notifications;
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};

// 1145 has a handler although no test allows it from outside, so one that slipped through would be
// counted.
BEGIN_MESSAGE_MAP(MainFrame, platform::ui::MessageTarget)
  ON_WM_COPYDATA()
  ON_MESSAGE(1131, OnAcquire)
  ON_MESSAGE(1145, OnNotification)
END_MESSAGE_MAP()

class RemoteGui : public vmbuitest::UiTest {};

std::string SocketPath() {
  std::string path;
  EXPECT_TRUE(platform::ui::detail::SocketPathForClass(kClass, path, false));
  return path;
}

// Sends raw bytes to the socket and answers what comes back.
std::string RawExchange(const std::string& path, const std::string& bytes) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // The structure starts zeroed and the copy stops one byte short, so the path stays terminated.
  std::strncpy(addr.sun_path, path.c_str(), sizeof(addr.sun_path) - 1);
  // The text differs from the empty reply of a server that accepts and then hangs up, so the two
  // cases cannot be confused.
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
    ::close(fd);
    return "no connection";
  }
  // Without a limit, a server that keeps the connection open would block recv for good. After ten
  // silent seconds the loop ends with whatever had arrived.
  timeval tv{10, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
  // A server may hang up before taking all the bytes, so a failed send is no error here, and
  // MSG_NOSIGNAL keeps it from ending the test process with SIGPIPE. Shutting down the sending
  // side then lets the server see the end of the bytes while the reply can still come back.
  if (::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) < 0) {
  }
  ::shutdown(fd, SHUT_WR);
  std::string reply;
  char buf[64];
  ssize_t n;
  while ((n = ::recv(fd, buf, sizeof(buf), 0)) > 0) reply.append(buf, static_cast<size_t>(n));
  ::close(fd);
  return reply;
}

// Sets (or, with null, removes) an environment variable for the scope.
class ScopedEnv {
 public:
  // Only the pointer to the name is kept, so the name must outlive the object; the tests pass
  // literals. The change applies to the whole process, so no other thread should be using the
  // environment meanwhile.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // The old value is copied before the change, because setenv may invalidate what getenv
    // returned.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) ::setenv(name, value, 1);
    else ::unsetenv(name);
  }
  ~ScopedEnv() {
    // A variable that was unset before is removed again, not left empty.
    if (old_) ::setenv(name_, old_->c_str(), 1);
    else ::unsetenv(name_);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// Asks for the path under a given environment; null means the variable is unset. The old values
// return when the function ends, after the path has been worked out.
std::string PathUnder(const char* runtime, const char* display, const char* wayland) {
  ScopedEnv r("XDG_RUNTIME_DIR", runtime), d("DISPLAY", display), w("WAYLAND_DISPLAY", wayland);
  std::string path;
  EXPECT_TRUE(platform::ui::detail::SocketPathForClass(kClass, path, false));
  return path;
}

}  // namespace

// The rendezvous belongs to one login session and display: the same session
// meets at one socket, another display or runtime folder at another, also
// when the runtime folder is missing and the fallback folder is shared.
TEST(RemoteSession, TheSocketIsKeyedByRuntimeFolderAndDisplay) {
  const std::string a = "/run/user/a";
  const std::string b = "/run/user/b";
  const std::string here = PathUnder(a.c_str(), ":71", nullptr);
  EXPECT_EQ(here, PathUnder(a.c_str(), ":71", nullptr));
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(here.rfind(a + "/", 0), 0u) << here;
  // The path must fit the fixed sun_path array, 108 bytes on Linux, with its terminator.
  EXPECT_LE(here.size(), 100u);
  // Each entry differs from `here` in one variable only, so an equal path points to the variable
  // that was ignored.
  const std::vector<std::string> others = {
      PathUnder(a.c_str(), ":72", nullptr),
      PathUnder(b.c_str(), ":71", nullptr),
      PathUnder(a.c_str(), ":71", "wayland-0"),
      PathUnder(a.c_str(), nullptr, nullptr),
      PathUnder(nullptr, ":71", nullptr),
      PathUnder(a.c_str(), "/tmp/a path/that is long enough to be cut:71", nullptr),
  };
  for (const std::string& other : others) EXPECT_NE(other, here);
  // Both calls lack a runtime folder, so the display alone has to keep them apart.
  EXPECT_NE(PathUnder(nullptr, ":71", nullptr), PathUnder(nullptr, ":72", nullptr));
  EXPECT_NE(PathUnder(a.c_str(), nullptr, "wayland-0"), PathUnder(a.c_str(), nullptr, "wayland-1"));
  // The two displays differ only in their last digit, which a name simply cut to length would
  // lose.
  EXPECT_NE(PathUnder(a.c_str(), "/tmp/a path/that is long enough to be cut:71", nullptr),
            PathUnder(a.c_str(), "/tmp/a path/that is long enough to be cut:72", nullptr));
  for (const std::string& path : others) EXPECT_LE(path.size(), 100u) << path;
}

TEST_F(RemoteGui, SecondProcessFindsTheWindowAndHandsOverItsCommandLine) {
  auto* frame = new MainFrame();
  frame->Show();
  HWND h = frame->GetSafeHwnd();
  ASSERT_TRUE(platform::ui::PublishWindow(h));
  // Only 1131 is opened to other processes; 1145 is left out on purpose, and the helper's post of
  // it must answer 0.
  platform::ui::AllowRemoteMessage(h, 1131);
  // A second window of the class cannot take the name while the first lives.
  {
    platform::ui::MessageTarget second(kClass);
    EXPECT_FALSE(platform::ui::PublishWindow(second.GetSafeHwnd()));
  }

  auto helper = vmbtest::SelfExe().parent_path() / "platform_ui_send_helper";
  // The blank and the quotes show that the line arrives unchanged as one argument.
  std::string line = "\"/photos/a b.jpg\" /n";
  // The helper waits for answers from this process, so messages must be handled while it runs.
  auto run = vmbuitest::RunProgramPumping(helper, {kClass, line});
  ASSERT_TRUE(run.finished) << "the second process did not end";
  const std::string& report = run.output;
  EXPECT_EQ(run.exitCode, 0) << report;
  EXPECT_NE(report.find("visible=1"), std::string::npos) << report;
  EXPECT_NE(report.find("front=1"), std::string::npos) << report;
  EXPECT_NE(report.find("post1131=1"), std::string::npos) << report;
  EXPECT_NE(report.find("post1145=0"), std::string::npos) << report;  // not allowed from outside
  // A post does not wait for its handler, so the message may still be queued when the helper has
  // ended.
  ASSERT_TRUE(vmbuitest::PumpUntil([&] { return !frame->acquire.empty(); }, "message 1131"));
  EXPECT_EQ(frame->acquire[0], (std::pair<WPARAM, LPARAM>{5, 6}));
  ASSERT_EQ(frame->lines, std::vector<std::string>{line});
  EXPECT_EQ(frame->notifications, 0);

  // A second process of this user in another session (another display on
  // the same runtime folder) does not find the window.
  {
    // The helper inherits these values and looks for another socket, while the window stays
    // published at the path chosen earlier.
    ScopedEnv otherDisplay("DISPLAY", ":4242");
    ScopedEnv noWayland("WAYLAND_DISPLAY", nullptr);
    auto other = vmbuitest::RunProgramPumping(helper, {kClass, "\"/photos/other.jpg\""});
    ASSERT_TRUE(other.finished);
    EXPECT_EQ(other.exitCode, 2) << other.output;  // no window of the class
  }
  EXPECT_EQ(frame->lines, std::vector<std::string>{line});

  // The socket goes with the window.
  std::string path = SocketPath();
  // Without this check, the missing file after Destroy would prove nothing.
  EXPECT_TRUE(std::filesystem::exists(path));
  frame->Destroy();
  // wxWidgets deletes a destroyed frame only at idle time, so the idle pass must come before the
  // checks. The frame must not be used after it.
  wxTheApp->ProcessIdle();
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_EQ(platform::ui::detail::FindRemoteWindow(kClass), nullptr);
}

TEST_F(RemoteGui, RefusesGarbledFramesAndKeepsServing) {
  auto* frame = new MainFrame();
  HWND h = frame->GetSafeHwnd();
  ASSERT_TRUE(platform::ui::PublishWindow(h));
  std::string path = SocketPath();

  using namespace platform::ui::detail;
  RemoteRequest oversize;
  oversize.kind = RemoteKind::CopyData;
  auto big = EncodeRequest(oversize);
  // The payload length sits in bytes 36 to 39, lowest byte first: 00 00 20 00 is 0x200000, or
  // 2,097,152 bytes, though none follow.
  big[36] = 0;
  big[37] = 0;
  big[38] = 0x20;  // 2 MiB announced
  RemoteRequest truncated;
  truncated.kind = RemoteKind::CopyData;
  truncated.payload.assign(100, 'x');
  auto cut = EncodeRequest(truncated);
  // The header still announces 100 payload bytes, but only 10 are left.
  cut.resize(kRequestHeaderSize + 10);

  std::atomic<int> done{0};
  // All four slots exist before the thread starts, so it only fills its own elements, and they are
  // read after the join.
  std::vector<std::string> replies(4);
  std::thread client([&] {
    replies[0] = RawExchange(path, std::string(40, 'g'));
    replies[1] = RawExchange(path, std::string(big.begin(), big.end()));
    replies[2] = RawExchange(path, std::string(cut.begin(), cut.end()));
    replies[3] = RawExchange(path, "short");
    done = 1;
  });
  ASSERT_TRUE(vmbuitest::PumpUntil([&] { return done.load() == 1; }, "the raw client"));
  client.join();
  RemoteReply reply;
  ASSERT_TRUE(DecodeReply({reinterpret_cast<const uint8_t*>(replies[0].data()), replies[0].size()}, reply, nullptr));
  // Status 1 is the refusal: a complete but bad header gets an answer, while the two inputs that
  // end too early get none.
  EXPECT_EQ(reply.status, 1u);
  ASSERT_TRUE(DecodeReply({reinterpret_cast<const uint8_t*>(replies[1].data()), replies[1].size()}, reply, nullptr));
  EXPECT_EQ(reply.status, 1u);
  EXPECT_EQ(replies[2], "");  // hung up on
  EXPECT_EQ(replies[3], "");
  EXPECT_TRUE(frame->lines.empty());

  // Still serving: a well-formed hand-over arrives.
  std::atomic<LRESULT> answer{0};
  std::thread sender([&] {
    RemoteRequest ok;
    ok.kind = RemoteKind::CopyData;
    ok.payload = {'h', 'i', 0};
    RemoteReply r;
    // The answer stays 0 if the call fails, so the wait below succeeds only on the TRUE from
    // OnCopyData.
    if (RemoteCall(path, ok, r, 10000)) answer = r.result;
  });
  ASSERT_TRUE(vmbuitest::PumpUntil([&] { return answer.load() == 1; }, "a good hand-over"));
  sender.join();
  EXPECT_EQ(frame->lines, std::vector<std::string>{"hi"});
}

TEST_F(RemoteGui, ReplacesASocketLeftByAProcessThatDied) {
  std::string path;
  ASSERT_TRUE(platform::ui::detail::SocketPathForClass(kClass, path, true));
  // A socket file nobody listens on any more.
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, path.c_str(), sizeof(addr.sun_path) - 1);
  // Binding creates the socket file and closing the descriptor leaves it behind, as a process that
  // died would.
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
  ::close(fd);
  // The file exists but nobody accepts on it, so it must not count as a window.
  EXPECT_EQ(platform::ui::detail::FindRemoteWindow(kClass), nullptr);
  auto* frame = new MainFrame();
  EXPECT_TRUE(platform::ui::PublishWindow(frame->GetSafeHwnd()));
  // The private folder is closed to others.
  auto perms = std::filesystem::status(std::filesystem::path(path).parent_path()).permissions();
  // The mask keeps the group and other bits, so even one of them set fails the check.
  EXPECT_EQ(perms & (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
            std::filesystem::perms::none);
  // Class names that cannot name a socket are refused.
  platform::ui::MessageTarget bad("../escape");
  EXPECT_FALSE(platform::ui::PublishWindow(bad.GetSafeHwnd()));
}
