// The crop wizard: a three-page sheet over one picture. Page 1 shows the
// crop the transform library proposes, page 2 lets the user draw the
// rectangle or type its print size, page 3 lays the cropped part on the paper
// and sets its print size. The pages share the sheet's record.

#include "CropWizard.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/dcbuffer.h>
#include <wx/dcclient.h>
#include <wx/font.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/spinbutt.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "BufferImage.h"
#include "k32Base/OwnedHandles.h"
#include "k32Base/k32Image.h"
#include "platform/ResourceLibrary.h"
#include "res/KIPARES.h"
#include "platform/ui/MessageBox.h"
#include "platform/uiframe/PropertySheet.h"
#include "trimwiz/CropBuffers.h"
#include "trimwiz/CropGeometry.h"
#include "trimwiz/IAdjustTool.h"
#include "trimwiz/RectTracker.h"

namespace trimwiz {
namespace {

using k32base::OwnedBuffer;
using namespace res::KIPARES;

// Wizard buttons shown per page.
constexpr int kShowNext = 1;
constexpr int kShowBack = 2;
constexpr int kShowFinish = 4;

// The paper's shadow and the margin the paper keeps inside its control.
constexpr int kShadow = 4;

// Loaded on the first call and kept for the life of the process. RunCropWizard tests the handle
// before it builds the pages, which pass it on to their base class.
HINSTANCE Resources() {
  static HINSTANCE lib = LoadResourceLibrary("KIPARES");
  return lib;
}

std::string Text(UINT id) { return platform::LoadResourceString(Resources(), id); }

wxString WText(UINT id) { return wxString::FromUTF8(Text(id)); }

// The checked texture that shows through where a mask leaves the picture
// out: 16 x 16 pixels in cells of 4.
const BYTE* Texture() {
  static BYTE tile[16 * 16 * 3];
  static bool made = false;
  if (!made) {
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) {
        // Odd and even cell sums alternate: pixel (5, 2) gives 1 + 0 and is 204, pixel (5, 6)
        // gives 1 + 1 and is 255.
        const BYTE v = ((x / 4 + y / 4) % 2) ? 204 : 255;
        for (int c = 0; c < 3; ++c) tile[(y * 16 + x) * 3 + c] = v;
      }
    made = true;
  }
  return tile;
}

// A copy of `picture` with the texture under it, weighted by the mask.
OwnedBuffer ComposeOverTexture(HBUF32 picture, HBUF32 mask) {
  int w = 0, h = 0, bytes = 0;
  // A picture that hasn't 3 bytes a pixel gives null, as does a failed step below. The callers
  // then show the picture without the texture.
  if (!buf32GetWHU(picture, &w, &h, &bytes) || bytes != 3) return nullptr;
  HBUF32 background = nullptr;
  if (!buf32DupBuf(picture, &background)) return nullptr;
  // The copy supplies the size and format; the tiles are laid over its pixels before the picture
  // is merged back in. From here `out` owns it, so the early return below frees it.
  OwnedBuffer out(background);
  for (int y = 0; y < h; y += 16)
    for (int x = 0; x < w; x += 16) buf32MergeMem(background, x, y, Texture(), 16, 16);
  if (!i32MergeBufToBuf(picture, 0, 0, mask, background, nullptr, 0, 0)) return nullptr;
  return out;
}

// The result belongs to the caller, and null means failure. Masks go through here as well, so a
// resized mask can get in-between values along its edges.
OwnedBuffer Resample(HBUF32 source, int width, int height) {
  const int size[2] = {width, height};
  HBUF32 out = nullptr;
  if (!k32BufferResampleEx(size, source, &out, nullptr, nullptr, K32_RESAMPLE_BILINEAR))
    return nullptr;
  return OwnedBuffer(out);
}

RECT Offset(RECT r, POINT by) { return RECT{r.left + by.x, r.top + by.y, r.right + by.x, r.bottom + by.y}; }

wxRect ToWx(const RECT& r) { return wxRect(r.left, r.top, r.right - r.left, r.bottom - r.top); }

double ParseValue(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

// ChangeValue raises no text event, unlike SetValue. Without that, writing a corrected value would
// call the page's OnSizeEdited again from inside itself.
void SetEditValue(wxWindow* edit, double value) {
  if (auto* e = dynamic_cast<wxTextCtrl*>(edit)) e->ChangeValue(wxString::FromUTF8(FormatSize(value)));
}

// The upper limit is raised to the lower one if need be, so the range can't turn over: a picture
// 0.05 inch wide asks for 10 to 5 and gets 10 to 10.
void SetSpin(wxWindow* window, int low, int high, int position) {
  if (auto* spin = dynamic_cast<wxSpinButton*>(window)) {
    spin->SetRange(low, std::max(low, high));
    spin->SetValue(std::clamp(position, low, std::max(low, high)));
  }
}

// Spins step by 10 hundredths a click.
void BindSpin(wxWindow* window, std::function<void(int position)> moved) {
  auto* spin = dynamic_cast<wxSpinButton*>(window);
  if (!spin) return;
  auto step = [spin, moved](wxSpinEvent& e, int by) {
    // The veto stops the control's own step, and the position is set by hand instead. It halts at
    // the limits: from 120 with a maximum of 125, a click goes to 125, not 130.
    e.Veto();
    const int position = std::clamp(spin->GetValue() + by, spin->GetMin(), spin->GetMax());
    spin->SetValue(position);
    moved(position);
  };
  spin->Bind(wxEVT_SPIN_UP, [step](wxSpinEvent& e) { step(e, 10); });
  spin->Bind(wxEVT_SPIN_DOWN, [step](wxSpinEvent& e) { step(e, -10); });
}

void DrawHandles(wxDC& dc, const RectTracker& tracker) {
  dc.SetPen(*wxBLACK_PEN);
  dc.SetBrush(*wxWHITE_BRUSH);
  for (const RECT& h : tracker.Handles()) dc.DrawRectangle(ToWx(h));
}

// The frame tracker: a dotted frame that shows on light and dark pictures.
void DrawFrameTracker(wxDC& dc, const RectTracker& tracker) {
  const wxRect r = ToWx(tracker.Rect());
  dc.SetBrush(*wxTRANSPARENT_BRUSH);
  dc.SetPen(wxPen(*wxWHITE, 1));
  dc.DrawRectangle(r);
  dc.SetPen(wxPen(*wxBLACK, 1, wxPENSTYLE_DOT));
  dc.DrawRectangle(r);
  DrawHandles(dc, tracker);
}

void DrawSunkenEdge(wxDC& dc, wxRect r) {
  // Grown by one pixel so that the edge lies around the picture and hides none of it.
  r.Inflate(1);
  dc.SetBrush(*wxTRANSPARENT_BRUSH);
  dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_3DSHADOW)));
  dc.DrawLine(r.GetLeft(), r.GetBottom(), r.GetLeft(), r.GetTop());
  dc.DrawLine(r.GetLeft(), r.GetTop(), r.GetRight(), r.GetTop());
  dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_3DHIGHLIGHT)));
  dc.DrawLine(r.GetRight(), r.GetTop(), r.GetRight(), r.GetBottom());
  // DrawLine leaves out its end point, so this line runs one pixel further to close the corner.
  dc.DrawLine(r.GetRight(), r.GetBottom(), r.GetLeft() - 1, r.GetBottom());
}

