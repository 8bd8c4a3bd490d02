/*
 * Lets the user arrange the buttons of the browser or viewer toolbar by moving entries between a
 * list of available buttons and a list of current ones. Start shows the stored layout, the
 * handlers then edit only the two lists, and Apply turns the current list back into command ids
 * when OK is pressed. An entry carries its position in the toolbar's button table, or a special
 * number for a separator or the end marker. The current list ends with that marker, which gives a
 * place to add after the last button and can be neither moved nor removed.
 */
#include "mainframeui/ToolbarCustomizeDlg.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/dc.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "appcore/AppResources.h"
#include "mainframeui/CustomToolBar.h"
#include "platform/uiframe/AppHelp.h"
#include "res/Vmb_Res.h"

namespace {
constexpr UINT kTextLarge = res::Vmb_Res::text::Large;
constexpr UINT kTextSmall = res::Vmb_Res::text::Small;
constexpr UINT kTextSeparator = res::Vmb_Res::text::Separator;

}  // namespace

CToolbarButtonList::CToolbarButtonList(wxWindow* parent, int id)
    : wxVListBox(parent, id, wxDefaultPosition, wxSize(230, 300), wxBORDER_THEME) {}

// The list keeps the pointer and reads the layout each time it paints, so the layout has to stay
// in place as long as the list can be drawn.
void CToolbarButtonList::SetImages(const CToolbarLayout* layout, int side) {
  m_layout = layout;
  m_side = side;
  Sync();
}

// Has to follow every change to m_items: the control keeps its own row count and would go on
// showing the old one.
void CToolbarButtonList::Sync() {
  SetItemCount(m_items.size());
  RefreshAll();
}

// Leaves 3 pixels above and below the picture, with a floor of 22: side 16 gives 22, side 32 gives
// 38.
wxCoord CToolbarButtonList::OnMeasureItem(size_t) const { return std::max(m_side + 6, 22); }

void CToolbarButtonList::OnDrawItem(wxDC& dc, const wxRect& rect, size_t n) const {
  // Guards against a paint for a row that m_items no longer has.
  if (n >= m_items.size()) return;
  const ToolbarListItem& item = m_items[n];
  const bool selected = IsSelected(n);
  const int unit = 4;  // a quarter of the dialog's base width unit
  if (selected) {
    dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT));
  } else if (item.number == kEndMarkerItem) {
    dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT));
  } else {
    dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT));
  }
  // Separators and the end marker have negative numbers and so get no picture.
  if (item.number >= 0 && m_layout) {
    const wxBitmap bmp = CCustomToolBar::ButtonImage(*m_layout, item.number, m_side);
    if (bmp.IsOk()) dc.DrawBitmap(bmp, rect.x + unit, rect.y + (rect.height - m_side) / 2, true);
  }
  const wxString label = wxString::FromUTF8(item.label);
  const int th = dc.GetTextExtent(label).y;
  // The picture's width is reserved in each row, so labels line up even where there is no picture.
  // With side 16 the text starts 28 pixels in, with side 32 it starts 44 in.
  dc.DrawText(label, rect.x + 2 * unit + m_side + 4, rect.y + (rect.height - th) / 2);
}

