// Download runs against a site served on 127.0.0.1.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <csignal>
#include <condition_variable>
#include <cstdlib>
#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "TestSite.h"
#include "download/DownloadFiles.h"
#include "download/DownloadRun.h"
#include "testing/BusyMachine.h"
#include "testing/SpecialFiles.h"
#include "testing/TestEnvironment.h"

namespace fs = std::filesystem;
using download::CDownloadRun;
using download::DOWNLOADREQUEST;

namespace {

// The host side of a run without windows: finished requests queue up and the
// test's own thread hands them back, as the progress window would.
class QueueHost : public download::IDownloadHost {
 public:
  // Takes ownership of the request and parks it under m_lock. Nothing is processed here:
  // OnRequestDone runs later, on the thread that calls Pump or PumpOnce.
  void PostRequestDone(std::unique_ptr<DOWNLOADREQUEST> request) override {
    std::lock_guard g(m_lock);
    m_done.push_back(std::move(request));
    m_wake.notify_one();
  }
  // Splits the run's messages. Code 1 carries a pointer to a malloc'ed path, which this host owns
  // and has to free; other codes are kept in ends as (code, value). These lists are not covered by
  // m_lock, so the call belongs on the thread that also reads them.
  void Notify(int code, intptr_t value) override {
    if (code == 1) {
      auto* path = reinterpret_cast<char*>(value);
      saved.emplace_back(path);
      std::free(path);
    } else {
      ends.emplace_back(code, value);
    }
    order.push_back(code);
  }
  // Ids with a case here get a fixed text; the rest come back as "text" plus the number, so a test
  // can find a log entry by its id, such as "text118". Giving one of those ids its own case breaks
  // the tests that search the log for it.
  std::string Text(int id) override {
    switch (id) {
      case 127: return "download.log";
      case 125: return "Download started %s";
      case 132: return "Download ended %s";
      case 128: return "Address: ";
      case 129: return "Level %d  ";
      case 133: return "Cannot write %s";
      default: return "text" + std::to_string(id);
    }
  }
  void ShowWarning(const std::string& text) override { warnings.push_back(text); }
  void SaveSettings() override { ++settingsSaved; }

  // Hands requests back until the run ends (or the busy-machine limit passes).
  void Pump(CDownloadRun& run) {
    // The deadline is looked at between rounds, so a run that never stops makes Pump return and
    // the IsStopped check in the fixture's Run fail, instead of hanging the test program.
    const auto deadline = std::chrono::steady_clock::now() + vmbtest::kBusyMachineLimit;
    while (!run.IsStopped() && std::chrono::steady_clock::now() < deadline) {
      std::unique_ptr<DOWNLOADREQUEST> r;
      {
        std::unique_lock g(m_lock);
        // The predicate covers a request queued before the wait began and a wakeup without cause.
        // The 100 ms cap lets the loop look at IsStopped and the deadline again when no request
        // arrives.
        m_wake.wait_for(g, std::chrono::milliseconds(100), [&] { return !m_done.empty(); });
        if (m_done.empty()) continue;
        r = std::move(m_done.front());
        m_done.pop_front();
      }
      // The inner block has already released m_lock. The mutex is not recursive, so holding it
      // here would deadlock if handling a request led to PostRequestDone on this thread, and would
      // block other threads posting meanwhile.
      run.OnRequestDone(std::move(r));
    }
  }

  // Clears what was recorded so that a second run in the same test starts from nothing. Requests
  // still waiting in m_done are not dropped.
  void Reset() {
    saved.clear();
    ends.clear();
    order.clear();
    warnings.clear();
    settingsSaved = 0;
  }

  // Hands back the requests finished so far.
  void PumpOnce(CDownloadRun& run) {
    // Unlike Pump this never waits. The queue is swapped out under the lock and handled outside
    // it; requests that finish in the meantime stay for the next call.
    std::deque<std::unique_ptr<DOWNLOADREQUEST>> done;
    {
      std::lock_guard g(m_lock);
      done.swap(m_done);
    }
    for (auto& r : done) run.OnRequestDone(std::move(r));
  }

