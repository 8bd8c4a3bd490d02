/*
 * Runs the wizard page that turns a slide show into a video disc or a PC disc. The page owns the
 * devices, the work folders and the CWvcdRun that does the work; clicks and window messages go to
 * the run, which calls back to change controls, ask questions, fill the disc project and add extra
 * files. Choices are gathered in m_settings and reach the run when PushSettings copies them, so a
 * change counts from the next push. Notifications are posted to the page's window and handed to
 * the run from there. The destructor stops all work before it takes apart what the run uses.
 */
#include "CWvcdFinish.h"

#include <filesystem>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/gauge.h>
#include <wx/listbox.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include "CWvcdSheet.h"
#include "SlideLibrary.h"
#include "VmbComm/FileDialogs.h"
#include "VmbSlide/VmbSlide.h"
#include "WizardIds.h"
#include "WizardModule.h"
#include "discplan/DiscplanIds.h"
#include "pcdisc/DiscLayout.h"
#include "platform/KnownFolders.h"
#include "platform/ResourceLibrary.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ScreenFit.h"
#include "platform/uiframe/Dialog.h"
#include "platform/uiframe/DialogControls.h"
#include "res/VMBWVCD_Res.h"
#include "settings/SettingsStore.h"
#include "vmbwvcd/FileHelpers.h"
#include "vmbwvcd/WvcdRunIds.h"
#include "vmbwvcd/slides/WvcdSlideSource.h"
#include "wvcd/WizardExtras.h"
#include "wvcd/WizardProject.h"

namespace wvcd {

using namespace vmbwvcd;
namespace fs = std::filesystem;

namespace {

constexpr UINT kPageTemplate = res::VMBWVCD_Res::dialog::WvcdFinishPage;
constexpr int kAbortButton = 1031;
constexpr UINT kFileListDialog = res::VMBWVCD_Res::dialog::FileListDialog;
constexpr int kFileList = res::VMBWVCD_Res::FileListDialog::List;
constexpr char kBurnModule[] = "VMBBurnDiscImgCommonModule";
constexpr char kBurnVersion[] = "1.0";

// The options the page toggles, with the burn parameter each one sets.
struct ParamBox {
  // Pointers to the getter and setter let ToggleParam serve all the boxes with one loop, so a new
  // option needs just a row in the table below.
  int control;
  BOOL (burnhub::CBurnDevUIParam::*get)() const;
  void (burnhub::CBurnDevUIParam::*set)(BOOL);
};
constexpr ParamBox kParamBoxes[] = {
    {ctl::kTestWrite, &burnhub::CBurnDevUIParam::GetTestWrite, &burnhub::CBurnDevUIParam::SetTestWrite},
    {ctl::kBurnProof, &burnhub::CBurnDevUIParam::GetBurnProof, &burnhub::CBurnDevUIParam::SetBurnProof},
    {ctl::kAppendable, &burnhub::CBurnDevUIParam::GetAppendable, &burnhub::CBurnDevUIParam::SetAppendable},
    {ctl::kReformat, &burnhub::CBurnDevUIParam::GetReformatDVDPlusRW,
     &burnhub::CBurnDevUIParam::SetReformatDVDPlusRW},
};

// The controls a busy run or a missing burner turns off.
constexpr int kRunControls[] = {ctl::kDeviceList, ctl::kSpeedList, ctl::kTestWrite,
                                ctl::kBurnProof,  ctl::kAppendable, ctl::kReformat};

// The abort control asks only once for each load of the library.
bool& AbortAsked() {
  // Nothing sets this back to false, so it outlives the page: another page made in the same load
  // finds it already set.
  static bool asked = false;
  return asked;
}

// A slide source over the open slide document, as the image title takes it.
class CSlideListAdapter final : public ISlideList {
 public:
  CSlideListAdapter(CWizardSlideLibrary& library, void* document) : m_source(library.NewSlideSource(document)) {}
  void AddSlide(const char* name, LONG duration, LONG a, LONG b, LONG c) override {
    m_source->AddSlide(name, duration, a, b, c);
  }
  // Hands out the very object that AddSlide fills, so a title that takes the source sees the
  // slides added through this adapter.
  discplan::IKXSlideSource* Source() override { return m_source; }

