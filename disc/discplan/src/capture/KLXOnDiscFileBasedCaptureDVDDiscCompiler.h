#pragma once
// KLXOnDiscFileBasedCaptureDVDDiscCompiler: video files added as titles of
// the class's own project to an opened recordable DVD, listed after the
// disc's programmes, and compiled onto the disc by the on-disc core.

#include <string>

#include "ContentObject.h"
#include "capture/DiscImport.h"
#include "discplan/DiscCapture.h"
#include "dvd/KLXOnDiscDvdCompilerCore.h"

namespace discplan {

class KLXOnDiscFileBasedCaptureDVDDiscCompiler final : public KXRefCounted,
                                                         public KXDual,
                                                         public IKLXFileCaptureCompiler {
 public:
  KLXOnDiscFileBasedCaptureDVDDiscCompiler() = default;
  explicit KLXOnDiscFileBasedCaptureDVDDiscCompiler(platform::ServerLock*) {}
  ~KLXOnDiscFileBasedCaptureDVDDiscCompiler() override;
  KX_IUNKNOWN(IKLXFileCaptureDisc)

  void SetReaderFactory(DiscReaderFactory factory) { readerFactory_ = std::move(factory); }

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

  // file-title operations
  HRESULT Reserved0(DWORD) override { return S_OK; }
  HRESULT NewTitle(IKXVideoTitle** title, DWORD, DWORD) override;
  HRESULT ConfirmTitle(IUnknown* title, DWORD) override;
  HRESULT GetProject(DWORD, IKXContentCenterEdit** project) override;

  // programme operations
  HRESULT GetCount(LONG* count) override;
  HRESULT OpenStream(LONG n, IUnknown** stream) override;
  HRESULT GetAttributes(LONG n, void* record) override;
  HRESULT GetTitleInfo(LONG n, IKXTitleInfo** title) override;
  HRESULT SaveToFile(LONG n, const char* path, IKLXCopyProgress* progress) override;
  HRESULT GetOrder(LONG* count, BYTE* order) override;
  HRESULT GetChapter(LONG n, LONG m, IKXChapter** chapter) override;

  KLXOnDiscDvdCompilerCore& Core() { return core_; }
  LONG ConfirmedTitles() const { return confirmed_; }

 private:
  void* Lookup(REFIID riid, bool& counted);
  HRESULT Open(const char* path, const char* workFolder, DWORD flags, DWORD value);
  HRESULT Record(HRESULT hr) { return lastResult_ = hr; }
  // Programme n as a project title (*title null when n is the disc's): the
  // checks of the programme operations, E_FAIL outside the project's titles.
  HRESULT ProjectTitle(LONG n, IUnknown** title);
  // The title as a plain video title (not an on-disc one), or null.
  static IKXVideoTitle* PlainVideo(IUnknown* title);

  KLXOnDiscDvdCompilerCore core_;
  IKLXDiscRead* reader_ = nullptr;
  IKXContentCenterEdit* project_ = nullptr;
  GUID remembered_{};
  HRESULT lastResult_ = S_OK;
  std::string discPath_;
  std::string workFolder_;
  DWORD openValue_ = 0;
  LONG confirmed_ = 0;
  bool imported_ = false;
  DiscReaderFactory readerFactory_;
};

}  // namespace discplan
