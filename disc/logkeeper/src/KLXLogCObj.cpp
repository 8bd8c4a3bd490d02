/*
 * Keeps one text log per object: an open call stores the file and its settings, and the embedded
 * log file interface writes entries through the owner's helpers. A line passes from WriteLine or
 * Write to WriteHead, then PutText, then a flush. Both classes share the file, the line counter
 * and one recursive mutex, which lets Open call CloseFile and WriteRaw while it already holds it.
 * Writers get E_FAIL until an open succeeds and again after any close.
 */
#include "logkeeper/KLXLogCObj.h"

#include <sys/time.h>
#include <sys/utsname.h>

#include <cstdarg>
#include <ctime>
#include <string>

namespace logkeeper {

// Built on the first call, so the global class factory can take it during its own start-up,
// whatever the order of the globals.
platform::ServerLock& ModuleLock() {
  static platform::ServerLock lock;
  return lock;
}

KLXLogCObj::KLXLogCObj(platform::ServerLock* lock) : lock_(lock) {
  if (lock_) lock_->Lock();
}

// The file is closed before the server lock is given back, while the object still counts as live.
KLXLogCObj::~KLXLogCObj() {
  CloseFile();
  if (lock_) lock_->Unlock();
}

HRESULT KLXLogCObj::QueryInterface(REFIID riid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  *ppv = nullptr;
  // IID_IUnknown gives the IKLXLogOpen base, so callers comparing IUnknown pointers see one
  // identity although the object has two interface bases.
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IKLXLogOpen) || IsEqualIID(riid, IID_IKLXLogOpen2)) {
    *ppv = static_cast<IKLXLogOpen*>(this);
  } else if (IsEqualIID(riid, IID_IKLXLogCObj) || IsEqualIID(riid, platform::IID_IDispatchSlots)) {
    *ppv = static_cast<platform::IDispatchSlots*>(this);
  } else {
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

ULONG KLXLogCObj::AddRef() { return static_cast<ULONG>(++refs_); }

ULONG KLXLogCObj::Release() {
  // The count is copied because refs_ no longer exists after the delete.
  const long left = --refs_;
  if (left == 0) delete this;
  return static_cast<ULONG>(left);
}

HRESULT KLXLogCObj::OpenLog(IKLXLogFile** log, const char* path, BOOL append, BOOL numbering, BOOL stamping,
                            BOOL versionHeader) {
  return Open(log, path, append, numbering, stamping, versionHeader);
}

HRESULT KLXLogCObj::OpenLog2(IKLXLogFile** log, const char* path, BOOL append, BOOL numbering, BOOL stamping,
                             BOOL versionHeader) {
  return Open(log, path, append, numbering, stamping, versionHeader);
}

void KLXLogCObj::CloseFile() {
  std::lock_guard<std::recursive_mutex> hold(mutex_);
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
}

HRESULT KLXLogCObj::Open(IKLXLogFile** log, const char* path, BOOL append, BOOL numbering, BOOL stamping,
                         BOOL versionHeader) {
  std::lock_guard<std::recursive_mutex> hold(mutex_);
  // The old file goes first, so a failed open leaves no file, and `log` is then left unwritten.
  CloseFile();
  if (path == nullptr) return E_FAIL;
  file_ = std::fopen(path, append ? "a+" : "w+");
  if (file_ == nullptr) return E_FAIL;
  numbering_ = numbering != 0;
  stamping_ = stamping != 0;
  // Numbers start again at 0001 with every open, even when appending.
  counter_ = 1;
  if (versionHeader) {
    // The system's name, release and build in place of the Windows version
    // line; like that line it ends in CR LF CR CR LF.
    struct utsname u {};
    if (uname(&u) == 0) {
      logFile_.WriteRaw((std::string(u.sysname) + " ").c_str(), FALSE);
      logFile_.WriteRaw((std::string(u.release) + " (Build " + u.version + ")\n").c_str(), TRUE);
    }
  }
  if (log != nullptr) *log = &logFile_;
  return S_OK;
}

void KLXLogCObj::PutText(const char* text) {
  for (const char* p = text; *p != 0; ++p) {
    // A text's own CR is kept, so "\r\n" is stored as CR CR LF.
    if (*p == '\n') std::fputc('\r', file_);
    std::fputc(*p, file_);
  }
}

// With numbering on and the counter at 1, indent 2 gives "0001:" and three tabs, and the next
// number is 0002. A switch given at opening overrules the caller's flag: without numbering, the
// counter is neither printed nor reset.
void KLXLogCObj::WriteHead(LONG indent, bool number, bool stamp, bool resetWithoutNumber) {
  bool prefixed = false;
  if (numbering_) {
    if (number) {
      std::fprintf(file_, "%04d:", counter_++);
      prefixed = true;
    } else if (resetWithoutNumber) {
      counter_ = 1;
    }
  }
  if (stamping_ && stamp) {
    struct timeval now {};
    gettimeofday(&now, nullptr);
    struct tm local {};
    const time_t seconds = now.tv_sec;
    localtime_r(&seconds, &local);
    // The last field is hundredths padded with a blank: 50000 microseconds print as ". 5". A tab
    // parts the stamp from a number before it.
    std::fprintf(file_, "%s[%4d/%02d/%02d][%02d:%02d:%02d.%2d]", prefixed ? "\t" : "", local.tm_year + 1900,
                 local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                 static_cast<int>(now.tv_usec / 10000));
    prefixed = true;
  }
  for (LONG i = 0; i < indent + (prefixed ? 1 : 0); ++i) std::fputc('\t', file_);
}

// ---- the log file interface ------------------------------------------------

HRESULT KLXLogCObj::LogFile::QueryInterface(REFIID riid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  *ppv = nullptr;
  if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IKLXLogFile) && !IsEqualIID(riid, IID_IKLXLogFile2)) {
    return E_NOINTERFACE;
  }
  *ppv = static_cast<IKLXLogFile*>(this);
  AddRef();
  return S_OK;
}

