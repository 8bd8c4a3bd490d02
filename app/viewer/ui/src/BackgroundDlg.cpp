/*
 * Lets the user choose the viewer's background: a plain colour, a picture or a recoloured picture.
 * The state of the choice is held in m_choice: the handlers change it, then call EnableControls
 * and Refresh, and PaintTile draws from nothing but that state. ChooseViewerBackground runs the
 * dialog modally and writes the result back to the caller's setting after OK.
 */
#include "res/Vmb_Res.h"
#include "viewerui/BackgroundDlg.h"

#include <filesystem>

#include <wx/dcclient.h>

#include "appcommon/AppText.h"
#include "appcore/KnownPaths.h"
#include "k32File/k32File.h"
#include "platform/ui/Colors.h"
#include "platform/ui/DibImage.h"
#include "platform/ui/MessageBox.h"
#include "colorwell/ColorWnd.h"

namespace {

using Choice = viewer::CBackgroundChoice;

constexpr UINT kTextureFolderText = res::Vmb_Res::text::Textures;
constexpr UINT kUnreadablePictureText = res::Vmb_Res::text::UnknownFormat;
constexpr const char* kDefaultTextureFolder = "textures";

const COLORREF kEmptyTile = RGB(0xD8, 0xD8, 0xD8);
const COLORREF kSelectedFrame = RGB(0xFF, 0, 0);

// The tiles that answer a click. The preview is painted by the same code but is not one of them,
// so it gets no click handler.
bool IsTile(int control) {
  return (control >= Choice::kFirstTile && control < Choice::kFirstTile + Choice::kTilesShown) ||
         control == Choice::kOwnTileControl;
}

void FillRect(wxDC& dc, const wxRect& r, COLORREF c) {
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(platform::ui::ToWxColour(c)));
  dc.DrawRectangle(r);
}

void DrawFrame(wxDC& dc, const wxRect& r, COLORREF topLeft, COLORREF bottomRight) {
  dc.SetPen(wxPen(platform::ui::ToWxColour(topLeft)));
  dc.DrawLine(r.GetLeft(), r.GetBottom(), r.GetLeft(), r.GetTop());
  dc.DrawLine(r.GetLeft(), r.GetTop(), r.GetRight(), r.GetTop());
  dc.SetPen(wxPen(platform::ui::ToWxColour(bottomRight)));
  dc.DrawLine(r.GetRight(), r.GetTop(), r.GetRight(), r.GetBottom());
  // A wxDC line leaves out its end point, so this one runs to one pixel left of the rectangle;
  // otherwise the bottom left corner would keep the first colour.
  dc.DrawLine(r.GetRight(), r.GetBottom(), r.GetLeft() - 1, r.GetBottom());
}

}  // namespace

std::string ViewerTextureFolder() {
  std::string name = appcommon::LoadAppText(kTextureFolderText);
  // With an empty name the path below would be the program folder itself.
  if (name.empty()) name = kDefaultTextureFolder;
  // Joined as it is, so the program folder has to end in its own separator.
  return appcore::GetProgramFolder() + name;
}

CBackgroundDlg::CBackgroundDlg(const appcore::CBackgroundSetting& setting, std::string textureFolder,
                               wxWindow* parent)
    : CDialog(kTemplate, parent), m_setting(setting), m_textureFolder(std::move(textureFolder)) {
  OnControl(Choice::kModeColour, BN_CLICKED, [this] { OnMode(viewer::kBackColour); });
  OnControl(Choice::kModePicture, BN_CLICKED, [this] { OnMode(viewer::kBackPicture); });
  OnControl(Choice::kModeRecoloured, BN_CLICKED, [this] { OnMode(viewer::kBackRecoloured); });
  OnControl(Choice::kBrowse, BN_CLICKED, [this] { OnBrowse(); });
  OnControl(Choice::kScrollUp, BN_CLICKED, [this] {
    m_choice.ScrollUp();
    EnableControls();
    Refresh();
  });
  OnControl(Choice::kScrollDown, BN_CLICKED, [this] {
    m_choice.ScrollDown();
    EnableControls();
    Refresh();
  });
}

BOOL CBackgroundDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  m_well = new CColorWnd;
  // A well that could not be attached is deleted and m_well stays null, which the later uses check
  // for.
  if (!m_well->SubclassDlgItem(Choice::kColourWell, this)) {
    delete m_well;
    m_well = nullptr;
  }
  // Has to come before the colour and the mode are read below, since both come out of m_choice.
  m_choice.Start(m_setting, m_textureFolder, viewer::ReadPictureDib);
  if (m_well) m_well->SetColor(m_choice.Colour(), TRUE);
  // Relies on the tile ids and the preview lying in one run; an id in between that has no control
  // is skipped.
  for (int control = Choice::kFirstTile; control <= Choice::kPreview; ++control) {
    wxWindow* tile = GetDlgItem(control);
    if (!tile) continue;
    // The handler paints the whole area itself, so the toolkit must not erase it first.
    tile->SetBackgroundStyle(wxBG_STYLE_PAINT);
    tile->Bind(wxEVT_PAINT, [this, tile, control](wxPaintEvent&) { PaintTile(tile, control); });
    if (IsTile(control)) tile->Bind(wxEVT_LEFT_DOWN, [this, control](wxMouseEvent&) { OnTileClick(control); });
  }
  const int mode = m_choice.Mode();
  // The radio ids follow the mode numbers: mode 0 checks kModeColour, mode 1 the id after it.
  CheckRadioButton(Choice::kModeColour, Choice::kModeRecoloured, Choice::kModeColour + mode);
  // Applied directly, without counting on the check mark above to send a click.
  OnMode(mode);
  Fit();
  return TRUE;
}

