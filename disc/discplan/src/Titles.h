/*
 * Declares the objects that describe a title and the way they own each other. KXTitleBase carries
 * the state and methods common to video and image titles, takes its main interface as a template
 * argument, and holds chapters and streams as counted pointers. Command tables are members or sit
 * in an extra list, so they last only as long as their owner. The Get methods for chapters and
 * streams lend pointers, while the Add methods for streams hand out an edit pointer with its own
 * reference.
 */
#pragma once
// Title content objects: video, on-disc and image titles, their chapters and
// slides, stream objects, command tables and extra program chains.

#include <array>
#include <memory>
#include <vector>

#include "ContentObject.h"

namespace discplan {

// A program chain's command table: language, flag and three lists of
// 8-byte commands. Owned by the object it belongs to.
class KXPgcCommandTable final : public IKXPgcCommands {
 public:
  using Command = std::array<BYTE, 8>;

  HRESULT SetPgcLanguage(WORD language) override;
  HRESULT SetPgcFlag(BYTE flag) override;
  HRESULT GetPgcLanguage(WORD* language) override;
  HRESULT GetPgcFlag(BYTE* flag) override;
  HRESULT PreCount(LONG* count) override;
  HRESULT PostCount(LONG* count) override;
  HRESULT CellCount(LONG* count) override;
  // Takes no buffer size; ask CommandCount(0) first and provide 8 bytes for each command.
  HRESULT CopyAll(BYTE* buffer) override;
  // Its kinds are totals, 0 for everything and 1 for pre and post together, and differ from the
  // list numbers of AppendCommand.
  LONG CommandCount(LONG kind) override;
  HRESULT AppendPre(const BYTE* command, LONG* index) override;
  HRESULT InsertPreFirst(const BYTE* command, LONG* index) override;
  HRESULT AppendCell(const BYTE* command, LONG* index) override;
  HRESULT AppendPost(const BYTE* command, LONG* index) override;
  HRESULT AppendCommand(LONG kind, const BYTE* command, LONG* index) override;

 private:
  // The common path of the append and insert methods; first chooses the front of the list instead
  // of the end.
  static HRESULT Append(std::vector<Command>& list, const BYTE* command, LONG* index, bool first);
  // The two letters sit in one word with the first in the high byte: 0x65 is e and 0x6E is n.
  WORD language_ = 0x656E;  // "en"
  BYTE flag_ = 0;
  // Kept apart so that each can grow on its own; CopyAll joins them in this order.
  std::vector<Command> pre_, post_, cell_;
};

// A growing list of command tables for commands beyond a single program chain. Tables are never
// removed, so an index and a pointer once returned stay good for the life of the list.
class KXExtraPgcList final : public IKXExtraPgcList {
 public:
  // Adds a table even if the last one still has room; CurrentPgc reuses the last one while it can.
  IKXPgcCommands* NewPgc() override;
  LONG PgcCount() override { return static_cast<LONG>(tables_.size()); }
  IKXPgcCommands* CurrentPgc() override;
  IKXPgcCommands* GetPgc(LONG index) override;

 private:
  // Held by unique_ptr so that a table keeps its address when the vector grows, since callers hold
  // raw pointers to them.
  std::vector<std::unique_ptr<KXPgcCommandTable>> tables_;
};

// A chapter of a video title, or a slide of an image title.
class KXChapter final : public KXRefCounted, public IKXChapter {
 public:
  // A slide reports (P, V, flags) where a chapter reports (frame, V, flags).
  KXChapter(bool slide, LONG frameIndex, DWORD flags);
  KX_IUNKNOWN(IKXChapter)

  HRESULT GetInfo(LONG* first, LONG* value, DWORD* flags) override;
  HRESULT SetValue(LONG value) override;
  HRESULT SetName(const BYTE* bytes, LONG length) override;
  HRESULT GetName(BYTE* buffer, LONG* length) override;
  HRESULT SetW(LONG value) override;
  // Returns the value directly with no error channel; KXTitleBase::GetChapterW adds the index
  // check.
  LONG GetW() override { return w_; }
  HRESULT SetNameEx(const BYTE* bytes, LONG length, DWORD code) override;
  HRESULT GetNameEx(BYTE* buffer, LONG* length, DWORD* code) override;

