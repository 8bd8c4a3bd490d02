// The thumbnail pick dialog: which selected object, and which part of its
// picture, becomes the thumbnail of a Stylebox sample. The whole picture, a
// frame of the thumbnail's size moved over it, or any rectangle, scaled
// down to the thumbnail's size.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <wx/dcclient.h>
#include <wx/scrolwin.h>
#include <wx/settings.h>
#include <wx/radiobut.h>

#include "EffectControls.h"
#include "EffectDialogs.h"
#include "k32Base/k32Image.h"
#include "k32Comm/ErrorRecord.h"
#include "k32Comm/MessageBox.h"
#include "k32FeUI_s/PictureFit.h"
#include "kpibase/ThumbPick.h"
#include "platform/uiframe/Dialog.h"
#include "res/k32FeUIRes.h"

namespace {

constexpr UINT kPickTemplate = res::k32FeUIRes::dialog::PickDialog;
constexpr int kRegion = res::k32FeUIRes::PickDialog::Region, kPreview = res::k32FeUIRes::PickDialog::Preview,
              kPositionText = res::k32FeUIRes::PickDialog::PositionText,
              kSizeText = res::k32FeUIRes::PickDialog::SizeText, kModeText = res::k32FeUIRes::PickDialog::ModeText;
constexpr int kModeWhole = res::k32FeUIRes::PickDialog::ModeWhole,
              kObjectList = res::k32FeUIRes::PickDialog::ObjectList;
constexpr UINT kTextEmpty = res::k32FeUIRes::text::Empty, kTextSmall = res::k32FeUIRes::text::Small, kTextCaption = res::k32FeUIRes::text::Thumbnail, kTextLowMemory = res::k32FeUIRes::text::LowMemory;
// Matches the check in CPickRegion::Result, which refuses sides of 15 or less: in a smaller
// picture no rectangle could be accepted.
constexpr int kMinFreeSide = 16;
constexpr int kPickHelpTopic = 2340;
// Indexed by mode: 0 whole picture, 1 frame, 2 free rectangle. The radio buttons follow the same
// order from kModeWhole up.
const char* const kModeTexts[3] = {"Use the entire image as the thumbnail.",
                                   "Move the frame to select a part of the image.",
                                   "Drag to select part of the image and change zoom level."};

std::string SizeText(int a, int b) {
  char text[32];
  std::snprintf(text, sizeof text, "%4d, %4d", a, b);
  return text;
}

void PickMessage(UINT id, const char* fallback) {
  // Both strings are kept in locals because the box record holds bare pointers into them until
  // c32ShowMb returns.
  const std::string caption = k32feui::EffectString(kTextCaption, "Thumbnail");
  const std::string text = k32feui::EffectString(id, fallback);
  SHOWMBPARAM box{nullptr, caption.c_str(), 0, text.c_str(), 2, id, 2352, 2352, 561, 0, nullptr};
  c32ShowMb(&box);
}

// A part of `source`, scaled down to fit the thumbnail (grown by 6 pixels)
// when larger than it; null when memory runs out.
HBUF32 CutThumbnail(HBUF32 source, const RECT& r, int thumbW, int thumbH) {
  HBUF32 crop = nullptr;
  // The result is always a new buffer, never source itself, so whoever receives it has to free it
  // or pass it on.
  if (!buf32GetBuf(source, r.left, r.top, r.right - r.left, r.bottom - r.top, &crop)) return nullptr;
  const int w = r.right - r.left, h = r.bottom - r.top;
  // A part that already fits is returned at its own size and never enlarged.
  if (w <= thumbW && h <= thumbH) return crop;
  const k32feui::FitResult fit = k32feui::FitSizeKeepAspect(thumbW + 12 + 12, thumbH + 12 + 12, w, h);
  const int size[2] = {fit.width, fit.height};
  HBUF32 small = nullptr;
  const BOOL ok = k32BufferResample(size, crop, &small, nullptr);
  // The crop is finished with whether or not the scaling worked, so it is freed before the result
  // is looked at.
  buf32Free(crop);
  return ok ? small : nullptr;
}

// The picture with the frame or rubber band over it ("PicImageClass").
class CPickRegion : public wxPanel {
 public:
  // Takes no parent because wxCreateObject makes the object through the class information; the
  // handlers can be bound before the window itself exists.
  CPickRegion() {
    Bind(wxEVT_PAINT, &CPickRegion::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &CPickRegion::OnDown, this);
    Bind(wxEVT_MOTION, &CPickRegion::OnMove, this);
    Bind(wxEVT_LEFT_UP, &CPickRegion::OnUp, this);
    // wxWidgets requires a window that captures the mouse to handle losing it. A rectangle being
    // drawn is dropped, since m_haveRect was cleared when the drag began.
    Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) { m_drag = Drag::None; });
  }
  ~CPickRegion() override {
    // Only the display copy belongs to this window; m_source stays the caller's.
    if (m_display) buf32Free(m_display);
  }

  // Message 1025: the picture and the thumbnail's size.
  bool Load(HBUF32 source, int thumbW, int thumbH) {
    int w = 0, h = 0;
    // Each failure in this method returns before a member changes, so the picture shown before
    // stays complete.
    if (!source || !buf32GetWHU(source, &w, &h, nullptr)) return false;
    const wxSize client = GetClientSize();
    const k32feui::FitResult fit = k32feui::FitPictureToBox(client.x, client.y, w, h);
    HBUF32 display = nullptr;
    // Either branch leaves a buffer of the window's own in display, a scaled one or a plain
    // duplicate, so it can be freed later without touching the source.
    if (fit.width != w || fit.height != h) {
      const int size[2] = {fit.width, fit.height};
      if (!k32BufferResample(size, source, &display, nullptr)) return false;
    } else if (!buf32DupBuf(source, &display)) {
      return false;
    }
    if (m_display) buf32Free(m_display);
    m_display = display;
    m_bitmap = BufferBitmap(display);
    m_source = source;
    m_width = w;
    m_height = h;
    // Picture pixels for each pixel shown. At a scale of 4, a point 50 pixels into the shown
    // picture is column 200 of the real one. It never drops below 1.
    m_scale = std::max(1.0, fit.scale);
    // Centred in the window: a picture shown 200 wide in a 300 wide window starts at x 50. Mouse
    // positions and m_sel use these same window coordinates.
    m_image = wxRect((client.x - fit.width) / 2, (client.y - fit.height) / 2, fit.width, fit.height);
    m_thumbW = thumbW;
    m_thumbH = thumbH;
    SetMode(0);
    return true;
  }

  // Drops any drag and rectangle from the mode before. It does not call onChange, so the dialog
  // updates its own texts and preview after a switch.
  void SetMode(int mode) {
    m_mode = mode;
    m_drag = Drag::None;
    m_haveRect = false;
    if (mode == 1) {
      // The frame is the thumbnail's size shrunk to the display scale: 96 picture pixels at scale
      // 4 are 24 on screen. At least 1 pixel is kept so there is always something to grab.
      const int fw = std::max(1, static_cast<int>(std::lround(m_thumbW / m_scale)));
      const int fh = std::max(1, static_cast<int>(std::lround(m_thumbH / m_scale)));
      m_sel = wxRect(m_image.x, m_image.y, fw, fh);
    }
    Refresh();
  }
  int Mode() const { return m_mode; }
  bool Dragging() const { return m_drag != Drag::None; }
  int ImageWidth() const { return m_width; }
  int ImageHeight() const { return m_height; }
  HBUF32 Source() const { return m_source; }

  // The chosen part in picture pixels; false with the reason shown.
  bool Result(RECT& out, HBUF32& thumb) {
    // A null thumb together with a true result means the whole picture was chosen or the cut
    // failed. Otherwise the caller owns the buffer in thumb.
    thumb = nullptr;
    if (m_mode == 0) {
      out = RECT{0, 0, m_width, m_height};
      return true;
    }
    if (m_mode == 2 && !m_haveRect) {
      PickMessage(kTextEmpty, "The area selected is empty.");
      return false;
    }
    out = PictureRect();
    const int w = out.right - out.left, h = out.bottom - out.top;
    if (m_mode == 2) {
      // Tested again after conversion, because clipping and rounding to picture pixels can give a
      // size other than the one drawn.
      if (w <= 0 || h <= 0) {
        PickMessage(kTextEmpty, "The area selected is empty.");
        return false;
      }
      // A side of 16 picture pixels is the smallest accepted.
      if (w <= 15 || h <= 15) {
        PickMessage(kTextSmall, "The area selected is too small.");
        return false;
      }
    }
    thumb = CutThumbnail(m_source, out, m_thumbW, m_thumbH);
    if (!thumb) {
      // Running out of memory does not stop the pick: the error is recorded, the user is told, and
      // the result falls back to the whole picture with no thumbnail, still returning true.
      c32SetDLLErrInfo(nullptr, 1001, 0, 2352, 2352, 561);
      PickMessage(kTextLowMemory, "Low system memory. Use the whole image as the thumbnail.");
      out = RECT{0, 0, m_width, m_height};
    }
    return true;
  }

  // The selection in picture pixels (the frame keeps the thumbnail's size).
  RECT PictureRect() const {
    const wxRect s = m_sel;
    const int x = static_cast<int>(std::lround((s.x - m_image.x) * m_scale));
    const int y = static_cast<int>(std::lround((s.y - m_image.y) * m_scale));
    if (m_mode == 1) {
      // The size is taken from the thumbnail, not from the rounded frame on screen, so it comes
      // out exact. The clamp keeps it inside the picture: with a width of 1000 and a thumbnail of
      // 96, left is at most 904.
      const int l = std::clamp(x, 0, std::max(0, m_width - m_thumbW));
      const int t = std::clamp(y, 0, std::max(0, m_height - m_thumbH));
      return RECT{l, t, l + m_thumbW, t + m_thumbH};
    }
    // GetRight is the last pixel inside, so 1 is added to get the edge after it. A band over shown
    // columns 10 to 59 at scale 2 becomes 20 to 120.
    const int r = std::min(m_width, static_cast<int>(std::lround((s.GetRight() + 1 - m_image.x) * m_scale)));
    const int b = std::min(m_height, static_cast<int>(std::lround((s.GetBottom() + 1 - m_image.y) * m_scale)));
    return RECT{std::max(0, x), std::max(0, y), r, b};
  }

  std::function<void()> onChange;

 private:
  enum class Drag { None, Frame, Band };

  void OnPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    if (m_bitmap.IsOk()) dc.DrawBitmap(m_bitmap, m_image.x, m_image.y);
    // A band being drawn shows before m_haveRect is set, which happens only on release.
    if (m_mode == 1 || (m_mode == 2 && (m_haveRect || m_drag == Drag::Band))) {
      dc.SetBrush(*wxTRANSPARENT_BRUSH);
      dc.SetPen(wxPen(*wxBLACK));
      // A black outline just outside the white one keeps the selection visible over both light and
      // dark pictures.
      dc.DrawRectangle(wxRect(m_sel).Inflate(1));
      dc.SetPen(wxPen(*wxWHITE));
      dc.DrawRectangle(m_sel);
    }
  }

  // Holds a point to the picture's own pixels, so a band can be dragged past the edge without
  // growing beyond it.
  wxPoint Inside(wxPoint p) const {
    p.x = std::clamp(p.x, m_image.x, m_image.GetRight());
    p.y = std::clamp(p.y, m_image.y, m_image.GetBottom());
    return p;
  }

  void OnDown(wxMouseEvent& e) {
    const wxPoint p = e.GetPosition();
    // The frame moves only when grabbed inside; in mode 2 a press anywhere on the picture starts a
    // new band and discards the last.
    if (m_mode == 1 && m_sel.Contains(p)) {
      m_drag = Drag::Frame;
      m_grab = p - m_sel.GetTopLeft();
      SetCursor(wxCursor(wxCURSOR_SIZING));
    } else if (m_mode == 2 && m_image.Contains(p)) {
      m_drag = Drag::Band;
      m_anchor = p;
      m_sel = wxRect(p, wxSize(1, 1));
      m_haveRect = false;
      SetCursor(wxCursor(wxCURSOR_CROSS));
    } else {
      return;
    }
    // With the mouse captured, moves and the release still arrive when the pointer leaves the
    // window.
    if (!HasCapture()) CaptureMouse();
  }

  void OnMove(wxMouseEvent& e) {
    if (m_drag == Drag::None) return;
    if (m_drag == Drag::Frame) {
      // The pointer is held to where the frame can go: the frame keeps the
      // spot it was grabbed by under the pointer and stops at the picture's
      // edges, and moving back picks it up only where it was left.
      const wxPoint p = e.GetPosition() - m_grab;
      // With the picture at x 50 and 200 wide, a frame of 24 can go as far as 250 - 24 = 226. The
      // inner max keeps the upper limit from falling below the lower one, which std::clamp does
      // not allow.
      m_sel.x = std::clamp(p.x, m_image.x, std::max(m_image.x, m_image.GetRight() + 1 - m_sel.width));
      m_sel.y = std::clamp(p.y, m_image.y, std::max(m_image.y, m_image.GetBottom() + 1 - m_sel.height));
    } else {
      // wxRect puts the two corners in order, so the band can be drawn in any direction from the
      // anchor.
      m_sel = wxRect(m_anchor, Inside(e.GetPosition()));
    }
    Refresh();
    if (onChange) onChange();
  }

  void OnUp(wxMouseEvent&) {
    if (m_drag == Drag::None) return;
    // A click without movement leaves a 1 x 1 band, which does not count as a selection; Result
    // then reports it as empty.
    if (m_drag == Drag::Band) m_haveRect = m_sel.width > 1 || m_sel.height > 1;
    m_drag = Drag::None;
    SetCursor(wxNullCursor);
    if (HasCapture()) ReleaseMouse();
    if (onChange) onChange();
  }

  // Borrowed from the caller and read again when a thumbnail is cut, so it must stay valid while
  // this window uses it.
  HBUF32 m_source = nullptr;
  HBUF32 m_display = nullptr;
  wxBitmap m_bitmap;
  int m_width = 0, m_height = 0, m_thumbW = 0, m_thumbH = 0;
  double m_scale = 1;
  wxRect m_image, m_sel;
  wxPoint m_anchor, m_grab;
  int m_mode = 0;
  bool m_haveRect = false;
  Drag m_drag = Drag::None;
  wxDECLARE_DYNAMIC_CLASS(CPickRegion);
};

