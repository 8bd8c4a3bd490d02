#pragma once
// The engine's diagnostic log "RecLog.txt" beside the engine's module. It
// is switched on by the file's presence: the log never creates the file,
// it only appends to one that exists; without it every call returns at
// once. Lines are written under a lock, so lines of the engine's threads
// never mix inside one line.

#include <atomic>
#include <cstdarg>
#include <mutex>
#include <string>

#include "kdvdrec/image/KFile.h"

namespace kdvdrec {

class CRecLog {
public:
  // The log path is the module path with its file name part replaced by
  // `fileName`; `moduleVersion` is "%d.%d.%d.%d" or empty when unknown.
  // Does nothing while the log is open; an empty module path leaves the log unusable.
  void Init(const std::string& modulePath, const std::string& fileName, const std::string& moduleVersion);
  // Opens an existing log for appending and writes the header block.
  void Open(const char* title);
  // Writes "----\n" and closes.
  void Close();
  void Print(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // As Print, with "\t%d:%02d:%02d\n" (local time) appended.
  void PrintTimed(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void VPrint(const char* format, va_list args);

  bool IsOpen() const { return m_open; }
  const std::string& Path() const { return m_path; }

private:
  void WriteLocked(const char* text, std::size_t length);

  std::mutex m_lock;
  std::atomic<bool> m_open{false};
  char m_line[1024] = {};
  std::string m_path;
  std::string m_version;
  CKFile m_file;
};

// The module's one log.
CRecLog& RecLog();

// "OS: %s %s" parts: the system's name and release.
std::string RecLogSystemName();
std::string RecLogSystemRelease();

}  // namespace kdvdrec