  // The reference points into the identity member, so copy the id if it must outlast the object.
  const GUID& Guid() { return *identity_.GetGuid(); }
  // Read by NextVisibleChapter, which tests the visible bit.
  DWORD Flags() const { return flags_; }

 private:
  // Maps an interface id to a pointer, or null if unknown. It clears counted for answers that are
  // member objects and not the chapter itself.
  void* Lookup(REFIID riid, bool& counted);
  KXIdentity identity_;
  KXExtraPgcList extra_;
  NameText name_;
  // Fixed at construction; it decides whether GetInfo reports p_ or frame_.
  bool slide_;
  // Reported only for slides, and no method changes it, so a slide gives -1 there.
  LONG p_ = -1;
  LONG v_ = 0;
  // Set by the constructor only, so a chapter's visibility cannot change later.
  DWORD flags_;
  LONG frame_;
  LONG w_ = 0;
};

// One object with two faces: the edit interface fills in the settings and the other reads them
// back. A title creates it in AddAudioStream and keeps a reference, so settings made later through
// the edit pointer show up in the title at once.
class KXAudioStream final : public KXRefCounted, public IKXAudioStreamEdit, public IKXAudioStream {
 public:
  KX_IUNKNOWN(IKXAudioStreamEdit)
  HRESULT SetName(const char* text) override;
  HRESULT SetK(BYTE value) override { k_ = value; return S_OK; }
  HRESULT SetL(LONG value) override { l_ = value; return S_OK; }
  // Stores two settings in one call; m also decides the 0x40 bit of GetModeByte.
  HRESULT SetMN(WORD m, BYTE n) override { m_ = m; n_ = n; return S_OK; }
  HRESULT SetT(BYTE value) override;
  HRESULT SetU(BYTE value) override { u_ = value; return S_OK; }
  HRESULT SetX(BYTE value) override { x_ = value; return S_OK; }
  // There is no plain getter for this value; it comes back only as part of GetModeByte.
  HRESULT SetY(BYTE value) override;
  HRESULT GetName(char* buffer) override;
  HRESULT GetK(BYTE* value) override { return Put(value, k_); }
  HRESULT GetL(LONG* value) override { return Put(value, l_); }
  // Either pointer may be null, so a caller can ask for just one of the two.
  HRESULT GetMN(WORD* m, BYTE* n) override { Put(m, m_); return Put(n, n_); }
  HRESULT GetT(BYTE* value) override { return Put(value, t_); }
  HRESULT GetU(BYTE* value) override { return Put(value, u_); }
  HRESULT GetX(BYTE* value) override { return Put(value, x_); }
  HRESULT GetModeByte(BYTE* value) override;
  const GUID& Guid() { return *identity_.GetGuid(); }

