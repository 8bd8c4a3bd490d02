#include "dvd/KLXDvdCompilerCore.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>

#include "ContentObject.h"

namespace discplan {

using namespace dvdnav;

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

// Interfaces of project objects; the project holds the objects, so an
// answer that counted a reference gives it back at once.
template <class T>
T* Peek(IUnknown* object, REFIID riid) {
  void* p = nullptr;
  if (object == nullptr || FAILED(object->QueryInterface(riid, &p)) || p == nullptr) return nullptr;
  static_cast<T*>(p)->Release();
  return static_cast<T*>(p);
}

IKXPgcCommands* CommandsOf(IUnknown* item) { return AskRaw<IKXPgcCommands>(item, IID_IKXPgcCommands); }
IKXExtraPgcList* ExtraOf(IUnknown* item) { return AskRaw<IKXExtraPgcList>(item, IID_IKXExtraPgcList); }

LONG Count(IKXPgcCommands* table, int kind) {
  LONG n = 0;
  if (kind == 1) table->PreCount(&n);
  if (kind == 2) table->PostCount(&n);
  if (kind == 3) table->CellCount(&n);
  return n;
}

HRESULT Append(IKXPgcCommands* table, int kind, const CommandList& commands) {
  if (table == nullptr) return E_FAIL;
  for (const Command& c : commands) {
    LONG index = 0;
    if (HRESULT hr = table->AppendCommand(kind, c.bytes, &index); FAILED(hr)) return hr;
  }
  return S_OK;
}

// The current extra table of an item (a new one when the last is full).
HRESULT CurrentTable(IUnknown* item, IKXPgcCommands** table) {
  IKXExtraPgcList* extra = ExtraOf(item);
  if (extra == nullptr) return E_FAIL;
  *table = extra->CurrentPgc();
  return *table != nullptr ? S_OK : E_OUTOFMEMORY;
}

CommandList& operator+=(CommandList& list, const Command& c) {
  list.push_back(c);
  return list;
}

bool IsZero(const GUID& g) {
  static const GUID zero{};
  return std::memcmp(&g, &zero, sizeof g) == 0;
}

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

const char* KLXDvdCompilerCore::KeepText(const std::string& text) {
  if (text.empty()) return nullptr;
  texts_.push_back(text);
  return texts_.back().c_str();
}

// ---- project access ----------------------------------------------------------

std::vector<KLXDvdCompilerCore::TitleRef> KLXDvdCompilerCore::Titles() const {
  std::vector<TitleRef> titles;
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

DWORD KLXDvdCompilerCore::MenuCount() const {
  if (NoMenus() || content_ == nullptr) return 0;
  return static_cast<DWORD>(content_->MenuCount());
}

// ---- compile ---------------------------------------------------------------

HRESULT KLXDvdCompilerCore::CreateEngine() {
  if (engine_) return S_OK;
  void* p = nullptr;
  HRESULT hr = CoCreateInstance(CLSID_DvdAuthoringEngine, nullptr, CLSCTX_INPROC_SERVER, IID_IDvdEngineAuthoring, &p);
  if (FAILED(hr)) return hr;
  outsideEngine_ = static_cast<IDvdEngineAuthoring*>(p);
  engine_ = LinkEngine(outsideEngine_);
  return S_OK;
}

HRESULT KLXDvdCompilerCore::CompileOnly(LPCSTR folder) {
  if (HRESULT hr = CreateEngine(); FAILED(hr)) return hr;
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
  if (imageHook != nullptr) {
    kdvdrec::IKdvdFileFolder* root = nullptr;
    if (HRESULT hr = writer_->GetImageRoot(&root); FAILED(hr)) return hr;
    if (HRESULT hr = imageHook->AddExtraFiles(root, 0, 0); FAILED(hr)) return hr;
  }
  return writer_->WriteImage(writeOption, 0, imagePath, volumeLabel, ProgressInterface());
}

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
    DWORD n = MenuCount() + MenuCheckingCount() + 4;
    for (LONG p = 0; p < content_->PlayListCount(); ++p) {
      IKXPlayList* list = nullptr;
      if (SUCCEEDED(content_->GetPlayList(p, &list)) && list != nullptr) {
        if (IKXExtraPgcList* extra = ExtraOf(list)) n += static_cast<DWORD>(extra->PgcCount());
      }
    }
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
      menu->SetS2(static_cast<LONG>(number));
    }
  }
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
  chaptersPerTitle_[set][number] = c > 1 ? static_cast<DWORD>(c) : 1;
  return S_OK;
}

void KLXDvdCompilerCore::ReportTitleSets() {
  if (callback_ == nullptr) return;
  callback_->PostResult(2027, setCount_, 0);
  for (DWORD v = 1; v <= setCount_; ++v) {
    callback_->PostResult(2028, v, reinterpret_cast<LPARAM>(&setSizes_[v]));
    callback_->PostResult(2031, v, static_cast<LPARAM>(setSizes_[v] & 0xFFFFFFFFu));
    callback_->PostResult(2032, v, static_cast<LPARAM>(setSizes_[v] >> 32));
  }
}

