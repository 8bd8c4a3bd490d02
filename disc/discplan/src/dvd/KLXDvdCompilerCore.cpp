/*
 * Turns a disc project into the calls an authoring engine needs, and then into a folder and an
 * image. CompileOnly starts the engine, lets Build place titles and menus and prepare the
 * navigation, and has HandOverPgcs copy the command tables of titles, menus and play lists to the
 * engine before it builds the folder. CompileAndWrite goes on to feed that folder to a writer.
 * Numbers the engine returns during placement are kept in the project's items and used by later
 * steps, so placement comes first, and program chains must be added in the order BuildSteps counts
 * them.
 */
#include "dvd/KLXDvdCompilerCore.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>

#include "ContentObject.h"
#include "dvd/CompilerContent.h"

namespace discplan {

using namespace dvdnav;
using namespace dvdcompile;

namespace {

constexpr UINT kNotifyMessage = burnhub::WM_WVCD_NOTIFY;
constexpr ULONGLONG kBytesPerSlide = 1244160;

// Status texts of the build's stages, by string number.
struct StageText {
  int id;
  const char* text;
};
constexpr StageText kStageTexts[] = {
    {1001, "Preparing the disc project"},    {1002, "Titles and menus placed"},
    {1003, "First play item checked"},       {1004, "Building title navigation"},
    {1005, "Play lists started"},            {1006, "Play list steps built"},
    {1007, "Building menu navigation"},      {1008, "Menus done"},
    {1009, "Navigation built"},              {1012, "Writing disc information"},
    {1013, "Writing First Play commands"},   {1014, "Adding extra files"},
    {1015, "Writing menus and closing the disc"}, {1016, "Writing titles"},
};

// A missing path or an unreadable file counts as 0 bytes, so a size that cannot be found lowers
// the reported total but does not stop the build.
ULONGLONG FileBytes(const char* path) {
  if (path == nullptr || path[0] == 0) return 0;
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  return ec ? 0 : static_cast<ULONGLONG>(size);
}

std::string Format(const char* format, long a, long b = 0) {
  char text[128];
  std::snprintf(text, sizeof text, format, a, b);
  return text;
}

// The same operations over one engine interface.
template <class Engine>
class EngineLinkOf final : public DvdEngineLink {
 public:
  explicit EngineLinkOf(Engine* engine) : engine_(engine) {}
  HRESULT BeginAuthoring() override { return engine_->BeginAuthoring(); }
  HRESULT SetFirstPlayCommands(DWORD count, const KdvdCommand* commands) override {
    return engine_->SetFirstPlayCommands(count, commands);
  }
  HRESULT SetMenuBindOption(DWORD value, DWORD reserved) override {
    return engine_->SetMenuBindOption(value, reserved);
  }
  HRESULT AddTitleEx(const KdvdVideoTitleRecord* record, DWORD* set, DWORD* title) override {
    return engine_->AddTitleEx(record, set, title);
  }
  HRESULT AddStillTitleEx(const KdvdPhotoTitleRecord* record, DWORD* set, DWORD* title) override {
    return engine_->AddStillTitleEx(record, set, title);
  }
  HRESULT AddOnDiscTitle(const KdvdOnDiscTitleRecord* record, DWORD* set, DWORD* title) override {
    // Decided at compile time for each engine type: an interface without this method still gets a
    // working link, and only placing an on-disc title fails.
    if constexpr (requires { engine_->AddOnDiscTitle(record, set, title); }) {
      return engine_->AddOnDiscTitle(record, set, title);
    } else {
      return E_FAIL;  // the outside engine takes nothing from a disc
    }
  }
  HRESULT SetTitleCommands(DWORD set, DWORD title, DWORD pre, DWORD post, DWORD cell,
                           const KdvdCommand* commands) override {
    return engine_->SetTitleCommands(set, title, pre, post, cell, commands);
  }
  HRESULT AddVmgMenu(const KdvdMenuRecord* menu, DWORD* number) override { return engine_->AddVmgMenu(menu, number); }
  HRESULT SetVmgMenuCommands(DWORD menu, DWORD pre, DWORD post, DWORD cell, const KdvdCommand* commands) override {
    return engine_->SetVmgMenuCommands(menu, pre, post, cell, commands);
  }
  HRESULT SetVmgMenuButtonCommand(DWORD menu, DWORD button, const KdvdCommand* command) override {
    return engine_->SetVmgMenuButtonCommand(menu, button, command);
  }
  HRESULT AddVtsMenuEx(DWORD set, const KdvdMenuRecord* menu, DWORD* number) override {
    return engine_->AddVtsMenuEx(set, menu, number);
  }