 private:
  // Lets the simple getters accept a null pointer as not wanted and still succeed.
  template <class T>
  static HRESULT Put(T* out, T value) {
    if (out != nullptr) *out = value;
    return S_OK;
  }
  void* Lookup(REFIID riid, bool& counted);
  KXIdentity identity_;
  PathField name_;
  BYTE k_ = 0;
  LONG l_ = 0;
  WORD m_ = 0;
  // SetT keeps t_ within 0 to 8; the others take any byte.
  BYTE n_ = 0, t_ = 0, u_ = 0, x_ = 0, y_ = 0;
};

// Language, stream number and display numbers of one subpicture stream. The setters and getters
// sit on separate interfaces of the same object, which AddSubpictureStream creates.
class KXSubpictureStream final : public KXRefCounted,
                                 public IKXSubpictureStreamEdit,
                                 public IKXSubpictureStream {
 public:
  KX_IUNKNOWN(IKXSubpictureStreamEdit)
  HRESULT SetLanguage(WORD code, BYTE extension) override;
  HRESULT SetStreamNumber(BYTE number) override;
  HRESULT SetDisplayStreams(BYTE a, BYTE b, BYTE c, BYTE d) override;
  HRESULT GetLanguage(WORD* code, BYTE* extension) override;
  HRESULT GetStreamNumber(BYTE* number) override;
  HRESULT GetDisplayStreams(BYTE* a, BYTE* b, BYTE* c, BYTE* d) override;
  HRESULT GetLanguageFlag(BYTE* flag) override;
  // Tells whether the four display entries have been given; the other settings do not matter to
  // it.
  HRESULT IsComplete(BYTE* complete) override;
  const GUID& Guid() { return *identity_.GetGuid(); }

 private:
  void* Lookup(REFIID riid, bool& counted);
  KXIdentity identity_;
  WORD language_ = 0;
  BYTE extension_ = 0;
  // Stays within 0 to 32, as SetStreamNumber refuses more.
  BYTE number_ = 0;
  // Starts with 255 in each place, so a new stream counts as incomplete until SetDisplayStreams is
  // called.
  std::array<BYTE, 4> display_{255, 255, 255, 255};
};

// Where subpicture data comes from: a file with a stream number, or an object supplied by the
// caller. The two are stored independently, so setting one does not clear the other.
class KXSubpictureSource final : public KXRefCounted,
                                 public IKXSubpictureSourceEdit,
                                 public IKXSubpictureSource {
 public:
  ~KXSubpictureSource() override;
  KX_IUNKNOWN(IKXSubpictureSourceEdit)
  HRESULT SetFile(const char* path, BYTE streamNumber) override;
  HRESULT SetSourceObject(IUnknown* source) override;
  HRESULT GetFile(char* path, BYTE* streamId) override;
  HRESULT GetSourceObject(IUnknown** source) override;
  const GUID& Guid() { return *identity_.GetGuid(); }

 private:
  void* Lookup(REFIID riid, bool& counted);
  KXIdentity identity_;
  // Holds a counted reference, taken in SetSourceObject and dropped on replacement or in the
  // destructor.
  IUnknown* source_ = nullptr;
  PathField path_;
  // 255 means no stream chosen, and GetFile then reports id 0.
  BYTE number_ = 255;
};

// What every title kind shares; `Main` is its main interface.
template <class Main>
class KXTitleBase : public KXRefCounted,
                    public Main,
                    public IKXChapterList,
                    public IKXChapterAdd,
                    public IKXAudioStreams,
                    public IKXSubpictureSources,
                    public IKXSubpictureStreams {
 public:
  // Drops the title's references on its chapters and streams; the command tables go with the
  // members.
  ~KXTitleBase() override;

  // IKXPgcLanguage: the title's own command table.
  HRESULT SetPgcLanguage(WORD language) override { return commands_.SetPgcLanguage(language); }
  HRESULT SetPgcFlag(BYTE flag) override { return commands_.SetPgcFlag(flag); }
  HRESULT GetPgcLanguage(WORD* language) override { return commands_.GetPgcLanguage(language); }
  HRESULT GetPgcFlag(BYTE* flag) override { return commands_.GetPgcFlag(flag); }

  // IKXTitle
  HRESULT SetChapterValue(LONG index, LONG value) override;
  HRESULT SetChapterName(LONG index, const BYTE* bytes, LONG length) override;
  HRESULT GetChapterName(LONG index, BYTE* buffer, LONG* length) override;
  HRESULT GetAudio(char* path, LONG* value) override;
  HRESULT SetAudio(const char* path, LONG value, LONG ignored) override;
  // Always stores code 17 with a title name, whereas chapter names set without a code get 0.
  HRESULT SetName(const BYTE* bytes, LONG length) override { return name_.Set(bytes, length, 17); }
  HRESULT GetName(BYTE* buffer, LONG* length) override { return name_.Get(buffer, length, nullptr); }
  HRESULT SetTimeStamp(WORD v0, WORD v1, WORD v2, WORD v3, WORD v4, WORD v5, WORD v6, WORD v7) override;
  HRESULT GetTimeStamp(WORD* v0, WORD* v1, WORD* v2, WORD* v3, WORD* v4, WORD* v5, WORD* v6,
                       WORD* v7) override;
  LONG GetA() override { return a_; }
  HRESULT SetA(LONG value) override { a_ = value; return S_OK; }
  LONG GetB() override { return b_; }
  HRESULT SetB(LONG value) override { b_ = value; return S_OK; }
  BYTE GetC() override { return c_; }
  HRESULT SetC(BYTE value) override { c_ = value; return S_OK; }
  BYTE GetD() override { return d_; }
  HRESULT SetD(BYTE value) override { d_ = value; return S_OK; }

  // IKXChapterList
  LONG ChapterCount() override { return static_cast<LONG>(chapters_.size()); }
  HRESULT GetChapterInfo(LONG index, LONG* first, LONG* value, DWORD* flags) override;
  LONG IndexOfChapter(const GUID* guid) override;
  HRESULT GetChapter(LONG index, IKXChapter** chapter) override;
  HRESULT FindChapter(const GUID* guid, IKXChapter** chapter) override;
  LONG NextVisibleChapter(LONG index) override;
  // Passing -1 makes the search start at chapter 0; the result is -1 if none is visible.
  LONG FirstVisibleChapter() override { return NextVisibleChapter(-1); }
  HRESULT GetChapterNameAt(LONG index, BYTE* buffer, LONG* length) override;
  HRESULT SetChapterNameAt(LONG index, const BYTE* bytes, LONG length) override;
  HRESULT GetChapterW(LONG index, LONG* value) override;
  HRESULT SetChapterW(LONG index, LONG value) override;

  // IKXAudioStreams, IKXSubpictureSources, IKXSubpictureStreams
  HRESULT AddAudioStream(IKXAudioStreamEdit** edit, GUID* guid, BYTE* count) override;
  // Lends a pointer without a reference. Image titles treat the index differently, see
  // StreamsByLastEntry.
  HRESULT GetAudioStream(LONG index, IKXAudioStream** stream) override;
  LONG AudioStreamCount() override { return static_cast<LONG>(audio_.size()); }
  HRESULT AddSubpictureSource(IKXSubpictureSourceEdit** edit, GUID* guid, BYTE* count) override;
  HRESULT GetSubpictureSource(LONG index, IKXSubpictureSource** source) override;
  LONG SubpictureSourceCount() override { return static_cast<LONG>(sources_.size()); }
  HRESULT AddSubpictureStream(IKXSubpictureStreamEdit** edit, GUID* guid, BYTE* count) override;
  HRESULT GetSubpictureStream(LONG index, IKXSubpictureStream** stream) override;
  LONG SubpictureStreamCount() override { return static_cast<LONG>(subpictures_.size()); }
  HRESULT SetPaletteEntry(LONG index, BYTE a, BYTE b, BYTE c, BYTE d) override;
  HRESULT GetPaletteEntry(LONG index, BYTE* a, BYTE* b, BYTE* c, BYTE* d) override;

  const GUID& Guid() { return *identity_.GetGuid(); }

 protected:
  // The interfaces every title answers; derived kinds add theirs first.
  void* LookupCommon(REFIID riid, bool& counted);
  // Image titles answer Get(0) with the last stream and nothing else.
  virtual bool StreamsByLastEntry() const { return false; }
  // Null for an index out of range; the indexed chapter methods go through it and add no check of
  // their own.
  KXChapter* ChapterAt(LONG index) const;
  // Defined in the source file and used only there, so it needs no instantiation line of its own.
  template <class Stream, class Out>
  HRESULT StreamAt(const std::vector<Stream*>& list, LONG index, Out** out);

  KXIdentity identity_;
  // Shared by SetName here and SetInfoName of a video title.
  NameText name_;
  NameText name2_{};
  // Shared by the time stamp methods here, which handle eight words, and those of a video title,
  // which copy it whole.
  TimeStamp stamp_{};
  LONG value_ = 0;
  PathField audioPath_;
  LONG audioValue_ = 0;
  // Both start at -1, not 0 like the neighbouring numbers, so an untouched title reports -1.
  LONG a_ = -1, b_ = -1;
  BYTE c_ = 0, d_ = 0;
  // No method of this base uses these; KXVideoTitle exposes them through its own setters and
  // getters.
  LONG e_ = 0, f_ = 0, g_ = 0, h_ = 0, i_ = 0;
  DataBlock block1_, block2_;
  BYTE j_ = 0;
  // 16 entries of four bytes, zero until set; the bytes are passed through in the order given.
  std::array<std::array<BYTE, 4>, 16> palette_{};
  // The four lists below own one reference per entry. Entries are only ever appended, so an index
  // stays the same for the life of the title.
  std::vector<KXAudioStream*> audio_;
  std::vector<KXSubpictureSource*> sources_;
  std::vector<KXSubpictureStream*> subpictures_;
  std::vector<KXChapter*> chapters_;
  // The title's own table, which also answers for the language and flag methods above. It is a
  // member, so a pointer to it must not outlive the title.
  KXPgcCommandTable commands_;
  KXExtraPgcList extra_;
};

// A title backed by a video file, whose chapters start at frame numbers. The title info interfaces
// work on the same names, stamp and numbers as the title itself, so a change through one shows in
// the other.
class KXVideoTitle : public KXTitleBase<IKXVideoTitle>, public IKXTitleInfoEdit, public IKXTitleInfo {
 public:
  KX_IUNKNOWN(IKXVideoTitle)