// Handles 0 to 3 are corners and 4 to 7 are sides. Opposite handles share a cursor because they
// pull along the same line.
wxStockCursor CursorFor(int hit) {
  switch (hit) {
    case 0: case 2: return wxCURSOR_SIZENWSE;
    case 1: case 3: return wxCURSOR_SIZENESW;
    case 4: case 6: return wxCURSOR_SIZENS;
    case 5: case 7: return wxCURSOR_SIZEWE;
    case kHitMove: return wxCURSOR_SIZING;
    default: return wxCURSOR_ARROW;
  }
}

// Two panes side by side on a control, each a picture under its caption.
class CTwoPaneView {
 public:
  static constexpr int kCaption = 22;
  static constexpr int kGap = 8;

  explicit CTwoPaneView(wxWindow* host) : m_host(host) {
    // wxAutoBufferedPaintDC needs this background style. The paint handler below holds `this`, so
    // the view has to live as long as its host can be painted.
    host->SetBackgroundStyle(wxBG_STYLE_PAINT);
    host->Bind(wxEVT_PAINT, [this](wxPaintEvent&) { Paint(); });
  }
  wxWindow* Host() const { return m_host; }

  // The room for one pane's picture, with a margin that the frame's handles
  // can reach into.
  static constexpr int kMargin = 6;
  // A control 416 wide leaves (416 - 8) / 2 - 12 = 192 for each picture. The floor of 1 keeps a
  // tiny control from giving a size of zero or less.
  wxSize PaneSize() const {
    const wxSize c = m_host->GetClientSize();
    return wxSize(std::max((c.x - kGap) / 2 - 2 * kMargin, 1),
                  std::max(c.y - kCaption - 2 * kMargin, 1));
  }
  void SetPane(int pane, const wxImage& image, const wxString& caption) {
    // An image that isn't valid empties the pane, and Paint then draws its caption alone.
    m_bitmap[pane] = image.IsOk() ? wxBitmap(image) : wxBitmap();
    m_caption[pane] = caption;
    m_host->Refresh();
  }
  const wxBitmap& Bitmap(int pane) const { return m_bitmap[pane]; }
  // Where pane `pane` shows its picture: centred in the pane.
  wxRect PictureRect(int pane) const {
    // Worked out from the control's present size at each call. In a control 416 wide, pane 1
    // starts at 212, and a picture 192 wide in its 204 pixels goes to 212 + 6 = 218.
    const wxSize c = m_host->GetClientSize();
    const int paneWidth = (c.x - kGap) / 2;
    const wxSize size = m_bitmap[pane].IsOk() ? m_bitmap[pane].GetSize() : wxSize(0, 0);
    const int x = pane * (paneWidth + kGap) + (paneWidth - size.x) / 2;
    const int y = kCaption + (c.y - kCaption - size.y) / 2;
    return wxRect(wxPoint(x, y), size);
  }

  // Draws a pane in place of the view when it answers true.
  std::function<bool(wxDC& dc, int pane, const wxRect& picture)> paintPane;

 private:
  void Paint() {
    wxAutoBufferedPaintDC dc(m_host);
    dc.SetBackground(wxBrush(m_host->GetParent()->GetBackgroundColour()));
    dc.Clear();
    const wxSize c = m_host->GetClientSize();
    const int paneWidth = (c.x - kGap) / 2;
    dc.SetFont(m_host->GetFont());
    for (int pane = 0; pane < 2; ++pane) {
      const wxRect captionRect(pane * (paneWidth + kGap), 0, paneWidth, kCaption);
      dc.DrawLabel(m_caption[pane], captionRect, wxALIGN_CENTER);
      if (!m_bitmap[pane].IsOk()) continue;
      const wxRect r = PictureRect(pane);
      if (paintPane && paintPane(dc, pane, r)) continue;
      dc.DrawBitmap(m_bitmap[pane], r.GetTopLeft());
      DrawSunkenEdge(dc, r);
    }
  }

  wxWindow* m_host;
  wxBitmap m_bitmap[2];
  wxString m_caption[2];
};

class CCropWizard;

// Common base of the pages. Its reference to the sheet is how they share the record, the previews
// and the scales; the sheet holds the pages as members, so the reference stays good for as long as
// they exist.
class CCropStep : public CPropertyPage {
 public:
  CCropStep(CCropWizard& wizard, UINT templateId)
      : CPropertyPage(templateId, nullptr, Resources()), m_wizard(wizard) {}

 protected:
  void ShowError();
  void CancelLater();
  void SetTitleText(int id, UINT text);
  void ShowButtons(int bits);
  // Crops the source to `rect` (picture pixels) into the record's results.
  bool MakeResult(const RECT& rect);
  void Hide(int id) {
    if (wxWindow* w = GetDlgItem(id)) w->Hide();
  }

  CCropWizard& m_wizard;
};

// Builds the preview, the mask's preview and the scales that the later pages read, so this page
// has to be initialised before them.
class CCropStep1 final : public CCropStep {
 public:
  CCropStep1(CCropWizard& wizard, UINT templateId) : CCropStep(wizard, templateId) {}
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  BOOL OnWizardFinish() override;

 private:
  bool Prepare();
  std::unique_ptr<CTwoPaneView> m_view;
};

// Keeps one selection in two forms: a rectangle in preview pixels and a print size in the current
// unit. A drag goes from rectangle to size through SizesFromRect, and typing goes from size to
// rectangle through OnSizeEdited. Page 3 starts from both.
class CCropStep2 final : public CCropStep {
 public:
  CCropStep2(CCropWizard& wizard, UINT templateId) : CCropStep(wizard, templateId) {}
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  // As in MFC's property sheets, -1 holds the sheet on this page and 0 lets it move on.
  LRESULT OnWizardNext() override { return ValuesInRange() ? 0 : -1; }
  BOOL OnWizardFinish() override;

  int Unit() const { return m_unit; }
  double CurrentWidth() const { return m_curWidth; }
  double CurrentHeight() const { return m_curHeight; }
  const RECT& CropRect() const { return m_crop; }
  const RECT& PreviewRect() const { return m_previewRect; }

 private:
  bool Prepare();
  void MakeDimmedPreview(HBUF32 picture);
  void FixOrigin();
  bool PaintPane(wxDC& dc, int pane, const wxRect& picture);
  void OnMouse(wxMouseEvent& e);
  void SizesFromRect();
  void OnSizeEdited(bool horizontal);
  void OnSpin(bool horizontal, int position);
  void OnUnitChanged();
  void ShowValues();
  bool ValuesInRange();

  std::unique_ptr<CTwoPaneView> m_view;
  RectTracker m_tracker;
  OwnedBuffer m_viewPicture;
  // Stays invalid when the picture couldn't be darkened; PaintPane then uses the plain one.
  wxBitmap m_dimmed;
  int m_unit = kUnitInch;
  // These feed the edit fields, while the m_cur pair below is what the range check and page 3
  // read. Whoever sets one pair sets the other too.
  double m_width = 0, m_height = 0;
  double m_curWidth = 0, m_curHeight = 0;
  // The whole picture's print size in the current unit, which is the upper limit for typed values.
  double m_maxWidth = 0, m_maxHeight = 0;
  // In preview pixels, counted from the preview's top left corner. The tracker works in the
  // control's coordinates, so m_origin is added on the way in and taken off on the way out.
  RECT m_crop{0, 0, 0, 0};
  RECT m_previewRect{0, 0, 0, 0};
  POINT m_origin{0, 0};
  bool m_originFixed = false;
  bool m_ready = false;
};

// Sets the print size, not the crop: the rectangle drawn on the paper stands for the size alone,
// and the part cut out is still page 2's. OnSetActive works everything out again from page 2, so
// sizes chosen here are lost when the user goes back and returns.
class CCropStep3 final : public CCropStep {
 public:
  CCropStep3(CCropWizard& wizard, CCropStep2& step2)
      : CCropStep(wizard, dialog::LayoutPage), m_step2(step2) {}
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  BOOL OnWizardFinish() override;