  std::vector<std::string> saved;
  std::vector<std::pair<int, intptr_t>> ends;
  // Every code in order of arrival, the 1s included, so back() shows whether the last message was
  // an end or another saved file.
  std::vector<int> order;
  std::vector<std::string> warnings;
  int settingsSaved = 0;

 private:
  std::mutex m_lock;
  std::condition_variable m_wake;
  // Oldest request first; guarded by m_lock.
  std::deque<std::unique_ptr<DOWNLOADREQUEST>> m_done;
};

// Gives each test a scratch folder and a recording host. The settings live as long as the test, so
// a second Run in one test keeps whatever the first one set unless the test changes it.
class DownloadRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = vmbtest::MakeScratchDir("download");
    settings.folder = folder.string();
  }
  // Runs a download of `address` to its end.
  void Run(const std::string& address) {
    settings.address = address;
    // The run lives only inside this call, so its results are copied to the fixture before it is
    // destroyed.
    CDownloadRun run(settings, host);
    // A start that returns 0 is not pumped; the run then has to count as stopped already, or the
    // next line fails.
    if (run.StartRun()) host.Pump(run);
    // A fatal assertion leaves only this function. The calling test goes on, with progress still
    // holding the values from before.
    ASSERT_TRUE(run.IsStopped());
    filesSaved = run.FilesSaved();
    progress = run.Progress();
  }
  // Lists everything in the folder but the log, without filtering by type, so a leftover temporary
  // file makes the comparisons in the tests fail.
  std::set<std::string> SavedNames() const {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
      if (e.path().filename() != "download.log") names.insert(e.path().filename().string());
    return names;
  }
  // Reads the log as raw bytes, keeping the \r\n line ends that some tests search for. A missing
  // log gives an empty string.
  std::string Log() const {
    std::ifstream in(folder / "download.log", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  fs::path folder;
  download::DownloadSettings settings;
  QueueHost host;
  int filesSaved = 0;
  download::DownloadProgress progress;
};

// The pictures `wget -r -l depth` fetches from the same site.
std::set<std::string> WgetPictures(const std::string& address, int depth) {
  const fs::path dir = vmbtest::MakeScratchDir("wget");
  // The -nd switch puts all files into one folder, as the run does, and robots=off keeps wget from
  // leaving out links. The quotes protect the address from the shell.
  const std::string command = "wget -q -r -l " + std::to_string(depth) + " -e robots=off -nd -P '" + dir.string() +
                              "' '" + address + "' >/dev/null 2>&1";
  // The exit code is not used, since wget reports failure for a single bad link too. If wget is
  // missing, the returned set is empty, which the caller has to check for.
  [[maybe_unused]] const int rc = std::system(command.c_str());
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string ext = e.path().extension().string();
    // Drops the pages. It also drops second copies of a name, which wget stores as x.jpg.1,
    // because their extension is then ".1".
    if (ext == ".jpg" || ext == ".gif") names.insert(e.path().filename().string());
  }
  return names;
}

TEST_F(DownloadRunTest, CrawlsAtDepthOneAndTwoFetchTheFilesWgetFetches) {
  sitetest::TestServer server;
  sitetest::ServeGeneratedSite(server.Server(), 15, 3, 2000);
  server.Start();
  const std::string start = "http://" + server.Host() + "/p0.html";
  std::vector<int> pageRequests;
  for (int depth : {1, 2}) {
    SCOPED_TRACE(depth);
    // Emptying the folder keeps the pictures from depth 1 out of the depth 2 comparison. It
    // removes the log as well, so the log read after the loop is the one from depth 2.
    fs::remove_all(folder);
    fs::create_directories(folder);
    host.Reset();
    settings.depth = depth;
    // The server's request list keeps growing over both rounds, so counting starts from its size
    // before this run.
    const size_t before = server.Requests().size();
    Run(start);
    // Copied before wget is started, because wget asks the same server for pages and would be
    // counted too.
    const auto requests = server.Requests();
    pageRequests.push_back(static_cast<int>(
        std::count_if(requests.begin() + static_cast<long>(before), requests.end(), [](const std::string& p) { return p.ends_with(".html"); })));
    const std::set<std::string> expected = WgetPictures(start, depth);
    // Without this check, a wget that fetched nothing would agree with a run that fetched nothing.
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(SavedNames(), expected);
    ASSERT_EQ(host.ends.size(), 1u);
    EXPECT_EQ(host.ends[0], (std::pair<int, intptr_t>(0, static_cast<intptr_t>(expected.size()))));
    // Every saved file is announced before the end.
    EXPECT_EQ(host.order.back(), 0);
    EXPECT_EQ(host.saved.size(), expected.size());
    EXPECT_EQ(host.settingsSaved, 1);
  }
  // Depth 1 asks for the start page only; depth 2 for p0, p1, p2 and the
  // home link (index.html, which redirects to p0.html), each once.
  EXPECT_EQ(pageRequests, (std::vector<int>{1, 5}));
  const std::string log = Log();
  EXPECT_NE(log.find("Address: " + start + "\r\n"), std::string::npos);
  const std::string line = download::FormatLogLine(0, server.Host() + "/img/p0_0.jpg", "Level 1  ", "text117\r\n");
  // The first three characters of the formatted line are left out, so the match does not depend on
  // what the run wrote there.
  EXPECT_NE(log.find(line.substr(3)), std::string::npos);
  EXPECT_NE(log.find("text119\r\n"), std::string::npos);
}