  HRESULT AddChapter(LONG frameIndex, DWORD flags, GUID* guid) override;
  HRESULT AddChapterEx(LONG frameIndex, LONG w, DWORD flags, GUID* guid) override;
  // Reads e_ and f_, which SetE and SetF can also change; they are not kept separately for the
  // file.
  HRESULT GetFile(char* path, LONG* e, LONG* f, WORD* value, LONG ignored) override;
  HRESULT SetFile(const char* path, LONG e, LONG f, WORD value, LONG ignored) override;

  // IKXTitleInfoEdit
  HRESULT SetInfoName(const BYTE* bytes, LONG length, DWORD code) override;
  HRESULT SetInfoTimeStamp(const WORD* values) override;
  HRESULT SetInfoName2(const BYTE* bytes, LONG length, DWORD code) override;
  HRESULT SetG(LONG value) override { g_ = value; return S_OK; }
  HRESULT SetH(LONG value) override { h_ = value; return S_OK; }
  // The length comes first here, the reverse of the name setters.
  HRESULT SetBlock1(LONG length, const BYTE* bytes) override { return block1_.Set(length, bytes); }
  HRESULT SetBlock2(LONG length, const BYTE* bytes) override { return block2_.Set(length, bytes); }
  HRESULT SetJ(BYTE value) override { j_ = value; return S_OK; }
  LONG GetI() override { return i_; }
  HRESULT SetI(LONG value) override { i_ = value; return S_OK; }
  HRESULT SetE(LONG value) override { e_ = value; return S_OK; }
  LONG GetE() override { return e_; }
  HRESULT SetF(LONG value) override { f_ = value; return S_OK; }
  LONG GetF() override { return f_; }

