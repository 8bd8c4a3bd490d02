#pragma once
// The Video CD and Super Video CD compilers: a project's first-play item,
// titles, still and motion menus and play lists become numbered clips and
// segments, selection lists, play lists, still lists and links, handed
// record by record to a disc writer that lays out and writes the image.
//
// KLXVCDDiscCompiler and KLXSVCDDiscCompiler are thin shells over
// KLXVcdCompilerInner (one compile's set-up) and the compiler core, which
// differ only in the class of writer the core creates.

#include <memory>
#include <vector>

#include "../ContentObject.h"
#include "discplan/RecordPool.h"
#include "discplan/VcdCompile.h"

namespace discplan {

// A link as the core keeps it; copied into a VcdLink it keeps the low 16
// bits of item and kind.
struct VcdCoreLink {
  LONG number = -1;
  LONG item = 0;
  LONG kind = 0;
  VcdLink ToVcd() const {
    return {number, static_cast<int16_t>(item), static_cast<int16_t>(kind)};
  }
};

class KLXVcdCompilerCore {
 public:
  KLXVcdCompilerCore() = default;
  virtual ~KLXVcdCompilerCore();
  KLXVcdCompilerCore(const KLXVcdCompilerCore&) = delete;
  KLXVcdCompilerCore& operator=(const KLXVcdCompilerCore&) = delete;

  LONG KindCode() const { return 1; }
  HRESULT SetProgressCallback(burnhub::ICallBack* callback);
  HRESULT SetContent(IKXContent* content);
  HRESULT SetRecordPool(IKXRecordPool* pool);
  HRESULT CompileAndWrite(DWORD flags, const char* volumeLabel, LONG ignored, const char* imagePath,
                          IExtraFilesCallBack* hook);
  // Building into a folder is not offered by these compilers.
  HRESULT CompileIntoFolder() { return E_FAIL; }
  HRESULT SetFlags(LONG option, LONG ignored);
  HRESULT SetLogSink(IUnknown* sink);
  // Creates the writer when the core has none.
  virtual HRESULT CreateWriter();

  // The writer after a compile (for checks), without a reference.
  IVcdEngineWriter* Writer() const { return writer_; }

 protected:
  HRESULT CreateWriterOfClass(REFCLSID writerClass);

 private:
  struct MenuEntry {
    GUID guid{};
    bool motion = false;
    VcdCoreLink link;
  };
  struct SequenceEntry {
    GUID guid{};
    VcdCoreLink self, next, previous, ret;
  };
  // The records one play-list item became.
  struct ConvertedItem {
    LONG kind = 0;  // kVcdLinkPlayList or kVcdLinkStillList
    LONG first = 0;
    std::vector<VcdPlayListRecord*> playLists;
    std::vector<VcdStillListRecord*> stillLists;
  };

  void Reset();
  void PostStage(UINT text);
  void ReportProgress(LONG percent);

  HRESULT BuildEntries();
  HRESULT SegmentsOf(IUnknown* imageTitle, LONG* segments);
  HRESULT AddSequenceEntry(IUnknown* item, LONG* clips, LONG* segments, bool* added);
  HRESULT AddMotionMenuPlaceholders();
  HRESULT AddSelectionLists();
  HRESULT AddSelectionList(IKXMenu* menu);
  HRESULT ConvertPlayList(IKXPlayList* list, VcdCoreLink* result);
  HRESULT ConvertItem(LONG kind, IUnknown* object, IUnknown* owner, LONG index, const GUID& target,
                      std::vector<ConvertedItem>& items);
  HRESULT PlayListRecordOf(IUnknown* title, LONG chapter, ConvertedItem* item);
  HRESULT StillListRecordsOf(IUnknown* imageTitle, LONG firstSlide, ConvertedItem* item);
  HRESULT MenuLinkOf(const GUID& guid, VcdCoreLink* link);
  HRESULT AddClipsAndSlideShows();
  HRESULT AddClipOf(IKXVideoTitle* title, const SequenceEntry* entry, bool firstPlay);
  HRESULT AddSlideShowOf(IUnknown* imageTitle);
  HRESULT AddVcdTitle();

  MenuEntry* FindMenu(const GUID* guid);
  SequenceEntry* FindSequence(const GUID* guid);
  LONG SequenceCount() const;
  char* NewText();

  burnhub::ICallBack* callback_ = nullptr;
  IKXContent* content_ = nullptr;
  IKXRecordPool* pool_ = nullptr;
  LONG option_ = 0;
  bool hasFirstPlay_ = false;
  IVcdEngineWriter* writer_ = nullptr;
  IUnknown* logSink_ = nullptr;
  LONG playListIndex_ = 0;
  LONG stillListIndex_ = 0;
  std::vector<MenuEntry> menus_;
  std::vector<SequenceEntry> sequence_;
};

class KLXSvcdCompilerCore final : public KLXVcdCompilerCore {
 public:
  HRESULT CreateWriter() override;
};

// One compile's set-up: the record pool, callback, content and flags given
// to the core in turn.
class KLXVcdCompilerInner {
 public:
  explicit KLXVcdCompilerInner(bool svcd);
  HRESULT CompileAndWrite(IKXContent* content, burnhub::ICallBack* callback, DWORD flags, const char* volumeLabel,
                          LONG ignored, const char* imagePath, IExtraFilesCallBack* hook);
  HRESULT CompileOnly(LONG, LONG, LONG, LONG) { return E_FAIL; }
  HRESULT SetCompileFlags(LONG option, LONG compilerValue);
  KLXVcdCompilerCore& Core() { return *core_; }

 private:
  std::unique_ptr<KLXVcdCompilerCore> core_;
  LONG option_ = 0;
  LONG compilerValue_ = 0;
};

// The COM classes.
class KLXVcdCompilerObject : public KXRefCounted, public KXDual, public IKLXVCDCompile {
 public:
  KX_IUNKNOWN(IKLXVCDCompile)
  HRESULT Compile(IKXContent* content, burnhub::ICallBack* callback, DWORD flags, const char* volumeLabel,
                  const char* imagePath, IExtraFilesCallBack* hook, LONG option, LONG compilerValue,
                  IUnknown* logSink) override;
  HRESULT GetLastResult() override { return lastResult_; }

 protected:
  explicit KLXVcdCompilerObject(bool svcd) : inner_(svcd) {}

 private:
  void* Lookup(REFIID riid, bool& counted);
  KLXVcdCompilerInner inner_;
  HRESULT lastResult_ = S_OK;
};

class KLXVCDDiscCompiler final : public KLXVcdCompilerObject {
 public:
  explicit KLXVCDDiscCompiler(platform::ServerLock* = nullptr) : KLXVcdCompilerObject(false) {}
};

class KLXSVCDDiscCompiler final : public KLXVcdCompilerObject {
 public:
  explicit KLXSVCDDiscCompiler(platform::ServerLock* = nullptr) : KLXVcdCompilerObject(true) {}
};

}  // namespace discplan
