/*
 * Lets the user stamp pictures one after another: a preview window shows the picture with a
 * movable stamp, while the dialog owns the controls, the settings and the picture's DIB. Control
 * changes run Apply, which gathers a StampStyle and hands it to the preview; the preview renders
 * the text at picture size and reports resizing, committing and removing through callbacks. Commit
 * burns that rendered block into the DIB at the preview's picture coordinates, and WritePicture
 * commits and then saves. LoadCurrent must follow a change of the index, as it refills picture,
 * preview and buttons.
 */
#include "res/Stamper_Res.h"
#include "stamper/StampDlg.h"

#include <wx/bmpbuttn.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/dcbuffer.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/settings.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <functional>

#include "VmbComm/FileDialogs.h"
#include "platform/HelpFile.h"
#include "platform/Modules.h"
#include "platform/ResourceLibrary.h"
#include "platform/ResourceUi.h"
#include "platform/ui/DibImage.h"
#include "platform/ui/MessageBox.h"
#include "platform/TextCodec.h"
#include "stamper/StampBox.h"
#include "fontface/FontFaceCombo.h"
#include "stamper/StampCursors.h"
#include "colorwell/ColorWnd.h"

namespace stamper {

namespace {

constexpr UINT kTemplate = res::Stamper_Res::dialog::StampDialog;
// The numbers 6000 to 6003 belong to the buttons that MakeToolbar creates and double as the
// commands of CStampPreview::Zoom.
constexpr int kPreview = res::Stamper_Res::StampDialog::Preview, kText = res::Stamper_Res::StampDialog::TextEdit,
              kDate = res::Stamper_Res::StampDialog::Date, kTime = res::Stamper_Res::StampDialog::Time,
              kFace = res::Stamper_Res::StampDialog::Face, kSize = res::Stamper_Res::StampDialog::Size,
              kBold = res::Stamper_Res::StampDialog::Bold, kItalic = res::Stamper_Res::StampDialog::Italic,
              kUnderline = res::Stamper_Res::StampDialog::Underline,
              kBackground = res::Stamper_Res::StampDialog::Background,
              kTextColour = res::Stamper_Res::StampDialog::TextColour,
              kBackColour = res::Stamper_Res::StampDialog::BackColour,
              kConfirm = res::Stamper_Res::StampDialog::Confirm, kAdd = res::Stamper_Res::StampDialog::Add,
              kRemove = res::Stamper_Res::StampDialog::Remove, kSave = res::Stamper_Res::StampDialog::Save,
              kSaveAs = res::Stamper_Res::StampDialog::SaveAs, kPrevious = res::Stamper_Res::StampDialog::Previous,
              kNext = res::Stamper_Res::StampDialog::Next, kHelp = res::Stamper_Res::StampDialog::HelpButton,
              kToolbarFrame = res::Stamper_Res::StampDialog::ToolbarFrame, kZoomIn = 6000, kZoomOut = 6001,
              kActual = 6002, kFit = 6003;
// kTextPresetBase is one below the first ready-made text, so that adding the mode gives the text's
// number: mode 1 is HappyBirthday. The ready-made texts must therefore stay consecutive and in
// mode order.
constexpr UINT kTextPresetBase = res::Stamper_Res::text::HappyBirthday - 1, kTextKeep = res::Stamper_Res::text::Keep, kTextKeepCaption = res::Stamper_Res::text::KeepCaption, kTextNoFit = res::Stamper_Res::text::NoFit,
               kTextNoFitCaption = res::Stamper_Res::text::NoFitCaption, kTitleText = res::Stamper_Res::text::TextStamp, kTitlePreset = res::Stamper_Res::text::ReadyMadeStamp, kTextNotOpened = res::Stamper_Res::text::NotOpened,
               kTextNotRead = res::Stamper_Res::text::NotRead, kTextNotConverted = res::Stamper_Res::text::NotConverted, kTextNotWritten = res::Stamper_Res::text::NotWritten, kTextFilter = res::Stamper_Res::text::Filter,
               kTextSizeCaption = res::Stamper_Res::text::SizeCaption, kTextSize = res::Stamper_Res::text::EnterSize, kTextRefused = res::Stamper_Res::text::Refused, kTextOverwrite = res::Stamper_Res::text::Overwrite,
               kTextOverwriteCaption = res::Stamper_Res::text::OverwriteCaption;

HINSTANCE Resources() {
  // Loaded once per process; a failed load is remembered too and not tried again.
  static HINSTANCE lib = LoadResourceLibrary("Stamper_Res");
  return lib;
}

std::string Format(const std::string& format, const std::string& arg) {
  // Fills just the first "%s" and leaves a text without one as it is. Repeated calls fill one
  // placeholder after another, which SaveAs relies on.
  const size_t at = format.find("%s");
  return at == std::string::npos ? format : format.substr(0, at) + arg + format.substr(at + 2);
}

std::string Today(const char* format) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[64];
  // strftime answers the length written, or 0 when the result does not fit, which gives an empty
  // string.
  return std::string(text, std::strftime(text, sizeof text, format, &local));
}

constexpr UINT kHelpTopic = 8000;
constexpr UINT kToolImages = 165;
constexpr UINT kTextZoomInTip = res::Stamper_Res::text::ZoomInTip;
constexpr UINT kTextUnsaved = res::Stamper_Res::text::Unsaved;
constexpr int kToolImageSide = 16;

// The stamp help lies beside this library.
void ShowStampHelp() {
  // The address of this very function tells which module it was loaded from, and so the folder to
  // look in.
  const auto module = platform::ModulePathOfAddress(reinterpret_cast<const void*>(&ShowStampHelp));
  if (!module.empty()) platform::ShowHelpFile(module.parent_path(), "Stamper.hlp >d", kHelpTopic);
}

// A COLORREF holds red in its lowest byte: 255 becomes {255, 0, 0}, and 0xFF0000 is blue.
// ToColorRef is the exact reverse.
Rgb FromColorRef(uint32_t c) { return {uint8_t(c & 0xFF), uint8_t((c >> 8) & 0xFF), uint8_t((c >> 16) & 0xFF)}; }
uint32_t ToColorRef(Rgb c) { return uint32_t(c.r) | (uint32_t(c.g) << 8) | (uint32_t(c.b) << 16); }

}  // namespace