 private:
  CWvcdSlideSource* m_source;
};

// The media files of a PC disc that another computer may not play.
class CPCDiscFileListDlg final : public CDialog {
 public:
  CPCDiscFileListDlg(wxWindow* parent, const std::vector<std::string>& files)
      : CDialog(kFileListDialog, parent, Resources()), m_files(files) {}
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    if (auto* list = dynamic_cast<wxListBox*>(GetDlgItem(kFileList))) {
      for (const std::string& file : m_files) list->Append(wxString::FromUTF8(file));
    }
    return TRUE;
  }

 private:
  // A reference and not a copy: the caller's list must stay alive until the dialog has closed, as
  // it does in ConfirmPCDisc.
  const std::vector<std::string>& m_files;
};

}  // namespace

// The burner and the run are given references to other members and to the page itself, so these
// members depend on one another's lifetime. The destructor takes them apart in a matching order.
CWvcdFinish::CWvcdFinish()
    : CPropertyPage(kPageTemplate, nullptr, Resources()),
      m_pcSource(ModuleFolder()),
      m_burner(m_devices, *this, m_factory) {
  SetDiscSpace("0");
  SetRequiredStorage("0");
  SetDiscLabel("");
  CBurnDevUIParam::Init(HKEY_CURRENT_USER, kBurnModule, kBurnVersion, "BURNUIPARAM");
  m_factory.InitReg(kBurnModule, kBurnVersion);
  // The devices work on their own copy of the burn parameters, taken after Init has set them up.
  // The destructor copies it back before saving.
  m_devices.GenericDevParam() = GenericDevParam();
  // COM has to be started before the content centre can be created below. The matching
  // CoUninitialize comes last in the destructor, after the centre has been released.
  CoInitialize(nullptr);
  void* center = nullptr;
  // The page opens even if the centre cannot be created. m_center is assigned on success alone,
  // and FillProject and the destructor test it before use.
  if (CoCreateInstance(discplan::CLSID_KXContentCenter, nullptr, CLSCTX_INPROC_SERVER,
                       discplan::IID_IKXContentCenterEdit, &center) == S_OK)
    m_center = static_cast<discplan::IKXContentCenterEdit*>(center);
  // The resource text is the disc label used when none has been kept.
  m_settings = LoadWizardSettings(Store(), wvcd::Text(res::VMBWVCD_Res::text::SLIDESHOW));
  m_run = std::make_unique<CWvcdRun>(*this, m_burner, m_slides, m_work, m_callback, m_imageSource);
  m_run->SetContentCenter(m_center);
  // During a run this brings the call to AddExtraFiles, where the page puts its own files on the
  // disc.
  m_run->SetExtraFiles(this);
  PushSettings();
}

CWvcdFinish::~CWvcdFinish() {
  // Nothing may still report to the page.
  m_run->Abort();
  // Abort asks the run to stop, and the waits make sure it has. Without them a worker could still
  // call a page that is half destroyed.
  m_run->WaitForWorker();
  m_factory.Wait();
  // The run holds references to the page's members and the content centre's pointer, so it goes
  // before the centre is released.
  m_run.reset();
  if (m_center) m_center->Release();
  m_center = nullptr;
  // Takes over what changed in the devices' copy during the session. It must come before Save, or
  // the older values would be kept.
  GenericDevParam() = m_devices.GenericDevParam();
  Save();
  SaveWizardSettings(Store(), m_settings);
  CoUninitialize();
}

// A kind of 0 asks for a PC disc and any other for a video disc. This must be called before the
// page is initialised, because OnInitDialog checks or builds the package just once.
void CWvcdFinish::SetRequest(int kind, const std::string& package) {
  m_kind = kind;
  m_package = package;
  PushSettings();
}

