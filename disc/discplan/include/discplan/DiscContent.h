/*
 * Declares the abstract interfaces through which a disc project is built and read back; apart from
 * the default answers of the slide source it holds no behaviour. A client creates titles, menus
 * and play lists through IKXContentCenterEdit, fills each through its own interface, and reads the
 * result through IKXContent. Objects refer to one another by GUID: a play list is tied to a menu
 * and a button by their GUIDs, and its items name their targets the same way or by number. Calls
 * go through virtual tables, so the order of the operations in each struct is part of the
 * contract.
 */
#pragma once
// The disc project's content model as its clients see it: the content
// centre's edit interface, the project container, titles, chapters and
// slides, stream objects, command tables, menus, buttons, play lists and the
// disc information record.
//
// Interfaces are used inside the process only. Those deriving from IUnknown
// take slots 0-2 for QueryInterface, AddRef and Release; the others ("no
// IUnknown") are reached only through a query on a sibling interface, and
// such an answer counts no reference (they have no Release to give it back).
// Any interface of a content object answers IID_IKXObjectId with the
// object's identity record, also without a reference.

#include "platform/Com.h"

namespace discplan {

using platform::GuidFromText;

// ---- identities and shared pieces ----------------------------------------

constexpr IID IID_IKXObjectId = GuidFromText("{CF534955-76EF-4A72-91C0-66205641523C}");
// The GUID comes back as a pointer and carries no reference: the caller keeps the object alive by
// other means and copies the value if it is needed longer.
struct IKXObjectId {
  virtual const GUID* GetGuid() = 0;
  virtual void* Echo(void* value) = 0;  // gives its argument back

 protected:
  // Protected and not virtual, here as in the other interfaces: deleting through an interface
  // pointer does not compile, and no destructor takes up a place in the table of operations.
  ~IKXObjectId() = default;
};

// The GUID of any content interface (null when it has none).
const GUID* ObjectGuidOf(IUnknown* object);

// Language and flag of a program chain's command table: reachable as the
// second base of a title's or menu's main interface.
struct IKXPgcLanguage {
  // Slot 0 of a table of its own. In a title or menu this is the second base and lies at another
  // address than the first, so get to it by converting the typed pointer; a cast through void*
  // would call the IUnknown slots instead.
  virtual HRESULT SetPgcLanguage(WORD language) = 0;
  virtual HRESULT SetPgcFlag(BYTE flag) = 0;
  virtual HRESULT GetPgcLanguage(WORD* language) = 0;
  virtual HRESULT GetPgcFlag(BYTE* flag) = 0;

 protected:
  ~IKXPgcLanguage() = default;
};

// A program chain's command table: 8-byte navigation commands in three lists.
constexpr IID IID_IKXPgcCommands = GuidFromText("{E89CBF68-E4B4-4759-9730-820BFD2300F7}");
// Extends the language interface by single inheritance, so the four operations of that base come
// first and PreCount is slot 4.
struct IKXPgcCommands : IKXPgcLanguage {
  // The three counts tell how to size and divide the buffer of CopyAll, which is given no length.
  // With 2 pre-, 3 post- and 1 cell command it needs 6 * 8 = 48 bytes: the post-commands start at
  // byte 16, the cell command at byte 40. CommandCount answers 6 for kind 0 and 5 for kind 1.
  virtual HRESULT PreCount(LONG* count) = 0;
  virtual HRESULT PostCount(LONG* count) = 0;
  virtual HRESULT CellCount(LONG* count) = 0;
  // Pre-, then post-, then cell commands, 8 bytes each.
  virtual HRESULT CopyAll(BYTE* buffer) = 0;
  // 0: all three lists; 1: pre and post; other kinds 0.
  virtual LONG CommandCount(LONG kind) = 0;
  // No length is passed with a command here or in the operations below: the pointer must lead to 8
  // readable bytes.
  virtual HRESULT AppendPre(const BYTE* command, LONG* index) = 0;
  // A command put in front moves the pre-commands already there back by one, so positions noted
  // for them earlier no longer fit.
  virtual HRESULT InsertPreFirst(const BYTE* command, LONG* index) = 0;
  virtual HRESULT AppendCell(const BYTE* command, LONG* index) = 0;
  virtual HRESULT AppendPost(const BYTE* command, LONG* index) = 0;
  // 1 pre, 2 post, 3 cell.
  virtual HRESULT AppendCommand(LONG kind, const BYTE* command, LONG* index) = 0;

 protected:
  ~IKXPgcCommands() = default;
};

// Extra program chains of a title, chapter or play list (no IUnknown).
constexpr IID IID_IKXExtraPgcList = GuidFromText("{F78411CB-A8F7-4ED5-A9C7-12B1CCF3554A}");
// Asking for the current table can add one. A last table of 80 commands is still handed out, one
// of 81 leads to a new table, so commands that must stay together should go through one returned
// pointer and not a fresh question each time.
struct IKXExtraPgcList {
  // The tables have no Release, so they remain with the list; use them only while the title,
  // chapter or play list is held.
  virtual IKXPgcCommands* NewPgc() = 0;
  virtual LONG PgcCount() = 0;
  // The table to append to: the last one, or a new one when there is none
  // or the last holds more than 80 commands.
  virtual IKXPgcCommands* CurrentPgc() = 0;
  virtual IKXPgcCommands* GetPgc(LONG index) = 0;

