#pragma once
// The disc folder reader KLXDVDVRDiscReader: what an existing disc folder
// (a drive's root or a copy on a hard disk) holds. VCD and SVCD folders are
// read directly; DVD folders through the DVD recorder's disc query.

#include "discplan/DiscContent.h"
#include "platform/Com.h"

namespace burnhub {
class ICallBack;
}

namespace discplan {

using platform::GuidFromText;

struct IKLXDvdCompileLog;

constexpr IID IID_IKLXDVDVRDiscReader = GuidFromText("{8E7365F7-52F5-412F-A291-A0F3E6ACDEB2}");
constexpr IID IID_IKLXDiscRead = GuidFromText("{65B9F72F-D50A-47F3-A27E-F58A49A4494A}");
constexpr IID IID_IKLXDiscRead2 = GuidFromText("{5043D736-20FF-4104-90AD-BEC41184C63D}");
constexpr CLSID CLSID_KXFileStream = GuidFromText("{530E5EBF-79E8-409A-88B6-4AEC788472F0}");

// The outside VCD engine that describes an MPEG file of a VCD or SVCD.
constexpr CLSID CLSID_VcdMediaEngine = GuidFromText("{C2316705-49F3-46A6-B178-FD617FA235D8}");
constexpr IID IID_IVcdMediaEngine = GuidFromText("{AB24AC8A-CFCF-4C43-B23E-A75742AF0410}");
struct IVcdMediaEngine : IUnknown {
  virtual HRESULT GetFileMediaInfo(const char* file, DWORD value, void* info) = 0;

 protected:
  ~IVcdMediaEngine() = default;
};

// Reader errors (facility ITF).
constexpr HRESULT KLX_E_RECORDER_KEPT = MakeHresult(0x80040C1Fu);   // an earlier DVD open failed
constexpr HRESULT KLX_E_NO_FOLDER = MakeHresult(0x80040C20u);       // empty folder name
constexpr HRESULT KLX_E_NOT_OPEN = MakeHresult(0x80040C21u);        // no disc open
constexpr HRESULT KLX_E_NO_STREAM = MakeHresult(0x80040C22u);       // the title gave no stream
constexpr HRESULT KLX_E_TARGET_FILE = MakeHresult(0x80040C23u);     // the copy's file cannot be made
constexpr HRESULT KLX_E_NOT_RECORDABLE = MakeHresult(0x80040C24u);  // no recordable sector count
constexpr HRESULT KLX_E_NOT_FINISHED = MakeHresult(0x80040C25u);    // recording not finished yet
constexpr HRESULT KLX_E_NOT_UPDATABLE = MakeHresult(0x80040C26u);   // the disc cannot be updated

// Disc kinds GetDiscKind reports for the folders read directly.
constexpr DWORD kDiscKindVcd = 0x11000000;
constexpr DWORD kDiscKindSvcd = 0x12000000;

// GetDiscCapabilities.
constexpr DWORD kDiscCanUpdate = 0x00000001;
constexpr DWORD kDiscHasTitles = 0x00000002;
constexpr DWORD kDiscCanCopyTitles = 0x00010000;
constexpr DWORD kDiscBlank = 0x00020000;
constexpr DWORD kDiscFormatted = 0x00100000;
constexpr DWORD kDiscRecordable = 0x00040000;
constexpr DWORD kDiscManaged = 0x00080000;

// Progress of a title copy: the whole percentage so far and an abort flag
// (0 on the call) that the callee sets to stop the copy.
struct IKLXCopyProgress {
  virtual HRESULT Reserved() = 0;
  virtual HRESULT Progress(LONG percent, LONG* abort) = 0;

 protected:
  ~IKLXCopyProgress() = default;
};

// The title attributes of a VCD or SVCD title (GetTitleInfo): six values.
struct VcdTitleAttributes {
  LONG number, one, zero, visible, reserved1, reserved2;
};

struct IKLXDiscRead : IUnknown {
  virtual HRESULT Open(const char* folder, LONG a, LONG b) = 0;                          // 3
  virtual HRESULT GetDiscKind(DWORD* kind) = 0;                                          // 4
  virtual HRESULT GetDiscInfo(IKXDiscInfo** info) = 0;                                   // 5
  virtual HRESULT GetTitleCount(LONG* count) = 0;                                        // 6
  virtual HRESULT GetTitleInfo(LONG index, void* record) = 0;                            // 7
  virtual HRESULT GetTitleMediaInfo(LONG index, DWORD value, void* info) = 0;            // 8
  virtual HRESULT GetTitle(LONG index, IKXTitleInfo** title) = 0;                        // 9
  virtual HRESULT GetChapter(LONG title, LONG chapter, IKXChapter** out) = 0;            // 10
  virtual HRESULT OpenTitleStream(LONG index, IUnknown** stream) = 0;                    // 11
  virtual HRESULT CopyTitleToFile(LONG index, const char* path, IKLXCopyProgress* progress) = 0;  // 12
  virtual HRESULT GetTitleOrder(LONG* count, BYTE* order) = 0;                           // 13
  virtual HRESULT GetDiscCapabilities(DWORD* flags) = 0;                                 // 14
  virtual HRESULT GetDiscAccess(IUnknown** access) = 0;                                  // 15
  virtual HRESULT GetDiscQuery(IUnknown** query) = 0;                                    // 16
  virtual HRESULT GetDiscQueryBase(IUnknown** query) = 0;                                // 17
  // 18: the opened DVD copied into a new project and compiled onto the disc
  // again (work folder, progress callback, log sink).
  virtual HRESULT UpdateDisc(const char* workFolder, burnhub::ICallBack* progress, IKLXDvdCompileLog* log,
                             LONG ignored) = 0;

 protected:
  ~IKLXDiscRead() = default;
};

}  // namespace discplan
