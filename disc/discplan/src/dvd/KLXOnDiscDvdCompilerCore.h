#pragma once
// The compiler core variants that author through the recorder onto an
// opened disc folder: the disc's earlier titles stay, the project's titles
// are written into its free space and the disc's navigation is rebuilt. The
// capture variant finishes a disc around titles recorded on it directly.

#include <functional>
#include <string>
#include <vector>

#include "dvd/KLXDvdCompilerCore.h"

namespace discplan {

class KLXOnDiscDvdCompilerCore : public KLXDvdCompilerCore {
 public:
  // Makes the recorder (by default the in-process KdvdRecorder class).
  using RecorderFactory = std::function<HRESULT(kdvdrec::IKdvdDiscAccess**)>;

  KLXOnDiscDvdCompilerCore();
  ~KLXOnDiscDvdCompilerCore() override;

  int KindCode() const override { return 48; }
  // Content comes with the disc (SetDiscContent) only.
  HRESULT SetContent(IKXContent*) override { return E_FAIL; }
  HRESULT SetDiscContent(IKXContent* content);
  void SetMode(DWORD mode) { mode_ = mode; }
  void SetRecorderFactory(RecorderFactory factory) { factory_ = std::move(factory); }

  // Arguments: update flags, volume label, temporary folder, disc folder,
  // image hook (which receives the image's recorder folder).
  HRESULT CompileAndWrite(DWORD updateFlags, LPCSTR volumeLabel, LPCSTR tempFolder, LPCSTR discFolder,
                          IExtraFilesCallBack* imageHook) override;
  HRESULT CompileOnly(LPCSTR) override { return E_NOTIMPL; }

  // Disc-wide title numbers the last run gave the first-play item (first)
  // and the titles.
  const std::vector<DWORD>& TitleNumbers() const { return titleNumbers_; }

 protected:
  HRESULT CreateEngine() override;
  dvdnav::Command FirstTitleCommand() override;
  virtual HRESULT WriteTitles(DWORD updateFlags);
  HRESULT DiscInformation();

  kdvdrec::IKdvdAuthoring* recorder_ = nullptr;
  std::vector<DWORD> titleNumbers_;
  std::string discFolder_;
  std::string tempFolder_;
  DWORD mode_ = 1;

 private:
  void ReleaseRecorder();
  RecorderFactory factory_;
  std::vector<std::vector<BYTE>> infoData_;
  std::vector<kdvdrec::KdvdManagerInfoRecord> infoRecord_;
};

// Finishes a disc whose titles were recorded on it directly: the titles
// were placed before the run, and the recorder completes the recording.
class KLXCaptureDvdCompilerCore final : public KLXOnDiscDvdCompilerCore {
 public:
  KLXCaptureDvdCompilerCore() { placementDone_ = true; }
  // What the owner's recordings made: the recorder's authoring interface
  // and the placement tables (titles per set, chapters per title).
  HRESULT SetUpRecordings(kdvdrec::IKdvdAuthoring* recorder, DWORD setCount, const DWORD* titlesPerSet,
                          const DWORD (*chaptersPerTitle)[kMaxTitles], DWORD finished);

 protected:
  HRESULT CreateEngine() override;
  HRESULT WriteTitles(DWORD updateFlags) override;

 private:
  DWORD finished_ = 0;
};

}  // namespace discplan