 private:
  Engine* engine_;
};

}  // namespace

std::unique_ptr<DvdEngineLink> LinkEngine(IDvdEngineAuthoring* engine) {
  return std::make_unique<EngineLinkOf<IDvdEngineAuthoring>>(engine);
}
std::unique_ptr<DvdEngineLink> LinkEngine(kdvdrec::IKdvdAuthoring* recorder) {
  return std::make_unique<EngineLinkOf<kdvdrec::IKdvdAuthoring>>(recorder);
}

// The link goes first because it holds a bare pointer to the engine released next.
KLXDvdCompilerCore::~KLXDvdCompilerCore() {
  engine_.reset();
  if (outsideEngine_ != nullptr) outsideEngine_->Release();
  if (writer_ != nullptr) writer_->Release();
}

HRESULT KLXDvdCompilerCore::SetContent(IKXContent* content) {
  if (content == nullptr) return E_FAIL;
  content_ = content;
  return S_OK;
}

HRESULT KLXDvdCompilerCore::SetRecordPool(IKXRecordPool* pool) {
  if (pool == nullptr) return E_FAIL;
  pool_ = pool;
  return S_OK;
}

// Swaps in the caller's engine and writer, taking a reference to each. A null engine leaves the
// link empty, so the next CreateEngine makes its own; a null writer is likewise replaced when
// CompileAndWrite needs one.
void KLXDvdCompilerCore::UseEngine(IDvdEngineAuthoring* engine, IDvdEngineWriter* writer) {
  engine_.reset();
  if (outsideEngine_ != nullptr) outsideEngine_->Release();
  if (writer_ != nullptr) writer_->Release();
  outsideEngine_ = engine;
  writer_ = writer;
  if (engine != nullptr) {
    engine->AddRef();
    engine_ = LinkEngine(engine);
  }
  if (writer != nullptr) writer->AddRef();
}

LONGLONG KLXDvdCompilerCore::TitleSetSize(LONG set) const {
  if (set < 1 || static_cast<DWORD>(set) > setCount_) return 0;
  return static_cast<LONGLONG>(setSizes_[static_cast<size_t>(set)]);
}

// Posts the text that belongs to the number; a number not in the table posts nothing. The pointer
// sent refers to a string literal, so it stays valid after this call.
void KLXDvdCompilerCore::ReportText(int stringId) const {
  if (callback_ == nullptr) return;
  for (const StageText& s : kStageTexts) {
    if (s.id == stringId) {
      callback_->PostResult(kNotifyMessage, burnhub::kNotifyText, reinterpret_cast<LPARAM>(s.text));
      return;
    }
  }
}

void KLXDvdCompilerCore::ReportPercent(LONG percent) const {
  if (callback_ == nullptr) return;
  LONG cancel = 0;
  callback_->Progress(percent, &cancel);
}

// Empty text becomes a null pointer. Build empties texts_, so a pointer from an earlier build must
// not be used after a new one starts.
const char* KLXDvdCompilerCore::KeepText(const std::string& text) {
  if (text.empty()) return nullptr;
  texts_.push_back(text);
  return texts_.back().c_str();
}

// ---- project access ----------------------------------------------------------

std::vector<KLXDvdCompilerCore::TitleRef> KLXDvdCompilerCore::Titles() const {
  std::vector<TitleRef> titles;
  // Items the content cannot deliver are left out. The on-disc interface is asked first, so an
  // item that answers both counts as on-disc, and one that answers neither as video. The title
  // pointer may be null here; PlaceTitle refuses such an item.
  for (LONG i = 0; i < content_->TitleCount(); ++i) {
    IUnknown* item = nullptr;
    if (FAILED(content_->GetTitle(i, &item)) || item == nullptr) continue;
    TitleRef ref;
    ref.item = item;
    ref.title = Peek<IKXTitle>(item, IID_IKXContentItem);
    ref.kind = Answers(item, IID_IKXOnDiscTitle) ? kKindOnDiscTitle
               : Answers(item, IID_IKXImageTitle) ? kKindImageTitle
                                                   : kKindVideoTitle;
    titles.push_back(ref);
  }
  return titles;
}

bool KLXDvdCompilerCore::FirstPlay(TitleRef* ref) const {
  IUnknown* item = nullptr;
  if (FAILED(content_->GetFirstPlay(&item)) || item == nullptr) return false;
  ref->item = item;
  ref->title = Peek<IKXTitle>(item, IID_IKXContentItem);
  ref->kind = Answers(item, IID_IKXOnDiscTitle) ? kKindOnDiscTitle
              : Answers(item, IID_IKXImageTitle) ? kKindImageTitle
                                                  : kKindVideoTitle;
  return true;
}

// Counts 0 when menus are switched off even if the content holds some, because the numbers of the
// checking chains start after this count.
DWORD KLXDvdCompilerCore::MenuCount() const {
  if (NoMenus() || content_ == nullptr) return 0;
  return static_cast<DWORD>(content_->MenuCount());
}

// ---- compile ---------------------------------------------------------------

HRESULT KLXDvdCompilerCore::CreateEngine() {
  // An engine given by UseEngine or left from an earlier run is used again.
  if (engine_) return S_OK;
  void* p = nullptr;
  HRESULT hr = CoCreateInstance(CLSID_DvdAuthoringEngine, nullptr, CLSCTX_INPROC_SERVER, IID_IDvdEngineAuthoring, &p);
  if (FAILED(hr)) return hr;
  outsideEngine_ = static_cast<IDvdEngineAuthoring*>(p);
  engine_ = LinkEngine(outsideEngine_);
  return S_OK;
}

// BeginAuthoring comes before Build, which already adds titles and menus to the engine. Commands
// follow once Build has prepared them, and BuildFolder comes last, when the chains are in place.
HRESULT KLXDvdCompilerCore::CompileOnly(LPCSTR folder) {
  if (HRESULT hr = CreateEngine(); FAILED(hr)) return hr;
  // BuildFolder belongs to the engine interface and not to the link, so a core linked only to a
  // recorder stops here.
  if (outsideEngine_ == nullptr) return E_FAIL;
  if (HRESULT hr = engine_->BeginAuthoring(); FAILED(hr)) return hr;
  if (HRESULT hr = Build(); FAILED(hr)) return hr;
  if (HRESULT hr = SetFirstPlayCommands(); FAILED(hr)) return hr;
  if (HRESULT hr = HandOverPgcs(); FAILED(hr)) return hr;
  return outsideEngine_->BuildFolder(folder, ProgressInterface());
}

HRESULT KLXDvdCompilerCore::CompileAndWrite(DWORD writeOption, LPCSTR volumeLabel, LPCSTR folder, LPCSTR imagePath,
                                            IExtraFilesCallBack* imageHook) {
  if (HRESULT hr = CompileOnly(folder); FAILED(hr)) return hr;
  if (writer_ == nullptr) {
    void* p = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_DvdAuthoringEngine, nullptr, CLSCTX_INPROC_SERVER, IID_IDvdEngineWriter, &p);
    if (FAILED(hr)) return hr;
    writer_ = static_cast<IDvdEngineWriter*>(p);
  }
  if (HRESULT hr = writer_->SetUp(); FAILED(hr)) return hr;
  if (HRESULT hr = writer_->SetSourceFolder(folder); FAILED(hr)) return hr;
  // The hook needs the source folder set and must run before WriteImage, or its files would miss
  // the image.
  if (imageHook != nullptr) {
    kdvdrec::IKdvdFileFolder* root = nullptr;
    if (HRESULT hr = writer_->GetImageRoot(&root); FAILED(hr)) return hr;
    if (HRESULT hr = imageHook->AddExtraFiles(root, 0, 0); FAILED(hr)) return hr;
  }
  return writer_->WriteImage(writeOption, 0, imagePath, volumeLabel, ProgressInterface());
}

