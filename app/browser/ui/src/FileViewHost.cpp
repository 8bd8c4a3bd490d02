#include "browserui/FileViewHost.h"

#include <filesystem>
#include <utility>

#include "appcore/FileKinds.h"
#include "browser/FolderModel.h"
#include "browser/ThumbnailMaker.h"
#include "browserui/BrowserList.h"
#include "platform/ui/Application.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Messages.h"
#include "vfs/VfsManager.h"
#include "vfs/VfsPath.h"

namespace {
// The last size a file view was given.
int g_lastWidth = 0;
int g_lastHeight = 0;
}  // namespace

CFileViewHost::CFileViewHost(wxWindow* parent, wxWindowID id, const BarFactory& pathBar,
                             const BarFactory& descriptionBar)
    : wxPanel(parent, id, wxDefaultPosition, wxSize(200, 200), wxBORDER_NONE | wxCLIP_CHILDREN, "CFileView"),
      timer_(this, kTypeAheadTimer) {
  list_ = new CBrowserList(this, kIdList);
  list_->SetRefreshHandler([this] { RefreshFolder(); });
  if (pathBar) pathBar_ = pathBar(this);
  if (descriptionBar) descBar_ = descriptionBar(this);
  if (pathBar_ && descBar_) timer_.Start(200);
  Bind(wxEVT_TIMER, [this](wxTimerEvent&) { list_->ClearTypeAhead(); }, kTypeAheadTimer);
  Bind(wxEVT_SIZE, &CFileViewHost::OnSize, this);
  Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent&) {
    if (list_->IsIconView()) list_->GetThumbWindow()->SetFocus();
    else list_->SetFocus();
  });
}

CFileViewHost::~CFileViewHost() {
  timer_.Stop();
  // The loader stops before the list and the model go. One that is still
  // inside a file past the time limit is left to end on its own, with the
  // model and loader it uses (never freed), so that a read that does not
  // come back cannot hold up the program's end.
  bool left = false;
  if (ownModel_ && !ownThreads_ && !ownModel_->StopLoader(CThumbnailLoader::kWaitLimit)) left = true;
  if (ownThreads_ && !ownModel_->StopThreads(CThumbnailLoader::kWaitLimit)) left = true;
  if (ownModel_) ownModel_->StopWatcher();
  list_->DetachModel();
  if (left) (void)ownModel_.release();
}

void CFileViewHost::OnSize(wxSizeEvent&) {
  const wxSize size = GetClientSize();
  g_lastWidth = size.x;
  g_lastHeight = size.y;
  RecalcLayout(size.x, size.y);
}

void CFileViewHost::RecalcLayout(int width, int height) {
  int top = 0;
  int bottom = height;
  if (pathBar_ && pathShown_) {
    const int h = pathBar_->GetBestSize().y;
    pathBar_->SetSize(0, 0, width, h);
    top = h;
  }
  if (descBar_ && descShown_) {
    const int h = descBar_->GetBestSize().y;
    descBar_->SetSize(0, height - h, width, h);
    bottom = height - h;
  }
  list_->SetSize(0, top, width, std::max(0, bottom - top));
}

void CFileViewHost::ShowPathBar(bool show) {
  pathShown_ = show;
  if (pathBar_) pathBar_->Show(show);
  RecalcLayout(GetClientSize().x, GetClientSize().y);
}

void CFileViewHost::ShowDescriptionBar(bool show) {
  descShown_ = show;
  if (descBar_) descBar_->Show(show);
  RecalcLayout(GetClientSize().x, GetClientSize().y);
}

// A folder that could not be read whole for want of memory or system
// resources: the list keeps what was read, and the user is told.
void CFileViewHost::ShowModelAlert(const char* text) {
  if (readingAside_) {
    heldAlert_ = text ? text : "";
    return;
  }
  ::MessageBox(mainWnd_ ? mainWnd_ : list_->GetSafeHwnd(), text, nullptr, MB_OK | MB_ICONEXCLAMATION);
}

void CFileViewHost::UseOwnModel(CThumbnailLoader::Maker maker) {
  if (ownModel_) return;
  if (!maker) {
    auto shared = std::make_shared<CThumbnailMaker>();
    maker = [shared](const BROWSERITEM&, const std::string& path, ThumbSize cell, const std::function<bool()>& aborted,
                     CThumbnailLoader::Made* out) { return shared->Create(path, cell, aborted, out); };
  }
  ownModel_ = std::make_unique<CFolderModel>();
  ownModel_->SetClassifier(CountingClassifier());
  ownModel_->EnableCache(FALSE);
  const HWND listWnd = list_->GetSafeHwnd();
  ownModel_->SetAlertProc([this](const char* text) { ShowModelAlert(text); });
  ownModel_->AdoptLoader(std::make_unique<CThumbnailLoader>(*ownModel_, std::move(maker), [listWnd](int32_t index) {
    ::PostMessage(listWnd, WM_VMB_THUMBREADY, static_cast<WPARAM>(index), 0);
  }));
  UseModel(ownModel_.get());
  // Changes made by others come to the list, which passes them on.
  ownModel_->StartWatcher([listWnd] { ::PostMessage(listWnd, WM_VMB_FOLDERCHANGED, 1, 0); });
}

