#include "DownloadWizard.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/sizer.h>

#include "K32BROWS/k32Brows.h"
#include "download/DownloadUrl.h"
#include "platform/HelpFile.h"
#include "platform/Modules.h"
#include "platform/ResourceLibrary.h"
#include "platform/ui/MessageBox.h"
#include "res/Download_Res.h"

namespace download {

HINSTANCE Resources() {
  static HINSTANCE lib = LoadResourceLibrary("Download_Res");
  return lib;
}

std::string Text(UINT id) { return platform::LoadResourceString(Resources(), id); }

namespace {

namespace rid = res::Download_Res;
namespace address = rid::AddressPage;
namespace kinds = rid::KindsPage;
namespace sizes = rid::SizePage;
namespace scope = rid::ScopePage;
namespace login = rid::LoginPage;
namespace proxy = rid::ProxyPage;

std::string ReplaceFirst(std::string text, std::string_view marker, std::string_view value) {
  if (const size_t at = text.find(marker); at != std::string::npos) text.replace(at, marker.size(), value);
  return text;
}

class CDownloadPage : public CPropertyPage {
 public:
  CDownloadPage(UINT id, CMyPropertySheet& sheet) : CPropertyPage(id, nullptr, Resources()), m_sheet(sheet) {}

  // Finish is offered on every page; Back on all but the first, Next on
  // all but the last.
  BOOL OnSetActive() override {
    m_sheet.SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT | PSWIZB_FINISH);
    return TRUE;
  }

 protected:
  DownloadSettings& S() { return m_sheet.Values(); }
  void Warn(UINT text, int control) {
    ::MessageBox(m_sheet.GetSafeHwnd(), Text(text).c_str(), Text(rid::text::Title).c_str(), MB_OK | MB_ICONWARNING);
    GotoDlgCtrl(control);
  }
  CMyPropertySheet& m_sheet;
};

// Address, depth and folder.
class CMyPropertyPage1 : public CDownloadPage {
 public:
  using CDownloadPage::CDownloadPage;
  BOOL OnInitDialog() override {
    if (auto* combo = dynamic_cast<wxComboBox*>(GetDlgItem(address::Address))) {
      for (const std::string& a : S().recent) combo->Append(wxString::FromUTF8(a));
      if (!S().recent.empty()) S().address = S().recent.front();
    }
    OnControl(address::Browse, BN_CLICKED, [this] { OnBrowse(); });
    const BOOL done = CDownloadPage::OnInitDialog();
    // The address typed joins the recent list at its top when the field is
    // left.
    if (auto* combo = dynamic_cast<wxComboBox*>(GetDlgItem(address::Address)))
      combo->Bind(wxEVT_KILL_FOCUS, [this, combo](wxFocusEvent& event) {
        event.Skip();
        const std::string typed = TakeAddressLogin(combo->GetValue().utf8_string());
        if (typed.empty()) return;
        S().AddRecent(typed);
        combo->Clear();
        for (const std::string& a : S().recent) combo->Append(wxString::FromUTF8(a));
        combo->SetSelection(0);
      });
    return done;
  }
  BOOL OnSetActive() override {
    m_sheet.SetWizardButtons(PSWIZB_NEXT | PSWIZB_FINISH);
    return TRUE;
  }
  BOOL OnKillActive() override {
    if (!CDownloadPage::OnKillActive()) return FALSE;
    std::string address = TakeAddressLogin(S().address);
    if (address.find("://") == std::string::npos) address.insert(0, "http://");
    if (!ParseWebAddress(address)) {
      Warn(rid::text::BadAddress, address::Address);
      return FALSE;
    }
    S().address = address;
    SetDlgItemText(address::Address, address.c_str());
    if (!CheckFolder()) {
      Warn(rid::text::BadFolder, address::Folder);
      return FALSE;
    }
    return TRUE;
  }
  void DoDataExchange(CDataExchange* pDX) override {
    DDX_CBString(pDX, address::Address, S().address);
    DDX_Text(pDX, address::Depth, S().depth);
    DDV_MinMaxInt(pDX, S().depth, 1, kMaxDepth);
    DDX_Text(pDX, address::Folder, S().folder);
  }