// Checks what the steps rely on and empties the storage of the former build. The closing text and
// percentage go out on failure too, so the caller's display does not stay at a middle stage.
HRESULT KLXDvdCompilerCore::Build() {
  if (content_ == nullptr) return KX_E_NO_CONTENT;
  if (pool_ == nullptr) return E_FAIL;
  if (!engine_) return E_FAIL;
  blocks_.clear();
  texts_.clear();
  if (callback_ != nullptr) callback_->PostResult(kNotifyMessage, burnhub::kNotifyStatus, 2029);
  const HRESULT hr = BuildSteps();
  ReportText(1009);
  ReportPercent(0);
  return hr;
}

HRESULT KLXDvdCompilerCore::BuildSteps() {
  ReportText(1001);
  ReportPercent(0);
  if (HRESULT hr = PlaceTitles(); FAILED(hr)) return hr;
  if (HRESULT hr = engine_->SetMenuBindOption(menuOption_, 0); FAILED(hr)) return hr;
  ReportText(1002);
  ReportPercent(5);

  TitleRef fp;
  hasFirstPlay_ = FirstPlay(&fp);
  if (hasFirstPlay_) {
    if (HRESULT hr = ChapterMarkWhenNone(fp); FAILED(hr)) return hr;
  }
  ReportText(1003);
  ReportPercent(15);

  const std::vector<TitleRef> titles = Titles();
  const size_t count = titles.size();
  for (size_t i = 0; i < count; ++i) {
    ReportText(1004);
    // Titles share the range from 15 to 55: four titles report 15, 25, 35 and 45. With none the
    // loop does not run, so there is no division by zero.
    ReportPercent(static_cast<LONG>(15 + 40 * i / count));
    if (HRESULT hr = ChapterMarkWhenNone(titles[i]); FAILED(hr)) return hr;
    if (HRESULT hr = TitleEndWithoutMenus(i); FAILED(hr)) return hr;
  }

  if (!NoMenus()) {
    const LONG menus = content_->MenuCount();
    for (LONG m = 0; m < menus; ++m) {
      if (HRESULT hr = MenuPlayListStarts(m); FAILED(hr)) return hr;
    }
    ReportText(1005);
    ReportPercent(55);
    if (menus > 0) {
      if (HRESULT hr = PlayListSteps(); FAILED(hr)) return hr;
      if (HRESULT hr = PlayListButtons(); FAILED(hr)) return hr;
    }
    ReportText(1006);
    ReportPercent(60);
    for (LONG m = 0; m < menus; ++m) {
      ReportText(1007);
      ReportPercent(60 + 35 * m / menus);
      if (HRESULT hr = MenuCommands(m); FAILED(hr)) return hr;
    }
    ReportText(1008);
    ReportPercent(95);
  }

  if (HRESULT hr = FirstPlayEnd(); FAILED(hr)) return hr;
  if (HRESULT hr = PlayListDummyNumbering(); FAILED(hr)) return hr;
  if (!NoMenus()) {
    // First free chain number in the VMGM: the menus, three title set chains and the menu checking
    // chains, plus one. With 60 menus and 2 menu checking chains the taken numbers are 1 to 65 and
    // n starts at 66. Play list chains then push it further.
    DWORD n = MenuCount() + MenuCheckingCount() + 4;
    for (LONG p = 0; p < content_->PlayListCount(); ++p) {
      IKXPlayList* list = nullptr;
      if (SUCCEEDED(content_->GetPlayList(p, &list)) && list != nullptr) {
        if (IKXExtraPgcList* extra = ExtraOf(list)) n += static_cast<DWORD>(extra->PgcCount());
      }
    }
    // The counter runs on through the titles and then the first play item, the same order in which
    // HandOverPgcs adds their extra chains; changing one side alone would break the match.
    for (const TitleRef& t : titles) {
      if (HRESULT hr = TitleStartAndEnd(t, &n); FAILED(hr)) return hr;
    }
    if (hasFirstPlay_) {
      if (HRESULT hr = TitleStartAndEnd(fp, &n); FAILED(hr)) return hr;
    }
  }
  return S_OK;
}