// Nothing is pushed to the run here. The new values reach it when the page becomes active or when
// StartStop is called.
void CWvcdFinish::SetDiscSettings(int discKind, int tvSystem, const std::string& label, const std::string& workRoot,
                                  int archive, int joliet) {
  m_settings.media = discKind;
  m_settings.tvSystem = tvSystem;
  SetVolumeLabel(label);
  m_settings.workRoot = workRoot;
  m_settings.archive = archive;
  m_settings.joliet = joliet;
}

void CWvcdFinish::InvalidateSizeEstimate() { m_run->InvalidateSizeEstimate(); }

bool CWvcdFinish::IsBusy() const { return m_run->IsBusy(); }

void CWvcdFinish::StartStop() {
  // The push comes first, so that a run starts with the latest choices and not with those from
  // when the page was shown.
  PushSettings();
  m_run->StartStop();
}

void CWvcdFinish::Abort() { m_run->Abort(); }

void CWvcdFinish::OnDeviceChange(WPARAM event) {
  constexpr WPARAM kArrival = 0x8000, kRemoved = 0x8004;
  // Before the page's first showing there is no device list to bring up to date. OnSetActive makes
  // the first one.
  if (m_shown && (event == kArrival || event == kRemoved)) m_run->OnDeviceChange();
}

// One video slide is enough to say no, while sounds do not count against a stills show. A package
// that fails to load also gives false, which sends FillProject down the video path; a package that
// loads with no slides gives true.
bool CWvcdFinish::IsStillsShow(const std::string& package) {
  CSliderArray slides;
  CSliderData show;
  CSSAudioSectionArray sections;
  if (!vmbLoadSlideFile(package.c_str(), &slides, &show, &sections)) return false;
  for (int i = 0; i < slides.fnGetSize(); ++i)
    if (slides.fnGetAt(i)->m_nKind == SLIDE_KIND_VIDEO) return false;
  return true;
}

std::string CWvcdFinish::SlideCountText() const {
  CSliderArray slides;
  CSliderData show;
  CSSAudioSectionArray sections;
  int counts[3] = {0, 0, 0};  // by kind: pictures, videos, sounds
  if (vmbLoadSlideFile(m_package.c_str(), &slides, &show, &sections)) {
    for (int i = 0; i < slides.fnGetSize(); ++i) {
      const int kind = slides.fnGetAt(i)->m_nKind;
      // The kind is used as an index, so this test keeps it inside the three counters and passes
      // over other kinds. Two pictures and one sound give 2, 0 and 1; a package that does not load
      // gives three zeros.
      if (kind == SLIDE_KIND_PICTURE || kind == SLIDE_KIND_VIDEO || kind == SLIDE_KIND_AUDIO) ++counts[kind];
    }
  }
  return FormatText(wvcd::Text(ids::kSlideCountsText),
                    {std::to_string(counts[SLIDE_KIND_PICTURE]), std::to_string(counts[SLIDE_KIND_VIDEO]),
                     std::to_string(counts[SLIDE_KIND_AUDIO])});
}

// The settings the run works with, from what the first page chose.
void CWvcdFinish::PushSettings() {
  // This is the run's own settings object, so the assignments take effect at once. A setting added
  // to the wizard has to be copied here too, or the run never sees it.
  WvcdRunSettings& r = m_run->Settings();
  const InstallerValues& in = m_settings.installer;
  r.videoDisc = m_kind != 0;
  r.discKind = m_settings.media;
  r.tvSystem = m_settings.tvSystem;
  r.volumeLabel = m_settings.volume;
  r.workRoot = m_settings.workRoot;
  r.archive = m_settings.archive != 0;
  r.joliet = m_settings.joliet != 0;
  r.fitSafe = in.fitSafe != 0;
  r.showText = in.showText;
  r.textTransparency = in.textTransparency;
  // The three numbers are margin, default font size and minimum font size. All three layouts are
  // passed along, whatever disc kind is chosen.
  r.vcd = {in.safeMargin, in.defaultFont, in.minimumFont};
  r.svcd = {in.svcdSafeMargin, in.svcdDefaultFont, in.svcdMinimumFont};
  r.dvd = {in.dvdSafeMargin, in.dvdDefaultFont, in.dvdMinimumFont};
  // This is worked out in OnInitDialog, so pushes made before then carry its earlier value. That
  // is why OnInitDialog pushes again.
  r.stillsOnly = m_stillsOnly;
  r.package = m_package;
}

