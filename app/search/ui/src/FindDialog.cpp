/*
 * Builds the search pane and moves its values between the controls and a CFindPaneModel, which
 * makes the query and decides what is enabled. The working pattern is ReadControls, a change in
 * the model, then WriteControls, which also applies the enabling. Reading first matters because
 * writing overwrites the controls with the model's values. StartSearch and StopSearch pass the
 * work to the host's search source between its busy calls, and the host's functions are tested
 * before use because each may be left unset. Settings are loaded in the constructor and saved in
 * the destructor.
 */
#include "searchui/FindDialog.h"

#include <algorithm>
#include <ctime>
#include <map>

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/dirdlg.h>
#include <wx/treectrl.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/wrapsizer.h>

#include "appcommon/AppText.h"
#include "search/VfsSearchSource.h"
#include "vfs/VfsFolderEntries.h"
#include "vfs/VfsManager.h"

namespace {

// Each of these four is the first number of a run, and the code adds an index to it. The fallback
// names must keep the same order: unit 2 reads text 24502, or "Weeks" when that is empty.
constexpr unsigned kTabTexts = 24410;     // name, description, date
constexpr unsigned kBasisTexts = 24497;   // no date, date taken, file date
constexpr unsigned kUnitTexts = 24500;    // years, months, weeks, days
constexpr unsigned kModeTips = 24750;     // folders, album, disc catalog
// The date page's controls, built in code like the rest of the pane.
constexpr int kRadioFirst = 501, kRadioSecond = 502, kRadioBetween = 504, kRadioDuring = 505;
// Some of these numbers are also used for controls elsewhere in the pane. That does no harm
// because events are bound on the control objects and the controls are reached through members,
// not looked up by number.
constexpr int kFromPicker = 721, kToPicker = 722, kCountEdit = 541, kUnitCombo = 672;
// These hold years, not days; they limit both date pickers and ToDate.
constexpr int kFirstDay = 1980, kLastDay = 2037;

wxString FindText(unsigned id, const char* fallback) {
  const std::string text = appcommon::LoadAppText(id);
  return text.empty() ? wxString::FromUTF8(fallback) : wxString::FromUTF8(text);
}

// A page scrolls when the pane is lower than its controls.
// A page scrolls both ways: in a pane narrower than its controls they keep
// the width they need (the toolkit cannot draw a control squeezed below it)
// and the page scrolls sideways instead.
wxScrolledWindow* MakeScrolledPage(wxWindow* parent, int id) {
  auto* page = new wxScrolledWindow(parent, id, wxDefaultPosition, wxDefaultSize,
                                    wxVSCROLL | wxHSCROLL | wxTAB_TRAVERSAL);
  // A wxScrolledWindow does not scroll until it has a scroll rate.
  page->SetScrollRate(10, 10);
  return page;
}

wxComboBox* MakeHistoryCombo(wxWindow* parent, int id) {
  auto* combo = new wxComboBox(parent, id, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0, nullptr,
                               wxCB_DROPDOWN);
  combo->SetMaxLength(kFindTextMax);
  return combo;
}

void FillCombo(wxComboBox* combo, const ComboHistory& history) {
  // Clear also empties the text field, so the text has to be set after the list. ChangeValue does
  // it without sending a text event.
  combo->Clear();
  for (const std::string& entry : history.entries) combo->Append(wxString::FromUTF8(entry));
  combo->ChangeValue(wxString::FromUTF8(history.text));
}

// Takes the typed text and the list separately; a newly typed text is not added to the entries
// here.
ComboHistory ReadCombo(wxComboBox* combo) {
  ComboHistory history;
  history.text = combo->GetValue().utf8_string().substr(0, kFindTextMax);
  for (unsigned i = 0; i < combo->GetCount(); ++i) history.entries.push_back(combo->GetString(i).utf8_string());
  return history;
}

// Brings a stored time into the range the pickers accept. Time 0 falls before 1980 and becomes 1
// January 1980, a date in 2040 becomes 31 December 2037, and an invalid time becomes the first
// day.
wxDateTime ToDate(std::time_t t) {
  wxDateTime d(static_cast<time_t>(t));
  const wxDateTime first(1, wxDateTime::Jan, kFirstDay), last(31, wxDateTime::Dec, kLastDay, 23, 59, 59);
  if (!d.IsValid() || d < first) return first;
  return d > last ? last : d;
}

// The folders of the disc catalog in a tree, to choose where a catalog
// search looks.
class CLookInChooserDlg : public wxDialog {
 public:
  static constexpr int kTree = 741;
  static constexpr int kMaxDepth = 99;

