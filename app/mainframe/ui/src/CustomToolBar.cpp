#include "mainframeui/CustomToolBar.h"

#include <algorithm>
#include <map>
#include <memory>

#include <wx/artprov.h>
#include <wx/aui/framemanager.h>
#include <wx/brush.h>
#include <wx/dcmemory.h>
#include <wx/display.h>
#include <wx/frame.h>
#include <wx/graphics.h>
#include <wx/image.h>

#include "appcore/AppResources.h"
#include "appcore/KnownPaths.h"
#include "mainframeui/MediaTitleBar.h"
#include "mainframe/ToolbarIcons.h"
#include "platform/ResourceLibrary.h"
#include "platform/ResourceUi.h"
#include "platform/TextCodec.h"
#include "platform/ui/ThemedButtonImage.h"
#include "platform/ui/WindowSystem.h"

namespace {

// Strips by bitmap number and image side, made once. The large strip is
// the small one drawn larger when the resource library has none.
const wxBitmap& Strip(UINT smallId, UINT largeId, int side) {
  static std::map<std::pair<UINT, int>, wxBitmap> strips;
  const UINT id = side == 16 ? smallId : largeId;
  auto it = strips.find({id, side});
  if (it != strips.end()) return it->second;
  wxBitmap bmp = platform::LoadResourceBitmap(AfxGetResourceHandle(), id);
  if (!bmp.IsOk() && side != 16) {
    bmp = platform::LoadResourceBitmap(AfxGetResourceHandle(), smallId);
    if (bmp.IsOk()) {
      const wxImage img = bmp.ConvertToImage();
      bmp = wxBitmap(img.Scale(img.GetWidth() * side / 16, img.GetHeight() * side / 16, wxIMAGE_QUALITY_BICUBIC));
    }
  }
  return strips.emplace(std::make_pair(id, side), bmp).first->second;
}

}  // namespace

wxBitmap CCustomToolBar::CommandImage(UINT command, int side) {
  const std::optional<ToolbarIconRow> row = FindToolbarIcon(command);
  if (!row) return wxBitmap();
  return platform::ui::ThemedButtonImage(row->icon, row->badge, side);
}

wxBitmap CCustomToolBar::HotImage(const wxBitmap& normal) { return platform::ui::HotButtonImage(normal); }

wxBitmap CCustomToolBar::DisabledImage(const wxBitmap& normal) { return platform::ui::DisabledButtonImage(normal); }

int CCustomToolBar::DesktopWidth() {
  int width = 0;
  for (unsigned i = 0; i < wxDisplay::GetCount(); ++i) {
    const wxRect r = wxDisplay(i).GetGeometry();
    width = std::max(width, r.GetRight() + 1);
  }
  return width;
}

BOOL CCustomToolBar::Create(wxWindow* parent, UINT nID) {
  if (!CToolBar::Create(parent, nID)) return FALSE;
  Bind(wxEVT_LEFT_DOWN, &CCustomToolBar::OnLeftDown, this);
  std::string oem;
  if (appcore::GetOemDataFilePath(oem) &&
      platform::EqualsNoCaseAscii(appcore::GetOemDataString("LOGO", "DISPLAY", "FALSE"), "TRUE")) {
    m_logo = new CLogoButton(this);
    m_logo->LoadLogoPicture("LOGO_SMALL.BMP");
  }
  return TRUE;
}

void CCustomToolBar::LoadLayout(const std::vector<UINT>& hiddenCommands) {
  if (m_browser) {
    m_layoutRecord.LoadBrowser(DesktopWidth());
    for (UINT id : hiddenCommands) m_layoutRecord.RemoveButton(id);
  } else {
    m_layoutRecord.LoadViewer(DesktopWidth());
  }
}

void CCustomToolBar::SetDropDownMenus(std::map<UINT, UINT> menus) {
  m_dropDownMenus = std::move(menus);
  MarkDropDownButtons();
  Realize();
}

void CCustomToolBar::SetDropDownMenuMaker(UINT command, MenuMaker maker) {
  if (maker)
    m_menuMakers[command] = std::move(maker);
  else
    m_menuMakers.erase(command);
  MarkDropDownButtons();
  Realize();
}

