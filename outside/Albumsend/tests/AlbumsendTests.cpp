// The upload library against a scripted transport, a WebDAV server
// (lighttpd) and an FTP server (pyftpdlib), each started on 127.0.0.1 with
// a generated configuration.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Albumsend/Albumsend.h"
#include "Albumsend/Transport.h"
#include "platform/ui/Application.h"
#include "platform/ui/MessageTarget.h"
#include "platform/ui/Messages.h"
#include "testing/BusyMachine.h"
#include "testing/SpecialFiles.h"
#include "testing/TestEnvironment.h"

namespace fs = std::filesystem;

namespace {

// Runs upload sessions to their end and checks what the window was told, what the transport sent
// and what reached the server. A session posts its states to a StatusWindow, which records them
// and, once the login is accepted, starts the upload from inside the handler. The tests then pump
// messages until an ending state shows up. The file list, the partial-failure flag and the
// transport factory are kept by the library between sessions, so the fixture resets them after
// each test. Scripted transports cover order, refusal, retry and stopping; CheckServer puts the
// WebDAV and FTP servers through one common course.
struct State {
  WPARAM state;
  LPARAM datum;
  std::string text;  // copied for states 1 and 8
};

// Records the states; answers state 5 by starting the upload into `album`.
class StatusWindow : public platform::ui::MessageTarget {
 public:
  std::vector<State> states;
  std::string album;
  bool autoStart = true;