 private:
  void Paint();
  void OnMouse(wxMouseEvent& e);
  void OnSizeEdited(bool horizontal);
  void OnUnitChanged();
  void ShowSizeTexts();
  double PrintFromOnPage(double onPage, double screenScale, int dpi) const;

  CCropStep2& m_step2;
  wxWindow* m_area = nullptr;
  RectTracker m_tracker;
  wxBitmap m_picture;
  int m_unit = kUnitInch;
  double m_printWidth = 0, m_printHeight = 0;
  // Kept in inches whatever unit is shown, so a change of unit needs no conversion here.
  double m_paperWidth = 8.27, m_paperHeight = 11.69;  // inches
  int m_paperCode = 9;
  UINT m_paperNames = text::PrinterPapers;
  RECT m_page{0, 0, 0, 0};
  // Screen pixels for one picture pixel at print scale 1.
  double m_screenX = 1, m_screenY = 1;
  // What was left of the size on the page after cutting it to whole pixels, used to undo that loss
  // when a size is worked back from the page.
  double m_ratioX = 1, m_ratioY = 1;
  bool m_ready = false;
};

// Owns the pages and what they share; the record is the caller's and has to outlive the sheet.
// Page 3 keeps a reference to page 2, so m_step2 is declared ahead of m_step3. The third page is
// built in any case but added only when print sizes are wanted.
class CCropWizard final : public CPropertySheet {
 public:
  CCropWizard(wxWindow* parent, CropWizardRecord& record)
      // The window shows the wizard's own name, not the sheet's inner caption.
      : CPropertySheet(Text(text::Caption).c_str(), parent),
        m_record(record),
        m_step1(*this, record.printSizePages ? dialog::AutoCropPage : dialog::AutoCropOnlyPage),
        m_step2(*this, record.printSizePages ? dialog::CropRectPage : dialog::CropRectOnlyPage),
        m_step3(*this, m_step2) {
    SetWizardMode();
    AddPage(&m_step1);
    AddPage(&m_step2);
    if (record.printSizePages) AddPage(&m_step3);
    m_titleFont = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).Bold();
  }

  INT_PTR DoModal() override {
    m_record.rect = RECT{0, 0, 0, 0};
    // The pages use the picture's size as soon as they are initialised, so it is read before the
    // sheet opens. A source that can't be read counts as a cancel.
    if (!buf32GetWHU(m_record.source, &m_pictureWidth, &m_pictureHeight, nullptr)) return IDCANCEL;
    return CPropertySheet::DoModal();
  }

  void ShowButtons(int bits) {
    // Each call sets all three buttons, so a page names its full set and nothing is left over from
    // the page before.
    const std::pair<int, int> buttons[] = {
        {ID_WIZNEXT, kShowNext}, {ID_WIZBACK, kShowBack}, {ID_WIZFINISH, kShowFinish}};
    for (auto [id, bit] : buttons)
      if (auto* b = dynamic_cast<wxButton*>(FindWindow(id))) {
        b->Show((bits & bit) != 0);
        b->Enable((bits & bit) != 0);
      }
    Layout();
  }

  CropWizardRecord& Record() { return m_record; }
  int PictureWidth() const { return m_pictureWidth; }
  int PictureHeight() const { return m_pictureHeight; }
  const wxFont& TitleFont() const { return m_titleFont; }

  // The preview and what page 1 makes of it.
  OwnedBuffer preview;
  // Empty when the record has no mask.
  OwnedBuffer previewMask;
  OwnedBuffer background;
  // Preview pixels per picture pixel. The axes differ slightly since each side is cut to whole
  // pixels: 4000 x 3001 shown as 400 x 300 gives 0.1 and 0.09997.
  double scaleX = 1.0;
  double scaleY = 1.0;

 private:
  CropWizardRecord& m_record;
  CCropStep1 m_step1;
  CCropStep2 m_step2;
  CCropStep3 m_step3;
  wxFont m_titleFont;
  int m_pictureWidth = 0;
  int m_pictureHeight = 0;
};

// ---- shared ----------------------------------------------------------------

void CCropStep::ShowError() {
  const std::string caption = Text(text::Caption);
  MessageBox(GetSafeHwnd(), Text(text::CropFailed).c_str(), caption.c_str(), MB_OK | MB_ICONERROR);
}

void CCropStep::CancelLater() {
  // Called from OnInitDialog, while the sheet is still being set up. CallAfter puts the closing
  // off until the event loop runs again.
  m_wizard.CallAfter([w = &m_wizard] { w->EndDialog(IDCANCEL); });
}

void CCropStep::SetTitleText(int id, UINT text) {
  if (wxWindow* title = GetDlgItem(id)) {
    // The font goes in before the text is wrapped, since Wrap measures with the font in use.
    title->SetFont(m_wizard.TitleFont());
    title->SetLabel(WText(text));
    if (auto* label = dynamic_cast<wxStaticText*>(title)) label->Wrap(title->GetSize().x);
  }
}

void CCropStep::ShowButtons(int bits) { m_wizard.ShowButtons(bits); }

// Writes to the record only when picture and mask are both cut, so a failure leaves no half
// result. The buffers then belong to the record, and RunCropWizard frees them if the sheet doesn't
// end with Finish.
bool CCropStep::MakeResult(const RECT& rect) {
  CropWizardRecord& rec = m_wizard.Record();
  HBUF32 result = nullptr, mask = nullptr;
  if (!CutRect(rec.source, rect, &result)) return false;
  if (rec.sourceMask && !CutRect(rec.sourceMask, rect, &mask)) {
    buf32Free(result);
    return false;
  }
  rec.rect = rect;
  rec.result = result;
  rec.resultMask = mask;
  return true;
}

// ---- page 1: the proposed crop ---------------------------------------------

BOOL CCropStep1::OnInitDialog() {
  SetTitleText(AutoCropPage::Title, text::AutoTitle);
  if (!Prepare()) {
    ShowError();
    CancelLater();
  }
  return TRUE;
}

bool CCropStep1::Prepare() {
  wxWindow* host = GetDlgItem(AutoCropPage::Picture);
  if (!host) return false;
  m_view = std::make_unique<CTwoPaneView>(host);
  wxSize pane = m_view->PaneSize();
  if (pane.x <= 0 || pane.y <= 0) pane = wxSize(128, 128);
  CropWizardRecord& rec = m_wizard.Record();
  const int w = m_wizard.PictureWidth(), h = m_wizard.PictureHeight();
  const SIZE fit = FitPreview(w, h, pane.x, pane.y);
  // A picture that already fits is copied, which keeps its pixels exact. It must be a copy because
  // the sheet frees its preview, while the source belongs to the caller.
  if (fit.cx == w && fit.cy == h) {
    HBUF32 copy = nullptr;
    if (!buf32DupBuf(rec.source, &copy)) return false;
    m_wizard.preview.reset(copy);
  } else {
    m_wizard.preview = Resample(rec.source, fit.cx, fit.cy);
  }
  if (!m_wizard.preview) return false;
  HBUF32 preview = m_wizard.preview.get();
  OwnedBuffer shown;
  if (rec.sourceMask) {
    m_wizard.previewMask = Resample(rec.sourceMask, fit.cx, fit.cy);
    if (!m_wizard.previewMask) return false;
    shown = ComposeOverTexture(preview, m_wizard.previewMask.get());
  }
  m_wizard.scaleX = double(fit.cx) / w;
  m_wizard.scaleY = double(fit.cy) / h;
  m_view->SetPane(0, BufferToImage(shown ? shown.get() : preview), WText(text::Original));

  HBUF32 cropped = nullptr;
  RECT found{};
  // The search runs on the preview, not the full picture, so the rectangle found is in preview
  // pixels. If it fails, the wizard reports an error and closes.
  if (!AutoCrop(preview, 0, &cropped, &found)) return false;
  OwnedBuffer proposed(cropped);
  // For now the record holds preview pixels. Whichever page finishes replaces them with picture
  // pixels along with the result.
  rec.rect = found;
  if (rec.sourceMask) {
    HBUF32 maskPart = nullptr;
    // The mask is cut with the rectangle just found, so it matches the proposed picture pixel for
    // pixel when the two are merged.
    if (!CutRect(m_wizard.previewMask.get(), found, &maskPart)) return false;
    OwnedBuffer ownedMask(maskPart);
    OwnedBuffer composed = ComposeOverTexture(proposed.get(), maskPart);
    if (composed) proposed = std::move(composed);
  }
  m_view->SetPane(1, BufferToImage(proposed.get()), WText(text::Proposed));
  return true;
}

