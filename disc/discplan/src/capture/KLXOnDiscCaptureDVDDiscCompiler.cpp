/*
 * Serves one recordable disc from opening through recording to the final compile. Open creates the
 * reader, the authoring interface and the project, and may import the disc's programmes. Recording
 * then goes through Prepare, NewSequenceWriter and RecordingFinished, which turns the current
 * writer's result into a project title and a list entry. The programme methods present imported
 * programmes and finished recordings as one list numbered from 0, disc programmes first. The
 * import and the recordings fill the same placement table, which Compile gives to the core before
 * the project is compiled.
 */
#include "capture/KLXOnDiscCaptureDVDDiscCompiler.h"

#include <cstring>

#include "Titles.h"
#include "capture/CaptureCompile.h"
#include "discplan/DiscplanIds.h"
#include "kdvdrec/area/DiscReader.h"
#include "platform/ComDual.h"
#include "read/TitleCopy.h"

namespace discplan {

namespace {

// The disc path and the work folder are held in 258-character fields.
constexpr size_t kFolderChars = 257;

// Null is accepted, so an object whose Open stopped halfway can be torn down the same way as a
// complete one.
template <class T>
void ReleaseAndClear(T*& p) {
  if (p != nullptr) p->Release();
  p = nullptr;
}

}  // namespace

KLXOnDiscCaptureDVDDiscCompiler::~KLXOnDiscCaptureDVDDiscCompiler() {
  // writers_ holds the one reference per writer that this class owns; current_ and the recording
  // entries point at the same writers without a reference, so they must not be used after this
  // loop.
  for (auto* w : writers_) w->Release();
  ReleaseAndClear(direct_);
  ReleaseAndClear(authoring_);
  ReleaseAndClear(project_);
  ReleaseAndClear(reader_);
}

// Each cast selects the base whose method table the caller expects; with several interface bases
// these addresses can differ, so a plain `this` would not do. Both capture disc IDs share one
// interface pointer, and an unknown ID gives null.
void* KLXOnDiscCaptureDVDDiscCompiler::Lookup(REFIID riid, bool&) {
  if (IsEqualIID(riid, IID_IKLXCaptureDisc) || IsEqualIID(riid, IID_IKLXCaptureDisc2)) {
    return static_cast<IKLXCaptureDisc*>(this);
  }
  if (IsEqualIID(riid, IID_IKLXCaptureRecording)) return static_cast<IKLXCaptureRecording*>(this);
  if (IsEqualIID(riid, IID_IKLXDiscPrograms)) return static_cast<IKLXDiscPrograms*>(this);
  if (IsEqualIID(riid, IID_IKLXOnDiscCaptureDual) || IsEqualIID(riid, platform::IID_IDispatchSlots)) {
    return static_cast<IKXDual*>(this);
  }
  return nullptr;
}

// ---- disc ----------------------------------------------------------------------

HRESULT KLXOnDiscCaptureDVDDiscCompiler::GetPrograms(IKLXDiscPrograms** programs) {
  // The pointer handed out is this object itself, with no reference added.
  if (programs == nullptr) return E_POINTER;
  *programs = this;
  return S_OK;
}

HRESULT KLXOnDiscCaptureDVDDiscCompiler::OpenDisc(const char* path, const char* workFolder, DWORD flags,
                                                  DWORD value) {
  return Record(Open(path, workFolder, flags, value));
}

HRESULT KLXOnDiscCaptureDVDDiscCompiler::Open(const char* path, const char* workFolder, DWORD flags, DWORD value) {
  if (path == nullptr || workFolder == nullptr) return E_FAIL;
  // A length of 257 passes and 258 is refused, which leaves the last character of the field for
  // the terminating zero.
  if (std::strlen(path) > kFolderChars || std::strlen(workFolder) > kFolderChars) return E_INVALIDARG;
  // One object serves one disc.
  if (reader_ != nullptr) return E_UNEXPECTED;
  // The folder and value are kept because later steps need them: PrepareDirectRecording passes on
  // the folder, and Finish takes the default audio language from the value.
  workFolder_ = workFolder;
  openValue_ = value;
  // The reader is stored even when opening the disc fails, so after such a failure a further Open
  // on this object answers E_UNEXPECTED. If no reader could be made, reader_ stays null and Open
  // may be tried again.
  HRESULT hr = OpenRecordableDisc(readerFactory_, path, &reader_);
  if (FAILED(hr)) return hr;
  discPath_ = path;

  IUnknown* query = nullptr;
  if (FAILED(hr = reader_->GetDiscQueryBase(&query))) return hr;
  if (query == nullptr) return E_NOINTERFACE;
  // The pointer is cast, not queried, so this relies on GetDiscQueryBase answering with the
  // IKdvdDiscQuery base itself.
  query_ = static_cast<kdvdrec::IKdvdDiscQuery*>(query);
  void* p = nullptr;
  if (FAILED(query_->QueryInterface(kdvdrec::IKdvdAuthoring::BaseIid(), &p)) || p == nullptr) return E_NOINTERFACE;
  authoring_ = static_cast<kdvdrec::IKdvdAuthoring*>(p);
  // Authoring has to begin before the import, which already registers titles through this
  // interface.
  if (FAILED(hr = authoring_->BeginAuthoring())) return hr;

  if (FAILED(hr = NewCaptureProject(value, &project_))) return hr;

  if ((flags & kOpenImportPrograms) == 0) return S_OK;
  // Set before the import runs, because it also decides the numbering: while it is true,
  // DiscPrograms reports the disc's count and recordings are numbered after it.
  imported_ = true;
  DWORD programs = 0;
  if (FAILED(hr = query_->GetProgramCount(&programs))) return hr;
  DiscImportOptions options;
  options.programCount = static_cast<LONG>(programs);
  options.firstPlay = (flags & kOpenFirstPlayProgram) != 0;
  // A programme the reader has no title for is left out instead of failing the whole open.
  options.skipMissing = true;
  options.placement = &placement_;
  return ImportDiscPrograms(reader_, project_, authoring_, options);
}

// The unnamed content argument is ignored; what gets compiled is the project kept since Open. A
// failure in placing the recordings is handed to CompileCaptureProject, which returns it without
// compiling.
HRESULT KLXOnDiscCaptureDVDDiscCompiler::Compile(DWORD mode, LPCSTR discFolder, IKXContent*,
                                                 burnhub::ICallBack* callback, DWORD updateFlags, LPCSTR volumeLabel,
                                                 LPCSTR tempFolder, IExtraFilesCallBack* imageHook, DWORD flags,
                                                 DWORD menuOption, IKLXDvdCompileLog* log) {
  if (project_ == nullptr || authoring_ == nullptr) return Record(E_FAIL);
  // The recordings are placed on the disc before the project is compiled.
  const HRESULT placed = core_.SetUpRecordings(authoring_, placement_.setCount, placement_.titlesPerSet.data(),
                                               placement_.chapters, static_cast<DWORD>(recordings_.size()));
  return Record(CompileCaptureProject(core_, project_, placed, mode, discFolder, callback, updateFlags, volumeLabel,
                                      tempFolder, imageHook, flags, menuOption, log));
}

HRESULT KLXOnDiscCaptureDVDDiscCompiler::GetDiscQuery(IUnknown** query) {
  if (query == nullptr) return E_POINTER;
  *query = query_;
  return S_OK;
}

// ---- recording -----------------------------------------------------------------

HRESULT KLXOnDiscCaptureDVDDiscCompiler::GetRecordingResult(IUnknown** result) {
  // Nothing recorded yet gives E_NOINTERFACE, while a writer still at work gives
  // KLX_E_NOT_FINISHED, so a caller can tell the two apart. On success the caller owns the
  // reference that QueryInterface added.
  if (result == nullptr) return E_POINTER;
  *result = nullptr;
  if (current_ == nullptr) return E_NOINTERFACE;
  if (!currentFinished_) return KLX_E_NOT_FINISHED;
  return current_->QueryInterface(kdvdrec::IKdsDvdSeqResult::Iid2(), reinterpret_cast<void**>(result));
}

HRESULT KLXOnDiscCaptureDVDDiscCompiler::Prepare(DWORD flags, burnhub::ICallBack* callback) {
  // A disc already prepared is left alone, and the new flags and callback are not looked at.
  if (direct_ != nullptr) return Record(S_OK);
  return PrepareDirectRecording(flags, callback, nullptr);
}

// Prepares the disc once. Later calls reuse direct_ and only hand it out again, so the flags and
// the progress callback of the first successful call are the ones that count. The pointer in
// `direct` carries no added reference; this object keeps the one it has until its destructor runs.
HRESULT KLXOnDiscCaptureDVDDiscCompiler::PrepareDirectRecording(DWORD flags, burnhub::ICallBack* callback,
                                                                IUnknown** direct) {
  if (authoring_ == nullptr) return Record(E_FAIL);
  if (direct_ == nullptr) {
    IUnknown* made = nullptr;
    burnhub::IKdvdProgress* progress = callback != nullptr ? callback->GetIKdvdProg() : nullptr;
    const HRESULT hr = authoring_->PrepareDiscForDirectRecording(flags, workFolder_.c_str(), progress, &made);
    if (FAILED(hr)) return Record(hr);
    if (made == nullptr) return Record(E_NOINTERFACE);
    direct_ = static_cast<kdvdrec::IKdvdDirectRecording*>(made);
  }
  if (direct != nullptr) *direct = direct_;
  return Record(S_OK);
}

// Needs a prepared disc. It asks for the largest free area and creates the writer in that area, by
// index. The new writer replaces current_, and from then on RecordingFinished accepts only this
// one; earlier writers stay alive in writers_ because finished recordings still read their results
// from them.
HRESULT KLXOnDiscCaptureDVDDiscCompiler::NewSequenceWriter(kdvdrec::IKdsDvdSeqWriter** writer) {
  if (direct_ == nullptr) return Record(E_FAIL);
  std::int32_t index = -1;
  std::uint32_t sectors = 0;
  HRESULT hr = direct_->GetLargestFreeArea(&index, &sectors);
  kdvdrec::IKdsDvdSeqWriter* made = nullptr;
  if (SUCCEEDED(hr)) hr = direct_->CreateSequenceWriter(index, &made);
  if (FAILED(hr)) return Record(hr);
  if (made == nullptr) return Record(E_FAIL);
  writers_.push_back(made);  // the creation's reference
  current_ = made;
  currentFinished_ = false;
  // The caller borrows the pointer; the creation's reference stays with writers_.
  if (writer != nullptr) *writer = made;
  return Record(S_OK);
}

HRESULT KLXOnDiscCaptureDVDDiscCompiler::RecordingFinished(IUnknown* writer, DWORD,
                                                           const kdvdrec::KdvdCaptureRecord* record) {
  return Record(Finish(writer, record));
}

// Turns the current writer's result into a title. The recorder assigns set and number first, then
// the project gets an on-disc title with chapters and those two settings, then the placement table
// is updated, and last the recording joins the list.
HRESULT KLXOnDiscCaptureDVDDiscCompiler::Finish(IUnknown* writer, const kdvdrec::KdvdCaptureRecord* record) {
  // The comparison is by address, so the caller must pass the writer as handed out by
  // NewSequenceWriter.
  if (current_ == nullptr || writer != static_cast<IUnknown*>(current_)) return E_FAIL;
  // From here the result getters answer for this writer, even if a later step of this method
  // fails.
  currentFinished_ = true;
  kdvdrec::IKdsDvdSeqTitle* title = nullptr;
  kdvdrec::IKdsDvdSeqResult* result = nullptr;
  writer->QueryInterface(kdvdrec::IKdsDvdSeqTitle::Iid(), reinterpret_cast<void**>(&title));
  current_->QueryInterface(kdvdrec::IKdsDvdSeqResult::Iid(), reinterpret_cast<void**>(&result));
  HRESULT hr = title != nullptr && result != nullptr ? S_OK : E_NOINTERFACE;
  // Without the caller's record the title takes the language given at open.
  kdvdrec::KdvdCaptureRecord own{};
  // The low 16 bits of the open value are used: 0x12345 would give 0x2345.
  own.audioLanguage = static_cast<std::uint16_t>(openValue_ & 0xFFFF);
  const kdvdrec::KdvdCaptureRecord* capture = record != nullptr ? record : &own;
  std::int32_t set = 0, number = 0;
  if (SUCCEEDED(hr)) hr = title->AddRecordedTitle(capture, &set, &number);
  IKXOnDiscTitle* made = nullptr;
  if (SUCCEEDED(hr) && project_ != nullptr) project_->NewOnDiscTitle(&made, nullptr);
  if (SUCCEEDED(hr) && made != nullptr) {
    kdvdrec::SeqSummary summary{};
    hr = result->GetSummary(&summary);
    const std::int32_t k = summary.lastProgram;
    auto* add = AskRaw<IKXChapterAdd>(made, IID_IKXChapterAdd);
    if (SUCCEEDED(hr) && add == nullptr) hr = E_NOINTERFACE;
    // A summary with lastProgram 3 gives three chapters, at the sector offsets of programs 1, 2
    // and 3. With 0 or 100 the other branch adds a single chapter at 0.
    if (SUCCEEDED(hr) && k >= 1 && k <= 99) {
      for (std::int32_t j = 1; SUCCEEDED(hr) && j <= k; ++j) {
        kdvdrec::SeqProgramRecord program{};
        hr = result->GetProgram(j, &program);
        if (SUCCEEDED(hr)) hr = add->AddChapterEx(program.sectorOffset, program.zero1, kChapterVisible, nullptr);
      }
    } else if (SUCCEEDED(hr)) {
      // A recording without a usable program list plays as one chapter
      // from its start.
      hr = add->AddChapterEx(0, 0, kChapterVisible, nullptr);
    }
    // The title must carry the same set and number as the placement table, since both describe
    // where the recorder put it.
    if (SUCCEEDED(hr)) {
      IKXTitle* settings = AskRaw<IKXTitle>(made, IID_IKXContentItem2);
      if (settings == nullptr) {
        hr = E_NOINTERFACE;
      } else {
        settings->SetA(set);
        settings->SetB(number);
        settings->Release();
        hr = placement_.Add(set, number, k > 0 ? k : 1);
      }
    }
    made->Release();
  }
  if (title != nullptr) title->Release();
  if (result != nullptr) result->Release();
  // Leaving here keeps a failed recording out of recordings_, so it takes no number in the
  // programme list.
  if (FAILED(hr)) return hr;

  Recording entry;
  entry.writer = current_;
  if (record != nullptr && record->extra != nullptr) {
    // The extra data's words are 32 bits wide here, too narrow for the
    // address of a name text: a recording's title gets no name from it.
    const kdvdrec::KdvdExtraData& extra = *record->extra;
    entry.nameCode = extra.words[1];
    entry.g = static_cast<LONG>(extra.words[4]);
    if (extra.date != nullptr) {
      entry.hasDate = true;
      // The date is copied by value, so the entry does not depend on the caller's record after
      // this call.
      entry.date = *extra.date;
    }
  }
  recordings_.push_back(entry);
  return S_OK;
}

// Gives the result interface of a finished writer, with a reference the caller must release. The
// interface is asked for before the finished state is checked, so a writer that lacks it answers
// E_NOINTERFACE even while unfinished. On failure *result is null, which is why the callers test
// it before releasing.
HRESULT KLXOnDiscCaptureDVDDiscCompiler::ResultOf(kdvdrec::IKdsDvdSeqWriter* writer, bool finished,
                                                  kdvdrec::IKdsDvdSeqResult** result) const {
  *result = nullptr;
  if (writer == nullptr) return E_NOINTERFACE;
  if (FAILED(writer->QueryInterface(kdvdrec::IKdsDvdSeqResult::Iid(), reinterpret_cast<void**>(result))) ||
      *result == nullptr) {
    *result = nullptr;
    return E_NOINTERFACE;
  }
  if (!finished) {
    (*result)->Release();
    *result = nullptr;
    return KLX_E_NOT_FINISHED;
  }
  return S_OK;
}

HRESULT KLXOnDiscCaptureDVDDiscCompiler::GetSummary(kdvdrec::SeqSummary* summary) {
  kdvdrec::IKdsDvdSeqResult* result = nullptr;
  HRESULT hr = ResultOf(current_, currentFinished_, &result);
  // A null summary is allowed and turns the call into a plain check that a finished recording
  // exists.
  if (SUCCEEDED(hr) && summary != nullptr) hr = result->GetSummary(summary);
  if (result != nullptr) result->Release();
  return Record(hr);
}

HRESULT KLXOnDiscCaptureDVDDiscCompiler::GetMediaInfo(LONG value, kdvdrec::MediaInfo* info) {
  kdvdrec::IKdsDvdSeqResult* result = nullptr;
  HRESULT hr = ResultOf(current_, currentFinished_, &result);
  if (SUCCEEDED(hr) && info != nullptr) hr = result->GetMediaInfo(value, info);
  if (result != nullptr) result->Release();
  return Record(hr);
}

HRESULT KLXOnDiscCaptureDVDDiscCompiler::GetChapter(LONG m, IKXChapter** chapter) {
  kdvdrec::IKdsDvdSeqResult* result = nullptr;
  HRESULT hr = ResultOf(current_, currentFinished_, &result);
  if (SUCCEEDED(hr)) hr = ChapterOf(result, m, chapter);
  if (result != nullptr) result->Release();
  return Record(hr);
}

HRESULT KLXOnDiscCaptureDVDDiscCompiler::GetTitleStream(IUnknown** stream) {
  kdvdrec::IKdsDvdSeqResult* result = nullptr;
  HRESULT hr = ResultOf(current_, currentFinished_, &result);
  // The state of the recording is checked first, so a null `stream` is reported as E_POINTER only
  // once there is a finished result.
  if (SUCCEEDED(hr)) hr = stream != nullptr ? result->CreateStream(stream) : E_POINTER;
  if (result != nullptr) result->Release();
  return Record(hr);
}

HRESULT KLXOnDiscCaptureDVDDiscCompiler::GetProject(IKXContentCenterEdit** project) {
  // Tells a caller that the disc was not opened before looking at the argument. The project is
  // handed out without an added reference.
  if (authoring_ == nullptr) return Record(E_FAIL);
  if (project == nullptr) return Record(E_POINTER);
  *project = project_;
  return Record(S_OK);
}

// Builds a free-standing chapter object from one program of a recording. With lastProgram 5, m may
// be 1 to 5, and 0 or 6 gives E_FAIL. On success the caller owns the one reference; on failure
// *out stays null.
HRESULT KLXOnDiscCaptureDVDDiscCompiler::ChapterOf(kdvdrec::IKdsDvdSeqResult* result, LONG m, IKXChapter** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  kdvdrec::SeqSummary summary{};
  HRESULT hr = result->GetSummary(&summary);
  if (FAILED(hr)) return hr;
  if (m < 1 || m > summary.lastProgram) return E_FAIL;
  kdvdrec::SeqProgramRecord program{};
  if (FAILED(hr = result->GetProgram(m, &program))) return hr;
  std::vector<char> name;
  // The first read, without a buffer, only told the name's length. The second one supplies a
  // zero-filled buffer with one byte more, so the strlen below finds an end even if the name fills
  // its whole length.
  if (program.nameLength > 0) {
    name.assign(static_cast<size_t>(program.nameLength) + 1, 0);
    kdvdrec::SeqProgramRecord again{};
    again.name = name.data();
    again.nameLength = program.nameLength;
    if (FAILED(hr = result->GetProgram(m, &again))) return hr;
    program = again;
  }
  auto* chapter = new (std::nothrow) KXChapter(false, program.sectorOffset, kChapterVisible);
  if (chapter == nullptr) return E_OUTOFMEMORY;
  chapter->AddRef();
  chapter->SetW(program.zero1);
  // The length is counted up to the first zero byte, so a name that starts with one leaves the
  // chapter unnamed.
  if (!name.empty()) {
    const LONG length = static_cast<LONG>(std::strlen(name.data()));
    if (length > 0) {
      hr = chapter->SetNameEx(reinterpret_cast<const BYTE*>(name.data()), length,
                              static_cast<DWORD>(program.value));
    }
  }
  if (FAILED(hr)) {
    chapter->Release();
    return hr;
  }
  *out = chapter;
  return S_OK;
}

// ---- programmes ----------------------------------------------------------------

HRESULT KLXOnDiscCaptureDVDDiscCompiler::DiscPrograms(LONG* count) const {
  *count = 0;
  // Without an import the disc's own programmes are not part of the list, and recordings start at
  // number 0.
  if (!imported_) return S_OK;
  if (query_ == nullptr) return E_NOINTERFACE;
  DWORD n = 0;
  const HRESULT hr = query_->GetProgramCount(&n);
  if (SUCCEEDED(hr)) *count = static_cast<LONG>(n);
  return hr;
}

// Maps a list number to a recording. With 3 disc programmes and 2 recordings, n = 3 and 4 give
// entries 0 and 1, while 2 and 5 are refused. The pointer leads into recordings_, so it must not
// be kept across the next finished recording, which may move the entries.
HRESULT KLXOnDiscCaptureDVDDiscCompiler::RecordingAt(LONG n, const Recording** recording) const {
  LONG d = 0;
  if (HRESULT hr = DiscPrograms(&d); FAILED(hr)) return hr;
  const LONG r = n - d;
  if (r < 0 || r >= static_cast<LONG>(recordings_.size())) return E_INVALIDARG;
  *recording = &recordings_[static_cast<size_t>(r)];
  return S_OK;
}

HRESULT KLXOnDiscCaptureDVDDiscCompiler::GetCount(LONG* count) {
  if (count == nullptr) return S_OK;
  LONG d = 0;
  // The return value stays S_OK when the disc's count cannot be read; *count then keeps what the
  // caller had in it.
  if (FAILED(DiscPrograms(&d))) return S_OK;
  *count = d + static_cast<LONG>(recordings_.size());
  return S_OK;
}

HRESULT KLXOnDiscCaptureDVDDiscCompiler::OpenStream(LONG n, IUnknown** stream) {
  LONG d = 0;
  if (HRESULT hr = DiscPrograms(&d); FAILED(hr)) return hr;
  if (n >= 0 && n < d) return reader_->OpenTitleStream(n, stream);
  const Recording* recording = nullptr;
  kdvdrec::IKdsDvdSeqResult* result = nullptr;
  HRESULT hr = RecordingAt(n, &recording);
  // Finished is passed as true because only Finish adds entries, and it does so after the writer
  // was reported finished.
  if (SUCCEEDED(hr)) hr = ResultOf(recording->writer, true, &result);
  if (SUCCEEDED(hr)) hr = stream != nullptr ? result->CreateStream(stream) : E_POINTER;
  if (result != nullptr) result->Release();
  return hr;
}

HRESULT KLXOnDiscCaptureDVDDiscCompiler::GetAttributes(LONG n, void* record) {
  LONG d = 0;
  if (HRESULT hr = DiscPrograms(&d); FAILED(hr)) return hr;
  // The type behind `record` depends on the number: a disc programme is filled in by the reader's
  // GetTitleInfo, a recording as a SeqSummary. The caller has to know which range n falls in and
  // supply the matching structure.
  if (n >= 0 && n < d) return reader_->GetTitleInfo(n, record);
  const Recording* recording = nullptr;
  kdvdrec::IKdsDvdSeqResult* result = nullptr;
  HRESULT hr = RecordingAt(n, &recording);
  if (SUCCEEDED(hr)) hr = ResultOf(recording->writer, true, &result);
  if (SUCCEEDED(hr)) hr = record != nullptr ? result->GetSummary(static_cast<kdvdrec::SeqSummary*>(record)) : E_POINTER;
  if (result != nullptr) result->Release();
  return hr;
}

// Builds a title object that belongs to no project, just to carry the recording's information; the
// caller owns its one reference.
HRESULT KLXOnDiscCaptureDVDDiscCompiler::TitleOf(const Recording& recording, IKXTitleInfo** out) const {
  auto* title = new (std::nothrow) KXOnDiscTitle;
  if (title == nullptr) return E_OUTOFMEMORY;
  title->AddRef();
  IKXTitleInfoEdit* edit = title;
  HRESULT hr = edit->SetJ(static_cast<BYTE>(recording.flag & 1));
  if (SUCCEEDED(hr)) hr = edit->SetG(recording.g);
  if (SUCCEEDED(hr)) hr = edit->SetH(recording.h);
  if (SUCCEEDED(hr)) {
    WORD stamp[10] = {};
    if (recording.hasDate) {
      const kdvdrec::KdvdDateRecord& d = recording.date;
      // The weekday stands before the day, the eighth word is 0, and the last two hold the zone
      // minutes and the daylight value. Without a date the stamp is set to all zeros.
      const WORD values[10] = {d.year, d.month, d.weekday, d.day, d.hour, d.minute, d.second, 0,
                               static_cast<WORD>(d.zoneMinutes), static_cast<WORD>(d.daylight)};
      std::memcpy(stamp, values, sizeof stamp);
    }
    edit->SetInfoTimeStamp(stamp);
  }
  if (SUCCEEDED(hr) && !recording.name.empty()) {
    hr = edit->SetInfoName(reinterpret_cast<const BYTE*>(recording.name.data()),
                           static_cast<LONG>(recording.name.size()), recording.nameCode);
  }
  if (FAILED(hr)) {
    title->Release();
    return hr;
  }
  *out = static_cast<IKXTitleInfo*>(title);
  return S_OK;
}

HRESULT KLXOnDiscCaptureDVDDiscCompiler::GetTitleInfo(LONG n, IKXTitleInfo** title) {
  if (title == nullptr) return E_POINTER;
  *title = nullptr;
  LONG d = 0;
  if (HRESULT hr = DiscPrograms(&d); FAILED(hr)) return hr;
  if (n >= 0 && n < d) return reader_->GetTitle(n, title);
  const Recording* recording = nullptr;
  const HRESULT hr = RecordingAt(n, &recording);
  return SUCCEEDED(hr) ? TitleOf(*recording, title) : hr;
}

HRESULT KLXOnDiscCaptureDVDDiscCompiler::SaveToFile(LONG n, const char* path, IKLXCopyProgress* progress) {
  IUnknown* stream = nullptr;
  const HRESULT opened = OpenStream(n, &stream);
  // The outcome of opening is passed on instead of being returned here, so the copy function gives
  // the answer for a failed open too.
  const HRESULT hr = CopyTitleStreamToFile(opened, stream, path, progress);
  if (stream != nullptr) stream->Release();
  return hr;
}

// Meant for two calls: first with a null `order` for the count, then with a buffer of at least
// that many bytes, as no size is passed along to check.
HRESULT KLXOnDiscCaptureDVDDiscCompiler::GetOrder(LONG* count, BYTE* order) {
  if (count != nullptr) {
    if (HRESULT hr = GetCount(count); FAILED(hr)) return hr;
  }
  if (order == nullptr) return S_OK;
  LONG d = 0;
  if (imported_) {
    if (reader_ == nullptr) return E_NOINTERFACE;
    if (HRESULT hr = reader_->GetTitleOrder(nullptr, order); FAILED(hr)) return hr;
    if (HRESULT hr = DiscPrograms(&d); FAILED(hr)) return hr;
  }
  for (size_t i = 0; i < recordings_.size(); ++i) {
    // Recordings follow the disc's own order in the sequence they were finished. With 3 disc
    // programmes and 2 recordings, order[3] becomes 3 and order[4] becomes 4. Entries are single
    // bytes, so numbers must stay below 256.
    order[static_cast<size_t>(d) + i] = static_cast<BYTE>(static_cast<size_t>(d) + i);
  }
  return S_OK;
}

HRESULT KLXOnDiscCaptureDVDDiscCompiler::GetChapter(LONG n, LONG m, IKXChapter** chapter) {
  LONG d = 0;
  if (HRESULT hr = DiscPrograms(&d); FAILED(hr)) return hr;
  // n counts from 0 over the whole list, whereas for a recording m counts from 1, as ChapterOf
  // requires.
  if (n >= 0 && n < d) return reader_->GetChapter(n, m, chapter);
  const Recording* recording = nullptr;
  kdvdrec::IKdsDvdSeqResult* result = nullptr;
  HRESULT hr = RecordingAt(n, &recording);
  if (SUCCEEDED(hr)) hr = ResultOf(recording->writer, true, &result);
  if (SUCCEEDED(hr)) hr = ChapterOf(result, m, chapter);
  if (result != nullptr) result->Release();
  return Record(hr);
}

}  // namespace discplan