HRESULT KLXDvdCompilerCore::AddCheckingPgcs() {
  const DWORD M = MenuCount();
  const DWORD K = MenuCheckingCount();
  // Title sets: 1-40, 41-80, 81-99.
  for (DWORD k = 0; k < 3; ++k) {
    const DWORD P = M + 1 + k;
    CommandList pre{ChainHead(P)};
    const DWORD last = k == 2 ? 99 : 40 * (k + 1);
    for (DWORD v = 40 * k + 1; v <= last; ++v) {
      const auto line = static_cast<unsigned>(pre.size() + 4);
      pre += IfNotEqualGoto(9, v, line);
      pre += SetImmediate(0, 0);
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
      pre += IfEqualSet(7, 3, 0, P + 1);
      pre += IfEqualLinkPgcn(7, 3, P + 1);
      pre += SetImmediate(0, 0);
      for (DWORD t = P == 1 ? 1 : 51; t <= (P == 1 ? 50u : 99u); ++t) {
        const auto line = static_cast<unsigned>(pre.size() + 3);
        pre += IfNotEqualGoto(10, t, line);
        pre += t <= titlesPerSet_[v] ? JumpVtsTT(t) : Nop();
      }
      if (P == 1) pre += SetGprm0LinkPgcn(2);
      pre += SetGprm0LinkPgcn(1);
      if (HRESULT hr = AddVtsmPgc(v, pre, "VTSM - VTS space, jump title checking"); FAILED(hr)) return hr;
    }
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
  if (*pre + *post + *cell != static_cast<DWORD>(total)) return E_FAIL;
  auto* buffer = Keep<KdvdCommand>(kMaxPgcCommands);
  if (HRESULT hr = table->CopyAll(buffer[0].bytes); FAILED(hr)) return hr;
  *commands = buffer;
  return S_OK;
}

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
  for (DWORD v = 1; v <= setCount_; ++v) {
    if (HRESULT hr = AddVtsmPgc(v, {}, "Safty VTS Menu"); FAILED(hr)) return hr;
  }
  for (int i = 0; i < 3; ++i) {
    if (HRESULT hr = AddVmgPgc({}, {}, "Safty VMGM Menu"); FAILED(hr)) return hr;
  }
  return S_OK;
}

// ---- request sequences ---------------------------------------------------------

CommandList KLXDvdCompilerCore::PlayTitle(DWORD set, DWORD title, int kind) const {
  const DWORD M = MenuCount();
  CommandList list;
  if (!NoMenus()) list += SetImmediate(7, 2);
  list += SetImmediate(9, set);
  list += SetImmediate(10, title);
  if (!NoMenus()) list += SetImmediate(5, 1);
  if (kind == 2) {
    list += SetImmediate(0, 0);
    list += JumpSSVtsm(set);
  } else {
    if (!NoMenus()) list += SetImmediate(0, M + 1);
    list += CallSSVmgmPgcn(M + 1);
  }
  return list;
}

CommandList KLXDvdCompilerCore::PlayChapter(DWORD set, DWORD title, DWORD chapter, int kind) const {
  const DWORD M = MenuCount();
  CommandList list{SetImmediate(7, 3), SetImmediate(9, set), SetImmediate(10, title), SetImmediate(11, chapter),
                   SetImmediate(5, 1)};
  if (kind == 2) {
    list += SetImmediate(0, 0);
    list += JumpSSVtsm(set);
  } else {
    list += SetImmediate(0, M + 1);
    list += CallSSVmgmPgcn(M + 1);
  }
  return list;
}

CommandList KLXDvdCompilerCore::ShowMenu(DWORD menu, DWORD w, int kind) const {
  const DWORD target = MenuCount() + 4;
  return {SetImmediate(7, 1),  SetImmediate(9, w),     SetImmediate(5, 1),
          SetImmediate(12, menu), SetHighlightButton(1), SetImmediate(0, target),
          kind == 2 || kind == 3 ? JumpSSVmgmPgcn(target) : CallSSVmgmPgcn(target)};
}

CommandList KLXDvdCompilerCore::ShowMenuButton(DWORD menu, DWORD w, DWORD button, int kind) const {
  const DWORD target = MenuCount() + 4;
  return {SetImmediate(7, 1),      SetImmediate(0, menu), SetImmediate(9, w),
          SetHighlightButton(button), SetImmediate(5, 1),   SetImmediate(12, menu),
          SetImmediate(0, target),  kind == 2 || kind == 3 ? JumpSSVmgmPgcn(target) : CallSSVmgmPgcn(target)};
}

HRESULT KLXDvdCompilerCore::StreamRequest(DWORD flags, DWORD value, CommandList* out) const {
  const DWORD button = (value >> 16) & 0x3F;
  const DWORD subpicture = (value >> 4) & 0x3F;
  if ((flags & kPlayItemHighlightButton) != 0 && (button == 0 || button > 36)) return E_INVALIDARG;
  if ((flags & kPlayItemSubpictureStream) != 0 && subpicture >= 8 && subpicture <= 62) return E_INVALIDARG;
  CommandList list;
  if ((flags & kPlayItemHighlightButton) != 0) list += SetHighlightButton(button);
  if ((flags & (kPlayItemAudioStream | kPlayItemSubpictureStream)) != 0) {
    list += SetImmediate(14, (flags & kPlayItemAudioStream) != 0 ? 0x80 + (value & 7) : 255);
    list += SetImmediate(15, (flags & kPlayItemSubpictureStream) != 0 ? 0xC0 + subpicture : 255);
  }
  if (!list.empty()) {
    list += SetImmediate(8, 0);
    list += SetImmediate(0, streamPgc_);
    list += JumpSSVtsm(1);
  }
  out->insert(out->end(), list.begin(), list.end());
  return S_OK;
}

// The kind of a play item's target (10: a stream request, named by number)
// and the title that holds it, or the object itself for menus.
HRESULT KLXDvdCompilerCore::TitleOfItem(IKXPlayItem* item, LONG* kind, IUnknown** target) {
  GUID guid{};
  DWORD flags = 0;
  if (HRESULT hr = item->GetTarget(&guid, &flags); FAILED(hr)) return hr;
  if (IsZero(guid)) {
    *kind = 10;
    *target = nullptr;
    return S_OK;
  }
  LONG index = 0;
  IUnknown* object = nullptr;
  IUnknown* owner = nullptr;
  if (HRESULT hr = content_->ResolveItem(&guid, kind, &index, &object, &owner); FAILED(hr)) return hr;
  switch (*kind) {
    case kKindSlide:
    case kKindVideoChapter:
    case kKindOnDiscChapter:
      *target = owner;
      break;
    default:
      *target = object;
  }
  return S_OK;
}

