/*
 * Runs a print server of its own for the tests, with its configuration, spool, logs and socket in
 * one temporary folder, and reads back the PDF files it prints. Construction starts the server and
 * points CUPS clients at its socket; queues are then added, jobs printed, and each finished
 * document is taken from the output folder. Destruction ends the server and puts the former client
 * setting back. Failures leave their reason in problem_, often with the end of the server's logs.
 * Free functions run the poppler tools to examine a PDF's pages, pixels and text.
 */
#include "testing/PrivateCups.h"

#include <cups/cups.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "testing/PrintServers.h"

extern char** environ;

namespace fs = std::filesystem;

namespace vmbtest {
namespace {

constexpr const char* kCupsd = "/usr/sbin/cupsd";
constexpr const char* kLpadmin = "/usr/sbin/lpadmin";
constexpr const char* kPdfInfo = "/usr/bin/pdfinfo";
constexpr const char* kPdfToPpm = "/usr/bin/pdftoppm";
constexpr const char* kPdfToText = "/usr/bin/pdftotext";
// The generic PDF printer of cups-filters: its jobs leave the filters as PDF.
constexpr const char* kPdfPpd = "/usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd";

bool WriteText(const fs::path& p, const std::string& text) {
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f << text;
  return f.good();
}

// An accepted connection shows that the server is listening, which the mere presence of the socket
// file would not.
bool CanConnect(const fs::path& socketPath) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // Copies one byte less than the array holds, so the zeroed struct keeps its terminator.
  std::strncpy(addr.sun_path, socketPath.c_str(), sizeof addr.sun_path - 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
  ::close(fd);
  return ok;
}

}  // namespace

// Returns the program's exit status, or -1 when it could not be started or was ended by a signal.
// Output is captured from standard output alone; standard error is dropped. The path in argv[0] is
// used as it stands, without a search of PATH.
int RunProgram(const std::vector<std::string>& argv, std::string* output) {
  if (argv.empty()) return -1;
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  int pipeFds[2] = {-1, -1};
  // Both ends close on exec, so the child keeps just the copy made on descriptor 1. The parent
  // must close its own write end before reading, or the read would never see the end of the
  // output.
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[1]);
  // The pipe is emptied before the wait: a child with more output than the pipe holds would block
  // on writing and never exit.
  std::string text;
  if (rc == 0) {
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
  }
  ::close(pipeFds[0]);
  if (rc != 0) return -1;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (output) *output = std::move(text);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Takes two runs of pdfinfo: the first gives the page count, the second, told that range, prints a
// size for each page. Sizes are in points, in page order.
bool ReadPdfInfo(const fs::path& pdf, PdfInfo& out) {
  out = PdfInfo{};
  std::string text;
  if (RunProgram({kPdfInfo, pdf.string()}, &text) != 0) return false;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("Pages:", 0) == 0) out.pages = std::atoi(line.c_str() + 6);
  if (out.pages <= 0) return false;
  if (RunProgram({kPdfInfo, "-f", "1", "-l", std::to_string(out.pages), pdf.string()}, &text) != 0)
    return false;
  // "Page    2 size: 595.276 x 841.89 pts (A4)"
  std::istringstream pages(text);
  for (std::string line; std::getline(pages, line);) {
    if (line.rfind("Page ", 0) != 0) continue;
    // Other lines about a page, such as its rotation, also begin with "Page " but hold no size.
    const size_t at = line.find("size:");
    if (at == std::string::npos) continue;
    PdfPageSize size;
    if (std::sscanf(line.c_str() + at + 5, " %lf x %lf", &size.width, &size.height) == 2)
      out.sizes.push_back(size);
  }
  // Fails unless every page gave a size, so callers may index sizes by page.
  return static_cast<int>(out.sizes.size()) == out.pages;
}

bool PdfPageImage::IsWhiteAt(double fx, double fy) const {
  const int x = static_cast<int>(fx * width), y = static_cast<int>(fy * height);
  if (x < 0 || y < 0 || x >= width || y >= height) return false;
  // Rows are stored from the top without padding, three bytes a pixel: with width 800, column 2 of
  // row 1 starts at byte 2406.
  const unsigned char* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
  return p[0] > 240 && p[1] > 240 && p[2] > 240;
}