BOOL CCropStep1::OnSetActive() {
  ShowButtons(kShowNext | kShowFinish);
  return TRUE;
}

BOOL CCropStep1::OnWizardFinish() {
  // No extent is given, so edges on the preview's border are divided like the others: at scale
  // 0.25 a right edge of 400 becomes 1599.
  const RECT r = PreviewToPicture(m_wizard.Record().rect, m_wizard.scaleX, m_wizard.scaleY,
                                  m_wizard.PictureWidth(), m_wizard.PictureHeight(), nullptr);
  if (!MakeResult(r)) {
    // A failed cut ends the sheet as a cancel, and FALSE keeps the finish from going through.
    ShowError();
    m_wizard.EndDialog(IDCANCEL);
    return FALSE;
  }
  return TRUE;
}

// ---- page 2: the crop rectangle --------------------------------------------

BOOL CCropStep2::OnInitDialog() {
  const CropWizardRecord& rec = m_wizard.Record();
  SetTitleText(CropRectPage::Title, rec.printSizePages ? text::RectTitle : text::RectTitleCropOnly);
  if (!Prepare()) {
    ShowError();
    CancelLater();
    return TRUE;
  }
  if (auto* unit = dynamic_cast<wxChoice*>(GetDlgItem(CropRectPage::Unit))) {
    // The unit constants double as positions in this list, so inches must stay first and
    // centimetres second.
    unit->Append(WText(text::Inches));
    unit->Append(WText(text::Centimetres));
    m_unit = UnitFromLocale();
    unit->SetSelection(m_unit);
  }
  // These need the unit chosen above. The selection starts as the whole picture, so the current
  // size equals the maximum.
  m_maxWidth = PrintSize(m_wizard.PictureWidth(), rec.resolutionX, rec.printScaleX, m_unit);
  m_maxHeight = PrintSize(m_wizard.PictureHeight(), rec.resolutionY, rec.printScaleY, m_unit);
  m_width = m_curWidth = m_maxWidth;
  m_height = m_curHeight = m_maxHeight;
  ShowValues();
  for (int id : {CropRectPage::Width, CropRectPage::Height})
    if (auto* edit = dynamic_cast<wxTextCtrl*>(GetDlgItem(id))) edit->SetMaxLength(7);
  OnControl(CropRectPage::Width, EN_CHANGE, [this] { OnSizeEdited(true); });
  OnControl(CropRectPage::Height, EN_CHANGE, [this] { OnSizeEdited(false); });
  OnControl(CropRectPage::Unit, CBN_SELCHANGE, [this] { OnUnitChanged(); });
  BindSpin(GetDlgItem(CropRectPage::WidthSpin), [this](int p) { OnSpin(true, p); });
  BindSpin(GetDlgItem(CropRectPage::HeightSpin), [this](int p) { OnSpin(false, p); });
  // Set last: OnSizeEdited ignores changes that arrive before the fields, limits and spins are
  // filled.
  m_ready = true;
  // Without print sizes the controls are merely hidden. Their values are still kept up to date,
  // and ValuesInRange skips its test.
  if (!rec.printSizePages) {
    namespace page = CropRectPage;
    for (int id : {page::PrintSizeBox, page::WidthLabel, page::HeightLabel, page::UnitLabel, page::Width,
                   page::Height, page::Unit, page::WidthSpin, page::HeightSpin, page::WidthRange, page::HeightRange})
      Hide(id);
  }
  return TRUE;
}

bool CCropStep2::Prepare() {
  wxWindow* host = GetDlgItem(CropRectPage::Picture);
  HBUF32 preview = m_wizard.preview.get();
  int pw = 0, ph = 0;
  if (!host || !buf32GetWHU(preview, &pw, &ph, nullptr)) return false;
  m_view = std::make_unique<CTwoPaneView>(host);
  // Starts with the whole preview selected. m_previewRect keeps that extent for later, when edges
  // on the border have to be recognised.
  m_previewRect = m_crop = RECT{0, 0, pw, ph};
  CropWizardRecord& rec = m_wizard.Record();
  if (rec.sourceMask) m_viewPicture = ComposeOverTexture(preview, m_wizard.previewMask.get());
  if (!m_viewPicture) {
    HBUF32 copy = nullptr;
    if (!buf32DupBuf(preview, &copy)) return false;
    m_viewPicture.reset(copy);
  }
  const wxImage image = BufferToImage(m_viewPicture.get());
  if (!image.IsOk()) return false;
  m_view->SetPane(0, image, wxString());
  m_view->SetPane(1, image, wxString());
  m_view->paintPane = [this](wxDC& dc, int pane, const wxRect& r) { return PaintPane(dc, pane, r); };
  for (auto type : {wxEVT_MOTION, wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_RIGHT_DOWN})
    host->Bind(type, &CCropStep2::OnMouse, this);
  // The capture can be lost without a button release. Ending the drag here keeps the rectangle
  // from following the pointer afterwards.
  host->Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) { m_tracker.EndDrag(); });
  MakeDimmedPreview(m_viewPicture.get());
  return true;
}

// The second pane shows the picture darkened outside the rectangle; the
// darkening is the brightness and contrast tool's, when it is there.
void CCropStep2::MakeDimmedPreview(HBUF32 picture) {
  IAdjustTool* tool = nullptr;
  if (FAILED(platform::CoCreateInstanceByProgID("VMB85.BnC", nullptr, IAdjustTool::Iid(),
                                                 reinterpret_cast<void**>(&tool))) ||
      !tool)
    return;
  // The first field is the block's size, which has to match the array; fields not listed stay
  // zero.
  BYTE block[288] = {};
  const int32_t fields[][2] = {{0, 288}, {264, 0}, {268, -50}, {272, -30}};
  for (auto [offset, value] : fields) std::memcpy(block + offset, &value, sizeof value);
  HBUF32 dimmed = nullptr;
  // If a step fails, m_dimmed stays invalid and the page works on without the darkening. The
  // result buffer is freed below even if the call reported a failure.
  if (tool->SetOptionData(block) && tool->DoAction(picture, nullptr, &dimmed, nullptr) && dimmed) {
    const wxImage image = BufferToImage(dimmed);
    if (image.IsOk()) m_dimmed = wxBitmap(image);
  }
  if (dimmed) buf32Free(dimmed);
  tool->Release();
}