HRESULT KLXDvdCompilerCore::StartItem(IKXPlayItem* item, int kind, CommandList* out) {
  GUID guid{};
  DWORD flags = 0;
  if (HRESULT hr = item->GetTarget(&guid, &flags); FAILED(hr)) return hr;
  if (IsZero(guid)) {
    LONG value = 0;
    if (HRESULT hr = item->GetTargetNumber(&value, &flags); FAILED(hr)) return hr;
    return StreamRequest(flags, static_cast<DWORD>(value), out);
  }
  LONG found = 0, index = 0;
  IUnknown* object = nullptr;
  IUnknown* owner = nullptr;
  if (HRESULT hr = content_->ResolveItem(&guid, &found, &index, &object, &owner); FAILED(hr)) return hr;
  auto placement = [](IUnknown* t, DWORD* set, DWORD* number) {
    auto* title = Peek<IKXTitle>(t, IID_IKXContentItem);
    if (title == nullptr) return E_FAIL;
    *set = static_cast<DWORD>(title->GetA());
    *number = static_cast<DWORD>(title->GetB());
    return S_OK;
  };
  CommandList list;
  DWORD set = 0, number = 0;
  switch (found) {
    case kKindMotionMenu:
    case kKindStillMenu: {
      auto* menu = Peek<IKXMenu>(object, IID_IKXMenu);
      if (menu == nullptr) return E_FAIL;
      list = ShowMenu(static_cast<DWORD>(index + 1), static_cast<DWORD>(menu->GetS1()), 3);
      break;
    }
    case kKindMenuButton: {
      auto* menu = Peek<IKXMenu>(owner, IID_IKXMenu);
      if (menu == nullptr) return E_FAIL;
      list = ShowMenuButton(static_cast<DWORD>(content_->IndexOfMenu(owner) + 1), static_cast<DWORD>(menu->GetS1()),
                            static_cast<DWORD>(index + 1), 3);
      break;
    }
    case kKindSlide:
    case kKindVideoChapter:
    case kKindOnDiscChapter:
      if (HRESULT hr = placement(owner, &set, &number); FAILED(hr)) return hr;
      list = PlayChapter(set, number, static_cast<DWORD>(index + 1), 2);
      break;
    default:
      if (HRESULT hr = placement(object, &set, &number); FAILED(hr)) return hr;
      list = PlayTitle(set, number, 2);
  }
  (void)kind;  // titles and chapters always jump; menus jump for either kind
  out->insert(out->end(), list.begin(), list.end());
  return S_OK;
}

// ---- navigation steps ----------------------------------------------------------

HRESULT KLXDvdCompilerCore::ChapterMarkWhenNone(const TitleRef& ref) {
  if (ref.kind == kKindImageTitle) return S_OK;
  auto* chapters = AskRaw<IKXChapterList>(ref.item, IID_IKXChapterList);
  if (chapters == nullptr || chapters->ChapterCount() > 0) return S_OK;
  if (ref.kind == kKindOnDiscTitle) {
    auto* onDisc = Peek<IKXOnDiscTitle>(ref.item, IID_IKXOnDiscTitle);
    return onDisc != nullptr ? onDisc->AddChapter(0, kChapterVisible, nullptr) : E_FAIL;
  }
  return ref.title->AddChapter(0, kChapterVisible, nullptr);
}

HRESULT KLXDvdCompilerCore::CellCommands(const TitleRef& ref, bool write) {
  auto* chapters = AskRaw<IKXChapterList>(ref.item, IID_IKXChapterList);
  if (chapters == nullptr) return S_OK;
  const LONG count = chapters->ChapterCount();
  LONG number = 0;
  for (LONG i = 0; i < count; ++i) {
    LONG first = 0, value = 0;
    DWORD flags = 0;
    if (HRESULT hr = chapters->GetChapterInfo(i, &first, &value, &flags); FAILED(hr)) return hr;
    if ((flags & kChapterVisible) == 0) continue;
    const LONG next = chapters->NextVisibleChapter(i);
    if (!((next < 0 && i != count - 1) || next >= i + 2)) continue;
    ++number;
    IKXChapter* chapter = nullptr;
    if (HRESULT hr = chapters->GetChapter(i, &chapter); FAILED(hr) || chapter == nullptr) return E_FAIL;
    if (HRESULT hr = chapter->SetValue(number); FAILED(hr)) return hr;
    if (write) {
      const Command c = next < 0 ? LinkTailPgc() : LinkPgn(static_cast<unsigned>(next + 1));
      if (HRESULT hr = Append(CommandsOf(ref.item), 3, {c}); FAILED(hr)) return hr;
    }
  }
  return S_OK;
}

HRESULT KLXDvdCompilerCore::TitleEndWithoutMenus(size_t index) {
  if (MenuCount() != 0) return S_OK;
  const std::vector<TitleRef> titles = Titles();
  const TitleRef& t = titles[index];
  const bool last = index + 1 == titles.size();
  const TitleRef& next = last ? titles.front() : titles[index + 1];
  // Under the no-menus flag no dummy chain is handed over, so the title's
  // own post-commands carry its end, and from a title a call reaches the
  // checking chain.
  const int kind = NoMenus() ? 1 : 2;
  CommandList list;
  if (!NoMenus()) list += SetImmediate(7, 0);
  if (last && (flags_ & kCompileStopAfterLastTitle) != 0) {
    list += Exit();
  } else {
    const CommandList play = PlayTitle(static_cast<DWORD>(next.title->GetA()), static_cast<DWORD>(next.title->GetB()), kind);
    list.insert(list.end(), play.begin(), play.end());
  }
  IKXPgcCommands* table = nullptr;
  if (NoMenus()) {
    table = CommandsOf(t.item);
  } else if (HRESULT hr = CurrentTable(t.item, &table); FAILED(hr)) {
    return hr;
  }
  return Append(table, 2, list);
}