CToolbarCustomizeDlg::CToolbarCustomizeDlg(wxWindow* parent)
    : wxDialog(parent, kTemplate, "Customize Toolbar", wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE, "CToolbarCustomizeDlg") {
  auto* top = new wxBoxSizer(wxVERTICAL);
  auto* choices = new wxBoxSizer(wxHORIZONTAL);
  choices->Add(new wxStaticText(this, wxID_ANY, "Toolbar:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
  m_toolbarChoice = new wxChoice(this, kToolbarChoice);
  choices->Add(m_toolbarChoice, 1, wxRIGHT, 15);
  choices->Add(new wxStaticText(this, wxID_ANY, "Pictures:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
  m_sizeChoice = new wxChoice(this, kSizeChoice);
  m_sizeChoice->Append(wxString::FromUTF8(appcore::LoadAppStringOr(kTextSmall, "Small pictures")));
  m_sizeChoice->Append(wxString::FromUTF8(appcore::LoadAppStringOr(kTextLarge, "Large pictures")));
  choices->Add(m_sizeChoice, 1);
  top->Add(choices, 0, wxEXPAND | wxALL, 10);

  auto* lists = new wxBoxSizer(wxHORIZONTAL);
  auto* left = new wxBoxSizer(wxVERTICAL);
  left->Add(new wxStaticText(this, wxID_ANY, "Available buttons:"), 0, wxBOTTOM, 3);
  m_available = new CToolbarButtonList(this, kAvailable);
  left->Add(m_available, 1, wxEXPAND);
  lists->Add(left, 1, wxEXPAND);
  auto* middle = new wxBoxSizer(wxVERTICAL);
  middle->AddStretchSpacer();
  // The order fixes the indexes used elsewhere: m_buttons[1] is Remove, [3] is Move Up and [4] is
  // Move Down. A new button in the middle would shift them.
  const char* const names[] = {"Add ->", "<- Remove", "Reset", "Move Up", "Move Down"};
  const int ids[] = {kAdd, kRemove, kReset, kMoveUp, kMoveDown};
  for (int i = 0; i < 5; ++i) {
    m_buttons[i] = new wxButton(this, ids[i], names[i]);
    middle->Add(m_buttons[i], 0, wxEXPAND | wxALL, 4);
  }
  middle->AddStretchSpacer();
  lists->Add(middle, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);
  auto* right = new wxBoxSizer(wxVERTICAL);
  right->Add(new wxStaticText(this, wxID_ANY, "Toolbar buttons:"), 0, wxBOTTOM, 3);
  m_current = new CToolbarButtonList(this, kCurrent);
  right->Add(m_current, 1, wxEXPAND);
  lists->Add(right, 1, wxEXPAND);
  top->Add(lists, 1, wxEXPAND | wxLEFT | wxRIGHT, 10);
  auto* bottom = new wxBoxSizer(wxHORIZONTAL);
  bottom->Add(new wxButton(this, kHelp, "&Help"), 0, wxALIGN_CENTER_VERTICAL);
  bottom->AddStretchSpacer();
  bottom->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxALIGN_CENTER_VERTICAL);
  top->Add(bottom, 0, wxEXPAND | wxALL, 10);
  SetSizerAndFit(top);

  m_toolbarChoice->Bind(wxEVT_CHOICE, [this](wxCommandEvent& e) { ChooseToolbar(e.GetSelection()); });
  m_sizeChoice->Bind(wxEVT_CHOICE, [this](wxCommandEvent& e) { ChooseSize(e.GetSelection()); });
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Add(); }, kAdd);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Remove(); }, kRemove);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Reset(); }, kReset);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Move(-1); }, kMoveUp);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Move(1); }, kMoveDown);
  Bind(wxEVT_BUTTON, [](wxCommandEvent&) { platform::uiframe::ShowAppHelp(kTemplate); }, kHelp);
  Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) {
    // Only plain F1 is taken. Other keys must be skipped on, or the dialog's controls would never
    // receive them.
    if (e.GetKeyCode() == WXK_F1 && !e.HasAnyModifiers()) platform::uiframe::HelpKeyPressed(this, kTemplate);
    else e.Skip();
  });
  Bind(wxEVT_BUTTON, [this](wxCommandEvent& e) {
    Apply();
    // Skipping lets the dialog's own OK handling run after Apply and close it.
    e.Skip();
  }, wxID_OK);
  m_available->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) { Add(); });
  m_current->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) {
    // A double click does not pass through the button, so its enabled state is checked here to
    // leave the end marker alone.
    if (m_buttons[1]->IsEnabled()) Remove();
  });
  m_current->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { UpdateButtons(); });
}