TEST_F(DownloadRunTest, FirstPageErrorsEndTheRunWithTheirCodes) {
  sitetest::TestServer server;
  for (int status : {401, 404, 500, 503})
    server.Server().Get("/s" + std::to_string(status) + ".html",
                        [status](const httplib::Request&, httplib::Response& res) { res.status = status; });
  server.Start();
  // Pairs of HTTP status and the end code expected for it. 500 and 503 share code 4.
  const std::pair<int, int> cases[] = {{401, 2}, {404, 6}, {500, 4}, {503, 4}};
  for (auto [status, code] : cases) {
    host.Reset();
    Run("http://" + server.Host() + "/s" + std::to_string(status) + ".html");
    // Compares the whole list, so a second end message would fail as well. The value is 0 because
    // no file was handled.
    EXPECT_EQ(host.ends, (std::vector<std::pair<int, intptr_t>>{{code, 0}})) << status;
  }
  // Nothing answers on a closed port: the page fails four times and the run
  // ends without any page.
  host.Reset();
  // Finds a port nobody listens on: binding to port 0 lets the system choose a free one,
  // getsockname reads its number, and close gives it up again.
  const int closedPort = [] {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return static_cast<int>(ntohs(a.sin_port));
  }();
  Run("http://127.0.0.1:" + std::to_string(closedPort) + "/");
  // A server that cannot be reached ends with code 4, the same as the 5xx answers above.
  EXPECT_EQ(host.ends, (std::vector<std::pair<int, intptr_t>>{{4, 0}}));
  EXPECT_NE(Log().find("text109"), std::string::npos);
}

TEST_F(DownloadRunTest, LaterErrorsAreCountedAndTheRunGoesOn) {
  sitetest::TestServer server;
  server.Server().Get("/", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("<img src=\"gone.jpg\"><img src=\"ok.jpg\"><img src=\"big.jpg\"><img src=\"a.php\">", "text/html");
  });
  server.Server().Get("/gone.jpg", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
  server.Server().Get("/ok.jpg", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(std::string(5000, 'k'), "image/jpeg");
  });
  server.Server().Get("/big.jpg", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(std::string(20000, 'b'), "image/jpeg");
  });
  server.Start();
  // With rule 2 and 10 KB, ok.jpg at 5000 bytes is kept and big.jpg at 20000 bytes is skipped.
  settings.sizeRule = 2;
  settings.sizeKB = 10;
  Run("http://" + server.Host() + "/");
  EXPECT_EQ(SavedNames(), std::set<std::string>{"ok.jpg"});
  EXPECT_EQ(progress.filesFailed, 1);
  EXPECT_EQ(progress.filesSkipped, 1);
  // The value counts more than saved files: one saved (ok.jpg), one failed (gone.jpg) and one
  // skipped (big.jpg) make 3. The link to a.php adds to none of them.
  EXPECT_EQ(host.ends, (std::vector<std::pair<int, intptr_t>>{{0, 3}}));
  EXPECT_NE(Log().find("text106"), std::string::npos);
  EXPECT_NE(Log().find("text107"), std::string::npos);
}

