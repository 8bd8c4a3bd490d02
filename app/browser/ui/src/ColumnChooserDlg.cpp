/*
 * Lets the user tick which columns to show and put them in order. Title text comes from titles_,
 * while order and shown bits live in model_; the check list is only a view of both, rebuilt by
 * Fill after each change. Marks flow back to the model through CopyChecks, run by a timer while
 * the list has the focus and once more on OK. SetColumns must run before the dialog is of use.
 */
#include "browserui/ColumnChooserDlg.h"

#include <wx/button.h>
#include <wx/checklst.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/timer.h>

#include "appcore/AppResources.h"
#include "platform/ui/MessageBox.h"

using namespace browserui;

namespace {
constexpr UINT IDS_CHOOSERTEXT = 30002;
constexpr UINT IDS_NOCOLUMN = 30010;
}  // namespace

CColumnChooserDlg::CColumnChooserDlg(wxWindow* parent)
    : wxDialog(parent, 491, "Choose Columns", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE, "CColumnChooserDlg") {
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(new wxStaticText(this, kIdText, wxString::FromUTF8(appcore::LoadAppString(IDS_CHOOSERTEXT))), 0,
           wxALL, 8);
  auto* middle = new wxBoxSizer(wxHORIZONTAL);
  list_ = new wxCheckListBox(this, kIdList, wxDefaultPosition, wxSize(220, 260));
  middle->Add(list_, 1, wxEXPAND | wxLEFT | wxRIGHT, 8);
  auto* buttons = new wxBoxSizer(wxVERTICAL);
  up_ = new wxButton(this, kIdUp, "Move &Up");
  down_ = new wxButton(this, kIdDown, "Move &Down");
  buttons->Add(up_, 0, wxEXPAND | wxBOTTOM, 4);
  buttons->Add(down_, 0, wxEXPAND);
  middle->Add(buttons, 0, wxRIGHT, 8);
  top->Add(middle, 1, wxEXPAND);
  top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 8);
  SetSizerAndFit(top);

  timer_ = new wxTimer(this, 1);
  Bind(wxEVT_TIMER, [this](wxTimerEvent&) { CopyChecks(); });
  // The list's focus handlers skip the event so that the control still does its own focus work.
  list_->Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& e) {
    e.Skip();
    timer_->Start(600);
  });
  list_->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
    e.Skip();
    timer_->Stop();
  });
  list_->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { UpdateButtons(); });
  up_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Move(true); });
  down_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Move(false); });
  Bind(wxEVT_BUTTON, [this](wxCommandEvent& e) {
    if (e.GetId() != wxID_OK) {
      e.Skip();
      return;
    }
    // The timer stopped when the list lost the focus, so marks set since its last tick reach the
    // model only here.
    CopyChecks();
    if (!model_.AnyShown()) {
      const std::string text = appcore::LoadAppString(IDS_NOCOLUMN);
      ::MessageBox(nullptr, text.c_str(), nullptr, MB_OK | MB_ICONEXCLAMATION);
      // Returning without EndModal or Skip keeps the dialog open.
      return;
    }
    EndModal(wxID_OK);
  }, wxID_OK);
}

CColumnChooserDlg::~CColumnChooserDlg() { timer_->Stop(); }

void CColumnChooserDlg::SetColumns(const std::vector<std::string>& titles, const std::vector<uint32_t>& order) {
  titles_ = titles;
  model_.Init(order, titles.size());
  Fill(0);
  // SetSelection in Fill sends no list box event, so UpdateButtons does not run and both buttons
  // stay off until the user picks a line.
  up_->Enable(false);
  down_->Enable(false);
}

void CColumnChooserDlg::Fill(int select) {
  list_->Clear();
  for (size_t i = 0; i < model_.Lines(); ++i) {
    const uint32_t id = model_.Order()[i] & kColumnIdMask;
    // An id without a title shows as its number: with four titles, id 7 reads "7".
    list_->Append(wxString::FromUTF8(id < titles_.size() ? titles_[id] : std::to_string(id)));
    list_->Check(static_cast<unsigned>(i), model_.IsChecked(i));
  }
  if (select >= 0 && select < static_cast<int>(list_->GetCount())) list_->SetSelection(select);
}

void CColumnChooserDlg::UpdateButtons() {
  const int line = list_->GetSelection();
  up_->Enable(model_.CanMoveUp(line));
  down_->Enable(model_.CanMoveDown(line));
}

void CColumnChooserDlg::CopyChecks() {
  for (unsigned i = 0; i < list_->GetCount(); ++i) model_.SetChecked(i, list_->IsChecked(i));
}

void CColumnChooserDlg::Move(bool up) {
  const int line = list_->GetSelection();
  // The moved line shows the shown bit its entry had at the last tick.
  const int moved = up ? model_.MoveUp(line) : model_.MoveDown(line);
  if (moved == line) return;
  std::vector<bool> checks;
  for (unsigned i = 0; i < list_->GetCount(); ++i) checks.push_back(list_->IsChecked(i));
  const bool was = checks[static_cast<size_t>(line)];
  checks[static_cast<size_t>(line)] = checks[static_cast<size_t>(moved)];
  checks[static_cast<size_t>(moved)] = was;
  Fill(moved);
  for (unsigned i = 0; i < list_->GetCount(); ++i)
    if (static_cast<int>(i) != moved) list_->Check(i, checks[i]);
  // Must follow Fill, which has put the selection on the moved line.
  UpdateButtons();
}