// Fills the dialog from m_browserMode, m_layouts and the stored picture size, so the caller has to
// set the first two beforehand. Toolbar 0 is the browser's and 1 the viewer's, the same order as
// the entries in the choice and in m_layouts.
void CToolbarCustomizeDlg::Start() {
  m_toolbarChoice->Clear();
  m_toolbarChoice->Append(wxString::FromUTF8(appcore::LoadAppStringOr(res::Vmb_Res::text::BrowserToolbar, "Browser Toolbar")));
  m_toolbarChoice->Append(wxString::FromUTF8(appcore::LoadAppStringOr(res::Vmb_Res::text::ViewerToolbar, "Viewer Toolbar")));
  m_toolbar = m_browserMode ? 0 : 1;
  m_size = ToolbarStyleValues().largeButtons ? 1 : 0;
  m_toolbarChoice->SetSelection(m_toolbar);
  m_sizeChoice->SetSelection(m_size);
  SetListImages();
  FillLists(m_layouts[m_toolbar].m_layout);
}

void CToolbarCustomizeDlg::SetListImages() {
  const int side = m_size ? 32 : 16;
  m_available->SetImages(&m_layouts[m_toolbar], side);
  m_current->SetImages(&m_layouts[m_toolbar], side);
}

// Rebuilds both lists from the given layout, which is the stored one or, for Reset, the default
// one. Each button of the table that the layout lacks goes to the available list in table order,
// an order Remove relies on when it puts a button back.
void CToolbarCustomizeDlg::FillLists(const std::vector<UINT>& layout) {
  const CToolbarLayout& t = m_layouts[m_toolbar];
  const std::string separator = appcore::LoadAppStringOr(kTextSeparator, "Separator");
  m_available->m_items = {{separator, kSeparatorItem}};
  for (size_t p = 0; p < t.m_buttons.size(); ++p) {
    if (std::find(layout.begin(), layout.end(), t.m_buttons[p]) == layout.end())
      m_available->m_items.push_back({CCustomToolBar::ButtonLabel(t, static_cast<int>(p)), static_cast<int>(p)});
  }
  m_current->m_items.clear();
  for (UINT id : layout) {
    // Id 0 stands for a separator. An id without a position in the table is shown as a separator
    // too.
    const int p = id == 0 ? -1 : t.TablePosition(id);
    m_current->m_items.push_back(p < 0 ? ToolbarListItem{separator, kSeparatorItem}
                                       : ToolbarListItem{CCustomToolBar::ButtonLabel(t, p), p});
  }
  m_current->m_items.push_back({separator, kEndMarkerItem});
  m_available->Sync();
  m_current->Sync();
  m_available->SetSelection(0);
  m_current->SetSelection(0);
  UpdateButtons();
}

// Setting a selection from code sends no list event, so the editing methods call this themselves
// after changing the list.
void CToolbarCustomizeDlg::UpdateButtons() {
  const int sel = m_current->GetSelection();
  const int n = static_cast<int>(m_current->m_items.size());
  const bool atEnd = sel < 0 || sel >= n || m_current->m_items[static_cast<size_t>(sel)].number == kEndMarkerItem;
  m_buttons[1]->Enable(!atEnd);
  m_buttons[3]->Enable(!atEnd && sel > 0);
  // The marker sits at n - 1, so the last movable entry is n - 2 and cannot go further down. With
  // three buttons n is 4, and Move Down is off at index 2.
  m_buttons[4]->Enable(!atEnd && sel < n - 2);
}

void CToolbarCustomizeDlg::ChooseToolbar(int toolbar) {
  if (toolbar < 0 || toolbar > 1) return;
  m_toolbar = toolbar;
  SetListImages();
  FillLists(m_layouts[m_toolbar].m_layout);
}

void CToolbarCustomizeDlg::ChooseSize(int size) {
  if (size < 0 || size > 1) return;
  m_size = size;
  // The entries stay as they are; only the pictures and row heights change, so edits in progress
  // survive a change of size.
  SetListImages();
}

