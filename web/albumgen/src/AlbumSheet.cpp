/*
 * Runs the web album wizard: a dialog of six tabs that lets the user set up an album of the given
 * pictures, builds it and opens, packs or publishes the result. The settings live in model_; the
 * helpers that make the controls record in bindings_ which control shows which key, so ToControls
 * and FromControls can move values by control number. Check boxes, radio buttons and choices write
 * to the model when used, while typed text waits for FromControls. UpdateControls then greys out
 * what the settings make pointless. Start and Preview both read the controls first, then go
 * through RunBuilder, and store the settings after a successful run.
 */
#include "AlbumSheet.h"

#include <wx/app.h>
#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/gauge.h>
#include <wx/imaglist.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <filesystem>
#include <system_error>

#include "ColorWnd.h"
#include "FontPickDlg.h"
#include "TextureWnd.h"
#include "VmbComm/FileDialogs.h"
#include "albumgen/AlbumBuilder.h"
#include "albumgen/AlbumPackage.h"
#include "albumgen/AlbumPublish.h"
#include "albumgen/AlbumTextIds.h"
#include "platform/AtomicFile.h"
#include "platform/HelpFile.h"
#include "platform/KnownFolders.h"
#include "platform/Modules.h"
#include "platform/Paths.h"
#include "platform/Process.h"
#include "platform/ui/MessageBox.h"
#include "platform/uiframe/Dialog.h"
#include "res/Albumgen_Res.h"
#include "settings/SettingsStore.h"

namespace fs = std::filesystem;

namespace albumgen {

namespace {

// The folder of this library, where an "autoload.exe" for CDs may lie.
std::string LibraryFolder() {
  // The address of this static lies inside the library's own image, so looking up the module at
  // that address finds this library and not the program that loaded it.
  static const char marker = 0;
  return platform::ModulePathOfAddress(&marker).parent_path().string();
}

// The album's keys in the settings store, or in an album settings file.
class StoreAdapter : public AlbumSettingsStore {
 public:
  // The section pointer is kept as it is, not copied, so its text must outlive the adapter. Both
  // users make the adapter as a local and pass the model's own section.
  StoreAdapter(const char* section, const std::string& file) : section_(section), file_(file) {}
  bool Has(const std::string& key) const override {
    // The one-character string \x01 serves as the answer for a missing key. A key stored with an
    // empty value therefore still counts as present, which a test against "" could not tell apart.
    return store_.GetString(section_, key.c_str(), "\x01", Ini()) != "\x01";
  }
  int GetInt(const std::string& key, int missing) const override {
    return store_.GetInt(section_, key.c_str(), missing, Ini());
  }
  std::string GetString(const std::string& key, const std::string& missing) const override {
    return store_.GetString(section_, key.c_str(), missing.c_str(), Ini());
  }
  bool WriteInt(const std::string& key, int value) override {
    return store_.WriteInt(section_, key.c_str(), value, Ini()) != FALSE;
  }
  bool WriteString(const std::string& key, const std::string& value) override {
    return store_.WriteString(section_, key.c_str(), value.c_str(), Ini()) != FALSE;
  }

 private:
  // An empty file name becomes a null pointer here. That is how LoadSettings({}) and
  // SaveSettings({}) work without an album settings file.
  const char* Ini() const { return file_.empty() ? nullptr : file_.c_str(); }
  CSettingsStore store_;
  const char* section_;
  std::string file_;
};

// The wizard's progress (4008): the step, the picture, the bar and Cancel,
// which only marks the work to stop at the next check. While it is shown
// the other windows take no input.
class CAlbumProgressDlg : public CDialog {
 public:
  static constexpr UINT kTemplate = res::Albumgen_Res::dialog::AlbumProgressDialog;
  static constexpr int kBar = res::Albumgen_Res::AlbumProgressDialog::Bar;
  static constexpr int kStep = res::Albumgen_Res::AlbumProgressDialog::Label10075;
  static constexpr int kItem = res::Albumgen_Res::AlbumProgressDialog::Item;
  CAlbumProgressDlg(wxWindow* owner, HINSTANCE lib) : CDialog(kTemplate, owner, lib) {}
  // The dialog stays open after Cancel, since ProgressBox still writes to its controls until the
  // builder returns. ProgressBox destroys it.
  void OnCancel() override { cancelled_ = true; }
  bool cancelled_ = false;
};

// Shows the builder's progress for as long as the object lives: the constructor opens the dialog
// and blocks the other windows, the destructor undoes both. The build runs on the user interface's
// own thread, so the methods pump events to keep the dialog painted and its Cancel button alive.
class ProgressBox : public AlbumProgress {
 public:
  ProgressBox(wxWindow* owner, HINSTANCE lib, int high) : dlg_(new CAlbumProgressDlg(owner, lib)), high_(high) {
    // When the dialog can't be created, the constructor leaves before the other windows are
    // blocked. The object stays usable as far as the bar goes, because Bar() then may give null
    // and its callers test for that.
    if (!dlg_->Create(CAlbumProgressDlg::kTemplate, owner)) return;
    dlg_->CentreOnParent();
    disabler_ = std::make_unique<wxWindowDisabler>(dlg_);
    if (auto* bar = Bar()) {
      // The range is kept at 1 or more, so that a bar with no steps still has a length.
      bar->SetRange(std::max(high_, 1));
      bar->SetValue(0);
    }
    Pump();
  }
  ~ProgressBox() override {
    // A finished run shows a full bar even if fewer steps were reported than expected; a cancelled
    // one stays where it stopped.
    if (auto* bar = Bar(); bar && !dlg_->cancelled_) bar->SetValue(bar->GetRange());
    // The other windows must take input again before the dialog goes, so that the focus can return
    // to the wizard. Destroy is used and not delete, as the toolkit may still hold events for the
    // window.
    disabler_.reset();
    dlg_->Destroy();
  }
  void SetText(const std::string& text) override {
    dlg_->SetDlgItemText(CAlbumProgressDlg::kStep, text.c_str());
    Pump();
  }
  void SetItem(const std::string& path) override {
    dlg_->SetDlgItemText(CAlbumProgressDlg::kItem, path.c_str());
    Pump();
  }
  void Step(int n) override {
    // The position stops at high_: with high_ 11 and pos_ 10, a step of 3 gives 11. The bar is
    // also kept from going below 0.
    pos_ = std::min(pos_ + n, high_);
    if (auto* bar = Bar()) bar->SetValue(std::max(pos_, 0));
    Pump();
  }
  bool IsCancelled() override {
    // Pumping first lets a waiting click on Cancel reach OnCancel, so the flag is up to date when
    // it is read.
    Pump();
    return dlg_->cancelled_;
  }