// Works out where the picture sits in the control, once, at the first paint, mouse event or edit.
// With the picture at (6, 28) and the crop at (0, 0), the origin is (6, 28). Later calls do
// nothing, as they would reset the tracker in the middle of a drag.
void CCropStep2::FixOrigin() {
  if (m_originFixed || !m_view) return;
  const wxRect r = m_view->PictureRect(0);
  m_origin = POINT{r.x - m_crop.left, r.y - m_crop.top};
  // The bounds come first because the tracker cuts a new rectangle to them.
  m_tracker.SetBounds(Offset(m_previewRect, m_origin));
  m_tracker.SetRect(Offset(m_crop, m_origin));
  m_originFixed = true;
}

bool CCropStep2::PaintPane(wxDC& dc, int pane, const wxRect& r) {
  FixOrigin();
  const wxBitmap& shown = m_view->Bitmap(pane);
  if (pane == 0) {
    dc.DrawBitmap(shown, r.GetTopLeft());
    DrawSunkenEdge(dc, r);
    DrawFrameTracker(dc, m_tracker);
    return true;
  }
  dc.DrawBitmap(m_dimmed.IsOk() ? m_dimmed : shown, r.GetTopLeft());
  // GetSubBitmap needs a part that is not empty and lies within the bitmap. m_crop changes when
  // the button is released, so this pane follows a drag only then, while the frame in the first
  // pane moves at once.
  const wxRect part = ToWx(m_crop).Intersect(wxRect(shown.GetSize()));
  if (!part.IsEmpty()) dc.DrawBitmap(shown.GetSubBitmap(part), r.GetTopLeft() + part.GetTopLeft());
  DrawSunkenEdge(dc, r);
  return true;
}

void CCropStep2::OnMouse(wxMouseEvent& e) {
  FixOrigin();
  wxWindow* host = m_view->Host();
  const POINT p{e.GetX(), e.GetY()};
  if (e.GetEventType() == wxEVT_MOTION) {
    if (m_tracker.Dragging()) {
      if (m_tracker.Drag(p)) host->Refresh();
    } else {
      host->SetCursor(wxCursor(CursorFor(m_tracker.HitTest(p))));
    }
  } else if (e.GetEventType() == wxEVT_LEFT_DOWN) {
    if (m_tracker.BeginDrag(p) != kHitNothing && !host->HasCapture()) host->CaptureMouse();
  } else if (e.GetEventType() == wxEVT_LEFT_UP) {
    // The button can come up with no drag under way, for instance after a right click cancelled
    // it.
    if (!m_tracker.Dragging()) return;
    // The release point is applied before the drag ends, so the last stretch isn't lost if no
    // motion event reported it.
    m_tracker.Drag(p);
    m_tracker.EndDrag();
    if (host->HasCapture()) host->ReleaseMouse();
    // A click without movement must not touch the sizes: working them out again from whole preview
    // pixels could change a value the user typed.
    if (m_tracker.MovedSinceBegin()) {
      const RECT& t = m_tracker.Rect();
      m_crop = RECT{t.left - m_origin.x, t.top - m_origin.y, t.right - m_origin.x,
                    t.bottom - m_origin.y};
      SizesFromRect();
    }
    host->Refresh();
  } else if (e.GetEventType() == wxEVT_RIGHT_DOWN && m_tracker.Dragging()) {
    m_tracker.CancelDrag();
    if (host->HasCapture()) host->ReleaseMouse();
    host->Refresh();
  }
}

void CCropStep2::SizesFromRect() {
  const CropWizardRecord& rec = m_wizard.Record();
  // Goes back to picture pixels first: 100 preview pixels at scale 0.25 are 400, which at 300 dpi
  // and print scale 1 come to 1.33 inches.
  const double w = (m_crop.right - m_crop.left) / m_wizard.scaleX;
  const double h = (m_crop.bottom - m_crop.top) / m_wizard.scaleY;
  m_width = m_curWidth = PrintSize(w, rec.resolutionX, rec.printScaleX, m_unit);
  m_height = m_curHeight = PrintSize(h, rec.resolutionY, rec.printScaleY, m_unit);
  ShowValues();
}

void CCropStep2::ShowValues() {
  SetEditValue(GetDlgItem(CropRectPage::Width), m_width);
  SetEditValue(GetDlgItem(CropRectPage::Height), m_height);
  SetDlgItemText(CropRectPage::WidthRange, RangeText(m_unit, m_maxWidth).c_str());
  SetDlgItemText(CropRectPage::HeightRange, RangeText(m_unit, m_maxHeight).c_str());
  // The spins count in hundredths, so these are the limits of LeastSize, 0.25 cm and 0.10 inch.
  const int low = m_unit == kUnitCm ? 25 : 10;
  // Adding 0.5 rounds to the nearest step. Plain truncation would turn 0.29 into 28, because 0.29
  // * 100 falls just short of 29.
  SetSpin(GetDlgItem(CropRectPage::WidthSpin), low, int(m_maxWidth * 100), int(m_width * 100 + 0.5));
  SetSpin(GetDlgItem(CropRectPage::HeightSpin), low, int(m_maxHeight * 100), int(m_height * 100 + 0.5));
}

// Turns a typed size into a new crop rectangle. The top left corner stays where it is unless the
// picture ends too soon, and the other side of the rectangle isn't changed.
void CCropStep2::OnSizeEdited(bool horizontal) {
  if (!m_ready) return;
  const int id = horizontal ? CropRectPage::Width : CropRectPage::Height;
  const std::string text = GetDlgItemText(id);
  if (IsPartialSize(text, m_unit)) return;
  FixOrigin();
  const CropWizardRecord& rec = m_wizard.Record();
  const double maximum = horizontal ? m_maxWidth : m_maxHeight;
  double value = ParseValue(text);
  bool replaced = false;
  // A value that is too small counts as the least size, but the field keeps its text so that the
  // user can go on typing. One that is too large is replaced in the field as well.
  if (value < LeastSize(m_unit)) {
    value = LeastSize(m_unit);
  } else if (value > maximum) {
    value = Round2(maximum);
    replaced = true;
  }
  if (replaced) SetEditValue(GetDlgItem(id), value);
  (horizontal ? m_width : m_height) = value;
  (horizontal ? m_curWidth : m_curHeight) = value;
  const int dpi = horizontal ? rec.resolutionX : rec.resolutionY;
  const double printScale = horizontal ? rec.printScaleX : rec.printScaleY;
  const double previewScale = horizontal ? m_wizard.scaleX : m_wizard.scaleY;
  // From size to picture pixels to preview pixels: 2 inches at 300 dpi are 600, times 0.25 is 150.
  // A print scale of 2 halves that to 75, since each pixel then prints twice as large.
  const int wanted = int(SizeToPixels(value, m_unit, dpi) * previewScale / printScale);
  RECT r = Offset(m_crop, m_origin);
  if (horizontal) r.right = r.left + wanted;
  else r.bottom = r.top + wanted;
  m_tracker.SetRect(r);
  // Cut at the far bound: the rectangle moves back by what was lost.
  RECT t = m_tracker.Rect();
  const int got = horizontal ? t.right - t.left : t.bottom - t.top;
  // With a far bound of 400, a left edge of 300 and 150 wanted, the tracker leaves 100; the left
  // edge then moves back 50 to 250.
  if (got < wanted) {
    if (horizontal) t.left -= wanted - got;
    else t.top -= wanted - got;
    m_tracker.SetRect(t);
    t = m_tracker.Rect();
  }
  m_crop = RECT{t.left - m_origin.x, t.top - m_origin.y, t.right - m_origin.x, t.bottom - m_origin.y};
  SetSpin(GetDlgItem(horizontal ? CropRectPage::WidthSpin : CropRectPage::HeightSpin), m_unit == kUnitCm ? 25 : 10,
          int(maximum * 100), int(value * 100 + 0.5));
  m_view->Host()->Refresh();
}