TEST_F(DownloadRunTest, ChunkedAndLargeBodiesArriveWhole) {
  sitetest::TestServer server;
  // 3145745 bytes. The 17 extra bytes keep the size from being a multiple of a power-of-two
  // buffer, so a last, partly filled read has to be written too.
  const std::string large = sitetest::PictureBody("large", 3 * 1024 * 1024 + 17);
  const std::string chunked = sitetest::PictureBody("chunked", 60000);
  server.Server().Get("/", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("<img src=\"large.jpg\"><img src=\"chunked.png\"><img src=\"empty.gif\">", "text/html");
  });
  server.Server().Get("/large.jpg", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(large, "image/jpeg");
  });
  server.Server().Get("/chunked.png", [&](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("image/png", [&](size_t offset, httplib::DataSink& sink) {
      // The server calls this again with the number of bytes sent so far, until done() closes the
      // body.
      if (offset >= chunked.size()) {
        sink.done();
        return true;
      }
      // Of the 60000 bytes, eight pieces of 7000 go out first and a last one of 4000. Chunked
      // answers carry no total length, so the client has to find the end from the chunks.
      sink.write(chunked.data() + offset, std::min<size_t>(7000, chunked.size() - offset));
      return true;
    });
  });
  server.Server().Get("/empty.gif", [](const httplib::Request&, httplib::Response& res) { res.set_content("", "image/gif"); });
  server.Start();
  Run("http://" + server.Host() + "/");
  auto read = [&](const char* name) {
    std::ifstream in(folder / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  EXPECT_EQ(read("large.jpg"), large);
  EXPECT_EQ(read("chunked.png"), chunked);
  // An empty body still has to produce a file.
  EXPECT_TRUE(fs::exists(folder / "empty.gif"));
  EXPECT_EQ(SavedNames().size(), 3u);  // no temporary file left behind
}

TEST_F(DownloadRunTest, CredentialsGoOnlyToTheStartOriginAndSamePathsOnOtherServersAreNumbered) {
  sitetest::TestServer other;
  other.Server().Get(R"(/.*)", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("other", "image/jpeg");
  });
  other.Start();
  sitetest::TestServer site;
  const std::string otherHost = other.Host();
  site.Server().Get("/", [&](const httplib::Request& req, httplib::Response& res) {
    // The header the run has to send for the user and password set below; without it even the
    // start page is refused.
    if (req.get_header_value("Authorization") != "Basic YW5uOnB3") {
      res.status = 401;
      return;
    }
    // Three different addresses end in pic.jpg: one on the site itself and two on the other
    // server, which is reached once by its Host() and once as localhost. moved.jpg starts on the
    // site and is redirected away.
    res.set_content("<img src=\"pic.jpg\"><img src=\"moved.jpg\"><img src=\"http://" + otherHost +
                        "/pic.jpg\"><img src=\"http://localhost:" + std::to_string(other.Port()) + "/pic.jpg\">",
                    "text/html");
  });
  site.Server().Get("/pic.jpg", [](const httplib::Request&, httplib::Response& res) { res.set_content("site", "image/jpeg"); });
  site.Server().Get("/moved.jpg", [&](const httplib::Request&, httplib::Response& res) {
    // The first request for moved.jpg goes to the start origin and may carry the credentials; the
    // redirected one goes to another origin and must not.
    res.set_redirect("http://" + otherHost + "/moved.jpg");
  });
  site.Start();
  settings.webUser = "ann";
  settings.webPassword = "pw";
  Run("http://" + site.Host() + "/");
  EXPECT_TRUE(other.Authorizations().empty());
  EXPECT_FALSE(site.Authorizations().empty());
  // The three pic.jpg files take the plain name and the numbers 1 and 2. moved.jpg has no rival
  // and keeps its name, although its content comes from the other server.
  EXPECT_EQ(SavedNames(), (std::set<std::string>{"moved.jpg", "pic.jpg", "pic(1).jpg", "pic(2).jpg"}));

  // Without the password the start page's 401 ends the run.
  host.Reset();
  settings.webPassword = "wrong";
  Run("http://" + site.Host() + "/");
  EXPECT_EQ(host.ends, (std::vector<std::pair<int, intptr_t>>{{2, 0}}));
}