 private:
  // A login in the typed address becomes the login page's user name and
  // password (kept where the passwords are kept); the address is listed,
  // shown and stored without it. Answers the address without the login.
  std::string TakeAddressLogin(const std::string& typed) {
    const AddressLogin login = TakeLogin(typed);
    if (!login.hasLogin) return typed;
    S().webUser = login.user;
    S().webPassword = login.password;
    return login.address;
  }
  bool CheckFolder() {
    const std::string& folder = S().folder;
    if (!DownloadFolderPlaceAllowed(folder, platform::ReadMountTable())) return false;
    std::error_code ec;
    if (!std::filesystem::exists(folder, ec)) {
      const std::string question = ReplaceFirst(Text(rid::text::CreateFolderQuestion), "%s", folder);
      if (::MessageBox(m_sheet.GetSafeHwnd(), question.c_str(), Text(rid::text::Title).c_str(), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return false;
      if (!std::filesystem::create_directories(folder, ec) && !std::filesystem::is_directory(folder, ec)) return false;
    }
    return std::filesystem::is_directory(folder, ec);
  }
  void OnBrowse() {
    HMODULE lib = LoadLibrary("k32Brows.dll");
    if (!lib) return;
    if (auto find = reinterpret_cast<KBFINDFILEPROC>(GetProcAddress(lib, "kbFindFile"))) {
      char buffer[MAX_PATH] = {};
      const std::string start = GetDlgItemText(address::Folder);
      std::memcpy(buffer, start.data(), std::min(start.size(), sizeof buffer - 1));
      HGLOBAL block = nullptr;
      if (find(m_sheet.GetSafeHwnd(), nullptr, m_sheet.GetSafeHwnd(), buffer, KB_MODE_FOLDER, &block, 0, 1) && block)
        SetDlgItemText(address::Folder, static_cast<const char*>(block));
      std::free(block);
    }
    FreeLibrary(lib);
  }
};

// Kinds of files.
class CMyPropertyPage2 : public CDownloadPage {
 public:
  using CDownloadPage::CDownloadPage;
  BOOL OnInitDialog() override {
    OnControl(kinds::Pictures, BN_CLICKED, [this] { EnableKinds(IsDlgButtonChecked(kinds::Pictures) == BST_CHECKED); });
    return CDownloadPage::OnInitDialog();
  }
  BOOL OnSetActive() override {
    EnableKinds(IsDlgButtonChecked(kinds::Pictures) == BST_CHECKED);
    return CDownloadPage::OnSetActive();
  }
  BOOL OnKillActive() override {
    if (!CDownloadPage::OnKillActive()) return FALSE;
    if (!S().images && !S().audio && !S().video) {
      Warn(rid::text::NoKindChosen, kinds::Pictures);
      return FALSE;
    }
    return TRUE;
  }
  void DoDataExchange(CDataExchange* pDX) override {
    Check(pDX, kinds::Pictures, S().images);
    Check(pDX, kinds::Sounds, S().audio);
    Check(pDX, kinds::Videos, S().video);
    Check(pDX, kinds::Jpeg, S().jpeg);
    Check(pDX, kinds::Gif, S().gif);
    Check(pDX, kinds::OtherPictures, S().otherPictures);
  }

 private:
  static void Check(CDataExchange* pDX, int id, bool& value) {
    int v = value ? 1 : 0;
    DDX_Check(pDX, id, v);
    value = v != 0;
  }
  void EnableKinds(bool on) {
    for (int id : {kinds::Jpeg, kinds::Gif, kinds::OtherPictures}) EnableDlgItem(id, on);
  }
};

// File size.
class CMyPropertyPage3 : public CDownloadPage {
 public:
  using CDownloadPage::CDownloadPage;
  BOOL OnInitDialog() override {
    for (int id : {sizes::AnySize, sizes::AtLeast, sizes::AtMost})
      OnControl(id, BN_CLICKED, [this, id] { EnableEdits(id - sizes::AnySize); });
    return CDownloadPage::OnInitDialog();
  }
  BOOL OnSetActive() override {
    EnableEdits(S().sizeRule);
    return CDownloadPage::OnSetActive();
  }
  void DoDataExchange(CDataExchange* pDX) override {
    DDX_Radio(pDX, sizes::AnySize, S().sizeRule);
    if (S().sizeRule < 0) S().sizeRule = 0;
    if (!pDX->m_bSaveAndValidate || S().sizeRule == 1) {
      DDX_Text(pDX, sizes::Least, m_sheet.m_sizeMin);
      DDV_MinMaxInt(pDX, m_sheet.m_sizeMin, 1, 10000);
    }
    if (!pDX->m_bSaveAndValidate || S().sizeRule == 2) {
      DDX_Text(pDX, sizes::Most, m_sheet.m_sizeMax);
      DDV_MinMaxInt(pDX, m_sheet.m_sizeMax, 1, 10000);
    }
  }

 private:
  void EnableEdits(int rule) {
    EnableDlgItem(sizes::Least, rule == 1);
    EnableDlgItem(sizes::Most, rule == 2);
  }
};

// Radio group pages: files already in the folder, and the scope.
class CRadioPage : public CDownloadPage {
 public:
  CRadioPage(UINT id, CMyPropertySheet& sheet, int first, int DownloadSettings::*value)
      : CDownloadPage(id, sheet), m_first(first), m_value(value) {}
  void DoDataExchange(CDataExchange* pDX) override {
    DDX_Radio(pDX, m_first, S().*m_value);
    if (S().*m_value < 0) S().*m_value = 0;
  }

 protected:
  int m_first;
  int DownloadSettings::*m_value;
};

class CMyPropertyPage5 : public CRadioPage {
 public:
  CMyPropertyPage5(CMyPropertySheet& sheet)
      : CRadioPage(rid::dialog::ScopePage, sheet, scope::AnyServer, &DownloadSettings::location) {}
  BOOL OnSetActive() override {
    // The start server and the start folder of the address.
    std::string address = S().address;
    if (address.size() >= 7 && EqualNoCase(address.substr(0, 7), "http://")) address.erase(0, 7);
    const size_t slash = address.find('/', 1);
    if (slash == std::string::npos) {
      SetDlgItemText(scope::Server, address.c_str());
      SetDlgItemText(scope::StartFolder, address.c_str());
    } else {
      SetDlgItemText(scope::Server, address.substr(0, slash).c_str());
      SetDlgItemText(scope::StartFolder, address.substr(0, address.rfind('/') + 1).c_str());
    }
    return CDownloadPage::OnSetActive();
  }
};

class CMyPropertyPage6 : public CDownloadPage {
 public:
  using CDownloadPage::CDownloadPage;
  void DoDataExchange(CDataExchange* pDX) override {
    DDX_Text(pDX, login::User, S().webUser);
    DDX_Text(pDX, login::Password, S().webPassword);
    DDV_MaxChars(pDX, S().webPassword, 256);
  }
};

class CMyPropertyPage7 : public CDownloadPage {
 public:
  using CDownloadPage::CDownloadPage;
  BOOL OnSetActive() override {
    m_sheet.SetWizardButtons(PSWIZB_BACK | PSWIZB_FINISH);
    return TRUE;
  }
  void DoDataExchange(CDataExchange* pDX) override {
    DDX_Text(pDX, proxy::Address, S().proxyAddress);
    DDX_Text(pDX, proxy::Port, S().proxyPort);
    DDX_Text(pDX, proxy::User, S().proxyUser);
    DDX_Text(pDX, proxy::Password, S().proxyPassword);
  }
};

}  // namespace

CMyPropertySheet::CMyPropertySheet(wxWindow* parent, const DownloadSettings& settings)
    : CPropertySheet(Text(rid::text::Title).c_str(), parent), m_values(settings), m_original(settings) {
  if (m_values.sizeRule == 1) m_sizeMin = m_values.sizeKB;
  if (m_values.sizeRule == 2) m_sizeMax = m_values.sizeKB;
  m_pages[0] = std::make_unique<CMyPropertyPage1>(rid::dialog::AddressPage, *this);
  m_pages[1] = std::make_unique<CMyPropertyPage2>(rid::dialog::KindsPage, *this);
  m_pages[2] = std::make_unique<CMyPropertyPage3>(rid::dialog::SizePage, *this);
  m_pages[3] = std::make_unique<CRadioPage>(rid::dialog::ExistingPage, *this, rid::ExistingPage::Every,
                                            &DownloadSettings::fileCheck);
  m_pages[4] = std::make_unique<CMyPropertyPage5>(*this);
  m_pages[5] = std::make_unique<CMyPropertyPage6>(rid::dialog::LoginPage, *this);
  m_pages[6] = std::make_unique<CMyPropertyPage7>(rid::dialog::ProxyPage, *this);
  for (auto& page : m_pages) AddPage(page.get());
  SetWizardMode();
  SetHelpButton();
  OnCommand(kHelpButton, [this] { ShowHelp(); });
}

void CMyPropertySheet::OnSheetCreated() {
  // The buttons keep their own places: out of the sizer, which keeps
  // their row's height.
  wxButton* help = dynamic_cast<wxButton*>(FindWindow(kHelpButton));
  if (!help) return;
  const wxPoint at = help->GetPosition();
  m_rightMargin = GetClientSize().x - (at.x + help->GetSize().x);
  int height = 0;
  for (int id : {kHelpButton, static_cast<int>(IDCANCEL), ID_WIZFINISH, ID_WIZNEXT, ID_WIZBACK}) {
    if (wxWindow* b = FindWindow(id)) {
      height = std::max(height, b->GetSize().y);
      if (wxSizer* holder = b->GetContainingSizer()) holder->Detach(b);
    }
  }
  if (wxSizer* top = GetSizer()) top->Add(0, height + 8);
  constexpr std::pair<int, UINT> kCaptions[] = {{ID_WIZFINISH, rid::text::FinishButton}, {ID_WIZNEXT, rid::text::NextButton}, {ID_WIZBACK, rid::text::BackButton}};
  for (const auto& [id, text] : kCaptions)
    if (auto* b = dynamic_cast<wxButton*>(FindWindow(id)); b && !Text(text).empty())
      b->SetLabel(wxString::FromUTF8(Text(text)));
  Layout();
  PlaceButtons();
  Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
    e.Skip();
    CallAfter([this] { PlaceButtons(); });
  });
  if (auto* finish = dynamic_cast<wxButton*>(FindWindow(ID_WIZFINISH))) {
    SetDefaultItem(finish);
    finish->SetFocus();
  }
  Centre();
}