 protected:
  ~IKXExtraPgcList() = default;
};

// ---- chapters and slides -------------------------------------------------

constexpr IID IID_IKXChapterEdit = GuidFromText("{046F0D00-C5ED-4BFA-9487-DFBE80C6C43B}");
constexpr IID IID_IKXChapter = GuidFromText("{1B6F5B70-10AB-45A6-822F-BEF61918641F}");
// One struct for reading and editing: no separate edit interface is declared, although there are
// two ids. Slides use it as well, with another meaning of the first number.
struct IKXChapter : IUnknown {
  // Chapter: frame index, V, flags. Slide: P, V, flags.
  virtual HRESULT GetInfo(LONG* first, LONG* value, DWORD* flags) = 0;
  // Changes the second number that GetInfo reports. The frame index and the flags have no setter
  // here; they are given when the chapter is added.
  virtual HRESULT SetValue(LONG value) = 0;
  // A name travels as bytes with a length beside them, not as a C string, so callers must not
  // count on an ending zero.
  virtual HRESULT SetName(const BYTE* bytes, LONG length) = 0;
  virtual HRESULT GetName(BYTE* buffer, LONG* length) = 0;
  virtual HRESULT SetW(LONG value) = 0;
  virtual LONG GetW() = 0;
  // This pair carries a code beside the bytes. Plain GetName has no place for it, so copying a
  // name through the plain pair loses the code.
  virtual HRESULT SetNameEx(const BYTE* bytes, LONG length, DWORD code) = 0;
  virtual HRESULT GetNameEx(BYTE* buffer, LONG* length, DWORD* code) = 0;

 protected:
  ~IKXChapter() = default;
};

// Flag bit of a chapter or slide that is shown as a chapter on the disc.
constexpr DWORD kChapterVisible = 0x1;

constexpr IID IID_IKXChapterList = GuidFromText("{5ECA71FB-20F9-42A9-9EEA-7BD63E43DBF5}");
constexpr IID IID_IKXChapterList2 = GuidFromText("{3FB9987A-E061-44A1-8454-3BDD30FF5553}");
// Addresses chapters by index or by GUID, with IndexOfChapter leading from the second to the
// first. It has no IUnknown, so it stays usable only as long as the title it was asked from is
// held.
struct IKXChapterList {
  virtual LONG ChapterCount() = 0;
  // The same three numbers as IKXChapter::GetInfo, without having to fetch a chapter object first.
  virtual HRESULT GetChapterInfo(LONG index, LONG* first, LONG* value, DWORD* flags) = 0;
  virtual LONG IndexOfChapter(const GUID* guid) = 0;
  virtual HRESULT GetChapter(LONG index, IKXChapter** chapter) = 0;
  virtual HRESULT FindChapter(const GUID* guid, IKXChapter** chapter) = 0;
  // Together with FirstVisibleChapter this walks only the chapters that have kChapterVisible set:
  // with flags 0x1, 0x0 and 0x1 the walk stops at the first and the third. ChapterCount has no
  // such condition in its signature, so do not use it as the length of this walk.
  virtual LONG NextVisibleChapter(LONG index) = 0;
  virtual LONG FirstVisibleChapter() = 0;
  virtual HRESULT GetChapterNameAt(LONG index, BYTE* buffer, LONG* length) = 0;
  virtual HRESULT SetChapterNameAt(LONG index, const BYTE* bytes, LONG length) = 0;
  virtual HRESULT GetChapterW(LONG index, LONG* value) = 0;
  virtual HRESULT SetChapterW(LONG index, LONG value) = 0;

 protected:
  ~IKXChapterList() = default;
};

constexpr IID IID_IKXChapterAdd = GuidFromText("{70CBA96C-E600-4552-8B2D-DB0459D47BEC}");
// Takes one more number at creation than AddChapter of the titles, which gets only the frame index
// and the flags.
struct IKXChapterAdd {
  virtual HRESULT AddChapterEx(LONG frameIndex, LONG w, DWORD flags, GUID* guid) = 0;

 protected:
  ~IKXChapterAdd() = default;
};

// ---- stream objects -----------------------------------------------------

constexpr IID IID_IKXAudioStreamEdit = GuidFromText("{7EDDC4B7-832F-4CB4-B8BB-D3EABEE2BD88}");
// The writing side of an audio stream. AddAudioStream hands it out for a new stream; readers get
// the same stream as IKXAudioStream, which has no setters.
struct IKXAudioStreamEdit : IUnknown {
  virtual HRESULT SetName(const char* text) = 0;
  virtual HRESULT SetK(BYTE value) = 0;
  virtual HRESULT SetL(LONG value) = 0;
  virtual HRESULT SetMN(WORD m, BYTE n) = 0;
  virtual HRESULT SetT(BYTE value) = 0;  // 0-8
  virtual HRESULT SetU(BYTE value) = 0;
  virtual HRESULT SetX(BYTE value) = 0;
  // The reading interface has no getter of this name; at this place in its order stands
  // GetModeByte, which in turn has no setter.
  virtual HRESULT SetY(BYTE value) = 0;  // 0-7

 protected:
  ~IKXAudioStreamEdit() = default;
};
constexpr IID IID_IKXAudioStream = GuidFromText("{BDC79748-54E3-4AB5-B49B-49C75994AD04}");
struct IKXAudioStream : IUnknown {
  // No size is passed, so a shorter buffer would be written past its end.
  virtual HRESULT GetName(char* buffer) = 0;  // 260 bytes
  virtual HRESULT GetK(BYTE* value) = 0;
  virtual HRESULT GetL(LONG* value) = 0;
  virtual HRESULT GetMN(WORD* m, BYTE* n) = 0;
  virtual HRESULT GetT(BYTE* value) = 0;
  virtual HRESULT GetU(BYTE* value) = 0;
  virtual HRESULT GetX(BYTE* value) = 0;
  virtual HRESULT GetModeByte(BYTE* value) = 0;

 protected:
  ~IKXAudioStream() = default;
};

constexpr IID IID_IKXSubpictureStreamEdit = GuidFromText("{2638A839-3C70-4509-BD1C-7A215C19BE83}");
struct IKXSubpictureStreamEdit : IUnknown {
  virtual HRESULT SetLanguage(WORD code, BYTE extension) = 0;
  virtual HRESULT SetStreamNumber(BYTE number) = 0;  // 0-32
  // GetDisplayStreams gives the four numbers back in this same order.
  virtual HRESULT SetDisplayStreams(BYTE a, BYTE b, BYTE c, BYTE d) = 0;