// Files of one name from different folders of one server are all kept: the
// first keeps its name, the later ones get the next free numbers, a file
// there before the run is replaced as a new copy of the first, and the
// counts say what was saved.
TEST_F(DownloadRunTest, SameNamesFromDifferentFoldersOfOneServerAreAllKept) {
  sitetest::TestServer site;
  site.Server().Get("/", [](const httplib::Request&, httplib::Response& res) {
    // The fourth link is itself called x(1).jpg, a name that numbering may already have given to
    // one of the x.jpg files, so the run has to avoid that clash too.
    res.set_content("<img src=\"a/x.jpg\"><img src=\"b/x.jpg\"><img src=\"c/x.jpg\"><img src=\"d/x(1).jpg\">",
                    "text/html");
  });
  site.Server().Get(R"(/(a|b|c|d)/x(\(1\))?\.jpg)", [](const httplib::Request& req, httplib::Response& res) {
    // The body names the folder, so the contents show which files were kept even though the file
    // names do not.
    res.set_content("from " + std::string(req.matches[1]), "image/jpeg");
  });
  site.Start();
  std::ofstream(folder / "x.jpg") << "old";
  settings.depth = 1;
  Run("http://" + site.Host() + "/");

  EXPECT_EQ(host.ends, (std::vector<std::pair<int, intptr_t>>{{0, 4}}));
  EXPECT_EQ(host.saved.size(), 4u);
  EXPECT_EQ(progress.filesFailed, 0);
  // Which folder went under which name depends on the order the files
  // arrive; every one of them is there once, and nothing else.
  const std::set<std::string> names = SavedNames();
  // A multiset, so that one picture saved twice in place of another is noticed. The "old" content
  // must be gone as well.
  std::multiset<std::string> bodies;
  for (const std::string& name : names) bodies.insert(vmbtest::ReadFile(folder / name));
  EXPECT_EQ(names.size(), 4u);
  EXPECT_EQ(names.count("x.jpg"), 1u);
  EXPECT_EQ(bodies, (std::multiset<std::string>{"from a", "from b", "from c", "from d"}));
  std::set<std::string> saved;
  for (const std::string& path : host.saved) saved.insert(fs::path(path).filename().string());
  // The paths announced through Notify have to be the final, numbered names found on disk.
  EXPECT_EQ(saved, names);
}

TEST_F(DownloadRunTest, AProxyGetsItsOwnCredentialsAnd407EndsTheRun) {
  sitetest::TestServer proxy;
  std::vector<std::string> seen;
  // The handler runs on the server's threads, which may answer several requests at once, so
  // additions to seen are locked.
  std::mutex seenLock;
  proxy.Server().Get(R"(.*)", [&](const httplib::Request& req, httplib::Response& res) {
    {
      std::lock_guard g(seenLock);
      seen.push_back(req.path);
    }
    if (req.get_header_value("Proxy-Authorization") != "Basic cHg6cHB3") {
      res.status = 407;
      res.set_header("Proxy-Authenticate", "Basic realm=\"p\"");
      return;
    }
    if (req.path.ends_with(".jpg")) {
      res.set_content("via proxy", "image/jpeg");
    } else {
      res.set_content("<img src=\"a.jpg\">", "text/html");
    }
  });
  proxy.Start();
  settings.proxyAddress = "127.0.0.1";
  settings.proxyPort = std::to_string(proxy.Port());
  settings.proxyUser = "px";
  settings.proxyPassword = "ppw";
  // Names under .invalid never resolve, so this run can succeed only if the proxy, not the client,
  // deals with the host name.
  Run("http://site.invalid/start.html");
  EXPECT_EQ(SavedNames(), std::set<std::string>{"a.jpg"});
  ASSERT_FALSE(seen.empty());
  // A proxy is sent the full address in the request line, where an ordinary server gets the path
  // alone.
  EXPECT_EQ(seen.front(), "http://site.invalid/start.html");

  host.Reset();
  settings.proxyPassword = "bad";
  Run("http://site.invalid/start.html");
  // A 407 from the proxy has its own end code, 3, apart from the 2 for a 401 from a site.
  EXPECT_EQ(host.ends, (std::vector<std::pair<int, intptr_t>>{{3, 0}}));
}