  // The state is recorded before the upload is started, so the login stays ahead of whatever
  // kStartUpload may bring about. Only datum 1 of state 5 starts it; a refusal carries -1.
  LRESULT OnState(WPARAM w, LPARAM l) {
    State s{w, l, {}};
    // For these two states the datum is a pointer to text. A null pointer leaves the text empty,
    // since building a string from null is undefined.
    if ((w == UPLOAD_STATE_ENDED || w == UPLOAD_STATE_FILE) && l) s.text = reinterpret_cast<const char*>(l);
    states.push_back(s);
    if (w == UPLOAD_STATE_LOGIN && l == 1 && autoStart) kStartUpload(album.c_str());
    return 0;
  }
  // Waits for the end of the session: state 1, a refused login or state 6.
  bool WaitForEnd() {
    // The condition looks through everything recorded so far, not just new arrivals. A window used
    // for a second session must have its states cleared first, or the old end would satisfy the
    // wait at once.
    return platform::ui::RunModalLoop(
        [this] {
          for (const auto& s : states)
            if (s.state == UPLOAD_STATE_ENDED || s.state == UPLOAD_STATE_CANNOT_GO_ON ||
                (s.state == UPLOAD_STATE_LOGIN && s.datum == -1))
              return true;
          return false;
        },
        static_cast<int>(vmbtest::kBusyMachineLimitMs));
  }
  // The states with repeats of one state in a row taken as one.
  std::vector<WPARAM> Sequence() const {
    // The number of progress messages in a row does not matter to the tests. For example 5, 2, 3,
    // 3, 8, 3, 3, 1 becomes 5, 2, 3, 8, 3, 1; the 3 after the 8 stays because its neighbour
    // differs.
    std::vector<WPARAM> out;
    for (const auto& s : states)
      if (out.empty() || out.back() != s.state) out.push_back(s.state);
    return out;
  }
  // Takes the names from the state 8 texts in order of arrival, without their directories. A file
  // announced twice is listed twice, so an unwanted repeat shows up.
  std::vector<std::string> SentFiles() const {
    std::vector<std::string> out;
    for (const auto& s : states)
      if (s.state == UPLOAD_STATE_FILE) out.push_back(fs::path(s.text).filename().string());
    return out;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(StatusWindow, platform::ui::MessageTarget)
  ON_MESSAGE(WM_UPLOAD_STATE, OnState)
END_MESSAGE_MAP()

// A transport that accepts one user and fails the files named in `failing`
// once each.
class ScriptedTransport : public albumsend::Transport {
 public:
  // Both containers belong to the fixture and must outlive the transport. Keeping them outside
  // lets a later session's transport see which failures have already been used up.
  std::set<std::string>* failing;
  std::vector<std::string>* sent;
  ScriptedTransport(std::set<std::string>* f, std::vector<std::string>* s) : failing(f), sent(s) {}
  albumsend::LoginResult Login(const std::string&, const std::string& user, const std::string& password) override {
    return user == "ann" && password == "secret" ? albumsend::LoginResult::Ok : albumsend::LoginResult::Refused;
  }
  std::vector<std::string> Albums() override { return {"Holidays", "Garden"}; }
  bool OpenAlbum(const std::string& name, std::string& address) override {
    address = "https://albums.example/ann/" + name;
    return true;
  }
  bool Send(const std::string& path, const std::string&, const std::function<bool(int64_t, int64_t)>& progress) override {
    progress(0, 10);
    progress(10, 10);
    const std::string name = fs::path(path).filename().string();
    // A file that is about to fail is recorded too, so this list holds attempts, not successes.
    sent->push_back(name);
    // The erase both asks and forgets. With "b.jpg" in the set the first send erases 1 entry and
    // returns false; the next erases 0 and returns true.
    return failing->erase(name) == 0;
  }
};

class AlbumsendTest : public ::testing::Test {
 protected:
  // The session is ended first, while the containers that a scripted transport points into still
  // exist. The later calls undo what would otherwise carry over into the next test.
  void TearDown() override {
    kUploadFileEnd();
    kRemoveAllUploadFile();
    kSetPartialFail(FALSE);
    albumsend::SetTransportFactory(nullptr);
  }
  void UseScript() {
    // The factory holds this fixture's address, so it must not stay installed beyond the test;
    // TearDown replaces it with null.
    albumsend::SetTransportFactory(
        [this] { return std::make_unique<ScriptedTransport>(&failing_, &sent_); });
  }
  std::set<std::string> failing_;
  std::vector<std::string> sent_;
};

TEST_F(AlbumsendTest, StatesOfAnUploadComeInOrderAndEndWithTheAlbumAddress) {
  UseScript();
  StatusWindow w;
  w.album = "Holidays";
  kAddFileToUpload("/pictures/a.jpg", FALSE, "");
  kUploadFileStart(w.GetSafeHwnd(), "https://albums.example/ann", "ann", "secret", "0123", 0);
  ASSERT_TRUE(w.WaitForEnd());
  // The transport reports 0 of 10 and then 10 of 10. The file is announced between progress
  // states, which is why 3 appears on both sides of 8.
  EXPECT_EQ(w.Sequence(), (std::vector<WPARAM>{5, 2, 3, 8, 3, 1}));
  EXPECT_EQ(w.states.front().datum, 1);
  EXPECT_EQ(w.states.back().text, "https://albums.example/ann/Holidays");
  EXPECT_EQ(w.SentFiles(), (std::vector<std::string>{"a.jpg"}));
  ASSERT_EQ(kGetAlbumCount(), 2);
  char name[UPLOAD_ALBUM_CHARS];
  ASSERT_TRUE(kGetAlbumName(1, name));
  EXPECT_STREQ(name, "Garden");
  // With two albums the valid indexes are 0 and 1, so 2 is the first one that must be refused.
  EXPECT_FALSE(kGetAlbumName(2, name));
  EXPECT_FALSE(kIsPartialFail());
  // The last progress before the end is the whole.
  EXPECT_EQ(w.states[w.states.size() - 2].datum, 100);
}

TEST_F(AlbumsendTest, RefusedLoginAndAddressesOfOtherKindsEndTheSession) {
  UseScript();
  {
    StatusWindow w;
    kUploadFileStart(w.GetSafeHwnd(), "https://albums.example/ann", "ann", "wrong", "", 0);
    ASSERT_TRUE(w.WaitForEnd());
    EXPECT_EQ(w.Sequence(), (std::vector<WPARAM>{5}));
    EXPECT_EQ(w.states[0].datum, -1);
  }
  // The user and password are the accepted ones here, so only the address can be the cause. State
  // 6 arrives alone: no login state comes before it.
  for (const char* address : {"file:///etc/", "smb://host/share", "albums.example", "javascript:alert(1)"}) {
    StatusWindow w;
    kUploadFileStart(w.GetSafeHwnd(), address, "ann", "secret", "", 0);
    ASSERT_TRUE(w.WaitForEnd()) << address;
    EXPECT_EQ(w.Sequence(), (std::vector<WPARAM>{6})) << address;
  }
  // The scheme is recognised whatever the case of its letters.
  EXPECT_TRUE(albumsend::IsAcceptedAddress("FTPS://host/"));
}

TEST_F(AlbumsendTest, APartialFailureSendsOnlyTheFailedFilesAgain) {
  UseScript();
  failing_ = {"b.jpg"};
  StatusWindow w;
  for (const char* p : {"/p/a.jpg", "/p/b.jpg", "/p/c.jpg"}) kAddFileToUpload(p, FALSE, "");
  kUploadFileStart(w.GetSafeHwnd(), "https://albums.example/ann", "ann", "secret", "", 0);
  ASSERT_TRUE(w.WaitForEnd());
  EXPECT_TRUE(kIsPartialFail());
  std::vector<int> statuses;
  for (int i = 0; i < kGetUploadFileCount(); ++i) {
    char path[UPLOAD_PATH_CHARS];
    // The start value is none of the expected ones, so a call that succeeds without writing the
    // status would be noticed.
    int status = -2;
    ASSERT_TRUE(kGetUploadStatus(i, path, &status));
    statuses.push_back(status);
  }
  // Status 1 stands for a sent file and 0 for a failed one. The failure of the second did not keep
  // the third from being sent.
  EXPECT_EQ(statuses, (std::vector<int>{1, 0, 1}));

  kRemoveSucessUploadFile();
  ASSERT_EQ(kGetUploadFileCount(), 1);
  // The first session left all three names here, the failed one included. Both records are emptied
  // so that the checks and the wait below see the second session alone.
  sent_.clear();
  w.states.clear();
  kUploadFileStart(w.GetSafeHwnd(), "https://albums.example/ann", "ann", "secret", "", 0);
  ASSERT_TRUE(w.WaitForEnd());
  EXPECT_EQ(sent_, (std::vector<std::string>{"b.jpg"}));
  EXPECT_FALSE(kIsPartialFail());
}

// A transfer that would never end stops when asked, and the session can
// end at once.
TEST_F(AlbumsendTest, StoppingAbortsARunningTransfer) {
  class Endless : public albumsend::Transport {
   public:
    albumsend::LoginResult Login(const std::string&, const std::string&, const std::string&) override {
      return albumsend::LoginResult::Ok;
    }
    std::vector<std::string> Albums() override { return {}; }
    bool OpenAlbum(const std::string&, std::string& address) override {
      address = "https://albums.example/";
      return true;
    }
    bool Send(const std::string&, const std::string&, const std::function<bool(int64_t, int64_t)>& progress) override {
      for (int64_t sent = 0;; ++sent) {
        // A false answer from the progress call is the only way out of this loop. The count wraps
        // from 99 to 0, so the transfer never reports itself complete.
        if (!progress(sent % 100, 100)) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
  };
  albumsend::SetTransportFactory([] { return std::make_unique<Endless>(); });
  StatusWindow w;
  kAddFileToUpload("/p/a.jpg", FALSE, "");
  kUploadFileStart(w.GetSafeHwnd(), "https://albums.example/", "ann", "secret", "", 0);
  // Waits until a file has been announced, so that the stop comes in the middle of the upload and
  // not before it.
  ASSERT_TRUE(platform::ui::RunModalLoop(
      [&] {
        for (const auto& s : w.states)
          if (s.state == UPLOAD_STATE_FILE) return true;
        return false;
      },
      static_cast<int>(vmbtest::kBusyMachineLimitMs)));
  // The send never ends by itself: a stop that waited for it would not end.
  ASSERT_TRUE(vmbtest::EndsWithin(vmbtest::kBusyMachineLimit, [] { kUploadFileStop(); }, {}))
      << "the stop waited for the endless send";
  kUploadFileEnd();
  // Nothing of the stopped session arrives any more.
  const size_t seen = w.states.size();
  // The condition never holds, so this pumps messages for the full 100 ms. A state still queued
  // from the stopped session would be delivered now and change the count.
  platform::ui::RunModalLoop([] { return false; }, 100);
  EXPECT_EQ(w.states.size(), seen);
  char path[UPLOAD_PATH_CHARS];
  int status = 5;
  ASSERT_TRUE(kGetUploadStatus(0, path, &status));
  // A file whose transfer was stopped is neither sent nor failed: its status is -1, not 1 or 0.
  EXPECT_EQ(status, -1);
}

// ---- real servers ----

std::string Shell(const std::string& command) {
  // Collects standard output only and drops the exit status. A command that cannot be started
  // gives an empty string, which the caller's comparison then rejects.
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    pclose(p);
  }
  return out;
}

int FreePort() {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The port in the address is still 0, which lets the system pick an unused one; getsockname then
  // reads back which. The socket is closed before returning so that the server can bind the port
  // itself.
  bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  close(s);
  return ntohs(a.sin_port);
}

::testing::AssertionResult WaitForPort(int port) {
  return vmbtest::WaitUntil(
      [port] {
        // Each try uses a new socket, because one whose connect has failed cannot be relied on for
        // another attempt.
        const int s = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<uint16_t>(port));
        const bool ok = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        close(s);
        if (!ok) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return ok;
      },
      "the server on port " + std::to_string(port));
}

// A server process of the test's own, ended with the test.
class Server {
 public:
  Server(const std::vector<std::string>& argv, int port) : port_(port) {
    pid_ = fork();
    if (pid_ == 0) {
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      dup2(null, 2);
      std::vector<char*> args;
      for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      // execv needs a null pointer after the last argument. The pointers refer to the strings in
      // argv, which live until the process image is replaced.
      args.push_back(nullptr);
      execv(args[0], args.data());
      // Reached only when execv fails. Leaving by _exit keeps the child from running the exit
      // handlers it inherited from the test process.
      _exit(127);
    }
    up_ = pid_ > 0 && WaitForPort(port_);
  }
  ~Server() {
    // After a failed fork pid_ is -1, and kill with -1 would signal every process the user may
    // signal. The wait reaps the child, so the server is gone before the test goes on.
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  bool up() const { return up_; }

 private:
  int port_;
  pid_t pid_ = -1;
  bool up_ = false;
};

std::map<std::string, uintmax_t> Sizes(const fs::path& dir) {
  std::map<std::string, uintmax_t> out;
  // An album directory that was never created counts as empty, so the comparison fails in the
  // ordinary way instead of the iterator throwing.
  if (!fs::exists(dir)) return out;
  for (const auto& e : fs::directory_iterator(dir))
    // Pictures only: descriptions' side files are checked on their own.
    if (e.is_regular_file() && e.path().extension() != ".txt") out[e.path().filename().string()] = e.file_size();
  return out;
}

struct Pictures {
  fs::path dir = vmbtest::MakeScratchDir("pictures");
  std::vector<std::string> paths;
  Pictures() {
    // The sizes come out as 1000, 7003 and 49024 bytes. As they all differ, comparing names and
    // sizes also catches contents stored under the wrong name.
    int size = 1000;
    for (const char* name : {"one.jpg", "two photo.jpg", "three.png"}) {
      vmbtest::WriteFile(dir / name, std::string(static_cast<size_t>(size), 'x'));
      paths.push_back((dir / name).string());
      size = size * 7 + 3;
    }
  }
  std::map<std::string, uintmax_t> Expected() const { return Sizes(dir); }
};

void RunUpload(StatusWindow& w, const std::string& server, const char* password) {
  kUploadFileStart(w.GetSafeHwnd(), server.c_str(), "ann", password, "", 0);
  // A fatal assertion leaves only this function; the caller carries on with its own checks.
  ASSERT_TRUE(w.WaitForEnd());
}

// A description with markup, quotes and text beyond ASCII.
constexpr char kDescription[] = "Ann & Bob <at the \"lake\">, caf\xc3\xa9 'Z\xc3\xbcrich'";

// The server checks: every file arrives whole, a wrong password is refused,
// and after a failed file only that file goes again.
void CheckServer(const std::string& server, const fs::path& albumDir) {
  Pictures pictures;
  // Only the first picture gets a description, which the callers look for on the server
  // afterwards. The list is filled once and serves the refused session as well as the first
  // accepted one.
  for (const auto& p : pictures.paths) kAddFileToUpload(p.c_str(), FALSE, p == pictures.paths[0] ? kDescription : "");
  {
    StatusWindow w;
    RunUpload(w, server, "wrong");
    EXPECT_EQ(w.Sequence(), (std::vector<WPARAM>{5}));
    EXPECT_EQ(w.states[0].datum, -1);
  }
  // The second picture cannot be read at the first try.
  const std::string missing = pictures.paths[1] + ".away";
  fs::rename(pictures.paths[1], missing);
  StatusWindow w;
  w.album = "Trip";
  RunUpload(w, server, "secret");
  ASSERT_EQ(w.Sequence().back(), UPLOAD_STATE_ENDED);
  EXPECT_TRUE(kIsPartialFail());
  EXPECT_EQ(Sizes(albumDir).size(), 2u);
  const auto firstTime = fs::last_write_time(albumDir / "one.jpg");

  fs::rename(missing, pictures.paths[1]);
  kRemoveSucessUploadFile();
  w.states.clear();
  // Lets the clock move on, so that sending "one.jpg" again would give it a later write time than
  // the one noted above.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  RunUpload(w, server, "secret");
  EXPECT_EQ(w.SentFiles(), (std::vector<std::string>{"two photo.jpg"}));
  EXPECT_FALSE(kIsPartialFail());
  EXPECT_EQ(Sizes(albumDir), pictures.Expected());
  EXPECT_EQ(fs::last_write_time(albumDir / "one.jpg"), firstTime);
  // The album is now listed.
  bool listed = false;
  char name[UPLOAD_ALBUM_CHARS];
  for (int i = 0; i < kGetAlbumCount(); ++i)
    if (kGetAlbumName(i, name) && std::string(name) == "Trip") listed = true;
  EXPECT_TRUE(listed);
}

TEST_F(AlbumsendTest, UploadsToAWebDavServer) {
  if (!fs::exists("/usr/sbin/lighttpd") || !fs::exists("/usr/lib/lighttpd/mod_webdav.so"))
    GTEST_SKIP() << "lighttpd with WebDAV is not installed";
  const fs::path root = vmbtest::MakeScratchDir("webdav");
  const fs::path docs = root / "albums";
  // The user's directory must exist because the address points into it. The album directory "Trip"
  // is not made here; the upload has to create it.
  fs::create_directories(docs / "ann");
  const int port = FreePort();
  vmbtest::WriteFile(root / "users", "ann:secret\n");
  vmbtest::WriteFile(root / "lighttpd.conf",
                     "server.document-root = \"" + docs.string() + "\"\n" +
                         "server.port = " + std::to_string(port) + "\n" +
                         "server.bind = \"127.0.0.1\"\n"
                         "server.errorlog = \"" + (root / "error.log").string() + "\"\n" +
                         "server.modules = (\"mod_auth\", \"mod_authn_file\", \"mod_webdav\")\n"
                         "webdav.activate = \"enable\"\n"
                         "webdav.is-readonly = \"disable\"\n"
                         "webdav.sqlite-db-name = \"" + (root / "props.db").string() + "\"\n" +
                         "auth.backend = \"plain\"\n"
                         "auth.backend.plain.userfile = \"" + (root / "users").string() + "\"\n" +
                         "auth.require = ( \"/\" => ( \"method\" => \"basic\", \"realm\" => \"albums\", "
                         "\"require\" => \"valid-user\" ) )\n");
  // The option -D keeps lighttpd in the foreground. Otherwise it would detach, and the process
  // ended by the destructor would not be the server.
  Server server({"/usr/sbin/lighttpd", "-D", "-f", (root / "lighttpd.conf").string()}, port);
  ASSERT_TRUE(server.up());
  const std::string address = "http://127.0.0.1:" + std::to_string(port) + "/ann";
  CheckServer(address, docs / "ann" / "Trip");
  // The first picture's description is kept as its property, read back as
  // the text it was.
  const std::string answer = Shell(
      "curl -s -u ann:secret -X PROPFIND -H 'Depth: 0' -H 'Content-Type: application/xml' --data '<?xml version=\"1.0\"?><D:propfind xmlns:D=\"DAV:\">"
      "<D:prop><dc:description xmlns:dc=\"http://purl.org/dc/elements/1.1/\"/></D:prop></D:propfind>' " +
      address + "/Trip/one.jpg | xmllint --xpath \"string(//*[local-name()='description'])\" -");
  // Cuts the line end that xmllint adds. When nothing but line ends came back, the search gives
  // npos, and npos + 1 wraps to 0, leaving an empty string.
  EXPECT_EQ(answer.substr(0, answer.find_last_not_of('\n') + 1), kDescription);
}

TEST_F(AlbumsendTest, UploadsToAnFtpServer) {
  if (std::system("/usr/bin/python3 -c 'import pyftpdlib' 2>/dev/null") != 0)
    GTEST_SKIP() << "pyftpdlib is not installed";
  const fs::path root = vmbtest::MakeScratchDir("ftp");
  fs::create_directories(root / "ann");
  const int port = FreePort();
  vmbtest::WriteFile(root / "server.py",
                     "import sys\n"
                     "from pyftpdlib.authorizers import DummyAuthorizer\n"
                     "from pyftpdlib.handlers import FTPHandler\n"
                     "from pyftpdlib.servers import FTPServer\n"
                     "a = DummyAuthorizer()\n"
                     "a.add_user('ann', 'secret', sys.argv[1], perm='elradfmw')\n"
                     "FTPHandler.authorizer = a\n"
                     "FTPServer(('127.0.0.1', int(sys.argv[2])), FTPHandler).serve_forever()\n");
  // execv does not search the path, hence the full name of the interpreter. The script takes the
  // user's home directory as its first argument and the port as its second.
  Server server({"/usr/bin/python3", (root / "server.py").string(), (root / "ann").string(), std::to_string(port)},
                port);
  ASSERT_TRUE(server.up());
  CheckServer("ftp://127.0.0.1:" + std::to_string(port) + "/", root / "ann" / "Trip");
  // The first picture's description lies beside it; the others have none.
  std::ifstream side(root / "ann" / "Trip" / "one.jpg.txt", std::ios::binary);
  // Reads the whole file as bytes, so even an added line end or a changed encoding would fail the
  // comparison.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(side), {}), kDescription);
  EXPECT_FALSE(fs::exists(root / "ann" / "Trip" / "three.png.txt"));
}

TEST(AlbumsendXml, DescriptionsBecomeXmlCharacterData) {
  // In the second case the two control characters vanish while line feed and tab stay. In the
  // last, a lead byte without its continuation is dropped but the letter after it is kept. The
  // literals there are split because a hex escape takes in every hex digit that follows: "\xc3b"
  // would be one escape.
  struct Case {
    std::string in, out;
  } cases[] = {
      {"a & b < c > d \"e\" 'f'", "a &amp; b &lt; c &gt; d &quot;e&quot; &apos;f&apos;"},
      {"line\nnext\ttab\x01\x1f", "line\nnext\ttab"},
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x93\xb7", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x93\xb7"},
      // Broken, overlong and surrogate sequences, and the two non-characters.
      {"a\xc3" "b\xe9" "c\xc0\xaf" "d\xed\xa0\x80" "e\xef\xbf\xbe" "f", "abcdef"},
  };
  for (const Case& c : cases) EXPECT_EQ(albumsend::XmlText(c.in), c.out) << c.in;
}

}  // namespace