 protected:
  ~IKXSubpictureStreamEdit() = default;
};
constexpr IID IID_IKXSubpictureStream = GuidFromText("{1931A022-108B-42F6-B396-344F32D40978}");
struct IKXSubpictureStream : IUnknown {
  virtual HRESULT GetLanguage(WORD* code, BYTE* extension) = 0;
  virtual HRESULT GetStreamNumber(BYTE* number) = 0;
  virtual HRESULT GetDisplayStreams(BYTE* a, BYTE* b, BYTE* c, BYTE* d) = 0;
  virtual HRESULT GetLanguageFlag(BYTE* flag) = 0;
  // The answer is in the byte: a success code only says that the question was answered, not that
  // the stream is complete.
  virtual HRESULT IsComplete(BYTE* complete) = 0;

 protected:
  ~IKXSubpictureStream() = default;
};

constexpr IID IID_IKXSubpictureSourceEdit = GuidFromText("{227B4537-200A-4F38-9C38-16E65B1D5D50}");
// A source can be given as a file with a stream number or as an object; the reading interface has
// one getter for each form.
struct IKXSubpictureSourceEdit : IUnknown {
  virtual HRESULT SetFile(const char* path, BYTE streamNumber) = 0;
  virtual HRESULT SetSourceObject(IUnknown* source) = 0;

 protected:
  ~IKXSubpictureSourceEdit() = default;
};
constexpr IID IID_IKXSubpictureSource = GuidFromText("{59F09C13-3D30-4EA3-B1FF-5A1F68F3650F}");
struct IKXSubpictureSource : IUnknown {
  // The path buffer comes without a size, so the caller has to provide room for the longest path
  // it may hold.
  virtual HRESULT GetFile(char* path, BYTE* streamId) = 0;
  virtual HRESULT GetSourceObject(IUnknown** source) = 0;

 protected:
  ~IKXSubpictureSource() = default;
};

constexpr IID IID_IKXAudioStreams = GuidFromText("{F482612B-041E-42EB-87B9-BF23F7C8E7EF}");
// Adding creates an empty entry and hands out its edit interface to be filled; the GUID and the
// count come back in the same call. Later readers fetch the entry by index as the read-only
// interface.
struct IKXAudioStreams {
  virtual HRESULT AddAudioStream(IKXAudioStreamEdit** edit, GUID* guid, BYTE* count) = 0;
  virtual HRESULT GetAudioStream(LONG index, IKXAudioStream** stream) = 0;
  virtual LONG AudioStreamCount() = 0;

 protected:
  ~IKXAudioStreams() = default;
};
constexpr IID IID_IKXSubpictureSources = GuidFromText("{399386C4-DDC1-4FA0-ADA5-B3D4A87C83B5}");
// Works as the audio list does, but is a list apart from the subpicture streams: a source says
// where the pictures come from, a stream carries language and numbering.
struct IKXSubpictureSources {
  virtual HRESULT AddSubpictureSource(IKXSubpictureSourceEdit** edit, GUID* guid, BYTE* count) = 0;
  virtual HRESULT GetSubpictureSource(LONG index, IKXSubpictureSource** source) = 0;
  virtual LONG SubpictureSourceCount() = 0;

 protected:
  ~IKXSubpictureSources() = default;
};
constexpr IID IID_IKXSubpictureStreams = GuidFromText("{279056D6-704E-45E5-9B3E-9DFDA344839B}");
struct IKXSubpictureStreams {
  virtual HRESULT AddSubpictureStream(IKXSubpictureStreamEdit** edit, GUID* guid, BYTE* count) = 0;
  virtual HRESULT GetSubpictureStream(LONG index, IKXSubpictureStream** stream) = 0;
  virtual LONG SubpictureStreamCount() = 0;
  // The four bytes have no names of their own here; GetPaletteEntry returns them in the order in
  // which they were set.
  virtual HRESULT SetPaletteEntry(LONG index, BYTE a, BYTE b, BYTE c, BYTE d) = 0;
  virtual HRESULT GetPaletteEntry(LONG index, BYTE* a, BYTE* b, BYTE* c, BYTE* d) = 0;

 protected:
  ~IKXSubpictureStreams() = default;
};

// ---- titles --------------------------------------------------------------

// Every title answers these three at its main interface; their users call
// only the operations of IKXTitle.
constexpr IID IID_IKXContentItem = GuidFromText("{51637D71-2BB0-48AD-9325-2E091B1B090D}");
constexpr IID IID_IKXContentItem2 = GuidFromText("{61D01EAF-394C-4420-9301-2BFB6A4D0E40}");
constexpr IID IID_IKXContentItem3 = GuidFromText("{8D87172C-B414-4CC9-A117-A82FB4252339}");

// The operations every title has (slots 3-20), with the language and flag of
// its own command table as second base.
struct IKXTitle : IUnknown, IKXPgcLanguage {
  // Video and on-disc titles; image titles answer E_NOTIMPL.
  virtual HRESULT AddChapter(LONG frameIndex, DWORD flags, GUID* guid) = 0;
  // This and the two name operations below work on a chapter by its index, so the chapter object
  // need not be fetched for a simple change.
  virtual HRESULT SetChapterValue(LONG index, LONG value) = 0;
  virtual HRESULT SetChapterName(LONG index, const BYTE* bytes, LONG length) = 0;
  virtual HRESULT GetChapterName(LONG index, BYTE* buffer, LONG* length) = 0;
  virtual HRESULT GetAudio(char* path, LONG* value) = 0;
  // The last argument has no effect, so nothing can be passed on through it.
  virtual HRESULT SetAudio(const char* path, LONG value, LONG ignored) = 0;
  virtual HRESULT SetName(const BYTE* bytes, LONG length) = 0;
  virtual HRESULT GetName(BYTE* buffer, LONG* length) = 0;
  // Eight separate words, while the title information interfaces take an array of ten. The two
  // forms cannot stand in for each other.
  virtual HRESULT SetTimeStamp(WORD v0, WORD v1, WORD v2, WORD v3, WORD v4, WORD v5, WORD v6, WORD v7) = 0;
  virtual HRESULT GetTimeStamp(WORD* v0, WORD* v1, WORD* v2, WORD* v3, WORD* v4, WORD* v5, WORD* v6,
                               WORD* v7) = 0;
  // The value is the return value itself, here and in the three getters below, so unlike the
  // HRESULT operations these have no way to report a failure.
  virtual LONG GetA() = 0;
  virtual HRESULT SetA(LONG value) = 0;
  virtual LONG GetB() = 0;
  virtual HRESULT SetB(LONG value) = 0;
  virtual BYTE GetC() = 0;
  virtual HRESULT SetC(BYTE value) = 0;
  virtual BYTE GetD() = 0;
  virtual HRESULT SetD(BYTE value) = 0;