HRESULT KLXDvdCompilerCore::FirstPlayEnd() {
  TitleRef fp;
  if (!FirstPlay(&fp)) return S_OK;
  const std::vector<TitleRef> titles = Titles();
  CommandList list;
  if (!NoMenus()) {
    if (MenuCount() > 0) {
      IKXMenu* menu = nullptr;
      if (HRESULT hr = content_->GetMenu(0, &menu); FAILED(hr) || menu == nullptr) return FAILED(hr) ? hr : E_FAIL;
      list = ShowMenu(1, static_cast<DWORD>(menu->GetS1()), 2);
    } else if (titles.empty()) {
      list += Exit();
    } else {
      list = PlayTitle(static_cast<DWORD>(titles[0].title->GetA()), static_cast<DWORD>(titles[0].title->GetB()), 2);
    }
    IKXPgcCommands* table = nullptr;
    if (HRESULT hr = CurrentTable(fp.item, &table); FAILED(hr)) return hr;
    return Append(table, 2, list);
  }
  if (titles.empty()) {
    list += Exit();
  } else {
    list = PlayTitle(static_cast<DWORD>(titles[0].title->GetA()), static_cast<DWORD>(titles[0].title->GetB()), 1);
  }
  return Append(CommandsOf(fp.item), 2, list);
}

HRESULT KLXDvdCompilerCore::MenuPlayListStarts(LONG menuIndex) {
  IKXMenu* menu = nullptr;
  if (HRESULT hr = content_->GetMenu(menuIndex, &menu); FAILED(hr) || menu == nullptr) return FAILED(hr) ? hr : E_FAIL;
  const GUID* menuGuid = ObjectGuidOf(menu);
  auto* buttons = AskRaw<IKXButtonList>(menu, IID_IKXButtonList);
  if (buttons == nullptr || menuGuid == nullptr) return S_OK;
  for (LONG b = 0; b < buttons->ButtonCount(); ++b) {
    IKXButton* button = nullptr;
    if (HRESULT hr = buttons->GetButton(b, &button); FAILED(hr)) return hr;
    IKXPlayList* list = nullptr;
    if (FAILED(content_->FindPlayListFor(menuGuid, ObjectGuidOf(button), &list)) || list == nullptr) continue;
    auto* command = AskRaw<IKXButtonCommand>(button, IID_IKXButtonCommand);
    if (command == nullptr) return E_FAIL;
    if (HRESULT hr = PlayListStart(menuIndex, command, list); FAILED(hr)) return hr;
  }
  return S_OK;
}

HRESULT KLXDvdCompilerCore::PlayListStart(LONG menuIndex, IKXButtonCommand* button, IKXPlayList* list) {
  const LONG p = content_->IndexOfPlayList(list) + 1;
  DWORD n = MenuCount() + MenuCheckingCount() + 4;
  for (LONG q = 0; q + 1 < p; ++q) {
    IKXPlayList* before = nullptr;
    if (SUCCEEDED(content_->GetPlayList(q, &before)) && before != nullptr) {
      if (IKXExtraPgcList* extra = ExtraOf(before)) n += static_cast<DWORD>(extra->PgcCount());
    }
  }
  const Command jump = SetGprm0LinkPgcn(n);
  if (HRESULT hr = button->SetCommand(jump.bytes); FAILED(hr)) return hr;
  button->SetButtonNumber(static_cast<LONG>(n));

  IKXPgcCommands* table = nullptr;
  if (HRESULT hr = CurrentTable(list, &table); FAILED(hr)) return hr;
  if (HRESULT hr = Append(table, 1, {SetImmediate(4, static_cast<unsigned>(menuIndex + 1)),
                                     SetImmediate(2, static_cast<unsigned>(p))});
      FAILED(hr)) {
    return hr;
  }
  CommandList start;
  if (list->ItemCount() > 0) {
    IKXPlayItem* item = nullptr;
    if (HRESULT hr = list->GetItem(0, &item); FAILED(hr) || item == nullptr) return FAILED(hr) ? hr : E_FAIL;
    if (HRESULT hr = StartItem(item, 2, &start); FAILED(hr)) return hr;
  }
  const auto s = static_cast<unsigned>(Count(table, 2));
  const auto after = static_cast<unsigned>(s + 4 + start.size() + 1);
  CommandList post{IfEqualGoto(8, 1, s + 2), IfNotEqualGoto(2, static_cast<unsigned>(p), after),
                   IfNotEqualGoto(3, 0, after), SetImmediate(3, 1)};
  post.insert(post.end(), start.begin(), start.end());
  return Append(table, 2, post);
}

HRESULT KLXDvdCompilerCore::PlayListSteps() {
  for (LONG p = 0; p < content_->PlayListCount(); ++p) {
    IKXPlayList* list = nullptr;
    if (HRESULT hr = content_->GetPlayList(p, &list); FAILED(hr) || list == nullptr) return FAILED(hr) ? hr : E_FAIL;
    const LONG count = list->ItemCount();
    for (LONG j = 0; j < count; ++j) {
      IKXPlayItem* item = nullptr;
      if (HRESULT hr = list->GetItem(j, &item); FAILED(hr) || item == nullptr) return FAILED(hr) ? hr : E_FAIL;
      LONG kind = 0;
      IUnknown* target = nullptr;
      if (HRESULT hr = TitleOfItem(item, &kind, &target); FAILED(hr)) return hr;
      if (kind == kKindMotionMenu || kind == kKindStillMenu || kind == kKindMenuButton) continue;
      LONG next = j + 1;
      if (next == count) {
        IKXPlayItem* lastItem = nullptr;
        GUID g{};
        DWORD flags = 0;
        if (FAILED(list->GetItem(count - 1, &lastItem)) || lastItem == nullptr) return E_FAIL;
        lastItem->GetTarget(&g, &flags);
        if ((flags & kPlayItemLoopPlayList) == 0) continue;
        next = 0;
      }
      IKXPlayItem* nextItem = nullptr;
      if (HRESULT hr = list->GetItem(next, &nextItem); FAILED(hr) || nextItem == nullptr) return FAILED(hr) ? hr : E_FAIL;
      CommandList start;
      if (HRESULT hr = StartItem(nextItem, 2, &start); FAILED(hr)) return hr;
      IKXPgcCommands* table = nullptr;
      if (HRESULT hr = CurrentTable(kind == 10 ? static_cast<IUnknown*>(list) : target, &table); FAILED(hr)) return hr;
      const auto s = static_cast<unsigned>(Count(table, 2));
      const auto after = static_cast<unsigned>(s + 3 + start.size() + 1);
      CommandList post{IfNotEqualGoto(2, static_cast<unsigned>(p + 1), after),
                       IfNotEqualGoto(3, static_cast<unsigned>(j + 1), after),
                       SetImmediate(3, static_cast<unsigned>(j + 2))};
      post.insert(post.end(), start.begin(), start.end());
      if (HRESULT hr = Append(table, 2, post); FAILED(hr)) return hr;
    }
  }
  return S_OK;
}

