/*
 * Gives COM callers one object for reading a disc and for authoring onto it. Opening a disc
 * creates the reader that answers the queries, and BeginAuthoring then creates a context on that
 * reader which collects titles, menus and commands until the update calls write them. Most methods
 * only check that the reader or context exists, adapt the argument types and pass the call on. The
 * context borrows the reader, so it is always dropped first, and closing or reopening the disc
 * discards whatever was registered.
 */
#include "kdvdrec/recorder/KdvdRecorder.h"

#include <new>

#include "kdvdrec/media/KdvdResult.h"
#include "kdvdrec/recorder/RecorderResult.h"
#include "kdvdrec/recorder/TitleBuilders.h"

namespace kdvdrec {

constexpr DWORD kMaxValue = 1439;

// The drive lookup is kept for later and handed to each reader that OpenWith makes.
KdvdRecorder::KdvdRecorder(platform::ServerLock* lock, IDiscDriveLookup* drives)
    : ComObject(lock), m_drives(drives) {}

KdvdRecorder::~KdvdRecorder() { CloseDisc(); }

// Each interface is reached through its own cast, since the two base parts of the object have
// different addresses. Other identifiers go to the base class, which returns before the AddRef
// below, so that line counts only the two answers given here.
HRESULT KdvdRecorder::QueryInterface(REFIID riid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  if (IsEqualIID(riid, IKdvdDiscQuery::BaseIid())) {
    *ppv = static_cast<IKdvdDiscQuery*>(this);
  } else if (IsEqualIID(riid, IKdvdAuthoring::BaseIid())) {
    *ppv = static_cast<IKdvdAuthoring*>(this);
  } else {
    return ComObject::QueryInterface(riid, ppv);
  }
  AddRef();
  return S_OK;
}

// ------------------------------------------------------------ disc access

template <class Open>
HRESULT KdvdRecorder::OpenWith(Open open) {
  // The old disc is closed before the new one is tried. After a failed open the recorder has no
  // disc at all, and the authoring context is gone as well.
  CloseDisc();
  auto disc = std::unique_ptr<CDiscReader>(new (std::nothrow) CDiscReader(m_drives));
  if (disc == nullptr) return E_OUTOFMEMORY;
  const HRESULT hr = open(*disc);
  // A disc that did not open is not kept: queries and authoring then
  // report that no disc is open.
  if (SUCCEEDED(hr)) m_disc = std::move(disc);
  return hr;
}

// The two open calls differ only in the character type of the folder, and the rest of the sequence
// is shared in OpenWith. A null folder is refused before the current disc is closed.
HRESULT KdvdRecorder::OpenDisc(LPCSTR folder) {
  if (folder == nullptr) return E_POINTER;
  return OpenWith([folder](CDiscReader& disc) { return disc.Open(folder); });
}

HRESULT KdvdRecorder::OpenDiscW(LPCWSTR folder) {
  if (folder == nullptr) return E_POINTER;
  return OpenWith([folder](CDiscReader& disc) { return disc.OpenW(folder); });
}

// The order matters: the context holds a plain pointer to the reader, so it has to go first.
// Closing with nothing open succeeds too.
HRESULT KdvdRecorder::CloseDisc() {
  m_context.reset();
  m_disc.reset();
  return S_OK;
}

// ------------------------------------------------------------ disc queries

#define KDVD_NEED_DISC() \
  if (m_disc == nullptr) return KDVD_E_NOTOPEN

// As in the other queries, the disc is checked before the arguments, so a null pointer without a
// disc reports that none is open.
HRESULT KdvdRecorder::GetDiscStatus(DWORD* status) {
  KDVD_NEED_DISC();
  if (status == nullptr) return E_POINTER;
  *status = m_disc->Status();
  return S_OK;
}

// The record is untyped in the interface, and the cast fixes its layout: the caller must pass
// memory laid out as a DiscSpaceRecord. The same holds for the records of the queries below.
HRESULT KdvdRecorder::GetDiscSpace(void* record) {
  KDVD_NEED_DISC();
  return m_disc->GetDiscSpace(static_cast<DiscSpaceRecord*>(record));
}

// The cast relies on DWORD having the size of std::uint32_t, as do the other counts and offsets
// passed to the reader.
HRESULT KdvdRecorder::GetManagerBlock1(BYTE* buffer, DWORD length, DWORD* copied) {
  KDVD_NEED_DISC();
  return m_disc->GetManagerBlock(1, buffer, length, reinterpret_cast<std::uint32_t*>(copied));
}

HRESULT KdvdRecorder::GetManagerBlock2(BYTE* buffer, DWORD length, DWORD* copied) {
  KDVD_NEED_DISC();
  return m_disc->GetManagerBlock(2, buffer, length, reinterpret_cast<std::uint32_t*>(copied));
}

HRESULT KdvdRecorder::GetProgramCount(DWORD* count) {
  KDVD_NEED_DISC();
  if (count == nullptr) return E_POINTER;
  *count = static_cast<DWORD>(m_disc->ProgramCount());
  return S_OK;
}

namespace {
// A programme index the disc lists, as the reader takes it.
bool ProgramIndex(const CDiscReader& disc, DWORD program, int* index) {
  // Indexes start at 0, so 3 programmes allow 0 to 2. The test is made on the unsigned value,
  // which refuses 0xFFFFFFFF before it could turn into a negative int.
  if (program >= static_cast<DWORD>(disc.ProgramCount())) return false;
  *index = static_cast<int>(program);
  return true;
}
}  // namespace

// Declares the variable index in the calling function and may return from it. It can therefore
// stand only once in a scope, and not as the body of an if without braces.
#define KDVD_PROGRAM(program)                                        \
  KDVD_NEED_DISC();                                                  \
  int index = 0;                                                     \
  if (!ProgramIndex(*m_disc, program, &index)) return E_INVALIDARG

HRESULT KdvdRecorder::GetProgramInfo(DWORD program, void* record48) {
  KDVD_PROGRAM(program);
  return m_disc->GetProgramInfo(index, static_cast<DiscProgramInfo*>(record48));
}

HRESULT KdvdRecorder::GetProgramMediaInfo(DWORD program, DWORD value, void* mediaInfo) {
  KDVD_PROGRAM(program);
  return m_disc->GetProgramMediaInfo(index, value, static_cast<MediaInfo*>(mediaInfo));
}

// Only the programme is checked against the disc here, and the entry number goes on to the reader.
HRESULT KdvdRecorder::GetProgramEntry(DWORD program, DWORD entry, void* record48) {
  KDVD_PROGRAM(program);
  return m_disc->GetProgramEntry(index, static_cast<int>(entry), static_cast<DiscChapterRecord*>(record48));
}

// The number names a recording, not a programme, so the programme range is not applied to it.
HRESULT KdvdRecorder::GetRecordInfo(DWORD record, void* record64) {
  KDVD_NEED_DISC();
  return m_disc->GetRecordInfo(static_cast<int>(record), static_cast<DiscRecordingRecord*>(record64));
}

HRESULT KdvdRecorder::GetProgramVobuCount(DWORD program, DWORD* count) {
  KDVD_PROGRAM(program);
  return m_disc->GetProgramVobuCount(index, reinterpret_cast<std::uint32_t*>(count));
}

HRESULT KdvdRecorder::GetProgramVobuOffsets(DWORD program, DWORD first, DWORD maximum, DWORD* offsets,
                                            DWORD* count) {
  KDVD_PROGRAM(program);
  return m_disc->GetProgramVobuOffsets(index, first, maximum, reinterpret_cast<std::uint32_t*>(offsets),
                                       reinterpret_cast<std::uint32_t*>(count));
}

HRESULT KdvdRecorder::CreateProgramStream(DWORD program, IUnknown** stream) {
  KDVD_PROGRAM(program);
  // The stream keeps the recorder, and so the disc, alive while it exists.
  return m_disc->CreateProgramStream(index, static_cast<IKdvdDiscAccess*>(this), stream);
}

HRESULT KdvdRecorder::GetProgramAttributes(DWORD program, void* record280) {
  KDVD_PROGRAM(program);
  return m_disc->GetProgramAttributes(index, static_cast<std::uint8_t*>(record280));
}

HRESULT KdvdRecorder::GetProgramVideoInfo(DWORD program, void* record220) {
  KDVD_PROGRAM(program);
  return m_disc->GetProgramVideoInfo(index, static_cast<std::uint8_t*>(record220));
}

// The count gives the number of frames and goes on as an int together with both arrays.
HRESULT KdvdRecorder::FindProgramFrameVobus(DWORD program, DWORD count, const DWORD* frames, void* records16) {
  KDVD_PROGRAM(program);
  return m_disc->FindProgramFrameVobus(index, static_cast<int>(count), reinterpret_cast<const std::uint32_t*>(frames),
                                       static_cast<DiscFrameVobu*>(records16));
}

// ------------------------------------------------------------ authoring

#define KDVD_NEED_CONTEXT() \
  if (m_context == nullptr) return KDVD_E_NOTOPEN

// Starts authoring afresh. Titles, menus and settings registered earlier are lost, even if the new
// context cannot be allocated.
HRESULT KdvdRecorder::BeginAuthoring() {
  KDVD_NEED_DISC();
  // Dropping the old context first also lets its destructor remove its photo work file before a
  // new context could write one under the same path.
  m_context.reset();
  auto context = std::unique_ptr<KdvdAuthoringContext>(new (std::nothrow) KdvdAuthoringContext(m_disc.get()));
  if (context == nullptr) return E_OUTOFMEMORY;
  m_context = std::move(context);
  return S_OK;
}

// Joins a builder's result with the registration. The title comes by reference because callers run
// the builder in the same argument list: the reference is read only in here, when the builder has
// finished, whatever order the arguments are evaluated in.
HRESULT KdvdRecorder::AddBuilt(HRESULT built, std::unique_ptr<KdvdAuthTitle>& title,
                               KdvdAuthoringContext::Placement placement, const char* logSuffix, DWORD* set,
                               DWORD* number) {
  if (FAILED(built)) return built;
  return m_context->AddBuiltTitle(std::move(title), placement, logSuffix, set, number);
}

// Registers a video title in the first set only. If its attributes do not fit that set, the call
// fails with KDVD_E_MEDIA and opens no second one.
HRESULT KdvdRecorder::AddTitle(const KdvdVideoTitleRecord* source) {
  KDVD_NEED_CONTEXT();
  // Asked before building, so no title is built that could not be registered. The other title
  // methods do the same.
  if (HRESULT hr = m_context->CheckTitleAddable(); FAILED(hr)) return hr;
  std::unique_ptr<KdvdAuthTitle> title;
  return AddBuilt(BuildVideoTitle(source, &title), title, KdvdAuthoringContext::Placement::FirstSet, ", AddTitle",
                  nullptr, nullptr);
}

HRESULT KdvdRecorder::AddStillTitle(const KdvdPhotoTitleRecord* source) {
  KDVD_NEED_CONTEXT();
  if (HRESULT hr = m_context->CheckTitleAddable(); FAILED(hr)) return hr;
  std::unique_ptr<KdvdAuthTitle> title;
  return AddBuilt(BuildStillTitle(source, &title), title, KdvdAuthoringContext::Placement::FirstSet,
                  ", AddStillTitle", nullptr, nullptr);
}

// Unlike AddTitle, this may place the title in any set that accepts it or open a new one. The
// one-based set and title numbers it returns are those SetTitleCommands and SetChapterEntryFrames
// expect. Either pointer may be null.
HRESULT KdvdRecorder::AddTitleEx(const KdvdVideoTitleRecord* source, DWORD* set, DWORD* title) {
  KDVD_NEED_CONTEXT();
  if (HRESULT hr = m_context->CheckTitleAddable(); FAILED(hr)) return hr;
  std::unique_ptr<KdvdAuthTitle> built;
  return AddBuilt(BuildVideoTitle(source, &built), built, KdvdAuthoringContext::Placement::FirstThatAccepts, "",
                  set, title);
}

// Still titles follow the same placement rule as AddTitleEx, and only the builder and the log text
// differ.
HRESULT KdvdRecorder::AddStillTitleEx(const KdvdPhotoTitleRecord* source, DWORD* set, DWORD* title) {
  KDVD_NEED_CONTEXT();
  if (HRESULT hr = m_context->CheckTitleAddable(); FAILED(hr)) return hr;
  std::unique_ptr<KdvdAuthTitle> built;
  return AddBuilt(BuildStillTitle(source, &built), built, KdvdAuthoringContext::Placement::FirstThatAccepts,
                  ", still", set, title);
}

// Registers a title that is already on the open disc. The builder needs the reader for this, so
// the context's disc is checked before it is dereferenced.
HRESULT KdvdRecorder::AddOnDiscTitle(const KdvdOnDiscTitleRecord* source, DWORD* set, DWORD* title) {
  KDVD_NEED_CONTEXT();
  if (HRESULT hr = m_context->CheckTitleAddable(); FAILED(hr)) return hr;
  if (m_context->Disc() == nullptr) return KDVD_E_NOTOPEN;
  std::unique_ptr<KdvdAuthTitle> built;
  return AddBuilt(BuildOnDiscTitle(*m_context->Disc(), source, &built), built,
                  KdvdAuthoringContext::Placement::FirstThatAccepts, "", set, title);
}

// Always uses set 1, which is created if no title has made it yet, and does not return the menu
// number.
HRESULT KdvdRecorder::AddVtsMenu(const KdvdMenuRecord* menu) { return AddVtsMenuEx(1, menu, nullptr); }

// Menus do not pass through CheckTitleAddable, so they can still be added after UpdateTitles. The
// menu is built before the set is looked at, and a builder's error therefore wins over a bad set
// number.
HRESULT KdvdRecorder::AddVtsMenuEx(DWORD set, const KdvdMenuRecord* menu, DWORD* number) {
  KDVD_NEED_CONTEXT();
  std::unique_ptr<KdvdAuthTitle> built;
  if (HRESULT hr = BuildMenu(menu, &built); FAILED(hr)) return hr;
  return m_context->AddBuiltVtsMenu(set, std::move(built), number);
}

// The number returned is the one SetVmgMenuCommands and SetVmgMenuButtonCommand take. A
// commands-only menu made by SetVmgEntryCommands counts in the same sequence.
HRESULT KdvdRecorder::AddVmgMenu(const KdvdMenuRecord* menu, DWORD* number) {
  KDVD_NEED_CONTEXT();
  std::unique_ptr<KdvdAuthTitle> built;
  if (HRESULT hr = BuildMenu(menu, &built); FAILED(hr)) return hr;
  return m_context->AddBuiltVmgMenu(std::move(built), number);
}

HRESULT KdvdRecorder::SetFirstPlayCommands(DWORD count, const KdvdCommand* commands) {
  KDVD_NEED_CONTEXT();
  return m_context->SetFirstPlayCommands(count, commands);
}

// The effect depends on the order of calls: before the first manager menu this creates one,
// afterwards it sets the commands of menu 1.
HRESULT KdvdRecorder::SetVmgEntryCommands(DWORD value, DWORD count, const KdvdCommand* commands) {
  KDVD_NEED_CONTEXT();
  return m_context->SetVmgEntryCommands(value, count, commands);
}

HRESULT KdvdRecorder::SetMenuBindOption(DWORD value, DWORD /*reserved*/) {
  KDVD_NEED_CONTEXT();
  m_context->SetMenuBindOption(value);
  return S_OK;
}

HRESULT KdvdRecorder::Reserved9(DWORD, DWORD) { return KDVD_E_NOTSUPPORTED; }
HRESULT KdvdRecorder::Reserved22(DWORD, DWORD, DWORD) { return KDVD_E_NOTSUPPORTED; }
HRESULT KdvdRecorder::Reserved27(DWORD, DWORD, DWORD) { return KDVD_E_NOTSUPPORTED; }

// Unlike the reserved calls above, this one reports a missing context before it reports that it is
// not supported.
HRESULT KdvdRecorder::Reserved33(DWORD, DWORD, DWORD, DWORD) {
  KDVD_NEED_CONTEXT();
  return KDVD_E_NOTSUPPORTED;
}

// Answers with a constant and needs neither a disc nor a context.
HRESULT KdvdRecorder::GetMaxValue(DWORD* value) {
  if (value == nullptr) return E_POINTER;
  *value = kMaxValue;
  return S_OK;
}

// The array must hold pre + post + cell commands in one run. It may be null only when the sum is
// 0.
HRESULT KdvdRecorder::SetTitleCommands(DWORD set, DWORD title, DWORD pre, DWORD post, DWORD cell,
                                       const KdvdCommand* commands) {
  KDVD_NEED_CONTEXT();
  return m_context->SetTitleCommands(set, title, pre, post, cell, commands);
}

// May be called again after the title update, but then only with the same entry frames.
HRESULT KdvdRecorder::SetChapterEntryFrames(DWORD set, DWORD title, DWORD count, const KdvdChapterEntry* entries) {
  KDVD_NEED_CONTEXT();
  return m_context->SetChapterEntryFrames(set, title, count, entries);
}

HRESULT KdvdRecorder::SetVmgMenuCommands(DWORD menu, DWORD pre, DWORD post, DWORD cell,
                                         const KdvdCommand* commands) {
  KDVD_NEED_CONTEXT();
  return m_context->SetVmgMenuCommands(menu, pre, post, cell, commands);
}

// Buttons are numbered from 1 within the menu, and one command is copied into the button.
HRESULT KdvdRecorder::SetVmgMenuButtonCommand(DWORD menu, DWORD button, const KdvdCommand* command) {
  KDVD_NEED_CONTEXT();
  return m_context->SetVmgMenuButtonCommand(menu, button, command);
}

HRESULT KdvdRecorder::SetVtsMenuCommands(DWORD set, DWORD menu, DWORD pre, DWORD post, DWORD cell,
                                         const KdvdCommand* commands) {
  KDVD_NEED_CONTEXT();
  return m_context->SetVtsMenuCommands(set, menu, pre, post, cell, commands);
}

HRESULT KdvdRecorder::SetVtsMenuButtonCommand(DWORD set, DWORD menu, DWORD button, const KdvdCommand* command) {
  KDVD_NEED_CONTEXT();
  return m_context->SetVtsMenuButtonCommand(set, menu, button, command);
}

HRESULT KdvdRecorder::SetManagerInfo(const KdvdManagerInfoRecord* info) {
  KDVD_NEED_CONTEXT();
  return m_context->SetManagerInfo(info);
}

// Both block calls share one context method, and the first argument tells them apart.
HRESULT KdvdRecorder::SetManagerBlock1(const BYTE* data, DWORD length) {
  KDVD_NEED_CONTEXT();
  return m_context->SetManagerBlock(1, data, length);
}

HRESULT KdvdRecorder::SetManagerBlock2(const BYTE* data, DWORD length) {
  KDVD_NEED_CONTEXT();
  return m_context->SetManagerBlock(2, data, length);
}

HRESULT KdvdRecorder::SetFreeAreaCommands(DWORD count, const KdvdCommand* commands) {
  KDVD_NEED_CONTEXT();
  return m_context->SetFreeAreaCommands(count, commands);
}

// The caller receives a counted reference and has to release it.
HRESULT KdvdRecorder::GetImageRoot(IKdvdFileFolder** folder) {
  KDVD_NEED_CONTEXT();
  return m_context->GetImageRoot(folder);
}

// Gives 1 if the medium can be written at random and 0 otherwise. The reader is used without a
// check of its own because a context exists only while m_disc does.
HRESULT KdvdRecorder::GetDiscVrFlag(DWORD* flag) {
  KDVD_NEED_CONTEXT();
  if (flag == nullptr) return E_POINTER;
  *flag = (m_disc->Drive().mediaFlags & burnhub::kMediaRandomWrite) ? 1 : 0;
  return S_OK;
}

// Updates and completes the titles in one call. Callers that want to record in between use
// PrepareDiscForDirectRecording and CompleteDirectRecording instead.
HRESULT KdvdRecorder::UpdateTitles(DWORD flags, LPCSTR workFolder, DWORD* titleNumbers,
                                   IKdvdProgressSink* progress) {
  KDVD_NEED_CONTEXT();
  return m_context->UpdateTitles(flags, workFolder, titleNumbers, progress);
}

HRESULT KdvdRecorder::UpdateMenus(DWORD flags, LPCSTR volumeLabel, IKdvdProgressSink* progress) {
  KDVD_NEED_CONTEXT();
  return m_context->UpdateMenus(flags, volumeLabel, progress);
}

// On success the caller holds a reference to the title writer's recording interface. The titles
// get their disc numbers only in CompleteDirectRecording.
HRESULT KdvdRecorder::PrepareDiscForDirectRecording(DWORD flags, LPCSTR workFolder, IKdvdProgressSink* progress,
                                                    IUnknown** directRecording) {
  KDVD_NEED_CONTEXT();
  return m_context->PrepareDiscForDirectRecording(flags, workFolder, progress, directRecording);
}

// Needs the writer that the preparing call makes and reports a sequence error without it. The
// array may be null if the numbers are not wanted.
HRESULT KdvdRecorder::CompleteDirectRecording(DWORD* titleNumbers) {
  KDVD_NEED_CONTEXT();
  return m_context->CompleteDirectRecording(titleNumbers);
}

// ------------------------------------------------------------ reserved

HRESULT KdvdRecorder::Reserved3(DWORD) { return KDVD_E_NOTSUPPORTED; }
HRESULT KdvdRecorder::Reserved4(DWORD) { return KDVD_E_NOTSUPPORTED; }

}  // namespace kdvdrec