BOOL CWvcdFinish::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  m_deviceList = CAutoWidthComboBox::ReplaceDlgItem(GetPageWindow(), ctl::kDeviceList);
  // The list may be missing from the page, and it is replaced before anything is bound, so that
  // the handler sits on the control the user really sees.
  if (m_deviceList) m_deviceList->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent&) { m_run->RefreshOptions(); });
  OnControl(ctl::kSpeedList, CBN_SELCHANGE, [this] { m_run->OnSpeedSelected(); });
  // The handler keeps a reference to its table row, which is sound because the table is static and
  // outlives the page.
  for (const ParamBox& box : kParamBoxes) OnControl(box.control, BN_CLICKED, [this, &box] { ToggleParam(box.control); });
  OnControl(ctl::kErase, BN_CLICKED, [this] { m_run->Erase(); });
  OnControl(kAbortButton, BN_CLICKED, [this] {
    // After the first click this button does nothing more. The flag is set before Abort is called,
    // so a click that arrives during the call is ignored too.
    if (AbortAsked()) return;
    AbortAsked() = true;
    m_run->Abort();
  });
  CPropertySheet* sheet = GetSheet();
  if (m_kind != 0) {
    // Needed before the push below. It decides whether the disc gets the single slides or one
    // rendered video.
    m_stillsOnly = IsStillsShow(m_package);
  } else if (!m_pcSource.Build(m_package)) {
    // Said, not only done: the wizard closes as it opens.
    const std::string why = m_pcSource.Error().empty() ? wvcd::Text(res::VMBWVCD_Res::text::FileThatSlideshowPlayerNeeds) : m_pcSource.Error();
    ::MessageBox(sheet ? sheet->GetSafeHwnd() : GetSafeHwnd(), why.c_str(), nullptr, MB_OK | MB_ICONSTOP);
    // The close is posted and not carried out here, because the sheet is still being set up; it is
    // handled once control is back in the message loop. The return skips the rest of the set-up.
    if (sheet) sheet->PostMessage(WM_CLOSE);
    return TRUE;
  }
  PushSettings();
  // The callback needs the page's window handle, which exists by now but did not in the
  // constructor.
  m_callback.Init(GetSafeHwnd());
  m_run->SelectImageSource();
  return TRUE;
}

BOOL CWvcdFinish::OnSetActive() {
  // The sheet makes every page at once; what the first look at this page
  // needs (and changes on the sheet) waits until it is shown.
  if (!m_shown) {
    m_shown = true;
    // The sheet's own Next text is read before SetNext replaces it below. At most 127 bytes are
    // kept, to be put back when the page is left.
    if (CPropertySheet* sheet = GetSheet())
      if (auto* next = dynamic_cast<wxButton*>(sheet->FindWindow(ID_WIZNEXT)))
        m_savedNext = next->GetLabel().utf8_string().substr(0, 127);
    m_run->ListDevices(false);
  }
  // The push must come before ApplySettings, or the run would apply the choices from an earlier
  // visit to the first page.
  PushSettings();
  m_run->ApplySettings();
  SheetButton(ID_WIZBACK, true);
  SetNext(wvcd::Text(txt::kNext), true);
  // This has to follow SetNext, which has just enabled the button that the no-device state turns
  // off. The focus moves to Help, which stays usable.
  if (!m_run->DeviceAvailable()) {
    ApplyControlState(WvcdControlState::kNoDevice, false);
    if (CPropertySheet* sheet = GetSheet())
      if (wxWindow* help = sheet->FindWindow(kHelpButton)) help->SetFocus();
  }
  m_run->UpdateSizeTexts();
  return TRUE;
}