void CCustomToolBar::MarkDropDownButtons() {
  for (int i = 0; i < GetCount(); ++i) {
    const UINT id = GetItemID(i);
    if (id == ID_SEPARATOR) continue;
    if (wxAuiToolBarItem* item = FindToolByIndex(i))
      item->SetHasDropDown(m_dropDownMenus.count(id) != 0 || m_menuMakers.count(id) != 0);
  }
}

void CCustomToolBar::OnLeftDown(wxMouseEvent& e) {
  // The first button whose rectangle holds the point.
  for (int i = 0; i < GetCount(); ++i) {
    const UINT id = GetItemID(i);
    if (id == ID_SEPARATOR || !GetToolRect(FindToolByIndex(i)->GetId()).Contains(e.GetPosition())) continue;
    if (TrackDropDown(id)) return;
    break;
  }
  e.Skip();
}

bool CCustomToolBar::TrackDropDown(UINT command) {
  const auto it = m_dropDownMenus.find(command);
  const auto maker = m_menuMakers.find(command);
  const int index = CommandToIndex(command);
  if ((it == m_dropDownMenus.end() && maker == m_menuMakers.end()) || index < 0) return false;
  wxAuiToolBarItem* item = FindToolByIndex(index);
  if (!item) return false;
  // A button left pressed is only released.
  if (m_pressed == command) {
    m_pressed = 0;
    item->SetState(item->GetState() & ~wxAUI_BUTTON_STATE_PRESSED);
    Refresh(false);
    return false;
  }
  std::unique_ptr<wxMenu> menu = it != m_dropDownMenus.end() ? platform::LoadPopupMenu(AfxGetResourceHandle(), it->second, 0)
                                                              : maker->second();
  if (!menu) return false;
  m_pressed = command;
  item->SetState(item->GetState() | wxAUI_BUTTON_STATE_PRESSED);
  Refresh(false);
  platform::ui::PaintNow(this);
  // The frame carries out the chosen command and gives the items their state.
  wxWindow* frame = wxGetTopLevelParent(this);
  const wxRect r = GetToolRect(item->GetId());
  const wxPoint below = ClientToScreen(r.GetBottomLeft());
  // The button's tip goes while its menu is open: the menu belongs below the
  // button, not over the tip (on Wayland a popup opened while another shows
  // is made the child of that one).
  const wxString tip = GetToolTipText();
  UnsetToolTip();
  frame->PopupMenu(menu.get(), frame->ScreenToClient(below));
  m_pressed = 0;
  // The button may have gone with a rebuild made by the chosen command.
  const int after = CommandToIndex(command);
  if (wxAuiToolBarItem* still = after >= 0 ? FindToolByIndex(after) : nullptr) {
    still->SetState(still->GetState() & ~(wxAUI_BUTTON_STATE_PRESSED | wxAUI_BUTTON_STATE_HOVER));
    if (!tip.empty()) SetToolTip(tip);
  }
  Refresh(false);
  return true;
}

std::string CCustomToolBar::ButtonLabel(const CToolbarLayout& layout, int position) {
  if (position < 0 || static_cast<size_t>(position) >= layout.m_buttons.size()) return {};
  std::string label = appcore::LoadAppString(layout.m_labels[static_cast<size_t>(position)]);
  if (label.empty()) {
    const std::string prompt = appcore::LoadAppString(layout.m_buttons[static_cast<size_t>(position)]);
    const size_t nl = prompt.find('\n');
    if (nl != std::string::npos) label = prompt.substr(nl + 1);
  }
  // A command whose texts the resource library lacks shows its picture's label.
  if (label.empty()) {
    if (const auto row = FindToolbarIcon(layout.m_buttons[static_cast<size_t>(position)]))
      label = std::string(row->badge);
  }
  return label;
}

