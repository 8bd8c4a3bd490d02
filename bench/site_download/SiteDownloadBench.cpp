// A crawl of a generated site served on 127.0.0.1 (pages in a tree, each
// with its pictures, and one large file streamed in chunks), timed with its
// peak memory, beside `wget -r` fetching the same site to the same depth,
// each into a fresh folder, in rounds that alternate the sides on the same
// cores: each side's time (min / median / max) with the cores it kept busy,
// and the rounds' ratio of our time over wget's. The server runs in a child
// process so that each side's peak memory is its own (ours: the largest of
// this process over the rounds).
//
//   site_download_bench [pages=100] [pictures per page=3] [large file MB=20] [rounds=5]
//
// Target (1000 3 200): no slower than wget, peak memory under 64 MB.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <thread>
#include <mutex>
#include <spawn.h>
#include <string>

#include "TestSite.h"
#include "bench/BenchCommon.h"
#include "download/DownloadRun.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

class BenchHost : public download::IDownloadHost {
 public:
  void PostRequestDone(std::unique_ptr<download::DOWNLOADREQUEST> r) override {
    std::lock_guard g(m_lock);
    m_done.push_back(std::move(r));
    m_wake.notify_one();
  }
  void Notify(int code, intptr_t value) override {
    if (code == 1) {
      std::free(reinterpret_cast<void*>(value));
      ++saved;
    } else {
      endCode = code;
    }
  }
  std::string Text(int id) override { return id == 127 ? "download.log" : "%s"; }
  void Pump(download::CDownloadRun& run) {
    while (!run.IsStopped()) {
      std::unique_ptr<download::DOWNLOADREQUEST> r;
      {
        std::unique_lock g(m_lock);
        m_wake.wait(g, [&] { return !m_done.empty(); });
        r = std::move(m_done.front());
        m_done.pop_front();
      }
      run.OnRequestDone(std::move(r));
    }
  }
  int saved = 0;
  int endCode = -1;

 private:
  std::mutex m_lock;
  std::condition_variable m_wake;
  std::deque<std::unique_ptr<download::DOWNLOADREQUEST>> m_done;
};

// Serves the site until killed; writes its port to `portPipe`.
[[noreturn]] void Serve(int pages, int pictures, long largeMB, int portPipe) {
  sitetest::TestServer server;
  sitetest::ServeGeneratedSite(server.Server(), pages, pictures, 20000, "<img src=\"big/large.jpg\">");
  const size_t total = static_cast<size_t>(largeMB) * 1024 * 1024;
  server.Server().Get("/big/large.jpg", [total](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("image/jpeg", [total](size_t offset, httplib::DataSink& sink) {
      static const std::string block(64 * 1024, 'L');
      if (offset >= total) {
        sink.done();
        return true;
      }
      sink.write(block.data(), std::min(block.size(), total - offset));
      return true;
    });
  });
  server.Start();
  const int port = server.Port();
  [[maybe_unused]] const ssize_t n = ::write(portPipe, &port, sizeof port);
  ::close(portPipe);
  for (;;) ::pause();
}

// Runs wget to the same depth; its peak memory (KB).
bool Wget(const std::string& address, int depth, const fs::path& dir, long& peakKB) {
  const std::string level = std::to_string(depth);
  const std::string folder = dir.string();
  std::vector<std::string> args = {"wget", "-q", "-r", "-l", level, "-nd", "-e", "robots=off", "-P", folder, address};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (::posix_spawnp(&pid, "wget", nullptr, nullptr, argv.data(), environ) != 0) return false;
  // The child's own high-water mark, read while it runs: the resource usage
  // that wait reports would start from ours (the spawn shares our memory
  // until wget is loaded).
  peakKB = 0;
  int status = 0;
  for (;;) {
    peakKB = std::max(peakKB, vmbbench::StatusKb("VmHWM:", pid));
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (done < 0) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  const int pages = argc > 1 ? std::atoi(argv[1]) : 100;
  const int pictures = argc > 2 ? std::atoi(argv[2]) : 3;
  const long largeMB = argc > 3 ? std::atol(argv[3]) : 20;
  int depth = 0;  // the levels of the page tree
  for (int level = 1; level <= pages; level *= 2) ++depth;
  depth = std::min(depth, download::kMaxDepth);

  int fds[2];
  if (::pipe(fds) != 0) return 1;
  const pid_t server = ::fork();
  if (server == 0) {
    ::close(fds[0]);
    Serve(pages, pictures, largeMB, fds[1]);
  }
  ::close(fds[1]);
  int port = 0;
  if (::read(fds[0], &port, sizeof port) != sizeof port) return 1;
  const std::string address = "http://127.0.0.1:" + std::to_string(port) + "/p0.html";

  const int rounds = argc > 4 ? std::max(1, std::atoi(argv[4])) : 5;
  const fs::path root = vmbbench::MakeScratchFolder("site-download-bench");
  const int expected = pages * pictures + 2;  // and the shared picture and the large file
  bool ok = true, haveWget = true;
  long wgetKB = 0;
  int saved = 0;
  auto fresh = [&root](const char* name) {
    std::error_code ec;
    fs::remove_all(root / name, ec);
    fs::create_directories(root / name, ec);
  };
  const std::vector<vmbbench::Contender> sides = {
      {"ours: CDownloadRun",
       [&] {
         download::DownloadSettings settings;
         settings.address = address;
         settings.depth = depth;
         settings.folder = (root / "ours").string();
         BenchHost host;
         {
           download::CDownloadRun run(settings, host);
           if (run.StartRun()) host.Pump(run);
         }
         saved = host.saved;
         ok = ok && host.saved == expected && host.endCode == 0;
       },
       false, [&] { fresh("ours"); }},
      {"wget -r -l " + std::to_string(depth),
       [&] {
         long kb = 0;
         haveWget = Wget(address, depth, root / "wget", kb) && haveWget;
         wgetKB = std::max(wgetKB, kb);
       },
       true, [&] { fresh("wget"); }}};
  vmbbench::PrintHeading("site download: " + std::to_string(pages) + " pages, " + std::to_string(pages * pictures) +
                             " pictures, a " + std::to_string(largeMB) + " MB file, depth " + std::to_string(depth),
                         rounds);
  const auto times = vmbbench::RunInTurn(rounds, sides);
  ::kill(server, SIGTERM);
  ::waitpid(server, nullptr, 0);
  rusage self{};
  ::getrusage(RUSAGE_SELF, &self);
  if (!haveWget) std::printf("  wget failed or is not installed (scripts/install-deps): its figures do not count\n");
  vmbbench::PrintRounds(sides, times);
  std::printf("  peak memory: ours %.1f MB (target < 64 MB)%s, wget about %.1f MB; ours saved %d files\n",
              self.ru_maxrss / 1024.0, self.ru_maxrss < 64 * 1024 ? "" : "  ABOVE TARGET", wgetKB / 1024.0, saved);
  std::error_code ec;
  fs::remove_all(root, ec);
  if (!ok) std::printf("the crawl did not save the expected %d files\n", expected);
  return ok ? 0 : 1;
}