bool RenderPdfPage(const fs::path& pdf, int page, int dpi, PdfPageImage& out) {
  out = PdfPageImage{};
  std::string ppm;
  // Written to standard output as one binary PPM ("P6 w h 255\n" + pixels).
  if (RunProgram({kPdfToPpm, "-r", std::to_string(dpi), "-f", std::to_string(page), "-l", std::to_string(page),
                  "-singlefile", pdf.string()},
                 &ppm) != 0)
    return false;
  std::istringstream in(ppm);
  std::string magic;
  int maxValue = 0;
  in >> magic >> out.width >> out.height >> maxValue;
  if (magic != "P6" || out.width <= 0 || out.height <= 0 || maxValue != 255) return false;
  // Exactly one whitespace byte separates the header from the pixels. Skipping more with >> could
  // swallow pixel bytes that look like blanks.
  in.get();
  const size_t bytes = static_cast<size_t>(out.width) * out.height * 3;
  const size_t at = static_cast<size_t>(in.tellg());
  // A picture cut short is refused before the copy below could run past its end.
  if (ppm.size() < at + bytes) return false;
  out.rgb.assign(ppm.begin() + static_cast<std::ptrdiff_t>(at), ppm.begin() + static_cast<std::ptrdiff_t>(at + bytes));
  return true;
}

std::string ReadPdfText(const fs::path& pdf) {
  std::string text;
  if (RunProgram({kPdfToText, "-layout", pdf.string(), "-"}, &text) != 0) return {};
  return text;
}

// The caller's CUPS_SERVER is saved before Start can overwrite it, and unset is kept apart from
// empty so that Stop can restore either.
PrivateCups::PrivateCups() {
  if (const char* old = std::getenv("CUPS_SERVER")) {
    hadServer_ = true;
    oldServer_ = old;
  }
  if (!Start()) Stop();
}

PrivateCups::~PrivateCups() { Stop(); }