  CLookInChooserDlg(wxWindow* parent, const std::string& root)
      : wxDialog(parent, 240, "Look in", wxDefaultPosition, wxSize(360, 420),
                 wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
    m_tree = new wxTreeCtrl(this, kTree, wxDefaultPosition, wxDefaultSize,
                            wxTR_DEFAULT_STYLE | wxTR_SINGLE | wxTR_HIDE_ROOT);
    // The tree control needs a single root item; it is hidden, so the catalog's root folder
    // appears as the top line.
    const wxTreeItemId hidden = m_tree->AddRoot("");
    const wxTreeItemId top = Add(hidden, wxString::FromUTF8(root), root);
    // The whole tree is read before the dialog opens, so nothing has to be loaded when a branch is
    // expanded.
    Fill(top, root, 1);
    m_tree->Expand(top);
    m_tree->SelectItem(top);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_tree, 1, wxEXPAND | wxALL, 6);
    sizer->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 6);
    SetSizer(sizer);
  }
  // Returns an empty string when nothing is selected or the item has no path, which ChooseLookIn
  // treats like a cancelled dialog.
  std::string Chosen() const {
    const wxTreeItemId item = m_tree->GetSelection();
    if (!item.IsOk()) return {};
    const auto it = m_paths.find(item.GetID());
    return it == m_paths.end() ? std::string() : it->second;
  }

 private:
  wxTreeItemId Add(const wxTreeItemId& parent, const wxString& text, const std::string& path) {
    const wxTreeItemId item = m_tree->AppendItem(parent, text);
    // The item shows only the folder's own name, so its full path is kept here under the item's id
    // for Chosen to find.
    m_paths[item.GetID()] = path;
    return item;
  }
  void Fill(const wxTreeItemId& parent, const std::string& folder, int depth) {
    // Limits the recursion: the folders directly below the root are depth 1, and nothing deeper
    // than 99 is listed.
    if (depth > kMaxDepth) return;
    std::vector<std::string> names;
    for (const WIN32_FIND_DATAA& data : VfsFolderEntries(CVfsManager::Instance(), folder + "/*")) {
      if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) names.emplace_back(data.cFileName);
    }
    // The names are collected first so that they can be sorted before items are added. The order
    // is by character code, so "Zoo" comes before "art".
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
      const std::string path = folder + "/" + name;
      Fill(Add(parent, wxString::FromUTF8(name), path), path, depth + 1);
    }
  }

  wxTreeCtrl* m_tree = nullptr;
  std::map<void*, std::string> m_paths;
};

}  // namespace