std::string StamperText(UINT id) {
  // Without the resource library the texts are empty; Apply tests for that and falls back to a
  // text of its own.
  HINSTANCE lib = Resources();
  return lib ? platform::LoadResourceString(lib, id) : std::string();
}

// The picture at a zoom, the stamp over it, placed by a click and moved by
// dragging; the box stays inside the picture.
class CStampPreview : public wxWindow {
 public:
  explicit CStampPreview(wxWindow* parent) : wxWindow(parent, wxID_ANY, wxDefaultPosition, parent->GetClientSize()) {
    // wxAutoBufferedPaintDC in OnPaint needs this style; it also stops the separate background
    // erase that would flicker.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CStampPreview::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &CStampPreview::OnLeftDown, this);
    // Ends whichever drag was running. EndResize resets m_handle itself, so it must run before
    // UpdateCursor, which would otherwise keep showing the resize arrow.
    Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& e) {
      if (HasCapture()) ReleaseMouse();
      m_dragging = false;
      m_panning = false;
      if (m_handle >= 0) EndResize();
      UpdateCursor(e.GetPosition());
    });
    // The toolkit demands this handler from a window that captures the mouse. A resize under way
    // is dropped, as EndResize is not called; a move keeps the place it has reached.
    Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) {
      m_dragging = m_panning = false;
      m_handle = -1;
      Refresh();
    });
    Bind(wxEVT_MOTION, &CStampPreview::OnMotion, this);
    // The stamp's own menu: burn it into the picture, or remove it.
    Bind(wxEVT_RIGHT_UP, [this](wxMouseEvent& e) {
      if (!m_hasStamp || !StampRect().Contains(e.GetPosition())) return;
      wxMenu menu;
      menu.Append(kMenuCommit, "&Commit Stamp");
      menu.Append(kMenuRemove, "&Remove Stamp");
      // Waits until the menu closes, so the callbacks run with the menu gone; dismissing it
      // matches neither number.
      const int chosen = GetPopupMenuSelectionFromUser(menu, e.GetPosition());
      if (chosen == kMenuCommit && m_onCommit) m_onCommit();
      if (chosen == kMenuRemove && m_onRemove) m_onRemove();
    });
    Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
      Place();
      e.Skip();
    });
    // The preview fills its parent and follows the parent's size here by itself.
    parent->Bind(wxEVT_SIZE, [this, parent](wxSizeEvent& e) {
      SetSize(parent->GetClientSize());
      e.Skip();
    });
  }

  // For a different picture: a stamp still shown is dropped without being burnt, and the zoom
  // starts afresh.
  void SetPicture(const std::vector<uint8_t>& dib) {
    m_image = platform::ui::DibToImage(dib);
    m_hasStamp = false;
    m_placing = false;
    Fit();
  }
  // For the same picture after its pixels changed: the zoom stays, and so does the place it was
  // dragged to.
  void PictureChanged(const std::vector<uint8_t>& dib) {
    m_image = platform::ui::DibToImage(dib);
    Rescale();
  }
  // RenderStamp may answer by asking for a smaller size through m_onNewSize; that request comes
  // back here as a second call with the new style.
  void SetStyle(const StampStyle& style) {
    m_style = style;
    RenderStamp();
  }
  // Hides a stamp that is already placed without burning it, so a caller that wants to keep it has
  // to commit first.
  void StartPlacing() {
    m_placing = true;
    m_hasStamp = false;
    // Before the dialog is on the screen the pointer is nowhere in it (and
    // the toolkit cannot place a window not shown): the first move over
    // the picture sets the cursor then.
    UpdateCursor(IsShownOnScreen() ? ScreenToClient(wxGetMousePosition()) : wxPoint(-1, -1));
    Refresh();
  }
  void Remove() {
    m_hasStamp = false;
    m_placing = false;
    SetCursor(wxNullCursor);
    Refresh();
  }
  void OnRemove(std::function<void()> fn) { m_onRemove = std::move(fn); }
  void OnCommit(std::function<void()> fn) { m_onCommit = std::move(fn); }
  // Told a new character height (a resized box, a text too wide).
  void OnNewSize(std::function<void(int)> fn) { m_onNewSize = std::move(fn); }
  bool HasStamp() const { return m_hasStamp; }
  wxRect StampBox() const { return m_hasStamp ? StampRect() : wxRect(); }
  bool Placing() const { return m_placing; }
  int StampX() const { return m_x; }
  int StampY() const { return m_y; }
  const TextBlock& Block() const { return m_block; }
  Rgb DrawnTextColor() const { return m_drawnText; }
  double Zoom() const { return m_zoom; }
  // The shown picture exceeds the window and can be dragged.
  bool Scrollable() const {
    const wxSize client = GetClientSize();
    return m_shown.IsOk() && (m_shown.GetWidth() > client.x || m_shown.GetHeight() > client.y);
  }

  // Places the stamp with its top-left corner at picture pixel (x, y), kept
  // inside the picture; false when it cannot fit.
  bool PlaceAt(int x, int y) {
    // Only the height is tested against the picture, because the block was rendered with the
    // picture's width as its limit.
    if (!m_image.IsOk() || m_block.width <= 0 || m_block.height > m_image.GetHeight()) return false;
    Box box{x, y, x + m_block.width, y + m_block.height};
    // Passing the block's size makes the clamp shift the box instead of shrinking it: a block 100
    // wide at x 350 in a picture of 400 lands at 300.
    ClampBox(box, Box{0, 0, m_image.GetWidth(), m_image.GetHeight()}, m_block.width, m_block.height);
    m_x = box.left;
    m_y = box.top;
    m_hasStamp = true;
    m_placing = false;
    SetCursor(wxNullCursor);
    Refresh();
    return true;
  }

  void Zoom(int command) {
    if (!m_image.IsOk()) return;
    double zoom = m_zoom;
    if (command == kZoomIn) zoom *= kZoomInStep;
    if (command == kZoomOut) zoom *= kZoomOutStep;
    if (command == kActual) zoom = 1.0;
    if (command == kFit) {
      Fit();
      return;
    }
    // A refused step changes nothing. A 1000 x 500 picture goes from 1.0 to 1.5, but the next step
    // would be 2250 wide, over the limit of 2048. Fit has returned before this test and is not
    // bound by the limits.
    if (!ZoomAllowed(m_image.GetWidth(), m_image.GetHeight(), zoom)) return;
    m_zoom = zoom;
    CentreFor(zoom);
    Rescale();
  }

 private:
  void Fit() {
    if (!m_image.IsOk()) return;
    const wxSize client = GetClientSize();
    // Shrinks until both sides fit but never enlarges: 2000 x 1000 in a window of 500 x 400 gives
    // the smaller of 0.25 and 0.4. A client area of zero counts as one pixel, so the zoom stays
    // above zero.
    m_zoom = std::min(1.0, std::min(double(std::max(1, client.x)) / m_image.GetWidth(),
                                    double(std::max(1, client.y)) / m_image.GetHeight()));
    CentreFor(m_zoom);
    Rescale();
  }
  // After a zoom the picture sits in the middle of the window, also when it
  // is larger than the window (the drag then starts from there).
  void CentreFor(double zoom) {
    const wxSize client = GetClientSize();
    // A picture shown 1000 wide in a window of 400 gets the origin -300, so equal parts are hidden
    // on both sides.
    m_origin = wxPoint((client.x - int(std::lround(m_image.GetWidth() * zoom))) / 2,
                       (client.y - int(std::lround(m_image.GetHeight() * zoom))) / 2);
  }
  // Scales anew from the untouched m_image, so repeated zooming does not add up losses. The
  // stamp's bitmap depends on the zoom as well and is rebuilt along with it.
  void Rescale() {
    if (!m_image.IsOk()) return;
    const int w = std::max(1, int(std::lround(m_image.GetWidth() * m_zoom)));
    const int h = std::max(1, int(std::lround(m_image.GetHeight() * m_zoom)));
    m_shown = wxBitmap(m_image.Scale(w, h, wxIMAGE_QUALITY_BILINEAR));
    RenderStamp();
    Place();
  }
  // A picture smaller than the window sits in its middle; a larger one
  // keeps where it was dragged to, with no gap at either edge.
  void Place() {
    if (!m_shown.IsOk()) return;
    const wxSize client = GetClientSize();
    // For a window of 400 and a picture shown 1000 wide, the origin may run from -600 (right edge
    // flush) to 0 (left edge flush).
    auto along = [](int origin, int window, int shown) {
      return shown <= window ? (window - shown) / 2 : std::clamp(origin, window - shown, 0);
    };
    m_origin = wxPoint(along(m_origin.x, client.x, m_shown.GetWidth()), along(m_origin.y, client.y, m_shown.GetHeight()));
    Refresh();
  }
  // The pointer for where the mouse is: the placing pointer over the
  // picture while a stamp waits to be placed, the handles' arrows and the
  // move arrows over a shown stamp, the hand over a picture that can be
  // dragged.
  void UpdateCursor(const wxPoint& p) {
    const wxRect picture(m_origin, m_shown.IsOk() ? m_shown.GetSize() : wxSize());
    if (m_panning) {
      SetCursor(GetStampCursor(StampCursor::Grab));
      return;
    }
    if (m_placing && !m_hasStamp) {
      SetCursor(picture.Contains(p) && !m_style.text.empty() ? GetStampCursor(StampCursor::Place) : wxNullCursor);
      return;
    }
    if (m_hasStamp) {
      // Indexed by the handle numbers 0 to 7, the same order that HandleRect uses.
      static constexpr wxStockCursor kHandleCursors[8] = {wxCURSOR_SIZENWSE, wxCURSOR_SIZENESW, wxCURSOR_SIZENWSE,
                                                          wxCURSOR_SIZENESW, wxCURSOR_SIZENS,   wxCURSOR_SIZEWE,
                                                          wxCURSOR_SIZENS,   wxCURSOR_SIZEWE};
      // During a resize the handle being dragged counts, even when the mouse has run ahead of its
      // small square.
      const int handle = m_handle >= 0 ? m_handle : HitHandle(p);
      if (handle >= 0) {
        SetCursor(wxCursor(kHandleCursors[handle]));
        return;
      }
      if (m_dragging || StampRect().Contains(p)) {
        SetCursor(wxCursor(wxCURSOR_SIZING));
        return;
      }
    }
    SetCursor(Scrollable() && picture.Contains(p) ? GetStampCursor(StampCursor::Grab) : wxNullCursor);
  }
  void RenderStamp() {
    if (!m_image.IsOk()) return;
    // A text wider than the picture takes a smaller font until it fits.
    if (m_onNewSize && m_style.size > kStampMinSize && MeasureStampWidth(m_style) > m_image.GetWidth()) {
      StampStyle smaller = m_style;
      while (smaller.size > kStampMinSize && MeasureStampWidth(smaller) > m_image.GetWidth())
        smaller.size = std::max(kStampMinSize, smaller.size * 9 / 10);
      m_onNewSize(smaller.size);
      return;
    }
    m_block = RenderStampText(m_style, m_image.GetWidth(), m_drawnText);
    if (m_block.width <= 0) {
      // Nothing was rendered, so the old bitmap is dropped; StampRect is then empty and nothing is
      // painted.
      m_stampShown = wxBitmap();
      return;
    }
    wxImage text(m_block.width, m_block.height);
    std::copy(m_block.rgb.begin(), m_block.rgb.end(), text.GetData());
    // Applies the same threshold and the same drawn colour as BurnTextBlock, so that the preview
    // shows the pixels that will be burnt. The two tests must be changed together.
    if (m_style.transparent) {
      text.InitAlpha();
      for (int y = 0; y < m_block.height; ++y)
        for (int x = 0; x < m_block.width; ++x) {
          const Rgb c = m_block.At(x, y);
          const bool on = std::abs(c.r - m_drawnText.r) < kTransparentThreshold &&
                          std::abs(c.g - m_drawnText.g) < kTransparentThreshold &&
                          std::abs(c.b - m_drawnText.b) < kTransparentThreshold;
          text.SetAlpha(x, y, on ? 255 : 0);
        }
    }
    const int w = std::max(1, int(std::lround(m_block.width * m_zoom)));
    const int h = std::max(1, int(std::lround(m_block.height * m_zoom)));
    m_stampShown = wxBitmap(text.Scale(w, h, wxIMAGE_QUALITY_BILINEAR));
    // A block of a new size may reach past the picture's edge, so the stamp is placed again at its
    // old corner.
    if (m_hasStamp) PlaceAt(m_x, m_y);
    Refresh();
  }
  // Converts from picture to window pixels: with the origin at 10 and zoom 0.5, a stamp at x 100
  // is drawn at 60. Painting, hit tests and the handles all start from this rectangle.
  wxRect StampRect() const {
    if (!m_stampShown.IsOk()) return wxRect();
    return wxRect(m_origin.x + int(std::lround(m_x * m_zoom)), m_origin.y + int(std::lround(m_y * m_zoom)),
                  m_stampShown.GetWidth(), m_stampShown.GetHeight());
  }
  void OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));
    dc.Clear();
    if (m_shown.IsOk()) dc.DrawBitmap(m_shown, m_origin);
    if (m_hasStamp && m_stampShown.IsOk()) {
      wxRect r = StampRect();
      dc.DrawBitmap(m_stampShown, r.GetTopLeft(), true);
      dc.SetBrush(*wxTRANSPARENT_BRUSH);
      dc.SetPen(wxPen(*wxBLACK, 1, wxPENSTYLE_DOT));
      dc.DrawRectangle(r.Inflate(1));
      dc.SetPen(*wxWHITE_PEN);
      dc.SetBrush(*wxBLACK_BRUSH);
      for (int h = 0; h < 8; ++h) dc.DrawRectangle(HandleRect(h));
      // While a handle is dragged the stamp keeps its old size and just this frame shows the new
      // one; the text is rendered again after the button is let go.
      if (m_handle >= 0) {
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.SetPen(wxPen(*wxBLACK, 1, wxPENSTYLE_DOT));
        dc.DrawRectangle(m_resizeBox.left, m_resizeBox.top, m_resizeBox.Width(), m_resizeBox.Height());
      }
    }
  }
  // The eight handles around the box, 6 pixels a side, outside it.
  wxRect HandleRect(int handle) const {
    const wxRect r = StampRect();
    const int s = 6, midX = r.x + r.width / 2 - s / 2, midY = r.y + r.height / 2 - s / 2;
    const int left = r.x - s, top = r.y - s, right = r.x + r.width, bottom = r.y + r.height;
    // For each handle, the column and the row it takes from xs and ys: handle 5 has 2 and 1, the
    // right edge at middle height.
    static constexpr int kX[8] = {0, 2, 2, 0, 1, 2, 1, 0}, kY[8] = {0, 0, 2, 2, 0, 1, 2, 1};
    const int xs[3] = {left, midX, right}, ys[3] = {top, midY, bottom};
    return wxRect(xs[kX[handle]], ys[kY[handle]], s, s);
  }
  int HitHandle(const wxPoint& p) const {
    for (int h = 0; h < 8; ++h)
      if (HandleRect(h).Contains(p)) return h;
    return -1;
  }
  Box PictureBounds() const {
    return Box{m_origin.x, m_origin.y, m_origin.x + m_shown.GetWidth(), m_origin.y + m_shown.GetHeight()};
  }
  wxPoint ToPicture(const wxPoint& p) const {
    // Reverses StampRect's conversion. Rounding down instead of towards zero keeps a point just
    // left of the picture negative (-0.5 becomes -1), so it does not pass for column 0.
    return wxPoint(int(std::floor((p.x - m_origin.x) / m_zoom)), int(std::floor((p.y - m_origin.y) / m_zoom)));
  }
  void OnLeftDown(wxMouseEvent& e) {
    const wxRect picture(m_origin, m_shown.IsOk() ? m_shown.GetSize() : wxSize());
    if (m_placing && !m_hasStamp) {
      // A click beside the picture, or with no text to place, is ignored and placing goes on.
      if (!picture.Contains(e.GetPosition()) || m_style.text.empty()) return;
      const wxPoint at = ToPicture(e.GetPosition());
      if (!PlaceAt(at.x, at.y)) {
        // A stamp that cannot be placed gets a closer look at the picture,
        // then the reason; placing ends.
        Zoom(kZoomIn);
        m_placing = false;
        UpdateCursor(e.GetPosition());
        ::MessageBox(nullptr, StamperText(kTextNoFit).c_str(), StamperText(kTextNoFitCaption).c_str(),
                     MB_OK | MB_ICONERROR);
        // Posted to the parent, from where a button event climbs to the dialog; its wxID_APPLY
        // handler brings the buttons up to date once this mouse handler has finished.
        wxCommandEvent failed(wxEVT_BUTTON, wxID_APPLY);
        wxPostEvent(GetParent(), failed);
        return;
      }
      wxCommandEvent placed(wxEVT_BUTTON, wxID_APPLY);
      wxPostEvent(GetParent(), placed);
      return;
    }
    if (m_hasStamp) {
      // The handles lie outside the stamp's rectangle, so they need a hit test of their own.
      if (const int handle = HitHandle(e.GetPosition()); handle >= 0) {
        const wxRect r = StampRect();
        m_handle = handle;
        // The box at the moment of the press stays fixed as the base for every later motion and
        // for the size worked out in EndResize.
        m_startBox = m_resizeBox = Box{r.x, r.y, r.x + r.width, r.y + r.height};
        CaptureMouse();
        return;
      }
    }
    if (m_hasStamp && StampRect().Contains(e.GetPosition())) {
      m_dragging = true;
      // Remembers where inside the stamp it was taken hold of, so that it does not jump its corner
      // to the pointer.
      m_grab = e.GetPosition() - StampRect().GetTopLeft();
      CaptureMouse();
      return;
    }
    // Elsewhere on a picture larger than the window: drag the picture.
    if (Scrollable() && picture.Contains(e.GetPosition())) {
      m_panning = true;
      m_panFrom = e.GetPosition();
      UpdateCursor(e.GetPosition());
      CaptureMouse();
    }
  }
  void OnMotion(wxMouseEvent& e) {
    // Starts from the box at the press each time, not from the last result, so rounding errors do
    // not pile up along the drag.
    if (m_handle >= 0 && e.LeftIsDown()) {
      // The dragged edges follow the mouse; the box keeps the text's ratio
      // and stays on the picture.
      Box box = m_startBox;
      const wxPoint p = e.GetPosition();
      // Each dragged edge stops one pixel short of the opposite one, so the box cannot turn inside
      // out or reach zero size.
      if (m_handle == 0 || m_handle == 3 || m_handle == 7) box.left = std::min(p.x, box.right - 1);
      if (m_handle == 1 || m_handle == 2 || m_handle == 5) box.right = std::max(p.x, box.left + 1);
      if (m_handle == 0 || m_handle == 1 || m_handle == 4) box.top = std::min(p.y, box.bottom - 1);
      if (m_handle == 2 || m_handle == 3 || m_handle == 6) box.bottom = std::max(p.y, box.top + 1);
      // Taken from the block at picture size, which is more exact than the rounded box on the
      // screen.
      const double ratio = m_block.height > 0 ? double(m_block.width) / m_block.height : 1.0;
      RestoreBoxRatio(box, PictureBounds(), m_handle, ratio);
      m_resizeBox = box;
      Refresh();
      return;
    }
    if (m_panning && e.LeftIsDown()) {
      // The picture follows the mouse, the stamp with it.
      m_origin += e.GetPosition() - m_panFrom;
      // Moves on even when Place held the picture at an edge, so the picture follows at once when
      // the mouse turns back.
      m_panFrom = e.GetPosition();
      Place();
      return;
    }
    UpdateCursor(e.GetPosition());
    if (!m_dragging || !e.LeftIsDown()) return;
    const wxPoint at = ToPicture(e.GetPosition() - m_grab);
    PlaceAt(at.x, at.y);
  }

  // A resize ends: the stamp takes the box's place and a character height
  // that fills it.
  void EndResize() {
    // The handle is reset first, so that the repaints from here on no longer draw the resize
    // frame.
    const int handle = m_handle;
    m_handle = -1;
    // A press on a handle without a change of the box leaves position and size alone.
    if (handle < 0 || m_startBox.Height() <= 0 || m_resizeBox == m_startBox) {
      Refresh();
      return;
    }
    const wxPoint at = ToPicture(wxPoint(m_resizeBox.left, m_resizeBox.top));
    m_x = at.x;
    m_y = at.y;
    // The character height grows with the box's height: size 30 in a box dragged from 40 to 80
    // pixels becomes 60.
    const int size = std::clamp(RoundStamp(double(m_style.size) * m_resizeBox.Height() / m_startBox.Height()),
                                kStampMinSize, kStampMaxSize);
    // The dialog's callback defers its work, so the PlaceAt below still uses the old block;
    // RenderStamp places the stamp again when the new size arrives.
    if (m_onNewSize && size != m_style.size) m_onNewSize(size);
    PlaceAt(m_x, m_y);
  }

  static constexpr int kMenuCommit = 32776, kMenuRemove = 32777;
  std::function<void(int)> m_onNewSize;
  std::function<void()> m_onRemove;
  std::function<void()> m_onCommit;
  // The handle being dragged, 0 to 7, or -1 for none.
  int m_handle = -1;
  // Both in window pixels: the box when the handle was pressed, and as it is dragged now.
  Box m_startBox, m_resizeBox;
  wxImage m_image;
  wxBitmap m_shown, m_stampShown;
  // m_origin is the window position of the picture's top-left corner, negative when the picture
  // reaches past the window's left or top edge.
  wxPoint m_origin, m_grab, m_panFrom;
  double m_zoom = 1.0;
  StampStyle m_style;
  // Rendered at picture size whatever the zoom, because the dialog burns exactly this block.
  TextBlock m_block;
  Rgb m_drawnText;
  bool m_hasStamp = false, m_placing = false, m_dragging = false, m_panning = false;
  // The stamp's top-left corner in picture pixels, independent of zoom and dragging of the
  // picture.
  int m_x = 0, m_y = 0;
};

