#pragma once
// A list whose items are drawn with an icon in front of their text (the card
// monitor's programs at 32 x 32, the transfer wizard's drives at 16 x 16).
// An item's data is the index of its icon in the list's image list (-1:
// none); -2 draws the name grey.

#include <wx/vlbox.h>

#include <string>
#include <vector>

class wxImageList;

class CIconListBox : public wxVListBox {
 public:
  static constexpr int kGreyItem = -2;

  CIconListBox(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size);

  // Takes the place of `placeholder` (in its sizer, with its number), which
  // goes away; null when there is none.
  static CIconListBox* Replace(wxWindow* placeholder);

  int AddString(const std::string& text, int data);
  int InsertString(int index, const std::string& text, int data);
  bool DeleteString(int index);
  void ResetContent();
  int GetCount() const { return static_cast<int>(m_items.size()); }
  std::string GetText(int index) const;
  int GetItemData(int index) const;
  bool SetItemData(int index, int data);
  std::vector<std::string> Texts() const;

  // The list draws from `images` (not owned); the text starts past their width.
  void SetImageList(wxImageList* images);
  wxImageList* GetImageList() const { return m_images; }
  void SetItemHeight(int height);
  // The widest name (with its icon) or the client width, whichever is larger.
  void RecalcHorizontalExtent();
  int GetHorizontalExtent() const { return m_extent; }

 protected:
  void OnDrawItem(wxDC& dc, const wxRect& rect, size_t n) const override;
  wxCoord OnMeasureItem(size_t) const override { return m_itemHeight; }

 private:
  struct Item {
    std::string text;
    int data;
  };
  int TextLeft() const;

  std::vector<Item> m_items;
  wxImageList* m_images = nullptr;
  int m_itemHeight = 32;
  int m_iconWidth = 32;
  int m_extent = 0;
};