HRESULT KLXDvdCompilerCore::MenuCommands(LONG menuIndex) {
  IKXMenu* menu = nullptr;
  if (HRESULT hr = content_->GetMenu(menuIndex, &menu); FAILED(hr) || menu == nullptr) return FAILED(hr) ? hr : E_FAIL;
  IKXPgcCommands* table = CommandsOf(menu);
  CommandList pre{ChainHead(static_cast<unsigned>(menuIndex + 1))};
  if (menuIndex == 0) pre += SetImmediate(0, 0);
  pre += SetImmediate(2, 0);
  pre += SetImmediate(3, 0);
  pre += SetImmediate(4, 0);
  pre += SetImmediate(8, 0);
  pre += SetImmediate(0, 0);
  if (HRESULT hr = Append(table, 1, pre); FAILED(hr)) return hr;
  char video[kPathBytes] = {};
  char audio[kPathBytes] = {};
  menu->GetMotionMenu(video);
  menu->GetBackgroundAudio(audio);
  BYTE m2 = 0;
  menu->GetM2(&m2);
  if ((video[0] != 0 || audio[0] != 0) && m2 == 255) {
    if (HRESULT hr = Append(table, 3, {LinkTopCell()}); FAILED(hr)) return hr;
    return menu->SetM5(1);
  }
  return menu->SetM5(0);
}

HRESULT KLXDvdCompilerCore::PlayListDummyNumbering() {
  DWORD n = MenuCount() + MenuCheckingCount() + 4;
  for (LONG p = 0; p < content_->PlayListCount(); ++p) {
    IKXPlayList* list = nullptr;
    if (HRESULT hr = content_->GetPlayList(p, &list); FAILED(hr) || list == nullptr) return FAILED(hr) ? hr : E_FAIL;
    IKXExtraPgcList* extra = ExtraOf(list);
    if (extra == nullptr) return E_FAIL;
    const LONG tables = extra->PgcCount();
    for (LONG j = 0; j < tables; ++j) {
      IKXPgcCommands* table = extra->GetPgc(j);
      if (table == nullptr) return E_FAIL;
      LONG index = 0;
      if (j == 0) {
        if (HRESULT hr = table->InsertPreFirst(SetImmediate(6, n).bytes, &index); FAILED(hr)) return hr;
      }
      if (HRESULT hr = table->InsertPreFirst(ChainHead(n + static_cast<DWORD>(j)).bytes, &index); FAILED(hr)) return hr;
      if (tables > 1) {
        if (HRESULT hr = Append(table, 2, {SetGprm0LinkPgcn(n + static_cast<DWORD>(j) + 1)}); FAILED(hr)) return hr;
      }
    }
    n += static_cast<DWORD>(tables);
  }
  return S_OK;
}

HRESULT KLXDvdCompilerCore::TitleStartAndEnd(const TitleRef& ref, DWORD* n) {
  IKXPgcCommands* own = CommandsOf(ref.item);
  if (own == nullptr) return E_FAIL;
  if (auto* chapters = AskRaw<IKXChapterList>(ref.item, IID_IKXChapterList)) {
    const LONG e = chapters->FirstVisibleChapter();
    if (e > 0) {
      if (HRESULT hr = Append(own, 1, {LinkPttn(static_cast<unsigned>(e + 1))}); FAILED(hr)) return hr;
    }
  }
  if (HRESULT hr = Append(own, 2, {SetImmediate(5, 1)}); FAILED(hr)) return hr;
  IKXPgcCommands* current = nullptr;
  if (HRESULT hr = CurrentTable(ref.item, &current); FAILED(hr)) return hr;
  if (HRESULT hr = Append(current, 1, {SetImmediate(7, 1), SetImmediate(0, *n), SetImmediate(9, 0), SetImmediate(5, 1)});
      FAILED(hr)) {
    return hr;
  }
  if (HRESULT hr = Append(own, 2, {SetImmediate(0, *n), CallSSVmgmPgcn(*n)}); FAILED(hr)) return hr;
  if (HRESULT hr = CellCommands(ref, true); FAILED(hr)) return hr;
  IKXExtraPgcList* extra = ExtraOf(ref.item);
  const LONG tables = extra->PgcCount();
  for (LONG j = 0; j < tables; ++j) {
    IKXPgcCommands* table = extra->GetPgc(j);
    if (table == nullptr) return E_FAIL;
    LONG index = 0;
    if (HRESULT hr = table->InsertPreFirst(ChainHead(*n + static_cast<DWORD>(j)).bytes, &index); FAILED(hr)) return hr;
    if (tables > 1) {
      if (HRESULT hr = Append(table, 2, {SetGprm0LinkPgcn(*n + static_cast<DWORD>(j) + 1)}); FAILED(hr)) return hr;
    }
  }
  *n += static_cast<DWORD>(tables);
  return S_OK;
}

