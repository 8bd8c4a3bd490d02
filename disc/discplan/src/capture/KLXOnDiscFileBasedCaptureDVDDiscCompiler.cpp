/*
 * Opens a recordable DVD, gathers video files in a project it owns, and answers for disc and file
 * titles under one run of numbers. OpenDisc has to come first: it makes the reader and the project
 * that the other methods work from, and can import the disc's programmes into that project.
 * NewTitle and ConfirmTitle then work as a pair to count the added titles. The per-programme
 * methods pass their number through ProjectTitle, which leads either to the reader or to a project
 * title. Compile hands the project to core_, and its result, like that of OpenDisc, is kept for
 * GetLastResult.
 */
#include "capture/KLXOnDiscFileBasedCaptureDVDDiscCompiler.h"

#include <cstdio>
#include <cstring>

#include "Titles.h"
#include "capture/CaptureCompile.h"
#include "platform/ComDual.h"
#include "read/KXFileStream.h"
#include "read/TitleCopy.h"
#include "platform/RegularFile.h"

namespace discplan {

namespace {

// The disc path and the work folder are held in 258-character fields.
constexpr size_t kFolderChars = 257;

}  // namespace

// Either pointer is still null when OpenDisc never ran or stopped early, hence the checks.
KLXOnDiscFileBasedCaptureDVDDiscCompiler::~KLXOnDiscFileBasedCaptureDVDDiscCompiler() {
  if (project_ != nullptr) project_->Release();
  if (reader_ != nullptr) reader_->Release();
}

// Each cast picks the base that matches the id, because the bases sit at different addresses
// within the object. An unknown id gives null.
void* KLXOnDiscFileBasedCaptureDVDDiscCompiler::Lookup(REFIID riid, bool&) {
  if (IsEqualIID(riid, IID_IKLXFileCaptureDisc)) return static_cast<IKLXFileCaptureDisc*>(this);
  if (IsEqualIID(riid, IID_IKLXFileTitles)) return static_cast<IKLXFileTitles*>(this);
  if (IsEqualIID(riid, IID_IKLXDiscPrograms)) return static_cast<IKLXDiscPrograms*>(this);
  if (IsEqualIID(riid, IID_IKLXOnDiscFileCaptureDual) || IsEqualIID(riid, platform::IID_IDispatchSlots)) {
    return static_cast<IKXDual*>(this);
  }
  return nullptr;
}

// ---- disc ----------------------------------------------------------------------

HRESULT KLXOnDiscFileBasedCaptureDVDDiscCompiler::GetPrograms(IKLXDiscPrograms** programs) {
  // The pointer is this object itself, handed out without an added reference, so the caller must
  // not release it.
  if (programs == nullptr) return E_POINTER;
  *programs = this;
  return S_OK;
}

HRESULT KLXOnDiscFileBasedCaptureDVDDiscCompiler::OpenDisc(const char* path, const char* workFolder, DWORD flags,
                                                           DWORD value) {
  return Record(Open(path, workFolder, flags, value));
}

HRESULT KLXOnDiscFileBasedCaptureDVDDiscCompiler::Open(const char* path, const char* workFolder, DWORD flags,
                                                       DWORD value) {
  if (path == nullptr || workFolder == nullptr) return E_FAIL;
  // A text of 257 characters still passes, leaving room for the terminator; one of 258 gives
  // E_INVALIDARG.
  if (std::strlen(path) > kFolderChars || std::strlen(workFolder) > kFolderChars) return E_INVALIDARG;
  // One object serves one disc.
  if (reader_ != nullptr) return E_UNEXPECTED;
  workFolder_ = workFolder;
  openValue_ = value;
  // Once reader_ is set, a failure in a later step does not clear it, so another OpenDisc on this
  // object gets E_UNEXPECTED.
  HRESULT hr = OpenRecordableDisc(readerFactory_, path, &reader_);
  if (FAILED(hr)) return hr;
  discPath_ = path;
  if (FAILED(hr = NewCaptureProject(value, &project_))) return hr;
  // Without this flag the open ends here with imported_ false, and GetOrder then numbers the
  // confirmed titles from 0.
  if ((flags & kOpenImportPrograms) == 0) return S_OK;
  // Set before the import runs, so it stays true even if the import fails.
  imported_ = true;
  DiscImportOptions options;
  if (FAILED(hr = reader_->GetTitleCount(&options.programCount))) return hr;
  options.firstPlay = (flags & kOpenFirstPlayProgram) != 0;
  options.skipMissing = true;
  // The on-disc core places the disc's titles itself when it compiles.
  return ImportDiscPrograms(reader_, project_, nullptr, options);
}

// The content argument is ignored: what gets compiled is the project made by OpenDisc. Calling
// this before a successful open records E_FAIL as the last result.
HRESULT KLXOnDiscFileBasedCaptureDVDDiscCompiler::Compile(DWORD mode, LPCSTR discFolder, IKXContent*,
                                                          burnhub::ICallBack* callback, DWORD updateFlags,
                                                          LPCSTR volumeLabel, LPCSTR tempFolder,
                                                          IExtraFilesCallBack* imageHook, DWORD flags, DWORD menuOption,
                                                          IKLXDvdCompileLog* log) {
  if (project_ == nullptr) return Record(E_FAIL);
  return Record(CompileCaptureProject(core_, project_, S_OK, mode, discFolder, callback, updateFlags, volumeLabel,
                                      tempFolder, imageHook, flags, menuOption, log));
}

HRESULT KLXOnDiscFileBasedCaptureDVDDiscCompiler::GetDiscQuery(IUnknown** query) {
  if (reader_ == nullptr) return E_NOINTERFACE;
  // A null query is accepted once a reader exists, so the call can serve as a test for an opened
  // disc.
  if (query == nullptr) return S_OK;
  return reader_->GetDiscQueryBase(query);
}

// ---- file titles ---------------------------------------------------------------

HRESULT KLXOnDiscFileBasedCaptureDVDDiscCompiler::NewTitle(IKXVideoTitle** title, DWORD, DWORD) {
  if (project_ == nullptr) return S_OK;
  // The project gets remembered_ to fill with the new title's id, which ConfirmTitle later
  // compares. There is one slot, so a title should be confirmed before the next one is requested.
  return project_->NewVideoTitle2(title, &remembered_);
}

HRESULT KLXOnDiscFileBasedCaptureDVDDiscCompiler::ConfirmTitle(IUnknown* title, DWORD) {
  // A null title skips the count and just drops the remembered id, which abandons the title last
  // requested.
  if (title != nullptr) {
    auto* id = AskRaw<IKXObjectId>(title, IID_IKXObjectId);
    if (id == nullptr) return E_NOINTERFACE;
    const GUID* guid = id->GetGuid();
    // Only the title last made by NewTitle raises the count; any other is accepted with S_OK but
    // not counted. GetOrder relies on this count.
    if (guid != nullptr && IsEqualGUID(*guid, remembered_)) ++confirmed_;
  }
  // Dropped whether or not the id matched, so a confirm ends the pairing. The E_NOINTERFACE exit
  // above leaves the id in place.
  remembered_ = GUID{};
  return S_OK;
}

HRESULT KLXOnDiscFileBasedCaptureDVDDiscCompiler::GetProject(DWORD, IKXContentCenterEdit** project) {
  // The project stays owned by this object; no reference is added for the caller.
  if (project_ == nullptr) return E_NOINTERFACE;
  if (project == nullptr) return E_POINTER;
  *project = project_;
  return S_OK;
}

// ---- programmes ----------------------------------------------------------------

IKXVideoTitle* KLXOnDiscFileBasedCaptureDVDDiscCompiler::PlainVideo(IUnknown* title) {
  void* onDisc = nullptr;
  // The query serves only as a test, so its reference is given back at once. An on-disc title is
  // refused even if it also offers the video interface.
  if (SUCCEEDED(title->QueryInterface(IID_IKXOnDiscTitle, &onDisc)) && onDisc != nullptr) {
    static_cast<IKXOnDiscTitle*>(onDisc)->Release();
    return nullptr;
  }
  void* video = nullptr;
  if (FAILED(title->QueryInterface(IID_IKXVideoTitle, &video)) || video == nullptr) return nullptr;
  // The reference from the query goes to the caller, which must release it.
  return static_cast<IKXVideoTitle*>(video);
}

HRESULT KLXOnDiscFileBasedCaptureDVDDiscCompiler::ProjectTitle(LONG n, IUnknown** title) {
  *title = nullptr;
  if (reader_ == nullptr || project_ == nullptr) return E_FAIL;
  LONG t = 0, d = 0;
  if (HRESULT hr = project_->GetTitleCount(&t); FAILED(hr)) return hr;
  if (HRESULT hr = reader_->GetTitleCount(&d); FAILED(hr)) return hr;
  // With 3 disc programmes and 5 project titles, 0 to 2 return S_OK with a null title, meaning the
  // reader must answer, 3 and 4 are fetched from the project's content, and 5 fails.
  if (n < 0 || n >= t) return E_FAIL;
  if (n < d) return S_OK;
  IKXContent* content = nullptr;
  HRESULT hr = project_->GetContent(&content);
  if (SUCCEEDED(hr)) hr = content->GetTitle(n, title);
  if (content != nullptr) content->Release();
  // A missing title must become an error here, since callers read success with null as a disc
  // programme.
  if (SUCCEEDED(hr) && *title == nullptr) hr = E_FAIL;
  return hr;
}

HRESULT KLXOnDiscFileBasedCaptureDVDDiscCompiler::GetCount(LONG* count) {
  if (project_ == nullptr) return E_NOINTERFACE;
  if (count == nullptr) return S_OK;
  return project_->GetTitleCount(count);
}

HRESULT KLXOnDiscFileBasedCaptureDVDDiscCompiler::OpenStream(LONG n, IUnknown** stream) {
  IUnknown* title = nullptr;
  HRESULT hr = ProjectTitle(n, &title);
  if (FAILED(hr)) return hr;
  if (title == nullptr) return reader_->OpenTitleStream(n, stream);
  if (stream == nullptr) return S_OK;
  IKXVideoTitle* video = PlainVideo(title);
  // This exit and the one for a file that can't be opened return S_OK without touching *stream, so
  // callers should set their pointer to null first, as SaveToFile does.
  if (video == nullptr) return S_OK;
  char path[kPathBytes] = {};
  hr = video->GetFile(path, nullptr, nullptr, nullptr, 0);
  video->Release();
  if (FAILED(hr)) return hr;
  // Opened and closed again merely to find out whether the path can be read as a regular file,
  // before the stream is created.
  if (std::FILE* f = platform::OpenRegularFileStream(path)) {
    std::fclose(f);
  } else {
    return S_OK;
  }
  KXFileStream* file = nullptr;
  if (FAILED(hr = KXFileStream::Create(path, &file))) return hr;
  if (file == nullptr) return E_OUTOFMEMORY;
  *stream = static_cast<kdvdrec::IKdvdTitleStream*>(file);
  return S_OK;
}

HRESULT KLXOnDiscFileBasedCaptureDVDDiscCompiler::GetAttributes(LONG n, void* record) {
  IUnknown* title = nullptr;
  const HRESULT hr = ProjectTitle(n, &title);
  if (FAILED(hr)) return hr;
  if (title == nullptr) return reader_->GetTitleInfo(n, record);
  if (record == nullptr) return S_OK;
  auto* chapters = AskRaw<IKXChapterList>(title, IID_IKXChapterList);
  // The record must have room for six LONGs. For n = 4 and a title with 7 chapters they are 5, 1,
  // 1, 7, 0, 1; a title without a chapter list gives 0 as the fourth.
  const LONG values[6] = {n + 1, 1, 1, chapters != nullptr ? chapters->ChapterCount() : 0, 0, 1};
  std::memcpy(record, values, sizeof values);
  return S_OK;
}

HRESULT KLXOnDiscFileBasedCaptureDVDDiscCompiler::GetTitleInfo(LONG n, IKXTitleInfo** out) {
  IUnknown* title = nullptr;
  HRESULT hr = ProjectTitle(n, &title);
  if (FAILED(hr)) return hr;
  if (title == nullptr) return reader_->GetTitle(n, out);
  if (out == nullptr) return S_OK;
  *out = nullptr;
  IKXVideoTitle* video = PlainVideo(title);
  if (video == nullptr) return S_OK;
  void* p = nullptr;
  hr = video->QueryInterface(IID_IKXTitleInfo, &p);
  video->Release();
  if (FAILED(hr)) return hr;
  auto* from = static_cast<IKXTitleInfo*>(p);
  // The caller gets a separate KXOnDiscTitle filled from the project's title, not the title
  // itself.
  auto* copy = new (std::nothrow) KXOnDiscTitle;
  if (copy == nullptr) {
    from->Release();
    return E_OUTOFMEMORY;
  }
  // Taken before the copy so that the failure path can release the object; on success this
  // reference passes to the caller.
  copy->AddRef();
  hr = CopyTitleInfo(from, copy);
  from->Release();
  if (FAILED(hr)) {
    copy->Release();
    return hr;
  }
  *out = static_cast<IKXTitleInfo*>(copy);
  return S_OK;
}

HRESULT KLXOnDiscFileBasedCaptureDVDDiscCompiler::SaveToFile(LONG n, const char* path, IKLXCopyProgress* progress) {
  IUnknown* stream = nullptr;
  const HRESULT opened = OpenStream(n, &stream);
  // A failed open is passed on too, so the copy routine settles the result in every case.
  const HRESULT hr = CopyTitleStreamToFile(opened, stream, path, progress);
  if (stream != nullptr) stream->Release();
  return hr;
}

HRESULT KLXOnDiscFileBasedCaptureDVDDiscCompiler::GetOrder(LONG* count, BYTE* order) {
  if (count != nullptr) {
    if (HRESULT hr = GetCount(count); FAILED(hr)) return hr;
  }
  // With a null order the call only delivers the count.
  if (order == nullptr) return S_OK;
  LONG d = 0;
  if (imported_) {
    if (reader_ == nullptr) return E_NOINTERFACE;
    if (HRESULT hr = reader_->GetTitleOrder(nullptr, order); FAILED(hr)) return hr;
    if (HRESULT hr = reader_->GetTitleCount(&d); FAILED(hr)) return hr;
  }
  // With 3 imported programmes and 2 confirmed titles, the reader fills the first three entries
  // and this loop sets order[3] = 3 and order[4] = 4. No length is passed, so the caller's buffer
  // must hold them all.
  for (LONG i = 0; i < confirmed_; ++i) order[d + i] = static_cast<BYTE>(d + i);
  return S_OK;
}

HRESULT KLXOnDiscFileBasedCaptureDVDDiscCompiler::GetChapter(LONG n, LONG m, IKXChapter** out) {
  IUnknown* title = nullptr;
  HRESULT hr = ProjectTitle(n, &title);
  if (FAILED(hr)) return hr;
  if (title == nullptr) return reader_->GetChapter(n, m, out);
  if (out == nullptr) return S_OK;
  *out = nullptr;
  auto* chapters = AskRaw<IKXChapterList>(title, IID_IKXChapterList);
  if (chapters == nullptr) return E_NOINTERFACE;
  IKXChapter* source = nullptr;
  if (FAILED(hr = chapters->GetChapter(m, &source))) return hr;
  if (source == nullptr) return E_FAIL;
  LONG frame = 0, value = 0;
  DWORD flags = 0;
  source->GetInfo(&frame, &value, &flags);
  const LONG w = source->GetW();  // the list's chapter, handed out without a reference
  // A new chapter is built from the values read, so the caller owns its own object and the list
  // keeps the source.
  auto* chapter = new (std::nothrow) KXChapter(false, frame, flags);
  if (chapter == nullptr) return E_OUTOFMEMORY;
  chapter->AddRef();
  chapter->SetW(w);
  *out = chapter;
  return S_OK;
}

}  // namespace discplan