BOOL CWvcdFinish::OnKillActive() {
  // The Next button belongs to the sheet and is shared by its pages, so its text has to be
  // restored when this page gives it up.
  SetNext(m_savedNext, true);
  return TRUE;
}

// Back leaves the page without asking it to give up being active: the
// first page's Next gets its own text back here too.
LRESULT CWvcdFinish::OnWizardBack() {
  SetNext(m_savedNext, true);
  return 0;
}

LRESULT CWvcdFinish::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_WVCD_NOTIFY) {
    // These messages come from PostNotify. Handling them here lets the run act on them in the
    // thread that owns the window.
    m_run->OnNotify(wParam, lParam);
    return 0;
  }
  return CPropertyPage::WindowProc(msg, wParam, lParam);
}

void CWvcdFinish::ToggleParam(int control) {
  // The stored parameter is flipped without reading the box, so box and parameter must agree
  // beforehand or they stay opposite. A control with no row changes nothing.
  for (const ParamBox& box : kParamBoxes)
    if (box.control == control) (this->*box.set)((this->*box.get)() ? FALSE : TRUE);
}

HRESULT CWvcdFinish::AddExtraFiles(kdvdrec::IKdvdFileFolder* root, LONG, LONG) {
  if (m_kind != 0) {
    std::string archive;
    // Not having an archive folder is no error: the disc simply goes without it and 0 is returned.
    return m_work.Archive().GetFolder(archive) ? AddArchiveTree(root, archive) : 0;
  }
  CWorkPCDiscItem& pc = m_work.PCDisc();
  std::vector<std::string> rootFiles;
  // A disc path with no slash lies at the disc's root and is added straight from its source. A
  // path such as "a/b.jpg" is left out here, as BuildPCDisc has copied it into one of the work
  // folders added below.
  for (const pcdisc::DiscFile& file : m_pcSource.Files(m_autorun != 0))
    if (file.discPath.find('/') == std::string::npos) rootFiles.push_back(file.source.string());
  std::vector<std::string> folders;
  for (CWorkFolderItem* item : {&pc.Runtime(), &pc.Media()}) {
    std::string folder;
    if (item->GetFolder(folder)) folders.push_back(folder);
  }
  return AddPCDiscFiles(root, rootFiles, folders);
}

// ---- what the run asks of the page ------------------------------------------

std::string CWvcdFinish::Text(UINT id, std::initializer_list<std::string_view> args) {
  return FormatText(wvcd::Text(id), args);
}

std::string CWvcdFinish::EngineText(UINT id) {
  // The engine's texts live in a separate resource library. If that is not loaded the text is
  // empty.
  return BurnhubResources() ? platform::LoadResourceString(BurnhubResources(), id) : std::string();
}

void CWvcdFinish::SetControlText(int control, const std::string& text) {
  SetDlgItemText(control, text.c_str());
  if (control != ctl::kDoneText) return;
  // The run's last word is sentences with a path: wrapped to the page, which
  // grows to show them whole.
  wxWindow* page = GetPageWindow();
  auto* done = page ? dynamic_cast<wxStaticText*>(page->FindWindow(ctl::kDoneText)) : nullptr;
  if (!done) return;
  // Wrapping works on the label as it stands, so the text must be set first. A page 500 wide wraps
  // at 476 and one 210 wide at 200, the least allowed. The sheet is then laid out and fitted to
  // the new height.
  done->Wrap(std::max(page->GetClientSize().x - 24, 200));
  if (CPropertySheet* sheet = GetSheet()) {
    sheet->Layout();
    sheet->Fit();
    // Grown in place, the sheet may run past the screen's bottom edge.
    platform::ui::KeepOnScreen(sheet);
  }
}

std::string CWvcdFinish::GetControlText(int control) { return GetDlgItemText(control); }