 private:
  wxGauge* Bar() const { return dynamic_cast<wxGauge*>(dlg_->GetDlgItem(CAlbumProgressDlg::kBar)); }
  static void Pump() {
    // With true, a call made while another yield is running returns quietly instead of raising an
    // assertion.
    if (wxTheApp) wxTheApp->Yield(true);
  }
  CAlbumProgressDlg* dlg_;
  std::unique_ptr<wxWindowDisabler> disabler_;
  int high_;
  int pos_ = 0;
};

constexpr char kHelpFile[] = "ALBUMGEN.hlp >d";

}  // namespace

// Page 0 gives topic 4001 and page 2 gives 4003. A notebook without a selection reports -1, which
// max turns into page 0. The Help button also uses this function's address to find the library's
// folder.
unsigned long HelpTopicOfPage(int page) { return 4001 + static_cast<unsigned long>(std::max(page, 0)); }

namespace {

// Makes a new folder with a unique name under the private temp root. mkdtemp overwrites the six X
// letters in place, so it needs the string's own writable buffer. The result ends in "/" so
// callers can append a file name directly; an empty string means that no folder was made.
std::string MakePrivateFolder(const std::string& prefix) {
  std::error_code ec;
  fs::path root = platform::PrivateTempRoot(ec);
  if (root.empty()) return {};
  std::string dir = (root / (prefix + "-XXXXXX")).string();
  if (!::mkdtemp(dir.data())) return {};
  return dir + "/";
}

}  // namespace

// The order of initialising matters twice. The base class reads res.text before res is moved into
// res_, and model_ takes its arguments from res_, so res_ must be declared before model_ in the
// class.
CAlbumSheet::CAlbumSheet(wxWindow* parent, std::vector<std::string> pictures, bool slideShow,
                         AlbumResources res)
    : wxDialog(parent, wxID_ANY, wxString::FromUTF8(res.text ? res.text(kTextCaption) : "Web Album"),
               wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      pictures_(std::move(pictures)),
      res_(std::move(res)),
      model_(slideShow, res_.text, res_.productKey, res_.versionKey) {
  // One picture that web pages can't show is enough to set this. Copying into the album is then
  // switched on, and UpdateControls keeps its check box grey.
  nonWeb_ = std::any_of(pictures_.begin(), pictures_.end(),
                        [](const std::string& p) { return !IsWebPicture(p); });
  // The settings stored by the last successful Start or Preview come back here; the defaults step
  // in when the model can't load them.
  if (!LoadSettings({})) model_.SetDefaults();
  if (nonWeb_) model_.SetInt("P4CopySource", 1);
  BuildPages();
  if (!model_.SlideShow()) model_.RecomputeLayout();
  ToControls();
  UpdateControls();
  // Both handlers are bound after the pages are built and filled, so page events during the build
  // can't read half-made controls. The veto keeps the user on the page while a check fails.
  tabs_->Bind(wxEVT_NOTEBOOK_PAGE_CHANGING, [this](wxBookCtrlEvent& e) {
    if (!FromControls()) e.Veto();
  });
  // Leaving a page may have changed settings that other pages depend on, so the controls are
  // filled and enabled afresh.
  tabs_->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, [this](wxBookCtrlEvent&) {
    ToControls();
    UpdateControls();
  });
}

CAlbumSheet::~CAlbumSheet() {
  // Temporary album folders go with the wizard; links inside are removed,
  // never followed.
  std::error_code ec;
  // The error_code overload reports a failed removal in ec instead of throwing, which a destructor
  // must not do. The folder of a package made for mailing is not in this list, so the path given
  // by GetResultPath outlives the wizard.
  for (const std::string& dir : toDelete_) fs::remove_all(dir, ec);
}

// Hands the host the package to send. It gives true only if sending by mail is chosen and OnStart
// has made the package; otherwise path is left untouched.
bool CAlbumSheet::GetResultPath(std::string& path) const {
  if (!model_.Int("P1SendMail") || resultPath_.empty()) return false;
  path = resultPath_;
  return true;
}

bool CAlbumSheet::LoadSettings(const std::string& file) {
  StoreAdapter store(model_.Section(), file);
  return model_.Load(store);
}

// Reports a failed write to the user itself, so callers needn't. An empty name means the settings
// store, as in LoadSettings.
bool CAlbumSheet::SaveSettings(const std::string& file) {
  StoreAdapter store(model_.Section(), file);
  if (model_.Save(store)) return true;
  Message(kTextSettingsNotSaved, MB_OK | MB_ICONEXCLAMATION);
  return false;
}

// Puts arg into the numbered text and returns the button pressed, which OnStart compares with
// IDYES for its questions. Without a text source the message is empty but still shown.
int CAlbumSheet::Message(unsigned id, UINT type, const std::string& arg) {
  const std::string format = res_.text ? res_.text(id) : std::string();
  return Box(FormatText(format, {arg}), type);
}

int CAlbumSheet::Box(const std::string& text, UINT type) {
  const std::string caption = res_.text ? res_.text(kTextCaption) : std::string();
  return ::MessageBox(nullptr, text.c_str(), caption.c_str(), type);
}

// Adds a tab with an empty vertical sizer, which BuildPages fetches through GetSizer. The number
// of pages so far picks the icon, so the order of the AddPage calls must match the icon table.
wxPanel* CAlbumSheet::AddPage(const std::string& title) {
  auto* page = new wxPanel(tabs_);
  page->SetSizer(new wxBoxSizer(wxVERTICAL));
  // Each tab has its picture: the desktop's icons in place of the library's
  // icons 10016 to 10021.
  static constexpr const char* kTabIcons[] = {"folder-symbolic",         "video-display-symbolic",
                                               "view-grid-symbolic",      "image-x-generic-symbolic",
                                               "insert-text-symbolic",    "applications-graphics-symbolic"};
  const int index = static_cast<int>(tabs_->GetPageCount());
  // AssignImageList passes ownership of the list to the notebook, so it is made once, with the
  // first page, and not deleted here.
  if (index == 0) tabs_->AssignImageList(new wxImageList(16, 16, true));
  // The value -1 means a tab without a picture. It stays so when the theme lacks the icon or the
  // page lies beyond the table.
  int image = -1;
  if (index < static_cast<int>(std::size(kTabIcons))) {
    const wxBitmap icon = wxArtProvider::GetBitmap(kTabIcons[index], wxART_OTHER, wxSize(16, 16));
    if (icon.IsOk()) image = tabs_->GetImageList()->Add(icon);
  }
  tabs_->AddPage(page, wxString::FromUTF8(title), false, image);
  return page;
}

// Makes a check box tied to a model key. A click goes to the model at once, which is why
// FromControls doesn't read check boxes.
wxWindow* CAlbumSheet::Check(wxPanel* page, wxSizer* sizer, int id, const std::string& label,
                             const std::string& key) {
  auto* c = new wxCheckBox(page, id, wxString::FromUTF8(label));
  sizer->Add(c, 0, wxALL, 3);
  bindings_.push_back({id, key, Kind::Check, 0});
  c->Bind(wxEVT_CHECKBOX, [this, key, c](wxCommandEvent&) {
    model_.SetInt(key, c->GetValue() ? 1 : 0);
    UpdateControls();
  });
  return c;
}

// Makes one button of a group in which the buttons share a key and each stands for one value. The
// button with first set opens a new group; those after it join in until the next first, so the
// order of the calls in BuildPages counts.
wxWindow* CAlbumSheet::Radio(wxPanel* page, wxSizer* sizer, int id, const std::string& label,
                             const std::string& key, int value, bool first) {
  auto* r = new wxRadioButton(page, id, wxString::FromUTF8(label), wxDefaultPosition,
                              wxDefaultSize, first ? wxRB_GROUP : 0);
  sizer->Add(r, 0, wxALL, 3);
  bindings_.push_back({id, key, Kind::Radio, value});
  r->Bind(wxEVT_RADIOBUTTON, [this, key, value](wxCommandEvent&) {
    model_.SetInt(key, value);
    // The frame style and the way of giving the size both feed the thumbnail grid, so it is worked
    // out again before the controls are enabled.
    if (key == "P3FrameStyle" || key == "P3ThumSizeSel") RecomputeLayout();
    UpdateControls();
  });
  return r;
}

// Makes a text box with an optional label before it. No handler writes to the model here: the text
// stays in the box until FromControls reads it, as a number if number is set.
wxWindow* CAlbumSheet::Field(wxPanel* page, wxSizer* sizer, int id, const std::string& label,
                             const std::string& key, bool number, int width) {
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  if (!label.empty())
    row->Add(new wxStaticText(page, wxID_ANY, wxString::FromUTF8(label)), 0,
             wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
  auto* t = new wxTextCtrl(page, id, "", wxDefaultPosition, wxSize(width, -1));
  row->Add(t, 1, wxALIGN_CENTER_VERTICAL);
  sizer->Add(row, 0, wxALL | wxEXPAND, 3);
  bindings_.push_back({id, key, number ? Kind::IntText : Kind::Text, 0});
  return t;
}

// Makes a list whose selected position, counted from 0, is the stored value. The order of items is
// thus part of the settings: in the list of screen sizes 1024 x 768 is stored as 2, and a new
// entry put in the middle would change what stored settings mean.
wxWindow* CAlbumSheet::Choice(wxPanel* page, wxSizer* sizer, int id, const std::string& label,
                              const std::string& key, const std::vector<std::string>& items) {
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(new wxStaticText(page, wxID_ANY, wxString::FromUTF8(label)), 0,
           wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
  auto* c = new wxChoice(page, id);
  for (const std::string& s : items) c->Append(wxString::FromUTF8(s));
  row->Add(c, 0);
  sizer->Add(row, 0, wxALL, 3);
  bindings_.push_back({id, key, Kind::Choice, 0});
  c->Bind(wxEVT_CHOICE, [this, key, c](wxCommandEvent&) {
    model_.SetInt(key, c->GetSelection());
    UpdateControls();
  });
  return c;
}

void CAlbumSheet::Button(wxPanel* page, wxSizer* sizer, int id, const std::string& label) {
  sizer->Add(new wxButton(page, id, wxString::FromUTF8(label)), 0, wxALL, 3);
}

// Must run before ToControls, which works from the lists filled here. Controls are found again by
// number through FindWindow, so the numbers must be unique in the dialog, and UpdateControls
// counts on several of them being consecutive.
void CAlbumSheet::BuildPages() {
  auto* top = new wxBoxSizer(wxVERTICAL);
  tabs_ = new wxNotebook(this, kIdTabs);
  auto T = [this](unsigned id) { return res_.text ? res_.text(id) : std::string(); };

  // Page 1: where and in which form.
  wxPanel* p = AddPage(T(26003));
  wxSizer* s = p->GetSizer();
  Radio(p, s, 5100, "Album pages in a folder", "P1OutputOption", 0, true);
  Check(p, s, 5103, "    Open the album in the browser when done", "P1BrowserView");
  Check(p, s, 10077, "    Prepare the folder for a CD (autorun)", "P1AutoStart");
  Check(p, s, kIdUpload, "    Upload the album to my web album server", "P1Delvo");
  Radio(p, s, 5101, "One self-extracting package", "P1OutputOption", 1, false);
  Check(p, s, 5105, "    Send the package by e-mail", "P1SendMail");
  auto* folderRow = new wxBoxSizer(wxHORIZONTAL);
  // Field and Button take any sizer, so the box and its Browse button are put into a row of their
  // own, which then joins the page.
  Field(p, folderRow, 5106, "Output folder:", "P1OutputFolder", false, 300);
  Button(p, folderRow, 5107, "Browse...");
  s->Add(folderRow, 0, wxEXPAND);
  Field(p, s, 5108, "Start page:", "P1IndexName", false);
  Check(p, s, 10062, "Unix-compatible file names", "P1UnixCompatible");
  p->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBrowseFolder(); }, 5107);

  // Page 2: screen, header, footer, sound, timing.
  p = AddPage(T(26004));
  s = p->GetSizer();
  Check(p, s, 5202, "Advance to the next picture by itself", "P2AutoLoad");
  Field(p, s, 5203, "Seconds per picture:", "P2Second", true, 60);
  Radio(p, s, 5204, "Screen size:", "P2ScreenSetType", 0, true);
  Choice(p, s, 5206, "    ", "P2ScreenSize",
         {"640 x 480", "800 x 600", "1024 x 768", "1280 x 1024", "1600 x 1200"});
  Radio(p, s, 5205, "Custom size:", "P2ScreenSetType", 1, false);
  Field(p, s, 5207, "    Width:", "P2ScreenWidth", true, 80);
  Field(p, s, 5208, "    Height:", "P2ScreenHeight", true, 80);
  Check(p, s, 5209, "Header", "P2UseHeader");
  Field(p, s, 5210, "", "P2Header", false, 300);
  Button(p, s, 5211, "Header Font...");
  Check(p, s, 5212, "Footer", "P2UseFooter");
  Field(p, s, 5213, "", "P2Footer", false, 300);
  Button(p, s, 5214, "Footer Font...");
  Check(p, s, 5215, "Background sound", "P2UseMusic");
  Field(p, s, 5216, "", "P2Music", false, 300);
  Button(p, s, 5217, "Browse...");
  p->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnFont("P2Header"); }, 5211);
  p->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnFont("P2Footer"); }, 5214);
  p->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBrowseMusic(); }, 5217);

  // Page 3: the thumbnail grid.
  p = AddPage(T(26005));
  s = p->GetSizer();
  Radio(p, s, 5300, "No frames", "P3FrameStyle", 0, true);
  Radio(p, s, 5301, "Thumbnails in a column at the left", "P3FrameStyle", 1, false);
  Radio(p, s, 5302, "Thumbnails in a row at the top", "P3FrameStyle", 2, false);
  Radio(p, s, 5303, "Thumbnails in a row at the bottom", "P3FrameStyle", 3, false);
  Radio(p, s, 5304, "Thumbnails in a column at the right", "P3FrameStyle", 4, false);
  Radio(p, s, 5305, "Give the thumbnail size", "P3ThumSizeSel", 0, true);
  Radio(p, s, 5306, "Give the columns and rows", "P3ThumSizeSel", 1, false);
  Radio(p, s, 5307, "Give both", "P3ThumSizeSel", 2, false);
  Field(p, s, 5309, "Columns:", "P3ThumColumn", true, 60);
  Field(p, s, 5310, "Rows:", "P3ThumRow", true, 60);
  Field(p, s, 1004, "Thumbnail size:", "P3ThumDim", true, 60);
  // A typed count or size takes effect when its box loses the focus. Skip lets the control finish
  // its own handling of the event, and CallAfter puts off the new layout until then, because
  // RecomputeLayout rewrites these same boxes.
  for (int id : {5309, 5310, 1004}) {
    FindWindow(id)->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
      e.Skip();
      CallAfter([this] { RecomputeLayout(); });
    });
  }
  Choice(p, s, 10078, "Alignment:", "P3ThumAlign", {T(26012), T(26010), T(26011)});
  Check(p, s, 1005, "Thumbnails of one height", "P3ThumSameHeight");

  // Page 4: the pictures.
  p = AddPage(T(26006));
  s = p->GetSizer();
  Radio(p, s, 5400, "Fit the pictures to the album screen", "P4ImgOption", 0, true);
  Radio(p, s, 5401, "Limit the pictures:", "P4ImgOption", 1, false);
  Check(p, s, 5405, "    Longest side", "P4UseMaxDim");
  Field(p, s, 5406, "        pixels:", "P4MaxDim", true, 80);
  Check(p, s, 5407, "    File size", "P4UseMaxSize");
  Field(p, s, 5408, "        KB:", "P4MaxSize", true, 80);
  Radio(p, s, 5402, "Pictures as they are", "P4ImgOption", 2, false);
  Radio(p, s, 5403, "As they are, fitted on the picture pages", "P4ImgOption", 3, false);
  Radio(p, s, 5404, "As they are, thumbnail pages only", "P4ImgOption", 4, false);
  Check(p, s, 10069, "Copy the pictures into the album", "P4CopySource");

  // Page 5: captions.
  p = AddPage(T(26007));
  s = p->GetSizer();
  Check(p, s, 5500, "Index number", "P5ThumIndexNum");
  Check(p, s, 5501, "File name", "P5ThumFileName");
  Check(p, s, 5502, "Size and format", "P5ThumFileSize");
  Check(p, s, 5503, "Description", "P5ThumDescript");
  Check(p, s, 5504, "Date taken", "P5ThumPictureTake");
  Check(p, s, 5505, "Camera settings", "P5ThumCameraSet");
  Button(p, s, 5506, "Thumbnail Caption Font...");
  Radio(p, s, 5507, "Captions below the thumbnails", "P5ThumLoc", 0, true);
  Radio(p, s, 5508, "Captions beside the thumbnails", "P5ThumLoc", 1, false);
  Check(p, s, 5509, "Picture pages: file name", "P5ImgFileName");
  Check(p, s, 5510, "Picture pages: description", "P5ImgDescript");
  Button(p, s, 5511, "Picture Caption Font...");
  Choice(p, s, 5512, "Alignment:", "P5ImgAlign", {T(26012), T(26010), T(26011)});
  p->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnFont("P5ThumDes"); }, 5506);
  p->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnFont("P5ImgDes"); }, 5511);

  // Page 6: backgrounds and navigators.
  p = AddPage(T(26008));
  s = p->GetSizer();
  struct Area { const char* name; const char* label; int first; };
  // Each area takes five numbers from its first: check box, colour well, colour button, texture
  // box, texture button. For "Thum" these are 5610 to 5614, with keys such as P6ThumBg and
  // P6ThumStyle. The gaps before 5617 and after 5621 leave room for the navigator lists 5616 and
  // 5623.
  for (const Area a : {Area{"Header", "Header", 5600}, Area{"Footer", "Footer", 5605},
                       Area{"Thum", "Thumbnail pages", 5610}, Area{"Img", "Picture pages", 5617}}) {
    const std::string n = a.name;
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    Check(p, row, a.first, a.label, "P6" + n + "Bg");
    Radio(p, row, a.first + 2, "Colour", "P6" + n + "Style", 0, true);
    auto* well = new CColorWnd(p, a.first + 1, res_.library);
    row->Add(well, 0, wxALL | wxALIGN_CENTER_VERTICAL, 3);
    colorWells_.push_back({well, "P6" + n + "Color"});
    Radio(p, row, a.first + 4, "Texture", "P6" + n + "Style", 1, false);
    auto* box = new CTextureWnd(p, a.first + 3, res_.library, [this](unsigned id, const std::string& arg) {
      Message(id, MB_OK | MB_ICONEXCLAMATION, arg);
    });
    row->Add(box, 0, wxALL | wxALIGN_CENTER_VERTICAL, 3);
    textureBoxes_.push_back({box, "P6" + n + "Texture"});
    s->Add(row, 0);
    // The well and the texture box announce a choice as a button event under their own number,
    // which travels up to the page. The name is captured by value, since n ends with each turn of
    // the loop.
    p->Bind(wxEVT_BUTTON, [this, n](wxCommandEvent&) {
      OnColour("P6" + n + "Color", "P6" + n + "Bg", "P6" + n + "Style");
    }, a.first + 1);
    p->Bind(wxEVT_BUTTON, [this, n](wxCommandEvent&) {
      OnTexture("P6" + n + "Texture", "P6" + n + "Bg", "P6" + n + "Style");
    }, a.first + 3);
  }
  Choice(p, s, 5616, "Thumbnail page navigator:", "P6ThumNavi", {T(26013), T(26015), T(26016)});
  // The middle entry has another text for a slide show, yet its position, and so the stored value,
  // stays 1.
  Choice(p, s, 5623, "Picture page navigator:", "P6ImgNavi",
         {T(26013), T(model_.SlideShow() ? 26015 : 26018), T(26016)});

  top->Add(tabs_, 1, wxEXPAND | wxALL, 6);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  for (auto [id, label] : {std::pair{kIdStart, "Start"}, {kIdPreview, "Preview"},
                           {kIdDefault, "Default"}, {kIdLoad, "Load..."}, {kIdSave, "Save..."},
                           {kIdHelp, "Help"}, {kIdCancel, "Cancel"}})
    buttons->Add(new wxButton(this, id, label), 0, wxALL, 3);
  top->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 3);
  SetSizerAndFit(top);

  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnStart(); }, kIdStart);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnPreview(); }, kIdPreview);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(wxID_CANCEL); }, kIdCancel);
  // Escape presses Cancel, whose number is not the toolkit's own.
  SetEscapeId(kIdCancel);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    // The help file beside this library, at the shown page's topic.
    const fs::path library = platform::ModulePathOfAddress(reinterpret_cast<const void*>(&HelpTopicOfPage));
    platform::ShowHelpFile(library.parent_path(), kHelpFile, HelpTopicOfPage(tabs_->GetSelection()));
  }, kIdHelp);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    model_.SetDefaults();
    ToControls();
    UpdateControls();
  }, kIdDefault);
  const bool show = model_.SlideShow();
  // The filter is copied into both handlers below, as they run long after this method has
  // returned.
  const std::string filter = T(show ? 26119 : 26118);
  Bind(wxEVT_BUTTON, [this, filter](wxCommandEvent&) {
    wxFileDialog dlg(this, "", "", "", wxString::FromUTF8(vmbcomm::CaseFreeFilePatterns(filter)), wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dlg.ShowModal() != wxID_OK) return;
    LoadSettings(dlg.GetPath().utf8_string());
    ToControls();
    UpdateControls();
  }, kIdLoad);
  Bind(wxEVT_BUTTON, [this, filter, show](wxCommandEvent&) {
    // Typed text is still in the boxes at this point, so it must be read, and pass the checks,
    // before there is anything complete to save.
    if (!FromControls()) return;
    wxFileDialog dlg(this, "", "", show ? "album.ssh" : "album.soh",
                     wxString::FromUTF8(vmbcomm::CaseFreeFilePatterns(filter)),
                     wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dlg.ShowModal() == wxID_OK) SaveSettings(dlg.GetPath().utf8_string());
  }, kIdSave);
}