void CCropStep2::OnSpin(bool horizontal, int position) {
  const double value = position * 0.01;
  (horizontal ? m_width : m_height) = value;
  (horizontal ? m_curWidth : m_curHeight) = value;
  SetEditValue(GetDlgItem(horizontal ? CropRectPage::Width : CropRectPage::Height), value);
  // SetEditValue raises no event, so the handler is called by hand to move the rectangle.
  OnSizeEdited(horizontal);
}

void CCropStep2::OnUnitChanged() {
  auto* choice = dynamic_cast<wxChoice*>(GetDlgItem(CropRectPage::Unit));
  if (!choice || choice->GetSelection() < 0) return;
  const int unit = choice->GetSelection();
  if (unit == m_unit) return;
  // Sizes and limits are converted, while the rectangle stays, as it is the same part of the
  // picture. m_unit must keep the old unit until the four conversions are done: 3.33 inches become
  // 8.46 cm, and going back gives 3.33 again.
  m_curWidth = Round2(ConvertUnit(m_curWidth, m_unit, unit));
  m_curHeight = Round2(ConvertUnit(m_curHeight, m_unit, unit));
  m_maxWidth = Round2(ConvertUnit(m_maxWidth, m_unit, unit));
  m_maxHeight = Round2(ConvertUnit(m_maxHeight, m_unit, unit));
  m_width = m_curWidth;
  m_height = m_curHeight;
  m_unit = unit;
  ShowValues();
}

// Shows a message and answers false when a size is out of range. Typed values are already limited,
// but a small drag can give a size below the least, and so can a very small picture.
bool CCropStep2::ValuesInRange() {
  if (!m_wizard.Record().printSizePages) return true;
  const double least = LeastSize(m_unit);
  const std::pair<double, double> checks[] = {{m_curWidth, m_maxWidth}, {m_curHeight, m_maxHeight}};
  for (auto [value, maximum] : checks) {
    // The 0.01 leaves room for the rounding to two decimals, so 3.35 against a limit of 3.33 is
    // refused but a difference in the last rounding isn't.
    if (value > maximum + 0.01 || value < least) {
      char text[512];
      std::snprintf(text, sizeof text, "%s [%.2lf..%.2lf]", Text(text::Range).c_str(), least, maximum);
      const std::string caption = Text(text::Caption);
      MessageBox(GetSafeHwnd(), text, caption.c_str(), MB_OK | MB_ICONINFORMATION);
      return false;
    }
  }
  return true;
}

BOOL CCropStep2::OnSetActive() {
  const bool pages = m_wizard.Record().printSizePages != 0;
  ShowButtons(kShowBack | kShowFinish | (pages ? kShowNext : 0));
  if (!pages) m_wizard.SetTitle(WText(text::CropOnly));
  return TRUE;
}

BOOL CCropStep2::OnWizardFinish() {
  if (!ValuesInRange()) return FALSE;
  // The extent makes border edges exact: an untouched rectangle of 0 to 400 on a picture 1600 wide
  // gives 0 to 1600, the whole picture.
  const RECT r = PreviewToPicture(m_crop, m_wizard.scaleX, m_wizard.scaleY, m_wizard.PictureWidth(),
                                  m_wizard.PictureHeight(), &m_previewRect);
  if (!MakeResult(r)) {
    ShowError();
    m_wizard.EndDialog(IDCANCEL);
    return FALSE;
  }
  return TRUE;
}

// ---- page 3: the page layout ------------------------------------------------

BOOL CCropStep3::OnInitDialog() {
  SetTitleText(LayoutPage::Title, text::LayoutTitle);
  if (auto* unit = dynamic_cast<wxChoice*>(GetDlgItem(LayoutPage::Unit))) {
    unit->Append(WText(text::Inches));
    unit->Append(WText(text::Centimetres));
  }
  m_area = GetDlgItem(LayoutPage::Area);
  if (m_area) {
    m_area->SetBackgroundStyle(wxBG_STYLE_PAINT);
    m_area->Bind(wxEVT_PAINT, [this](wxPaintEvent&) { Paint(); });
    for (auto type : {wxEVT_MOTION, wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_RIGHT_DOWN})
      m_area->Bind(type, &CCropStep3::OnMouse, this);
    m_area->Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) { m_tracker.EndDrag(); });
  }
  // A placeholder range; OnSetActive sets the real limits once unit and paper are known.
  for (int id : {LayoutPage::WidthSpin, LayoutPage::HeightSpin}) SetSpin(GetDlgItem(id), 10, 9999, 10);
  for (int id : {LayoutPage::Width, LayoutPage::Height})
    if (auto* edit = dynamic_cast<wxTextCtrl*>(GetDlgItem(id))) edit->SetMaxLength(7);
  OnControl(LayoutPage::Width, EN_CHANGE, [this] { OnSizeEdited(true); });
  OnControl(LayoutPage::Height, EN_CHANGE, [this] { OnSizeEdited(false); });
  OnControl(LayoutPage::Unit, CBN_SELCHANGE, [this] { OnUnitChanged(); });
  BindSpin(GetDlgItem(LayoutPage::WidthSpin), [this](int p) {
    SetEditValue(GetDlgItem(LayoutPage::Width), p * 0.01);
    OnSizeEdited(true);
  });
  BindSpin(GetDlgItem(LayoutPage::HeightSpin), [this](int p) {
    SetEditValue(GetDlgItem(LayoutPage::Height), p * 0.01);
    OnSizeEdited(false);
  });
  return TRUE;
}

// Refreshes the labels and the spins from the present unit, print size and paper. It has to be
// called after one of them changes, or the spins would step on from an old value.
void CCropStep3::ShowSizeTexts() {
  const CropWizardRecord& rec = m_wizard.Record();
  SetDlgItemText(LayoutPage::PictureWidth,
                 FormatSize(PrintSize(m_wizard.PictureWidth(), rec.resolutionX, rec.printScaleX, m_unit)).c_str());
  SetDlgItemText(LayoutPage::PictureHeight,
                 FormatSize(PrintSize(m_wizard.PictureHeight(), rec.resolutionY, rec.printScaleY, m_unit)).c_str());
  // The cropped part's size at the record's own print scale. It stays the same while the user
  // changes the print size on this page.
  const RECT& crop = m_step2.CropRect();
  SetDlgItemText(LayoutPage::CroppedWidth, FormatSize(PrintSize(int((crop.right - crop.left) / m_wizard.scaleX),
                                            rec.resolutionX, rec.printScaleX, m_unit)).c_str());
  SetDlgItemText(LayoutPage::CroppedHeight, FormatSize(PrintSize(int((crop.bottom - crop.top) / m_wizard.scaleY),
                                            rec.resolutionY, rec.printScaleY, m_unit)).c_str());
  SetDlgItemText(LayoutPage::PaperWidth, FormatSize(FromInches(m_paperWidth, m_unit)).c_str());
  SetDlgItemText(LayoutPage::PaperHeight, FormatSize(FromInches(m_paperHeight, m_unit)).c_str());
  const int low = m_unit == kUnitCm ? 25 : 10;
  SetSpin(GetDlgItem(LayoutPage::WidthSpin), low, int(FromInches(m_paperWidth, m_unit) * 100),
          int(m_printWidth * 100 + 0.5));
  SetSpin(GetDlgItem(LayoutPage::HeightSpin), low, int(FromInches(m_paperHeight, m_unit) * 100),
          int(m_printHeight * 100 + 0.5));
}

