/*
 * Keeps a process-wide text log that is written only when its file already exists. Init derives
 * the path, Open appends a header, the print methods add text, and Close writes a closing rule.
 * One mutex guards the path, the file and the shared line buffer, so the methods that hold it
 * write through WriteLocked, which takes no lock itself. Init has to come before Open, since an
 * empty path makes Open return with the log still off.
 */
#include "kdvdrec/image/RecLog.h"

#include <sys/utsname.h>

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace kdvdrec {

CRecLog& RecLog() {
  static CRecLog log;
  return log;
}

std::string RecLogSystemName() {
  utsname u{};
  return uname(&u) == 0 ? std::string(u.sysname) : std::string("unknown");
}

std::string RecLogSystemRelease() {
  utsname u{};
  return uname(&u) == 0 ? std::string(u.release) : std::string();
}

// Ignored while the log is open. With "/opt/app/rec.so" and "rec.log" the path becomes
// "/opt/app/rec.log"; without a slash it is the bare file name. A path of 512 characters or more
// is cleared, which keeps the log off.
void CRecLog::Init(const std::string& modulePath, const std::string& fileName, const std::string& moduleVersion) {
  std::lock_guard guard(m_lock);
  if (m_open || modulePath.empty()) return;
  const std::size_t slash = modulePath.rfind('/');
  m_path = (slash == std::string::npos ? std::string() : modulePath.substr(0, slash + 1)) + fileName;
  if (m_path.size() >= 512) m_path.clear();
  m_version = moduleVersion;
}

void CRecLog::Open(const char* title) {
  // Close takes m_lock itself, so it has to finish before the guard below is made.
  Close();
  std::lock_guard guard(m_lock);
  if (m_path.empty()) return;
  // An existing file only: the log is on when the user put the file there.
  if (FAILED(m_file.OpenA(m_path, true)) || FAILED(m_file.SeekEnd())) {
    m_file.Close();
    return;
  }
  m_open = true;
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  WriteLocked("\n----\n", 6);
  int n = std::snprintf(m_line, sizeof m_line, "%s Log, %02d-%02d-%04d %d:%02d:%02d\n", title ? title : "",
                        t.tm_mon + 1, t.tm_mday, t.tm_year + 1900, t.tm_hour, t.tm_min, t.tm_sec);
  // snprintf returns the full length even when it cut the text, or a negative value on error; the
  // clamp keeps the count inside the buffer.
  WriteLocked(m_line, static_cast<std::size_t>(std::clamp(n, 0, static_cast<int>(sizeof m_line) - 1)));
  n = std::snprintf(m_line, sizeof m_line, "OS: %s %s, DLL %s\n", RecLogSystemName().c_str(),
                    RecLogSystemRelease().c_str(), m_version.c_str());
  WriteLocked(m_line, static_cast<std::size_t>(std::clamp(n, 0, static_cast<int>(sizeof m_line) - 1)));
}

void CRecLog::Close() {
  std::lock_guard guard(m_lock);
  if (!m_open) return;
  WriteLocked("----\n", 5);
  m_file.Close();
  m_open = false;
}

void CRecLog::WriteLocked(const char* text, std::size_t length) {
  if (length > 0) m_file.Write(text, static_cast<std::uint32_t>(length));
}

void CRecLog::VPrint(const char* format, va_list args) {
  std::lock_guard guard(m_lock);
  if (!m_open) return;
  const int n = std::vsnprintf(m_line, sizeof m_line, format, args);
  // A longer line is cut to the buffer (its last byte holds the terminator).
  if (n > 0) WriteLocked(m_line, std::min<std::size_t>(static_cast<std::size_t>(n), sizeof m_line - 1));
}

void CRecLog::Print(const char* format, ...) {
  if (!m_open) return;
  va_list args;
  va_start(args, format);
  VPrint(format, args);
  va_end(args);
}

void CRecLog::PrintTimed(const char* format, ...) {
  if (!m_open) return;
  std::lock_guard guard(m_lock);
  // Tested again under the lock, because another thread may have closed the log since the first
  // test.
  if (!m_open) return;
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(m_line, sizeof m_line, format, args);
  va_end(args);
  if (n <= 0) return;
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  char stamp[32];
  const int s = std::snprintf(stamp, sizeof stamp, "\t%d:%02d:%02d\n", t.tm_hour, t.tm_min, t.tm_sec);
  // The stamp is joined in a separate string because m_line may already be full.
  std::string text(m_line, std::min<std::size_t>(static_cast<std::size_t>(n), sizeof m_line - 1));
  text.append(stamp, static_cast<std::size_t>(s));
  WriteLocked(text.data(), text.size());
}

}  // namespace kdvdrec