wxBitmap CCustomToolBar::ButtonImage(const CToolbarLayout& layout, int position, int side) {
  if (position < 0 || static_cast<size_t>(position) >= layout.m_buttons.size()) return wxBitmap();
  const UINT id = layout.m_buttons[static_cast<size_t>(position)];
  wxBitmap bmp = CommandImage(id, side);
  if (bmp.IsOk()) return bmp;
  const wxBitmap& strip = Strip(layout.m_bitmaps[0], layout.m_bitmaps[1], side);
  for (const TOOLIMAGEPOS& p : layout.m_imagePositions) {
    if (p.nID != id) continue;
    const wxRect r(p.col * side, p.row * side, side, side);
    if (!strip.IsOk() || r.GetRight() >= strip.GetWidth() || r.GetBottom() >= strip.GetHeight()) break;
    return strip.GetSubBitmap(r);
  }
  return wxBitmap();
}

BOOL CCustomToolBar::RebuildButtons() {
  const ToolbarButtonStyle& style = ToolbarStyleValues();
  const int side = style.largeButtons ? 32 : 16;
  // A picture for every button first; nothing changes when one is missing.
  std::vector<wxBitmap> images;
  std::vector<UINT> ids;
  std::vector<int> indexes;
  for (UINT id : m_layoutRecord.m_layout) {
    const int p = id == 0 ? -1 : m_layoutRecord.TablePosition(id);
    if (p < 0) {
      if (ids.empty() || ids.back() != ID_SEPARATOR) ids.push_back(ID_SEPARATOR);  // no two in a row
      indexes.push_back(-1);
      continue;
    }
    wxBitmap bmp = ButtonImage(m_layoutRecord, p, side);
    if (!bmp.IsOk()) {
      bmp = wxBitmap(side, side);  // a command without a picture keeps its place
    }
    indexes.push_back(static_cast<int>(images.size()));
    images.push_back(bmp);
    ids.push_back(id);
  }
  if (ids.size() != indexes.size()) {
    // Separators were merged: rebuild the image numbers in step.
    indexes.clear();
    int next = 0;
    for (UINT id : ids) indexes.push_back(id == ID_SEPARATOR ? -1 : next++);
  }
  // The strip of this bar's pictures, in button order.
  wxBitmap strip(std::max<int>(1, static_cast<int>(images.size())) * side, side);
  {
    wxMemoryDC dc(strip);
    dc.SetBackground(wxBrush(GetBackgroundColour()));
    dc.Clear();
    for (size_t i = 0; i < images.size(); ++i) dc.DrawBitmap(images[i], static_cast<int>(i) * side, 0, true);
  }
  SetBitmapStrip(strip, SIZE{side, side});
  SetToolBitmapSize(wxSize(side, side));
  SetButtons(ids, indexes, AfxGetResourceHandle());
  const long flags = GetWindowStyleFlag();
  SetWindowStyleFlag(style.textButtons ? (flags | wxAUI_TB_TEXT) : (flags & ~wxAUI_TB_TEXT));
  size_t image = 0;
  for (int i = 0; i < GetCount(); ++i) {
    const UINT id = GetItemID(i);
    if (id == ID_SEPARATOR) continue;
    const std::string name = ButtonLabel(m_layoutRecord, m_layoutRecord.TablePosition(id));
    SetButtonText(i, style.textButtons ? name.c_str() : "");
    wxAuiToolBarItem* item = FindToolByIndex(i);
    if (!item) continue;
    // The picture keeps its transparency; the hot and disabled pictures are
    // made from it.
    if (image < images.size()) {
      const wxBitmap& bmp = images[image++];
      item->SetBitmap(bmp);
      item->SetHoverBitmap(HotImage(bmp));
      item->SetDisabledBitmap(DisabledImage(bmp));
    }
    // A command without a tip of its own is named by its label.
    if (item->GetShortHelp().empty()) item->SetShortHelp(wxString::FromUTF8(name));
  }
  MarkDropDownButtons();
  if (m_logo && !m_logo->Picture().IsOk()) m_logo->Hide();
  if (m_logo && m_logo->Picture().IsOk()) {
    AddStretchSpacer();
    AddControl(m_logo);
  }
  Realize();
  return TRUE;
}