// ---- placement ---------------------------------------------------------------

HRESULT KLXDvdCompilerCore::PlaceTitles() {
  // With placementDone_ set, titles and their tables keep their earlier placement, and only menus
  // and checking chains are added. Otherwise the tables are cleared first, since PlaceTitle adds
  // to them.
  if (!placementDone_) {
    setCount_ = 0;
    titlesPerSet_ = {};
    for (auto& row : chaptersPerTitle_) row = {};
    setSizes_ = {};
    TitleRef fp;
    const bool hasFp = FirstPlay(&fp);
    if (!hasFp && content_->TitleCount() == 0) return KX_E_COMPILER_6;
    if (hasFp) {
      if (HRESULT hr = PlaceTitle(fp); FAILED(hr)) return hr;
    }
    for (const TitleRef& t : Titles()) {
      if (HRESULT hr = PlaceTitle(t); FAILED(hr)) return hr;
    }
  }
  if (!NoMenus()) {
    for (LONG m = 0; m < content_->MenuCount(); ++m) {
      IKXMenu* menu = nullptr;
      if (HRESULT hr = content_->GetMenu(m, &menu); FAILED(hr) || menu == nullptr) return FAILED(hr) ? hr : E_FAIL;
      KdvdMenuRecord* record = nullptr;
      if (HRESULT hr = MenuRecord(menu, &record); FAILED(hr)) return hr;
      DWORD number = 0;
      if (HRESULT hr = engine_->AddVmgMenu(record, &number); FAILED(hr)) return hr;
      menu->SetS1(0);
      // SetMenuCommandsOf reads this number back to address the menu.
      menu->SetS2(static_cast<LONG>(number));
    }
  }
  // Must follow the menus: the chains link to menu m as chain m, and count on being numbered from
  // the menu count plus 1 themselves.
  if (HRESULT hr = AddCheckingPgcs(); FAILED(hr)) return hr;
  ReportTitleSets();
  return S_OK;
}

HRESULT KLXDvdCompilerCore::PlaceTitle(const TitleRef& ref) {
  if (ref.title == nullptr) return E_FAIL;
  if (HRESULT hr = CellCommands(ref, false); FAILED(hr)) return hr;
  DWORD set = 0, number = 0;
  ULONGLONG bytes = 0;
  if (ref.kind == kKindVideoTitle) {
    KdvdVideoTitleRecord* record = nullptr;
    if (HRESULT hr = VideoTitleRecord(ref, &record); FAILED(hr)) return hr;
    if (HRESULT hr = engine_->AddTitleEx(record, &set, &number); FAILED(hr)) return hr;
    bytes = FileBytes(record->paths);
  } else if (ref.kind == kKindImageTitle) {
    KdvdPhotoTitleRecord* record = nullptr;
    if (HRESULT hr = StillTitleRecord(ref, &record); FAILED(hr)) return hr;
    if (HRESULT hr = engine_->AddStillTitleEx(record, &set, &number); FAILED(hr)) return hr;
    auto* slides = Peek<IKXSlideSource>(ref.item, IID_IKXSlideSource);
    // A still title with 5000000 bytes of audio and 10 slides counts 17441600 bytes.
    bytes = FileBytes(record->audioPath) + kBytesPerSlide * static_cast<ULONGLONG>(slides ? slides->SlideCount() : 0);
  } else {
    KdvdOnDiscTitleRecord* record = nullptr;
    if (HRESULT hr = OnDiscTitleRecord(ref, &record); FAILED(hr)) return hr;
    if (HRESULT hr = engine_->AddOnDiscTitle(record, &set, &number); FAILED(hr)) return hr;
  }
  // An engine answer outside the tables is not trusted.
  if (set < 1 || set >= kMaxSets || number < 1 || number >= kMaxTitles) return E_FAIL;
  setSizes_[set] += bytes;
  ref.title->SetA(static_cast<LONG>(set));
  ref.title->SetB(static_cast<LONG>(number));
  if (set > setCount_) setCount_ = set;
  ++titlesPerSet_[set];
  auto* chapters = AskRaw<IKXChapterList>(ref.item, IID_IKXChapterList);
  const LONG c = chapters != nullptr ? chapters->ChapterCount() : 0;
  // A title without a chapter list still counts one chapter, so a jump to chapter 1 exists for it.
  chaptersPerTitle_[set][number] = c > 1 ? static_cast<DWORD>(c) : 1;
  return S_OK;
}