// The selected objects as a row of thumbnails, the chosen one marked; a
// click or the arrow keys choose another. Cells are 62 x 86 pixels with the
// object's number under its picture when the row is at least 100 pixels
// high, else 66 x 64 with the picture alone.
class CObjectStrip : public wxScrolledCanvas {
 public:
  CObjectStrip(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size, const THUMBPICKOBJ* objects,
               int count)
      : wxScrolledCanvas(parent, id, pos, size, wxBORDER_SUNKEN | wxHSCROLL | wxWANTS_CHARS) {
    const bool tall = size.y >= 100;
    m_cell = tall ? wxSize(62, 86) : wxSize(66, 64);
    m_numbered = tall;
    const int side = std::min(m_cell.x, m_cell.y) - 8;
    // Thumbnails are made once here and the objects array is not kept. An object without a usable
    // picture still gets an empty bitmap, so positions keep matching the object numbers.
    for (int i = 0; i < count; ++i) m_thumbs.push_back(Thumbnail(static_cast<HBUF32>(objects[i].pBuffer), side));
    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));
    // One scroll step is one cell wide, which lets SetChosen turn a cell's position into a scroll
    // position by division.
    SetScrollRate(m_cell.x, 0);
    SetVirtualSize(m_cell.x * count + 2 * kGap, m_cell.y);
    Bind(wxEVT_PAINT, &CObjectStrip::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& e) {
      // Taking the focus on a click is what lets the arrow keys reach the strip afterwards.
      SetFocus();
      const int i = CellAt(CalcUnscrolledPosition(e.GetPosition()));
      if (i >= 0) Choose(i);
    });
    Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& e) {
      const int key = e.GetKeyCode();
      // At either end of the row the key is not used up but passed on through Skip.
      if (key == WXK_LEFT && m_chosen > 0) Choose(m_chosen - 1);
      else if (key == WXK_RIGHT && m_chosen + 1 < Count()) Choose(m_chosen + 1);
      else e.Skip();
    });
  }

  int Count() const { return static_cast<int>(m_thumbs.size()); }
  int Chosen() const { return m_chosen; }
  // Marks the cell and scrolls to it without calling onChoose, so the dialog can set its starting
  // object without a reload. Choose is the path that reports a user's choice.
  void SetChosen(int index) {
    m_chosen = index;
    int unitX = 1, unitY = 1;
    GetScrollPixelsPerUnit(&unitX, &unitY);
    const wxRect cell = CellRect(index);
    const wxPoint view = GetViewStart();
    const int clientW = GetClientSize().x;
    // Scrolls only when part of the cell is out of view. Cell 5 of width 62 starts at 2 + 310 =
    // 312, and 312 / 62 gives scroll position 5. The -1 leaves the vertical position alone.
    if (unitX > 0 && (cell.x < view.x * unitX || cell.GetRight() > view.x * unitX + clientW))
      Scroll(cell.x / unitX, -1);
    Refresh();
  }
  // The cell of object i in unscrolled coordinates.
  wxRect CellRect(int i) const { return wxRect(kGap + i * m_cell.x, 0, m_cell.x, m_cell.y); }
  // Whether object i has a picture to show.
  bool HasThumbnail(int i) const { return i >= 0 && i < Count() && m_thumbs[static_cast<size_t>(i)].IsOk(); }

  std::function<void(int)> onChoose;

 private:
  static constexpr int kGap = 2;

  static wxBitmap Thumbnail(HBUF32 source, int side) {
    int w = 0, h = 0;
    if (!source || !buf32GetWHU(source, &w, &h, nullptr) || w <= 0 || h <= 0) return {};
    const k32feui::FitResult fit = k32feui::FitSizeKeepAspect(side + 12, side + 12, w, h);
    // A picture that needs no scaling is turned into a bitmap directly, with no temporary buffer
    // to free.
    if (fit.width == w && fit.height == h) return BufferBitmap(source);
    const int size[2] = {fit.width, fit.height};
    HBUF32 small = nullptr;
    if (!k32BufferResample(size, source, &small, nullptr)) return {};
    wxBitmap bitmap = BufferBitmap(small);
    buf32Free(small);
    return bitmap;
  }

  // Takes unscrolled coordinates, as CellRect gives them, and returns -1 for the gap before the
  // first cell or the space after the last.
  int CellAt(const wxPoint& p) const {
    for (int i = 0; i < Count(); ++i)
      if (CellRect(i).Contains(p)) return i;
    return -1;
  }

  void Choose(int index) {
    // Choosing the marked object again does nothing; otherwise the dialog would reload it and lose
    // the current mode and selection.
    if (index == m_chosen) return;
    SetChosen(index);
    if (onChoose) onChoose(index);
  }

  void OnPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    // Shifts the drawing origin by the scroll position, so the cells can be drawn at their
    // unscrolled places.
    DoPrepareDC(dc);
    dc.SetFont(GetFont());
    for (int i = 0; i < Count(); ++i) {
      const wxRect cell = CellRect(i);
      const bool chosen = i == m_chosen;
      if (chosen) {
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT)));
        dc.DrawRectangle(wxRect(cell).Deflate(1));
      }
      // Must be the same side the constructor used for the thumbnails, or they would no longer be
      // centred in their boxes: 54 in the tall layout, 56 in the low one.
      const int side = std::min(m_cell.x, m_cell.y) - 8;
      const wxRect box(cell.x + (cell.width - side) / 2, cell.y + 4, side, side);
      const wxBitmap& thumb = m_thumbs[static_cast<size_t>(i)];
      if (thumb.IsOk())
        dc.DrawBitmap(thumb, box.x + (side - thumb.GetWidth()) / 2, box.y + (side - thumb.GetHeight()) / 2);
      Draw3DFrame(dc, wxRect(box).Inflate(1), false);
      if (m_numbered) {
        dc.SetTextForeground(
            wxSystemSettings::GetColour(chosen ? wxSYS_COLOUR_HIGHLIGHTTEXT : wxSYS_COLOUR_WINDOWTEXT));
        const wxString number = wxString::Format("%d", i + 1);
        const wxSize extent = dc.GetTextExtent(number);
        // The number is centred in what remains under the picture. In an 86 high cell the box ends
        // at 57, so the label has the rows from 61 to 85.
        const int labelTop = box.GetBottom() + 4;
        dc.DrawText(number, cell.x + (cell.width - extent.x) / 2,
                    labelTop + (cell.GetBottom() - labelTop - extent.y) / 2);
      }
    }
  }

  std::vector<wxBitmap> m_thumbs;
  wxSize m_cell;
  bool m_numbered = true;
  int m_chosen = 0;
};