void CBackgroundDlg::OnMode(int mode) {
  m_choice.SetMode(mode);
  EnableControls();
  Refresh();
}

void CBackgroundDlg::EnableControls() {
  // The three mode buttons are not in the list, so a mode that greys the rest can still be left.
  static constexpr int kControls[] = {Choice::kColourLabel, Choice::kColourWell, Choice::kPictureLabel,
                                      Choice::kPictureLabel2, Choice::kBrowse, Choice::kOwnTileControl,
                                      Choice::kScrollUp, Choice::kScrollDown, Choice::kOk};
  for (int id : kControls) EnableDlgItem(id, m_choice.IsEnabled(id) ? TRUE : FALSE);
  for (int k = 0; k < Choice::kTilesShown; ++k)
    EnableDlgItem(Choice::kFirstTile + k, m_choice.IsEnabled(Choice::kFirstTile + k) ? TRUE : FALSE);
}

void CBackgroundDlg::OnTileClick(int control) {
  // False means that the click changed nothing, so there is nothing to repaint.
  if (!m_choice.ClickTile(control)) return;
  Refresh();
  EnableControls();
}

void CBackgroundDlg::OnBrowse() {
  const std::string folder = appcore::GetProgramFolder();
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec)) return;
  char chosen[MAX_PATH] = {};
  if (!k32FileShowOpenDlg(GetSafeHwnd(), folder.c_str(), 0, chosen, sizeof chosen, 0)) return;
  viewer::Dib dib;
  // The picture is read before m_choice is touched: a file that cannot be read leaves the earlier
  // choice as it was.
  if (!viewer::ReadPictureDib(chosen, &dib)) {
    ::MessageBox(GetSafeHwnd(), appcommon::LoadAppText(kUnreadablePictureText).c_str(), nullptr,
                 MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  m_choice.UseOwnPicture(chosen, std::move(dib));
  EnableControls();
  Refresh();
}

LRESULT CBackgroundDlg::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  // The well reports through WM_COMMAND, with its id in the low word and the notification in the
  // high word.
  if (msg == WM_COMMAND && LOWORD(wParam) == Choice::kColourWell && HIWORD(wParam) == CColorWnd::kColorChanged) {
    if (m_well) m_choice.SetColour(m_well->GetColor());
    EnableControls();
    Refresh();
    return 0;
  }
  return CDialog::WindowProc(msg, wParam, lParam);
}

void CBackgroundDlg::PaintTile(wxWindow* tile, int control) {
  wxPaintDC dc(tile);
  const wxRect all(tile->GetClientSize());
  if (control == Choice::kPreview) {
    if (m_choice.Mode() == viewer::kBackColour) {
      FillRect(dc, all, m_choice.Colour());
    } else if (m_choice.Result().empty() || !platform::ui::DrawDib(dc, all, m_choice.Result())) {
      FillRect(dc, all, kEmptyTile);
    }
    DrawFrame(dc, all, GetSysColor(COLOR_3DDKSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
    return;
  }
  const viewer::Dib* picture = control == Choice::kOwnTileControl
                                   ? (m_choice.OwnPicture().empty() ? nullptr : &m_choice.OwnPicture())
                                   : m_choice.TileTexture(control - Choice::kFirstTile);
  wxRect inner = all;
  // Keeps one pixel on each side for the frame: a tile of 50 by 50 draws its picture in 48 by 48.
  inner.Deflate(1);
  if (!picture || !platform::ui::DrawDib(dc, inner, *picture)) FillRect(dc, inner, kEmptyTile);
  DrawFrame(dc, all, GetSysColor(COLOR_3DDKSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
  // Drawn last, over the edge just made. In colour mode no tile counts, so the mark is left out
  // although a tile may still be selected.
  if (m_choice.SelectedControl() == control && m_choice.Mode() != viewer::kBackColour) {
    dc.SetPen(wxPen(platform::ui::ToWxColour(kSelectedFrame)));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(all);
  }
}

void CBackgroundDlg::OnOK() {
  // The same test that greys the button, repeated for an OK that comes by another way, such as the
  // Enter key.
  if (!m_choice.IsEnabled(Choice::kOk)) return;
  EndDialog(IDOK);
}

// On cancel it returns false and leaves both setting and picture untouched; picture may be null.
bool ChooseViewerBackground(wxWindow* owner, appcore::CBackgroundSetting& setting, viewer::Dib* picture) {
  CBackgroundDlg dlg(setting, ViewerTextureFolder(), owner);
  if (dlg.DoModal() != IDOK) return false;
  dlg.ApplyTo(setting);
  // Reads the mode that ApplyTo has just written. The picture is copied out because dlg goes at
  // the end of this function.
  if (picture) *picture = setting.m_mode == viewer::kBackColour ? viewer::Dib{} : dlg.Choice().Result();
  return true;
}