BOOL CCropStep3::OnSetActive() {
  // Holds back OnSizeEdited while the fields are refilled, since the page scales it uses aren't
  // ready yet.
  m_ready = false;
  ShowButtons(kShowBack | kShowFinish);
  const CropWizardRecord& rec = m_wizard.Record();
  m_unit = m_step2.Unit();
  if (auto* unit = dynamic_cast<wxChoice*>(GetDlgItem(LayoutPage::Unit))) unit->SetSelection(m_unit);
  // The paper: the caller's, or the default printer's.
  if (rec.paperSource == 1 || rec.paperSource == 2) {
    m_paperWidth = rec.paperWidth;
    m_paperHeight = rec.paperHeight;
    m_paperCode = rec.paperCode;
    m_paperNames = rec.paperSource == 1 ? text::GivenPapers : text::PhotoPapers;
  } else {
    const PaperInfo paper = DefaultPrinterPaper();
    m_paperCode = paper.code;
    m_paperWidth = TenthMmToInches(paper.widthTenthMm);
    m_paperHeight = TenthMmToInches(paper.heightTenthMm);
    m_paperNames = text::PrinterPapers;
  }
  // Paper names are strings numbered on from a base: code 9 is the base plus 9, and a negative
  // code counts as 0.
  SetDlgItemText(LayoutPage::Paper, Text(m_paperNames + UINT(std::max(m_paperCode, 0))).c_str());
  const wxSize area = m_area ? m_area->GetClientSize() : wxSize(0, 0);
  // The shadow is drawn beyond the page's right and bottom edges, so its width is kept free.
  const SIZE fit = FitPaper(m_paperWidth, m_paperHeight, area.x - kShadow, area.y - kShadow);
  m_page = RECT{0, 0, fit.cx, fit.cy};
  // A paper 8 inches wide at 300 dpi holds 2400 pixels; drawn 240 wide, the factor is 0.1.
  m_screenX = fit.cx / (rec.resolutionX * m_paperWidth);
  m_screenY = fit.cy / (rec.resolutionY * m_paperHeight);
  m_tracker.SetBounds(m_page);
  m_printWidth = m_step2.CurrentWidth();
  m_printHeight = m_step2.CurrentHeight();
  SetEditValue(GetDlgItem(LayoutPage::Width), m_printWidth);
  SetEditValue(GetDlgItem(LayoutPage::Height), m_printHeight);
  ShowSizeTexts();
  // The cropped part on the paper at its print size, centred.
  const RECT& crop = m_step2.CropRect();
  const int pixelsX = int((crop.right - crop.left) / m_wizard.scaleX);
  const int pixelsY = int((crop.bottom - crop.top) / m_wizard.scaleY);
  const double exactX = pixelsX * rec.printScaleX * m_screenX;
  const double exactY = pixelsY * rec.printScaleY * m_screenY;
  const int onPageX = int(exactX), onPageY = int(exactY);
  // For 605 pixels at a factor of 0.1 the exact width is 60.5, drawn as 60, and the ratio is 60 /
  // 60.5 = 0.9917.
  m_ratioX = exactX > 0 ? onPageX / exactX : 1.0;
  m_ratioY = exactY > 0 ? onPageY / exactY : 1.0;
  const int left = (fit.cx - onPageX) / 2, top = (fit.cy - onPageY) / 2;
  m_tracker.SetRect(RECT{left, top, left + onPageX, top + onPageY});
  HBUF32 part = nullptr;
  m_picture = wxBitmap();
  // The small preview is enough for display. OnWizardFinish cuts the result from the full source.
  if (CutRect(m_wizard.preview.get(), crop, &part)) {
    const wxImage image = BufferToImage(part);
    if (image.IsOk()) m_picture = wxBitmap(image);
    buf32Free(part);
  }
  m_ready = true;
  if (m_area) m_area->Refresh();
  return TRUE;
}

void CCropStep3::Paint() {
  wxAutoBufferedPaintDC dc(m_area);
  dc.SetBackground(wxBrush(m_area->GetParent()->GetBackgroundColour()));
  dc.Clear();
  wxRect page = ToWx(m_page);
  if (page.IsEmpty()) return;
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(*wxBLACK_BRUSH);
  dc.DrawRectangle(page.x + kShadow, page.y + kShadow, page.width, page.height);
  dc.SetPen(*wxBLACK_PEN);
  dc.SetBrush(*wxWHITE_BRUSH);
  dc.DrawRectangle(page);
  const wxRect r = ToWx(m_tracker.Rect());
  if (m_picture.IsOk() && r.width > 0 && r.height > 0) {
    // Scaled afresh from the unscaled part at each paint, so losses don't add up over repeated
    // changes of size.
    const wxImage scaled = m_picture.ConvertToImage().Scale(r.width, r.height, wxIMAGE_QUALITY_BILINEAR);
    dc.DrawBitmap(wxBitmap(scaled), r.GetTopLeft());
  }
  dc.SetPen(*wxBLACK_PEN);
  dc.SetBrush(*wxTRANSPARENT_BRUSH);
  dc.DrawRectangle(r);
  DrawHandles(dc, m_tracker);
}

// Works a length on the drawn page back to a print size, rounding down in inches as PrintSize
// does: 50 pixels at a factor of 0.1 are 500 picture pixels, at 300 dpi 1.66 inches.
double CCropStep3::PrintFromOnPage(double onPage, double screenScale, int dpi) const {
  return Round2(FromInches(onPage / screenScale / dpi - 0.005, m_unit));
}

void CCropStep3::OnMouse(wxMouseEvent& e) {
  const POINT p{e.GetX(), e.GetY()};
  if (e.GetEventType() == wxEVT_MOTION) {
    if (m_tracker.Dragging()) {
      if (m_tracker.Drag(p)) m_area->Refresh();
    } else {
      m_area->SetCursor(wxCursor(CursorFor(m_tracker.HitTest(p))));
    }
  } else if (e.GetEventType() == wxEVT_LEFT_DOWN) {
    if (m_tracker.BeginDrag(p) != kHitNothing && !m_area->HasCapture()) m_area->CaptureMouse();
  } else if (e.GetEventType() == wxEVT_LEFT_UP) {
    if (!m_tracker.Dragging()) return;
    m_tracker.Drag(p);
    m_tracker.EndDrag();
    if (m_area->HasCapture()) m_area->ReleaseMouse();
    if (m_tracker.MovedSinceBegin()) {
      const CropWizardRecord& rec = m_wizard.Record();
      const RECT& t = m_tracker.Rect();
      // Width and height are taken separately, so a drag that changes the proportions stretches
      // the printed picture.
      m_printWidth = PrintFromOnPage(t.right - t.left, m_screenX, rec.resolutionX);
      m_printHeight = PrintFromOnPage(t.bottom - t.top, m_screenY, rec.resolutionY);
      SetEditValue(GetDlgItem(LayoutPage::Width), m_printWidth);
      SetEditValue(GetDlgItem(LayoutPage::Height), m_printHeight);
      ShowSizeTexts();
    }
    m_area->Refresh();
  } else if (e.GetEventType() == wxEVT_RIGHT_DOWN && m_tracker.Dragging()) {
    m_tracker.CancelDrag();
    if (m_area->HasCapture()) m_area->ReleaseMouse();
    m_area->Refresh();
  }
}

