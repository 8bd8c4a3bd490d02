#pragma once
// The toolbar customisation dialog: the buttons a toolbar can have beside
// the ones it has, moved across with Add and Remove, ordered with Move up
// and Move down, Reset to the default arrangement, and the picture size;
// Help (and F1) opens its page of the program's help.

#include <string>
#include <vector>

#include <wx/dialog.h>
#include <wx/vlbox.h>

#include "mainframe/ToolbarLayout.h"

class wxChoice;
class wxButton;

// One row of the button lists: a table position, a separator (-1) or the
// end marker (-2).
struct ToolbarListItem {
  std::string label;
  int number = -1;
};
constexpr int kSeparatorItem = -1;
constexpr int kEndMarkerItem = -2;

class CToolbarButtonList : public wxVListBox {
 public:
  CToolbarButtonList(wxWindow* parent, int id);
  void SetImages(const CToolbarLayout* layout, int side);
  std::vector<ToolbarListItem> m_items;
  void Sync();  // after m_items changed

 private:
  void OnDrawItem(wxDC& dc, const wxRect& rect, size_t n) const override;
  wxCoord OnMeasureItem(size_t) const override;
  const CToolbarLayout* m_layout = nullptr;
  int m_side = 16;
};

class CToolbarCustomizeDlg : public wxDialog {
 public:
  // The window and its controls are built in code: no resource table names them.
  static constexpr UINT kTemplate = 213;
  enum : int {
    kToolbarChoice = 671,
    kSizeChoice = 672,
    kAvailable = 701,
    kCurrent = 702,
    kAdd = 581,
    kRemove = 582,
    kReset = 583,
    kMoveUp = 584,
    kMoveDown = 585,
    kHelp = 586,
  };

  explicit CToolbarCustomizeDlg(wxWindow* parent);
  // The two arrangements (0 browser, 1 viewer), loaded by the owner.
  CToolbarLayout m_layouts[2];
  int m_browserMode = 1;
  // Fills the lists; call after loading the layouts.
  void Start();

  void ChooseToolbar(int toolbar);
  void ChooseSize(int size);
  void Add();
  void Remove();
  void Move(int by);
  void Reset();
  // Applies the lists to the chosen toolbar and saves it.
  void Apply();
  CToolbarButtonList* Available() const { return m_available; }
  CToolbarButtonList* Current() const { return m_current; }
  int ChosenToolbar() const { return m_toolbar; }

 private:
  void FillLists(const std::vector<UINT>& layout);
  void UpdateButtons();
  void SetListImages();
  int m_toolbar = 0;
  int m_size = 1;
  wxChoice* m_toolbarChoice = nullptr;
  wxChoice* m_sizeChoice = nullptr;
  CToolbarButtonList* m_available = nullptr;
  CToolbarButtonList* m_current = nullptr;
  wxButton* m_buttons[5] = {};
};