HRESULT KLXDvdCompilerCore::SetFirstPlayCommands() {
  const DWORD M = MenuCount();
  const Command J = FirstTitleCommand();
  TitleRef fp;
  const bool hasFp = FirstPlay(&fp);
  const std::vector<TitleRef> titles = Titles();
  const TitleRef* first = !titles.empty() ? &titles[0] : (hasFp ? &fp : nullptr);
  if (first == nullptr || first->title == nullptr) return KX_E_COMPILER_6;
  const auto vts = static_cast<unsigned>(first->title->GetA());
  const auto ttn = static_cast<unsigned>(first->title->GetB());
  CommandList list;
  if (hasFp) {
    if (NoMenus()) {
      list = {SetImmediate(7, 2), J};
    } else if (M > 0) {
      list = {IfNotEqualGoto(13, 1, 6), SetImmediate(7, 1), SetImmediate(0, 1), SetImmediate(9, 0),
              JumpSSVmgmPgcn(1),        SetImmediate(4, 1), J};
    } else {
      list = {SetImmediate(13, 1), SetImmediate(7, 2), SetImmediate(12, 1), SetImmediate(9, vts),
              SetImmediate(10, ttn), SetImmediate(5, 1), J};
    }
  } else if (NoMenus()) {
    list = {SetImmediate(7, 2), SetImmediate(9, vts), SetImmediate(10, ttn), J};
  } else if (M == 0) {
    list = {SetImmediate(7, 2), SetImmediate(9, vts), SetImmediate(10, ttn), SetImmediate(5, 1), J};
  } else {
    list = {SetImmediate(7, 1), SetImmediate(0, 1), SetImmediate(9, 0), JumpSSVmgmPgcn(1)};
  }
  return engine_->SetFirstPlayCommands(static_cast<DWORD>(list.size()), list.data());
}

Command KLXDvdCompilerCore::FirstTitleCommand() { return JumpTT(1); }

// ---- records ---------------------------------------------------------------------

HRESULT KLXDvdCompilerCore::ChapterEntries(IUnknown* item, const kdvdrec::KdvdChapterEntry** entries, DWORD* count) {
  auto* chapters = AskRaw<IKXChapterList>(item, IID_IKXChapterList);
  const LONG n = chapters != nullptr ? chapters->ChapterCount() : 0;
  auto* list = Keep<kdvdrec::KdvdChapterEntry>(n > 0 ? static_cast<size_t>(n) : 1);
  for (LONG i = 0; i < n; ++i) {
    LONG first = 0, value = 0;
    DWORD flags = 0;
    if (HRESULT hr = chapters->GetChapterInfo(i, &first, &value, &flags); FAILED(hr)) return hr;
    list[i].entryFrame = static_cast<std::uint32_t>(first);
    list[i].cellCommand = static_cast<std::uint8_t>(value);
  }
  *entries = list;
  *count = n > 0 ? static_cast<DWORD>(n) : 1;  // a mark at frame 0 when there is none
  return S_OK;
}

HRESULT KLXDvdCompilerCore::AudioStreams(IUnknown* item, const kdvdrec::KdvdAudioRecord** records,
                                         std::uint8_t* count) {
  *records = nullptr;
  *count = 0;
  auto* streams = AskRaw<IKXAudioStreams>(item, IID_IKXAudioStreams);
  const LONG n = streams != nullptr ? streams->AudioStreamCount() : 0;
  if (n <= 0) return S_OK;
  if (n > 8) return KX_E_STREAM;
  auto* list = Keep<kdvdrec::KdvdAudioRecord>(static_cast<size_t>(n));
  for (LONG i = 0; i < n; ++i) {
    IKXAudioStream* stream = nullptr;
    if (HRESULT hr = streams->GetAudioStream(i, &stream); FAILED(hr) || stream == nullptr) return FAILED(hr) ? hr : E_FAIL;
    char name[kPathBytes] = {};
    stream->GetName(name);
    WORD m = 0;
    BYTE extension = 0, mode = 0, t = 0, u = 0;
    LONG word = 0;
    stream->GetMN(&m, &extension);
    stream->GetModeByte(&mode);
    stream->GetL(&word);
    stream->GetT(&t);
    stream->GetU(&u);
    list[i].path = KeepText(name);
    list[i].language = m;
    list[i].codeExtension = extension;
    list[i].flags = mode;
    list[i].word = static_cast<std::uint32_t>(word);
    list[i].channelAssignment = t;
    list[i].repeatCount = u;
    stream->Release();
  }
  *records = list;
  *count = static_cast<std::uint8_t>(n);
  return S_OK;
}