bool PrivateCups::Start() {
  for (const char* tool : {kCupsd, kLpadmin, kPdfInfo, kPdfToPpm, kPdfToText, kPdfPpd}) {
    if (!fs::exists(tool)) {
      problem_ = std::string(tool) + " is not installed (scripts/install-deps)";
      return false;
    }
  }
  // In the real temporary folder, not the test's world: the socket's path
  // must stay short, and when the tests run as root the server runs its
  // filters as its own user, who must reach the spool.
  const char* base = std::getenv("VMB_TEST_BASE_TMP");
  std::string templ = ((base && *base) ? fs::path(base) : fs::path("/tmp")) / "vmb-cups-XXXXXX";
  // mkdtemp replaces the X characters in templ itself, so the string holds the real folder name
  // afterwards.
  if (!::mkdtemp(templ.data())) {
    problem_ = "cannot make the server's folder";
    return false;
  }
  root_ = templ;
  // mkdtemp gives access to the owner alone; a server user other than root could not enter.
  if (::geteuid() == 0) fs::permissions(root_, fs::perms::owner_all | fs::perms::group_read |
                                                   fs::perms::group_exec | fs::perms::others_read |
                                                   fs::perms::others_exec);
  for (const char* dir : {"spool", "cache", "state", "log", "out", "ssl"}) fs::create_directories(root_ / dir);
  socket_ = root_ / "cups.sock";
  const std::string r = root_.string();
  const bool written =
      WriteText(root_ / "cups-files.conf",
                "ServerRoot " + r + "\n" + "RequestRoot " + r + "/spool\n" + "TempDir " + r +
                    "/spool\n" + "CacheDir " + r + "/cache\n" + "StateDir " + r + "/state\n" +
                    "ErrorLog " + r + "/log/error_log\n" + "AccessLog " + r + "/log/access_log\n" +
                    "PageLog " + r + "/log/page_log\n" + "Printcap " + r + "/printcap\n" +
                    "ServerKeychain " + r + "/ssl\n" +
                    // Queues whose device is a file: the PDF the tests read.
                    "FileDevice Yes\n") &&
      WriteText(root_ / "cupsd.conf",
                "Listen " + socket_.string() + "\n"
                "LogLevel warn\n"
                "Browsing No\n"
                "WebInterface No\n"
                "DefaultAuthType None\n"
                "<Location />\n  Order allow,deny\n  Allow from all\n</Location>\n"
                "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n");
  if (!written) {
    problem_ = "cannot write the server's configuration";
    return false;
  }

  const std::string conf = (root_ / "cupsd.conf").string();
  const std::string files = (root_ / "cups-files.conf").string();
  const std::string logFile = (root_ / "log" / "stderr").string();
  // Taken before the fork, so that the child can tell whether its parent is still the same
  // process.
  const pid_t parent = ::getpid();
  // The server runs with -f, in the foreground, so pid_ remains the id of the server itself and
  // can be waited for and signalled.
  pid_ = ::fork();
  if (pid_ < 0) {
    problem_ = "cannot start cupsd";
    return false;
  }
  if (pid_ == 0) {
    // The server goes when the test does, however it ends.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // If the parent ended before prctl took effect, no signal would come any more, so the child
    // leaves by itself.
    if (::getppid() != parent) ::_exit(1);
    const int out = ::open(logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out >= 0) {
      ::dup2(out, 1);
      ::dup2(out, 2);
    }
    ::execl(kCupsd, kCupsd, "-f", "-c", conf.c_str(), "-s", files.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  const auto until = std::chrono::steady_clock::now() + kBusyMachineLimit;
  while (!CanConnect(socket_)) {
    int status = 0;
    // This wait has already reaped the process. Clearing pid_ keeps Stop from signalling an id the
    // system may have given to another process.
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      problem_ = "cupsd ended at start: " + LogTail();
      return false;
    }
    if (std::chrono::steady_clock::now() > until) {
      problem_ = "cupsd did not come up: " + LogTail();
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ::setenv("CUPS_SERVER", socket_.c_str(), 1);
  // The environment variable reaches programs started later; this call sets the server for libcups
  // in the calling thread.
  cupsSetServer(socket_.c_str());
  started_ = true;
  ReportPrintServer(true);
  return true;
}

// After a failed start this runs from the constructor and again from the destructor; the cleared
// pid_ makes the second run skip the server.
void PrivateCups::Stop() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    int status = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Zero means still running. SIGTERM gets ten seconds before SIGKILL, and either way the
    // process is reaped before its folder is removed.
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > until) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    pid_ = -1;
    started_ = false;
    if (hadServer_) ::setenv("CUPS_SERVER", oldServer_.c_str(), 1);
    else ::unsetenv("CUPS_SERVER");
    cupsSetServer(hadServer_ ? oldServer_.c_str() : nullptr);
    ReportPrintServer(false);
  }
  // Setting VMB_TEST_KEEP, even to nothing, leaves the folder with its logs and output for
  // inspection.
  if (!root_.empty() && !std::getenv("VMB_TEST_KEEP")) {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
}

// The queue's name also names its output file, which is where TakeOutput looks for it.
bool PrivateCups::AddPdfQueue(const std::string& name, const std::string& pageSize, bool makeDefault) {
  if (!Ready()) return false;
  const std::string device = "file://" + (root_ / "out" / (name + ".pdf")).string();
  // Placed after -p, -E enables the queue and lets it accept jobs; before it, the option would ask
  // for encryption.
  if (RunProgram({kLpadmin, "-h", socket_.string(), "-p", name, "-E", "-v", device, "-P", kPdfPpd,
                  "-o", "PageSize=" + pageSize}) != 0) {
    problem_ = "lpadmin could not add " + name + ": " + LogTail();
    return false;
  }
  if (makeDefault && RunProgram({kLpadmin, "-h", socket_.string(), "-d", name}) != 0) {
    problem_ = "lpadmin could not make " + name + " the default";
    return false;
  }
  return true;
}

// Waits for the queue's document and returns its new path, or an empty path once the limit has
// passed.
fs::path PrivateCups::TakeOutput(const std::string& queue, std::chrono::milliseconds limit) {
  if (!Ready()) return {};
  const fs::path written = root_ / "out" / (queue + ".pdf");
  const auto until = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < until) {
    cups_job_t* jobs = nullptr;
    // Counts active jobs of all users on all queues, so a busy second queue delays this one too. A
    // failed request gives -1, which is neither freed as a count nor taken as idle, and is tried
    // again.
    const int active = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, nullptr, 0, CUPS_WHICHJOBS_ACTIVE);
    cupsFreeJobs(active > 0 ? active : 0, jobs);
    // The file may exist while a job is still writing it, and before a job arrives there are no
    // active jobs but also no file; both conditions are needed.
    if (active == 0 && fs::exists(written)) {
      // Moving the file away keeps a later call from returning the same document. The counter is
      // shared by the queues: first "a-1.pdf", then "b-2.pdf".
      const fs::path taken = root_ / "out" / (queue + "-" + std::to_string(++taken_) + ".pdf");
      std::error_code ec;
      fs::rename(written, taken, ec);
      if (!ec) return taken;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  problem_ = "no output from " + queue + ": " + LogTail();
  return {};
}

// Joins at most the last 2000 bytes of each log, the server's standard error first. A log that
// does not exist adds nothing.
std::string PrivateCups::LogTail() const {
  std::string text;
  for (const char* name : {"stderr", "error_log"}) {
    std::ifstream f(root_ / "log" / name);
    std::ostringstream ss;
    ss << f.rdbuf();
    std::string all = ss.str();
    if (all.size() > 2000) all = all.substr(all.size() - 2000);
    text += all;
  }
  return text;
}

}  // namespace vmbtest