// Lets the user pick an object and a part of it, closing with 1 for OK, 2 for Cancel and 0 when it
// could not start. It keeps a reference to the record, which must outlive it. Choosing an object
// loads it into the region, and the region reports selection changes back through onChange for the
// texts and preview.
class CPickDialog : public CDialog {
 public:
  CPickDialog(THUMBPICKPARAM& record, wxWindow* parent)
      : CDialog(kPickTemplate, parent, k32feui::EffectResources()), m_record(record) {}

  int Chosen() const { return m_chosen; }
  const RECT& ChosenRect() const { return m_rect; }

  BOOL OnInitDialog() override {
    // The remembered index may come from a longer list, so it is clamped; with no objects it
    // becomes 0.
    m_chosen = m_start = std::clamp(PickByThumbnail_get_CurrentPickIndex(), 0, std::max(0, m_record.nObjects - 1));
    // Several objects start on the host's current one when it is among them.
    if (m_record.nObjects > 1 && m_record.pObjects)
      for (int i = 0; i < m_record.nObjects; ++i)
        if (m_record.pObjects[i].pBuffer == m_record.pCurrentBuffer) {
          m_chosen = m_start = i;
          break;
        }
    // The casts give null when the template's control is absent or of another class, and the
    // dialog then ends below.
    m_region = dynamic_cast<CPickRegion*>(FindWindow(kRegion));
    m_preview = dynamic_cast<CPicControl*>(FindWindow(kPreview));
    const RECT& t = m_record.rcThumb;
    if (!m_region || !m_preview ||
        !m_region->Load(static_cast<HBUF32>(Current()), t.right - t.left, t.bottom - t.top)) {
      // Ending is put off until initialisation has returned, as the dialog is still being set up
      // at this point.
      CallAfter([this] { EndDialog(0); });
      return FALSE;
    }
    m_region->onChange = [this] { ShowSelection(); };
    // The hook sees F1 before the focused control does; other keys go on through Skip.
    Bind(wxEVT_CHAR_HOOK, [](wxKeyEvent& e) {
      if (e.GetKeyCode() == WXK_F1) k32feui::ShowEffectHelp(kPickHelpTopic);
      else e.Skip();
    });
    for (int k = 0; k < 3; ++k)
      OnControl(static_cast<UINT>(kModeWhole + k), BN_CLICKED, [this, k] { SwitchMode(k); });
    if (wxWindow* list = FindWindow(kObjectList)) {
      if (m_record.nObjects > 1 && m_record.pObjects) {
        // Several objects: a list to choose from, in place of the template's box.
        const wxPoint pos = list->GetPosition();
        // Position and size are read before the placeholder is destroyed, since the strip takes
        // over its place and its control id.
        const wxSize size = list->GetSize();
        list->Destroy();
        auto* strip = new CObjectStrip(this, kObjectList, pos, size, m_record.pObjects, m_record.nObjects);
        // Set before onChoose is connected; the region has already loaded this object.
        strip->SetChosen(m_chosen);
        strip->onChoose = [this](int index) { ChooseObject(index); };
      } else {
        // One object: the list part is cut off.
        list->Destroy();
        const wxSize size = GetClientSize();
        // The dialog is shortened in the proportion 168 to 236, so a client height of 472 becomes
        // 336. The buttons are moved to end 8 pixels above the new bottom edge.
        const int height = size.y * 168 / 236;
        for (int id : {IDOK, IDCANCEL})
          if (wxWindow* b = FindWindow(id)) b->Move(b->GetPosition().x, height - b->GetSize().y - 8);
        // After the template's own fitting.
        CallAfter([this, size, height] { SetClientSize(size.x, height); });
      }
    }
    StartObject();
    return TRUE;
  }