 protected:
  ~IKXTitle() = default;
};

constexpr IID IID_IKXVideoTitle = GuidFromText("{298ACA7C-176A-4497-9A4F-9D6157DEB58E}");
constexpr IID IID_IKXVideoTitle2 = GuidFromText("{12A732B6-540A-4574-BE16-4C1137CF9605}");
constexpr IID IID_IKXVideoTitle3 = GuidFromText("{0E80C0B9-3BEE-4FBA-8EF3-9C8A12CB7A97}");
// The common title operations end at slot 20, so slot 21 is GetFile here but SetVideoStandard in
// an image title. A title of unknown kind must therefore be queried for the right id; a plain cast
// would call the wrong operation.
struct IKXVideoTitle : IKXTitle {
  virtual HRESULT GetFile(char* path, LONG* e, LONG* f, WORD* value, LONG ignored) = 0;
  virtual HRESULT SetFile(const char* path, LONG e, LONG f, WORD value, LONG ignored) = 0;

 protected:
  ~IKXVideoTitle() = default;
};

// The wizard's slide list. Titles use its count; the disc compilers also ask
// for each slide's duration (seconds) and picture. The picture is written
// bottom row first, 3 bytes a pixel in blue, green, red order, rows
// (3 * width + 3) & ~3 bytes apart. A list that cannot answer the later
// operations leaves them E_NOTIMPL.
constexpr IID IID_IKXSlideSource = GuidFromText("{9B3E9267-71DC-11D4-A6F3-0004AC584CC3}");
// Here the roles are turned round: the client implements the interface and the project calls it.
// Only the count has to be written; the other operations have defaults, so a plain counting list
// is already complete enough to compile.
struct IKXSlideSource : IUnknown {
  virtual LONG SlideCount() = 0;
  virtual HRESULT GetSlideFlags(LONG, BYTE*, BYTE*, BYTE*) { return E_NOTIMPL; }
  virtual HRESULT GetSlideInfo(LONG, LONG*, LONG*, LONG*) { return E_NOTIMPL; }
  virtual HRESULT GetSlideSize(LONG, LONG*, LONG*, LONG*, LONG*) { return E_NOTIMPL; }
  // The row length rounds up to a multiple of 4: 5 pixels take 15 bytes, and (15 + 3) & ~3 gives
  // 16, so one byte is padding; 4 pixels take 12 and need none. The buffer must hold that length
  // times the height.
  virtual HRESULT GetSlideImage(LONG, LONG, LONG, BYTE*) { return E_NOTIMPL; }

 protected:
  ~IKXSlideSource() = default;
};

constexpr IID IID_IKXImageTitle = GuidFromText("{51A9B1C2-C52C-4982-A88C-EC7894C4E690}");
constexpr IID IID_IKXImageTitle2 = GuidFromText("{6A0F0C86-135C-4C14-847E-9FA3A9AAC997}");
constexpr IID IID_IKXImageTitle3 = GuidFromText("{ABEB326C-BFEA-4F15-8492-7FDC722ED93D}");
constexpr IID IID_IKXImageTitle4 = GuidFromText("{2F82114C-7336-4967-ABC7-16DC599FAF29}");
struct IKXImageTitle : IKXTitle {
  virtual HRESULT SetVideoStandard(LONG standard) = 0;  // 1 PAL, 0 NTSC
  virtual LONG GetVideoStandard() = 0;
  virtual HRESULT SetSlideSource(IKXSlideSource* source, GUID* guids) = 0;
  // At most 99 slides when no array is given.
  virtual HRESULT SetSlideSourceEx(IKXSlideSource* source, const LONG* values, LONG count, GUID* guids) = 0;
  // Hands out a pointer to read-only values instead of filling a buffer; copy what is needed after
  // the title is released.
  virtual HRESULT GetSlideArray(const LONG** values, LONG* count) = 0;

 protected:
  ~IKXImageTitle() = default;
};

constexpr IID IID_IKXOnDiscTitle = GuidFromText("{B2F0B588-A183-4D2E-9372-0E9037F5B197}");
// Not derived from IKXTitle, though the first four operations are the same in name and order. From
// slot 7 on they differ: SetOnDiscValue here, GetAudio there. For a name or time stamp, query the
// object for one of the IKXContentItem ids, which every title answers.
struct IKXOnDiscTitle : IUnknown {
  virtual HRESULT AddChapter(LONG frameIndex, DWORD flags, GUID* guid) = 0;
  virtual HRESULT SetChapterValue(LONG index, LONG value) = 0;
  virtual HRESULT SetChapterName(LONG index, const BYTE* bytes, LONG length) = 0;
  virtual HRESULT GetChapterName(LONG index, BYTE* buffer, LONG* length) = 0;
  virtual HRESULT SetOnDiscValue(LONG value) = 0;
  virtual LONG GetOnDiscValue() = 0;

