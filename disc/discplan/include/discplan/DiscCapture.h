#pragma once
// The disc capture classes: a recordable DVD opened as a whole, new titles
// added to it (recorded straight onto it through the recorder's sequence
// writers, or video files of the class's own project), the disc's
// programmes and the new titles offered as one numbered list, and the
// disc's navigation compiled around them at the end.
//
// An object's interface part has four bases: an IUnknown-based interface,
// then the disc operations, the recording (or file-title) operations and
// the programme operations, which have no IUnknown slots (their first
// operation is their slot 0). A client keeps the object through the first
// and reaches the disc operations by converting that pointer to
// IKLXCaptureCompiler or IKLXFileCaptureCompiler.

#include "discplan/DiscRead.h"
#include "discplan/DvdCompiler.h"
#include "kdvdrec/area/DirectRecording.h"

namespace discplan {

constexpr IID IID_IKLXOnDiscCaptureDual = GuidFromText("{621BD490-11BD-40CE-963E-082C431D5E76}");
constexpr IID IID_IKLXCaptureDisc = GuidFromText("{531FBE24-AE40-4F2E-8CCE-D8A503AE9C73}");
constexpr IID IID_IKLXCaptureDisc2 = GuidFromText("{DAAA2E59-988A-49E4-9E63-26303EB70968}");
constexpr IID IID_IKLXCaptureRecording = GuidFromText("{ABB297DD-F664-4B6E-9D94-A08956709DA2}");
constexpr IID IID_IKLXDiscPrograms = GuidFromText("{521DE96B-77AB-49D6-AFC8-A07AB632A312}");
constexpr IID IID_IKLXOnDiscFileCaptureDual = GuidFromText("{BA5A2D93-33D6-40AF-BC7F-1D65F6197AE2}");
constexpr IID IID_IKLXFileCaptureDisc = GuidFromText("{E5A35229-6223-4EFC-A716-B87A71DAFDEF}");
constexpr IID IID_IKLXFileTitles = GuidFromText("{B6FB8FE1-D9A9-4D96-939A-69F3C14D81B8}");

// Open flags.
constexpr DWORD kOpenImportPrograms = 0x4;   // the disc's programmes become on-disc titles of the project
constexpr DWORD kOpenFirstPlayProgram = 0x8;  // ... the first of the play order the first-play item

// A disc's programmes followed by the titles added since it was opened;
// numbers count from 0.
struct IKLXDiscPrograms {
  virtual HRESULT GetCount(LONG* count) = 0;                                              // 0
  virtual HRESULT OpenStream(LONG n, IUnknown** stream) = 0;                              // 1
  virtual HRESULT GetAttributes(LONG n, void* record) = 0;                                // 2
  virtual HRESULT GetTitleInfo(LONG n, IKXTitleInfo** title) = 0;                         // 3
  virtual HRESULT SaveToFile(LONG n, const char* path, IKLXCopyProgress* progress) = 0;   // 4
  virtual HRESULT GetOrder(LONG* count, BYTE* order) = 0;                                 // 5
  virtual HRESULT GetChapter(LONG n, LONG m, IKXChapter** chapter) = 0;                   // 6
  virtual HRESULT GetDiscQuery(IUnknown** query) = 0;                                     // 7

 protected:
  ~IKLXDiscPrograms() = default;
};

struct IKLXDiscOperations {
  virtual HRESULT GetPrograms(IKLXDiscPrograms** programs) = 0;                           // 0
  virtual HRESULT OpenDisc(const char* path, const char* workFolder, DWORD flags, DWORD value) = 0;  // 1
  virtual LONG GetTitleSetCount() = 0;                                                    // 2
  virtual LONGLONG GetTitleSetSize(LONG titleSet) = 0;                                    // 3
  virtual HRESULT GetLastResult() = 0;                                                    // 4
  // As the on-disc compiler's Compile; the project is the object's own, so
  // `content` is not used.
  virtual HRESULT Compile(DWORD mode, LPCSTR discFolder, IKXContent* content, burnhub::ICallBack* callback,
                          DWORD updateFlags, LPCSTR volumeLabel, LPCSTR tempFolder, IExtraFilesCallBack* imageHook,
                          DWORD flags, DWORD menuOption, IKLXDvdCompileLog* log) = 0;     // 5
  virtual HRESULT GetDiscQuery(IUnknown** query) = 0;                                     // 6

 protected:
  ~IKLXDiscOperations() = default;
};

struct IKLXCaptureRecording {
  virtual HRESULT Prepare(DWORD flags, burnhub::ICallBack* callback) = 0;                                  // 0
  virtual HRESULT PrepareDirectRecording(DWORD flags, burnhub::ICallBack* callback, IUnknown** direct) = 0;  // 1
  virtual HRESULT NewSequenceWriter(kdvdrec::IKdsDvdSeqWriter** writer) = 0;                               // 2
  // The capture record (64 bytes) may be null.
  virtual HRESULT RecordingFinished(IUnknown* writer, DWORD ignored, const kdvdrec::KdvdCaptureRecord* record) = 0;  // 3
  virtual HRESULT GetSummary(kdvdrec::SeqSummary* summary) = 0;                                            // 4
  virtual HRESULT GetMediaInfo(LONG value, kdvdrec::MediaInfo* info) = 0;                                  // 5
  virtual HRESULT GetChapter(LONG m, IKXChapter** chapter) = 0;                                            // 6
  virtual HRESULT GetTitleStream(IUnknown** stream) = 0;                                                   // 7
  virtual HRESULT GetProject(IKXContentCenterEdit** project) = 0;                                          // 8

 protected:
  ~IKLXCaptureRecording() = default;
};

struct IKLXCaptureDisc : IUnknown {
  virtual HRESULT GetRecordingResult(IUnknown** result) = 0;  // 3
  virtual HRESULT Reserved4(DWORD a, DWORD b) = 0;            // 4: E_NOTIMPL

 protected:
  ~IKLXCaptureDisc() = default;
};

class IKLXCaptureCompiler : public IKLXCaptureDisc,
                            public IKLXDiscOperations,
                            public IKLXCaptureRecording,
                            public IKLXDiscPrograms {
 protected:
  ~IKLXCaptureCompiler() = default;
};

// The file-based class's titles: made in its project, filled by the client
// (video file, chapters), then confirmed.
struct IKLXFileTitles {
  virtual HRESULT Reserved0(DWORD value) = 0;                                              // 0: S_OK
  virtual HRESULT NewTitle(IKXVideoTitle** title, DWORD ignored1, DWORD ignored2) = 0;     // 1
  virtual HRESULT ConfirmTitle(IUnknown* title, DWORD ignored) = 0;                        // 2
  virtual HRESULT GetProject(DWORD ignored, IKXContentCenterEdit** project) = 0;           // 3

 protected:
  ~IKLXFileTitles() = default;
};

struct IKLXFileCaptureDisc : IUnknown {
 protected:
  ~IKLXFileCaptureDisc() = default;
};

class IKLXFileCaptureCompiler : public IKLXFileCaptureDisc,
                                public IKLXDiscOperations,
                                public IKLXFileTitles,
                                public IKLXDiscPrograms {
 protected:
  ~IKLXFileCaptureCompiler() = default;
};

}  // namespace discplan