// Fills the controls from the model. Text not yet read by FromControls is overwritten, so callers
// that want to keep it must store it first.
void CAlbumSheet::ToControls() {
  // Colours are kept in the model as int and cast back to their unsigned form here; OnColour does
  // the reverse.
  for (const ColorWell& w : colorWells_) w.well->SetColor(static_cast<uint32_t>(model_.Int(w.key)), true);
  for (const TextureBox& t : textureBoxes_) {
    // A texture whose file has gone is forgotten.
    std::error_code ec;
    const std::string& path = model_.Text(t.key);
    if (!path.empty() && !fs::is_regular_file(path, ec)) model_.SetText(t.key, "");
    t.box->SetPath(model_.Text(t.key), true);
  }
  for (const Binding& b : bindings_) {
    wxWindow* w = FindWindow(b.id);
    if (!w) continue;
    switch (b.kind) {
      case Kind::Check: static_cast<wxCheckBox*>(w)->SetValue(model_.Int(b.key) != 0); break;
      case Kind::Radio:
        // Setting the matching button clears the others of its group, so the rest need no call.
        if (model_.Int(b.key) == b.value) static_cast<wxRadioButton*>(w)->SetValue(true);
        break;
      case Kind::IntText:
        // ChangeValue, unlike SetValue, sends no text event, so filling the boxes doesn't look
        // like typing.
        static_cast<wxTextCtrl*>(w)->ChangeValue(std::to_string(model_.Int(b.key)));
        break;
      case Kind::Text: static_cast<wxTextCtrl*>(w)->ChangeValue(wxString::FromUTF8(model_.Text(b.key))); break;
      case Kind::Choice: {
        auto* c = static_cast<wxChoice*>(w);
        const int v = model_.Int(b.key);
        // A number outside the list, such as 7 among the five screen sizes, shows the first entry,
        // because SetSelection needs a position that exists.
        c->SetSelection(v >= 0 && v < static_cast<int>(c->GetCount()) ? v : 0);
        break;
      }
    }
  }
}

