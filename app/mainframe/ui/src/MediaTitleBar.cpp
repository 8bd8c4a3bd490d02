/*
 * Paints a title strip with a picture and shadowed text, and provides a clickable logo that can
 * open a web address. The title bar keeps only its picture and looks up its text and font at each
 * paint. The logo button reads its tooltip and link once, in the constructor, while its picture
 * arrives separately through LoadLogoPicture; until that succeeds, OnPaint draws nothing.
 */
#include "mainframeui/MediaTitleBar.h"

#include <filesystem>

#include <wx/dcbuffer.h>
#include <wx/image.h>
#include <wx/mstream.h>
#include <wx/settings.h>

#include "appcore/AppResources.h"
#include "appcore/KnownPaths.h"
#include "mainframe/CameraInfoText.h"
#include "platform/AtomicFile.h"
#include "platform/Process.h"
#include "platform/ResourceUi.h"
#include "res/Vmb_Res.h"

namespace {
const wxColour kTextColour(255, 128, 0);
const wxColour kShadowColour(202, 202, 202);
constexpr size_t kOemTextMax = 520;
constexpr UINT kProgramName = res::Vmb_Res::text::AppTitle;
// A logo is a small picture; anything larger is not read.
constexpr uint64_t kMaxLogoBytes = uint64_t{16} << 20;
}  // namespace

CMediaTitleBar::CMediaTitleBar(wxWindow* parent)
    : wxPanel(parent, kTemplate, wxDefaultPosition, wxSize(-1, kHeight), wxBORDER_NONE, "CMediaTitleBar") {
  // wxAutoBufferedPaintDC needs this style. It also keeps the background from being erased before
  // OnPaint fills it, which would flicker.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  m_picture = platform::LoadResourceBitmap(AfxGetResourceHandle(), kPicture);
  Bind(wxEVT_PAINT, &CMediaTitleBar::OnPaint, this);
}

void CMediaTitleBar::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  const wxSize size = GetClientSize();
  dc.SetBackground(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));
  dc.Clear();
  // The picture ends at the right edge.
  if (m_picture.IsOk()) dc.DrawBitmap(m_picture, size.x - m_picture.GetWidth(), 0, true);
  wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
  font.SetPixelSize(wxSize(0, 18));
  font.SetNumericWeight(wxFONTWEIGHT_EXTRABOLD);
  dc.SetFont(font);
  dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
  std::string title = appcore::LoadAppString(kText);
  if (title.empty()) title = appcore::LoadAppString(kProgramName);
  const wxString text = wxString::FromUTF8(title);
  const int top = (size.y - 20) / 2;  // a narrow bar moves the text up
  const int x = 5;
  // The shadow copies go first so that the coloured text lands on top of them. In a bar 30 pixels
  // high, top is 5: the shadows are at (6, 6) and (8, 8) and the text at (5, 5).
  dc.SetTextForeground(kShadowColour);
  dc.DrawText(text, x + 1, std::max(0, top) + 1);
  dc.DrawText(text, x + 3, top + 3);
  dc.SetTextForeground(kTextColour);
  dc.DrawText(text, x, top);
}

CLogoButton::CLogoButton(wxWindow* parent)
    : wxControl(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE, wxDefaultValidator, "CLogoButton") {
  std::string oem;
  if (appcore::GetOemDataFilePath(oem)) {
    m_tip = appcore::GetOemDataString("LOGO", "TIP", "").substr(0, kOemTextMax);
    m_link = appcore::GetOemDataString("LOGO", "URL", "").substr(0, kOemTextMax);
  }
  if (!m_tip.empty()) SetToolTip(wxString::FromUTF8(m_tip));
  Bind(wxEVT_PAINT, &CLogoButton::OnPaint, this);
  Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& e) {
    OpenLink();
    e.Skip();
  });
  SetCursor(wxCursor(wxCURSOR_HAND));
}

// The two fixed names are looked up in the program data folder; another name is used as a path
// just as it stands. Each failure returns before m_picture is touched, so an earlier logo stays.
// On success the control takes the picture's size.
bool CLogoButton::LoadLogoPicture(const std::string& name) {
  std::filesystem::path path = name;
  if (name == "LOGO_BIG.BMP" || name == "LOGO_SMALL.BMP") {
    char folder[MAX_PATH + 1] = {};
    if (!appcore::GetProgramDataFolder(folder, sizeof folder) || !folder[0]) return false;
    path = std::filesystem::path(folder) / name;
  }
  // Read whole, from a regular file only, and no larger than a logo can be.
  std::string bytes;
  std::error_code ec;
  if (!platform::ReadWholeFile(path, bytes, ec, kMaxLogoBytes)) return false;
  // A BMP file header has 14 bytes and the usual info header 40. Testing the size first also keeps
  // the signature check from reading past a short buffer.
  if (bytes.size() < 14 + 40 || bytes[0] != 'B' || bytes[1] != 'M') return false;
  // The stream reads straight from bytes without copying, so bytes has to outlive it.
  wxMemoryInputStream stream(bytes.data(), bytes.size());
  wxImage image;
  if (!image.LoadFile(stream, wxBITMAP_TYPE_BMP) || !image.IsOk()) return false;
  m_picture = wxBitmap(image);
  SetMinSize(m_picture.GetSize());
  SetSize(m_picture.GetSize());
  Refresh();
  return true;
}

bool CLogoButton::OpenLink() const {
  // Only a web address goes to the desktop's opener, as one argument.
  if (!IsOpenableWebLink(m_link)) return false;
  return platform::OpenDocument(m_link) != FALSE;
}

void CLogoButton::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  if (m_picture.IsOk()) dc.DrawBitmap(m_picture, 0, 0, true);
}