  // IKXTitleInfo
  HRESULT GetInfoName(BYTE* buffer, LONG* length, DWORD* code) override;
  HRESULT GetInfoTimeStamp(WORD* values) override;
  HRESULT GetInfoName2(BYTE* buffer, LONG* length, DWORD* code) override;
  LONG GetG() override { return g_; }
  LONG GetH() override { return h_; }
  HRESULT GetBlock1(LONG* length, BYTE* buffer) override { return block1_.Get(length, buffer); }
  HRESULT GetBlock2(LONG* length, BYTE* buffer) override { return block2_.Get(length, buffer); }
  BYTE GetJ() override { return j_; }

 protected:
  // Virtual so that KXOnDiscTitle can answer its extra interface and then fall back to this one.
  virtual void* Lookup(REFIID riid, bool& counted);

 private:
  PathField file_;
  WORD fileValue_ = 0;
};

// A video title that also has the on-disc interface and one value of its own. An override
// inherited from KXVideoTitle cannot implement a virtual of the neighbouring base IKXOnDiscTitle,
// so the chapter methods are overridden again here. Each calls the video title's version by its
// qualified name, which also keeps the call from coming back to itself.
class KXOnDiscTitle final : public KXVideoTitle, public IKXOnDiscTitle {
 public:
  KX_IUNKNOWN(IKXVideoTitle)
  HRESULT AddChapter(LONG frameIndex, DWORD flags, GUID* guid) override {
    return KXVideoTitle::AddChapter(frameIndex, flags, guid);
  }
  HRESULT SetChapterValue(LONG index, LONG value) override { return KXVideoTitle::SetChapterValue(index, value); }
  HRESULT SetChapterName(LONG index, const BYTE* bytes, LONG length) override {
    return KXVideoTitle::SetChapterName(index, bytes, length);
  }
  HRESULT GetChapterName(LONG index, BYTE* buffer, LONG* length) override {
    return KXVideoTitle::GetChapterName(index, buffer, length);
  }
  HRESULT SetOnDiscValue(LONG value) override { onDisc_ = value; return S_OK; }
  LONG GetOnDiscValue() override { return onDisc_; }

