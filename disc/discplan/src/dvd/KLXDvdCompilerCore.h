#pragma once
// The DVD compiler core: walks a disc project, places its titles with an
// authoring engine, generates the register-driven navigation (checking
// program chains, dummy chains, play-list steps, First Play) and hands every
// command list to the engine. The engine is the outside authoring engine
// here; the on-disc variant authors through the recorder instead.

#include <array>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "discplan/DvdCompiler.h"
#include "discplan/RecordPool.h"
#include "dvd/DvdNavCommands.h"

namespace discplan {

// What the core asks of an authoring engine; the outside engine and the
// recorder answer the same operations.
class DvdEngineLink {
 public:
  virtual ~DvdEngineLink() = default;
  virtual HRESULT BeginAuthoring() = 0;
  virtual HRESULT SetFirstPlayCommands(DWORD count, const KdvdCommand* commands) = 0;
  virtual HRESULT SetMenuBindOption(DWORD value, DWORD reserved) = 0;
  virtual HRESULT AddTitleEx(const KdvdVideoTitleRecord* record, DWORD* set, DWORD* title) = 0;
  virtual HRESULT AddStillTitleEx(const KdvdPhotoTitleRecord* record, DWORD* set, DWORD* title) = 0;
  virtual HRESULT AddOnDiscTitle(const KdvdOnDiscTitleRecord* record, DWORD* set, DWORD* title) = 0;
  virtual HRESULT SetTitleCommands(DWORD set, DWORD title, DWORD pre, DWORD post, DWORD cell,
                                   const KdvdCommand* commands) = 0;
  virtual HRESULT AddVmgMenu(const KdvdMenuRecord* menu, DWORD* number) = 0;
  virtual HRESULT SetVmgMenuCommands(DWORD menu, DWORD pre, DWORD post, DWORD cell,
                                     const KdvdCommand* commands) = 0;
  virtual HRESULT SetVmgMenuButtonCommand(DWORD menu, DWORD button, const KdvdCommand* command) = 0;
  virtual HRESULT AddVtsMenuEx(DWORD set, const KdvdMenuRecord* menu, DWORD* number) = 0;
};

// The same operations over either engine interface (the outside engine has
// no titles taken from a disc).
std::unique_ptr<DvdEngineLink> LinkEngine(IDvdEngineAuthoring* engine);
std::unique_ptr<DvdEngineLink> LinkEngine(kdvdrec::IKdvdAuthoring* recorder);

// The slide provider a still title's slide list answers for the engine.
using kdvdrec::IID_IKdvdSlideProvider;

class KLXDvdCompilerCore {
 public:
  static constexpr int kMaxSets = 100;
  static constexpr int kMaxTitles = 100;

  KLXDvdCompilerCore() = default;
  virtual ~KLXDvdCompilerCore();
  KLXDvdCompilerCore(const KLXDvdCompilerCore&) = delete;
  KLXDvdCompilerCore& operator=(const KLXDvdCompilerCore&) = delete;

  virtual int KindCode() const { return 19; }
  void SetProgressCallback(burnhub::ICallBack* callback) { callback_ = callback; }
  virtual HRESULT SetContent(IKXContent* content);
  HRESULT SetRecordPool(IKXRecordPool* pool);
  void SetFlags(DWORD flags, DWORD menuOption) {
    flags_ = flags;
    menuOption_ = menuOption;
  }
  void SetLogSink(IKLXDvdCompileLog* log) { log_ = log; }

  virtual HRESULT CompileAndWrite(DWORD writeOption, LPCSTR volumeLabel, LPCSTR folder, LPCSTR imagePath,
                                  IExtraFilesCallBack* imageHook);
  virtual HRESULT CompileOnly(LPCSTR folder);

  // Titles, menus and navigation; progress around each step.
  HRESULT Build();
  // Every command table to the engine, then the dummy and safety chains.
  HRESULT HandOverPgcs();
  HRESULT SetFirstPlayCommands();

  LONG TitleSetCount() const { return static_cast<LONG>(setCount_); }
  LONGLONG TitleSetSize(LONG set) const;

  // Gives the core an engine (and writer) of the caller's instead of the
  // ones it would create; for tests and for owners that made them already.
  void UseEngine(IDvdEngineAuthoring* engine, IDvdEngineWriter* writer);

 protected:
  virtual HRESULT CreateEngine();
  virtual dvdnav::Command FirstTitleCommand();
  // When titles were placed before the run (recordings made on the disc).
  bool placementDone_ = false;

  IKXContent* content_ = nullptr;
  IKXRecordPool* pool_ = nullptr;
  burnhub::ICallBack* callback_ = nullptr;
  IKLXDvdCompileLog* log_ = nullptr;
  DWORD flags_ = 0;
  DWORD menuOption_ = 0;
  std::unique_ptr<DvdEngineLink> engine_;
  IDvdEngineAuthoring* outsideEngine_ = nullptr;
  IDvdEngineWriter* writer_ = nullptr;