// Sends the set count, then each size in two forms: as a pointer to the 64-bit value, and as two
// 32-bit halves. A size of 5000000000 goes out as low 705032704 and high 1. The pointer leads into
// the core's own table, so it is good only while the core lives, and a later build changes the
// value behind it.
void KLXDvdCompilerCore::ReportTitleSets() {
  if (callback_ == nullptr) return;
  callback_->PostResult(2027, setCount_, 0);
  for (DWORD v = 1; v <= setCount_; ++v) {
    callback_->PostResult(2028, v, reinterpret_cast<LPARAM>(&setSizes_[v]));
    callback_->PostResult(2031, v, static_cast<LPARAM>(setSizes_[v] & 0xFFFFFFFFu));
    callback_->PostResult(2032, v, static_cast<LPARAM>(setSizes_[v] >> 32));
  }
}

// Builds the dispatch chains, which stand in for jumps with a computed target: each compares a
// register with one constant after another and takes the fixed jump of the match. Register 9
// selects the title set, 10 the title, 11 the chapter and 12 the menu. Without a match, control
// goes on to the next chain of the group, and from the last one back to chain 1.
HRESULT KLXDvdCompilerCore::AddCheckingPgcs() {
  const DWORD M = MenuCount();
  const DWORD K = MenuCheckingCount();
  // Title sets: 1-40, 41-80, 81-99.
  for (DWORD k = 0; k < 3; ++k) {
    const DWORD P = M + 1 + k;
    CommandList pre{ChainHead(P)};
    const DWORD last = k == 2 ? 99 : 40 * (k + 1);
    for (DWORD v = 40 * k + 1; v <= last; ++v) {
      // Number of the command after this three-command step, counted from 1: with only the head in
      // the list, size 1 gives 5. Forty sets make 120 commands, which with the head and two
      // closing links stays under the limit of 128.
      const auto line = static_cast<unsigned>(pre.size() + 4);
      pre += IfNotEqualGoto(9, v, line);
      pre += SetImmediate(0, 0);
      // The filler keeps each step at three commands when the set does not exist.
      pre += v <= setCount_ ? JumpSSVtsm(v) : Nop();
    }
    if (k < 2) pre += SetGprm0LinkPgcn(P + 1);
    pre += SetGprm0LinkPgcn(1);
    if (HRESULT hr = AddVmgPgc(pre, {}, "VMGM - Jump_Title_Set checking"); FAILED(hr)) return hr;
  }
  // Menus, fifty a chain.
  for (DWORD k = 0; k < K; ++k) {
    const DWORD P = M + 4 + k;
    CommandList pre{ChainHead(P)};
    for (DWORD m = 50 * k + 1; m <= std::min<DWORD>(50 * k + 50, M); ++m) {
      pre += IfEqualSet(12, m, 0, m);
      pre += IfEqualLinkPgcn(12, m, m);
    }
    if (k + 1 < K) pre += SetGprm0LinkPgcn(P + 1);
    pre += SetGprm0LinkPgcn(1);
    if (HRESULT hr = AddVmgPgc(pre, {}, "VMGM - Jump_Menu checking"); FAILED(hr)) return hr;
  }
  // Each title set: titles, then chapters of each title, then (set 1) the
  // stream-setting chain.
  const DWORD X = M > 0 ? M + 4 : 1;
  for (DWORD v = 1; v <= setCount_; ++v) {
    if (titlesPerSet_[v] == 0) continue;
    for (DWORD P = 1; P <= 2; ++P) {
      CommandList pre{ChainHead(P)};
      if (P == 1) {
        // These ten commands occur in the first chain only, and their jump targets are command
        // numbers: 12 is the first one after them, so a change in their count means new targets. A
        // register 4 other than 0 with a register 5 other than 1 leads to VMGM chain X with
        // register 4 copied to 12; X is the first menu checking chain, or chain 1 when there are
        // no menus.
        pre += IfEqualGoto(4, 0, 8);
        pre += IfNotEqualGoto(5, 1, 7);
        pre += SetImmediate(5, 0);
        pre += IfEqualGoto(5, 0, 12);
        pre += SetRegister(0, 4);
        pre += SetImmediate(7, 1);
        pre += IfGreaterGoto(7, 1, 12);
        pre += SetImmediate(0, X);
        pre += SetRegister(12, 4);
        pre += JumpSSVmgmPgcn(X);
      }
      // A 3 in register 7 asks for a chapter: chain 1 passes it to 2 and chain 2 to 3, where the
      // chapter chains begin.
      pre += IfEqualSet(7, 3, 0, P + 1);
      pre += IfEqualLinkPgcn(7, 3, P + 1);
      pre += SetImmediate(0, 0);
      // The first chain covers titles 1 to 50 and the second 51 to 99, since two commands for each
      // title would not fit in one chain.
      for (DWORD t = P == 1 ? 1 : 51; t <= (P == 1 ? 50u : 99u); ++t) {
        const auto line = static_cast<unsigned>(pre.size() + 3);
        pre += IfNotEqualGoto(10, t, line);
        pre += t <= titlesPerSet_[v] ? JumpVtsTT(t) : Nop();
      }
      if (P == 1) pre += SetGprm0LinkPgcn(2);
      pre += SetGprm0LinkPgcn(1);
      if (HRESULT hr = AddVtsmPgc(v, pre, "VTSM - VTS space, jump title checking"); FAILED(hr)) return hr;
    }
    // Each title takes two chains, numbers 2t + 1 and 2t + 2: title 2 has 5 and 6.
    DWORD P = 3;
    for (DWORD t = 1; t <= titlesPerSet_[v]; ++t) {
      for (DWORD half = 0; half < 2; ++half, ++P) {
        CommandList pre{ChainHead(P)};
        pre += IfGreaterSet(10, t, 0, P + 1);
        pre += IfGreaterLinkPgcn(10, t, P + 1);
        pre += SetImmediate(0, 0);
        for (DWORD c = half == 0 ? 1 : 51; c <= (half == 0 ? 50u : 99u); ++c) {
          const auto line = static_cast<unsigned>(pre.size() + 3);
          pre += IfNotEqualGoto(11, c, line);
          pre += c <= chaptersPerTitle_[v][t] ? JumpVtsPtt(t, c) : Nop();
        }
        if (half == 0) pre += SetGprm0LinkPgcn(P + 1);
        pre += SetGprm0LinkPgcn(1);
        if (HRESULT hr = AddVtsmPgc(v, pre, "VTSM - VTS space, jump chapter checking"); FAILED(hr)) return hr;
      }
    }
    if (v == 1) {
      // The number after the last chapter chain, 7 for a first set with two titles. A 255 in
      // register 14 or 15 means that stream is left alone: with 255 in 14 and 2 in 15, command 2
      // goes to 8, command 9 sets the second stream only, and 10 jumps to 12. From there register
      // 6 is copied to 0, register 8 becomes 1, and control goes to VMGM chain 1.
      streamPgc_ = P;
      const CommandList pre{ChainHead(P),
                            IfEqualGoto(14, 255, 8),
                            IfEqualGoto(15, 255, 6),
                            SetStreams(true, true),
                            Goto(12),
                            SetStreams(true, false),
                            Goto(12),
                            IfEqualGoto(15, 255, 10),
                            SetStreams(false, true),
                            Goto(12),
                            SetStreams(false, false),
                            SetRegister(0, 6),
                            SetImmediate(8, 1),
                            JumpSSVmgmPgcn(1)};
      if (HRESULT hr = AddVtsmPgc(v, pre, "VTSM - VTS space, SetSTN PGC (last pgc of this VTSM_1)"); FAILED(hr)) {
        return hr;
      }
    }
  }
  return S_OK;
}