HRESULT KLXDvdCompilerCore::SubpicturePart(IUnknown* item, const kdvdrec::KdvdSubpictureList** out) {
  *out = nullptr;
  auto* sources = AskRaw<IKXSubpictureSources>(item, IID_IKXSubpictureSources);
  auto* streams = AskRaw<IKXSubpictureStreams>(item, IID_IKXSubpictureStreams);
  const LONG sourceCount = sources != nullptr ? sources->SubpictureSourceCount() : 0;
  const LONG streamCount = streams != nullptr ? streams->SubpictureStreamCount() : 0;
  if (sourceCount > kdvdrec::kMaxSubpictureStreams) return KX_E_COMPILER_9;
  if (streamCount > kdvdrec::kMaxSubpictureStreams) return KX_E_SUBPICTURE_STREAM;
  if (sourceCount <= 0) return S_OK;
  auto* list = Keep<kdvdrec::KdvdSubpictureList>();
  auto* sourceList = Keep<kdvdrec::KdvdSubpictureSource>(static_cast<size_t>(sourceCount));
  for (LONG i = 0; i < sourceCount; ++i) {
    IKXSubpictureSource* source = nullptr;
    if (HRESULT hr = sources->GetSubpictureSource(i, &source); FAILED(hr) || source == nullptr) {
      return FAILED(hr) ? hr : E_FAIL;
    }
    char path[kPathBytes] = {};
    BYTE id = 0;
    source->GetFile(path, &id);
    sourceList[i].path = KeepText(path);
    sourceList[i].flags = id;
    source->Release();
  }
  auto* streamList = Keep<kdvdrec::KdvdSubpictureStream>(streamCount > 0 ? static_cast<size_t>(streamCount) : 1);
  for (LONG i = 0; i < streamCount; ++i) {
    IKXSubpictureStream* stream = nullptr;
    if (HRESULT hr = streams->GetSubpictureStream(i, &stream); FAILED(hr) || stream == nullptr) {
      return FAILED(hr) ? hr : E_FAIL;
    }
    WORD code = 0;
    BYTE extension = 0, number = 0;
    stream->GetLanguage(&code, &extension);
    stream->GetStreamNumber(&number);
    stream->GetDisplayStreams(&streamList[i].streams[0], &streamList[i].streams[1], &streamList[i].streams[2],
                              &streamList[i].streams[3]);
    streamList[i].language = code;
    streamList[i].codeExtension = extension;
    streamList[i].streamNumber = number;
    stream->Release();
  }
  for (LONG i = 0; i < 16 && streams != nullptr; ++i) {
    kdvdrec::KdvdColour& c = list->colours[i];
    streams->GetPaletteEntry(i, &c.r, &c.g, &c.b, &c.a);
  }
  list->sourceCount = static_cast<std::uint32_t>(sourceCount);
  list->sources = sourceList;
  list->streamCount = static_cast<std::uint32_t>(streamCount);
  list->streams = streamList;
  *out = list;
  return S_OK;
}

HRESULT KLXDvdCompilerCore::VideoTitleRecord(const TitleRef& ref, KdvdVideoTitleRecord** out) {
  auto* video = Peek<IKXVideoTitle>(ref.item, IID_IKXVideoTitle);
  if (video == nullptr) return E_FAIL;
  auto* record = Keep<KdvdVideoTitleRecord>();
  char file[kPathBytes] = {};
  LONG e = 0, f = 0;
  WORD value = 0;
  if (HRESULT hr = video->GetFile(file, &e, &f, &value, 0); FAILED(hr)) return hr;
  std::string paths = file;
  paths.push_back('\0');
  record->paths = file[0] != 0 ? KeepText(paths) : nullptr;
  record->fileCount = file[0] != 0 ? 1 : 0;
  char audio[kPathBytes] = {};
  LONG audioValue = 0;
  video->GetAudio(audio, &audioValue);
  record->audioPath = KeepText(audio);
  record->audioWord = static_cast<std::uint32_t>(audioValue);
  record->audioFlags = 64;
  record->videoBits = video->GetC();
  record->wideDisplayMode = video->GetD();
  const kdvdrec::KdvdChapterEntry* chapters = nullptr;
  DWORD count = 0;
  if (HRESULT hr = ChapterEntries(ref.item, &chapters, &count); FAILED(hr)) return hr;
  record->chapters = chapters;
  record->chapterCount = static_cast<std::uint16_t>(count);
  DWORD pre = 0, post = 0, cell = 0;
  const KdvdCommand* commands = nullptr;
  if (HRESULT hr = CopyCommands(CommandsOf(ref.item), &pre, &post, &cell, &commands); FAILED(hr)) return hr;
  record->preCommandCount = pre;
  record->postCommandCount = post;
  record->cellCommandCount = cell;
  record->commands = commands;
  if (HRESULT hr = AudioStreams(ref.item, &record->audioRecords, &record->audioRecordCount); FAILED(hr)) return hr;
  if (HRESULT hr = SubpicturePart(ref.item, &record->subpictures); FAILED(hr)) return hr;
  *out = record;
  return S_OK;
}

HRESULT KLXDvdCompilerCore::StillTitleRecord(const TitleRef& ref, KdvdPhotoTitleRecord** out) {
  auto* image = Peek<IKXImageTitle>(ref.item, IID_IKXImageTitle);
  if (image == nullptr) return E_FAIL;
  auto* source = Peek<IKXSlideSource>(ref.item, IID_IKXSlideSource);
  if (source == nullptr || source->SlideCount() < 1) return KX_E_NO_SLIDES;
  auto* record = Keep<KdvdPhotoTitleRecord>();
  record->slides = Peek<kdvdrec::IKdvdSlideProvider>(source, IID_IKdvdSlideProvider);
  record->pal = static_cast<std::uint16_t>(image->GetVideoStandard());
  char audio[kPathBytes] = {};
  LONG audioValue = 0;
  image->GetAudio(audio, &audioValue);
  record->audioPath = KeepText(audio);
  record->audioFlags = 64;
  record->videoBits = image->GetC();
  DWORD pre = 0, post = 0, cell = 0;
  const KdvdCommand* commands = nullptr;
  if (HRESULT hr = CopyCommands(CommandsOf(ref.item), &pre, &post, &cell, &commands); FAILED(hr)) return hr;
  record->preCommandCount = pre;
  record->postCommandCount = post;
  record->cellCommandCount = cell;
  record->commands = commands;
  if (HRESULT hr = AudioStreams(ref.item, &record->audioRecords, &record->audioRecordCount); FAILED(hr)) return hr;
  if (HRESULT hr = SubpicturePart(ref.item, &record->subpictures); FAILED(hr)) return hr;
  *out = record;
  return S_OK;
}