  void OnOK() override {
    RECT r{};
    HBUF32 thumb = nullptr;
    // On false the reason has already been shown, and the dialog stays open for another try.
    if (!m_region->Result(r, thumb)) return;
    if (m_record.ppSourceBuf) *m_record.ppSourceBuf = m_region->Source();
    // The thumbnail passes to the host when it gave a place for it, and is freed here otherwise.
    // The source buffer above is handed over as a plain pointer, not a copy.
    if (m_record.ppThumbBuf) *m_record.ppThumbBuf = thumb;
    else if (thumb) buf32Free(thumb);
    m_rect = r;
    // The choice is remembered only on OK, so a cancelled dialog leaves the earlier index in
    // place.
    PickByThumbnail_set_CurrentPickIndex(m_chosen);
    EndDialog(1);
  }

  void OnCancel() override { EndDialog(2); }

 private:
  void* Current() const {
    // The array counts only when there is more than one object; with a single object
    // pCurrentBuffer is used even if an array was given.
    if (m_record.nObjects > 1 && m_record.pObjects) return m_record.pObjects[m_chosen].pBuffer;
    return m_record.pCurrentBuffer;
  }

  // Modes by the picture's size: the frame needs room for the thumbnail.
  void StartObject() {
    const int w = m_region->ImageWidth(), h = m_region->ImageHeight();
    const RECT& t = m_record.rcThumb;
    // Without this limit a frame of the thumbnail's size would reach past the picture's edge.
    EnableDlgItem(kModeWhole + 1, w >= t.right - t.left && h >= t.bottom - t.top);
    EnableDlgItem(kModeWhole + 2, w >= kMinFreeSide && h >= kMinFreeSide);
    // Brings the buttons back in line with the region, which Load has just put into mode 0.
    CheckRadioButton(kModeWhole, kModeWhole + 2, kModeWhole);
    SetDlgItemText(kModeText, kModeTexts[0]);
    m_preview->SetPicture(static_cast<HBUF32>(Current()));
    SetDlgItemText(kPositionText, SizeText(0, 0).c_str());
    SetDlgItemText(kSizeText, SizeText(w, h).c_str());
  }