TEST_F(DownloadRunTest, ExistingFilesAreSkippedOrFetchedOnlyWhenNotOlder) {
  sitetest::TestServer server;
  server.Server().Get("/", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("<img src=\"old.jpg\"><img src=\"same.jpg\"><img src=\"new.jpg\">", "text/html");
  });
  server.Server().Get(R"(/(.*)\.jpg)", [](const httplib::Request& req, httplib::Response& res) {
    res.set_header("Last-Modified", "Wed, 01 Jan 2020 00:00:00 GMT");
    res.set_content("server " + std::string(req.matches[1]), "image/jpeg");
  });
  server.Start();
  const std::time_t served = 1577836800;  // 2020-01-01
  // The file clock may count from another starting point than time_t, so the wanted time is set as
  // a distance from now. The fraction of the current second stays in the result, so same.jpg can
  // lie just after the served time and equals it only in whole seconds.
  auto put = [&](const char* name, std::time_t when) {
    std::ofstream(folder / name) << "local";
    fs::last_write_time(folder / name, fs::file_time_type::clock::now() +
                                           std::chrono::seconds(when - std::time(nullptr)));
  };
  auto content = [&](const char* name) {
    std::ifstream in(folder / name);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  put("old.jpg", served + 3600);  // the local copy is newer: skipped
  put("same.jpg", served);        // equal: downloaded again
  // Check 1 compares the times of the two copies. new.jpg has no local copy and is simply fetched.
  settings.fileCheck = 1;
  Run("http://" + server.Host() + "/");
  EXPECT_EQ(content("old.jpg"), "local");
  EXPECT_EQ(content("same.jpg"), "server same");
  EXPECT_EQ(content("new.jpg"), "server new");
  EXPECT_NE(Log().find("text108"), std::string::npos);

  host.Reset();
  settings.fileCheck = 2;
  // With check 2, a file that exists is not even asked for, whatever its age. Removing new.jpg
  // leaves one picture to fetch.
  fs::remove(folder / "new.jpg");
  const size_t before = server.Requests().size();
  Run("http://" + server.Host() + "/");
  EXPECT_EQ(server.Requests().size(), before + 2);  // the page and new.jpg
  EXPECT_EQ(content("old.jpg"), "local");
  EXPECT_NE(Log().find("text130"), std::string::npos);
}

TEST_F(DownloadRunTest, AFileThatCannotBeWrittenEndsTheRunAndSaysSo) {
  sitetest::TestServer server;
  server.Server().Get("/", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("<img src=\"big.jpg\">", "text/html");
  });
  server.Server().Get("/big.jpg", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(std::string(200000, 'b'), "image/jpeg");
  });
  server.Start();
  // A full disk, as the process's file size limit.
  rlimit old{};
  ::getrlimit(RLIMIT_FSIZE, &old);
  // Writing past the limit raises SIGXFSZ, which by default ends the process. When it is ignored,
  // the write fails with an error that the run can handle.
  const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  // Less than the 200000 bytes of big.jpg, but room enough for the log. Only the soft limit is
  // lowered, so it can be raised again without privileges. It holds for the whole process, which
  // is why it is put back right after the run.
  small.rlim_cur = 50000;
  ::setrlimit(RLIMIT_FSIZE, &small);
  Run("http://" + server.Host() + "/");
  ::setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldSignal);
  // The run ends with code 0 and a count of 0; the failure shows in the warning and the log, not
  // in the code.
  EXPECT_EQ(host.ends, (std::vector<std::pair<int, intptr_t>>{{0, 0}}));
  ASSERT_EQ(host.warnings.size(), 1u);
  EXPECT_EQ(host.warnings[0], "Cannot write /big.jpg");
  EXPECT_TRUE(host.saved.empty());
  EXPECT_TRUE(SavedNames().empty());  // the partial file is gone
  EXPECT_NE(Log().find("text118"), std::string::npos);
}

