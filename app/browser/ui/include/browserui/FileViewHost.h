#pragma once
// The view in the lower pane of the browser's right side: the thumbnail
// list with the path bar above it and the description bar below it. It
// lays the three out, passes the focus to the list, and empties the list's
// type-ahead text on every tick of its 200 ms timer. The bars are made by
// their owners (the main window's path bar) through factories.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <wx/panel.h>
#include <wx/timer.h>

#include "browser/FolderModel.h"
#include "browser/ThumbnailLoader.h"
#include "res/Vmb_Res.h"

class CBrowserList;

class CFileViewHost : public wxPanel {
 public:
  using BarFactory = std::function<wxWindow*(wxWindow* parent)>;

  static constexpr int kIdList = 1002;
  static constexpr int kIdPathBar = 1003;
  static constexpr int kIdDescriptionBar = res::Vmb_Res::dialog::DescriptionBarPage;
  static constexpr int kTypeAheadTimer = 152;

  CFileViewHost(wxWindow* parent, wxWindowID id, const BarFactory& pathBar = {},
                const BarFactory& descriptionBar = {});
  ~CFileViewHost() override;

  CBrowserList* GetList() const { return list_; }
  wxWindow* GetPathBarWindow() const { return pathBar_; }
  wxWindow* GetDescriptionBarWindow() const { return descBar_; }
  void ShowPathBar(bool show);
  bool IsPathBarShown() const { return pathShown_; }
  void ShowDescriptionBar(bool show);
  bool IsDescriptionBarShown() const { return descShown_; }
  void RecalcLayout(int width, int height);

  // A model and loader of the view's own, made on first use: folders open
  // in it and the loader fills their thumbnails with `maker` (the default
  // maker when none).
  void UseOwnModel(CThumbnailLoader::Maker maker = {});
  // The view's own model with its threads: the thumbnail cache opened in
  // `cacheFolder` (made when missing; limit in thousands of bytes, -1 for
  // none; with `cacheEnabled` off no thumbnail is kept there), the model's
  // loader filling the list and its folder watcher. An empty folder (no
  // preferences read) gives the model without a cache, as UseOwnModel does.
  // False when the cache cannot be opened or a thread cannot start. The
  // threads stop, the shown folder's state is saved and the cache closed
  // when the view goes. `settings` reach the model before the cache opens
  // (whether each folder keeps its own cache files decides where it looks).
  bool StartOwnModel(const std::string& cacheFolder, int64_t limitK, bool cacheEnabled,
                     const FolderModelSettings& settings = {});
  // The window told of the own model's loader progress (1130) and of each
  // pass that finished items (1136); set before StartOwnModel. Without one
  // those reports are dropped.
  void SetMainWindow(HWND hwnd) { mainWnd_ = hwnd; }
  // Or another's model, with the loader it runs.
  void UseModel(CFolderModel* model);
  CFolderModel* GetModel() const { return model_; }

  // A folder of any source of the file system manager: a disk folder, a zip
  // archive or a folder inside one, a virtual root or a folder below it.
  static bool IsFolder(const std::string& path);
  // The folder above `path` within its source, with a trailing '/'; empty
  // at the top (the disk's root, a virtual source's root).
  static std::string ParentFolder(const std::string& path);

  // Opens the folder (of any source) in the model and shows it; false when
  // it is not a folder. While reading beside the window is on (the
  // program's start) a folder opened into a shown list that is empty is
  // read on a thread of its own once the window has had its first layout,
  // while the window keeps painting (platform::ui::RunBesideWindows), and
  // `reading` hears the number of entries the own model has listed so far;
  // the call returns once the folder is read either way.
  bool ListFolder(const std::string& folder);
  void SetReadBesideWindow(bool beside) { readBeside_ = beside; }
  using ReadingProc = std::function<void(int64_t listed)>;
  void SetReadingProc(ReadingProc reading) { reading_ = std::move(reading); }
  const std::string& GetFolder() const { return folder_; }
  // Selects and focuses the item of this name; false when it is not listed.
  bool SelectItem(const std::string& name);
  // Reads the shown folder again, keeping the selection where it can.
  void RefreshFolder();

  bool AcceptsFocus() const override { return false; }

 private:
  void OnSize(wxSizeEvent& e);
  void ShowModelAlert(const char* text);
  // The own model's kinds of files, counting the entries it lists.
  CFolderModel::Classifier CountingClassifier() const;
  // Opens the folder in the model, beside the window when the list is
  // empty and shown.
  void OpenInModel(const std::string& folder);

  CBrowserList* list_ = nullptr;
  wxWindow* pathBar_ = nullptr;
  wxWindow* descBar_ = nullptr;
  bool pathShown_ = true;
  bool descShown_ = true;
  wxTimer timer_;
  std::string folder_;
  std::unique_ptr<CFolderModel> ownModel_;
  bool ownThreads_ = false;  // the own model runs its own threads and cache
  HWND mainWnd_ = nullptr;
  CFolderModel* model_ = nullptr;
  ReadingProc reading_;
  // Entries the own model has listed (classified); shared with the model,
  // which may outlive the view (see the destructor).
  std::shared_ptr<std::atomic<int64_t>> listed_ = std::make_shared<std::atomic<int64_t>>(0);
  // An alert the model raised while it read beside the window, shown once
  // the read ends (a message box belongs to this thread).
  bool readBeside_ = false;
  bool readingAside_ = false;
  std::string heldAlert_;
};