CStampDlg::CStampDlg(wxWindow* parent, std::vector<std::string> files, int mode, std::string productKey)
    : CDialog(kTemplate, parent, Resources()), m_files(std::move(files)), m_mode(mode) {
  // Has to be set before OnInitDialog, which loads the settings under this key.
  m_settings.productKey = std::move(productKey);
}

CStampDlg::~CStampDlg() = default;

BOOL CStampDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  m_preview = new CStampPreview(GetDlgItem(kPreview));
  // The request comes from inside RenderStamp, itself called by Apply through SetStyle. Deferring
  // it lets that Apply finish first, instead of running a second one within it.
  m_preview->OnNewSize([this](int size) { CallAfter([this, size] { TakeSize(size); }); });
  m_preview->OnRemove([this] { RemoveStamp(); });
  m_preview->OnCommit([this] {
    Commit();
    UpdateButtons();
  });
  MakeToolbar();
  m_textWell = new CColorWnd;
  m_backWell = new CColorWnd;
  // A well that cannot take over its control is deleted and its pointer set to null; later uses
  // test the pointer for that reason.
  if (!m_textWell->SubclassDlgItem(kTextColour, this)) {
    delete m_textWell;
    m_textWell = nullptr;
  }
  if (!m_backWell->SubclassDlgItem(kBackColour, this)) {
    delete m_backWell;
    m_backWell = nullptr;
  }
  m_faces = CFontFaceCombo::ReplaceDlgItem(this, kFace);
  Layout();
  m_settings.Load(Today("%Y/%m/%d"));
  if (m_faces) {
    m_faces->FillFaces();
    m_faces->SelectFace(wxString::FromUTF8(m_settings.face),
                        wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).GetFaceName());
  }
  if (auto* sizes = dynamic_cast<wxComboBox*>(GetDlgItem(kSize))) {
    for (int s = 10; s <= 200; s += 10) sizes->Append(std::to_string(s));
    int size = 0, clamped = 0;
    // A stored size that does not read as a valid one is replaced by 30.
    sizes->SetValue(ReadStampSize(m_settings.size, size, clamped) ? m_settings.size : "30");
  }
  SetDlgItemText(kText, m_settings.text.c_str());
  CheckDlgButton(kBold, m_settings.bold ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(kItalic, m_settings.italic ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(kUnderline, m_settings.underline ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(kBackground, m_settings.transparent ? BST_UNCHECKED : BST_CHECKED);
  CheckDlgButton(kConfirm, m_settings.overwrite ? BST_CHECKED : BST_UNCHECKED);
  const Rgb text = FromColorRef(m_settings.fontColor), back = FromColorRef(m_settings.backColor);
  if (m_textWell) m_textWell->SetColor(ToColorRef(text), TRUE);
  if (m_backWell) m_backWell->SetColor(ToColorRef(back), TRUE);
  auto limit = dynamic_cast<wxTextCtrl*>(GetDlgItem(kText));
  if (limit) limit->SetMaxLength(kStampMaxText);
  // Until this is set Apply returns at once, so a colour notice that reaches WindowProc while the
  // controls are being filled cannot store half-filled values.
  m_filled = true;

  OnControl(kText, EN_CHANGE, [this] { Apply(); });
  if (m_faces) m_faces->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent&) { Apply(); });
  OnControl(kSize, CBN_SELCHANGE, [this] { Apply(); });
  // While a size is being typed an unfinished entry is passed over silently: the "1" of "100" lies
  // below the minimum of 6, and Apply would answer it with a message.
  OnControl(kSize, CBN_EDITCHANGE, [this] {
    int size = 0, clamped = 0;
    if (ReadStampSize(GetDlgItemText(kSize), size, clamped)) Apply();
  });
  for (int id : {kBold, kItalic, kUnderline, kBackground}) OnControl(UINT(id), BN_CLICKED, [this] { Apply(); });
  OnControl(kConfirm, BN_CLICKED, [this] { m_settings.overwrite = IsDlgButtonChecked(kConfirm) ? 1 : 0; });
  OnControl(kDate, BN_CLICKED, [this] { AppendToText(Today("%Y/%m/%d")); });
  // Keeps hours and minutes where the locale writes the time like 14:05:09.
  OnControl(kTime, BN_CLICKED, [this] { AppendToText(Today("%X").substr(0, 5)); });
  OnControl(kAdd, BN_CLICKED, [this] { AddStamp(); });
  OnControl(kRemove, BN_CLICKED, [this] { RemoveStamp(); });
  OnControl(kSave, BN_CLICKED, [this] { SaveCurrent(); });
  OnControl(kSaveAs, BN_CLICKED, [this] { SaveAs(); });
  OnControl(kPrevious, BN_CLICKED, [this] { Step(-1); });
  OnControl(kNext, BN_CLICKED, [this] { Step(1); });
  OnControl(kHelp, BN_CLICKED, [] { ShowStampHelp(); });
  for (int id : {kZoomIn, kZoomOut, kActual, kFit}) OnControl(UINT(id), BN_CLICKED, [this, id] { m_preview->Zoom(id); });
  Bind(wxEVT_BUTTON, [this](wxCommandEvent& e) {
    if (e.GetId() == wxID_APPLY) {
      UpdateButtons();
      return;
    }
    e.Skip();
  });
  Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) {
    // In the text box Delete has to go on deleting characters, so the key is left alone there.
    if (e.GetKeyCode() == WXK_DELETE && m_preview->HasStamp() && wxWindow::FindFocus() != GetDlgItem(kText)) {
      RemoveStamp();
      return;
    }
    // Escape while placing ends the placing, not the dialog.
    if (e.GetKeyCode() == WXK_ESCAPE && m_preview->Placing()) {
      m_preview->Remove();
      UpdateButtons();
      return;
    }
    e.Skip();
  });
  // Comes last because it needs the preview, the filled controls and m_filled for its own call of
  // Apply.
  LoadCurrent();
  return TRUE;
}