void CWvcdFinish::SetProgress(int control, int position) {
  // A position outside the gauge is pulled to its nearest end: 150 on a range of 100 shows as 100.
  // A control that is not a gauge is ignored.
  if (auto* gauge = dynamic_cast<wxGauge*>(GetDlgItem(control)))
    gauge->SetValue(std::clamp(position, 0, gauge->GetRange()));
}

void CWvcdFinish::SetProgressRange(int control, int low, int high) {
  // The gauge starts at 0, so it is given the span: 10 to 110 becomes 100. Equal or reversed ends
  // become 1, as a gauge needs some length.
  if (auto* gauge = dynamic_cast<wxGauge*>(GetDlgItem(control))) gauge->SetRange(std::max(1, high - low));
}

void CWvcdFinish::EnableControl(int control, bool enable) { EnableDlgItem(control, enable ? TRUE : FALSE); }

void CWvcdFinish::CheckControl(int control, bool check) { CheckDlgButton(control, check ? BST_CHECKED : BST_UNCHECKED); }

void CWvcdFinish::ClearList(int control) {
  // The cast to the common item interface lets the list functions here serve list boxes, choices
  // and combo boxes alike.
  if (auto* items = dynamic_cast<wxItemContainer*>(GetDlgItem(control))) items->Clear();
}

int CWvcdFinish::AddListItem(int control, const std::string& text, LONG data) {
  auto* items = dynamic_cast<wxItemContainer*>(GetDlgItem(control));
  if (!items) return -1;
  // The number itself is stored in the pointer-sized slot and is not an address, so there is
  // nothing to free. ListItemData turns it back. The index of the new item is returned, or -1 if
  // there is no such list.
  return items->Append(wxString::FromUTF8(text), reinterpret_cast<void*>(static_cast<intptr_t>(data)));
}

void CWvcdFinish::SelectListItem(int control, int index) {
  // An index outside the list leaves the selection as it was.
  if (auto* items = dynamic_cast<wxItemContainer*>(GetDlgItem(control)))
    if (index >= 0 && index < static_cast<int>(items->GetCount())) items->SetSelection(index);
}

int CWvcdFinish::SelectedListItem(int control) {
  auto* items = dynamic_cast<wxItemContainer*>(GetDlgItem(control));
  return items ? items->GetSelection() : -1;
}

LONG CWvcdFinish::ListItemData(int control, int index) {
  auto* items = dynamic_cast<wxItemContainer*>(GetDlgItem(control));
  // The same -1 stands for a missing list and a bad index, so an item whose own number is -1
  // cannot be told apart from them.
  if (!items || index < 0 || index >= static_cast<int>(items->GetCount())) return -1;
  return static_cast<LONG>(reinterpret_cast<intptr_t>(items->GetClientData(static_cast<unsigned>(index))));
}

void CWvcdFinish::SheetButton(int id, bool enable, const char* text, bool show) {
  CPropertySheet* sheet = GetSheet();
  auto* button = sheet ? dynamic_cast<wxButton*>(sheet->FindWindow(id)) : nullptr;
  if (!button) return;
  // A null text leaves the label alone, so a caller can switch a button on or off without knowing
  // what it says.
  if (text) button->SetLabel(wxString::FromUTF8(text));
  button->Show(show);
  button->Enable(enable);
  // A new label can change the button's width, so a visible button has its row laid out again.
  if (show) button->GetParent()->Layout();
}

void CWvcdFinish::SetNext(const std::string& text, bool enabled) { SheetButton(ID_WIZNEXT, enabled, text.c_str()); }