// ---- program chains to the engine --------------------------------------------

HRESULT KLXDvdCompilerCore::AddVmgPgc(const CommandList& pre, const CommandList& post, const char* description,
                                     DWORD* number) {
  if (pre.size() + post.size() > kMaxPgcCommands) return E_INVALIDARG;
  // Pre and post commands share one array, post right behind pre, and the two counts tell where
  // the border lies. The extra element keeps the array from being empty for chains without
  // commands.
  auto* commands = Keep<KdvdCommand>(pre.size() + post.size() + 1);
  std::copy(pre.begin(), pre.end(), commands);
  std::copy(post.begin(), post.end(), commands + pre.size());
  auto* record = Keep<KdvdMenuRecord>();
  record->preCommandCount = static_cast<std::uint32_t>(pre.size());
  record->postCommandCount = static_cast<std::uint32_t>(post.size());
  record->commands = commands;
  DWORD n = 0;
  if (HRESULT hr = engine_->AddVmgMenu(record, &n); FAILED(hr)) return hr;
  if (log_ != nullptr) log_->VmgmPgc(record, n, description);
  if (number != nullptr) *number = n;
  return S_OK;
}

// The number the engine gives goes only to the log; AddCheckingPgcs counts these chains itself, so
// they must be added in its order.
HRESULT KLXDvdCompilerCore::AddVtsmPgc(DWORD set, const CommandList& pre, const char* description) {
  if (pre.size() > kMaxPgcCommands) return E_INVALIDARG;
  auto* commands = Keep<KdvdCommand>(pre.size() + 1);
  std::copy(pre.begin(), pre.end(), commands);
  auto* record = Keep<KdvdMenuRecord>();
  record->preCommandCount = static_cast<std::uint32_t>(pre.size());
  record->commands = commands;
  DWORD n = 0;
  if (HRESULT hr = engine_->AddVtsMenuEx(set, record, &n); FAILED(hr)) return hr;
  if (log_ != nullptr) log_->VtsmPgc(record, set, n, description);
  return S_OK;
}