ULONG KLXLogCObj::LogFile::AddRef() { return static_cast<ULONG>(++refs_); }

ULONG KLXLogCObj::LogFile::Release() {
  const long left = --refs_;
  // Open hands the interface out uncounted, so a Release straight after it takes the count to -1;
  // that closes the file too and is reported as 0. Nothing is deleted, since the interface is a
  // member of its owner.
  if (left <= 0) owner_.CloseFile();
  return static_cast<ULONG>(left < 0 ? 0 : left);
}

HRESULT KLXLogCObj::LogFile::Close() {
  owner_.CloseFile();
  return S_OK;
}

HRESULT KLXLogCObj::LogFile::WriteLine(LONG indent, const char* text, BOOL number, BOOL stamp) {
  std::lock_guard<std::recursive_mutex> hold(owner_.mutex_);
  if (owner_.file_ == nullptr || text == nullptr) return E_FAIL;
  owner_.WriteHead(indent, number != 0, stamp != 0, true);
  owner_.PutText(text);
  owner_.PutText("\r\n");
  std::fflush(owner_.file_);
  return S_OK;
}

HRESULT KLXLogCObj::LogFile::Write(LONG indent, const char* text, BOOL number, BOOL stamp) {
  std::lock_guard<std::recursive_mutex> hold(owner_.mutex_);
  if (owner_.file_ == nullptr || text == nullptr) return E_FAIL;
  const size_t n = std::char_traits<char>::length(text);
  const bool endsInBreak = n > 0 && (text[n - 1] == '\n' || text[n - 1] == '\r');
  // Text ending in a break gets no number, and the counter stays as it was, because Write never
  // asks for a reset.
  owner_.WriteHead(indent, number != 0 && !endsInBreak, stamp != 0, false);
  owner_.PutText(text);
  std::fflush(owner_.file_);
  return S_OK;
}

HRESULT KLXLogCObj::LogFile::WriteRaw(const char* text, BOOL lineEnd) {
  std::lock_guard<std::recursive_mutex> hold(owner_.mutex_);
  if (owner_.file_ == nullptr || text == nullptr) return E_FAIL;
  owner_.PutText(text);
  if (lineEnd) owner_.PutText("\r\n");
  std::fflush(owner_.file_);
  return S_OK;
}

HRESULT KLXLogCObj::LogFile::Printf(LONG, LONG, LONG, const char* format, ...) {
  if (format == nullptr) return E_FAIL;
  char text[1024];
  va_list args;
  va_start(args, format);
  // Formatting goes into a local buffer before the lock is taken, so other writers wait only for
  // the output.
  std::vsnprintf(text, sizeof text, format, args);  // longer texts are cut at 1023 characters
  va_end(args);
  std::lock_guard<std::recursive_mutex> hold(owner_.mutex_);
  if (owner_.file_ == nullptr) return E_FAIL;
  std::fputs(text, stderr);  // the debugger output
  owner_.PutText(text);
  std::fflush(owner_.file_);
  return S_OK;
}

}  // namespace logkeeper