bool CFileViewHost::StartOwnModel(const std::string& cacheFolder, int64_t limitK, bool cacheEnabled,
                                  const FolderModelSettings& settings) {
  if (ownModel_) return true;
  if (cacheFolder.empty()) {
    UseOwnModel();
    ownModel_->SetSettings(settings);
    return true;
  }
  auto model = std::make_unique<CFolderModel>();
  model->SetClassifier(CountingClassifier());
  model->SetSettings(settings);
  const HWND listWnd = list_->GetSafeHwnd();
  const HWND mainWnd = mainWnd_;
  model->SetAlertProc([this](const char* text) { ShowModelAlert(text); });
  // Thumbnails made go to the list to be drawn; the watcher's and the
  // loader's refresh requests go through the list to the main window, the
  // loader's progress and end-of-pass reports straight to it.
  model->SetPostProcs([listWnd](UINT message, WPARAM wParam, LPARAM lParam) {
                        ::PostMessage(listWnd, message, wParam, lParam);
                      },
                      [listWnd, mainWnd](UINT message, WPARAM wParam, LPARAM lParam) {
                        if (message == WM_BROWSER_FOLDERCHANGED) {
                          ::PostMessage(listWnd, WM_VMB_FOLDERCHANGED, wParam, lParam);
                        } else if (mainWnd && (message == WM_BROWSER_LOADERPROGRESS || message == WM_BROWSER_PASSFINISHED)) {
                          ::PostMessage(mainWnd, message, wParam, lParam);
                        }
                      });
  if (!model->StartThreads(cacheFolder, limitK, cacheEnabled ? TRUE : FALSE)) {
    model->StopThreads();
    return false;
  }
  ownModel_ = std::move(model);
  ownThreads_ = true;
  UseModel(ownModel_.get());
  return true;
}

CFolderModel::Classifier CFileViewHost::CountingClassifier() const {
  return [listed = listed_](const char* name, DWORD* flags) {
    listed->fetch_add(1, std::memory_order_relaxed);
    return appcore::GetFileTypeEx(name, flags);
  };
}

void CFileViewHost::OpenInModel(const std::string& folder) {
  // The list paints only the items it was told of: an empty list touches
  // none of the model's records while they are read.
  if (!readBeside_ || list_->GetItemCount() != 0 || !list_->IsShownOnScreen()) {
    model_->Open(folder, FALSE);
    return;
  }
  listed_->store(0);
  readingAside_ = true;
  heldAlert_.clear();
  try {
    platform::ui::RunBesideWindows([&] { model_->Open(folder, FALSE); },
                                   [this] {
                                     if (reading_) reading_(listed_->load(std::memory_order_relaxed));
                                   },
                                   list_->IsIconView() ? list_->GetThumbWindow() : static_cast<wxWindow*>(list_));
  } catch (...) {
    readingAside_ = false;
    throw;
  }
  readingAside_ = false;
  if (!heldAlert_.empty()) ShowModelAlert(std::exchange(heldAlert_, {}).c_str());
}

void CFileViewHost::UseModel(CFolderModel* model) {
  model_ = model;
  list_->SetModel(model);
}

bool CFileViewHost::IsFolder(const std::string& path) {
  if (path.empty()) return false;
  std::error_code ec;
  if (IsNativeVfsPath(path) && std::filesystem::is_directory(path, ec)) return true;
  // A zip archive, a folder inside one, or a folder of a virtual source.
  std::string p = path;
  if (p.size() > 1) RemoveTrailingSlash(p);
  return CVfsManager::Instance().IsFolder(p) != FALSE;
}

std::string CFileViewHost::ParentFolder(const std::string& path) {
  std::string p = path;
  if (p.size() > 1) RemoveTrailingSlash(p);
  if (p.empty() || p == "/") return {};
  // A virtual root is the top of its source.
  if (!IsNativeVfsPath(p) && p.find(kVfsSeparator) == std::string::npos) return {};
  std::string up = VfsParentFolder(p);
  AddTrailingSlash(up);
  return up;
}

bool CFileViewHost::ListFolder(const std::string& folderIn) {
  if (!model_) UseOwnModel();
  if (!IsFolder(folderIn)) return false;
  std::string folder = folderIn;
  if (folder.empty() || folder.back() != '/') folder += '/';
  // A loader inside a file that does not come back is not waited for; it
  // drops that file when it returns.
  model_->PauseLoader(CThumbnailLoader::kWaitLimit);
  if (folder == folder_) {
    // The same folder read again: the chosen items are kept by name, since
    // files that appeared or went move the others' places.
    list_->KeepingSelection([&] { model_->Open(folder, FALSE); }, true);
  } else {
    OpenInModel(folder);
    folder_ = folder;
    list_->SyncWithModel(true, true);
  }
  model_->WakeLoader();
  return true;
}

void CFileViewHost::RefreshFolder() {
  if (!model_ || folder_.empty()) return;
  model_->PauseLoader(CThumbnailLoader::kWaitLimit);
  list_->KeepingSelection([this] { model_->Refresh(FALSE); });
  model_->WakeLoader();
}

bool CFileViewHost::SelectItem(const std::string& name) {
  if (!model_) return false;
  const int32_t i = model_->FindItem(name.c_str());
  if (i < 0) return false;
  list_->SelectOnly(i);
  return true;
}
