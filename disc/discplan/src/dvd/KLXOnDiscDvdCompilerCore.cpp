/*
 * Writes a project to a disc through the recorder in a fixed order: CompileAndWrite opens the
 * disc, builds, hands over the disc information and the program chains, writes titles, then
 * first-play commands, an optional hook's files and finally menus. The title numbers are the link
 * between the steps: sized before the titles are written, filled by that step, used afterwards.
 * The capture core has its own CreateEngine and WriteTitles for a recorder that is handed to it.
 */
#include "dvd/KLXOnDiscDvdCompilerCore.h"

#include <cstring>

#include "ContentObject.h"

namespace discplan {

namespace {

// The disc and temporary folders are held in 258-character fields.
constexpr size_t kFolderChars = 257;

}  // namespace

KLXOnDiscDvdCompilerCore::KLXOnDiscDvdCompilerCore() {
  // The recorder is created through a replaceable function, and CreateEngine relies only on its
  // result and the returned pointer.
  factory_ = [](kdvdrec::IKdvdDiscAccess** access) {
    return CoCreateInstance(kdvdrec::CLSID_KdvdRecorder, nullptr, CLSCTX_INPROC_SERVER,
                            kdvdrec::IKdvdDiscAccess::Iid(), reinterpret_cast<void**>(access));
  };
}

KLXOnDiscDvdCompilerCore::~KLXOnDiscDvdCompilerCore() { ReleaseRecorder(); }

void KLXOnDiscDvdCompilerCore::ReleaseRecorder() {
  // The engine was linked to the recorder, so it goes first. Clearing the pointer afterwards makes
  // a second call harmless.
  engine_.reset();
  if (recorder_ != nullptr) recorder_->Release();
  recorder_ = nullptr;
}

HRESULT KLXOnDiscDvdCompilerCore::SetDiscContent(IKXContent* content) {
  if (content == nullptr) return E_FAIL;
  content_ = content;
  return S_OK;
}

HRESULT KLXOnDiscDvdCompilerCore::CreateEngine() {
  // Drops the engine and recorder of an earlier run, so the same core can compile again.
  ReleaseRecorder();
  kdvdrec::IKdvdDiscAccess* access = nullptr;
  if (HRESULT hr = factory_(&access); FAILED(hr)) return hr;
  if (access == nullptr) return E_FAIL;
  HRESULT hr = access->OpenDisc(discFolder_.c_str());
  void* p = nullptr;
  if (SUCCEEDED(hr)) hr = access->QueryInterface(kdvdrec::IKdvdAuthoring::BaseIid(), &p);
  // The query above added its own reference, so the object stays alive through p. On failure this
  // release gives up the only one.
  access->Release();
  if (FAILED(hr)) return hr;
  if (p == nullptr) return E_NOINTERFACE;
  recorder_ = static_cast<kdvdrec::IKdvdAuthoring*>(p);
  engine_ = LinkEngine(recorder_);
  return recorder_->BeginAuthoring();
}

dvdnav::Command KLXOnDiscDvdCompilerCore::FirstTitleCommand() {
  // Without titles the jump goes to title 1. Otherwise the low byte of the first entry is used,
  // which is meaningful only once WriteTitles has replaced the initial zeros.
  return dvdnav::JumpTT(titleNumbers_.empty() ? 1 : titleNumbers_.front() & 0xFF);
}

HRESULT KLXOnDiscDvdCompilerCore::WriteTitles(DWORD updateFlags) {
  return recorder_->UpdateTitles(updateFlags, tempFolder_.c_str(), titleNumbers_.empty() ? nullptr : titleNumbers_.data(),
                                 ProgressInterface());
}

HRESULT KLXOnDiscDvdCompilerCore::DiscInformation() {
  infoData_.clear();
  infoRecord_.clear();
  IKXDiscInfoEdit* edit = nullptr;
  // Disc information is optional: a project without it compiles on with success.
  if (FAILED(content_->GetDiscInfo(&edit)) || edit == nullptr) return S_OK;
  // The project hands out the record's edit side, which has no IUnknown to
  // ask; its reading side is a base of the same object.
  auto* info = dynamic_cast<IKXDiscInfo*>(edit);
  if (info == nullptr) return S_OK;
  auto text = [&](HRESULT (IKXDiscInfo::*get)(BYTE*, LONG*, DWORD*), DWORD* code) -> const char* {
    // Asks twice, first for the length and then for the bytes. A length of 5 gets a 6-byte buffer
    // whose last byte stays zero and ends the string; a length of 0 gives null. The buffer lives
    // in infoData_ because the record only points at it.
    LONG length = 0;
    (info->*get)(nullptr, &length, code);
    infoData_.emplace_back(static_cast<size_t>(length) + 1, BYTE{0});
    (info->*get)(infoData_.back().data(), &length, code);
    return length > 0 ? reinterpret_cast<const char*>(infoData_.back().data()) : nullptr;
  };
  auto block = [&](HRESULT (IKXDiscInfo::*get)(LONG*, BYTE*), LONG* length) -> const BYTE* {
    *length = 0;
    (info->*get)(length, nullptr);
    // The extra byte gives even an empty block a buffer to pass to the second call.
    infoData_.emplace_back(static_cast<size_t>(*length) + 1, BYTE{0});
    (info->*get)(length, infoData_.back().data());
    return *length > 0 ? infoData_.back().data() : nullptr;
  };
  kdvdrec::KdvdManagerInfoRecord record{};
  DWORD code1 = 0, code2 = 0;
  record.text1 = text(&IKXDiscInfo::GetText1, &code1);
  record.text2 = text(&IKXDiscInfo::GetText2, &code2);
  record.code1 = code1;
  record.code2 = code2;
  record.representativeTitle = static_cast<std::uint32_t>(info->GetInfoA());
  record.representativeFrame = static_cast<std::uint32_t>(info->GetInfoB());
  LONG listLength = 0;
  record.titleList = block(&IKXDiscInfo::GetInfoBlock1, &listLength);
  record.titleListLength = static_cast<std::uint32_t>(listLength);
  // The record is stored in a member, so the pointer given to the recorder remains valid after
  // this method returns.
  infoRecord_.push_back(record);
  if (HRESULT hr = recorder_->SetManagerInfo(&infoRecord_.back()); FAILED(hr)) return hr;
  LONG length = 0;
  // Empty blocks are skipped, so the recorder isn't called with a null pointer or a zero length.
  if (const BYTE* data = block(&IKXDiscInfo::GetInfoBlock2, &length)) {
    if (HRESULT hr = recorder_->SetManagerBlock1(data, static_cast<DWORD>(length)); FAILED(hr)) return hr;
  }
  if (const BYTE* data = block(&IKXDiscInfo::GetInfoBlock3, &length)) {
    if (HRESULT hr = recorder_->SetManagerBlock2(data, static_cast<DWORD>(length)); FAILED(hr)) return hr;
  }
  return S_OK;
}

HRESULT KLXOnDiscDvdCompilerCore::CompileAndWrite(DWORD updateFlags, LPCSTR volumeLabel, LPCSTR tempFolder,
                                                  LPCSTR discFolder, IExtraFilesCallBack* imageHook) {
  if (discFolder == nullptr || discFolder[0] == 0 || tempFolder == nullptr || tempFolder[0] == 0) return E_FAIL;
  // 257 characters plus the terminating zero fill the 258-character field; a path of 258
  // characters is refused.
  if (std::strlen(discFolder) > kFolderChars || std::strlen(tempFolder) > kFolderChars) return E_INVALIDARG;
  discFolder_ = discFolder;
  tempFolder_ = tempFolder;
  if (HRESULT hr = CreateEngine(); FAILED(hr)) return hr;
  if (recorder_ == nullptr) return E_FAIL;
  if (HRESULT hr = Build(); FAILED(hr)) return hr;

  ReportText(1012);
  if (HRESULT hr = DiscInformation(); FAILED(hr)) return hr;

  IUnknown* firstPlay = nullptr;
  const bool hasFirstPlay = SUCCEEDED(content_->GetFirstPlay(&firstPlay)) && firstPlay != nullptr;
  const size_t entries = static_cast<size_t>(content_->TitleCount()) + (hasFirstPlay ? 1 : 0);
  // One slot per title and one more for a first-play item: three titles with first play give 4
  // zeros. The size must be final here, because the recorder receives the bare array.
  titleNumbers_.assign(entries, 0);

  if (HRESULT hr = HandOverPgcs(); FAILED(hr)) return hr;
  ReportText(1016);
  if (HRESULT hr = WriteTitles(updateFlags); FAILED(hr)) return hr;
  // After the titles are written: the first title's disc-wide number is known.
  ReportText(1013);
  if (HRESULT hr = SetFirstPlayCommands(); FAILED(hr)) return hr;

  if (imageHook != nullptr) {
    ReportText(1014);
    kdvdrec::IKdvdFileFolder* root = nullptr;
    if (HRESULT hr = recorder_->GetImageRoot(&root); FAILED(hr)) return hr;
    int count = 0;
    HRESULT hr = root != nullptr ? root->GetCount(&count) : E_FAIL;
    for (int i = 0; SUCCEEDED(hr) && i < count; ++i) {
      kdvdrec::ImageItemInfo item;
      // Entries that can't be read or have another name are passed over. If VIDEO_RM isn't found,
      // hr is still a success and compiling continues without calling the hook.
      if (FAILED(root->GetItem(i, &item)) || item.isoName == nullptr || std::strcmp(item.isoName, "VIDEO_RM") != 0) {
        continue;
      }
      kdvdrec::IKdvdFileFolder* folder = nullptr;
      hr = root->GetSubFolder(i, &folder);
      if (SUCCEEDED(hr)) hr = imageHook->AddExtraFiles(folder, 0, 0);
      // Released whether or not the hook succeeded; the error is returned only after the root is
      // released too.
      if (folder != nullptr) folder->Release();
      break;
    }
    if (root != nullptr) root->Release();
    if (FAILED(hr)) return hr;
  }

  ReportText(1015);
  return recorder_->UpdateMenus(updateFlags, volumeLabel, ProgressInterface());
}

// ---- capture ---------------------------------------------------------------------

HRESULT KLXCaptureDvdCompilerCore::SetUpRecordings(kdvdrec::IKdvdAuthoring* recorder, DWORD setCount,
                                                   const DWORD* titlesPerSet,
                                                   const DWORD (*chaptersPerTitle)[kMaxTitles], DWORD finished) {
  // Sets are numbered from 1, so index setCount itself must fit in the arrays and setCount has to
  // stay below kMaxSets.
  if (recorder == nullptr || setCount >= kMaxSets || titlesPerSet == nullptr || chaptersPerTitle == nullptr) {
    return E_INVALIDARG;
  }
  // Taking the new reference before dropping the old one keeps the recorder alive when the same
  // one is passed again.
  recorder->AddRef();
  if (recorder_ != nullptr) recorder_->Release();
  recorder_ = recorder;
  setCount_ = setCount;
  // Clears the previous setup, so a run with fewer sets doesn't inherit old counts.
  titlesPerSet_ = {};
  for (auto& row : chaptersPerTitle_) row = {};
  for (DWORD v = 1; v <= setCount; ++v) {
    titlesPerSet_[v] = titlesPerSet[v];
    // Whole rows are copied, so the caller must supply kMaxTitles entries per set, with row 0
    // present but unread.
    for (DWORD t = 0; t < kMaxTitles; ++t) chaptersPerTitle_[v][t] = chaptersPerTitle[v][t];
  }
  finished_ = finished;
  return S_OK;
}

HRESULT KLXCaptureDvdCompilerCore::CreateEngine() {
  // SetUpRecordings must have come first. The recorder is used as it was handed in: no disc is
  // opened and authoring isn't begun here.
  if (recorder_ == nullptr) return E_FAIL;
  engine_ = LinkEngine(recorder_);
  return S_OK;
}

HRESULT KLXCaptureDvdCompilerCore::WriteTitles(DWORD) {
  // The recordings are completed instead of titles being updated, so the update flags have no
  // effect; the title numbers array is passed the same way, null when empty.
  return recorder_->CompleteDirectRecording(titleNumbers_.empty() ? nullptr : titleNumbers_.data());
}

}  // namespace discplan
