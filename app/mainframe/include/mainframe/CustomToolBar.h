#pragma once
// The browser and viewer toolbars: the buttons of the user's arrangement
// (CToolbarLayout) with small or large pictures, text under them when
// chosen, and the logo button at the right end when the product data file
// asks for it.

#include <vector>

#include "mainframe/ToolbarLayout.h"
#include "platform/uiframe/ToolBar.h"

class CLogoButton;

class CCustomToolBar : public CToolBar {
 public:
  explicit CCustomToolBar(bool browser) : m_browser(browser) {}
  BOOL Create(wxWindow* parent, UINT nID);
  // Loads the arrangement and takes the hidden commands out of it.
  void LoadLayout(const std::vector<UINT>& hiddenCommands);
  // Sets the buttons from the arrangement and the style values.
  BOOL RebuildButtons();
  CToolbarLayout& GetLayout() { return m_layoutRecord; }
  bool IsBrowser() const { return m_browser; }
  CLogoButton* GetLogoButton() const { return m_logo; }
  // The label of a table position: its own text, else the command's short
  // name, else the short label of its picture.
  static std::string ButtonLabel(const CToolbarLayout& layout, int position);
  // The picture of a table position at an image size (cut from the strip).
  static wxBitmap ButtonImage(const CToolbarLayout& layout, int position, int side);
  // A command's picture: the desktop theme's icon of its row in the icon
  // table, else the row's label on a plain face; invalid without a row.
  static wxBitmap CommandImage(UINT command, int side);
  // The picture under the mouse and the picture of a disabled button.
  static wxBitmap HotImage(const wxBitmap& normal);
  static wxBitmap DisabledImage(const wxBitmap& normal);
  static int DesktopWidth();

 private:
  bool m_browser;
  CToolbarLayout m_layoutRecord;
  CLogoButton* m_logo = nullptr;
};
