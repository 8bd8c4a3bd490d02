#pragma once
// The disc tools' text log: the log object KLXLogCObj of the Logkeeper
// server, its open interface and the log file interface that writers use.
//
// The file is a text stream that stores every LF as CR LF, so a line end
// (CR LF) comes out as CR CR LF: the logs of these tools have always looked
// so, and their readers expect it.

#include "platform/Com.h"

namespace logkeeper {

constexpr CLSID CLSID_KLXLogCObj = platform::GuidFromText("{9885A107-6FB9-4D28-8864-8DB73413B7E9}");
constexpr GUID LIBID_LogkeeperLib = platform::GuidFromText("{10B6B294-243F-4217-B1A1-E30898AC2E2D}");
constexpr char kLogProgId[] = "Logkeeper.KLXLogCObj.1";
constexpr char kLogVersionIndependentProgId[] = "Logkeeper.KLXLogCObj";

constexpr IID IID_IKLXLogCObj = platform::GuidFromText("{B95CA65C-9F1A-4ECB-983B-7069B3691EFD}");
constexpr IID IID_IKLXLogOpen = platform::GuidFromText("{ED8DD9A4-5B43-4CE0-A6CD-B683E98C42E6}");
constexpr IID IID_IKLXLogOpen2 = platform::GuidFromText("{EA5E06CD-EECE-46F4-B080-E7BBCE505C86}");
constexpr IID IID_IKLXLogFile = platform::GuidFromText("{0FE1A7A7-C076-4A98-869B-E894687BF1C5}");
constexpr IID IID_IKLXLogFile2 = platform::GuidFromText("{C2684A96-6A62-4DA1-9C2C-3D9CCC3C7227}");

struct IKLXLogFile : IUnknown {
  virtual HRESULT Close() = 0;
  // One entry: [line number][time] tabs (indent, plus one after a number or
  // a time), the text and the line end. E_FAIL without an open file or text.
  virtual HRESULT WriteLine(LONG indent, const char* text, BOOL number, BOOL stamp) = 0;
  // Formats (at most 1023 characters) and writes to the file and the
  // debugger output. The three values are ignored.
  virtual HRESULT Printf(LONG ignored1, LONG ignored2, LONG ignored3, const char* format, ...)
      __attribute__((format(printf, 5, 6))) = 0;
  virtual HRESULT Write(LONG indent, const char* text, BOOL number, BOOL stamp) = 0;
  virtual HRESULT WriteRaw(const char* text, BOOL lineEnd) = 0;

 protected:
  ~IKLXLogFile() = default;
};

struct IKLXLogOpen : IUnknown {
  // Opens (emptying, or appending to) the log at `path`; hands out the log
  // file interface without a reference when `log` is given.
  virtual HRESULT OpenLog(IKLXLogFile** log, const char* path, BOOL append, BOOL numbering, BOOL stamping,
                          BOOL versionHeader) = 0;
  virtual HRESULT OpenLog2(IKLXLogFile** log, const char* path, BOOL append, BOOL numbering, BOOL stamping,
                           BOOL versionHeader) = 0;

 protected:
  ~IKLXLogOpen() = default;
};

}  // namespace logkeeper