// Zoom in, zoom out, actual size and fit: flat picture buttons cut from one
// strip of 16-pixel images, each with its tip.
void CStampDlg::MakeToolbar() {
  wxWindow* frame = GetDlgItem(kToolbarFrame);
  if (!frame) return;
  const wxBitmap strip = platform::LoadResourceBitmap(Resources(), kToolImages);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  const int ids[4] = {kZoomIn, kZoomOut, kActual, kFit};
  for (int i = 0; i < 4; ++i) {
    wxBitmap image;
    // Image i needs a strip at least (i + 1) * 16 pixels wide, 48 for the third; a button whose
    // piece is missing gets a blank image and still works.
    if (strip.IsOk() && strip.GetWidth() >= (i + 1) * kToolImageSide && strip.GetHeight() >= kToolImageSide)
      image = strip.GetSubBitmap(wxRect(i * kToolImageSide, 0, kToolImageSide, kToolImageSide));
    if (!image.IsOk()) image = wxBitmap(kToolImageSide, kToolImageSide);
    auto* button = new wxBitmapButton(frame, ids[i], image, wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT | wxBORDER_NONE);
    button->SetMinSize(wxSize(kToolImageSide + 8, kToolImageSide + 8));
    // The four tips must have consecutive numbers in the order of `ids`.
    button->SetToolTip(wxString::FromUTF8(StamperText(kTextZoomInTip + UINT(i))));
    row->Add(button, 0, wxRIGHT, 2);
  }
  frame->SetSizerAndFit(row);
}

