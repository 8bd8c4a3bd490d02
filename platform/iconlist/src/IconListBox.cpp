/*
 * Keeps the rows of a virtual list in m_items, while wxVListBox itself knows just their number and
 * the selected index. Inserting, deleting and clearing therefore change m_items first and then
 * pass the new count to SetItemCount. Painting reads text and data back from m_items by row
 * number, and takes icons from an image list that the caller must keep alive while it is set.
 */
#include "platform/IconListBox.h"

#include <wx/dc.h>
#include <wx/dcclient.h>
#include <wx/imaglist.h>
#include <wx/settings.h>
#include <wx/sizer.h>

CIconListBox::CIconListBox(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size)
    : wxVListBox(parent, id, pos, size, wxBORDER_SUNKEN) {
  SetItemCount(0);
}

CIconListBox* CIconListBox::Replace(wxWindow* placeholder) {
  if (!placeholder) return nullptr;
  wxWindow* parent = placeholder->GetParent();
  auto* list = new CIconListBox(parent, placeholder->GetId(), placeholder->GetPosition(), placeholder->GetSize());
  list->SetMinSize(placeholder->GetSize());
  // The sizer and the tab order both need the placeholder, so they are dealt with before Destroy;
  // the caller's pointer to it is no use afterwards.
  if (wxSizer* sizer = placeholder->GetContainingSizer()) sizer->Replace(placeholder, list, true);
  // Keep the tab order the template gave.
  list->MoveAfterInTabOrder(placeholder);
  placeholder->Destroy();
  parent->Layout();
  return list;
}

int CIconListBox::AddString(const std::string& text, int data) { return InsertString(GetCount(), text, data); }

int CIconListBox::InsertString(int index, const std::string& text, int data) {
  if (index < 0 || index > GetCount()) index = GetCount();
  const int selected = GetSelection();
  m_items.insert(m_items.begin() + index, Item{text, data});
  SetItemCount(m_items.size());
  // Keeps the same item selected: with row 2 selected, inserting at 1 moves the selection to 3,
  // inserting at 3 leaves it.
  if (selected != wxNOT_FOUND && selected >= index) SetSelection(selected + 1);
  Refresh();
  return index;
}

bool CIconListBox::DeleteString(int index) {
  if (index < 0 || index >= GetCount()) return false;
  // Read before the count shrinks, so that the shift below starts from the old index.
  const int selected = GetSelection();
  m_items.erase(m_items.begin() + index);
  SetItemCount(m_items.size());
  if (selected == index) SetSelection(wxNOT_FOUND);
  else if (selected > index) SetSelection(selected - 1);
  Refresh();
  return true;
}

void CIconListBox::ResetContent() {
  m_items.clear();
  SetItemCount(0);
  Refresh();
}

std::string CIconListBox::GetText(int index) const {
  return index >= 0 && index < GetCount() ? m_items[static_cast<size_t>(index)].text : std::string();
}

int CIconListBox::GetItemData(int index) const {
  return index >= 0 && index < GetCount() ? m_items[static_cast<size_t>(index)].data : -1;
}

bool CIconListBox::SetItemData(int index, int data) {
  if (index < 0 || index >= GetCount()) return false;
  m_items[static_cast<size_t>(index)].data = data;
  RefreshRow(static_cast<size_t>(index));
  return true;
}

std::vector<std::string> CIconListBox::Texts() const {
  std::vector<std::string> out;
  for (const Item& item : m_items) out.push_back(item.text);
  return out;
}

void CIconListBox::SetImageList(wxImageList* images) {
  m_images = images;
  int width = 0, height = 0;
  // The first image's width stands for all; a null or empty list leaves the width as it was.
  if (images && images->GetImageCount() > 0 && images->GetSize(0, width, height) && width > 0) m_iconWidth = width;
  RefreshAll();
}

void CIconListBox::SetItemHeight(int height) {
  m_itemHeight = height > 0 ? height : 32;
  RefreshAll();
}

int CIconListBox::TextLeft() const {
  // Half the dialog base unit's width past the icon.
  return m_iconWidth + GetCharWidth() / 2;
}

void CIconListBox::RecalcHorizontalExtent() {
  wxClientDC dc(const_cast<CIconListBox*>(this));
  dc.SetFont(GetFont());
  int widest = 0;
  for (const Item& item : m_items) widest = std::max(widest, dc.GetTextExtent(wxString::FromUTF8(item.text)).x);
  // With 32-pixel icons, a character width of 8 and a widest text of 100, this is 32 + 4 + 100 =
  // 136 unless the client area is wider.
  m_extent = std::max(TextLeft() + widest, GetClientSize().x);
}

void CIconListBox::OnDrawItem(wxDC& dc, const wxRect& rect, size_t n) const {
  if (n >= m_items.size()) return;
  const Item& item = m_items[n];
  const bool selected = IsSelected(n);
  wxColour text = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT);
  // Highlight goes before grey, but just while the list has the focus; a selected grey item in an
  // unfocused list stays grey.
  if (selected && HasFocus()) text = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT);
  else if (item.data == kGreyItem) text = wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT);
  dc.SetTextForeground(text);
  dc.SetFont(GetFont());
  const wxString label = wxString::FromUTF8(item.text);
  const int textHeight = dc.GetTextExtent(label).y;
  dc.DrawText(label, rect.x + TextLeft(), rect.y + (rect.height - textHeight) / 2);
  if (m_images && item.data >= 0 && item.data < m_images->GetImageCount())
    m_images->Draw(item.data, dc, rect.x, rect.y, wxIMAGELIST_DRAW_TRANSPARENT);
}