 protected:
  ~IKXOnDiscTitle() = default;
};

constexpr IID IID_IKXTitleInfoEdit = GuidFromText("{39F5B432-A2D3-4671-9B08-350B89E51FA6}");
// Has no IUnknown, so it is reached by a query on another interface of the title and must not be
// released. IKXTitleInfo is the counted interface for reading.
struct IKXTitleInfoEdit {
  virtual HRESULT SetInfoName(const BYTE* bytes, LONG length, DWORD code) = 0;
  // The array has no length beside it: fewer than ten words would be read past their end.
  virtual HRESULT SetInfoTimeStamp(const WORD* values) = 0;  // ten values
  virtual HRESULT SetInfoName2(const BYTE* bytes, LONG length, DWORD code) = 0;
  virtual HRESULT SetG(LONG value) = 0;
  virtual HRESULT SetH(LONG value) = 0;
  // The length comes first in the block operations, the other way round than in the name
  // operations above.
  virtual HRESULT SetBlock1(LONG length, const BYTE* bytes) = 0;
  virtual HRESULT SetBlock2(LONG length, const BYTE* bytes) = 0;
  virtual HRESULT SetJ(BYTE value) = 0;
  // This getter and the two below are declared only here and not in IKXTitleInfo, so reading those
  // values needs the edit interface.
  virtual LONG GetI() = 0;
  virtual HRESULT SetI(LONG value) = 0;
  virtual HRESULT SetE(LONG value) = 0;
  virtual LONG GetE() = 0;
  virtual HRESULT SetF(LONG value) = 0;
  virtual LONG GetF() = 0;

 protected:
  ~IKXTitleInfoEdit() = default;
};

constexpr IID IID_IKXTitleInfo = GuidFromText("{908DCB52-712B-45C0-B94C-BB0FFEB90EB8}");
struct IKXTitleInfo : IUnknown {
  virtual HRESULT GetInfoName(BYTE* buffer, LONG* length, DWORD* code) = 0;
  virtual HRESULT GetInfoTimeStamp(WORD* values) = 0;  // ten values
  virtual HRESULT GetInfoName2(BYTE* buffer, LONG* length, DWORD* code) = 0;
  virtual LONG GetG() = 0;
  virtual LONG GetH() = 0;
  virtual HRESULT GetBlock1(LONG* length, BYTE* buffer) = 0;
  virtual HRESULT GetBlock2(LONG* length, BYTE* buffer) = 0;
  virtual BYTE GetJ() = 0;

 protected:
  ~IKXTitleInfo() = default;
};

// ---- menus and buttons -----------------------------------------------------

constexpr IID IID_IKXButton = GuidFromText("{509C28C3-25D5-4B8E-86F3-3864B6B4FDB3}");
// Describes one button of a menu. It is reached by index or GUID through IKXButtonList, while the
// command that runs on activation sits behind a separate interface of the button.
struct IKXButton : IUnknown {
  // The four numbers correspond to r1a to r1d of AddButton, and those of SetRect2 to r2a to r2d.
  virtual HRESULT SetRect1(LONG a, LONG b, LONG c, LONG d) = 0;
  virtual HRESULT SetRect2(LONG a, LONG b, LONG c, LONG d) = 0;
  virtual HRESULT GetRect1(LONG* a, LONG* b, LONG* c, LONG* d) = 0;
  virtual HRESULT GetRect2(LONG* a, LONG* b, LONG* c, LONG* d) = 0;
  virtual HRESULT SetFlag(BYTE flag) = 0;
  virtual BOOL IsFlagSet() = 0;
  virtual HRESULT SetVcdButtonNumber(LONG number) = 0;
  virtual LONG GetVcdButtonNumber() = 0;

 protected:
  ~IKXButton() = default;
};

constexpr IID IID_IKXButtonCommand = GuidFromText("{38EE0C3B-C7AA-4829-8FE7-E4C16E1E1396}");
// Holds a single command of 8 bytes, the same size as those in a program chain's table. With no
// IUnknown of its own, it is valid only while the button is held.
struct IKXButtonCommand {
  virtual HRESULT SetCommand(const BYTE* command) = 0;  // 8 bytes; null clears
  virtual HRESULT GetCommand(BYTE* command) = 0;
  virtual HRESULT SetButtonNumber(LONG number) = 0;

 protected:
  ~IKXButtonCommand() = default;
};

// Roles that ButtonRole reports.
enum ButtonRoleKind : LONG {
  // Negative, and 0 is no role, so a check for a value above 0 separates real roles from an absent
  // button.
  kButtonAbsent = -1,
  kButtonNumbered = 1,
  kButtonNext = 2,
  kButtonPrevious = 3,
  kButtonDefaultPlay = 4,
  kButtonReturn = 5,
};

constexpr IID IID_IKXButtonList = GuidFromText("{124B9500-3DE2-48CC-BB7A-3D1A9D3AA0AB}");
constexpr IID IID_IKXButtonList2 = GuidFromText("{2F9BC81D-1359-4569-B332-4E41222DC73C}");
struct IKXButtonList {
  // Eight numbers of one type in a row: the compiler will not notice exchanged ones, so keep the
  // first rectangle's four together before the second's.
  virtual HRESULT AddButton(LONG r1a, LONG r1b, LONG r1c, LONG r1d, LONG r2a, LONG r2b, LONG r2c, LONG r2d,
                            BYTE flag, GUID* guid) = 0;
  virtual HRESULT GetButton(LONG index, IKXButton** button) = 0;
  virtual HRESULT FindButton(const GUID* guid, IKXButton** button) = 0;
  virtual LONG IndexOfButton(IKXButton* button) = 0;
  virtual LONG ButtonCount() = 0;
  // Does by GUID what SetVcdButtonNumber does on the button itself, which saves fetching the
  // button.
  virtual HRESULT SetVcdButtonNumberOf(const GUID* guid, LONG number) = 0;
  virtual LONG GetVcdButtonNumberOf(const GUID* guid) = 0;
  virtual LONG ButtonRole(const GUID* guid, LONG* number) = 0;
  // The four buttons with a fixed role are created without rectangles. Their places have to be set
  // afterwards on the button, found with the returned GUID or with the matching getter below.
  virtual HRESULT CreateNextButton(GUID* guid) = 0;
  virtual HRESULT CreatePreviousButton(GUID* guid) = 0;
  virtual HRESULT CreateReturnButton(GUID* guid) = 0;
  virtual HRESULT CreateDefaultPlayButton(GUID* guid) = 0;
  // Chooses a button that exists already, by its GUID, and creates none. ButtonRoleKind has no
  // value for it, so GetTimeoutButton is the way to find out which one it is.
  virtual HRESULT SetTimeoutButton(const GUID* guid) = 0;
  virtual HRESULT GetNextButton(IKXButton** button) = 0;
  virtual HRESULT GetPreviousButton(IKXButton** button) = 0;
  virtual HRESULT GetReturnButton(IKXButton** button) = 0;
  virtual HRESULT GetDefaultPlayButton(IKXButton** button) = 0;
  virtual HRESULT GetTimeoutButton(IKXButton** button) = 0;