LRESULT CStampDlg::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  // The colour wells report a change as a command message: the control's number in the low word,
  // the notice in the high word.
  if (msg == WM_COMMAND && HIWORD(wParam) == CColorWnd::kColorChanged &&
      (LOWORD(wParam) == kTextColour || LOWORD(wParam) == kBackColour)) {
    Apply();
    return 0;
  }
  return CDialog::WindowProc(msg, wParam, lParam);
}

void CStampDlg::AppendToText(const std::string& add) {
  std::string text = GetDlgItemText(kText);
  if (!text.empty()) text += " ";
  text += add;
  // An addition that would pass the limit is dropped whole, not cut. The length is counted in
  // bytes of the encoded text.
  if (int(text.size()) > kStampMaxText) return;
  SetDlgItemText(kText, text.c_str());
}

bool CStampDlg::LoadCurrent() {
  SetTitle(wxString::FromUTF8(StamperText(m_mode == 0 ? kTitleText : kTitlePreset)));
  // An index past the end, as with an empty list, is treated like an empty path.
  const std::string path = size_t(m_index) < m_files.size() ? m_files[size_t(m_index)] : std::string();
  if (path.empty()) {
    m_result = 1;
    // Deferred because this can run inside OnInitDialog, which should finish before the dialog
    // ends.
    CallAfter([this] { EndDialog(IDCANCEL); });
    return false;
  }
  const PictureError error = m_picture.Load(path);
  if (error != PictureError::kNone) {
    const UINT text = error == PictureError::kNoFileData    ? kTextNotOpened
                      : error == PictureError::kRefusedKind ? kTextRefused
                      : error == PictureError::kNotRead     ? kTextNotRead
                                                            : kTextNotConverted;
    ::MessageBox(GetSafeHwnd(), Format(StamperText(text), path).c_str(), GetTitle().utf8_string().c_str(),
                 MB_OK | (text == kTextRefused ? MB_ICONEXCLAMATION : MB_ICONERROR));
    m_result = 2;
    CallAfter([this] { EndDialog(IDCANCEL); });
    return false;
  }
  m_modified = false;
  m_preview->SetPicture(m_picture.Dib());
  if (m_mode >= 1 && m_mode <= 12) {
    std::string preset = StamperText(kTextPresetBase + UINT(m_mode));
    // Modes 9 to 12 have today's date put into their text.
    if (m_mode >= 9) preset = Format(preset, Today("%Y/%m/%d"));
    SetDlgItemText(kText, preset.c_str());
    CheckDlgButton(kBackground, BST_UNCHECKED);
    CheckDlgButton(kBold, BST_CHECKED);
    if (m_textWell) m_textWell->SetColor(RGB(255, 0, 0), TRUE);
    if (auto* w = dynamic_cast<wxComboBox*>(GetDlgItem(kSize))) w->SetValue("30");
  }
  // Runs after SetPicture, since rendering needs the picture's width, and before StartPlacing,
  // whose choice of pointer depends on the style's text.
  Apply();
  m_preview->StartPlacing();
  EnableDlgItem(kPrevious, m_index > 0);
  EnableDlgItem(kNext, m_index + 1 < int(m_files.size()));
  UpdateButtons();
  GotoDlgCtrl(kText);
  return true;
}