// Inserts the chosen entry before the selected one in the current list. With the end marker
// selected, that means after the last button.
void CToolbarCustomizeDlg::Add() {
  const int from = m_available->GetSelection();
  if (from < 0 || from >= static_cast<int>(m_available->m_items.size())) return;
  // Copied, because the entry is erased from its list further down.
  const ToolbarListItem item = m_available->m_items[static_cast<size_t>(from)];
  int to = m_current->GetSelection();
  // Without a selection the entry goes in front of the end marker, which is the last row.
  if (to < 0) to = static_cast<int>(m_current->m_items.size()) - 1;
  m_current->m_items.insert(m_current->m_items.begin() + to, item);
  m_current->Sync();
  m_current->SetSelection(to);
  if (from != 0) {  // the separator can be added any number of times
    m_available->m_items.erase(m_available->m_items.begin() + from);
    m_available->Sync();
    m_available->SetSelection(std::min(from, static_cast<int>(m_available->m_items.size()) - 1));
  }
  UpdateButtons();
}

void CToolbarCustomizeDlg::Remove() {
  const int sel = m_current->GetSelection();
  if (sel < 0 || sel >= static_cast<int>(m_current->m_items.size())) return;
  const ToolbarListItem item = m_current->m_items[static_cast<size_t>(sel)];
  if (item.number == kEndMarkerItem) return;
  if (item.number != kSeparatorItem) {
    auto& avail = m_available->m_items;
    // Finds the first available button with a higher table position and inserts before it,
    // skipping the separator in row 0. With positions 0, 3 and 7 available, removing button 5 puts
    // it in row 3, ahead of 7. A removed separator is simply dropped, since row 0 always offers
    // one.
    auto at = std::find_if(avail.begin() + 1, avail.end(), [&](const ToolbarListItem& i) { return i.number > item.number; });
    const int pos = static_cast<int>(at - avail.begin());
    avail.insert(at, item);
    m_available->Sync();
    m_available->SetSelection(pos);
  }
  m_current->m_items.erase(m_current->m_items.begin() + sel);
  m_current->Sync();
  m_current->SetSelection(std::min(sel, static_cast<int>(m_current->m_items.size()) - 1));
  UpdateButtons();
}

void CToolbarCustomizeDlg::Move(int by) {
  const int sel = m_current->GetSelection();
  const int to = sel + by;
  const int last = static_cast<int>(m_current->m_items.size()) - 2;  // before the end marker
  // Both ends of the swap must lie before the marker, which keeps it last. An empty toolbar has
  // last = -1, so nothing passes.
  if (sel < 0 || sel > last || to < 0 || to > last) return;
  std::swap(m_current->m_items[static_cast<size_t>(sel)], m_current->m_items[static_cast<size_t>(to)]);
  m_current->Sync();
  m_current->SetSelection(to);
  UpdateButtons();
}

// Changes only the lists; the stored layout stays as it was until Apply.
void CToolbarCustomizeDlg::Reset() { FillLists(m_layouts[m_toolbar].DefaultLayout()); }

// Stores the picture size and the layout of the toolbar now shown, then saves that layout through
// the call that belongs to it.
void CToolbarCustomizeDlg::Apply() {
  ToolbarStyleValues().largeButtons = m_size == 1 ? 1 : 0;
  CToolbarLayout& t = m_layouts[m_toolbar];
  std::vector<UINT> layout;
  bool anyButton = false;
  for (const ToolbarListItem& item : m_current->m_items) {
    if (item.number == kEndMarkerItem) break;
    if (item.number >= 0 && static_cast<size_t>(item.number) < t.m_buttons.size()) {
      layout.push_back(t.m_buttons[static_cast<size_t>(item.number)]);
      anyButton = true;
    } else {
      layout.push_back(0);
    }
  }
  // Separators alone do not make a toolbar: such a list is stored as an empty layout.
  if (!anyButton) layout.clear();
  t.m_layout = layout;
  if (m_toolbar == 0) {
    t.PersistBrowser();
  } else {
    t.PersistViewer();
  }
}