 protected:
  void* Lookup(REFIID riid, bool& counted) override;

 private:
  // Stored and returned as given, with no range check.
  LONG onDisc_ = 0;
};

// A slide show title. Its slides are KXChapter objects made in one go from a slide source, so the
// chapter list methods of the base work on them unchanged.
class KXImageTitle final : public KXTitleBase<IKXImageTitle> {
 public:
  // Releases the slide source; the base destructor then releases the slides.
  ~KXImageTitle() override;
  KX_IUNKNOWN(IKXImageTitle)

  HRESULT AddChapter(LONG, DWORD, GUID*) override { return E_NOTIMPL; }
  HRESULT AddChapterEx(LONG, LONG, DWORD, GUID*) override { return E_NOTIMPL; }
  HRESULT SetVideoStandard(LONG standard) override { standard_ = standard; return S_OK; }
  LONG GetVideoStandard() override { return standard_; }
  HRESULT SetSlideSource(IKXSlideSource* source, GUID* guids) override;
  // With an array the array's length sets the number of slides, without one the source does;
  // either way kMaxSlides is the limit.
  HRESULT SetSlideSourceEx(IKXSlideSource* source, const LONG* values, LONG count, GUID* guids) override;
  HRESULT GetSlideArray(const LONG** values, LONG* count) override;

  // The most slides a source gives a title when no array says how many.
  static constexpr LONG kMaxSlides = 99;

 protected:
  // Switches StreamAt to its special case: index 0 returns the newest stream, and anything else
  // succeeds without writing the out pointer.
  bool StreamsByLastEntry() const override { return true; }

 private:
  void* Lookup(REFIID riid, bool& counted);
  // Common end of both setters; the caller has already checked the source and settled the count.
  HRESULT MakeSlides(IKXSlideSource* source, LONG count, GUID* guids);
  LONG standard_ = 0;
  // A counted reference. Lookup also hands this object out to anyone who asks the title for the
  // slide source interface.
  IKXSlideSource* source_ = nullptr;
  // A private copy, so the caller may free its array after SetSlideSourceEx; it may be longer than
  // the number of slides.
  std::vector<LONG> values_;
  // Becomes true once an array has been stored and is not reset; GetSlideArray gives out a pointer
  // only then.
  bool hasValues_ = false;
};

}  // namespace discplan