// Carries the controls' state into m_style, the settings and the preview. A size that does not
// read is reported and replaced by the nearer bound, so the rest works with a valid one.
void CStampDlg::Apply() {
  if (!m_filled || !m_preview) return;
  int size = 0, clamped = 0;
  std::string sizeText = GetDlgItemText(kSize);
  if (!ReadStampSize(sizeText, size, clamped)) {
    char text[128];
    std::snprintf(text, sizeof text, "Enter a size from %d to %d.", kStampMinSize, kStampMaxSize);
    std::string format = StamperText(kTextSize);
    if (!format.empty()) {
      // The bounds are put in only when both placeholders are found; the second search starts
      // behind the first.
      const size_t a = format.find("%d"), b = format.find("%d", a == std::string::npos ? 0 : a + 2);
      if (a != std::string::npos && b != std::string::npos)
        format = format.substr(0, a) + std::to_string(kStampMinSize) + format.substr(a + 2, b - a - 2) +
                 std::to_string(kStampMaxSize) + format.substr(b + 2);
    }
    ::MessageBox(GetSafeHwnd(), (format.empty() ? std::string(text) : format).c_str(),
                 StamperText(kTextSizeCaption).c_str(), MB_OK | MB_ICONEXCLAMATION);
    size = clamped;
    sizeText = std::to_string(clamped);
    // ChangeValue sends no change event, so this correction does not set off another Apply.
    if (auto* w = dynamic_cast<wxComboBox*>(GetDlgItem(kSize))) w->ChangeValue(sizeText);
  }
  m_style.text = GetDlgItemText(kText);
  m_style.size = size;
  m_style.bold = IsDlgButtonChecked(kBold) != 0;
  m_style.italic = IsDlgButtonChecked(kItalic) != 0;
  m_style.underline = IsDlgButtonChecked(kUnderline) != 0;
  m_style.transparent = IsDlgButtonChecked(kBackground) == 0;
  if (m_faces) m_style.face = m_faces->GetValue().utf8_string();
  if (m_textWell) m_style.textColor = FromColorRef(m_textWell->GetColor());
  if (m_backWell) m_style.backColor = FromColorRef(m_backWell->GetColor());
  EnableDlgItem(kBackColour, !m_style.transparent);
  // Room is kept for the ten characters of the date and a blank: with 38 bytes of text 38 + 11 is
  // 49 and the buttons stay on, with 39 they go off.
  const size_t reserve = std::max(Today("%Y/%m/%d").size(), size_t(5));
  EnableDlgItem(kDate, m_style.text.size() + reserve + 1 < size_t(kStampMaxText));
  EnableDlgItem(kTime, m_style.text.size() + reserve + 1 < size_t(kStampMaxText));
  // Preset stamps keep the stored choices as they were.
  if (m_mode == 0) {
    m_settings.text = m_style.text;
    m_settings.size = sizeText;
    m_settings.bold = m_style.bold;
    m_settings.italic = m_style.italic;
    m_settings.underline = m_style.underline;
    m_settings.transparent = m_style.transparent;
    m_settings.face = m_style.face;
    m_settings.fontColor = ToColorRef(m_style.textColor);
    m_settings.backColor = ToColorRef(m_style.backColor);
  }
  // Runs for ready-made stamps too, where it also stores the overwrite choice that the check box
  // left in m_settings.
  m_settings.Save();
  m_preview->SetStyle(m_style);
}