void CWvcdFinish::ApplyControlState(WvcdControlState state, bool fromEngine) {
  CPropertySheet* sheet = GetSheet();
  auto sheetButtons = [&](bool on) {
    for (int id : {kHelpButton, IDCANCEL, ID_WIZBACK}) SheetButton(id, on);
  };
  switch (state) {
    case WvcdControlState::kNoDevice:
      // Without a burner nothing can start, but Help, Cancel and Back stay on so that the user can
      // still leave.
      SheetButton(ID_WIZNEXT, false);
      EnableControl(ctl::kErase, false);
      sheetButtons(true);
      for (int id : kRunControls) EnableControl(id, false);
      break;
    case WvcdControlState::kBusy:
      // When the engine reports the work, Next keeps its text and is turned off. Otherwise the
      // same button becomes Stop and stays on, as it is then the way to end the run.
      if (fromEngine)
        SetNext(wvcd::Text(txt::kNext), false);
      else
        SetNext(wvcd::Text(txt::kStop), true);
      EnableControl(ctl::kErase, false);
      sheetButtons(false);
      for (int id : kRunControls) EnableControl(id, false);
      // The close button goes off together with Cancel, so the sheet cannot be closed from its
      // frame while work is going on.
      if (sheet) sheet->EnableCloseButton(false);
      break;
    case WvcdControlState::kIdle:
      // An idle report can arrive while the run is still busy. Acting on it would let the user
      // start or leave in the middle of the work.
      if (m_run->IsBusy()) return;
      SheetButton(ID_WIZNEXT, true);
      EnableControl(ctl::kErase, true);
      sheetButtons(true);
      for (int id : kRunControls) EnableControl(id, true);
      if (sheet) sheet->EnableCloseButton(true);
      break;
  }
}

bool CWvcdFinish::IsPageVisible() {
  wxWindow* page = GetPageWindow();
  // True only if the windows around the page are shown as well, so a page whose sheet is hidden
  // does not count as visible.
  return page && page->IsShownOnScreen();
}

void CWvcdFinish::SetWaitCursor(bool on) {
  if (on)
    wxBeginBusyCursor();
  else if (wxIsBusy())
    wxEndBusyCursor();
}

int CWvcdFinish::MessageBox(const std::string& text, UINT style) {
  CPropertySheet* sheet = GetSheet();
  // The sheet is the preferred owner, so the box holds up the whole wizard and not just the page.
  return ::MessageBox(sheet ? sheet->GetSafeHwnd() : GetSafeHwnd(), text.c_str(), nullptr, style);
}

// Posting returns at once, so a worker can report without waiting for the page to deal with it.
// WindowProc picks the message up later.
void CWvcdFinish::PostNotify(WPARAM type, LPARAM value) { ::PostMessage(GetSafeHwnd(), WM_WVCD_NOTIFY, type, value); }

void CWvcdFinish::ShowEngineNotify(WPARAM type, LPARAM value) {
  m_factory.OnCBNotifyFilter({GetSafeHwnd(), &m_callback, &m_devices, this, ctl::kStatus, ctl::kProgress,
                              ctl::kSecondText, type, value, {0, 0}});
}

void CWvcdFinish::FillProject() {
  if (!m_center) return;
  if (!m_stillsOnly) {
    // With any video in the show the project holds one title, the rendered file. This depends on
    // the render having filled the work item already.
    FillVideoProject(m_center, m_work.Mpeg().Path());
    return;
  }
  // The durations and the slide source both come from the document the run has open, so they
  // describe the same slides in the same order.
  void* document = m_run->RenderHandle();
  StillsProject show;
  show.slideDurations = m_slides.SlideDurations(document);
  show.tvSystem = m_settings.tvSystem;
  // Other disc kinds leave the lead-in empty. It is empty for a VCD too if the clip is not in the
  // folder, and the project then gets no VCD title.
  if (m_settings.media == kDiscVcd) show.leadIn = LeadInClip((fs::path(ModuleFolder()) / "CD_Data").string(), show.tvSystem);
  std::vector<std::string> files;
  std::vector<uint32_t> durations;
  // The audio path is the one result used from this call. The slide files and their durations are
  // dropped, as the title takes its slides from the document.
  m_work.Slides().GetSlides(files, durations, show.audioPath);
  CSlideListAdapter slides(m_slides, document);
  FillStillsProject(m_center, show, slides);
}