 protected:
  ~IKXButtonList() = default;
};

constexpr IID IID_IKXMenu = GuidFromText("{8477CFA9-35FC-40A1-A90C-5AD098E87661}");
constexpr IID IID_IKXMenu2 = GuidFromText("{005D5EFE-7CB6-4E8B-BB55-562425D1BC89}");
constexpr IID IID_IKXMenu3 = GuidFromText("{9341C598-A62B-4B01-B282-89E598A80854}");
// Like a title, a menu has the command table's language and flag as its second base, so the same
// care with pointer conversion applies.
struct IKXMenu : IUnknown, IKXPgcLanguage {
  // NewMenu is not told whether a menu is still or moving, yet ResolveItem reports two kinds; the
  // one interface serves both, with an operation for each sort of picture.
  virtual HRESULT SetStillImage(const char* path) = 0;
  virtual HRESULT SetMotionMenu(const char* path) = 0;
  virtual HRESULT SetHighlightImage(const char* path) = 0;
  virtual HRESULT SetBackgroundAudio(const char* path) = 0;
  virtual HRESULT SetM1(BYTE value) = 0;
  virtual HRESULT SetM2(BYTE value) = 0;
  virtual HRESULT SetM3(BYTE value) = 0;
  virtual HRESULT SetM4(BYTE value) = 0;
  virtual HRESULT SetM5(BYTE value) = 0;
  // Colour indexes 0-3; the contrast keeps its low 4 bits.
  virtual HRESULT SetSelectionColour(LONG index, COLORREF colour, BYTE contrast) = 0;
  // A COLORREF keeps red in its lowest byte, so pure red is 0x000000FF. The contrast is not part
  // of it and is passed beside it.
  virtual HRESULT SetActionColour(LONG index, COLORREF colour, BYTE contrast) = 0;
  virtual HRESULT GetStillImage(char* buffer) = 0;  // 260 bytes
  virtual HRESULT GetMotionMenu(char* buffer) = 0;
  virtual HRESULT GetHighlightImage(char* buffer) = 0;
  virtual HRESULT GetBackgroundAudio(char* buffer) = 0;
  virtual HRESULT GetM1(BYTE* value) = 0;
  virtual HRESULT GetM2(BYTE* value) = 0;
  virtual HRESULT GetM3(BYTE* value) = 0;
  virtual HRESULT GetM4(BYTE* value) = 0;
  virtual HRESULT GetM5(BYTE* value) = 0;
  // The Rgb forms return three colour bytes without the contrast; code that copies a menu's
  // colours needs the COLORREF forms.
  virtual HRESULT GetSelectionColourRgb(LONG index, BYTE* c0, BYTE* c1, BYTE* c2) = 0;
  virtual HRESULT GetSelectionColour(LONG index, COLORREF* colour, BYTE* contrast) = 0;
  virtual HRESULT GetActionColourRgb(LONG index, BYTE* c0, BYTE* c1, BYTE* c2) = 0;
  virtual HRESULT GetActionColour(LONG index, COLORREF* colour, BYTE* contrast) = 0;
  virtual LONG GetS1() = 0;
  virtual HRESULT SetS1(LONG value) = 0;
  virtual LONG GetS2() = 0;
  virtual HRESULT SetS2(LONG value) = 0;
  // Carries two numbers beside the path. The plain pair has no place for them, so use this pair
  // when a motion menu is copied from one project to another.
  virtual HRESULT SetMotionMenuEx(const char* path, LONG p, LONG q) = 0;
  virtual HRESULT GetMotionMenuEx(char* buffer, LONG* p, LONG* q) = 0;

 protected:
  ~IKXMenu() = default;
};

// ---- play lists ----------------------------------------------------------

// Play item flags.
constexpr DWORD kPlayItemAudioStream = 0x01;
// The flags are separate bits and can be joined: audio and subpicture together are 0x03. The value
// 0x04 has no name in this list.
constexpr DWORD kPlayItemSubpictureStream = 0x02;
constexpr DWORD kPlayItemHighlightButton = 0x08;
constexpr DWORD kPlayItemChapterSegment = 0x10;
constexpr DWORD kPlayItemLoopPlayList = 0x20;

constexpr IID IID_IKXPlayItem = GuidFromText("{1F7297D4-B95D-4396-8C98-80EBA6AE207F}");
constexpr IID IID_IKXPlayItem2 = GuidFromText("{3B4A5F4E-677F-4F50-929C-96781FA46FF1}");
// An item names its target by GUID or by number, in both cases with the kPlayItem flags. To get
// from the GUID to the object itself, ask IKXContent::ResolveItem.
struct IKXPlayItem : IUnknown {
  virtual HRESULT SetTarget(const GUID* target, DWORD flags) = 0;
  virtual HRESULT GetTarget(GUID* target, DWORD* flags) = 0;
  virtual HRESULT SetTargetNumber(LONG number, DWORD flags) = 0;
  virtual HRESULT GetTargetNumber(LONG* number, DWORD* flags) = 0;

 protected:
  ~IKXPlayItem() = default;
};

constexpr IID IID_IKXPlayList = GuidFromText("{06766676-AF92-45DF-AFD5-ABBC8CF81EFC}");
constexpr IID IID_IKXPlayList2 = GuidFromText("{A0E95B44-1746-4182-8373-0E7C53253040}");
// The list of what a menu's button plays. Its menu and button are given to NewPlayList and can
// only be read here, so tying a list to another button means making a new one.
struct IKXPlayList : IUnknown {
  virtual HRESULT GetMenuGuid(GUID* guid) = 0;
  virtual HRESULT GetButtonGuid(GUID* guid) = 0;
  virtual HRESULT AddItem(const GUID* target, DWORD flags) = 0;
  virtual HRESULT GetItem(LONG index, IKXPlayItem** item) = 0;
  virtual LONG ItemCount() = 0;
  // The counterpart of IKXPlayItem::SetTargetNumber, as AddItem is of SetTarget.
  virtual HRESULT AddItemByNumber(LONG number, DWORD flags) = 0;
  virtual HRESULT GetItemEx(LONG index, IKXPlayItem** item) = 0;