HRESULT KLXDvdCompilerCore::CopyCommands(IKXPgcCommands* table, DWORD* pre, DWORD* post, DWORD* cell,
                                         const KdvdCommand** commands) {
  if (table == nullptr) return E_FAIL;
  const LONG total = table->CommandCount(0);
  // One program chain holds at most 128 commands: a longer table is refused.
  if (total < 0 || static_cast<size_t>(total) > kMaxPgcCommands) return E_INVALIDARG;
  *pre = static_cast<DWORD>(Count(table, 1));
  *post = static_cast<DWORD>(Count(table, 2));
  *cell = static_cast<DWORD>(Count(table, 3));
  // Refuses a table holding commands of some other category: 10, 4 and 1 with a total of 16 fail.
  if (*pre + *post + *cell != static_cast<DWORD>(total)) return E_FAIL;
  // CopyAll is given no length, so the buffer has room for the largest table the check above lets
  // through.
  auto* buffer = Keep<KdvdCommand>(kMaxPgcCommands);
  if (HRESULT hr = table->CopyAll(buffer[0].bytes); FAILED(hr)) return hr;
  *commands = buffer;
  return S_OK;
}

// Uses the set and title number PlaceTitle stored in the item, so placement must have succeeded.
// The record is built again only for the log.
HRESULT KLXDvdCompilerCore::SetTitleCommandsOf(const TitleRef& ref, const char* description) {
  DWORD pre = 0, post = 0, cell = 0;
  const KdvdCommand* commands = nullptr;
  if (HRESULT hr = CopyCommands(CommandsOf(ref.item), &pre, &post, &cell, &commands); FAILED(hr)) return hr;
  const auto set = static_cast<DWORD>(ref.title->GetA());
  const auto number = static_cast<DWORD>(ref.title->GetB());
  if (HRESULT hr = engine_->SetTitleCommands(set, number, pre, post, cell, commands); FAILED(hr)) return hr;
  if (log_ != nullptr) {
    if (ref.kind == kKindImageTitle) {
      KdvdPhotoTitleRecord* record = nullptr;
      if (HRESULT hr = StillTitleRecord(ref, &record); FAILED(hr)) return hr;
      log_->StillTitle(record, set, number, description);
    } else if (ref.kind == kKindVideoTitle) {
      KdvdVideoTitleRecord* record = nullptr;
      if (HRESULT hr = VideoTitleRecord(ref, &record); FAILED(hr)) return hr;
      log_->VideoTitle(record, set, number, description);
    } else {
      KdvdOnDiscTitleRecord* record = nullptr;
      if (HRESULT hr = OnDiscTitleRecord(ref, &record); FAILED(hr)) return hr;
      log_->VideoTitle(record, set, number, description);
    }
  }
  return S_OK;
}

HRESULT KLXDvdCompilerCore::SetMenuCommandsOf(LONG menuIndex, const char* description) {
  IKXMenu* menu = nullptr;
  if (HRESULT hr = content_->GetMenu(menuIndex, &menu); FAILED(hr) || menu == nullptr) return FAILED(hr) ? hr : E_FAIL;
  DWORD pre = 0, post = 0, cell = 0;
  const KdvdCommand* commands = nullptr;
  if (HRESULT hr = CopyCommands(CommandsOf(menu), &pre, &post, &cell, &commands); FAILED(hr)) return hr;
  const auto number = static_cast<DWORD>(menu->GetS2());
  if (HRESULT hr = engine_->SetVmgMenuCommands(number, pre, post, cell, commands); FAILED(hr)) return hr;
  if (log_ != nullptr) {
    KdvdMenuRecord* record = nullptr;
    if (HRESULT hr = MenuRecord(menu, &record); FAILED(hr)) return hr;
    log_->VmgmPgc(record, number, description);
  }
  auto* buttons = AskRaw<IKXButtonList>(menu, IID_IKXButtonList);
  const LONG count = buttons != nullptr ? buttons->ButtonCount() : 0;
  for (LONG b = 0; b < count; ++b) {
    IKXButton* button = nullptr;
    if (HRESULT hr = buttons->GetButton(b, &button); FAILED(hr)) return hr;
    auto* command = AskRaw<IKXButtonCommand>(button, IID_IKXButtonCommand);
    if (command == nullptr) return E_FAIL;
    KdvdCommand bytes{};
    if (HRESULT hr = command->GetCommand(bytes.bytes); FAILED(hr)) return hr;
    if (HRESULT hr = engine_->SetVmgMenuButtonCommand(number, static_cast<DWORD>(b + 1), &bytes); FAILED(hr)) {
      return hr;
    }
  }
  return S_OK;
}

