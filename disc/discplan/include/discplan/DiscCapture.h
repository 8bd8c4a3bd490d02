#pragma once
// The disc capture class KLXOnDiscCaptureDVDDiscCompiler: a recordable DVD
// opened as a whole, titles recorded straight onto it through the
// recorder's sequence writers, the disc's programmes and the recordings
// offered as one numbered list, and the disc's navigation compiled around
// them at the end.
//
// The object's interface part has four bases: IKLXCaptureDisc (with
// IUnknown), then the disc operations, the recording operations and the
// programme operations, which have no IUnknown slots (their first operation
// is their slot 0). A client keeps the object through IKLXCaptureDisc and
// reaches the disc operations by converting that pointer to
// IKLXCaptureCompiler.

#include "discplan/DiscRead.h"
#include "discplan/DvdCompiler.h"
#include "kdvdrec/area/DirectRecording.h"

namespace discplan {

constexpr IID IID_IKLXOnDiscCaptureDual = GuidFromText("{621BD490-11BD-40CE-963E-082C431D5E76}");
constexpr IID IID_IKLXCaptureDisc = GuidFromText("{531FBE24-AE40-4F2E-8CCE-D8A503AE9C73}");
constexpr IID IID_IKLXCaptureDisc2 = GuidFromText("{DAAA2E59-988A-49E4-9E63-26303EB70968}");
constexpr IID IID_IKLXCaptureRecording = GuidFromText("{ABB297DD-F664-4B6E-9D94-A08956709DA2}");
constexpr IID IID_IKLXDiscPrograms = GuidFromText("{521DE96B-77AB-49D6-AFC8-A07AB632A312}");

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

}  // namespace discplan