 protected:
  ~IKXPlayList() = default;
};

// ---- disc information ----------------------------------------------------

constexpr IID IID_IKXDiscInfoEdit = GuidFromText("{A691DD3C-E682-4A1B-A823-E234F6BC63D2}");
// Has no IUnknown, so a pointer to it can be neither queried nor released; it depends on the
// project that handed it out.
struct IKXDiscInfoEdit {
  virtual HRESULT SetText1(const BYTE* bytes, LONG length, DWORD code) = 0;
  virtual HRESULT SetText2(const BYTE* bytes, LONG length, DWORD code) = 0;
  virtual HRESULT SetInfoA(LONG value) = 0;
  virtual HRESULT SetInfoB(LONG value) = 0;
  // As with the titles' blocks, the length comes before the bytes, whereas the texts above take it
  // after them.
  virtual HRESULT SetInfoBlock1(LONG length, const BYTE* bytes) = 0;
  virtual HRESULT SetInfoBlock2(LONG length, const BYTE* bytes) = 0;
  virtual HRESULT SetInfoBlock3(LONG length, const BYTE* bytes) = 0;

 protected:
  ~IKXDiscInfoEdit() = default;
};

constexpr IID IID_IKXDiscInfo = GuidFromText("{97D39C2B-09C6-46E3-8AF6-94068D5FD72F}");
struct IKXDiscInfo : IUnknown {
  virtual HRESULT GetText1(BYTE* buffer, LONG* length, DWORD* code) = 0;
  virtual HRESULT GetText2(BYTE* buffer, LONG* length, DWORD* code) = 0;
  virtual LONG GetInfoA() = 0;
  virtual LONG GetInfoB() = 0;
  virtual HRESULT GetInfoBlock1(LONG* length, BYTE* buffer) = 0;
  virtual HRESULT GetInfoBlock2(LONG* length, BYTE* buffer) = 0;
  virtual HRESULT GetInfoBlock3(LONG* length, BYTE* buffer) = 0;
  // This value, the next one and the time stamp can be read here but have no setter in
  // IKXDiscInfoEdit.
  virtual LONG GetInfoC() = 0;
  virtual LONG GetInfoD() = 0;
  virtual HRESULT GetInfoTimeStamp(WORD* values) = 0;  // ten values

 protected:
  ~IKXDiscInfo() = default;
};

// ---- the project -----------------------------------------------------------

// Kinds that ResolveItem reports for a GUID.
enum ContentKind : LONG {
  // Kinds 5, 6, 7 and 9 are parts of something larger: a menu's button, an image title's slide and
  // the chapters of video and on-disc titles. For these the owner that ResolveItem returns
  // matters, since the part alone does not tell which menu or title it belongs to.
  kKindImageTitle = 1,
  kKindVideoTitle = 2,
  kKindMotionMenu = 3,
  kKindStillMenu = 4,
  kKindMenuButton = 5,
  kKindSlide = 6,
  kKindVideoChapter = 7,
  kKindOnDiscTitle = 8,
  kKindOnDiscChapter = 9,
};

// The container's build side (no IUnknown); reached by asking the container
// for this id, which counts no reference.
constexpr IID IID_IKXContentBuild = GuidFromText("{369B0F6B-7EED-426F-8855-8C58A8ECA4EA}");
struct IKXContentBuild {
  // Items arrive as plain IUnknown pointers, so the compiler cannot notice a menu passed as a
  // title; the caller has to choose the matching operation.
  virtual HRESULT AddTitle(IUnknown* item) = 0;
  virtual HRESULT AddMenu(IUnknown* item) = 0;
  // The VCD title and the first-play item are single places, not lists: IKXContent reads them back
  // without an index and has no count for them.
  virtual HRESULT SetVcdTitle(IUnknown* item) = 0;
  virtual HRESULT SetFirstPlay(IUnknown* item) = 0;
  virtual HRESULT AddPlayList(IUnknown* item) = 0;
  virtual HRESULT SetCompilerValue(LONG value) = 0;
  virtual HRESULT SetOption(WORD option) = 0;

 protected:
  ~IKXContentBuild() = default;
};

constexpr IID IID_IKXContent = GuidFromText("{3967EDD8-C824-4B4F-B99A-B0FF53F8E263}");
constexpr IID IID_IKXContent2 = GuidFromText("{02BFCADB-F923-44A8-A5D9-02038238203A}");
// Pointers handed out by the getters carry no reference.
struct IKXContent : IUnknown {
  // As no reference comes with the answer, releasing it would give back one that belongs to
  // somebody else. Call AddRef first if the pointer has to outlast the project.
  virtual HRESULT GetVcdTitle(IUnknown** title) = 0;
  virtual HRESULT GetFirstPlay(IUnknown** item) = 0;
  virtual HRESULT GetTitle(LONG index, IUnknown** title) = 0;
  virtual HRESULT FindTitle(const GUID* guid, IUnknown** title) = 0;
  virtual HRESULT GetMenu(LONG index, IKXMenu** menu) = 0;
  virtual HRESULT FindMenu(const GUID* guid, IKXMenu** menu) = 0;
  virtual HRESULT GetPlayList(LONG index, IKXPlayList** list) = 0;
  virtual HRESULT FindPlayList(const GUID* guid, IKXPlayList** list) = 0;
  // Leads from an activated button to what it plays: the pair of GUIDs is the one that was given
  // to NewPlayList.
  virtual HRESULT FindPlayListFor(const GUID* menu, const GUID* button, IKXPlayList** list) = 0;
  virtual LONG TitleCount() = 0;
  virtual LONG MenuCount() = 0;
  virtual LONG PlayListCount() = 0;
  virtual LONG IndexOfTitle(IUnknown* item) = 0;
  virtual LONG IndexOfMenu(IUnknown* item) = 0;
  virtual LONG IndexOfPlayList(IUnknown* item) = 0;
  virtual LONG GetCompilerValue() = 0;
  // Searches by GUID without the caller having to know the kind. For a chapter of a video title
  // the kind is kKindVideoChapter, the object is the chapter and the owner is its title.
  virtual HRESULT ResolveItem(const GUID* guid, LONG* kind, LONG* index, IUnknown** object,
                              IUnknown** owner) = 0;
  virtual LONG CountPgcs() = 0;
  virtual WORD GetOption() = 0;
  virtual HRESULT GetDiscInfo(IKXDiscInfoEdit** info) = 0;
  // Adds a record when the project has none, so asking this way can change the project; use
  // GetDiscInfo just to look.
  virtual HRESULT GetOrCreateDiscInfo(IKXDiscInfoEdit** info) = 0;