  void SwitchMode(int mode) {
    // During a drag the mode must not change under the region, so the click is undone by checking
    // the button of the current mode again.
    if (m_region->Dragging()) {
      CheckRadioButton(kModeWhole, kModeWhole + 2, kModeWhole + m_region->Mode());
      return;
    }
    if (mode == m_region->Mode()) return;
    SetDlgItemText(kModeText, kModeTexts[mode]);
    m_region->SetMode(mode);
    if (mode == 0) {
      m_preview->SetPicture(static_cast<HBUF32>(Current()));
      SetDlgItemText(kPositionText, SizeText(0, 0).c_str());
      SetDlgItemText(kSizeText, SizeText(m_region->ImageWidth(), m_region->ImageHeight()).c_str());
    } else {
      ShowSelection();
    }
  }

  // Runs on each mouse move of a drag as well as on release, cutting a fresh thumbnail each time
  // so the preview follows the selection.
  void ShowSelection() {
    const RECT r = m_region->PictureRect();
    SetDlgItemText(kPositionText, SizeText(r.left, r.top).c_str());
    SetDlgItemText(kSizeText, SizeText(r.right - r.left, r.bottom - r.top).c_str());
    // For an empty part the numbers are updated, but the preview keeps its last picture.
    if (r.right - r.left <= 0 || r.bottom - r.top <= 0) return;
    const RECT& t = m_record.rcThumb;
    if (HBUF32 cut = CutThumbnail(m_region->Source(), r, t.right - t.left, t.bottom - t.top))
      m_preview->SetPicture(nullptr, cut);
  }