// Moves typed text into the model, then checks the settings as a whole. The texts come first
// because the checks read the model. On a failure it turns to the page concerned, shows a message
// and returns false; texts read up to then stay stored.
bool CAlbumSheet::FromControls() {
  for (const Binding& b : bindings_) {
    wxWindow* w = FindWindow(b.id);
    if (!w) continue;
    if (b.kind == Kind::Text) {
      model_.SetText(b.key, static_cast<wxTextCtrl*>(w)->GetValue().utf8_string());
    } else if (b.kind == Kind::IntText) {
      const std::string text = static_cast<wxTextCtrl*>(w)->GetValue().utf8_string();
      if (b.key == "P3ThumDim") {
        int size = 0;
        // In a slide show the text isn't parsed, so size stays 0 and the model keeps the number it
        // had. Otherwise text that doesn't parse stops here, with a message that names 60 and 320
        // as the limits.
        if (!model_.SlideShow() && !AlbumSettingsModel::ParseThumbSize(text, size)) {
          tabs_->SetSelection(2);
          const std::string text = FormatText(res_.text ? res_.text(kTextBadThumbSize) : "", {60, 320});
          Box(text, MB_OK | MB_ICONEXCLAMATION);
          return false;
        }
        if (size) model_.SetInt(b.key, size);
        continue;
      }
      // atoi reads the leading digits: "12 s" gives 12, and text without a number gives 0.
      model_.SetInt(b.key, std::atoi(text.c_str()));
    }
  }
  // The check returns the number of the message to show, or 0 when the name will do. CheckMusic
  // follows the same pattern.
  if (const unsigned id = model_.CheckIndexName()) {
    tabs_->SetSelection(0);
    Message(id, MB_OK | MB_ICONEXCLAMATION, model_.Text("P1IndexName"));
    return false;
  }
  if (model_.Int("P2UseMusic")) {
    if (const unsigned id = model_.CheckMusic()) {
      tabs_->SetSelection(1);
      const std::string& music = model_.Text("P2Music");
      const size_t dot = music.rfind('.');
      // For a wrong sound type the message names just the ending, for example ".mp3" for
      // "/music/song.mp3". In other cases, or without a dot, it gets the whole path.
      Message(id, MB_OK | MB_ICONEXCLAMATION,
              id == kTextMusicType && dot != std::string::npos ? music.substr(dot) : music);
      return false;
    }
  }
  // Limiting the pictures needs a longest side or a file size to limit them by, so at least one of
  // the two boxes must be ticked.
  if (model_.Int("P4ImgOption") == 1 && !model_.Int("P4UseMaxDim") && !model_.Int("P4UseMaxSize")) {
    tabs_->SetSelection(3);
    Message(kTextNoLimit, MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  return true;
}

// Works out the grid from what is typed now and shows the result. The three boxes are stored
// first, since the ToControls at the end would otherwise put the old numbers back.
void CAlbumSheet::RecomputeLayout() {
  // The typed counts and size count as they stand, when they read.
  for (auto [id, key] : {std::pair{5309, "P3ThumColumn"}, {5310, "P3ThumRow"}, {1004, "P3ThumDim"}}) {
    auto* t = dynamic_cast<wxTextCtrl*>(FindWindow(id));
    const int v = t ? std::atoi(t->GetValue().utf8_string().c_str()) : 0;
    // An empty or unreadable box gives 0 and is passed over, so the model keeps its last good
    // number.
    if (v > 0) model_.SetInt(key, v);
  }
  model_.RecomputeLayout();
  ToControls();
}

void CAlbumSheet::Enable(int id, bool on) {
  if (wxWindow* w = FindWindow(id)) w->Enable(on);
}

// Enables the controls that matter under the present settings. It changes no values, so a greyed
// control keeps its setting for when it is wanted again. Call it after each change to the model
// that other controls depend on.
void CAlbumSheet::UpdateControls() {
  const bool folder = model_.Int("P1OutputOption") == 0;
  const bool show = model_.SlideShow();
  for (int id : {5103, 10077, static_cast<int>(kIdUpload)}) Enable(id, folder);
  Enable(5105, !folder);
  // A package to be mailed goes into a private folder, so this is the one case that needs no
  // output folder. OnStart makes the same distinction with its mail flag.
  const bool needFolder = folder || !model_.Int("P1SendMail");
  Enable(5106, needFolder);
  Enable(5107, needFolder);
  Enable(5202, show);
  Enable(5203, show && model_.Int("P2AutoLoad"));
  const bool custom = model_.Int("P2ScreenSetType") == 1;
  Enable(5206, !custom);
  Enable(5207, custom);
  Enable(5208, custom);
  // The text box and the button follow their check box by number: 5209 governs 5210 and 5211.
  for (auto [check, key] : {std::pair{5209, "P2UseHeader"}, {5212, "P2UseFooter"}, {5215, "P2UseMusic"}}) {
    Enable(check + 1, model_.Int(key) != 0);
    Enable(check + 2, model_.Int(key) != 0);
  }
  const bool images = model_.ImagePages();
  // Frames show thumbnails beside a picture page, so without picture pages just "No frames" can be
  // chosen.
  for (int id = 5300; id <= 5304; ++id) Enable(id, !show && (id == 5300 || images));
  const int sizeSel = model_.Int("P3ThumSizeSel");
  const int style = model_.Int("P3FrameStyle");
  for (int id : {5305, 5306, 5307, 10078, 1005}) Enable(id, !show);
  // Size choice 0 opens the size box, 1 the counts, 2 both. A frame at the side closes the column
  // count and one at the top or bottom closes the row count: with choice 2 and style 2, size and
  // columns are open and rows are closed.
  Enable(1004, !show && sizeSel != 1);
  Enable(5309, !show && sizeSel != 0 && style != 1 && style != 4);
  Enable(5310, !show && sizeSel != 0 && style != 2 && style != 3);
  const int option = model_.Int("P4ImgOption");
  Enable(5404, !show);
  for (int id : {5405, 5406, 5407, 5408}) Enable(id, option == 1);
  // Under options 0 and 1 the user has no say in copying. From option 2 on the box is free, unless
  // some picture can't be shown by web pages.
  Enable(10069, option >= 2 && !nonWeb_);
  for (int id = 5500; id <= 5508; ++id) Enable(id, !show);
  // This must follow the loop above, which has just enabled 5506 with its neighbours without
  // asking whether there are captions.
  Enable(5506, !show && model_.HasThumbCaptions());
  const bool imageCaptions = model_.Int("P5ImgFileName") || model_.Int("P5ImgDescript");
  for (int id : {5509, 5510}) Enable(id, images);
  Enable(5511, images && imageCaptions);
  Enable(5512, images && imageCaptions);
  for (int id = 5610; id <= 5614; ++id) Enable(id, !show);
  Enable(5616, !show);
  for (int id = 5617; id <= 5621; ++id) Enable(id, images);
  Enable(5623, images);
}

// The prefix picks which font is edited: "P2Header" leads to P2HeaderFaceName, P2HeaderFontSize
// and so on. The new font goes into the model alone and is stored with the other settings later.
void CAlbumSheet::OnFont(const std::string& prefix) {
  CFontPickDlg dlg(model_.Text(prefix + "FaceName"), model_.Int(prefix + "FontBold") != 0,
                   model_.Int(prefix + "FontItalic") != 0, model_.Int(prefix + "FontSize"),
                   static_cast<uint32_t>(model_.Int(prefix + "FontColor")), this, res_.library);
  dlg.DoModal();
  // A cancelled dialog hands back the values it was opened with.
  std::string face;
  bool bold = false, italic = false;
  int size = 0;
  uint32_t color = 0;
  dlg.GetResult(face, bold, italic, size, color);
  model_.SetText(prefix + "FaceName", face);
  model_.SetInt(prefix + "FontBold", bold ? 1 : 0);
  model_.SetInt(prefix + "FontItalic", italic ? 1 : 0);
  model_.SetInt(prefix + "FontSize", size);
  model_.SetInt(prefix + "FontColor", static_cast<int>(color));
}

void CAlbumSheet::OnColour(const std::string& key, const std::string& bgKey,
                           const std::string& styleKey) {
  // The well has taken a colour; the area takes it as its background.
  for (const ColorWell& w : colorWells_)
    if (w.key == key) model_.SetInt(key, static_cast<int>(w.well->GetColor()));
  // Choosing a colour also ticks the area's background and switches its style to 0, the value of
  // the "Colour" button. OnTexture does the same with style 1.
  model_.SetInt(bgKey, 1);
  model_.SetInt(styleKey, 0);
  ToControls();
  UpdateControls();
}

void CAlbumSheet::OnTexture(const std::string& key, const std::string& bgKey,
                            const std::string& styleKey) {
  // The box has chosen (or kept) its picture; the area takes it as its texture.
  for (const TextureBox& t : textureBoxes_)
    if (t.key == key) model_.SetText(key, t.box->Path());
  model_.SetInt(bgKey, 1);
  model_.SetInt(styleKey, 1);
  ToControls();
  UpdateControls();
}

void CAlbumSheet::OnBrowseFolder() {
  // Typed text goes to the model first, because the ToControls below would overwrite it, and so
  // that the folder dialog opens at the folder just typed.
  FromControls();
  wxDirDialog dlg(this, "", wxString::FromUTF8(model_.Text("P1OutputFolder")));
  if (dlg.ShowModal() != wxID_OK) return;
  model_.SetText("P1OutputFolder", dlg.GetPath().utf8_string());
  ToControls();
}

void CAlbumSheet::OnBrowseMusic() {
  wxFileDialog dlg(this, "", "", "", wxString::FromUTF8(vmbcomm::CaseFreeFilePatterns("Sounds (*.wav;*.mid;*.au)|*.wav;*.mid;*.au")),
                   wxFD_OPEN | wxFD_FILE_MUST_EXIST);
  if (dlg.ShowModal() != wxID_OK) return;
  model_.SetText("P2Music", dlg.GetPath().utf8_string());
  ToControls();
}

// Builds the album in folder, which must end in a separator, and gives back the start page's name.
// The progress dialog lives on the stack, so the other windows take input again when this returns.
bool CAlbumSheet::RunBuilder(const std::string& folder, std::string& startPage) {
  const int n = static_cast<int>(pictures_.size());
  // The bar's length is the number of steps expected: with 10 pictures it is 11 for a slide show
  // and 22 for an album.
  ProgressBox progress(this, res_.library, model_.SlideShow() ? n + 1 : 2 * n + 2);
  AlbumBuilder builder(model_, res_);
  const bool ok = builder.Build(pictures_, folder, &progress, [this](unsigned id, const std::string& path) {
    Message(id, MB_OK | MB_ICONEXCLAMATION, path);
  });
  startPage = builder.StartPageName();
  return ok;
}

// Checks the input and the folder, builds the album, then adds the extras chosen. The returns
// before the build leave the wizard open so the user can change something; from the build on, ok
// carries the outcome and later steps are skipped once it is false.
void CAlbumSheet::OnStart() {
  if (!FromControls()) return;
  const int option = model_.Int("P1OutputOption");
  const bool mail = option == 1 && model_.Int("P1SendMail");
  std::string output = model_.Text("P1OutputFolder");
  if (!mail) {
    if (output.empty()) {
      Message(kTextNoOutputFolder, MB_OK | MB_ICONEXCLAMATION);
      return;
    }
    std::error_code ec;
    if (!fs::is_directory(output, ec)) {
      if (Message(kTextCreateFolder, MB_YESNO | MB_ICONQUESTION, output) != IDYES) return;
      // create_directories also returns false when it had nothing to make, so the folder is looked
      // for again before a failure is reported.
      if (!fs::create_directories(output, ec) && !fs::is_directory(output, ec)) {
        Message(kTextFolderNotCreated, MB_OK | MB_ICONEXCLAMATION, output);
        return;
      }
    }
    // The names below are joined by plain addition, so the folder must end in a separator. It goes
    // back into the model in this form for the builder and the saved settings.
    output = platform::AddTrailingSeparator(output);
    model_.SetText("P1OutputFolder", output);
  }
  // The start page's name is worked out from the same settings before the build, so the user can
  // be asked about replacing a page while nothing has been written.
  CAlbumGenerator names(res_);
  names.SetSettings(model_.Export());
  const std::string startName = names.StartPageName();
  std::error_code ec;
  if (option == 0 && fs::exists(output + startName, ec) &&
      Message(kTextReplaceStart, MB_YESNO | MB_ICONQUESTION, startName) != IDYES)
    return;
  // A package is first built as a plain album in a private folder and then packed from there. A
  // folder album is written straight to its destination.
  const std::string album = option == 1 ? MakePrivateFolder("album") : output;
  if (album.empty()) {
    Message(kTextFolderNotCreated, MB_OK | MB_ICONEXCLAMATION, "album");
    return;
  }
  // The destructor deletes listed folders with all they hold, so the user's own output folder must
  // never be added here.
  if (option == 1) toDelete_.push_back(album);
  std::string startPage;
  bool ok = RunBuilder(album, startPage);
  // A package carries the CD's autorun too: it unpacks into a folder like the one written here.
  if (ok && model_.Int("P1AutoStart")) ok = WriteAutorun(album, startPage, LibraryFolder());
  if (ok && option == 1) {
    // The file holds the start page's name and nothing else. It must be in the album folder before
    // BuildPackageProgram packs that folder.
    const std::vector<uint8_t> ini(startPage.begin(), startPage.end());
    ok = platform::WriteFileAtomic(album + "kavloweb.ini", ini, ec);
    std::string target = mail ? MakePrivateFolder("package") : output;
    std::string program;
    // Each step runs only if those before it succeeded, so no package is attempted without a
    // target folder and a file name.
    ok = ok && !target.empty() &&
         MakeUniqueFileName("kavloweb.exe", program, target, "exe", model_.Int("P1UnixCompatible") != 0);
    std::string error;
    const std::vector<uint8_t> stub = res_.data ? res_.data(kDataUnpacker) : std::vector<uint8_t>();
    ok = ok && BuildPackageProgram(album, target, std::string(platform::PathName(program)), stub, error);
    if (!ok && !error.empty()) {
      Box(error, MB_OK | MB_ICONEXCLAMATION);
    }
    // Setting this path is what lets GetResultPath succeed. A package that isn't mailed stays in
    // the output folder and needs no hand-over.
    if (ok && mail) resultPath_ = program;
  }
  if (ok && option == 0 && model_.Int("P1BrowserView")) {
    if (!platform::OpenDocument(album + startPage)) Message(kTextBrowserFailed, MB_OK | MB_ICONEXCLAMATION);
  }
  if (ok && option == 0 && (model_.Int("P1Delvo") || model_.Int("P1Publish"))) {
    // Every picture as the host gave it, then the start page.
    std::vector<std::string> files = pictures_;
    files.push_back(album + startPage);
    if (model_.Int("P1Delvo") &&
        PublishAlbumFiles(this, files, res_.library) == albumpublish::PublishResult::NoLibrary)
      Message(kTextPublisherMissing, MB_OK | MB_ICONEXCLAMATION);
    // The desktop has no web publishing wizard of its own.
    if (model_.Int("P1Publish")) Message(kTextPublisherMissing, MB_OK | MB_ICONEXCLAMATION);
  }
  // A successful run becomes the starting point of the next wizard, as the constructor loads from
  // the same place.
  if (ok) SaveSettings({});
  EndModal(wxID_OK);
}

// Builds the album as set up now in a private folder and opens it, leaving the wizard open. Each
// preview gets a new folder.
void CAlbumSheet::OnPreview() {
  if (!FromControls()) return;
  const std::string album = MakePrivateFolder("preview");
  if (album.empty()) return;
  // The browser reads the files after this method has returned, so the folder is kept until the
  // wizard itself is destroyed. It is listed before the build, so a cancelled or failed preview is
  // cleared away too.
  toDelete_.push_back(album);
  std::string startPage;
  if (!RunBuilder(album, startPage)) return;
  if (!platform::OpenDocument(album + startPage)) Message(kTextBrowserFailed, MB_OK | MB_ICONEXCLAMATION);
  SaveSettings({});
}

}  // namespace albumgen