// Adds the item's extra chains to the VMGM. Closing links are appended to the project's own table
// before it is copied, so they count towards the limit: 126 commands and three closings make 129,
// which is refused. With numbered set, the description is a format that takes the chain's
// position, counted from 1.
HRESULT KLXDvdCompilerCore::AddDummyPgcs(IUnknown* item, int closings, const std::string& description,
                                         bool numbered) {
  IKXExtraPgcList* extra = ExtraOf(item);
  if (extra == nullptr) return E_FAIL;
  for (LONG j = 0; j < extra->PgcCount(); ++j) {
    IKXPgcCommands* table = extra->GetPgc(j);
    if (table == nullptr) return E_FAIL;
    for (int i = 0; i < closings; ++i) {
      if (HRESULT hr = Append(table, 2, {SetGprm0LinkPgcn(1)}); FAILED(hr)) return hr;
    }
    DWORD pre = 0, post = 0, cell = 0;
    const KdvdCommand* commands = nullptr;
    if (HRESULT hr = CopyCommands(table, &pre, &post, &cell, &commands); FAILED(hr)) return hr;
    auto* record = Keep<KdvdMenuRecord>();
    record->preCommandCount = pre;
    record->postCommandCount = post;
    record->cellCommandCount = cell;
    record->commands = commands;
    DWORD n = 0;
    if (HRESULT hr = engine_->AddVmgMenu(record, &n); FAILED(hr)) return hr;
    if (log_ != nullptr) {
      const std::string text = numbered ? Format(description.c_str(), j + 1) : description;
      log_->VmgmPgc(record, n, text.c_str());
    }
  }
  return S_OK;
}

// Sends commands for the titles and menus already placed, then appends the extra chains. Their
// order, play lists, titles, first play item, has to match the count kept in BuildSteps.
HRESULT KLXDvdCompilerCore::HandOverPgcs() {
  TitleRef fp;
  if (FirstPlay(&fp)) {
    const char* text = fp.kind == kKindImageTitle    ? "First Play STILL title"
                       : fp.kind == kKindOnDiscTitle ? "First Play OnDisc-VIDEO title"
                                                     : "First Play VIDEO title";
    if (HRESULT hr = SetTitleCommandsOf(fp, text); FAILED(hr)) return hr;
  }
  const std::vector<TitleRef> titles = Titles();
  for (size_t i = 0; i < titles.size(); ++i) {
    if (HRESULT hr = SetTitleCommandsOf(titles[i], Format("Title #%ld", static_cast<long>(i + 1)).c_str());
        FAILED(hr)) {
      return hr;
    }
  }
  if (NoMenus()) return S_OK;
  for (LONG m = 0; m < content_->MenuCount(); ++m) {
    if (HRESULT hr = SetMenuCommandsOf(m, Format("Menu #%ld", m + 1).c_str()); FAILED(hr)) return hr;
  }
  for (LONG p = 0; p < content_->PlayListCount(); ++p) {
    IKXPlayList* list = nullptr;
    if (HRESULT hr = content_->GetPlayList(p, &list); FAILED(hr) || list == nullptr) return FAILED(hr) ? hr : E_FAIL;
    // The second placeholder survives this step and is filled in by AddDummyPgcs, giving texts
    // like "Play List #2 - Dummy PGC #1".
    const std::string text = Format("Play List #%ld", p + 1) + " - Dummy PGC #%ld";
    if (HRESULT hr = AddDummyPgcs(list, 3, text, true); FAILED(hr)) return hr;
  }
  for (const TitleRef& t : titles) {
    if (HRESULT hr = AddDummyPgcs(t.item, 7, "Title Post Command Dummy PGC", false); FAILED(hr)) return hr;
  }
  if (FirstPlay(&fp)) {
    if (HRESULT hr = AddDummyPgcs(fp.item, 7, "After-Play Title Post Command Dummy PGC", false); FAILED(hr)) {
      return hr;
    }
  }
  // These empty chains come after the numbered ones, so they shift no number in use.
  for (DWORD v = 1; v <= setCount_; ++v) {
    if (HRESULT hr = AddVtsmPgc(v, {}, "Safty VTS Menu"); FAILED(hr)) return hr;
  }
  for (int i = 0; i < 3; ++i) {
    if (HRESULT hr = AddVmgPgc({}, {}, "Safty VMGM Menu"); FAILED(hr)) return hr;
  }
  return S_OK;
}

}  // namespace discplan
