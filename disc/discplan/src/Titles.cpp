/*
 * Implements the content model of a disc title: its chapters or slides, audio and subpicture
 * streams, palette, names and program chain commands. A title keeps a counted reference on each
 * chapter and stream it creates and drops them in its destructor, while command tables are plain
 * members or owned by a list. Callers reach the parts through Lookup, which maps an interface id
 * to a pointer and tells through counted whether the answer is an ordinary counted one. Shared
 * work sits in KXTitleBase; video titles add chapters by frame, and image titles build slides from
 * a slide source.
 */
#include "Titles.h"

#include <algorithm>
#include <new>

namespace discplan {

// ---- command tables --------------------------------------------------------

HRESULT KXPgcCommandTable::SetPgcLanguage(WORD language) {
  language_ = language;
  return S_OK;
}
HRESULT KXPgcCommandTable::SetPgcFlag(BYTE flag) {
  flag_ = flag;
  return S_OK;
}
HRESULT KXPgcCommandTable::GetPgcLanguage(WORD* language) {
  if (language == nullptr) return E_FAIL;
  *language = language_;
  return S_OK;
}
HRESULT KXPgcCommandTable::GetPgcFlag(BYTE* flag) {
  if (flag == nullptr) return E_FAIL;
  *flag = flag_;
  return S_OK;
}

// The counting getters share this; a null out pointer is an error here, unlike in many getters
// below that just skip it.
static HRESULT PutCount(LONG* out, size_t n) {
  if (out == nullptr) return E_FAIL;
  *out = static_cast<LONG>(n);
  return S_OK;
}
HRESULT KXPgcCommandTable::PreCount(LONG* count) { return PutCount(count, pre_.size()); }
HRESULT KXPgcCommandTable::PostCount(LONG* count) { return PutCount(count, post_.size()); }
HRESULT KXPgcCommandTable::CellCount(LONG* count) { return PutCount(count, cell_.size()); }

// Writes the commands back to back in the order pre, post, cell. The buffer needs 8 bytes for each
// command counted by CommandCount(0): 2 pre, 1 post and 3 cell commands take 48 bytes. The size is
// not passed in, so the caller must ask for the count first.
HRESULT KXPgcCommandTable::CopyAll(BYTE* buffer) {
  if (buffer == nullptr) return E_FAIL;
  // An empty table succeeds and leaves the buffer untouched.
  if (CommandCount(0) == 0) return S_OK;
  for (const auto* list : {&pre_, &post_, &cell_}) {
    for (const Command& c : *list) {
      std::memcpy(buffer, c.data(), c.size());
      buffer += c.size();
    }
  }
  return S_OK;
}

// Kind 0 counts the three lists and kind 1 only pre and post; another kind gives 0. These are not
// the kinds of AppendCommand, where 1, 2 and 3 each name a single list.
LONG KXPgcCommandTable::CommandCount(LONG kind) {
  if (kind == 0) return static_cast<LONG>(pre_.size() + post_.size() + cell_.size());
  if (kind == 1) return static_cast<LONG>(pre_.size() + post_.size());
  return 0;
}

// Copies exactly 8 bytes from command, so the caller may reuse its buffer afterwards. The table
// sets no upper limit itself; KXExtraPgcList::CurrentPgc decides when to go on to a new one.
HRESULT KXPgcCommandTable::Append(std::vector<Command>& list, const BYTE* command, LONG* index, bool first) {
  if (command == nullptr) return E_FAIL;
  Command c{};
  std::memcpy(c.data(), command, c.size());
  if (first) {
    list.insert(list.begin(), c);
  } else {
    list.push_back(c);
  }
  if (index != nullptr) *index = static_cast<LONG>(list.size()) - 1;
  return S_OK;
}
HRESULT KXPgcCommandTable::AppendPre(const BYTE* command, LONG* index) { return Append(pre_, command, index, false); }
HRESULT KXPgcCommandTable::InsertPreFirst(const BYTE* command, LONG* index) {
  return Append(pre_, command, index, true);
}
HRESULT KXPgcCommandTable::AppendCell(const BYTE* command, LONG* index) { return Append(cell_, command, index, false); }
HRESULT KXPgcCommandTable::AppendPost(const BYTE* command, LONG* index) { return Append(post_, command, index, false); }
// Maps 1 to pre, 2 to post and 3 to cell; another kind fails without touching a list.
HRESULT KXPgcCommandTable::AppendCommand(LONG kind, const BYTE* command, LONG* index) {
  switch (kind) {
    case 1: return AppendPre(command, index);
    case 2: return AppendPost(command, index);
    case 3: return AppendCell(command, index);
    default: return E_FAIL;
  }
}

// The list keeps ownership, and the returned pointer is borrowed. It stays valid as more tables
// are added, because the vector moves only the unique_ptrs and not the tables. Returns null when
// no memory is left.
IKXPgcCommands* KXExtraPgcList::NewPgc() {
  auto table = std::unique_ptr<KXPgcCommandTable>(new (std::nothrow) KXPgcCommandTable);
  if (!table) return nullptr;
  tables_.push_back(std::move(table));
  return tables_.back().get();
}

// The table is checked only when asked for. At 80 commands the last table is still returned and
// has room for 48 more up to 128; at 81 a new one is made. A caller that adds a larger group to
// one table has to keep within that room itself.
IKXPgcCommands* KXExtraPgcList::CurrentPgc() {
  // A program chain holds at most 128 commands; a table past 80 is full
  // enough that the next commands start a new one.
  if (tables_.empty() || tables_.back()->CommandCount(0) > 80) return NewPgc();
  return tables_.back().get();
}

// The pointer is borrowed from the list; an index outside 0 to PgcCount() - 1 gives null.
IKXPgcCommands* KXExtraPgcList::GetPgc(LONG index) {
  if (index < 0 || index >= PgcCount()) return nullptr;
  return tables_[static_cast<size_t>(index)].get();
}

// ---- chapters and slides ---------------------------------------------------

KXChapter::KXChapter(bool slide, LONG frameIndex, DWORD flags) : slide_(slide), flags_(flags), frame_(frameIndex) {}

// The chapter's own interfaces leave counted as the caller set it, so it must come in as true.
// Each interface has its own address in the object, which is why every answer is cast to its exact
// type before it turns into void*.
void* KXChapter::Lookup(REFIID riid, bool& counted) {
  if (IsEqualIID(riid, IID_IKXChapterEdit) || IsEqualIID(riid, IID_IKXChapter)) {
    return static_cast<IKXChapter*>(this);
  }
  // From here on the answers are member objects that live and die with the chapter, so they are
  // marked as not counted.
  counted = false;
  if (IsEqualIID(riid, IID_IKXObjectId)) return static_cast<IKXObjectId*>(&identity_);
  if (IsEqualIID(riid, IID_IKXExtraPgcList)) return static_cast<IKXExtraPgcList*>(&extra_);
  return nullptr;
}

// Each out pointer may be null and is then skipped. For a slide the first value is p_ and the
// stored frame index is not reported.
HRESULT KXChapter::GetInfo(LONG* first, LONG* value, DWORD* flags) {
  if (first != nullptr) *first = slide_ ? p_ : frame_;
  if (value != nullptr) *value = v_;
  if (flags != nullptr) *flags = flags_;
  return S_OK;
}
HRESULT KXChapter::SetValue(LONG value) {
  v_ = value;
  return S_OK;
}
// Stores code 0 with the name; SetNameEx writes the same name_ with a code of the caller's choice,
// so the later call wins.
HRESULT KXChapter::SetName(const BYTE* bytes, LONG length) { return name_.Set(bytes, length, 0); }
HRESULT KXChapter::GetName(BYTE* buffer, LONG* length) { return name_.Get(buffer, length, nullptr); }
HRESULT KXChapter::SetW(LONG value) {
  w_ = value;
  return S_OK;
}
HRESULT KXChapter::SetNameEx(const BYTE* bytes, LONG length, DWORD code) { return name_.Set(bytes, length, code); }
HRESULT KXChapter::GetNameEx(BYTE* buffer, LONG* length, DWORD* code) { return name_.Get(buffer, length, code); }

// ---- stream objects --------------------------------------------------------

void* KXAudioStream::Lookup(REFIID riid, bool& counted) {
  if (IsEqualIID(riid, IID_IKXAudioStreamEdit)) return static_cast<IKXAudioStreamEdit*>(this);
  if (IsEqualIID(riid, IID_IKXAudioStream)) return static_cast<IKXAudioStream*>(this);
  counted = false;
  if (IsEqualIID(riid, IID_IKXObjectId)) return static_cast<IKXObjectId*>(&identity_);
  return nullptr;
}
// Null is refused here, whereas GetName accepts a null buffer and still reports success.
HRESULT KXAudioStream::SetName(const char* text) {
  if (text == nullptr) return E_FAIL;
  return name_.Set(text);
}
// Accepts 0 to 8. A larger value does not leave the old one in place: t_ goes back to 0 and the
// call fails.
HRESULT KXAudioStream::SetT(BYTE value) {
  if (value > 8) {
    t_ = 0;
    return KX_E_STREAM;
  }
  t_ = value;
  return S_OK;
}
// The value is stored before the range test, so a value above 7 is kept although the call returns
// KX_E_STREAM. GetModeByte uses only its two low bits and whether it is zero.
HRESULT KXAudioStream::SetY(BYTE value) {
  y_ = value;
  return value > 7 ? KX_E_STREAM : S_OK;
}
HRESULT KXAudioStream::GetName(char* buffer) {
  if (buffer != nullptr) name_.CopyTo(buffer);
  return S_OK;
}
// Packs two settings into one byte: 0x40 when m_ is set, and for a nonzero y_ its two low bits
// plus a marker bit of 4. With m_ set and y_ at 2 the result is 0x46; with m_ zero and y_ at 5 it
// is 0x05. With both zero it is 0.
HRESULT KXAudioStream::GetModeByte(BYTE* value) {
  if (value == nullptr) return E_FAIL;
  *value = static_cast<BYTE>((m_ != 0 ? 0x40 : 0) | (y_ != 0 ? (y_ & 3) | 4 : 0));
  return S_OK;
}

void* KXSubpictureStream::Lookup(REFIID riid, bool& counted) {
  if (IsEqualIID(riid, IID_IKXSubpictureStreamEdit)) return static_cast<IKXSubpictureStreamEdit*>(this);
  if (IsEqualIID(riid, IID_IKXSubpictureStream)) return static_cast<IKXSubpictureStream*>(this);
  counted = false;
  if (IsEqualIID(riid, IID_IKXObjectId)) return static_cast<IKXObjectId*>(&identity_);
  return nullptr;
}
HRESULT KXSubpictureStream::SetLanguage(WORD code, BYTE extension) {
  language_ = code;
  extension_ = extension;
  return S_OK;
}
// Numbers 0 to 32 are accepted; a larger one fails and the old number stays.
HRESULT KXSubpictureStream::SetStreamNumber(BYTE number) {
  if (number > 32) return KX_E_SUBPICTURE_STREAM;
  number_ = number;
  return S_OK;
}
// Takes the four numbers unchecked. The value 255 stands for an entry not set, which is what
// IsComplete looks for.
HRESULT KXSubpictureStream::SetDisplayStreams(BYTE a, BYTE b, BYTE c, BYTE d) {
  display_ = {a, b, c, d};
  return S_OK;
}
HRESULT KXSubpictureStream::GetLanguage(WORD* code, BYTE* extension) {
  if (code != nullptr) *code = language_;
  if (extension != nullptr) *extension = extension_;
  return S_OK;
}
HRESULT KXSubpictureStream::GetStreamNumber(BYTE* number) {
  if (number != nullptr) *number = number_;
  return S_OK;
}
HRESULT KXSubpictureStream::GetDisplayStreams(BYTE* a, BYTE* b, BYTE* c, BYTE* d) {
  BYTE* out[4] = {a, b, c, d};
  for (size_t i = 0; i < 4; ++i) {
    if (out[i] != nullptr) *out[i] = display_[i];
  }
  return S_OK;
}
// Gives 0x40 once a language code other than 0 is stored. This is the same bit that GetModeByte of
// an audio stream uses for m_.
HRESULT KXSubpictureStream::GetLanguageFlag(BYTE* flag) {
  if (flag != nullptr) *flag = language_ != 0 ? 0x40 : 0;
  return S_OK;
}
// Reports 1 only if none of the four display entries is 255: {0, 1, 2, 255} gives 0 and {0, 1, 2,
// 3} gives 1.
HRESULT KXSubpictureStream::IsComplete(BYTE* complete) {
  if (complete != nullptr) *complete = std::find(display_.begin(), display_.end(), 255) == display_.end() ? 1 : 0;
  return S_OK;
}

// Gives back the reference that SetSourceObject took.
KXSubpictureSource::~KXSubpictureSource() {
  if (source_ != nullptr) source_->Release();
}
void* KXSubpictureSource::Lookup(REFIID riid, bool& counted) {
  if (IsEqualIID(riid, IID_IKXSubpictureSourceEdit)) return static_cast<IKXSubpictureSourceEdit*>(this);
  if (IsEqualIID(riid, IID_IKXSubpictureSource)) return static_cast<IKXSubpictureSource*>(this);
  counted = false;
  if (IsEqualIID(riid, IID_IKXObjectId)) return static_cast<IKXObjectId*>(&identity_);
  return nullptr;
}
// The path goes first because storing it can fail; the stream number then keeps its old value.
HRESULT KXSubpictureSource::SetFile(const char* path, BYTE streamNumber) {
  if (path == nullptr) return E_FAIL;
  const HRESULT hr = path_.Set(path);
  if (FAILED(hr)) return hr;
  number_ = streamNumber;
  return S_OK;
}
HRESULT KXSubpictureSource::SetSourceObject(IUnknown* source) {
  if (source == nullptr) return E_NOINTERFACE;
  // The new object is referenced before the old one is released. If both are the same object and
  // this holds its last reference, the other order would destroy it. A null argument is refused
  // above, so a source can be replaced but not cleared.
  source->AddRef();
  if (source_ != nullptr) source_->Release();
  source_ = source;
  return S_OK;
}
// Turns the stored number into a stream id by setting 0x20, so number 3 becomes 0x23 and 31
// becomes 0x3F. The unset number 255 gives id 0.
HRESULT KXSubpictureSource::GetFile(char* path, BYTE* streamId) {
  if (path != nullptr) path_.CopyTo(path);
  if (streamId != nullptr) *streamId = number_ == 255 ? 0 : static_cast<BYTE>(number_ | 0x20);
  return S_OK;
}
// The caller receives its own reference and must release it. With no source set the call still
// succeeds and returns a null pointer, so the pointer needs a check as well.
HRESULT KXSubpictureSource::GetSourceObject(IUnknown** source) {
  if (source == nullptr) return E_NOINTERFACE;
  *source = source_;
  if (source_ != nullptr) source_->AddRef();
  return S_OK;
}

// ---- the common part of titles ---------------------------------------------

template <class Main>
KXTitleBase<Main>::~KXTitleBase() {
  // Releases the reference taken when each object was added. The objects are not deleted directly,
  // because a client may still hold a reference to one and it then outlives the title.
  for (auto* c : chapters_) c->Release();
  for (auto* s : audio_) s->Release();
  for (auto* s : sources_) s->Release();
  for (auto* s : subpictures_) s->Release();
}

// Derived titles test their own interface ids first and end here. The content item answer goes
// through Main because that is the base that carries IKXTitle.
template <class Main>
void* KXTitleBase<Main>::LookupCommon(REFIID riid, bool& counted) {
  if (IsEqualIID(riid, IID_IKXContentItem) || IsEqualIID(riid, IID_IKXContentItem2) ||
      IsEqualIID(riid, IID_IKXContentItem3)) {
    return static_cast<IKXTitle*>(static_cast<Main*>(this));
  }
  // The parts below are handed out uncounted, whether they are members or other bases of the
  // title, so they are good only while the title itself is held.
  counted = false;
  if (IsEqualIID(riid, IID_IKXObjectId)) return static_cast<IKXObjectId*>(&identity_);
  if (IsEqualIID(riid, IID_IKXChapterList) || IsEqualIID(riid, IID_IKXChapterList2)) {
    return static_cast<IKXChapterList*>(this);
  }
  if (IsEqualIID(riid, IID_IKXChapterAdd)) return static_cast<IKXChapterAdd*>(this);
  if (IsEqualIID(riid, IID_IKXAudioStreams)) return static_cast<IKXAudioStreams*>(this);
  if (IsEqualIID(riid, IID_IKXSubpictureSources)) return static_cast<IKXSubpictureSources*>(this);
  if (IsEqualIID(riid, IID_IKXSubpictureStreams)) return static_cast<IKXSubpictureStreams*>(this);
  if (IsEqualIID(riid, IID_IKXPgcCommands)) return static_cast<IKXPgcCommands*>(&commands_);
  if (IsEqualIID(riid, IID_IKXExtraPgcList)) return static_cast<IKXExtraPgcList*>(&extra_);
  // Nothing matched, so counted goes back to true, the state it came in with.
  counted = true;
  return nullptr;
}

// The range check for every access by index: a negative or too large index gives null, which each
// caller turns into its own error code.
template <class Main>
KXChapter* KXTitleBase<Main>::ChapterAt(LONG index) const {
  if (index < 0 || index >= static_cast<LONG>(chapters_.size())) return nullptr;
  return chapters_[static_cast<size_t>(index)];
}

template <class Main>
HRESULT KXTitleBase<Main>::SetChapterValue(LONG index, LONG value) {
  KXChapter* c = ChapterAt(index);
  return c ? c->SetValue(value) : KX_E_CHAPTER_INDEX;
}
template <class Main>
HRESULT KXTitleBase<Main>::SetChapterName(LONG index, const BYTE* bytes, LONG length) {
  KXChapter* c = ChapterAt(index);
  return c ? c->SetName(bytes, length) : KX_E_CHAPTER_INDEX;
}
template <class Main>
HRESULT KXTitleBase<Main>::GetChapterName(LONG index, BYTE* buffer, LONG* length) {
  KXChapter* c = ChapterAt(index);
  if (c == nullptr) return KX_E_CHAPTER_INDEX;
  (void)c->GetName(buffer, length);
  // Only a bad index is reported. The result of copying the name is dropped, so success does not
  // prove that the buffer was filled.
  return S_OK;
}
template <class Main>
HRESULT KXTitleBase<Main>::GetAudio(char* path, LONG* value) {
  if (path != nullptr) audioPath_.CopyTo(path);
  if (value != nullptr) *value = audioValue_;
  return S_OK;
}
// A null path keeps the stored path and changes only the value. A path that cannot be stored
// leaves the old value as it was. The last argument is ignored.
template <class Main>
HRESULT KXTitleBase<Main>::SetAudio(const char* path, LONG value, LONG) {
  if (path != nullptr) {
    const HRESULT hr = audioPath_.Set(path);
    if (FAILED(hr)) return hr;
  }
  audioValue_ = value;
  return S_OK;
}
// Fills the first eight words and sets the next two to zero, which also clears what
// SetInfoTimeStamp of a video title stored there.
template <class Main>
HRESULT KXTitleBase<Main>::SetTimeStamp(WORD v0, WORD v1, WORD v2, WORD v3, WORD v4, WORD v5, WORD v6, WORD v7) {
  stamp_ = {v0, v1, v2, v3, v4, v5, v6, v7, 0, 0};
  return S_OK;
}
template <class Main>
HRESULT KXTitleBase<Main>::GetTimeStamp(WORD* v0, WORD* v1, WORD* v2, WORD* v3, WORD* v4, WORD* v5, WORD* v6,
                                        WORD* v7) {
  WORD* out[8] = {v0, v1, v2, v3, v4, v5, v6, v7};
  for (size_t i = 0; i < 8; ++i) {
    if (out[i] != nullptr) *out[i] = stamp_[i];
  }
  return S_OK;
}

// A bad index gives E_FAIL here, not the KX_E_CHAPTER_INDEX used by the name and value methods.
template <class Main>
HRESULT KXTitleBase<Main>::GetChapterInfo(LONG index, LONG* first, LONG* value, DWORD* flags) {
  KXChapter* c = ChapterAt(index);
  return c ? c->GetInfo(first, value, flags) : E_FAIL;
}
// Searches in list order and returns -1 for a null or unknown id.
template <class Main>
LONG KXTitleBase<Main>::IndexOfChapter(const GUID* guid) {
  if (guid == nullptr) return -1;
  for (size_t i = 0; i < chapters_.size(); ++i) {
    if (chapters_[i]->Guid() == *guid) return static_cast<LONG>(i);
  }
  return -1;
}
// The pointer is borrowed: no reference is added, so a caller that keeps it longer than the title
// must add its own.
template <class Main>
HRESULT KXTitleBase<Main>::GetChapter(LONG index, IKXChapter** chapter) {
  KXChapter* c = ChapterAt(index);
  if (c == nullptr || chapter == nullptr) return E_FAIL;
  *chapter = c;
  return S_OK;
}
template <class Main>
HRESULT KXTitleBase<Main>::FindChapter(const GUID* guid, IKXChapter** chapter) {
  const LONG i = IndexOfChapter(guid);
  if (i < 0) return E_FAIL;
  return GetChapter(i, chapter);
}
// The search starts after index, so -1 begins at chapter 0 and FirstVisibleChapter uses just that.
// A lower index is raised to 0 as well. Returns -1 when no later chapter has the visible flag.
template <class Main>
LONG KXTitleBase<Main>::NextVisibleChapter(LONG index) {
  for (LONG i = std::max<LONG>(index + 1, 0); i < ChapterCount(); ++i) {
    if (chapters_[static_cast<size_t>(i)]->Flags() & kChapterVisible) return i;
  }
  return -1;
}
template <class Main>
HRESULT KXTitleBase<Main>::GetChapterNameAt(LONG index, BYTE* buffer, LONG* length) {
  return GetChapterName(index, buffer, length);
}
template <class Main>
HRESULT KXTitleBase<Main>::SetChapterNameAt(LONG index, const BYTE* bytes, LONG length) {
  return SetChapterName(index, bytes, length);
}
template <class Main>
HRESULT KXTitleBase<Main>::GetChapterW(LONG index, LONG* value) {
  KXChapter* c = ChapterAt(index);
  if (c == nullptr) return KX_E_CHAPTER_INDEX;
  if (value != nullptr) *value = c->GetW();
  return S_OK;
}
template <class Main>
HRESULT KXTitleBase<Main>::SetChapterW(LONG index, LONG value) {
  KXChapter* c = ChapterAt(index);
  return c ? c->SetW(value) : KX_E_CHAPTER_INDEX;
}

namespace {

// Makes a stream object and appends it to `list` when there is room.
template <class Stream, class Edit>
HRESULT AddStream(std::vector<Stream*>& list, size_t limit, HRESULT full, Edit** edit, GUID* guid, BYTE* count) {
  // The limit is tested before anything is created, so a full list fails with the caller's own
  // error code and no side effect.
  if (list.size() >= limit) return full;
  auto* s = new (std::nothrow) Stream;
  if (s == nullptr) return E_OUTOFMEMORY;
  // This reference belongs to the list and is released in the title's destructor.
  s->AddRef();
  list.push_back(s);
  if (edit != nullptr) {
    *edit = s;
    // A second reference for the caller, who has to release the edit pointer. A caller that passes
    // null takes none.
    s->AddRef();
  }
  CopyGuid(&s->Guid(), guid);
  // The count includes the new stream, so its index is count - 1. The limits passed in are at most
  // 32, so it fits a byte.
  if (count != nullptr) *count = static_cast<BYTE>(list.size());
  return S_OK;
}

}  // namespace

// Common lookup behind the three stream getters. The pointer it returns is borrowed, unlike the
// edit pointer from the Add methods.
template <class Main>
template <class Stream, class Out>
HRESULT KXTitleBase<Main>::StreamAt(const std::vector<Stream*>& list, LONG index, Out** out) {
  if (out == nullptr) return E_FAIL;
  // Only the low byte of the index counts: 256 asks for entry 0, and -1 becomes 255, which lies
  // beyond any list of at most 32 entries.
  const BYTE wanted = static_cast<BYTE>(index);
  // For image titles index 0 means the newest stream. Another index, or an empty list, also
  // returns S_OK but leaves *out alone, so the caller must set its pointer to null beforehand.
  if (StreamsByLastEntry()) {
    if (wanted == 0 && !list.empty()) *out = list.back();
    return S_OK;
  }
  if (wanted >= list.size()) return E_FAIL;
  *out = list[wanted];
  return S_OK;
}

// A title takes up to 8 audio streams; the ninth call fails with KX_E_STREAM.
template <class Main>
HRESULT KXTitleBase<Main>::AddAudioStream(IKXAudioStreamEdit** edit, GUID* guid, BYTE* count) {
  return AddStream(audio_, 8, KX_E_STREAM, edit, guid, count);
}
template <class Main>
HRESULT KXTitleBase<Main>::GetAudioStream(LONG index, IKXAudioStream** stream) {
  return StreamAt(audio_, index, stream);
}
// Up to 32 sources. A full list reports the same code as for audio, not the subpicture code that
// AddSubpictureStream uses.
template <class Main>
HRESULT KXTitleBase<Main>::AddSubpictureSource(IKXSubpictureSourceEdit** edit, GUID* guid, BYTE* count) {
  return AddStream(sources_, 32, KX_E_STREAM, edit, guid, count);
}
template <class Main>
HRESULT KXTitleBase<Main>::GetSubpictureSource(LONG index, IKXSubpictureSource** source) {
  return StreamAt(sources_, index, source);
}
template <class Main>
HRESULT KXTitleBase<Main>::AddSubpictureStream(IKXSubpictureStreamEdit** edit, GUID* guid, BYTE* count) {
  return AddStream(subpictures_, 32, KX_E_SUBPICTURE_STREAM, edit, guid, count);
}
template <class Main>
HRESULT KXTitleBase<Main>::GetSubpictureStream(LONG index, IKXSubpictureStream** stream) {
  return StreamAt(subpictures_, index, stream);
}
// The palette has 16 entries. The index is cut to its low byte before the test, so 16 is refused
// but 256 lands on entry 0.
template <class Main>
HRESULT KXTitleBase<Main>::SetPaletteEntry(LONG index, BYTE a, BYTE b, BYTE c, BYTE d) {
  const BYTE i = static_cast<BYTE>(index);
  if (i > 15) return KX_E_PALETTE_INDEX;
  palette_[i] = {a, b, c, d};
  return S_OK;
}
// Cuts and tests the index just as SetPaletteEntry does; a null out pointer skips that one
// component.
template <class Main>
HRESULT KXTitleBase<Main>::GetPaletteEntry(LONG index, BYTE* a, BYTE* b, BYTE* c, BYTE* d) {
  const BYTE i = static_cast<BYTE>(index);
  if (i > 15) return KX_E_PALETTE_INDEX;
  BYTE* out[4] = {a, b, c, d};
  for (size_t k = 0; k < 4; ++k) {
    if (out[k] != nullptr) *out[k] = palette_[i][k];
  }
  return S_OK;
}

// The template bodies exist only in this file, so the two instances used elsewhere are generated
// here. These lines must follow the definitions, and a title kind with a new main interface needs
// its own line.
template class KXTitleBase<IKXVideoTitle>;
template class KXTitleBase<IKXImageTitle>;

// ---- video and on-disc titles ----------------------------------------------

void* KXVideoTitle::Lookup(REFIID riid, bool& counted) {
  // The more specific interfaces are tested before the shared ones. IKXTitleInfo is answered as
  // counted, its edit counterpart is not.
  if (IsEqualIID(riid, IID_IKXVideoTitle) || IsEqualIID(riid, IID_IKXVideoTitle2) ||
      IsEqualIID(riid, IID_IKXVideoTitle3)) {
    return static_cast<IKXVideoTitle*>(this);
  }
  if (IsEqualIID(riid, IID_IKXTitleInfo)) return static_cast<IKXTitleInfo*>(this);
  if (IsEqualIID(riid, IID_IKXTitleInfoEdit)) {
    counted = false;
    return static_cast<IKXTitleInfoEdit*>(this);
  }
  return LookupCommon(riid, counted);
}

// Same as AddChapterEx with w at 0, so chapters are created in one place only.
HRESULT KXVideoTitle::AddChapter(LONG frameIndex, DWORD flags, GUID* guid) {
  return AddChapterEx(frameIndex, 0, flags, guid);
}

// Chapters are kept in the order of the calls. They are not sorted by frame, and neither the frame
// index nor a duplicate is checked, so callers add them in playing order.
HRESULT KXVideoTitle::AddChapterEx(LONG frameIndex, LONG w, DWORD flags, GUID* guid) {
  auto* c = new (std::nothrow) KXChapter(false, frameIndex, flags);
  if (c == nullptr) return E_OUTOFMEMORY;
  // This reference is the title's own, given back in ~KXTitleBase.
  c->AddRef();
  c->SetW(w);
  chapters_.push_back(c);
  CopyGuid(&c->Guid(), guid);
  return S_OK;
}

HRESULT KXVideoTitle::GetFile(char* path, LONG* e, LONG* f, WORD* value, LONG) {
  if (path != nullptr) file_.CopyTo(path);
  if (e != nullptr) *e = e_;
  if (f != nullptr) *f = f_;
  if (value != nullptr) *value = fileValue_;
  return S_OK;
}

// A null path keeps the stored file and updates only the numbers. If the path cannot be stored,
// the numbers stay unchanged too.
HRESULT KXVideoTitle::SetFile(const char* path, LONG e, LONG f, WORD value, LONG) {
  if (path != nullptr) {
    const HRESULT hr = file_.Set(path);
    if (FAILED(hr)) return hr;
  }
  e_ = e;
  f_ = f;
  fileValue_ = value;
  return S_OK;
}

// Writes the same name_ as SetName of the title, but with the caller's code, so the later of the
// two calls wins.
HRESULT KXVideoTitle::SetInfoName(const BYTE* bytes, LONG length, DWORD code) {
  return name_.Set(bytes, length, code);
}
// Reads stamp_.size() words, so the array must hold the whole stamp and not just the eight words
// that SetTimeStamp takes.
HRESULT KXVideoTitle::SetInfoTimeStamp(const WORD* values) {
  if (values == nullptr) return E_FAIL;
  std::copy(values, values + stamp_.size(), stamp_.begin());
  return S_OK;
}
HRESULT KXVideoTitle::SetInfoName2(const BYTE* bytes, LONG length, DWORD code) {
  return name2_.Set(bytes, length, code);
}
HRESULT KXVideoTitle::GetInfoName(BYTE* buffer, LONG* length, DWORD* code) { return name_.Get(buffer, length, code); }
// Writes the whole stamp, including the words after the eighth that GetTimeStamp leaves out; the
// buffer must be that large.
HRESULT KXVideoTitle::GetInfoTimeStamp(WORD* values) {
  if (values == nullptr) return E_FAIL;
  std::copy(stamp_.begin(), stamp_.end(), values);
  return S_OK;
}
HRESULT KXVideoTitle::GetInfoName2(BYTE* buffer, LONG* length, DWORD* code) {
  return name2_.Get(buffer, length, code);
}

// Adds one interface and leaves the rest to the video title, so an on-disc title can be used
// wherever a video title is expected.
void* KXOnDiscTitle::Lookup(REFIID riid, bool& counted) {
  if (IsEqualIID(riid, IID_IKXOnDiscTitle)) return static_cast<IKXOnDiscTitle*>(this);
  return KXVideoTitle::Lookup(riid, counted);
}

// ---- image titles ----------------------------------------------------------

KXImageTitle::~KXImageTitle() {
  // Gives back the reference that MakeSlides took.
  if (source_ != nullptr) source_->Release();
}

void* KXImageTitle::Lookup(REFIID riid, bool& counted) {
  if (IsEqualIID(riid, IID_IKXImageTitle) || IsEqualIID(riid, IID_IKXImageTitle2) ||
      IsEqualIID(riid, IID_IKXImageTitle3) || IsEqualIID(riid, IID_IKXImageTitle4)) {
    return static_cast<IKXImageTitle*>(this);
  }
  // Before a source is set this id falls through to LookupCommon and finds nothing.
  if (source_ != nullptr && IsEqualIID(riid, IID_IKXSlideSource)) {
    // The answer is the wizard's object: the reference goes to it.
    counted = false;
    source_->AddRef();
    return source_;
  }
  return LookupCommon(riid, counted);
}

// Takes the source, then appends count slides. The source must not be null, which both callers
// check. If memory runs out midway, the new source and the slides made so far remain in the title.
HRESULT KXImageTitle::MakeSlides(IKXSlideSource* source, LONG count, GUID* guids) {
  // Referencing the new source first keeps it alive when the same one is set again.
  source->AddRef();
  if (source_ != nullptr) source_->Release();
  source_ = source;
  for (LONG i = 0; i < count; ++i) {
    auto* slide = new (std::nothrow) KXChapter(true, 0, kChapterVisible);
    if (slide == nullptr) return E_OUTOFMEMORY;
    slide->AddRef();
    chapters_.push_back(slide);
    // The guids array is indexed from 0 for this call and needs count entries, whatever chapters_
    // already holds.
    if (guids != nullptr) guids[i] = slide->Guid();
  }
  return S_OK;
}

// Takes as many slides as the source reports, with a negative count read as 0. The guids array, if
// given, must have room for that many.
HRESULT KXImageTitle::SetSlideSource(IKXSlideSource* source, GUID* guids) {
  if (source == nullptr) return E_FAIL;
  return MakeSlides(source, std::max<LONG>(source->SlideCount(), 0), guids);
}

// The number of slides comes from the array if there is one, otherwise from the source. A null
// array or a count of 0 or less selects the source.
HRESULT KXImageTitle::SetSlideSourceEx(IKXSlideSource* source, const LONG* values, LONG count, GUID* guids) {
  if (source == nullptr) return E_FAIL;
  LONG n = 0;
  if (values != nullptr && count > 0) {
    // A title holds at most 99 chapters on the disc, an array or not.
    n = std::min(count, kMaxSlides);
    // The copy is made before MakeSlides, so a failure here leaves source and slides unchanged.
    // The whole array is kept even if fewer slides are made: 120 values give 99 slides and 120
    // stored values.
    try {
      values_.assign(values, values + count);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    hasValues_ = true;
  } else {
    // A source reporting 150 gives 99 slides, a negative answer gives none.
    n = std::clamp<LONG>(source->SlideCount(), 0, kMaxSlides);
  }
  return MakeSlides(source, n, guids);
}

// Lends a pointer into values_, valid until another array is stored or the title goes away.
// Without an array *values is not written and the count is 0, so the caller should look at the
// count first.
HRESULT KXImageTitle::GetSlideArray(const LONG** values, LONG* count) {
  if (hasValues_ && values != nullptr) *values = values_.data();
  if (count != nullptr) *count = static_cast<LONG>(values_.size());
  return S_OK;
}

}  // namespace discplan
