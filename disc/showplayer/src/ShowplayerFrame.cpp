/*
 * Builds the player's window from resources and connects its form, menu and spin to the document,
 * the show and the printing. The controls themselves hold the options: stored settings are put
 * into them at start, and each play, print or save reads them back. Opening a package refreshes
 * the title, the buttons and the two show check boxes. At most one show is held at a time; its
 * handle is null when none runs, and a window message reports its end.
 */
#include "showplayer/ShowplayerFrame.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/spinbutt.h>
#include <wx/textctrl.h>

#include <cstdio>
#include <filesystem>

#include "KAboutbox/AboutBox.h"
#include "VmbComm/FileDialogs.h"
#include "k32Cfg/AboutInfo.h"
#include "platform/ResourceLibrary.h"
#include "platform/ResourceUi.h"
#include "platform/ui/MessageBox.h"
#include "print/PageSetup.h"
#include "print/PrintDialogs.h"
#include "print/PrintGeometry.h"
#include "print/PrintLayouts.h"

namespace showplayer {

BEGIN_MESSAGE_MAP(CShowplayerFrame, platform::ui::MessageTarget)
  ON_MESSAGE(WM_SS_PLAYEND, OnPlayEnd)
END_MESSAGE_MAP()

namespace {

std::string AppText(UINT id) { return platform::LoadResourceString(AfxGetResourceHandle(), id); }

// A text with one %s filled in.
std::string Formatted(UINT id, const std::string& value) {
  const std::string format = AppText(id);
  const size_t at = format.find("%s");
  if (at == std::string::npos) return format;
  // Skips the two characters of "%s"; only the first one is filled, and a text without one comes
  // back unchanged.
  return format.substr(0, at) + value + format.substr(at + 2);
}

}  // namespace

// The order matters: the panel must exist before controls are looked up, and the photo size list
// must be filled before the stored choice is shown, since its index is checked against the list's
// count.
CShowplayerFrame::CShowplayerFrame()
    : wxFrame(nullptr, wxID_ANY, wxString::FromUTF8(AppText(kTextTitle)), wxDefaultPosition, wxDefaultSize,
              wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX) {
  AttachWindow(this);
  if (wxMenuBar* menus = platform::LoadMenuBar(AfxGetResourceHandle(), kTextTitle)) SetMenuBar(menus);
  m_form = new wxPanel();
  if (!platform::LoadPanelTemplate(AfxGetResourceHandle(), kFormTemplate, m_form, this)) {
    delete m_form;
    // An empty panel stands in when the template does not load. Control lookups then find nothing,
    // and the null checks on their results skip the work.
    m_form = new wxPanel(this);
  }
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(m_form, 1, wxEXPAND);
  SetSizerAndFit(sizer);

  // Entries go in by table index, so the list's selection can serve directly as the photo size
  // setting.
  if (auto* list = dynamic_cast<wxChoice*>(Control(kPhotoSizeList)))
    for (int i = 0; i < printgeo::kPhotoSizeCount; ++i)
      list->Append(wxString::FromUTF8(AppText(kTextFirstPhotoSize + UINT(i))));
  if (auto* spin = dynamic_cast<wxSpinButton*>(Control(kPerPageSpin))) {
    // The spin only reports a step; the value lives in the field.
    spin->SetRange(-1000000, 1000000);
    spin->SetValue(0);
    // Up reports -1 because StepPerPage subtracts the step: from 1 a page, up leads to 2.
    spin->Bind(wxEVT_SPIN_UP, [this, spin](wxSpinEvent&) {
      StepPerPageBy(-1);
      spin->SetValue(0);
    });
    spin->Bind(wxEVT_SPIN_DOWN, [this, spin](wxSpinEvent&) {
      StepPerPageBy(+1);
      spin->SetValue(0);
    });
  }
  m_form->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { EnablePhotoSize(); });
  m_form->Bind(wxEVT_BUTTON, [this](wxCommandEvent& e) {
    switch (e.GetId()) {
      case kPlayButton: Play(); break;
      case kPrintButton: Print(); break;
      case kPageSetupButton: OnCommand(kCmdPageSetup); break;
      case kPrinterSetupButton: OnCommand(kCmdPrinterSetup); break;
      default: e.Skip();
    }
  });
  Bind(wxEVT_MENU, [this](wxCommandEvent& e) { OnCommand(UINT(e.GetId())); });
  Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) { e.Enable(m_doc.HasPackage()); }, int(kCmdPlay));
  // These two handlers govern the menu items; the form's buttons follow the same conditions in
  // RefreshForm.
  Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) { e.Enable(!m_doc.Pictures().empty()); }, int(kCmdPrint));
  // The settings are saved while the controls still exist to be read. Skipping the event lets the
  // default handling go on to destroy the window.
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& e) {
    SaveSettings();
    EndShow();
    e.Skip();
  });

  ShowForm(LoadPlayerForm());
  RefreshForm();
  Fit();
  Centre();
}