// Streams `unit` again and again, counting what it sends, until the client
// goes away or `bound` bytes have gone out.
void ServeEndless(httplib::Response& res, const char* type, std::string head, std::string unit,
                  std::atomic<long long>& sent, long long bound) {
  // The provider is called after this function has returned, so it owns head and unit. It holds
  // only a reference to sent, so the caller's counter has to outlive the transfer.
  res.set_chunked_content_provider(type, [head = std::move(head), unit = std::move(unit), &sent, bound](
                                             size_t offset, httplib::DataSink& sink) {
    if (sent >= bound) {
      sink.done();
      return true;
    }
    // The head goes out once, as the first piece. When it is empty, the stream begins with unit,
    // since an empty piece would carry nothing.
    const std::string& part = offset == 0 && !head.empty() ? head : unit;
    // A failed write means the client has gone; returning false ends the transfer. Only pieces
    // that were written are counted, though some of those may still sit in socket buffers, unread.
    if (!sink.write(part.data(), part.size())) return false;
    sent += static_cast<long long>(part.size());
    return true;
  });
}

TEST_F(DownloadRunTest, ANeverEndingPageIsCutAndAFileStopsAtItsLimitWithTheReasonLogged) {
  // Gives the streams an end, so a client that never cuts them off fails the test instead of
  // running on.
  constexpr long long kBound = 96LL * 1024 * 1024;  // what the server sends at most
  // Both counters are declared before the server, so they are destroyed after it and stay valid
  // for handlers still sending.
  std::atomic<long long> pageSent{0};
  std::atomic<long long> fileSent{0};
  sitetest::TestServer server;
  server.Server().Get("/", [&](const httplib::Request&, httplib::Response& res) {
    ServeEndless(res, "text/html", "<html><img src=\"a.jpg\"><img src=\"endless.jpg\"><img src=\"announced.jpg\">",
                 "<p>" + std::string(65536, 'w') + "</p>\n", pageSent, kBound);
  });
  server.Server().Get("/endless.jpg", [&](const httplib::Request&, httplib::Response& res) {
    ServeEndless(res, "image/jpeg", {}, std::string(65536, 'e'), fileSent, kBound);
  });
  server.Server().Get("/announced.jpg", [](const httplib::Request&, httplib::Response& res) {
    // One byte above the 1 MB limit. This body is sent with its length in the header, while
    // endless.jpg gives none, so the two reach the limit in different ways.
    res.set_content(std::string(1024 * 1024 + 1, 'n'), "image/jpeg");
  });
  server.Server().Get("/a.jpg", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("small", "image/jpeg");
  });
  server.Start();
  settings.maxFileMB = 1;
  Run("http://" + server.Host() + "/");

  // The links at the start of the page are followed; the endless file and
  // the one announced above the limit are not saved, and nothing temporary
  // is left.
  EXPECT_EQ(SavedNames(), std::set<std::string>{"a.jpg"});
  // One file saved and two skipped make 3.
  EXPECT_EQ(host.ends, (std::vector<std::pair<int, intptr_t>>{{0, 3}}));
  EXPECT_EQ(progress.pagesFetched, 1);
  EXPECT_EQ(progress.filesSkipped, 2);
  // Both transfers stopped near their limits (the sockets' buffers aside),
  // far below what the server would have sent.
  EXPECT_LT(pageSent.load(), 24LL * 1024 * 1024);
  EXPECT_LT(fileSent.load(), 24LL * 1024 * 1024);
  const std::string log = Log();
  const std::string page = server.Host() + "/";
  EXPECT_NE(log.find(download::FormatLogLine(0, page, "Level 1  ", "text135")), std::string::npos) << log;
  // The address is padded with spaces to 60 columns before the level. With a host of 15
  // characters, "/endless.jpg" adds 12 and 33 spaces follow.
  for (const char* name : {"/endless.jpg", "/announced.jpg"})
    EXPECT_NE(log.find(server.Host() + name + std::string(60 - server.Host().size() - std::strlen(name), ' ') +
                       "Level 1  text136\r\n"),
              std::string::npos)
        << name;
}