CFindDialog::CFindDialog(wxWindow* parent, FindPaneHost host) : wxPanel(parent, wxID_ANY), m_host(std::move(host)) {
  SetName("CFindDialog");
  const wxArtID modeArt[3] = {wxART_FOLDER, wxART_HARDDISK, wxART_CDROM};
  const char* modeTips[3] = {"Search in folders", "Search in the album", "Search in the disc catalog"};
  auto* modes = new wxBoxSizer(wxHORIZONTAL);
  for (int i = 0; i < 3; ++i) {
    m_modes[i] = new wxBitmapToggleButton(this, kModeFolders + i,
                                          wxArtProvider::GetBitmap(modeArt[i], wxART_BUTTON, wxSize(24, 24)));
    m_modes[i]->SetToolTip(FindText(kModeTips + static_cast<unsigned>(i), modeTips[i]));
    // The button's index is the search mode itself, so the order of the buttons, pictures and tips
    // must follow the mode numbers.
    m_modes[i]->Bind(wxEVT_TOGGLEBUTTON, [this, i](wxCommandEvent&) { SetSearchMode(i); });
    modes->Add(m_modes[i], 0, wxRIGHT, 4);
  }
  m_label = new wxStaticText(this, kLabel, "Look in:");
  m_lookIn = MakeHistoryCombo(this, kLookIn);
  m_browse = new wxButton(this, kBrowse, "...", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
  m_subfolders = new wxCheckBox(this, kSubfolders, "Include subfolders");
  m_tabs = new wxNotebook(this, kTabs);
  // The pages are children of the notebook, so it has to exist first. All three must be built
  // before ReadControls runs, since it reads controls from every page.
  m_pages[0] = MakePage1(m_tabs);
  m_pages[1] = MakePage2(m_tabs);
  m_pages[2] = MakePage3(m_tabs);
  const char* tabTitles[3] = {"Name", "Description", "Date"};
  for (int i = 0; i < 3; ++i) m_tabs->AddPage(m_pages[i], FindText(kTabTexts + static_cast<unsigned>(i), tabTitles[i]));
  m_find = new wxButton(this, kFind, "Find");
  m_stop = new wxButton(this, kStop, "Stop");

  auto* lookRow = new wxBoxSizer(wxHORIZONTAL);
  lookRow->Add(m_lookIn, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 2);
  lookRow->Add(m_browse, 0, wxALIGN_CENTER_VERTICAL);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->AddStretchSpacer();
  buttons->Add(m_find, 0, wxRIGHT, 4);
  buttons->Add(m_stop, 0);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(modes, 0, wxALL, 4);
  sizer->Add(m_label, 0, wxLEFT | wxRIGHT, 4);
  sizer->Add(lookRow, 0, wxEXPAND | wxLEFT | wxRIGHT, 4);
  sizer->Add(m_subfolders, 0, wxALL, 4);
  sizer->Add(m_tabs, 1, wxEXPAND | wxLEFT | wxRIGHT, 4);
  sizer->Add(buttons, 0, wxEXPAND | wxALL, 4);
  SetSizer(sizer);

  m_browse->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ChooseLookIn(); });
  m_find->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { StartSearch(); });
  m_stop->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { StopSearch(); });
  // Bound after the pages are added, so a page change sent while adding them cannot start this
  // handler. It saves the controls' values into the model at each change of page.
  m_tabs->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, [this](wxBookCtrlEvent& e) {
    ReadControls();
    m_model.currentPage = e.GetSelection();
  });

  for (wxWindow* page : m_pages) {
    page->Layout();
    // Sets the scrollable area to the size the page's sizer needs. The cast holds because the
    // three page builders return what MakeScrolledPage made.
    static_cast<wxScrolledWindow*>(page)->FitInside();
  }
  m_model.Load(std::time(nullptr));
  // Must follow Load directly: the calls below begin with ReadControls, which would otherwise
  // replace the loaded settings with the values of untouched controls.
  WriteControls();
  EnableControls(true);
  UpdateSearchFolder();
  // By now the look-in text is the loaded one or, if that was empty, the folder shown now. It is
  // stored as the folder of mode 0 before the pane enters that mode.
  m_model.modeZeroFolder = m_model.lookIn.text;
  // The pane opens in folder mode on the first page, whatever mode and page the model held after
  // Load.
  SetSearchMode(FIND_FOLDERS);
  SelectPage(0);
}

// The controls can still be read here because wx destroys child windows in the base class
// destructor, which runs after this body.
CFindDialog::~CFindDialog() {
  // The settings are kept, and no search outlives the pane.
  ReadControls();
  m_model.Save();
  if (CVfsSearchSource* search = m_host.search ? m_host.search() : nullptr) {
    if (m_host.beginBusy) m_host.beginBusy();
    search->StopSearch();
    if (m_host.endBusy) m_host.endBusy();
  }
}