// Covers a window destroyed without a close event, which would otherwise leave a running show
// open.
CShowplayerFrame::~CShowplayerFrame() {
  if (m_player) vmbSSPlayEnd(m_player);
  m_player = nullptr;
}

wxWindow* CShowplayerFrame::Control(int id) const { return m_form ? m_form->FindWindow(id) : nullptr; }

void CShowplayerFrame::ShowForm(const PlayerForm& form) {
  if (auto* box = dynamic_cast<wxCheckBox*>(Control(kRepeat))) box->SetValue(form.repeat != 0);
  if (auto* box = dynamic_cast<wxCheckBox*>(Control(kPlayAudio))) box->SetValue(form.playAudio != 0);
  if (auto* field = dynamic_cast<wxTextCtrl*>(Control(kPerPage))) field->ChangeValue(wxString::Format("%d", form.perPage));
  if (auto* radio = dynamic_cast<wxRadioButton*>(Control(form.printSize == kPrintPhotoSize ? kPhotoSized : kFitted)))
    radio->SetValue(true);
  // A photo size beyond the filled list falls back to the default entry.
  if (auto* list = dynamic_cast<wxChoice*>(Control(kPhotoSizeList)))
    list->SetSelection(form.photoSize < int(list->GetCount()) ? form.photoSize : kDefaultPhotoSize);
  m_separation = form.separation;
  EnablePhotoSize();
}

// A control that is missing leaves its field at the struct's default, so the result is complete
// even with an empty panel.
PlayerForm CShowplayerFrame::ReadForm() const {
  PlayerForm form;
  if (auto* box = dynamic_cast<wxCheckBox*>(Control(kRepeat))) form.repeat = box->GetValue() ? 1 : 0;
  if (auto* box = dynamic_cast<wxCheckBox*>(Control(kPlayAudio))) form.playAudio = box->GetValue() ? 1 : 0;
  if (auto* field = dynamic_cast<wxTextCtrl*>(Control(kPerPage))) {
    long value = 1;
    // Text that is no number leaves 1. A number is not checked against the offered steps here;
    // that happens when the stored settings are loaded.
    if (field->GetValue().ToLong(&value)) form.perPage = int(value);
  }
  if (auto* radio = dynamic_cast<wxRadioButton*>(Control(kPhotoSized)))
    form.printSize = radio->GetValue() ? kPrintPhotoSize : kPrintFitted;
  if (auto* list = dynamic_cast<wxChoice*>(Control(kPhotoSizeList)))
    form.photoSize = list->GetSelection() >= 0 ? list->GetSelection() : kDefaultPhotoSize;
  form.separation = m_separation;
  return form;
}

void CShowplayerFrame::SaveSettings() { SavePlayerForm(ReadForm()); }

void CShowplayerFrame::StepPerPageBy(int delta) {
  if (auto* field = dynamic_cast<wxTextCtrl*>(Control(kPerPage)))
    field->ChangeValue(wxString::Format("%d", StepPerPage(ReadForm().perPage, delta)));
}

void CShowplayerFrame::EnablePhotoSize() {
  if (wxWindow* list = Control(kPhotoSizeList)) list->Enable(ReadForm().printSize == kPrintPhotoSize);
}

void CShowplayerFrame::RefreshForm() {
  if (wxWindow* play = Control(kPlayButton)) play->Enable(m_doc.HasPackage());
  if (wxWindow* print = Control(kPrintButton)) print->Enable(!m_doc.Pictures().empty());
  // The buttons above are set even without a package, which is how they start out disabled. With
  // one, its own repeat and music flags replace what the check boxes showed, and a later save
  // stores them.
  if (!m_doc.HasPackage()) return;
  if (auto* box = dynamic_cast<wxCheckBox*>(Control(kRepeat))) box->SetValue(m_doc.Repeat());
  if (auto* box = dynamic_cast<wxCheckBox*>(Control(kPlayAudio))) box->SetValue(m_doc.PlayMusic());
}

void CShowplayerFrame::SetTitleFromPath() {
  std::string title = AppText(kTextTitle);
  // Only the first line of the resource text is used; without a line break, find gives npos and
  // the whole text stays.
  title = title.substr(0, title.find('\n'));
  if (m_doc.HasPackage()) title += " - " + std::filesystem::path(m_doc.PackagePath()).filename().string();
  SetTitle(wxString::FromUTF8(title));
}