void CStampDlg::UpdateButtons() {
  // A stamp not yet burnt is enough to offer saving, because WritePicture commits it first.
  EnableDlgItem(kSave, m_modified || m_preview->HasStamp());
  EnableDlgItem(kRemove, m_preview->HasStamp());
}

bool CStampDlg::StampChangesPicture() const {
  if (!m_preview->HasStamp()) return false;
  // Tries the burn on a copy of the DIB and compares, so the real picture stays as it is.
  std::vector<uint8_t> burnt = m_picture.Dib();
  return BurnTextBlock(burnt, m_preview->Block(), m_preview->StampX(), m_preview->StampY(), m_style.transparent,
                       m_preview->DrawnTextColor()) &&
         burnt != m_picture.Dib();
}

bool CStampDlg::Commit() {
  if (!m_preview->HasStamp()) return false;
  // A stamp that leaves every pixel as it was (blank text on no box) does
  // not make the picture one to write.
  const bool changes = StampChangesPicture();
  // Burns only after `changes` has been worked out; once the stamp is in the DIB, a second burn
  // would find no difference.
  if (!BurnTextBlock(m_picture.Dib(), m_preview->Block(), m_preview->StampX(), m_preview->StampY(), m_style.transparent,
                     m_preview->DrawnTextColor()))
    return false;
  m_modified = m_modified || changes;
  // The stamp goes before the picture is rebuilt, otherwise RenderStamp would place it again over
  // its burnt copy.
  m_preview->Remove();
  m_preview->PictureChanged(m_picture.Dib());
  return true;
}