 protected:
  ~IKXContent() = default;
};

// The content centre's empty dual interface.
constexpr IID IID_IKXContentCenter = GuidFromText("{B3D737D4-E2D7-4AE1-BE44-18288433EB0B}");

// The content centre's edit interface, answered under four ids.
constexpr IID IID_IKXContentCenterEdit = GuidFromText("{1A48D528-09FA-4619-BBAF-F23257D7BA4D}");
constexpr IID IID_IKXContentCenterEdit2 = GuidFromText("{40770937-3CDC-4CE3-8345-37D45D16E558}");
constexpr IID IID_IKXContentCenterEdit3 = GuidFromText("{5AC2A222-EDDA-4DA6-98C1-154CCE284000}");
constexpr IID IID_IKXContentCenterEdit4 = GuidFromText("{600032D6-CC80-4852-BC6F-5B82B37A9C07}");
// Creation operations store the new object's interface (with a reference)
// even when a later step fails; the caller releases it. A non-null GUID
// buffer receives the new object's GUID.
struct IKXContentCenterEdit : IUnknown {
  // The numbered operations further down repeat the parameters of these first ones. Each has its
  // own slot, so none can be dropped or moved without shifting those that follow for every client.
  virtual HRESULT NewFirstPlayImageTitle(IKXImageTitle** title, GUID* guid) = 0;
  virtual HRESULT NewFirstPlayVideoTitle(IKXVideoTitle** title, GUID* guid) = 0;
  virtual HRESULT NewVideoTitle(IKXVideoTitle** title, GUID* guid) = 0;
  virtual HRESULT NewImageTitle(IKXImageTitle** title, GUID* guid) = 0;
  virtual HRESULT NewMenu(IKXMenu** menu, GUID* guid) = 0;
  // Three GUID pointers in a row: the menu and the button are read, the last one receives the new
  // list's GUID. Both objects are therefore created first, so that their GUIDs are known.
  virtual HRESULT NewPlayList(IKXPlayList** list, const GUID* menu, const GUID* button, GUID* guid) = 0;
  virtual HRESULT GetContent(IKXContent** content) = 0;
  virtual HRESULT Clear() = 0;
  virtual HRESULT GetLastResult() = 0;
  virtual HRESULT SetOption(WORD option) = 0;
  virtual HRESULT NewVcdTitle(IKXVideoTitle** title, GUID* guid) = 0;
  virtual HRESULT NewOnDiscTitle(IKXOnDiscTitle** title, GUID* guid) = 0;
  virtual HRESULT NewFirstPlayOnDiscTitle(IKXOnDiscTitle** title, GUID* guid) = 0;
  virtual HRESULT GetDiscInfo(IKXDiscInfoEdit** info, GUID* guid) = 0;
  virtual HRESULT NewFirstPlayImageTitle2(IKXImageTitle** title, GUID* guid) = 0;
  virtual HRESULT NewFirstPlayVideoTitle2(IKXVideoTitle** title, GUID* guid) = 0;
  virtual HRESULT NewVideoTitle2(IKXVideoTitle** title, GUID* guid) = 0;
  virtual HRESULT NewImageTitle2(IKXImageTitle** title, GUID* guid) = 0;
  virtual HRESULT GetContent2(IKXContent** content) = 0;
  // The GUID getters give play item targets without fetching the objects: GetChapterGuid takes the
  // title's index and then the chapter's.
  virtual HRESULT GetTitleGuid(LONG index, GUID* guid) = 0;
  virtual HRESULT GetFirstPlayGuid(GUID* guid) = 0;
  virtual HRESULT GetChapterGuid(LONG title, LONG chapter, GUID* guid) = 0;
  // Counts come back through a pointer here, with the return value as status, whereas
  // IKXContent::TitleCount returns the number itself.
  virtual HRESULT GetTitleCount(LONG* count) = 0;
  // The answer is in the flag and not in the return value; ask it before relying on the GUID from
  // GetFirstPlayGuid.
  virtual HRESULT HasFirstPlay(LONG* flag) = 0;
  virtual HRESULT GetChapterCount(LONG title, LONG* count) = 0;
  virtual HRESULT NewImageTitle3(IKXImageTitle** title, GUID* guid) = 0;
  virtual HRESULT NewFirstPlayImageTitle3(IKXImageTitle** title, GUID* guid) = 0;
  virtual HRESULT NewFirstPlayImageTitle4(IKXImageTitle** title, GUID* guid) = 0;
  virtual HRESULT NewImageTitle4(IKXImageTitle** title, GUID* guid) = 0;
  virtual HRESULT NewFirstPlayVideoTitle3(IKXVideoTitle** title, GUID* guid) = 0;
  virtual HRESULT NewVideoTitle3(IKXVideoTitle** title, GUID* guid) = 0;
  virtual HRESULT NewMenu2(IKXMenu** menu, GUID* guid) = 0;
  virtual HRESULT NewPlayList2(IKXPlayList** list, const GUID* menu, const GUID* button, GUID* guid) = 0;

 protected:
  ~IKXContentCenterEdit() = default;
};

}  // namespace discplan