bool CShowplayerFrame::OpenPackage(const std::string& path, bool tell) {
  if (!m_doc.LoadPackage(path)) {
    if (tell) {
      const std::string text = Formatted(kTextUnreadable, path);
      const std::string caption = AppText(kTextTitle);
      ::MessageBox(GetSafeHwnd(), text.c_str(), caption.c_str(), MB_OK | MB_ICONEXCLAMATION);
    }
    return false;
  }
  SetTitleFromPath();
  RefreshForm();
  return true;
}

bool CShowplayerFrame::OpenAndPlay(const std::string& path) {
  if (!OpenPackage(path, true)) return false;
  return Play();
}

void CShowplayerFrame::OnOpen() {
  std::string filter = AppText(kTextOpenFilter);
  // The dialog expects NUL-separated pairs ended by an empty entry, so "Shows|*.x|" becomes two
  // strings, each with its NUL, and the NUL added below closes the list.
  for (char& c : filter)
    if (c == '|') c = '\0';
  filter.push_back('\0');
  char file[4096] = {};
  OPENFILENAME ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = GetSafeHwnd();
  ofn.lpstrFilter = filter.c_str();
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  ofn.Flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
  if (kGetOpenFileName(&ofn)) OpenPackage(file, true);
}

// Copies the form's choices into the document, ends any running show and starts a new one. The
// play record carries this window's handle, so the end of the show can be reported to OnPlayEnd.
bool CShowplayerFrame::Play() {
  if (!m_doc.HasPackage()) return false;
  const PlayerForm form = ReadForm();
  // In another program's window the show repeats whatever the check box says.
  m_doc.SetShowFlags(form.repeat != 0 || m_playWindow != 0, form.playAudio != 0);
  // Must come before the new start, which overwrites m_player; the old handle would be lost
  // unended.
  EndShow();
  SSData data;
  FillPlayRecord(data, reinterpret_cast<uintptr_t>(GetSafeHwnd()));
  if (!vmbSSPlayInit(&m_doc.Slides(), &m_doc.Settings(), &m_doc.Sections(), &data, &m_player) || !m_player) {
    m_player = nullptr;
    return false;
  }
  // The target window is set before the action call starts the show.
  if (m_playWindow) vmbSSPlayInWindow(m_player, m_playWindow);
  vmbSSPlayAction(m_player, 0, 0, 0);
  return true;
}

void CShowplayerFrame::EndShow() {
  // Calling this with no show is harmless, so callers need not check first.
  if (!m_player) return;
  vmbSSPlayEnd(m_player);
  m_player = nullptr;
}

LRESULT CShowplayerFrame::OnPlayEnd(WPARAM wParam, LPARAM) {
  // Only a zero wParam counts as the end of the show; other values leave it running.
  if (wParam != 0) return 0;
  EndShow();
  if (m_playWindow) {  // a screen saver's show: nothing to come back to
    Destroy();
    return 0;
  }
  // Also brings up a window that stayed hidden while its show played.
  Show();
  Raise();
  return 0;
}

bool CShowplayerFrame::Print() {
  if (m_doc.Pictures().empty()) return false;
  // The form and the page setup are read afresh for each print, so changes made since the last one
  // count.
  return PrintImageLayout(this, m_doc.Pictures(), PlayerPrintOptions(ReadForm()),
                          ReadPageSetup(kPlayerPageSetupSection));
}

// Menu commands arrive here, and so do the form's two setup buttons, so both ways share one path.
void CShowplayerFrame::OnCommand(UINT id) {
  switch (id) {
    case kCmdOpen: OnOpen(); break;
    case kCmdPlay: Play(); break;
    case kCmdPrint: Print(); break;
    case kCmdPageSetup:
      if (PrinterCount() <= 0) {
        const std::string text = AppText(kNoPrinterText), caption = AppText(kTextTitle);
        ::MessageBox(GetSafeHwnd(), text.c_str(), caption.c_str(), MB_OK | MB_ICONEXCLAMATION);
      } else {
        RunPageSetup(this, kPlayerPageSetupSection);
      }
      break;
    case kCmdPrinterSetup: RunPrinterSetup(this); break;
    case kCmdAbout: {
      ABOUTDLGINFO about{};
      if (InitAboutDlgInfo(nullptr, &about)) ShowAboutBox(GetSafeHwnd(), &about);
      // Runs even when the setup call failed; the structure was zeroed at its declaration, so it
      // holds no stray values.
      DestoryAboutDlgInfo(&about);
      break;
    }
    // Closing rather than destroying sends the close event, so the settings are saved and the show
    // is ended.
    case kCmdExit: Close(); break;
    default: break;
  }
}

}  // namespace showplayer