void CStampDlg::AddStamp() {
  if (m_preview->HasStamp()) {
    // Any answer but Yes leaves the stamp as it is, still movable, and starts no new one.
    if (::MessageBox(GetSafeHwnd(), StamperText(kTextKeep).c_str(), StamperText(kTextKeepCaption).c_str(),
                     MB_YESNO | MB_ICONQUESTION) != IDYES)
      return;
    Commit();
  }
  Apply();
  m_preview->StartPlacing();
  UpdateButtons();
  GotoDlgCtrl(kText);
}

wxRect CStampDlg::StampBoxOnScreen() const { return m_preview ? m_preview->StampBox() : wxRect(); }
wxWindow* CStampDlg::PreviewWindow() const { return m_preview; }
double CStampDlg::PreviewZoom() const { return m_preview ? m_preview->Zoom() : 0.0; }

void CStampDlg::TakeSize(int size) {
  // Set without a change event, so that Apply runs once, from the line below.
  if (auto* w = dynamic_cast<wxComboBox*>(GetDlgItem(kSize))) w->ChangeValue(std::to_string(size));
  Apply();
}

bool CStampDlg::PlaceStamp(int x, int y) {
  if (!m_preview->PlaceAt(x, y)) return false;
  UpdateButtons();
  return true;
}

void CStampDlg::RemoveStamp() {
  m_preview->Remove();
  UpdateButtons();
}

bool CStampDlg::WritePicture(const std::string& path) {
  wxBusyCursor wait;
  Commit();
  // The picture's own file is written only when something was burnt in.
  if (!m_modified && path == m_files[size_t(m_index)]) return true;
  const PictureError error = m_picture.Save(path);
  if (error == PictureError::kNone) {
    m_modified = false;
    return true;
  }
  const UINT text = error == PictureError::kNotConverted ? kTextNotConverted : kTextNotWritten;
  ::MessageBox(GetSafeHwnd(), Format(StamperText(text), path).c_str(), GetTitle().utf8_string().c_str(),
               MB_OK | MB_ICONERROR);
  return false;
}

bool CStampDlg::SaveCurrent() {
  // The overwrite setting means "ask first": when it is off, the file is replaced without a
  // question.
  if (m_settings.overwrite &&
      ::MessageBox(GetSafeHwnd(), StamperText(kTextOverwrite).c_str(), StamperText(kTextOverwriteCaption).c_str(),
                   MB_YESNO | MB_ICONQUESTION) != IDYES)
    return false;
  const bool written = WritePicture(m_files[size_t(m_index)]);
  // Ends placing as well, so the next stamp begins with Add or with another picture.
  m_preview->Remove();
  UpdateButtons();
  return written;
}

void CStampDlg::Step(int delta) {
  const int next = m_index + delta;
  if (next < 0 || next >= int(m_files.size())) return;
  // Only a picture that changed, or shows a stamp that changes it, is
  // written.
  if (m_modified || StampChangesPicture()) {
    // Answering No cancels the step and keeps the changes; they are not thrown away. A failed
    // write below keeps the user on this picture too.
    if (m_settings.overwrite &&
        ::MessageBox(GetSafeHwnd(), StamperText(kTextKeep).c_str(), StamperText(kTextOverwriteCaption).c_str(),
                     MB_YESNO | MB_ICONQUESTION) != IDYES)
      return;
    if (!WritePicture(m_files[size_t(m_index)])) return;
  }
  m_index = next;
  LoadCurrent();
}

void CStampDlg::SaveAs() {
  const std::string current = m_files[size_t(m_index)];
  const std::string ext = m_picture.Extension();
  std::string filter = StamperText(kTextFilter);
  // Three placeholders are filled in turn, for a jpg picture with "JPG", "jpg" and "jpg".
  for (int i = 0; i < 3; ++i) filter = Format(filter, i == 0 ? platform::AsciiUpper(ext) : ext);
  for (char& c : filter)
    if (c == '|') c = '\0';
  // The file dialog expects texts separated by zeros with two zeros at the end: one is added here,
  // the other is the string's own terminator.
  filter.push_back('\0');
  char file[MAX_PATH] = {};
  // The buffer starts zero-filled and a fitting path is shorter than it, so the name stays
  // terminated; a longer path leaves the field empty.
  if (current.size() < sizeof file) std::copy(current.begin(), current.end(), file);
  OPENFILENAME ofn{};
  ofn.lStructSize = 76;
  ofn.hwndOwner = GetSafeHwnd();
  ofn.lpstrFilter = filter.c_str();
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  ofn.lpstrDefExt = ext.c_str();
  ofn.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_ENABLEHOOK;
  if (kGetSaveFileName(&ofn) != 1) return;
  std::string chosen = file;
  const std::string dotExt = "." + ext;
  // The picture is written in its own format whatever name was typed, so for jpg "photo.png"
  // becomes "photo.png.jpg", while "photo.JPG" stays.
  if (chosen.size() < dotExt.size() ||
      !platform::EqualsNoCaseAscii(std::string_view(chosen).substr(chosen.size() - dotExt.size()), dotExt)) {
    // Shortens the name so that it fits with its extension: with ".jpg" and a MAX_PATH of 260 it
    // is cut to 255, and the whole has 259 characters.
    if (chosen.size() + dotExt.size() >= MAX_PATH) chosen.resize(MAX_PATH - 1 - dotExt.size());
    chosen += dotExt;
  }
  if (!WritePicture(chosen)) return;
  // From here on Save writes to the new name; the list is the dialog's own, so the caller's stays
  // unchanged.
  m_files[size_t(m_index)] = chosen;
  m_preview->Remove();
  UpdateButtons();
}

// Closing drops a stamp burnt or placed since the last save: ask first.
void CStampDlg::OnCancel() {
  // The index test keeps an empty list from being read for the file name in the question.
  if ((m_modified || (m_preview && m_preview->HasStamp())) && size_t(m_index) < m_files.size()) {
    const int answer = ::MessageBox(GetSafeHwnd(), Format(StamperText(kTextUnsaved), m_files[size_t(m_index)]).c_str(),
                                    GetTitle().utf8_string().c_str(), MB_YESNOCANCEL | MB_ICONQUESTION);
    if (answer == IDCANCEL) return;
    // A save that fails, or is declined at the overwrite question, keeps the dialog open with the
    // picture still loaded; No closes without writing.
    if (answer == IDYES && !SaveCurrent()) return;
  }
  EndDialog(IDCANCEL);
}

}  // namespace stamper
