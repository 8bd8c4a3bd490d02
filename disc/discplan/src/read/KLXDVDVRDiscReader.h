/*
 * Declares a reader that presents VCD, SVCD and DVD folders through one interface. Open must
 * succeed first: it sets the kind, which decides whether later calls work from stream files or
 * from the recorder interfaces held here. The two factories can be replaced, which must happen
 * before the call that uses them.
 */
#pragma once
// The disc folder reader class.

#include <functional>
#include <string>

#include "ContentObject.h"
#include "discplan/DiscRead.h"
#include "discplan/DvdCompiler.h"
#include "kdvdrec/recorder/KdvdInterfaces.h"

namespace discplan {

// Reference counted: create it with new, call AddRef, and end with Release, as UpdateDisc does
// with its second reader.
class KLXDVDVRDiscReader final : public KXRefCounted, public KXDual, public IKLXDiscRead {
 public:
  // The folder's kind.
  enum Kind : int { kNotOpen = 0, kVcd = 1, kSvcdMpegav = 2, kSvcdMpeg2 = 3, kDvd = 4 };

  explicit KLXDVDVRDiscReader(platform::ServerLock* lock = nullptr);
  ~KLXDVDVRDiscReader() override;
  KX_IUNKNOWN(IKLXDiscRead)

  HRESULT Open(const char* folder, LONG a, LONG b) override;
  HRESULT GetDiscKind(DWORD* kind) override;
  HRESULT GetDiscInfo(IKXDiscInfo** info) override;
  HRESULT GetTitleCount(LONG* count) override;
  HRESULT GetTitleInfo(LONG index, void* record) override;
  HRESULT GetTitleMediaInfo(LONG index, DWORD value, void* info) override;
  HRESULT GetTitle(LONG index, IKXTitleInfo** title) override;
  HRESULT GetChapter(LONG title, LONG chapter, IKXChapter** out) override;
  HRESULT OpenTitleStream(LONG index, IUnknown** stream) override;
  HRESULT CopyTitleToFile(LONG index, const char* path, IKLXCopyProgress* progress) override;
  HRESULT GetTitleOrder(LONG* count, BYTE* order) override;
  HRESULT GetDiscCapabilities(DWORD* flags) override;
  HRESULT GetDiscAccess(IUnknown** access) override;
  HRESULT GetDiscQuery(IUnknown** query) override;
  HRESULT GetDiscQueryBase(IUnknown** query) override;
  HRESULT UpdateDisc(const char* workFolder, burnhub::ICallBack* progress, IKLXDvdCompileLog* log,
                     LONG ignored) override;

  // Makes the recorder a DVD open uses (by default the KdvdRecorder class).
  using RecorderFactory = std::function<HRESULT(kdvdrec::IKdvdDiscAccess**)>;
  void SetRecorderFactory(RecorderFactory factory) { recorderFactory_ = std::move(factory); }
  // Makes the on-disc compiler UpdateDisc hands the disc to (by default
  // the KLXOnDiscDVDDiscCompiler class).
  using CompilerFactory = std::function<HRESULT(IKLXOnDiscDVDCompile**)>;
  void SetCompilerFactory(CompilerFactory factory) { compilerFactory_ = std::move(factory); }

  Kind DiscKind() const { return kind_; }
  // The file of a VCD or SVCD title (0-based).
  std::string TitleFile(LONG index) const;

 private:
  void* Lookup(REFIID riid, bool& counted);
  // Relies on the order of Kind: the values from kVcd to kSvcdMpeg2 must stay contiguous, with
  // kNotOpen and kDvd outside them.
  bool IsVideoCd() const { return kind_ >= kVcd && kind_ <= kSvcdMpeg2; }
  // The DVD branch's interfaces are all there.
  bool HasRecorder() const { return access_ != nullptr && query_ != nullptr && queryBase_ != nullptr; }
  HRESULT OpenDvd(const std::string& folder);
  HRESULT VideoCdTitleCount(LONG* count) const;

  // Owned references, set by OpenDvd and released in the destructor; they stay null for a Video
  // CD.
  kdvdrec::IKdvdDiscAccess* access_ = nullptr;
  kdvdrec::IKdvdDiscQuery* query_ = nullptr;
  kdvdrec::IKdvdDiscQuery* queryBase_ = nullptr;
  std::string folder_;
  Kind kind_ = kNotOpen;
  // Set only for a VCD or SVCD; TitleFile joins them into a title's path. The prefix may be empty.
  std::string streamFolder_, extension_, prefix_;
  RecorderFactory recorderFactory_;
  CompilerFactory compilerFactory_;
};

}  // namespace discplan
