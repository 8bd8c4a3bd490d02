#pragma once
// KLXOnDiscCaptureDVDDiscCompiler: titles recorded straight onto an opened
// recordable DVD, listed after the disc's programmes, and the disc finished
// around them by the capture compiler core.

#include <functional>
#include <string>
#include <vector>

#include "ContentObject.h"
#include "capture/DiscImport.h"
#include "discplan/DiscCapture.h"
#include "dvd/KLXOnDiscDvdCompilerCore.h"

namespace discplan {

class KLXOnDiscCaptureDVDDiscCompiler final : public KXRefCounted, public KXDual, public IKLXCaptureCompiler {
 public:
  KLXOnDiscCaptureDVDDiscCompiler() = default;
  explicit KLXOnDiscCaptureDVDDiscCompiler(platform::ServerLock*) {}
  ~KLXOnDiscCaptureDVDDiscCompiler() override;
  KX_IUNKNOWN(IKLXCaptureDisc)

  // Makes the disc reader the open uses (by default the
  // KLXDVDVRDiscReader class).
  void SetReaderFactory(DiscReaderFactory factory) { readerFactory_ = std::move(factory); }

  // IKLXCaptureDisc
  HRESULT GetRecordingResult(IUnknown** result) override;
  HRESULT Reserved4(DWORD, DWORD) override { return E_NOTIMPL; }

  // disc operations
  HRESULT GetPrograms(IKLXDiscPrograms** programs) override;
  HRESULT OpenDisc(const char* path, const char* workFolder, DWORD flags, DWORD value) override;
  LONG GetTitleSetCount() override { return core_.TitleSetCount(); }
  LONGLONG GetTitleSetSize(LONG set) override { return core_.TitleSetSize(set); }
  HRESULT GetLastResult() override { return lastResult_; }
  HRESULT Compile(DWORD mode, LPCSTR discFolder, IKXContent* content, burnhub::ICallBack* callback, DWORD updateFlags,
                  LPCSTR volumeLabel, LPCSTR tempFolder, IExtraFilesCallBack* imageHook, DWORD flags,
                  DWORD menuOption, IKLXDvdCompileLog* log) override;
  HRESULT GetDiscQuery(IUnknown** query) override;

  // recording operations
  HRESULT Prepare(DWORD flags, burnhub::ICallBack* callback) override;
  HRESULT PrepareDirectRecording(DWORD flags, burnhub::ICallBack* callback, IUnknown** direct) override;
  HRESULT NewSequenceWriter(kdvdrec::IKdsDvdSeqWriter** writer) override;
  HRESULT RecordingFinished(IUnknown* writer, DWORD ignored, const kdvdrec::KdvdCaptureRecord* record) override;
  HRESULT GetSummary(kdvdrec::SeqSummary* summary) override;
  HRESULT GetMediaInfo(LONG value, kdvdrec::MediaInfo* info) override;
  HRESULT GetChapter(LONG m, IKXChapter** chapter) override;
  HRESULT GetTitleStream(IUnknown** stream) override;
  HRESULT GetProject(IKXContentCenterEdit** project) override;

  // programme operations
  HRESULT GetCount(LONG* count) override;
  HRESULT OpenStream(LONG n, IUnknown** stream) override;
  HRESULT GetAttributes(LONG n, void* record) override;
  HRESULT GetTitleInfo(LONG n, IKXTitleInfo** title) override;
  HRESULT SaveToFile(LONG n, const char* path, IKLXCopyProgress* progress) override;
  HRESULT GetOrder(LONG* count, BYTE* order) override;
  HRESULT GetChapter(LONG n, LONG m, IKXChapter** chapter) override;

  KLXCaptureDvdCompilerCore& Core() { return core_; }
  const TitlePlacement& Placement() const { return placement_; }

 private:
  // What a finished recording leaves: its writer and the texts and values
  // its capture record gave.
  struct Recording {
    kdvdrec::IKdsDvdSeqWriter* writer = nullptr;  // held by the list of writers
    BYTE flag = 0;
    std::string name;
    DWORD nameCode = 0;
    LONG h = 0;
    LONG g = 0;
    bool hasDate = false;
    kdvdrec::KdvdDateRecord date{};
  };

  void* Lookup(REFIID riid, bool& counted);
  HRESULT Open(const char* path, const char* workFolder, DWORD flags, DWORD value);
  HRESULT Finish(IUnknown* writer, const kdvdrec::KdvdCaptureRecord* record);
  HRESULT Record(HRESULT hr) { return lastResult_ = hr; }
  // The result interface of a recording's writer: E_NOINTERFACE without
  // one, KLX_E_NOT_FINISHED before it finished.
  HRESULT ResultOf(kdvdrec::IKdsDvdSeqWriter* writer, bool finished, kdvdrec::IKdsDvdSeqResult** result) const;
  // The disc's programme count when its programmes were imported, else 0.
  HRESULT DiscPrograms(LONG* count) const;
  // The finished recording of programme n (n at or after the disc's).
  HRESULT RecordingAt(LONG n, const Recording** recording) const;
  static HRESULT ChapterOf(kdvdrec::IKdsDvdSeqResult* result, LONG m, IKXChapter** chapter);
  HRESULT TitleOf(const Recording& recording, IKXTitleInfo** title) const;

  kdvdrec::IKdvdDiscQuery* query_ = nullptr;        // the reader's, no reference
  kdvdrec::IKdvdAuthoring* authoring_ = nullptr;
  KLXCaptureDvdCompilerCore core_;
  kdvdrec::IKdsDvdSeqWriter* current_ = nullptr;  // the last of writers_
  kdvdrec::IKdvdDirectRecording* direct_ = nullptr;
  IKLXDiscRead* reader_ = nullptr;
  std::vector<kdvdrec::IKdsDvdSeqWriter*> writers_;
  std::vector<Recording> recordings_;
  TitlePlacement placement_;
  IKXContentCenterEdit* project_ = nullptr;
  HRESULT lastResult_ = S_OK;
  std::string discPath_;
  std::string workFolder_;
  bool currentFinished_ = false;
  DWORD openValue_ = 0;
  bool imported_ = false;
  DiscReaderFactory readerFactory_;
};

}  // namespace discplan