HRESULT KLXDvdCompilerCore::OnDiscTitleRecord(const TitleRef& ref, KdvdOnDiscTitleRecord** out) {
  auto* onDisc = Peek<IKXOnDiscTitle>(ref.item, IID_IKXOnDiscTitle);
  if (onDisc == nullptr) return E_FAIL;
  auto* record = Keep<KdvdOnDiscTitleRecord>();
  record->titleIndex = static_cast<std::uint32_t>(onDisc->GetOnDiscValue());
  const kdvdrec::KdvdChapterEntry* chapters = nullptr;
  DWORD count = 0;
  if (HRESULT hr = ChapterEntries(ref.item, &chapters, &count); FAILED(hr)) return hr;
  record->chapters = chapters;
  record->chapterCount = count;
  DWORD pre = 0, post = 0, cell = 0;
  const KdvdCommand* commands = nullptr;
  if (HRESULT hr = CopyCommands(CommandsOf(ref.item), &pre, &post, &cell, &commands); FAILED(hr)) return hr;
  record->preCommandCount = pre;
  record->postCommandCount = post;
  record->cellCommandCount = cell;
  record->commands = commands;
  *out = record;
  return S_OK;
}

HRESULT KLXDvdCompilerCore::MenuRecord(IKXMenu* menu, KdvdMenuRecord** out) {
  auto* record = Keep<KdvdMenuRecord>();
  auto* buttons = AskRaw<IKXButtonList>(menu, IID_IKXButtonList);
  const LONG count = buttons != nullptr ? buttons->ButtonCount() : 0;
  if (count > 0) {
    auto* list = Keep<kdvdrec::KdvdMenuButton>(static_cast<size_t>(count));
    for (LONG b = 0; b < count; ++b) {
      IKXButton* button = nullptr;
      if (HRESULT hr = buttons->GetButton(b, &button); FAILED(hr) || button == nullptr) return FAILED(hr) ? hr : E_FAIL;
      LONG r[8] = {};
      button->GetRect1(&r[0], &r[1], &r[2], &r[3]);
      button->GetRect2(&r[4], &r[5], &r[6], &r[7]);
      kdvdrec::KdvdMenuButton& entry = list[b];
      entry.x1 = static_cast<std::uint32_t>(r[0]);
      entry.x2 = static_cast<std::uint32_t>(r[1]);
      entry.y1 = static_cast<std::uint32_t>(r[2]);
      entry.y2 = static_cast<std::uint32_t>(r[3]);
      entry.up = static_cast<std::uint32_t>(r[4]);
      entry.down = static_cast<std::uint32_t>(r[5]);
      entry.left = static_cast<std::uint32_t>(r[6]);
      entry.right = static_cast<std::uint32_t>(r[7]);
      entry.autoAction = button->IsFlagSet() ? 1 : 0;
      if (auto* command = AskRaw<IKXButtonCommand>(button, IID_IKXButtonCommand)) command->GetCommand(entry.command.bytes);
    }
    record->buttons = list;
    record->buttonCount = static_cast<std::uint16_t>(count);
  }
  kdvdrec::KdvdColour* selection[4] = {&record->selectionPattern, &record->selectionBackground,
                                       &record->selectionEmphasis1, &record->selectionEmphasis2};
  kdvdrec::KdvdColour* action[4] = {&record->actionPattern, &record->actionBackground, &record->actionEmphasis1,
                                    &record->actionEmphasis2};
  for (LONG i = 0; i < 4; ++i) {
    COLORREF colour = 0;
    BYTE contrast = 0;
    menu->GetSelectionColourRgb(i, &selection[i]->r, &selection[i]->g, &selection[i]->b);
    menu->GetSelectionColour(i, &colour, &contrast);
    selection[i]->a = static_cast<std::uint8_t>(contrast << 4);
    menu->GetActionColourRgb(i, &action[i]->r, &action[i]->g, &action[i]->b);
    menu->GetActionColour(i, &colour, &contrast);
    action[i]->a = static_cast<std::uint8_t>(contrast << 4);
  }
  DWORD pre = 0, post = 0, cell = 0;
  const KdvdCommand* commands = nullptr;
  if (HRESULT hr = CopyCommands(CommandsOf(menu), &pre, &post, &cell, &commands); FAILED(hr)) return hr;
  record->preCommandCount = pre;
  record->postCommandCount = post;
  record->cellCommandCount = cell;
  record->commands = commands;
  // M1 numeric selection, M2 still time, M3 audio repeats, M4 start button,
  // M5 no highlight.
  BYTE m[5] = {};
  menu->GetM1(&m[0]);
  menu->GetM2(&m[1]);
  menu->GetM3(&m[2]);
  menu->GetM4(&m[3]);
  menu->GetM5(&m[4]);
  char still[kPathBytes] = {}, highlight[kPathBytes] = {}, video[kPathBytes] = {}, audio[kPathBytes] = {};
  menu->GetStillImage(still);
  menu->GetHighlightImage(highlight);
  menu->GetMotionMenu(video);
  menu->GetBackgroundAudio(audio);
  record->maskPath = KeepText(highlight);
  if (video[0] != 0) {
    record->videoPath = KeepText(video);
    if (auto* menu2 = Peek<IKXMenu>(menu, IID_IKXMenu2)) {
      char path[kPathBytes] = {};
      LONG p = 0, q = 0;
      if (SUCCEEDED(menu2->GetMotionMenuEx(path, &p, &q))) record->highlightDelay = static_cast<std::uint32_t>(p);
    }
    const bool indefinite = m[1] == 255 || count == 0;
    m[1] = 0;
    if (indefinite) {
      m[3] = 0;
      m[4] = 1;
    } else {
      m[4] = 0;
    }
  } else {
    if (audio[0] != 0) {
      record->audioPath = KeepText(audio);
      m[4] = 0;
      if (m[1] == 255 || count == 0) {
        m[1] = 0;
        m[3] = 0;
        m[4] = 1;
      } else {
        m[1] = 0;
      }
    }
    record->backgroundPath = KeepText(still);
  }
  record->numericButtons = m[0];
  record->stillSeconds = m[1];
  record->audioRepeatCount = m[2];
  record->firstButton = m[3];
  record->flags = m[4];
  *out = record;
  return S_OK;
}

}  // namespace discplan