// Sets one side of the print size, with the paper rather than the picture as the upper limit. The
// changed side is centred on the page again; the other side stays as it is, so the proportions may
// change.
void CCropStep3::OnSizeEdited(bool horizontal) {
  if (!m_ready) return;
  const int id = horizontal ? LayoutPage::Width : LayoutPage::Height;
  const std::string text = GetDlgItemText(id);
  if (IsPartialSize(text, m_unit)) return;
  const CropWizardRecord& rec = m_wizard.Record();
  const double paper = Round2(FromInches(horizontal ? m_paperWidth : m_paperHeight, m_unit));
  double value = ParseValue(text);
  if (value < LeastSize(m_unit)) {
    value = LeastSize(m_unit);
  } else if (value > paper) {
    value = paper;
    SetEditValue(GetDlgItem(id), value);
  }
  const int dpi = horizontal ? rec.resolutionX : rec.resolutionY;
  const double screen = horizontal ? m_screenX : m_screenY;
  // The size becomes pixels at the record's resolution, then screen pixels: 5 inches at 300 dpi
  // are 1500, at a factor of 0.1 drawn 150 wide.
  const int onPage = int(SizeToPixels(value, m_unit, dpi) * screen);
  RECT r = m_tracker.Rect();
  if (horizontal) {
    r.left = std::max<LONG>((m_page.right - m_page.left - onPage) / 2, 0);
    r.right = r.left + onPage;
  } else {
    r.top = std::max<LONG>((m_page.bottom - m_page.top - onPage) / 2, 0);
    r.bottom = r.top + onPage;
  }
  m_tracker.SetRect(r);
  const RECT& t = m_tracker.Rect();
  const int got = horizontal ? t.right - t.left : t.bottom - t.top;
  // The tracker cut the rectangle at the page's edge, so the value is worked back from what
  // fitted. Dividing by the ratio undoes the earlier loss to whole pixels.
  if (got < onPage) {
    const double ratio = horizontal ? m_ratioX : m_ratioY;
    const double printScale = horizontal ? rec.printScaleX : rec.printScaleY;
    value = Round2(FromInches(got / ratio / screen * printScale / dpi - 0.005, m_unit));
    SetEditValue(GetDlgItem(id), value);
  }
  (horizontal ? m_printWidth : m_printHeight) = value;
  SetSpin(GetDlgItem(horizontal ? LayoutPage::WidthSpin : LayoutPage::HeightSpin), m_unit == kUnitCm ? 25 : 10,
          int(paper * 100), int(value * 100 + 0.5));
  if (m_area) m_area->Refresh();
}

void CCropStep3::OnUnitChanged() {
  auto* choice = dynamic_cast<wxChoice*>(GetDlgItem(LayoutPage::Unit));
  if (!choice || choice->GetSelection() < 0 || choice->GetSelection() == m_unit) return;
  const int unit = choice->GetSelection();
  // The rectangle on the page stays put, as the size itself is the same; just the numbers change.
  // m_unit is replaced after both conversions have used it.
  m_printWidth = Round2(ConvertUnit(m_printWidth, m_unit, unit));
  m_printHeight = Round2(ConvertUnit(m_printHeight, m_unit, unit));
  m_unit = unit;
  SetEditValue(GetDlgItem(LayoutPage::Width), m_printWidth);
  SetEditValue(GetDlgItem(LayoutPage::Height), m_printHeight);
  ShowSizeTexts();
}

BOOL CCropStep3::OnWizardFinish() {
  const double least = LeastSize(m_unit);
  const std::pair<double, int> checks[] = {{m_printWidth, LayoutPage::PaperWidth},
                                           {m_printHeight, LayoutPage::PaperHeight}};
  for (auto [value, paperText] : checks) {
    // A drag, or a small size taken over from page 2, can fall below the least. The message quotes
    // the paper's size from its label as the upper end.
    if (value < least) {
      char text[512];
      std::snprintf(text, sizeof text, "%s [%.2lf..%s]", Text(text::Range).c_str(), least,
                    GetDlgItemText(paperText).c_str());
      const std::string caption = Text(text::Caption);
      MessageBox(GetSafeHwnd(), text, caption.c_str(), MB_OK | MB_ICONINFORMATION);
      return FALSE;
    }
  }
  CropWizardRecord& rec = m_wizard.Record();
  const RECT r = PreviewToPicture(m_step2.CropRect(), m_wizard.scaleX, m_wizard.scaleY,
                                  m_wizard.PictureWidth(), m_wizard.PictureHeight(),
                                  &m_step2.PreviewRect());
  bool ok = false;
  HBUF32 part = nullptr, maskPart = nullptr;
  // If the mask can't be cut, the picture part already made is freed further down, on the path
  // shared by success and failure.
  if (CutRect(rec.source, r, &part) && (!rec.sourceMask || CutRect(rec.sourceMask, r, &maskPart))) {
    // The part is resampled to the pixels its print size calls for: 5 inches at 300 dpi and print
    // scale 1 give 1500, however many were cut. The result's size can therefore differ from that
    // of the rectangle in the record.
    const int width = PrintTargetPixels(m_printWidth, rec.printScaleX, m_unit, rec.resolutionX);
    const int height = PrintTargetPixels(m_printHeight, rec.printScaleY, m_unit, rec.resolutionY);
    OwnedBuffer result = Resample(part, width, height);
    OwnedBuffer mask = maskPart ? Resample(maskPart, width, height) : nullptr;
    if (result && (!maskPart || mask)) {
      rec.rect = r;
      // Ownership passes to the record only when both buffers exist; until then the wrappers free
      // whatever was made.
      rec.result = result.release();
      rec.resultMask = mask.release();
      ok = true;
    }
  }
  if (part) buf32Free(part);
  if (maskPart) buf32Free(maskPart);
  if (!ok) {
    ShowError();
    m_wizard.EndDialog(IDCANCEL);
    return FALSE;
  }
  return TRUE;
}

}  // namespace

// Runs the sheet and returns true only with a picture in record.result, which then belongs to the
// caller together with resultMask. After false, both are null. The record's resolution, scales and
// paper source may have been replaced by defaults.
bool RunCropWizard(wxWindow* parent, CropWizardRecord& record) {
  record.result = record.resultMask = nullptr;
  if (!Resources()) return false;
  // Option blocks written by the crop panel leave the wizard's fields zero:
  // the sizes then go by 96 pixels an inch, print scale 1 and the printer's
  // paper instead of dividing by nothing.
  if (record.resolutionX <= 0) record.resolutionX = 96;
  if (record.resolutionY <= 0) record.resolutionY = 96;
  // Written as a negated comparison because NaN > 0 is false, so NaN gets the default too; the
  // second test catches infinity.
  if (!(record.printScaleX > 0.0f) || !std::isfinite(record.printScaleX)) record.printScaleX = 1.0f;
  if (!(record.printScaleY > 0.0f) || !std::isfinite(record.printScaleY)) record.printScaleY = 1.0f;
  if (!(record.paperWidth > 0.0) || !(record.paperHeight > 0.0) || !std::isfinite(record.paperWidth) ||
      !std::isfinite(record.paperHeight))
    record.paperSource = 0;
  CCropWizard wizard(parent, record);
  const INT_PTR result = wizard.DoModal();
  // Buffers count only when the sheet ended with Finish; otherwise they are freed here, as the
  // caller gets none.
  if (result != ID_WIZFINISH) {
    if (record.result) buf32Free(record.result);
    if (record.resultMask) buf32Free(record.resultMask);
    record.result = record.resultMask = nullptr;
    return false;
  }
  return record.result != nullptr;
}

}  // namespace trimwiz