TEST_F(DownloadRunTest, LinksToOneFileThroughDotSegmentsAreFetchedAndCountedOnce) {
  sitetest::TestServer server;
  server.Server().Get("/a/b/index.html", [](const httplib::Request&, httplib::Response& res) {
    // The first four pictures are spellings of one address, /a/pics/p.jpg, and both "me" links
    // lead back to this page.
    res.set_content(
        "<img src=\"../pics/p.jpg\"><img src=\"../../a/pics/p.jpg\"><img src=\"./../pics/./p.jpg\">"
        "<img src=\"/a/b/../pics/p.jpg\"><img src=\"q.jpg\"><a href=\"./index.html\">me</a>"
        "<a href=\"../b/index.html\">me</a><a href=\"../other.html\">other</a>",
        "text/html");
  });
  server.Server().Get("/a/other.html", [](const httplib::Request&, httplib::Response& res) {
    // Seen from /a/, these are again /a/pics/p.jpg and /a/b/q.jpg, so links already taken from one
    // page have to be recognised on another.
    res.set_content("<img src=\"pics/p.jpg\"><img src=\"b/../b/q.jpg\">", "text/html");
  });
  server.Server().Get(R"(/a/(pics/p|b/q)\.jpg)", [](const httplib::Request& req, httplib::Response& res) {
    res.set_content("picture " + std::string(req.matches[1]), "image/jpeg");
  });
  server.Start();
  // Depth 1 would fetch the start page alone; other.html needs the second level.
  settings.depth = 2;
  Run("http://" + server.Host() + "/a/b/index.html");

  EXPECT_EQ(SavedNames(), (std::set<std::string>{"p.jpg", "q.jpg"}));
  // Seven picture links on the two pages come down to two files.
  EXPECT_EQ(host.ends, (std::vector<std::pair<int, intptr_t>>{{0, 2}}));
  EXPECT_EQ(host.saved.size(), 2u);
  EXPECT_EQ(progress.filesFailed, 0);
  const auto requests = server.Requests();
  // A multiset keeps repeats, so asking twice for one address would show here.
  EXPECT_EQ(std::multiset<std::string>(requests.begin(), requests.end()),
            (std::multiset<std::string>{"/a/b/index.html", "/a/other.html", "/a/pics/p.jpg", "/a/b/q.jpg"}));
  // The log names each file once, by its one address.
  const std::string log = Log();
  EXPECT_EQ(log.find(".."), std::string::npos) << log;
  EXPECT_NE(log.find(server.Host() + "/a/pics/p.jpg "), std::string::npos) << log;
}

TEST_F(DownloadRunTest, StoppingMidRunEndsQuicklyAndLeavesNoTemporaryFiles) {
  std::atomic<int> chunks{0};
  sitetest::TestServer server;
  server.Server().Get("/", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("<img src=\"slow1.jpg\"><img src=\"slow2.jpg\">", "text/html");
  });
  server.Server().Get(R"(/slow\d\.jpg)", [&chunks](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("image/jpeg", [&chunks](size_t offset, httplib::DataSink& sink) {
      // 1000 bytes every 50 ms is about 20000 bytes a second, so reaching 10,000,000 bytes takes
      // more than eight minutes.
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      if (offset > 10'000'000) return false;
      sink.write(std::string(1000, 's').data(), 1000);
      ++chunks;
      return true;
    });
  });
  server.Start();
  settings.address = "http://" + server.Host() + "/";
  // Built here and not through Run, which would pump to the end and leave no chance to stop in
  // between.
  CDownloadRun run(settings, host);
  ASSERT_EQ(run.StartRun(), 1);
  // The page arrives; the pictures start and keep streaming.
  ASSERT_TRUE(vmbtest::WaitUntil(
      [&] {
        // The page's links are followed only after its finished request is handed back, so the
        // wait has to pump as well as look.
        host.PumpOnce(run);
        return run.Progress().pagesFetched > 0 && chunks > 0;
      },
      "the pictures streaming"));
  // Their streams would go on for minutes: a stop that waited for them would
  // not end within the guard.
  ASSERT_TRUE(vmbtest::EndsWithin(vmbtest::kBusyMachineLimit, [&] { run.StopByUser(); }, {}))
      << "the stop waited for the downloads";
  // The end is reported by the time StopByUser returns, without further pumping, and the two
  // unfinished pictures are not counted.
  EXPECT_EQ(host.ends, (std::vector<std::pair<int, intptr_t>>{{0, 0}}));
  EXPECT_TRUE(SavedNames().empty());
  EXPECT_NE(Log().find("text118"), std::string::npos);
}

}  // namespace