wxWindow* CFindDialog::MakePage1(wxWindow* parent) {
  auto* page = MakeScrolledPage(parent, 236);
  m_fileName = MakeHistoryCombo(page, 671);
  // wxRB_GROUP starts a new group, and the next radio button joins it, so choosing one clears the
  // other.
  m_everyFile = new wxRadioButton(page, kRadioFirst, "All files", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
  m_rankedOnly = new wxRadioButton(page, kRadioSecond, "Only files with these ranks:");
  const char* ranks[4] = {"Rank A", "Rank B", "Rank C", "Unrated"};
  // The ranks go on as many lines as the pane's width needs.
  auto* rankRow = new wxWrapSizer(wxHORIZONTAL);
  for (int i = 0; i < 4; ++i) {
    m_ranks[i] = new wxCheckBox(page, 522 + i, ranks[i]);
    rankRow->Add(m_ranks[i], 0, wxRIGHT, 6);
  }
  m_zip = new wxCheckBox(page, 521, "Search inside zip archives");
  m_rankLabel = new wxStaticText(page, 602, "Ranks:");
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(new wxStaticText(page, 601, "Part of the file name:"), 0, wxALL, 4);
  sizer->Add(m_fileName, 0, wxEXPAND | wxLEFT | wxRIGHT, 4);
  sizer->Add(m_rankLabel, 0, wxALL, 4);
  sizer->Add(m_everyFile, 0, wxLEFT | wxRIGHT, 4);
  sizer->Add(m_rankedOnly, 0, wxLEFT | wxRIGHT, 4);
  sizer->Add(rankRow, 0, wxLEFT, 20);
  sizer->Add(m_zip, 0, wxALL, 4);
  page->SetSizer(sizer);
  for (wxWindow* w : {static_cast<wxWindow*>(m_everyFile), static_cast<wxWindow*>(m_rankedOnly),
                      static_cast<wxWindow*>(m_ranks[3])}) {
    // These three controls update the enabling at once. The other rank boxes are only read the
    // next time ReadControls runs. Skip lets other handlers see the event too.
    w->Bind(w == m_ranks[3] ? wxEVT_CHECKBOX : wxEVT_RADIOBUTTON, [this](wxCommandEvent& e) {
      e.Skip();
      ReadControls();
      ApplyEnabling();
    });
  }
  return page;
}

// Nothing on this page is bound to a handler; its values reach the model when ReadControls is
// called, for example on a change of page or at the start of a search.
wxWindow* CFindDialog::MakePage2(wxWindow* parent) {
  auto* page = MakeScrolledPage(parent, 237);
  m_description = MakeHistoryCombo(page, 671);
  m_anyWord = new wxRadioButton(page, kRadioFirst, "Any of the words", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
  m_allWords = new wxRadioButton(page, kRadioSecond, "All the words");
  m_matchCase = new wxCheckBox(page, 521, "Match case");
  m_partial = new wxCheckBox(page, 522, "Match parts of words");
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(new wxStaticText(page, 601, "Words in the description:"), 0, wxALL, 4);
  sizer->Add(m_description, 0, wxEXPAND | wxLEFT | wxRIGHT, 4);
  sizer->Add(new wxStaticText(page, 602, "Find files with:"), 0, wxALL, 4);
  sizer->Add(m_anyWord, 0, wxLEFT | wxRIGHT, 4);
  sizer->Add(m_allWords, 0, wxLEFT | wxRIGHT, 4);
  sizer->Add(m_matchCase, 0, wxALL, 4);
  sizer->Add(m_partial, 0, wxLEFT | wxRIGHT, 4);
  page->SetSizer(sizer);
  return page;
}

wxWindow* CFindDialog::MakePage3(wxWindow* parent) {
  auto* page = MakeScrolledPage(parent, 238);
  m_basis = new wxChoice(page, 671);
  const char* bases[3] = {"No date", "Date taken", "File date"};
  // The position in the list is the value stored as the model's basis, so the entries must stay in
  // this order; the unit list works the same way.
  for (unsigned i = 0; i < 3; ++i) m_basis->Append(FindText(kBasisTexts + i, bases[i]));
  m_between = new wxRadioButton(page, kRadioBetween, "Between", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
  m_during = new wxRadioButton(page, kRadioDuring, "During the last");
  m_from = new wxDatePickerCtrl(page, kFromPicker);
  m_to = new wxDatePickerCtrl(page, kToPicker);
  const wxDateTime first(1, wxDateTime::Jan, kFirstDay), last(31, wxDateTime::Dec, kLastDay, 23, 59, 59);
  // The same limits as in ToDate, so the values WriteControls sets fit the pickers.
  m_from->SetRange(first, last);
  m_to->SetRange(first, last);
  m_count = new wxSpinCtrl(page, kCountEdit, "1", wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS, 1, 999, 1);
  m_unit = new wxChoice(page, kUnitCombo);
  const char* units[4] = {"Years", "Months", "Weeks", "Days"};
  for (unsigned i = 0; i < 4; ++i) m_unit->Append(FindText(kUnitTexts + i, units[i]));
  m_dateLabel = new wxStaticText(page, 602, "and");
  // The pane is narrow beside the folder list: the second date goes on a
  // line of its own rather than being cut off.
  auto* between = new wxWrapSizer(wxHORIZONTAL);
  between->Add(m_from, 0, wxRIGHT | wxBOTTOM, 4);
  between->Add(m_dateLabel, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT | wxBOTTOM, 4);
  between->Add(m_to, 0, wxBOTTOM, 4);
  auto* during = new wxBoxSizer(wxHORIZONTAL);
  during->Add(m_count, 0, wxRIGHT, 4);
  during->Add(m_unit, 1);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(m_basis, 0, wxEXPAND | wxALL, 4);
  sizer->Add(m_between, 0, wxLEFT | wxRIGHT, 4);
  sizer->Add(between, 0, wxEXPAND | wxLEFT | wxRIGHT, 4);
  sizer->Add(m_during, 0, wxALL, 4);
  sizer->Add(during, 0, wxEXPAND | wxLEFT | wxRIGHT, 4);
  page->SetSizer(sizer);
  // Changing the basis or the kind of date span can change which date controls are usable, so the
  // model is updated and asked again at once.
  auto recompute = [this](wxCommandEvent& e) {
    e.Skip();
    ReadControls();
    ApplyEnabling();
  };
  m_basis->Bind(wxEVT_CHOICE, recompute);
  m_between->Bind(wxEVT_RADIOBUTTON, recompute);
  m_during->Bind(wxEVT_RADIOBUTTON, recompute);
  return page;
}

// Copies the criteria into the model but not the mode, the current page or the enabled state,
// which are set in the model by the methods that change them.
void CFindDialog::ReadControls() {
  m_model.lookIn = ReadCombo(m_lookIn);
  m_model.includeSubfolders = m_subfolders->GetValue() ? 1 : 0;
  FindPage1& p1 = m_model.page1;
  p1.fileName = ReadCombo(m_fileName);
  p1.radio = m_rankedOnly->GetValue() ? 1 : 0;
  p1.rankA = m_ranks[0]->GetValue();
  p1.rankB = m_ranks[1]->GetValue();
  p1.rankC = m_ranks[2]->GetValue();
  p1.unrated = m_ranks[3]->GetValue();
  p1.includeZip = m_zip->GetValue() ? 1 : 0;
  FindPage2& p2 = m_model.page2;
  p2.description = ReadCombo(m_description);
  p2.radio = m_allWords->GetValue() ? 1 : 0;
  p2.matchCase = m_matchCase->GetValue();
  p2.partial = m_partial->GetValue();
  FindPage3& p3 = m_model.page3;
  // No selection counts as 0, the "No date" entry.
  p3.basis = m_basis->GetSelection() == wxNOT_FOUND ? 0 : m_basis->GetSelection();
  p3.radio = m_during->GetValue() ? 1 : 0;
  // Whole days: from the first day's start to the last day's end.
  wxDateTime from = m_from->GetValue(), to = m_to->GetValue();
  // An invalid picker value leaves the model's earlier time in place. With 5 March in both
  // pickers, the span runs from 00:00:00 to 23:59:59 of that day, local time.
  if (from.IsValid()) p3.from = static_cast<std::time_t>(from.ResetTime().GetTicks());
  if (to.IsValid()) p3.to = static_cast<std::time_t>(to.ResetTime().SetHour(23).SetMinute(59).SetSecond(59).GetTicks());
  p3.count = m_count->GetValue();
  // Without a selection the unit is -1, which WriteControls passes back as no selection.
  p3.unit = m_unit->GetSelection() == wxNOT_FOUND ? -1 : m_unit->GetSelection();
}

// Setting the values from code sends none of the events bound in this pane, so writing does not
// lead back into ReadControls. Of each radio pair only the chosen button is set, and the group
// clears the other.
void CFindDialog::WriteControls() {
  FillCombo(m_lookIn, m_model.lookIn);
  m_subfolders->SetValue(m_model.includeSubfolders != 0);
  const FindPage1& p1 = m_model.page1;
  FillCombo(m_fileName, p1.fileName);
  (p1.radio ? m_rankedOnly : m_everyFile)->SetValue(true);
  m_ranks[0]->SetValue(p1.rankA);
  m_ranks[1]->SetValue(p1.rankB);
  m_ranks[2]->SetValue(p1.rankC);
  m_ranks[3]->SetValue(p1.unrated);
  m_zip->SetValue(p1.includeZip != 0);
  m_zip->Show(p1.showZip);
  const FindPage2& p2 = m_model.page2;
  FillCombo(m_description, p2.description);
  (p2.radio ? m_allWords : m_anyWord)->SetValue(true);
  m_matchCase->SetValue(p2.matchCase);
  m_partial->SetValue(p2.partial);
  const FindPage3& p3 = m_model.page3;
  m_basis->SetSelection(p3.basis);
  (p3.radio ? m_during : m_between)->SetValue(true);
  m_from->SetValue(ToDate(p3.from));
  m_to->SetValue(ToDate(p3.to));
  m_count->SetValue(p3.count);
  m_unit->SetSelection(p3.unit);
  // Clicking a mode button that is already down lets it up. Setting all three from the model puts
  // it down again and releases the others.
  for (int i = 0; i < 3; ++i) m_modes[i]->SetValue(i == m_model.mode);
  ApplyEnabling();
}

// The model alone decides; this only hands its answer to the controls, so it has to run after each
// change that can affect the answer.
void CFindDialog::ApplyEnabling() {
  const FindEnabling e = m_model.Enabling();
  m_label->Enable(e.label);
  for (auto* mode : m_modes) mode->Enable(e.modeButtons);
  m_find->Enable(e.find);
  m_stop->Enable(e.stop);
  m_lookIn->Enable(e.lookIn);
  m_browse->Enable(e.browse);
  m_subfolders->Enable(e.subfolders);
  m_fileName->Enable(e.page1);
  m_zip->Enable(e.page1);
  m_everyFile->Enable(e.rankRadios);
  m_rankedOnly->Enable(e.rankRadios);
  m_rankLabel->Enable(e.rankRadios);
  for (auto* box : m_ranks) box->Enable(e.rankBoxes);
  // The description page is switched as a whole, its controls with it, while parts of the other
  // two pages are switched separately.
  m_pages[1]->Enable(e.page2);
  m_basis->Enable(e.page3);
  m_between->Enable(e.dateRadios);
  m_during->Enable(e.dateRadios);
  m_dateLabel->Enable(e.dateRadios);
  m_from->Enable(e.datePickers);
  m_to->Enable(e.datePickers);
  m_count->Enable(e.dateDuring);
  m_unit->Enable(e.dateDuring);
}

void CFindDialog::SelectPage(int page) {
  if (page < 0 || page > 2) return;
  // ChangeSelection sends no page event, so the model's page is set by hand on the next line.
  // Numbers outside 0 to 2 have been turned away above.
  m_tabs->ChangeSelection(static_cast<size_t>(page));
  m_model.currentPage = page;
}

void CFindDialog::EnableControls(bool enable) {
  // The flag is kept in the model, so later calls to ApplyEnabling, such as those from
  // WriteControls, keep to the same state.
  m_model.enabled = enable;
  ApplyEnabling();
  if (enable) SetFocus();
}

void CFindDialog::SetSearchMode(int mode) {
  // Saves what the user has typed before the model switches modes, since WriteControls then
  // refills the controls.
  ReadControls();
  // A missing root function counts as an empty root.
  m_model.SetSearchMode(mode, m_host.albumRoot ? m_host.albumRoot() : std::string(),
                        m_host.catalogRoot ? m_host.catalogRoot() : std::string());
  WriteControls();
}

void CFindDialog::UpdateSearchFolder() {
  ReadControls();
  // Only an empty look-in text is filled with the folder shown now; a folder the user has given is
  // kept.
  if (m_model.lookIn.text.empty() && m_host.currentFolder) m_model.lookIn.text = m_host.currentFolder();
  WriteControls();
}

// Folder and catalog modes use the host's chooser if it is set, and otherwise a dialog of their
// own. In album mode nothing is asked, so the method returns without a change.
void CFindDialog::ChooseLookIn() {
  ReadControls();
  std::string folder = m_model.lookIn.text;
  bool chosen = false;
  if (m_model.mode == FIND_FOLDERS) {
    if (m_host.chooseFolder) {
      // The same string carries the starting folder in and the chosen one out.
      chosen = m_host.chooseFolder(folder);
    } else {
      wxDirDialog dialog(this, "Look in", wxString::FromUTF8(folder), wxDD_DIR_MUST_EXIST);
      chosen = dialog.ShowModal() == wxID_OK;
      if (chosen) folder = dialog.GetPath().utf8_string();
    }
  } else if (m_model.mode == FIND_CATALOG) {
    if (m_host.chooseFolder) {
      chosen = m_host.chooseFolder(folder);
    } else if (const std::string root = m_host.catalogRoot ? m_host.catalogRoot() : std::string(); !root.empty()) {
      // Reached only when the catalog has a root; without one there is nothing to choose from and
      // the look-in text stays.
      CLookInChooserDlg chooser(this, root);
      chosen = chooser.ShowModal() == wxID_OK;
      if (chosen) folder = chooser.Chosen();
    }
  }
  // An empty path counts as cancelled, so it cannot replace the look-in text or enter the history.
  if (!chosen || folder.empty()) return;
  m_model.lookIn.text = folder;
  AddToComboHistory(m_model.lookIn.entries, kFindHistoryMax, folder);
  WriteControls();
}

void CFindDialog::StartSearch() {
  ReadControls();
  // The texts are noted before the controls are written, so that the drop-down lists show the
  // model's updated histories.
  m_model.NoteSearchTexts();
  WriteControls();
  // The query is complete before the busy bracket opens, and it receives the present time for
  // criteria that count back from now.
  const CVfsSearchQuery query = m_model.BuildQuery(std::time(nullptr));
  if (m_host.beginBusy) m_host.beginBusy();
  // Without a search source nothing is started, but the begin and end calls still run as a pair.
  // The buttons are not changed here; that happens through EnableControls.
  if (CVfsSearchSource* search = m_host.search ? m_host.search() : nullptr) search->StartSearch(query);
  if (m_host.endBusy) m_host.endBusy();
  UpdateSearchFolder();
}

// Uses the same busy bracket as StartSearch and leaves the buttons alone, so Find becomes usable
// again only when EnableControls is called.
void CFindDialog::StopSearch() {
  if (m_host.beginBusy) m_host.beginBusy();
  if (CVfsSearchSource* search = m_host.search ? m_host.search() : nullptr) search->StopSearch();
  if (m_host.endBusy) m_host.endBusy();
}