  DWORD setCount_ = 0;
  std::array<DWORD, kMaxSets> titlesPerSet_{};
  std::array<std::array<DWORD, kMaxTitles>, kMaxSets> chaptersPerTitle_{};
  std::array<ULONGLONG, kMaxSets> setSizes_{};
  DWORD streamPgc_ = 1;

  burnhub::IKdvdProgress* ProgressInterface() const {
    return callback_ != nullptr ? callback_->GetIKdvdProg() : nullptr;
  }
  void ReportText(int stringId) const;
  void ReportPercent(LONG percent) const;

 private:
  struct TitleRef {
    IUnknown* item = nullptr;
    IKXTitle* title = nullptr;
    int kind = 0;  // kKindVideoTitle, kKindImageTitle or kKindOnDiscTitle
  };

  HRESULT BuildSteps();
  HRESULT PlaceTitles();
  HRESULT PlaceTitle(const TitleRef& ref);
  HRESULT AddCheckingPgcs();
  void ReportTitleSets();
  HRESULT ChapterMarkWhenNone(const TitleRef& ref);
  HRESULT CellCommands(const TitleRef& ref, bool write);
  HRESULT TitleEndWithoutMenus(size_t index);
  HRESULT FirstPlayEnd();
  HRESULT MenuPlayListStarts(LONG menuIndex);
  HRESULT PlayListStart(LONG menuIndex, IKXButtonCommand* button, IKXPlayList* list);
  // The number of play list p's (1-based) first dummy chain as the tables
  // stand now.
  DWORD PlayListFirstPgc(LONG p);
  // Points every play-list button at its list's first chain once no table
  // grows any more.
  HRESULT PlayListButtons();
  HRESULT PlayListSteps();
  HRESULT MenuCommands(LONG menuIndex);
  HRESULT PlayListDummyNumbering();
  HRESULT TitleStartAndEnd(const TitleRef& ref, DWORD* n);

  HRESULT SetTitleCommandsOf(const TitleRef& ref, const char* description);
  HRESULT SetMenuCommandsOf(LONG menuIndex, const char* description);
  HRESULT AddVmgPgc(const dvdnav::CommandList& pre, const dvdnav::CommandList& post, const char* description,
                    DWORD* number = nullptr);
  HRESULT AddVtsmPgc(DWORD set, const dvdnav::CommandList& pre, const char* description);
  HRESULT AddDummyPgcs(IUnknown* item, int closings, const std::string& description, bool numbered);

  // Request sequences; `kind` 2 jumps, any other value calls.
  dvdnav::CommandList PlayTitle(DWORD set, DWORD title, int kind) const;
  dvdnav::CommandList PlayChapter(DWORD set, DWORD title, DWORD chapter, int kind) const;
  dvdnav::CommandList ShowMenu(DWORD menu, DWORD w, int kind) const;
  dvdnav::CommandList ShowMenuButton(DWORD menu, DWORD w, DWORD button, int kind) const;
  HRESULT StreamRequest(DWORD flags, DWORD value, dvdnav::CommandList* out) const;
  HRESULT StartItem(IKXPlayItem* item, int kind, dvdnav::CommandList* out);
  HRESULT TitleOfItem(IKXPlayItem* item, LONG* kind, IUnknown** target);

  HRESULT VideoTitleRecord(const TitleRef& ref, KdvdVideoTitleRecord** record);
  HRESULT StillTitleRecord(const TitleRef& ref, KdvdPhotoTitleRecord** record);
  HRESULT OnDiscTitleRecord(const TitleRef& ref, KdvdOnDiscTitleRecord** record);
  HRESULT MenuRecord(IKXMenu* menu, KdvdMenuRecord** record);
  HRESULT AudioStreams(IUnknown* item, const kdvdrec::KdvdAudioRecord** records, std::uint8_t* count);
  HRESULT SubpicturePart(IUnknown* item, const kdvdrec::KdvdSubpictureList** list);
  HRESULT ChapterEntries(IUnknown* item, const kdvdrec::KdvdChapterEntry** entries, DWORD* count);
  HRESULT CopyCommands(IKXPgcCommands* table, DWORD* pre, DWORD* post, DWORD* cell, const KdvdCommand** commands);

  std::vector<TitleRef> Titles() const;
  bool FirstPlay(TitleRef* ref) const;
  DWORD MenuCount() const;
  DWORD MenuCheckingCount() const { return (MenuCount() + 49) / 50; }
  bool NoMenus() const { return (flags_ & kCompileNoMenus) != 0; }

  // Storage for the records of one run; the engine reads them during the
  // calls they are given to and the log sink may keep their addresses.
  template <class T>
  T* Keep(size_t count = 1) {
    auto block = std::make_unique<std::vector<std::uint8_t>>(sizeof(T) * count, std::uint8_t{0});
    T* p = reinterpret_cast<T*>(block->data());
    for (size_t i = 0; i < count; ++i) new (p + i) T{};
    blocks_.push_back(std::move(block));
    return p;
  }
  const char* KeepText(const std::string& text);
  std::deque<std::unique_ptr<std::vector<std::uint8_t>>> blocks_;
  std::deque<std::string> texts_;
  bool hasFirstPlay_ = false;
};

}  // namespace discplan
