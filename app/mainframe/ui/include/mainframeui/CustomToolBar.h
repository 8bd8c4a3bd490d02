#pragma once
// The browser and viewer toolbars: the buttons of the user's arrangement
// (CToolbarLayout) with small or large pictures, text under them when
// chosen, menus that some buttons drop down, and the logo button at the
// right end when the product data file asks for it.

#include <functional>
#include <map>
#include <memory>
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
  // The buttons that drop a menu of the resource library down (command id ->
  // menu number; the menu's first submenu is shown). A click anywhere on
  // such a button shows its menu below it, for the frame to carry out.
  void SetDropDownMenus(std::map<UINT, UINT> menus);
  const std::map<UINT, UINT>& GetDropDownMenus() const { return m_dropDownMenus; }
  // A button whose drop-down menu is made when it is shown (a menu built at
  // run time); a null maker takes the menu away. Kept over SetDropDownMenus.
  using MenuMaker = std::function<std::unique_ptr<wxMenu>()>;
  void SetDropDownMenuMaker(UINT command, MenuMaker maker);
  // Shows the drop-down menu of a button: false when it has none (or the
  // click only released a button left pressed).
  bool TrackDropDown(UINT command);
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
  void MarkDropDownButtons();
  void OnLeftDown(wxMouseEvent& e);
  CLogoButton* m_logo = nullptr;
  std::map<UINT, UINT> m_dropDownMenus;
  std::map<UINT, MenuMaker> m_menuMakers;
  UINT m_pressed = 0;  // the drop-down button held down while its menu shows
};