// Right to left from the Help button's place, 6 pixels apart: Help and
// Cancel a fifth of the sheet's width less 48 each, Finish, Next and Back as
// wide as their captions.
void CMyPropertySheet::PlaceButtons() {
  const int sheet = GetSize().x;
  const int wide = std::max((sheet - 48) / 5, 1);
  const wxSize client = GetClientSize();
  int right = client.x - m_rightMargin;
  for (int id : {kHelpButton, static_cast<int>(IDCANCEL), ID_WIZFINISH, ID_WIZNEXT, ID_WIZBACK}) {
    wxWindow* b = FindWindow(id);
    if (!b) continue;
    const wxSize best = b->GetBestSize();
    const int width = id == kHelpButton || id == IDCANCEL ? wide : best.x;
    b->SetSize(right - width, client.y - best.y - 4, width, best.y);
    right -= width + 6;
  }
}

// The library's help file beside it (its name without "lib" and with ".hlp"),
// at the topic of the page shown.
void CMyPropertySheet::ShowHelp() {
  static const char marker = 0;
  const std::filesystem::path self = platform::ModulePathOfAddress(&marker);
  std::string name = self.stem().string();
  if (name.rfind("lib", 0) == 0) name.erase(0, 3);
  platform::ShowHelpFile(self.parent_path(), name + ".hlp >d",
                         static_cast<unsigned long>(kFirstHelpTopic + std::max(GetActiveIndex(), 0)));
}

CMyPropertySheet::~CMyPropertySheet() = default;

DownloadSettings CMyPropertySheet::Result() const {
  DownloadSettings out = m_values;
  // The picture kinds are taken only while pictures are chosen.
  if (!out.images) {
    out.jpeg = m_original.jpeg;
    out.gif = m_original.gif;
    out.otherPictures = m_original.otherPictures;
  }
  if (out.sizeRule == 1) out.sizeKB = m_sizeMin;
  if (out.sizeRule == 2) out.sizeKB = m_sizeMax;
  return out;
}

}  // namespace download
