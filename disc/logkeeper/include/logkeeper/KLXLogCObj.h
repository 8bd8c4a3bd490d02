#pragma once
// The log object: one text log opened through IKLXLogOpen and written
// through its IKLXLogFile. Writes on one object are serialised.

#include <cstdio>
#include <mutex>

#include "logkeeper/LogFile.h"
#include "platform/ComDual.h"
#include "platform/ComObject.h"

namespace logkeeper {

// The module's lock: live objects keep the server loaded.
platform::ServerLock& ModuleLock();

class KLXLogCObj final : public platform::NoLateBinding, public IKLXLogOpen {
 public:
  explicit KLXLogCObj(platform::ServerLock* lock = nullptr);
  ~KLXLogCObj();
  KLXLogCObj(const KLXLogCObj&) = delete;
  KLXLogCObj& operator=(const KLXLogCObj&) = delete;

  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT OpenLog(IKLXLogFile** log, const char* path, BOOL append, BOOL numbering, BOOL stamping,
                  BOOL versionHeader) override;
  HRESULT OpenLog2(IKLXLogFile** log, const char* path, BOOL append, BOOL numbering, BOOL stamping,
                   BOOL versionHeader) override;

 private:
  // The log file interface lives inside the object and keeps its own count;
  // its last Release closes the file.
  class LogFile final : public IKLXLogFile {
   public:
    explicit LogFile(KLXLogCObj& owner) : owner_(owner) {}
    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT Close() override;
    HRESULT WriteLine(LONG indent, const char* text, BOOL number, BOOL stamp) override;
    HRESULT Printf(LONG, LONG, LONG, const char* format, ...) override __attribute__((format(printf, 5, 6)));
    HRESULT Write(LONG indent, const char* text, BOOL number, BOOL stamp) override;
    HRESULT WriteRaw(const char* text, BOOL lineEnd) override;

   private:
    KLXLogCObj& owner_;
    long refs_ = 0;
  };

  HRESULT Open(IKLXLogFile** log, const char* path, BOOL append, BOOL numbering, BOOL stamping, BOOL versionHeader);
  // The entry's head: number, time and tabs. Caller holds mutex_.
  void WriteHead(LONG indent, bool number, bool stamp, bool resetWithoutNumber);
  void PutText(const char* text);  // every LF stored as CR LF
  void CloseFile();

  LogFile logFile_{*this};
  std::recursive_mutex mutex_;
  std::FILE* file_ = nullptr;
  bool numbering_ = false;
  bool stamping_ = false;
  int counter_ = 1;
  long refs_ = 0;
  platform::ServerLock* lock_;
};

}  // namespace logkeeper