void CWvcdFinish::PCDiscSize(uint64_t& bytes, uint64_t& files) {
  int count = 0;
  bytes = m_pcSource.TotalSize(count);
  files = static_cast<uint64_t>(count);
}

bool CWvcdFinish::ConfirmPCDisc() {
  const std::vector<std::string> doubtful = DoubtfulMedia(m_pcSource.MediaSources());
  // The user is asked only when there is something to list. After that OK alone goes on, and
  // closing the dialog in another way stops the disc.
  if (doubtful.empty()) return true;
  CPCDiscFileListDlg dialog(GetSheet(), doubtful);
  return dialog.DoModal() == IDOK;
}

bool CWvcdFinish::BuildPCDisc() {
  // The disc's folders are copied into the work folder; the files at the
  // disc's root are added from where they are.
  CWorkPCDiscItem& pc = m_work.PCDisc();
  const std::string root = m_work.WorkFolder();
  // Without a work folder the copies would land relative to the current directory, so the build
  // ends here.
  if (root.empty()) return false;
  for (const pcdisc::DiscFile& file : m_pcSource.Files(m_autorun != 0)) {
    const size_t slash = file.discPath.find('/');
    // Files at the root are not copied; AddExtraFiles picks them out later by the same test, so
    // the two must stay in step.
    if (slash == std::string::npos) continue;
    const fs::path target = fs::path(root) / file.discPath;
    std::error_code ec;
    // The error is not looked at here, because a folder that could not be made causes the copy
    // below to fail, and that ends the build.
    fs::create_directories(target.parent_path(), ec);
    // Overwriting lets a repeated build go over the copies of an earlier one. Without it the
    // second build would fail at the first file already there.
    if (!fs::copy_file(file.source, target, fs::copy_options::overwrite_existing, ec)) return false;
  }
  // The two work items are set up after all the copies are in place. AddExtraFiles asks these same
  // items for their folders.
  pc.Media().Build({}, pcdisc::kMediaFolder, false);
  pc.Runtime().Build({}, pcdisc::kRuntimeFolder, false);
  // Cleared last, so a build that stopped on a failed copy does not pass for an up-to-date one.
  pc.SetStale(false);
  return true;
}

std::string CWvcdFinish::AskImageFile(bool cdImage, const std::string& name) {
  // The filter's pairs are kept apart by zeros, the list ends with another.
  std::string filter = wvcd::Text(cdImage ? txt::kBinImageFilter : txt::kIsoImageFilter);
  // A filter "Image|*.iso" becomes two zero-ended strings. The zero added below and the one c_str
  // supplies close the list, and std::string keeps the inner zeros.
  std::replace(filter.begin(), filter.end(), '|', '\0');
  filter.push_back('\0');
  const std::string title = wvcd::Text(txt::kImageSaveTitle);
  const std::string folder = platform::DocumentsFolder().string();
  const char* extension = cdImage ? "bin" : "iso";
  char file[MAX_PATH] = {};
  const std::string initial = (fs::path(folder) / name).string();
  // The name is offered only if it fits with a closing zero, which the zeroed buffer supplies. A
  // longer one is left out whole and the dialog opens without a name.
  if (initial.size() < sizeof file) std::copy(initial.begin(), initial.end(), file);
  OPENFILENAME ofn{};
  ofn.lStructSize = 76;
  CPropertySheet* sheet = GetSheet();
  ofn.hwndOwner = sheet ? sheet->GetSafeHwnd() : GetSafeHwnd();
  ofn.lpstrFilter = filter.c_str();
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  ofn.lpstrInitialDir = folder.c_str();
  ofn.lpstrTitle = title.empty() ? nullptr : title.c_str();
  ofn.lpstrDefExt = extension;
  // OFN_NOCHANGEDIR keeps the dialog from moving the process to the folder the user browses to,
  // which would change the meaning of relative paths elsewhere.
  ofn.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR;
  // Cancelling and a failed dialog look the same to the caller: an empty path.
  if (kGetSaveFileName(&ofn) != 1) return {};
  return file;
}

}  // namespace wvcd