  void ChooseObject(int index) {
    if (index < 0 || index >= m_record.nObjects) return;
    // Has to be set first, because Current reads it both for the load and again in StartObject.
    m_chosen = index;
    const RECT& t = m_record.rcThumb;
    m_region->Load(static_cast<HBUF32>(Current()), t.right - t.left, t.bottom - t.top);
    StartObject();
  }

  THUMBPICKPARAM& m_record;
  CPickRegion* m_region = nullptr;
  CPicControl* m_preview = nullptr;
  int m_chosen = 0, m_start = 0;
  RECT m_rect{};
};

}  // namespace

// Written out by hand instead of with the usual wxWidgets macro so that the class is registered as
// "PicImageClass", not under its C++ name. The two functions below complete what
// wxDECLARE_DYNAMIC_CLASS declares.
wxClassInfo CPickRegion::ms_classInfo(wxT("PicImageClass"), &wxPanel::ms_classInfo, nullptr,
                                      int(sizeof(CPickRegion)), CPickRegion::wxCreateObject);
wxClassInfo* CPickRegion::GetClassInfo() const { return &CPickRegion::ms_classInfo; }
wxObject* CPickRegion::wxCreateObject() { return new CPickRegion; }

extern "C" int k32ShowPickDlg(THUMBPICKPARAM* record, HWND parent) {
  if (!record || !k32feui::EffectResources()) return 0;
  // The dialog works on a copy, so the caller's record changes only after OK. Buffers are still
  // delivered through the copied pointers, straight into the caller's variables.
  THUMBPICKPARAM copy = *record;
  CPickDialog dialog(copy, k32feui::OwnerWindow(parent));
  const INT_PTR result = dialog.DoModal();
  if (result == 1) {
    // Two fields change meaning on the way out: rcThumb brings in the thumbnail's size and returns
    // the chosen part in picture pixels, and nObjects brings in the count and returns the chosen
    // index.
    record->rcThumb = dialog.ChosenRect();
    record->nObjects = dialog.Chosen();
  }
  // Any result other than OK or Cancel, such as a dialog that could not start, is reported as 0.
  return result == 1 ? 1 : result == 2 ? 2 : 0;
}
