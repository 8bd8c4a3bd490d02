/*
 * Turns a project's menus and titles into the records a Video CD or Super Video CD writer takes,
 * then lets that writer produce the image. BuildEntries numbers the items and links them first;
 * the later steps find those entries by GUID and fill selection lists, play lists, still lists,
 * clips and slide shows from them. Links name their targets by number, so the order in which
 * records reach the writer has to match the order in which they were counted. Records and path
 * texts come from the record pool, while the writer factory and the stage text buffers are shared
 * by the whole module.
 */
#include "VcdCompiler.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

namespace discplan {

namespace {

VcdWriterFactory g_writerFactory = nullptr;

// A number of -1 marks a link that was not set, which AddSelectionList tests for. kEndLink is
// different: it is a set link whose kind ends play.
constexpr VcdLink kEmptyLink{-1, -1, 0};
constexpr VcdCoreLink kEndLink{0, 0, kVcdLinkEnd};
constexpr DWORD kStageMessage = burnhub::WM_WVCD_NOTIFY;
constexpr LONG kStatusCompiling = 2030;

// Stage texts. The posted address is the module-wide buffer, which the next
// stage text overwrites.
constexpr UINT kStageClips = 1003;
constexpr UINT kStageMenus = 1006;
constexpr UINT kStageWrite = 1009;
constexpr UINT kStagePrepare = 1010;
constexpr UINT kStageLinks = 1011;
constexpr std::pair<UINT, const char*> kStageTexts[] = {
    {kStageClips, "Adding video clips and slide shows"},
    {kStageMenus, "Building the menus"},
    {kStageWrite, "Writing the disc image"},
    {kStagePrepare, "Preparing the disc project"},
    {kStageLinks, "Linking titles and menus"},
};
char g_stageLoaded[258];
char g_stageText[258];

// The project holds its titles for the whole compile: the references that
// the kind tests take are given back at once.
template <class T>
T* Ask(IUnknown* object, REFIID riid) {
  void* p = nullptr;
  // A null object gives null, so the result of an optional lookup can be passed in unchecked, as
  // AddVcdTitle does.
  if (object == nullptr || FAILED(object->QueryInterface(riid, &p)) || p == nullptr) return nullptr;
  static_cast<IUnknown*>(p)->Release();
  return static_cast<T*>(p);
}

// An on-disc title may answer as a video title too, so the second test is what keeps it from being
// taken for a plain one.
IKXVideoTitle* PlainVideo(IUnknown* item) {
  auto* video = Ask<IKXVideoTitle>(item, IID_IKXVideoTitle);
  if (video == nullptr || Ask<IUnknown>(item, IID_IKXOnDiscTitle) != nullptr) return nullptr;
  return video;
}

IKXImageTitle* ImageTitle(IUnknown* item) { return Ask<IKXImageTitle>(item, IID_IKXImageTitle); }

// Interfaces without IUnknown slots answer without a reference.
template <class T>
HRESULT AskRawInterface(IUnknown* object, REFIID riid, T** out) {
  void* p = nullptr;
  const HRESULT hr = object->QueryInterface(riid, &p);
  if (FAILED(hr)) return hr;
  // Success with a null pointer is turned into a failure, so callers can use the result after a
  // single FAILED test. On failure `out` is left as it was.
  if (p == nullptr) return E_NOINTERFACE;
  *out = static_cast<T*>(p);
  return S_OK;
}

HRESULT GuidOf(IUnknown* object, GUID* guid) {
  IKXObjectId* id = nullptr;
  if (const HRESULT hr = AskRawInterface(object, IID_IKXObjectId, &id); FAILED(hr)) return hr;
  *guid = *id->GetGuid();
  return S_OK;
}

// A title without a visible chapter gets one at its start.
void EnsureChapter(IKXVideoTitle* title) {
  IKXChapterList* chapters = nullptr;
  if (FAILED(AskRawInterface(title, IID_IKXChapterList, &chapters))) return;
  // AddClipOf later makes one chapter record for each chapter counted, so a title without chapters
  // would reach the writer with none.
  if (chapters->ChapterCount() < 1) (void)title->AddChapter(0, kChapterVisible, nullptr);
}

bool HasText(const char* text) { return text[0] != 0; }

// The slide source of an image title, with a reference for the caller.
HRESULT SlideSourceOf(IUnknown* imageTitle, IKXSlideSource** source) {
  void* p = nullptr;
  const HRESULT hr = imageTitle->QueryInterface(IID_IKXSlideSource, &p);
  if (FAILED(hr)) return hr;
  if (p == nullptr) return E_NOINTERFACE;
  *source = static_cast<IKXSlideSource*>(p);
  return S_OK;
}

// This is a range test: a role constant placed between these two bounds becomes a navigation role
// as well.
bool IsNavigationRole(LONG role) { return role >= kButtonNext && role <= kButtonReturn; }

}  // namespace

uint8_t VcdWaitByte(LONG seconds) {
  if (seconds <= 0) return 0;
  if (seconds <= 60) return static_cast<uint8_t>(seconds);
  // Above a minute the byte counts tens of seconds past 60.
  const LONG steps = (seconds - 60 + 5) / 10;
  // Adding 5 before the division rounds to the nearest ten: 90 seconds give 35 / 10 = 3 steps, so
  // 63. The lower bound keeps 61 to 64 seconds from falling back to 60, and the upper one keeps
  // 255 out of the result, a value that AddSelectionList sets on its own.
  return static_cast<uint8_t>(std::clamp<LONG>(60 + steps, 61, 254));
}

// Returns the factory that was set before, so a caller can put it back afterwards.
VcdWriterFactory SetVcdWriterFactory(VcdWriterFactory factory) { return std::exchange(g_writerFactory, factory); }

// ---- the core ----------------------------------------------------------------

KLXVcdCompilerCore::~KLXVcdCompilerCore() {
  if (writer_ != nullptr) writer_->Release();
}

HRESULT KLXVcdCompilerCore::SetProgressCallback(burnhub::ICallBack* callback) {
  callback_ = callback;
  return S_OK;
}

HRESULT KLXVcdCompilerCore::SetContent(IKXContent* content) {
  // A null is stored as well as refused, so an earlier project does not stay in place and
  // CompileAndWrite refuses to run too.
  content_ = content;
  return content == nullptr ? E_FAIL : S_OK;
}

HRESULT KLXVcdCompilerCore::SetRecordPool(IKXRecordPool* pool) {
  pool_ = pool;
  return pool == nullptr ? E_FAIL : S_OK;
}

HRESULT KLXVcdCompilerCore::SetFlags(LONG option, LONG) {
  option_ = option;
  return S_OK;
}

HRESULT KLXVcdCompilerCore::SetLogSink(IUnknown* sink) {
  logSink_ = sink;
  return S_OK;
}

HRESULT KLXVcdCompilerCore::CreateWriterOfClass(REFCLSID writerClass) {
  // The writer is made once and kept until the destructor releases it. A later compile on the same
  // core only initializes it again and does not look at the class.
  if (writer_ == nullptr) {
    if (g_writerFactory == nullptr) return REGDB_E_CLASSNOTREG;
    IVcdEngineWriter* writer = nullptr;
    const HRESULT hr = g_writerFactory(writerClass, &writer);
    if (FAILED(hr)) return hr;
    if (writer == nullptr) return E_NOINTERFACE;
    writer_ = writer;
  }
  if (const HRESULT hr = writer_->Initialize(); FAILED(hr)) return hr;
  // Reads the project's compiler value, so the content must be set by now, and KLXVcdCompilerInner
  // has to store that value before it starts the core.
  return writer_->SetProjectValue(content_->GetCompilerValue(), 0);
}

HRESULT KLXVcdCompilerCore::CreateWriter() { return CreateWriterOfClass(CLSID_VcdDiscEngine); }
HRESULT KLXSvcdCompilerCore::CreateWriter() { return CreateWriterOfClass(CLSID_SvcdDiscEngine); }

// Clears what belongs to a single compile; the writer, callback and option stay. The two counters
// go back to 0 because links name play lists and still lists by these numbers.
void KLXVcdCompilerCore::Reset() {
  hasFirstPlay_ = false;
  playListIndex_ = 0;
  stillListIndex_ = 0;
  menus_.clear();
  sequence_.clear();
}

void KLXVcdCompilerCore::PostStage(UINT text) {
  if (callback_ == nullptr) return;
  // An id that has no entry in kStageTexts posts an empty text instead of the previous stage's.
  g_stageLoaded[0] = 0;
  for (const auto& [id, wording] : kStageTexts) {
    if (id == text) std::snprintf(g_stageLoaded, sizeof g_stageLoaded, "%s", wording);
  }
  std::snprintf(g_stageText, sizeof g_stageText, "%s", g_stageLoaded);
  callback_->PostResult(kStageMessage, burnhub::kNotifyText, reinterpret_cast<LPARAM>(g_stageText));
}

void KLXVcdCompilerCore::ReportProgress(LONG percent) {
  if (callback_ == nullptr) return;
  LONG cancel = 0;
  (void)callback_->Progress(percent, &cancel);  // the writer sees a cancel through its progress interface
}

HRESULT KLXVcdCompilerCore::CompileAndWrite(DWORD flags, const char* volumeLabel, LONG, const char* imagePath,
                                            IExtraFilesCallBack* hook) {
  if (content_ == nullptr || pool_ == nullptr) return E_FAIL;
  // Every compile starts from empty tables, also on a core that compiled before.
  Reset();
  HRESULT hr = CreateWriter();
  if (FAILED(hr)) return hr;
  if (callback_ != nullptr) {
    callback_->PostResult(kStageMessage, burnhub::kNotifyStatus, kStatusCompiling);
    PostStage(kStagePrepare);
    ReportProgress(0);
  }
  // Has to come before the other steps: the selection lists, the clips and the start item all use
  // the entries and links built here.
  if (FAILED(hr = BuildEntries())) return hr;
  PostStage(kStageLinks);
  ReportProgress(20);
  PostStage(kStageMenus);
  ReportProgress(30);
  if (FAILED(hr = AddSelectionLists())) return hr;
  PostStage(kStageClips);
  ReportProgress(70);
  if (FAILED(hr = AddClipsAndSlideShows())) return hr;
  if (FAILED(hr = AddVcdTitle())) return hr;
  PostStage(kStageWrite);
  // The percentage starts over, since the values up to 70 measured the compile and the write is
  // counted on its own.
  ReportProgress(0);
  if (hook != nullptr) {
    kdvdrec::IKdvdFileFolder* root = nullptr;
    (void)writer_->GetRootFolder(&root);
    // The hook runs once all records are with the writer and before the image is written; its
    // failure ends the compile without a write.
    hr = hook->AddExtraFiles(root, 0, 0);
    if (FAILED(hr)) return hr;
  }
  return writer_->WriteDisc(flags, imagePath, volumeLabel, callback_ ? callback_->GetIKdvdProg() : nullptr);
}

// A linear search in which the first match wins. The pointer reaches into menus_, so it is for use
// at once and not across a change of that table.
KLXVcdCompilerCore::MenuEntry* KLXVcdCompilerCore::FindMenu(const GUID* guid) {
  if (guid == nullptr) return nullptr;
  for (MenuEntry& entry : menus_) {
    if (entry.guid == *guid) return &entry;
  }
  return nullptr;
}

KLXVcdCompilerCore::SequenceEntry* KLXVcdCompilerCore::FindSequence(const GUID* guid) {
  if (guid == nullptr) return nullptr;
  for (SequenceEntry& entry : sequence_) {
    if (entry.guid == *guid) return &entry;
  }
  return nullptr;
}

LONG KLXVcdCompilerCore::SequenceCount() const { return static_cast<LONG>(sequence_.size()); }

// The text belongs to the pool and is not freed here. Callers test for null and report
// E_OUTOFMEMORY.
char* KLXVcdCompilerCore::NewText() { return reinterpret_cast<char*>(pool_->AllocBytes(kVcdTextBytes)); }

// ---- step 1: entries and links ---------------------------------------------

HRESULT KLXVcdCompilerCore::SegmentsOf(IUnknown* imageTitle, LONG* segments) {
  auto* title = ImageTitle(imageTitle);
  char audio[kPathBytes] = {};
  if (const HRESULT hr = title->GetAudio(audio, nullptr); FAILED(hr)) return hr;
  if (HasText(audio)) {
    *segments = 1;
    return S_OK;
  }
  IKXSlideSource* source = nullptr;
  if (const HRESULT hr = SlideSourceOf(imageTitle, &source); FAILED(hr)) return hr;
  *segments = std::max<LONG>(source->SlideCount(), 0);
  source->Release();
  return S_OK;
}

// A plain video title takes the next clip number, an image title the next
// segment numbers. Titles of a disc being extended (and any other item)
// have no place on a Video CD: the project is refused.
HRESULT KLXVcdCompilerCore::AddSequenceEntry(IUnknown* item, LONG* clips, LONG* segments, bool* added) {
  *added = false;
  SequenceEntry entry;
  if (const HRESULT hr = GuidOf(item, &entry.guid); FAILED(hr)) return hr;
  if (IKXVideoTitle* video = PlainVideo(item)) {
    EnsureChapter(video);
    // Clips are counted from 1 in the number field and segments from 0 in the item field, with
    // number 0. The first two videos become {1, 0} and {2, 0}, while an image title that follows
    // three still menus becomes {0, 3}.
    entry.self = {*clips + 1, 0, kVcdLinkItem};
    ++*clips;
  } else if (ImageTitle(item) != nullptr) {
    entry.self = {0, *segments, kVcdLinkItem};
    LONG n = 0;
    // The entry already holds the count from before its own slides. With 2 segments in use and 5
    // silent slides, this title starts at segment 2 and the next image title at 7.
    if (const HRESULT hr = SegmentsOf(item, &n); FAILED(hr)) return hr;
    *segments += n;
  } else {
    return E_NOINTERFACE;
  }
  // The exception is caught here so that a full memory leaves as an HRESULT like the other
  // failures.
  try {
    sequence_.push_back(entry);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  *added = true;
  return S_OK;
}

// Numbers the menus first, then the first-play item, then the titles in project order.
// AddSelectionLists and AddClipsAndSlideShows walk the project in this same order, so a change
// here needs the same change there.
HRESULT KLXVcdCompilerCore::BuildEntries() {
  HRESULT hr = S_OK;
  IUnknown* first = nullptr;
  if (FAILED(hr = content_->GetFirstPlay(&first))) return hr;
  const LONG titles = content_->TitleCount();
  hasFirstPlay_ = first != nullptr;
  const LONG n = titles + (hasFirstPlay_ ? 1 : 0);
  // Menus alone do not make a project. Past this point sequence_ gets at least one entry, which
  // the accesses to sequence_[0] rely on.
  if (n <= 0) return KX_E_COMPILER_6;

  LONG segments = 0;
  LONG clips = 0;
  for (LONG i = 0; i < content_->MenuCount(); ++i) {
    IKXMenu* menu = nullptr;
    if (FAILED(hr = content_->GetMenu(i, &menu))) return hr;
    MenuEntry entry;
    if (FAILED(hr = GuidOf(menu, &entry.guid))) return hr;
    char motion[kPathBytes] = {};
    menu->GetMotionMenu(motion);
    entry.motion = HasText(motion);
    // For a motion menu this link is provisional: it takes no segment, and
    // AddMotionMenuPlaceholders replaces the link with a still list.
    entry.link = {0, segments, kVcdLinkItem};
    if (!entry.motion) ++segments;
    try {
      menus_.push_back(entry);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
  }

  bool added = false;
  if (hasFirstPlay_ && FAILED(hr = AddSequenceEntry(first, &clips, &segments, &added))) return hr;
  for (LONG i = 0; i < titles; ++i) {
    IUnknown* title = nullptr;
    if (FAILED(hr = content_->GetTitle(i, &title))) return hr;
    if (FAILED(hr = AddSequenceEntry(title, &clips, &segments, &added))) return hr;
  }

  // Every item has its entry: entry i is the i-th item.
  const bool option0 = (option_ & 1) != 0;
  if (titles > 0) {
    const SequenceEntry& firstTitle = sequence_[hasFirstPlay_ ? 1 : 0];
    // The loop below sets `next` only for entries that have a follower, so the value given here
    // stays on the last title. With titles A, B and C, C leads back to A, or ends play when bit 0
    // of the option is set. A first-play item is left out of the circle.
    sequence_.back().next = option0 ? kEndLink : firstTitle.self;
  }
  // The return link of each entry leads to the first title, which is entry 1 behind a first-play
  // item and entry 0 otherwise. A first-play item without titles returns to itself until the block
  // below changes that.
  const VcdCoreLink home = hasFirstPlay_ && titles > 0 ? sequence_[1].self : sequence_[0].self;
  for (LONG i = 0; i < n; ++i) {
    sequence_[i].ret = home;
    if (i >= 1) {
      sequence_[i - 1].next = sequence_[i].self;
      // The first title's previous link, after a first-play item, names the title itself.
      sequence_[i].previous = hasFirstPlay_ && i == 1 ? sequence_[1].self : sequence_[i - 1].self;
    }
  }

  // Must run before the first-play links are set: it changes the links of motion menus, and
  // menus_[0].link is copied below.
  if (FAILED(hr = AddMotionMenuPlaceholders())) return hr;

  if (hasFirstPlay_) {
    SequenceEntry& start = sequence_[0];
    // Overrides what the loop gave the first-play item: a menu, if there is one, comes ahead of
    // the first title.
    if (!menus_.empty()) {
      start.next = start.ret = menus_[0].link;
    } else if (SequenceCount() >= 2) {
      start.next = start.ret = sequence_[1].self;
    } else {
      start.next = option0 ? kEndLink : VcdCoreLink{0, 0, kVcdLinkItem};
    }
  }
  return S_OK;
}

// A motion menu is not put on the disc; its place is held by an empty still
// list that links to nothing.
HRESULT KLXVcdCompilerCore::AddMotionMenuPlaceholders() {
  for (MenuEntry& entry : menus_) {
    if (!entry.motion) continue;
    // These records take the lowest still-list numbers: after two motion menus, holding 0 and 1,
    // the first still list made for a button is number 2.
    entry.link = {0, stillListIndex_, kVcdLinkStillList};
    auto* record = reinterpret_cast<VcdStillListRecord*>(pool_->AllocRecords92(1));
    if (record == nullptr) return E_OUTOFMEMORY;
    (void)writer_->AddStillList(record);
    ++stillListIndex_;
  }
  return S_OK;
}

// ---- step 2: selection lists -------------------------------------------------

HRESULT KLXVcdCompilerCore::AddSelectionLists() {
  for (LONG i = 0; i < content_->MenuCount(); ++i) {
    IKXMenu* menu = nullptr;
    if (const HRESULT hr = content_->GetMenu(i, &menu); FAILED(hr)) return hr;
    char motion[kPathBytes] = {};
    menu->GetMotionMenu(motion);
    // A motion menu is already represented by its placeholder, so its buttons and their play lists
    // are not converted.
    if (HasText(motion)) continue;
    if (const HRESULT hr = AddSelectionList(menu); FAILED(hr)) return hr;
  }
  return S_OK;
}

HRESULT KLXVcdCompilerCore::AddSelectionList(IKXMenu* menu) {
  HRESULT hr = S_OK;
  GUID menuGuid{};
  if (FAILED(hr = GuidOf(menu, &menuGuid))) return hr;
  // A menu that BuildEntries did not enter has no link that others could use, so it is refused.
  if (FindMenu(&menuGuid) == nullptr) return E_NOINTERFACE;
  IKXButtonList* buttons = nullptr;
  if (FAILED(hr = AskRawInterface(menu, IID_IKXButtonList2, &buttons))) return hr;

  VcdSelectionRecord record{};
  VcdLink* table = nullptr;
  const LONG buttonCount = buttons->ButtonCount();
  if (buttonCount >= 1) {
    // The table is addressed by button number and not by position in the list, so it gets its full
    // size however few buttons there are.
    table = reinterpret_cast<VcdLink*>(pool_->AllocRecords8(kVcdSelectionTableSize));
    if (table == nullptr) return E_OUTOFMEMORY;
  }
  record.previous = record.next = record.ret = record.defaultLink = kEmptyLink;
  IKXButton* timeoutButton = nullptr;
  (void)buttons->GetTimeoutButton(&timeoutButton);
  LONG highest = 0;

  for (LONG b = 0; b < buttonCount; ++b) {
    IKXButton* button = nullptr;
    if (FAILED(hr = buttons->GetButton(b, &button))) return hr;
    const LONG number = button->GetVcdButtonNumber();
    // The record's selection count is the highest number and not the count of buttons: buttons 1,
    // 2 and 5 give 5, so that the slot of button 5 is covered.
    highest = std::max(highest, number);
    GUID buttonGuid{};
    if (FAILED(hr = GuidOf(button, &buttonGuid))) return hr;
    const LONG role = buttons->ButtonRole(&buttonGuid, nullptr);
    // A selection button needs a place in the table; only the timeout
    // button may go without one (it then takes the next link).
    const bool inTable = number >= 1 && number <= kVcdSelectionTableSize;
    // Navigation buttons pass with whatever number they have, because their links go into fields
    // of the record and not into the table.
    if (!IsNavigationRole(role) && !inTable && !(button == timeoutButton && number == -1)) return E_INVALIDARG;

    IKXPlayList* list = nullptr;
    if (FAILED(hr = content_->FindPlayListFor(&menuGuid, &buttonGuid, &list))) return hr;
    IKXPlayItem* firstItem = nullptr;
    if (FAILED(hr = list->GetItem(0, &firstItem))) return hr;
    // Without a first item there is nowhere to lead: a navigation link keeps kEmptyLink, and the
    // list is not passed to ConvertPlayList, which needs a last item.
    if (firstItem == nullptr) continue;
    VcdCoreLink target;
    // Besides giving the link, this hands the play lists and still lists behind the button to the
    // writer, before the selection list itself is added.
    if (FAILED(hr = ConvertPlayList(list, &target))) return hr;
    const VcdLink link = target.ToVcd();
    switch (role) {
      case kButtonNext: record.next = link; break;
      case kButtonPrevious: record.previous = link; break;
      case kButtonDefaultPlay: record.defaultLink = link; break;
      case kButtonReturn: record.ret = link; break;
      default:
        if (inTable) table[number - 1] = link;
        break;
    }
  }

  char* still = NewText();
  if (still == nullptr) return E_OUTOFMEMORY;
  (void)menu->GetStillImage(still);
  record.stillImage = still;
  record.selectionCount = highest;
  // A menu whose buttons carry no positive number, such as a lone navigation button numbered 0, is
  // passed on without a table.
  record.table = highest > 0 ? table : nullptr;
  record.byte57 = record.byte58 = record.byte59 = 1;

  BYTE m2 = 0;
  menu->GetM2(&m2);
  char audio[kPathBytes] = {};
  menu->GetBackgroundAudio(audio);
  const bool withAudio = HasText(audio);
  if (withAudio) {
    char* audioText = NewText();
    if (audioText == nullptr) return E_OUTOFMEMORY;
    // Copies the whole array and not just the string, so kVcdTextBytes must be no smaller than
    // kPathBytes.
    std::memcpy(audioText, audio, sizeof audio);
    record.backgroundAudio = audioText;
    // With sound the wait is 0 and the value from GetM2 only decides byte58; without sound the
    // same value sets the wait.
    record.wait = 0;
    record.byte59 = 0;
    record.byte58 = m2 != 255 ? 1 : 0;
  } else {
    // 255 has to bypass the conversion: VcdWaitByte would take it for seconds and return 60 + 200
    // / 10 = 80.
    record.wait = m2 == 255 ? 255 : VcdWaitByte(m2);
  }

  // Can only run after the button loop, since it copies a link that the loop stored in the record
  // or the table. A timeout button with neither a navigation role nor a place in the table keeps
  // the next link.
  if (timeoutButton != nullptr) {
    GUID timeoutGuid{};
    if (FAILED(hr = GuidOf(timeoutButton, &timeoutGuid))) return hr;
    const LONG number = timeoutButton->GetVcdButtonNumber();
    VcdLink link = record.next;
    switch (buttons->ButtonRole(&timeoutGuid, nullptr)) {
      case kButtonNext: link = record.next; break;
      case kButtonPrevious: link = record.previous; break;
      case kButtonDefaultPlay: link = record.defaultLink; break;
      case kButtonReturn: link = record.ret; break;
      default:
        if (number >= 1 && number <= kVcdSelectionTableSize && table != nullptr) link = table[number - 1];
        break;
    }
    record.timeout = link;
    // The timeout has no target here, so the wait is set to 255 in place of the time chosen above.
    if (link.number == -1 && !withAudio) record.wait = 255;
  }
  return writer_->AddSelectionList(&record);
}

// Changes `link` only when the GUID resolves to a menu, or a button of a menu, that has an entry.
// Otherwise it returns S_OK and leaves `link` alone, so callers put their default there first.
// Only a failed ResolveItem is reported.
HRESULT KLXVcdCompilerCore::MenuLinkOf(const GUID& guid, VcdCoreLink* link) {
  LONG kind = 0;
  IUnknown* object = nullptr;
  IUnknown* owner = nullptr;
  if (const HRESULT hr = content_->ResolveItem(&guid, &kind, nullptr, &object, &owner); FAILED(hr)) return hr;
  IUnknown* menu = nullptr;
  if (kind == kKindMotionMenu || kind == kKindStillMenu) menu = object;
  if (kind == kKindMenuButton) menu = owner;
  if (menu == nullptr) return S_OK;
  GUID menuGuid{};
  if (FAILED(GuidOf(menu, &menuGuid))) return S_OK;
  if (const MenuEntry* entry = FindMenu(&menuGuid)) *link = entry->link;
  return S_OK;
}

// A button's play list becomes play-list and still-list records chained in
// list order; `result` gets where the button leads. A failure is returned
// and ends the compile.
HRESULT KLXVcdCompilerCore::ConvertPlayList(IKXPlayList* list, VcdCoreLink* result) {
  HRESULT hr = S_OK;
  const LONG count = list->ItemCount();
  IKXPlayItem* item = nullptr;
  GUID target{};
  DWORD flags = 0;

  // The last item is looked at ahead of the loop because it may be a menu, which yields no record
  // but says where play goes afterwards. If it is not a menu, play ends.
  VcdCoreLink afterLast = kEndLink;
  if (FAILED(hr = list->GetItem(count - 1, &item))) return hr;
  if (FAILED(hr = item->GetTarget(&target, &flags))) return hr;
  if (FAILED(hr = MenuLinkOf(target, &afterLast))) return hr;

  // A play list of a title's own buttons has no menu to return to.
  VcdCoreLink menuLink{-1, -1, 0};
  GUID menuGuid{};
  list->GetMenuGuid(&menuGuid);
  if (FAILED(hr = MenuLinkOf(menuGuid, &menuLink))) return hr;
  const VcdLink ret = menuLink.ToVcd();

  std::vector<ConvertedItem> items;
  // Overwritten on each pass, so after the loop it holds the flags of the last item, which decide
  // about looping.
  DWORD lastFlags = 0;
  for (LONG k = 0; k < count; ++k) {
    if (FAILED(hr = list->GetItem(k, &item))) return hr;
    if (item == nullptr) return E_FAIL;
    if (FAILED(hr = item->GetTarget(&target, &lastFlags))) return hr;
    LONG kind = 0;
    LONG index = 0;
    IUnknown* object = nullptr;
    IUnknown* owner = nullptr;
    if (FAILED(hr = content_->ResolveItem(&target, &kind, &index, &object, &owner))) return hr;
    if (FAILED(hr = ConvertItem(kind, object, owner, index, target, items))) return hr;
  }

  auto firstLink = [](const ConvertedItem& c) { return VcdCoreLink{0, c.first, c.kind}; };
  // Links the last record of an item onward. A still list gets the same target for `timeout`, so
  // that play moves on both on request and when the wait is over.
  auto setNext = [](ConvertedItem& c, const VcdLink& link) {
    if (c.kind == kVcdLinkPlayList) {
      c.playLists.back()->next = link;
    } else {
      c.stillLists.back()->next = c.stillLists.back()->timeout = link;
    }
  };
  // Joins neighbours in both directions. If a video became play list 4 and a silent show of three
  // slides became still lists 7 to 9, list 4 gets 7 as its next, 7 gets 4 as its previous, and 9
  // is joined to whatever follows.
  for (size_t u = 1; u < items.size(); ++u) {
    setNext(items[u - 1], firstLink(items[u]).ToVcd());
    const VcdLink previous = firstLink(items[u - 1]).ToVcd();
    if (items[u].kind == kVcdLinkPlayList) {
      items[u].playLists.front()->previous = previous;
    } else {
      items[u].stillLists.front()->previous = previous;
    }
  }
  // A list made only of menus or buttons converts to nothing, and the button then leads straight
  // to `afterLast`. The loop flag takes precedence over a menu at the end of the list.
  if (!items.empty()) {
    if ((lastFlags & kPlayItemLoopPlayList) != 0) afterLast = firstLink(items.front());
    setNext(items.back(), afterLast.ToVcd());
  }
  // Records are handed over only now that their links are complete, and in item order. Play lists
  // and still lists have separate counters, so within each kind this is also the order of their
  // numbers.
  for (ConvertedItem& c : items) {
    for (VcdPlayListRecord* record : c.playLists) {
      record->ret = ret;
      if (FAILED(hr = writer_->AddPlayList(record))) return hr;
    }
    for (VcdStillListRecord* record : c.stillLists) {
      record->ret = ret;
      if (FAILED(hr = writer_->AddStillList(record))) return hr;
    }
  }
  *result = items.empty() ? afterLast : firstLink(items.front());
  return S_OK;
}

HRESULT KLXVcdCompilerCore::ConvertItem(LONG kind, IUnknown* object, IUnknown* owner, LONG index,
                                        const GUID& target, std::vector<ConvertedItem>& items) {
  ConvertedItem item;
  // S_FALSE stands for an item that yields no record; the kinds handled below replace it with
  // their own result.
  HRESULT hr = S_FALSE;
  switch (kind) {
    case kKindVideoTitle:
    case kKindOnDiscTitle:
      hr = PlayListRecordOf(object, -1, &item);
      break;
    case kKindVideoChapter:
    case kKindOnDiscChapter: {
      IKXChapterList* chapters = nullptr;
      if (FAILED(hr = AskRawInterface(owner, IID_IKXChapterList, &chapters))) return hr;
      // The chapter's position in the owning title picks the start point, while the play list
      // still refers to the title's clip.
      hr = PlayListRecordOf(owner, chapters->IndexOfChapter(&target), &item);
      break;
    }
    case kKindImageTitle:
      hr = StillListRecordsOf(object, 0, &item);
      break;
    case kKindSlide:
      // A slide plays its title from that slide on.
      hr = StillListRecordsOf(owner, index, &item);
      break;
    default:
      break;  // menus and buttons only say where play goes after the list
  }
  if (FAILED(hr)) return hr;
  if (hr == S_FALSE) return S_OK;
  try {
    items.push_back(std::move(item));
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

HRESULT KLXVcdCompilerCore::PlayListRecordOf(IUnknown* title, LONG chapter, ConvertedItem* item) {
  auto* record = reinterpret_cast<VcdPlayListRecord*>(pool_->AllocBytes(sizeof(VcdPlayListRecord)));
  auto* links = reinterpret_cast<VcdLink*>(pool_->AllocRecords8(1));
  if (record == nullptr || links == nullptr) return E_OUTOFMEMORY;
  GUID guid{};
  if (const HRESULT hr = GuidOf(title, &guid); FAILED(hr)) return hr;
  if (const SequenceEntry* entry = FindSequence(&guid)) {
    links[0] = entry->self.ToVcd();
    // The title's own link has item 0. Chapter index 2 of clip 3 turns it into {3, 2}; the -1
    // passed for a title as a whole leaves it at the start.
    if (chapter >= 0) links[0].item = static_cast<int16_t>(chapter);
  }
  record->itemCount = 1;
  record->items = links;
  record->previous = record->next = record->ret = kEmptyLink;
  item->kind = kVcdLinkPlayList;
  // The number is taken here, but the record goes to the writer only at the end of
  // ConvertPlayList, so no other play list may be added in between.
  item->first = playListIndex_++;
  try {
    item->playLists.push_back(record);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

HRESULT KLXVcdCompilerCore::StillListRecordsOf(IUnknown* imageTitle, LONG firstSlide, ConvertedItem* item) {
  HRESULT hr = S_OK;
  GUID guid{};
  if (FAILED(hr = GuidOf(imageTitle, &guid))) return hr;
  const SequenceEntry* entry = FindSequence(&guid);
  IKXImageTitle* title = ImageTitle(imageTitle);
  if (entry == nullptr || title == nullptr) return E_NOINTERFACE;
  char audio[kPathBytes] = {};
  if (FAILED(hr = title->GetAudio(audio, nullptr))) return hr;
  item->kind = kVcdLinkStillList;
  item->first = stillListIndex_;

  // With sound there is no separate segment for a slide, so `firstSlide` has no effect and play
  // begins at the start of the show.
  if (HasText(audio)) {
    // The whole show with its sound is one segment.
    auto* record = reinterpret_cast<VcdStillListRecord*>(pool_->AllocRecords92(1));
    if (record == nullptr) return E_OUTOFMEMORY;
    record->item = entry->self.ToVcd();
    record->value8 = record->value12 = 0;
    record->value56 = 1;
    record->wait = 0;
    record->hasWait = 1;
    record->byte63 = 1;
    ++stillListIndex_;
    try {
      item->stillLists.push_back(record);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    return S_OK;
  }

  IKXSlideSource* source = nullptr;
  if (FAILED(hr = SlideSourceOf(imageTitle, &source))) return hr;
  // Starting at slide index 4 of 10 leaves 6 records. They are allocated as one block because the
  // loop reaches back to the record before.
  const LONG slides = source->SlideCount() - firstSlide;
  auto* records = reinterpret_cast<VcdStillListRecord*>(pool_->AllocRecords92(slides));
  IKXChapterList* slideList = nullptr;
  // From here to the Release below, failures are kept in `hr` instead of returned, or the slide
  // source's reference would be lost.
  hr = records == nullptr ? E_OUTOFMEMORY : AskRawInterface(imageTitle, IID_IKXChapterList, &slideList);
  for (LONG j = 0; SUCCEEDED(hr) && j < slides; ++j) {
    const LONG slide = firstSlide + j;
    IKXChapter* chapter = nullptr;
    if (FAILED(hr = slideList->GetChapter(slide, &chapter))) break;
    VcdStillListRecord& record = records[j];
    // Slides lie one after another from the title's first segment: in a show that starts at
    // segment 5, slide index 4 is segment 9.
    record.item = {entry->self.number, static_cast<int16_t>(entry->self.item + slide),
                   static_cast<int16_t>(entry->self.kind)};
    record.value8 = record.value12 = 0;
    LONG seconds = 0;
    (void)source->GetSlideInfo(slide, nullptr, nullptr, &seconds);
    record.wait = VcdWaitByte(seconds);
    record.value56 = 1;
    record.hasWait = record.wait != 255 ? 1 : 0;
    record.byte63 = 1;
    if (j >= 1) {
      record.previous = {0, static_cast<int16_t>(item->first + j - 1), kVcdLinkStillList};
      // Built on item->first because stillListIndex_ does not move until the loop is done. The
      // outer ends, the first record's previous link and the last one's next and timeout, are left
      // to ConvertPlayList.
      records[j - 1].next = records[j - 1].timeout = {0, static_cast<int16_t>(item->first + j), kVcdLinkStillList};
    }
    try {
      item->stillLists.push_back(&record);
    } catch (const std::bad_alloc&) {
      hr = E_OUTOFMEMORY;
    }
  }
  source->Release();
  if (FAILED(hr)) return hr;
  // Claims the numbers for the whole block at once, and only when each slide was converted.
  stillListIndex_ += slides;
  return S_OK;
}

// ---- step 3: clips, slide shows and the start item --------------------------

HRESULT KLXVcdCompilerCore::AddClipOf(IKXVideoTitle* title, const SequenceEntry* entry, bool firstPlay) {
  HRESULT hr = S_OK;
  IKXChapterList* chapters = nullptr;
  if (FAILED(hr = AskRawInterface(title, IID_IKXChapterList, &chapters))) return hr;
  // A first-play clip gets a single chapter record at frame 0, whatever chapters the title has,
  // and further down no separate audio file.
  const LONG count = firstPlay ? 1 : chapters->ChapterCount();
  auto* records = reinterpret_cast<VcdChapterRecord*>(pool_->AllocRecords44(count));
  if (records == nullptr) return E_OUTOFMEMORY;
  for (LONG i = 0; i < count; ++i) {
    VcdChapterRecord& record = records[i];
    record.frame = 0;
    if (!firstPlay) {
      IKXChapter* chapter = nullptr;
      if (FAILED(hr = chapters->GetChapter(i, &chapter))) return hr;
      LONG frame = 0;
      chapter->GetInfo(&frame, nullptr, nullptr);
      record.frame = frame;
    }
    // The same three links go into each chapter record. `entry` is null for the clip from
    // AddVcdTitle, which has no place in the play order.
    if (entry != nullptr) {
      record.previous = entry->previous.ToVcd();
      record.next = entry->next.ToVcd();
      record.ret = entry->ret.ToVcd();
    }
  }
  // This record lives on the stack, so its address holds only during the AddClip call, whereas the
  // chapters and texts it points to are in the pool. Zeroing it leaves audioPath null for a
  // first-play clip.
  VcdClipRecord clip{};
  char* video = NewText();
  if (video == nullptr) return E_OUTOFMEMORY;
  LONG e = 0;
  LONG f = 0;
  WORD value = 0;
  if (FAILED(hr = title->GetFile(video, &e, &f, &value, 0))) return hr;
  clip.videoPath = video;
  clip.chapterCount = static_cast<int16_t>(count);
  clip.fileValue = static_cast<int16_t>(value);
  clip.chapters = records;
  clip.fileE = e;
  clip.fileF = f;
  if (!firstPlay) {
    char* audio = NewText();
    if (audio == nullptr) return E_OUTOFMEMORY;
    LONG audioValue = 0;
    if (FAILED(hr = title->GetAudio(audio, &audioValue))) return hr;
    // An empty path means the title has no separate sound, which the writer is told with a null
    // pointer.
    clip.audioPath = HasText(audio) ? audio : nullptr;
    clip.audioValue = audioValue;
  }
  return writer_->AddClip(&clip);
}

HRESULT KLXVcdCompilerCore::AddSlideShowOf(IUnknown* imageTitle) {
  HRESULT hr = S_OK;
  GUID guid{};
  if (FAILED(hr = GuidOf(imageTitle, &guid))) return hr;
  const SequenceEntry* entry = FindSequence(&guid);
  IKXImageTitle* title = ImageTitle(imageTitle);
  if (entry == nullptr || title == nullptr) return E_NOINTERFACE;
  const VcdLink previous = entry->previous.ToVcd();
  const VcdLink next = entry->next.ToVcd();
  const VcdLink ret = entry->ret.ToVcd();
  char* audio = NewText();
  if (audio == nullptr) return E_OUTOFMEMORY;
  if (FAILED(hr = title->GetAudio(audio, nullptr))) return hr;
  IKXSlideSource* source = nullptr;
  if (FAILED(hr = SlideSourceOf(imageTitle, &source))) return hr;
  const LONG standard = title->GetVideoStandard();
  hr = HasText(audio) ? writer_->AddSlideShowWithAudio(standard, source, audio, &previous, &next, &ret)
                      : writer_->AddSlideShow(standard, source, &previous, &next, &ret);
  // Reached on success and failure alike, so the reference from SlideSourceOf is given back in
  // both cases.
  source->Release();
  return hr;
}

HRESULT KLXVcdCompilerCore::AddClipsAndSlideShows() {
  HRESULT hr = S_OK;
  IUnknown* first = nullptr;
  if (FAILED(hr = content_->GetFirstPlay(&first))) return hr;
  const LONG titles = content_->TitleCount();
  if (titles + (first != nullptr ? 1 : 0) <= 0) return KX_E_COMPILER_6;
  auto add = [&](IUnknown* item, bool firstPlay) -> HRESULT {
    if (IKXVideoTitle* video = PlainVideo(item)) {
      GUID guid{};
      if (const HRESULT r = GuidOf(item, &guid); FAILED(r)) return r;
      const SequenceEntry* entry = FindSequence(&guid);
      if (entry == nullptr) return E_NOINTERFACE;
      return AddClipOf(video, entry, firstPlay);
    }
    if (ImageTitle(item) != nullptr) return AddSlideShowOf(item);
    // Items of other kinds do not get this far in a compile, because AddSequenceEntry has already
    // refused the project.
    return S_OK;
  };
  // The first-play item goes ahead of the titles because BuildEntries gave it the first clip or
  // segment number among them.
  if (first != nullptr && FAILED(hr = add(first, true))) return hr;
  for (LONG i = 0; i < titles; ++i) {
    IUnknown* title = nullptr;
    if (FAILED(hr = content_->GetTitle(i, &title))) return hr;
    if (FAILED(hr = add(title, false))) return hr;
  }
  // The disc starts with the first-play item if there is one, otherwise with the first menu,
  // otherwise with the first title. The link is put in the pool and so outlives this call.
  auto* start = reinterpret_cast<VcdLink*>(pool_->AllocRecords8(1));
  if (start == nullptr) return E_OUTOFMEMORY;
  *start = (!hasFirstPlay_ && !menus_.empty() ? menus_[0].link : sequence_[0].self).ToVcd();
  return writer_->SetStartItem(start);
}

// ---- step 4: the title that every Video CD carries ---------------------------

HRESULT KLXVcdCompilerCore::AddVcdTitle() {
  IUnknown* vcd = nullptr;
  if (const HRESULT hr = content_->GetVcdTitle(&vcd); FAILED(hr)) return hr;
  IKXVideoTitle* video = PlainVideo(vcd);
  // A project without a plain video in this place is accepted, and no clip is added.
  if (video == nullptr) return S_OK;
  // Comes after all the numbered clips, so it does not shift the clip numbers that links already
  // use.
  return AddClipOf(video, nullptr, false);
}

// ---- the inner object and the COM classes ------------------------------------

KLXVcdCompilerInner::KLXVcdCompilerInner(bool svcd)
    : core_(svcd ? std::make_unique<KLXSvcdCompilerCore>() : std::make_unique<KLXVcdCompilerCore>()) {}

HRESULT KLXVcdCompilerInner::SetCompileFlags(LONG option, LONG compilerValue) {
  option_ = option;
  compilerValue_ = compilerValue;
  return S_OK;
}

HRESULT KLXVcdCompilerInner::CompileAndWrite(IKXContent* content, burnhub::ICallBack* callback, DWORD flags,
                                             const char* volumeLabel, LONG ignored, const char* imagePath,
                                             IExtraFilesCallBack* hook) {
  HRESULT hr = S_OK;
  void* pool = nullptr;
  if (FAILED(hr = TheRecordPool().QueryInterface(IID_IKXRecordPool, &pool))) return hr;
  if (FAILED(hr = core_->SetRecordPool(static_cast<IKXRecordPool*>(pool)))) return hr;
  if (FAILED(hr = core_->SetProgressCallback(callback))) return hr;
  // Refuses a null content, so the query on `content` below is reached only with an object.
  if (FAILED(hr = core_->SetContent(content))) return hr;
  if (FAILED(hr = core_->SetFlags(option_, compilerValue_))) return hr;
  IKXContentBuild* build = nullptr;
  // Has to precede the core's run, which passes the content's compiler value to the writer. A
  // content without the build interface keeps the value it has.
  if (SUCCEEDED(AskRawInterface(content, IID_IKXContentBuild, &build))) (void)build->SetCompilerValue(compilerValue_);
  return core_->CompileAndWrite(flags, volumeLabel, ignored, imagePath, hook);
}

void* KLXVcdCompilerObject::Lookup(REFIID riid, bool&) {
  if (IsEqualIID(riid, IID_IKLXVCDCompile)) return static_cast<IKLXVCDCompile*>(this);
  if (IsEqualIID(riid, platform::IID_IDispatchSlots)) return static_cast<IKXDual*>(this);
  return nullptr;
}

HRESULT KLXVcdCompilerObject::Compile(IKXContent* content, burnhub::ICallBack* callback, DWORD flags,
                                      const char* volumeLabel, const char* imagePath, IExtraFilesCallBack* hook,
                                      LONG option, LONG compilerValue, IUnknown* logSink) {
  // Only stores the two values; the inner CompileAndWrite passes them on, so they have to be in
  // place before it is called.
  inner_.SetCompileFlags(option, compilerValue);
  inner_.Core().SetLogSink(logSink);
  lastResult_ = inner_.CompileAndWrite(content, callback, flags, volumeLabel, 0, imagePath, hook);
  return lastResult_;
}

}  // namespace discplan
