/*
 * Shows a background picture in a small clickable frame and lets the user pick another through the
 * file dialog. SetPath only stores a path; the decoding waits until painting, or another caller,
 * asks Shown for the bitmap, which is then kept for that path. Choose goes through SetPath as
 * well, so a new choice reaches the screen by the same route.
 */
#include "TextureWnd.h"

#include <wx/dcbuffer.h>
#include <wx/image.h>
#include <wx/settings.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "ColorWnd.h"
#include "VmbComm/FileDialogs.h"
#include "albumgen/AlbumTextIds.h"
#include "albumgen/PictureConvert.h"
#include "platform/ResourceLibrary.h"
#include "platform/ResourceUi.h"
#include "res/Albumgen_Res.h"

namespace albumgen {

namespace {

constexpr UINT kBuiltInTexture = 110;
constexpr UINT kTextTextureFilter = res::Albumgen_Res::text::TextureFilter;
constexpr UINT kTextNotATexture = res::Albumgen_Res::text::NotATexture;

}  // namespace

CTextureWnd::CTextureWnd(wxWindow* parent, int id, HINSTANCE resources,
                         std::function<void(unsigned, const std::string&)> message)
    : wxWindow(parent, id, wxDefaultPosition, wxSize(56, 40), wxFULL_REPAINT_ON_RESIZE),
      resources_(resources),
      message_(std::move(message)) {
  // wxAutoBufferedPaintDC in OnPaint requires this background style.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  SetCursor(LoadPickerCursor(resources, kTextureBoxCursor));
  Bind(wxEVT_PAINT, [this](wxPaintEvent&) { OnPaint(); });
  Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent&) { Choose(); });
}

void CTextureWnd::SetPath(const std::string& path, bool redraw) {
  path_ = path;
  if (redraw) Refresh();
}

// The bitmap is remade only when the path differs from the one it was made from, so neither a
// resize nor a changed file under the same path decodes again. The built-in flag is brought up to
// date here too, and until the next call it describes the previous path.
const wxBitmap& CTextureWnd::Shown() {
  if (shownPath_ == path_ && shown_.IsOk()) return shown_;
  shownPath_ = path_;
  shown_ = wxBitmap();
  builtIn_ = false;
  std::error_code ec;
  if (!path_.empty() && std::filesystem::is_regular_file(path_, ec)) {
    std::vector<uint8_t> rgb;
    int w = 0, h = 0;
    const wxSize box = GetClientSize();
    // A side of 0 would switch off the size limit in ReadPreviewPicture and decode the picture at
    // full size, hence the minimum of 1.
    if (ReadPreviewPicture(path_, std::max(box.x, 1), std::max(box.y, 1), rgb, w, h)) {
      wxImage image(w, h, false);
      std::memcpy(image.GetData(), rgb.data(), rgb.size());
      shown_ = wxBitmap(image);
    }
  }
  if (!shown_.IsOk()) {
    shown_ = platform::LoadResourceBitmap(resources_, kBuiltInTexture);
    builtIn_ = true;
  }
  return shown_;
}

void CTextureWnd::OnPaint() {
  wxAutoBufferedPaintDC dc(this);
  const wxSize size = GetClientSize();
  // A sunken frame, then the picture stretched over the inside.
  dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_3DDKSHADOW)));
  dc.DrawLine(0, 0, size.x - 1, 0);
  dc.DrawLine(0, 0, 0, size.y - 1);
  dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_3DHIGHLIGHT)));
  dc.DrawLine(size.x - 1, 0, size.x - 1, size.y);
  dc.DrawLine(0, size.y - 1, size.x, size.y - 1);
  const wxRect inside(1, 1, size.x - 2, size.y - 2);
  if (inside.width <= 0 || inside.height <= 0) return;
  const wxBitmap& picture = Shown();
  if (!picture.IsOk()) {
    dc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_3DFACE)));
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.DrawRectangle(inside);
    return;
  }
  const wxImage stretched = picture.ConvertToImage().Scale(inside.width, inside.height, wxIMAGE_QUALITY_NORMAL);
  dc.DrawBitmap(wxBitmap(stretched), inside.x, inside.y);
}

void CTextureWnd::Choose() {
  char file[MAX_PATH] = {};
  std::strncpy(file, path_.c_str(), sizeof file - 1);
  std::string filter = platform::LoadResourceString(resources_, kTextTextureFilter);
  // The dialog wants its filter parts separated by zeros and the list ended by two.
  // "Pictures|*.jpg" becomes two zero-ended strings, the added zero ending the second and the
  // string's own terminator closing the list.
  for (char& c : filter)
    if (c == '|') c = '\0';
  filter.push_back('\0');
  OPENFILENAME ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.lpstrFilter = filter.c_str();
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
  if (kGetOpenFileName(&ofn)) {
    if (IsTextureFile(file)) {
      SetPath(file, true);
    } else if (message_) {
      message_(kTextNotATexture, file);
    }
  }
  // The event is queued, so the parent handles it after this method has returned; it carries no
  // path, which the parent can get from Path().
  wxCommandEvent changed(wxEVT_BUTTON, GetId());
  changed.SetEventObject(this);
  wxPostEvent(GetParent(), changed);
}

}  // namespace albumgen
