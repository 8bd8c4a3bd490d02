#pragma once
// A print server of the test's own: a `cupsd` started as the test's user
// with its configuration, socket, spool and logs in a fresh temporary
// folder, and queues that write each job as a PDF file into that folder.
// While it runs, CUPS_SERVER (and libcups' server of this thread) point at
// its socket, so the program under test, the toolkit's printing and the
// command-line tools all talk to it; the system's print server is never
// asked or changed. Stopping it (the destructor) puts the old server back.
//
// Needs cupsd, lpadmin (cups-daemon, cups-client), the PDF printer's PPD
// and filters (cups-filters) and pdfinfo (poppler-utils); Ready() is false
// with the reason in Problem() when any of them is missing or the server
// does not come up.

#include <chrono>
#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

#include "testing/BusyMachine.h"

namespace vmbtest {

class PrivateCups {
 public:
  PrivateCups();
  ~PrivateCups();
  PrivateCups(const PrivateCups&) = delete;
  PrivateCups& operator=(const PrivateCups&) = delete;

  bool Ready() const { return pid_ > 0 && started_; }
  // Why the server did not start, or why the last call failed.
  const std::string& Problem() const { return problem_; }
  // The server's socket, what CUPS_SERVER holds while it runs.
  const std::filesystem::path& Socket() const { return socket_; }

  // Adds a PDF queue whose default paper is `pageSize` (a PPD page size
  // name: "A4", "Letter", ...), made the server's default when asked.
  bool AddPdfQueue(const std::string& name, const std::string& pageSize, bool makeDefault = true);

  // Waits until the server has no job left to do, then moves the last PDF
  // that the queue wrote to a file of its own and returns its path; empty
  // (with the reason in Problem()) when nothing came within the time.
  std::filesystem::path TakeOutput(const std::string& queue,
                                   std::chrono::milliseconds limit = kBusyMachineLimit);

  // The last lines of the server's error log, for failure messages.
  std::string LogTail() const;

 private:
  bool Start();
  void Stop();

  std::filesystem::path root_;
  std::filesystem::path socket_;
  pid_t pid_ = -1;
  bool started_ = false;
  std::string problem_;
  int taken_ = 0;
  bool hadServer_ = false;
  std::string oldServer_;
};

// What pdfinfo says of a PDF file: its page count and each page's size in
// points.
struct PdfPageSize {
  double width = 0;
  double height = 0;
};
struct PdfInfo {
  int pages = 0;
  std::vector<PdfPageSize> sizes;
};
bool ReadPdfInfo(const std::filesystem::path& pdf, PdfInfo& out);

// One page of a PDF rendered by pdftoppm at `dpi`: 8-bit RGB, rows top
// first.
struct PdfPageImage {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> rgb;
  // Whether the pixel at the fractions (fx, fy) of the page is near white.
  bool IsWhiteAt(double fx, double fy) const;
};
bool RenderPdfPage(const std::filesystem::path& pdf, int page, int dpi, PdfPageImage& out);

// The text of a PDF as pdftotext reads it (pages in order, each line as
// laid out); empty when it cannot be read.
std::string ReadPdfText(const std::filesystem::path& pdf);

// Runs a program (by path, with its arguments) and waits for it; its
// standard output goes into `output` when given. The exit code, or -1 when
// it could not start.
int RunProgram(const std::vector<std::string>& argv, std::string* output = nullptr);

}  // namespace vmbtest
