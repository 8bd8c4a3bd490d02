/*
 * Authors a DVD onto an image file through the recorder, then copies the video folder out and
 * hands the image on. BeginAuthoring opens the recorder, the add and set calls forward to it, and
 * BuildFolder finishes the image and closes it. BuildFolder also enters the folder in a
 * process-wide table, where SetSourceFolder, often on another object, finds the image for
 * WriteImage. The building engine must live until that write is done, because its destructor drops
 * the entry and may delete the image.
 */
#include "dvd/DvdRecorderEngine.h"

#include <stdlib.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <vector>

#include "dvd/DvdRecorderEngineImage.h"
#include "dvd/IsoFolderExport.h"

namespace discplan {

// The recorder exists only between BeginAuthoring and the close in BuildFolder; outside that span
// the authoring calls answer E_UNEXPECTED. A macro, so that it returns from the calling method.
#define NEED_RECORDER() \
  if (recorder_ == nullptr) return E_UNEXPECTED

namespace {

// Built folders with the images they were copied from and the labels
// those were closed with, for the writers.
struct BuiltImage {
  std::string path;
  std::string label;
};
// Guards the table below; hold it for every lookup or change, as engines on different threads
// share the table.
std::mutex g_builtMutex;
std::map<std::string, BuiltImage>& BuiltImages() {
  static std::map<std::string, BuiltImage> images;
  return images;
}

// Different spellings of one folder give one key: "/a/x/../b" and "/a/b" both become "/a/b". When
// the path can't be resolved, the text itself is the key.
std::string FolderKey(const char* folder) {
  std::error_code ec;
  const auto path = std::filesystem::weakly_canonical(folder, ec);
  return ec ? std::string(folder) : path.string();
}

}  // namespace

DvdRecorderEngine::DvdRecorderEngine(std::string workFolder) : work_(std::move(workFolder)) {}

DvdRecorderEngine::DvdRecorderEngine(platform::ServerLock* lock) : lock_(lock) {
  if (lock_ != nullptr) lock_->Lock();
  // mkdtemp replaces the Xs in this string with a unique name. If it fails, work_ stays empty, and
  // BeginAuthoring refuses to start.
  std::string pattern = (std::filesystem::temp_directory_path() / "dvdengine-XXXXXX").string();
  if (::mkdtemp(pattern.data()) != nullptr) {
    work_ = pattern;
    ownsWork_ = true;
  }
}

// The recorder is closed before the work folder goes, as its image lies in there. Only a folder
// this object made for itself is removed; one named by the caller stays.
DvdRecorderEngine::~DvdRecorderEngine() {
  CloseRecorder();
  if (!builtFolder_.empty()) {
    std::lock_guard<std::mutex> hold(g_builtMutex);
    BuiltImages().erase(builtFolder_);
  }
  if (ownsWork_) {
    std::error_code ec;
    std::filesystem::remove_all(work_, ec);
  }
  if (lock_ != nullptr) lock_->Unlock();
}

// The recorder works on a plain pointer to drive_, so it must be released before the drive is
// destroyed. A second call finds nothing left to close.
void DvdRecorderEngine::CloseRecorder() {
  if (recorder_ != nullptr) {
    recorder_->CloseDisc();
    recorder_->Release();
    recorder_ = nullptr;
  }
  drive_.reset();
}

HRESULT DvdRecorderEngine::QueryInterface(REFIID riid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  // IUnknown is answered through the same base each time, because COM compares those pointers to
  // tell whether two interfaces belong to one object.
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDvdEngineAuthoring)) {
    *object = static_cast<IDvdEngineAuthoring*>(this);
  } else if (IsEqualIID(riid, IID_IDvdEngineWriter)) {
    *object = static_cast<IDvdEngineWriter*>(this);
  } else {
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

ULONG DvdRecorderEngine::Release() {
  // The count is kept in a local, as the members are gone after the delete.
  const long left = --refs_;
  if (left == 0) delete this;
  return static_cast<ULONG>(left);
}

// Starts over at any time: an open recorder is closed and the title count returns to zero.
HRESULT DvdRecorderEngine::BeginAuthoring() {
  CloseRecorder();
  built_ = false;
  titles_ = 0;
  if (work_.empty()) return E_FAIL;
  std::error_code ec;
  std::filesystem::create_directories(work_ + "/disc", ec);
  std::filesystem::create_directories(work_ + "/temp", ec);
  if (ec) return E_FAIL;
  drive_ = std::make_unique<FileImageDrive>(ImagePath(), true);
  if (!drive_->IsOpen()) return E_FAIL;
  recorder_ = new kdvdrec::KdvdRecorder(nullptr, drive_.get());
  // This reference is the one CloseRecorder gives back.
  recorder_->AddRef();
  if (HRESULT hr = recorder_->OpenDisc((work_ + "/disc").c_str()); FAILED(hr)) return hr;
  return recorder_->BeginAuthoring();
}

HRESULT DvdRecorderEngine::AddTitle(const KdvdVideoTitleRecord* source) {
  NEED_RECORDER();
  // Counted even if the recorder refuses the title; the count only sizes the number array in
  // BuildFolder, where a spare slot does no harm.
  ++titles_;
  return recorder_->AddTitle(source);
}
HRESULT DvdRecorderEngine::AddVtsMenu(const KdvdMenuRecord* menu) {
  NEED_RECORDER();
  return recorder_->AddVtsMenu(menu);
}
HRESULT DvdRecorderEngine::SetFirstPlayCommands(DWORD count, const KdvdCommand* commands) {
  NEED_RECORDER();
  return recorder_->SetFirstPlayCommands(count, commands);
}
HRESULT DvdRecorderEngine::SetVmgEntryCommands(DWORD value, DWORD count, const KdvdCommand* commands) {
  NEED_RECORDER();
  return recorder_->SetVmgEntryCommands(value, count, commands);
}
HRESULT DvdRecorderEngine::SetMenuBindOption(DWORD value, DWORD reserved) {
  NEED_RECORDER();
  return recorder_->SetMenuBindOption(value, reserved);
}
HRESULT DvdRecorderEngine::AddStillTitle(const KdvdPhotoTitleRecord* source) {
  NEED_RECORDER();
  ++titles_;
  return recorder_->AddStillTitle(source);
}
HRESULT DvdRecorderEngine::GetMaxValue(DWORD* value) {
  NEED_RECORDER();
  return recorder_->GetMaxValue(value);
}
HRESULT DvdRecorderEngine::AddTitleEx(const KdvdVideoTitleRecord* source, DWORD* set, DWORD* title) {
  NEED_RECORDER();
  ++titles_;
  return recorder_->AddTitleEx(source, set, title);
}
HRESULT DvdRecorderEngine::AddStillTitleEx(const KdvdPhotoTitleRecord* source, DWORD* set, DWORD* title) {
  NEED_RECORDER();
  ++titles_;
  return recorder_->AddStillTitleEx(source, set, title);
}
HRESULT DvdRecorderEngine::SetTitleCommands(DWORD set, DWORD title, DWORD pre, DWORD post, DWORD cell,
                                            const KdvdCommand* commands) {
  NEED_RECORDER();
  return recorder_->SetTitleCommands(set, title, pre, post, cell, commands);
}
HRESULT DvdRecorderEngine::SetChapterEntryFrames(DWORD set, DWORD title, DWORD count,
                                                 const kdvdrec::KdvdChapterEntry* entries) {
  NEED_RECORDER();
  return recorder_->SetChapterEntryFrames(set, title, count, entries);
}
HRESULT DvdRecorderEngine::AddVmgMenu(const KdvdMenuRecord* menu, DWORD* number) {
  NEED_RECORDER();
  return recorder_->AddVmgMenu(menu, number);
}
HRESULT DvdRecorderEngine::SetVmgMenuCommands(DWORD menu, DWORD pre, DWORD post, DWORD cell,
                                              const KdvdCommand* commands) {
  NEED_RECORDER();
  return recorder_->SetVmgMenuCommands(menu, pre, post, cell, commands);
}
HRESULT DvdRecorderEngine::SetVmgMenuButtonCommand(DWORD menu, DWORD button, const KdvdCommand* command) {
  NEED_RECORDER();
  return recorder_->SetVmgMenuButtonCommand(menu, button, command);
}
HRESULT DvdRecorderEngine::AddVtsMenuEx(DWORD set, const KdvdMenuRecord* menu, DWORD* number) {
  NEED_RECORDER();
  return recorder_->AddVtsMenuEx(set, menu, number);
}

HRESULT DvdRecorderEngine::BuildFolder(LPCSTR folder, burnhub::IKdvdProgress* progress) {
  NEED_RECORDER();
  if (folder == nullptr || folder[0] == 0) return E_INVALIDARG;
  // Room for one number per title and one more: three titles give four slots.
  std::vector<DWORD> numbers(titles_ + 1, 0);
  // The recorder keeps the work folder's text until the menus are written.
  temp_ = work_ + "/temp";
  if (HRESULT hr = recorder_->UpdateTitles(0, temp_.c_str(), numbers.data(), progress); FAILED(hr)) {
    return hr;
  }
  if (HRESULT hr = recorder_->UpdateMenus(0, label_.c_str(), progress); FAILED(hr)) return hr;
  // The image must be closed before the folder is read out of it. From here on, more authoring
  // needs a new BeginAuthoring.
  CloseRecorder();
  if (HRESULT hr = ExportIsoFolders(ImagePath(), {"VIDEO_TS"}, folder); FAILED(hr)) return hr;
  built_ = true;
  std::lock_guard<std::mutex> hold(g_builtMutex);
  // An engine keeps one entry at a time, so building into a second folder drops the first.
  if (!builtFolder_.empty()) BuiltImages().erase(builtFolder_);
  builtFolder_ = FolderKey(folder);
  BuiltImages()[builtFolder_] = {ImagePath(), label_};
  return S_OK;
}

HRESULT DvdRecorderEngine::SetSourceFolder(LPCSTR folder) {
  if (folder == nullptr || !std::filesystem::is_directory(std::string(folder) + "/VIDEO_TS")) return E_INVALIDARG;
  std::lock_guard<std::mutex> hold(g_builtMutex);
  const auto found = BuiltImages().find(FolderKey(folder));
  // Only folders an engine built here have an image to write.
  if (found == BuiltImages().end()) return E_INVALIDARG;
  // Copies of the path and label, so WriteImage needs neither the table nor its lock.
  sourceImage_ = found->second.path;
  sourceLabel_ = found->second.label;
  return S_OK;
}

HRESULT DvdRecorderEngine::SetUp() {
  root_ = kdvdrec::CreateImageRoot(kdvdrec::NowTime());
  return S_OK;
}

HRESULT DvdRecorderEngine::GetImageRoot(kdvdrec::IKdvdFileFolder** root) {
  if (root == nullptr) return E_POINTER;
  // Makes the tree if SetUp has not run; the caller releases the reference added below.
  if (!root_) SetUp();
  *root = root_->folder.get();
  (*root)->AddRef();
  return S_OK;
}

// Copies the closed image as it stands when the label is unchanged and the caller added nothing,
// otherwise has its file systems rewritten. With a source labelled DVD_VIDEO and no added files, a
// null label means a plain copy, while "HOLIDAY" means a rewrite.
HRESULT DvdRecorderEngine::WriteImage(DWORD, DWORD, LPCSTR imagePath, LPCSTR volumeLabel,
                                      burnhub::IKdvdProgress* progress) {
  if (sourceImage_.empty()) return E_UNEXPECTED;
  if (imagePath == nullptr || imagePath[0] == 0) return E_INVALIDARG;
  const std::string label = volumeLabel != nullptr && volumeLabel[0] != 0 ? volumeLabel : sourceLabel_;
  if (label != sourceLabel_ || (root_ && HoldsCallerEntries(*root_->folder))) {
    if (!root_) SetUp();
    if (work_.empty()) return E_FAIL;
    std::error_code made;
    // An object used only as a writer never ran BeginAuthoring, so its work folder may not exist
    // yet; the rewrite keeps the menu video there.
    std::filesystem::create_directories(work_, made);
    if (made) return E_FAIL;
    return RewriteDvdImage({sourceImage_, imagePath, work_, root_.get(), label, progress});
  }
  std::error_code ec;
  std::filesystem::copy_file(sourceImage_, imagePath, std::filesystem::copy_options::overwrite_existing, ec);
  if (ec) return E_FAIL;
  // The plain copy reports only its end and passes no cancel flag, so it can't be stopped midway.
  if (progress != nullptr) progress->Progress(100, nullptr);
  return S_OK;
}

}  // namespace discplan
