// The page procedures of the preferences dialog: each keeps its page's logic
// over the page's window, hands it the tree dialog's requests and the
// notifications of its controls, and paints what the page draws itself.

#include <wx/dcbuffer.h>
#include <wx/panel.h>
#include <wx/slider.h>
#include <wx/spinbutt.h>
#include <wx/window.h>

#include <memory>

#include "PageWindowControls.h"
#include "appcore/AppResources.h"
#include "appcore/MessageBoxes.h"
#include "prefs/BrowserPage.h"
#include "prefs/CachePage.h"
#include "prefs/CameraExifPage.h"
#include "prefs/ColorSchemePage.h"
#include "prefs/GeneralPage.h"
#include "prefs/ImageEditorPage.h"
#include "prefs/PreferencePageTable.h"
#include "prefs/ThumbnailSizePage.h"
#include "prefs/ViewerPage.h"
#include "prefsui/PreferencesDialog.h"
#include "platform/MessageBoxCodes.h"
#include "platform/ResourceLibrary.h"
#include "platform/ui/Colors.h"
#include "platform/ui/DibImage.h"
#include "platform/ui/Messages.h"
#include "platform/KnownFolders.h"
#include "platform/uiframe/AppHelp.h"
#include "platform/uiframe/DialogControls.h"
#include "platform/ui/ImageHandlers.h"
#include "res/Vmb_Res.h"

namespace prefsui {

namespace {

using platform::ui::ToWxColour;

constexpr UINT kIdsAppTitle = res::Vmb_Res::text::AppTitle;
constexpr UINT kMsgNoMemory = 1001;

// The page is built over *controls, so it is declared second: members are destroyed in reverse
// order, and the page goes before the controls it was given.
template <class Page>
struct PageSlot {
  std::unique_ptr<PageWindowControls> controls;
  std::unique_ptr<Page> page;
};

// Each Page type has one static slot, shared by its procedure, its event handlers and Forget.
// Handlers may therefore capture a reference to the slot, but two open pages of the same type
// would overwrite each other's contents.
template <class Page>
PageSlot<Page>& Slot() {
  static PageSlot<Page> slot;
  return slot;
}

wxColour Sys(int index) { return ToWxColour(GetSysColor(index)); }

// A spin button steps the number in the edit beside it.
void Buddy(PageWindowControls& c, int spinId, int editId) {
  auto* spin = dynamic_cast<wxSpinButton*>(c.Item(spinId));
  // The cast gives null both for an absent control and for one of another class; the edit then
  // stays without a spin.
  if (!spin) return;
  // The spin follows what is typed, so that it steps from there.
  auto follow = [&c, spin, editId] {
    long long value = 0;
    // The range is checked while the value is still a long long, before the cast to int can cut
    // it. With a spin range of 1 to 10, typing 50 leaves the spin where it was, and the next step
    // starts from that old position.
    if (platform::ParseDlgInt(c.GetText(editId), true, value) && value >= spin->GetMin() && value <= spin->GetMax())
      spin->SetValue(static_cast<int>(value));
  };
  // Takes over the number already in the edit, so the page has to fill its controls before Buddy
  // runs; PageProc calls Open before Decorate.
  follow();
  if (wxWindow* edit = c.Item(editId)) {
    edit->Bind(wxEVT_TEXT, [follow](wxCommandEvent& e) {
      follow();
      // Skipping passes the text event on, so that other handlers of the edit still receive it.
      e.Skip();
    });
  }
  // If SetText raises a text event, follow finds the position the spin already has, so the two
  // settle at once.
  spin->Bind(wxEVT_SPIN, [&c, editId](wxSpinEvent& e) { c.SetText(editId, std::to_string(e.GetPosition())); });
}

// Two frames around `r`: shadow and highlight outside, dark shadow and light
// inside.
void Frame3D(wxDC& dc, wxRect r, const wxColour& topLeft, const wxColour& bottomRight) {
  dc.SetPen(wxPen(topLeft));
  dc.DrawLine(r.GetLeft(), r.GetBottom(), r.GetLeft(), r.GetTop());
  dc.DrawLine(r.GetLeft(), r.GetTop(), r.GetRight(), r.GetTop());
  dc.SetPen(wxPen(bottomRight));
  dc.DrawLine(r.GetRight(), r.GetTop(), r.GetRight(), r.GetBottom());
  // A wxDC line leaves out its end point, hence the extra pixel. For a 10 by 10 rectangle at 0,0
  // the line runs from x 9 towards -1 and paints 9 through 0, which gives the bottom left corner
  // to the bottomRight colour.
  dc.DrawLine(r.GetRight(), r.GetBottom(), r.GetLeft() - 1, r.GetBottom());
}

void PaintThumbnailPreview(wxWindow* preview, prefs::CThumbnailSizePage& page) {
  wxAutoBufferedPaintDC dc(preview);
  const wxSize size = preview->GetClientSize();
  const RECT area{0, 0, size.x, size.y};
  RECT t{};
  const bool pulled = prefs::LayoutThumbnailPreview(area, page.PreviewWidth(), page.PreviewHeight(), t);
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(*wxWHITE_BRUSH);
  // The inset of 2 leaves room for the two frames. In a control 100 pixels wide, white covers 2 to
  // 97 and the frames take 0, 1, 98 and 99.
  dc.DrawRectangle(2, 2, size.x - 4, size.y - 4);
  Frame3D(dc, wxRect(0, 0, size.x, size.y), Sys(COLOR_BTNSHADOW), Sys(COLOR_BTNHIGHLIGHT));
  Frame3D(dc, wxRect(1, 1, size.x - 2, size.y - 2), Sys(COLOR_3DDKSHADOW), Sys(COLOR_3DLIGHT));
  const wxRect thumb(t.left, t.top, t.right - t.left, t.bottom - t.top);
  dc.SetBrush(wxBrush(Sys(COLOR_BTNFACE)));
  // The fill stops one pixel short of each edge; the outline drawn at the end takes those edge
  // pixels.
  dc.DrawRectangle(wxRect(thumb).Deflate(1));
  if (pulled) {
    const wxString first = wxString::FromUTF8(appcore::LoadAppString(res::Vmb_Res::text::ThumbnailLarger));
    const wxString second = wxString::FromUTF8(appcore::LoadAppString(res::Vmb_Res::text::ThanPreview));
    dc.SetTextForeground(wxColour(255, 0, 0));
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    const wxSize a = dc.GetTextExtent(first), b = dc.GetTextExtent(second);
    const int top = thumb.y + (thumb.height - a.y - b.y) / 2;
    dc.DrawText(first, thumb.x + (thumb.width - a.x) / 2, top);
    dc.DrawText(second, thumb.x + (thumb.width - b.x) / 2, top + a.y);
  }
  dc.SetPen(wxPen(Sys(COLOR_3DDKSHADOW)));
  // Without the transparent brush the outline's rectangle would be filled and cover the note.
  dc.SetBrush(*wxTRANSPARENT_BRUSH);
  dc.DrawRectangle(thumb);
}

// Stretches the picture to the rectangle without keeping its proportions. Empty or undecodable
// data draws nothing, so the caller's background stays visible.
void PaintPicture(wxDC& dc, const wxRect& r, const std::vector<uint8_t>& dib) {
  if (dib.empty()) return;
  wxImage image = platform::ui::DibToImage(dib);
  if (!image.IsOk()) return;
  dc.DrawBitmap(wxBitmap(image.Scale(r.width, r.height, wxIMAGE_QUALITY_NORMAL)), r.x, r.y);
}

void PaintSwatch(wxWindow* swatch, prefs::CColorSchemePage& page, int id) {
  using Page = prefs::CColorSchemePage;
  wxAutoBufferedPaintDC dc(swatch);
  const wxRect r(wxPoint(0, 0), swatch->GetClientSize());
  auto fill = [&](COLORREF colour) {
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(ToWxColour(colour)));
    dc.DrawRectangle(r);
  };
  // Cleared first because some cases below may draw nothing, such as a texture without a picture.
  dc.SetBackground(wxBrush(Sys(COLOR_BTNFACE)));
  dc.Clear();
  switch (id) {
    case Page::kBackColor: fill(page.BackColor()); break;
    case Page::kThumbColor: fill(page.ThumbColor()); break;
    case Page::kTextColor: fill(page.TextColor()); break;
    case Page::kBackTexture: PaintPicture(dc, r, page.BackPicture()); break;
    case Page::kThumbTexture: PaintPicture(dc, r, page.ThumbPicture()); break;
    case Page::kViewerBack:
    case Page::kFullScreenBack: {
      // This is a reference to the page's own setting, not a copy, so the fallback below changes
      // what the page holds.
      appcore::CBackgroundSetting& b = page.ViewerBackground(id == Page::kFullScreenBack);
      // wxImage can only load formats whose handlers are registered, so this has to come before
      // LoadFile.
      platform::ui::EnsureImageHandlers();
      wxImage picture;
      // The file is tried only when a picture mode is set and a path is given, and it is read
      // again at every repaint.
      if (b.m_mode != 0 && !b.m_picture.empty() && picture.LoadFile(wxString::FromUTF8(b.m_picture))) {
        dc.DrawBitmap(wxBitmap(picture.Scale(r.width, r.height, wxIMAGE_QUALITY_NORMAL)), 0, 0);
      } else {
        // Painting changes state here: after a failed load the mode is 0, so later repaints go
        // straight to the colour.
        b.m_mode = 0;
        fill(b.m_colour);
      }
      break;
    }
    default: break;
  }
  Frame3D(dc, r, Sys(COLOR_3DDKSHADOW), Sys(COLOR_BTNHIGHLIGHT));
}

// What the pages need beyond the notifications the tree dialog forwards.
template <class Page>
void Decorate(PageSlot<Page>&) {}

template <>
void Decorate(PageSlot<prefs::CGeneralPage>& s) {
  Buddy(*s.controls, res::Vmb_Res::GeneralPage::RecentSpin, res::Vmb_Res::GeneralPage::RecentCount);
  Buddy(*s.controls, res::Vmb_Res::GeneralPage::WebSpin, res::Vmb_Res::GeneralPage::WebPeriod);
}

template <>
void Decorate(PageSlot<prefs::CViewerPage>& s) {
  Buddy(*s.controls, res::Vmb_Res::ViewerPage::DelaySpin, res::Vmb_Res::ViewerPage::ShowEachPictureEdit);
}

template <>
void Decorate(PageSlot<prefs::CThumbnailSizePage>& s) {
  using Page = prefs::CThumbnailSizePage;
  for (int id : {Page::kWidthBar, Page::kHeightBar}) {
    if (wxWindow* bar = s.controls->Item(id))
      bar->Bind(wxEVT_SLIDER, [&s, id](wxCommandEvent&) {
        // The binding can outlast the page, which Forget resets, so each handler tests the slot
        // before using it.
        if (s.page) s.page->Scroll(id);
      });
  }
  if (wxWindow* preview = s.controls->Item(Page::kPreview)) {
    // wxAutoBufferedPaintDC requires this background style, which also keeps the system from
    // erasing the background before each paint.
    preview->SetBackgroundStyle(wxBG_STYLE_PAINT);
    preview->Bind(wxEVT_PAINT, [&s, preview](wxPaintEvent&) {
      if (s.page) PaintThumbnailPreview(preview, *s.page);
    });
  }
}

template <>
void Decorate(PageSlot<prefs::CColorSchemePage>& s) {
  // Relies on the swatch ids being consecutive from kBackColor to kFullScreenBack. An id in
  // between without a control is skipped, and a new swatch outside this range would be neither
  // painted nor clickable.
  for (int id = prefs::CColorSchemePage::kBackColor; id <= prefs::CColorSchemePage::kFullScreenBack; ++id) {
    wxWindow* swatch = s.controls->Item(id);
    if (!swatch) continue;
    swatch->SetBackgroundStyle(wxBG_STYLE_PAINT);
    swatch->SetCursor(wxCursor(wxCURSOR_HAND));
    swatch->Bind(wxEVT_PAINT, [&s, swatch, id](wxPaintEvent&) {
      if (s.page) PaintSwatch(swatch, *s.page, id);
    });
    swatch->Bind(wxEVT_LEFT_UP, [&s, id](wxMouseEvent&) {
      if (s.page) s.page->Click(id);
    });
  }
}

template <>
void Decorate(PageSlot<prefs::CCameraExifPage>& s) {
  // The event comes for hiding as well as showing, so IsShown filters it. The binding is made
  // after Open, so a show before that is not reported to the page.
  s.controls->Window()->Bind(wxEVT_SHOW, [&s](wxShowEvent& e) {
    if (e.IsShown() && s.page) s.page->Shown();
    e.Skip();
  });
}

// Builds the page at WM_INITDIALOG, then routes WM_COMMAND to it: validation, OK, or an ordinary
// control notification. The return value only says whether the message was handled; a page's
// answer travels separately through k32SetPageResult.
template <class Page>
INT_PTR PageProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  PageSlot<Page>& slot = Slot<Page>();
  if (msg == WM_INITDIALOG) {
    // The value comes from the prefs argument of PreferencePages, cast to LPARAM there; both casts
    // must name the same type.
    auto* record = reinterpret_cast<appcore::CPreferences*>(lParam);
    wxWindow* window = platform::ui::GetHandleWindow(hwnd);
    if (!record || !window) return FALSE;
    // A page left from an earlier dialog goes first, because the next line destroys the controls
    // it was built over.
    slot.page.reset();
    slot.controls = std::make_unique<PageWindowControls>(hwnd, window);
    // The slot is filled only once the constructor has returned, so a command raised during
    // construction finds no page and is dropped, while one raised by Open already reaches Command.
    slot.page = std::make_unique<Page>(*slot.controls, *record);
    slot.page->Open();
    Decorate(slot);
    return TRUE;
  }
  // The handle test turns away commands from a window other than the one this slot was last set up
  // for.
  if (msg != WM_COMMAND || !slot.page || slot.controls->Handle() != hwnd) return FALSE;
  const int id = LOWORD(wParam);
  const UINT code = HIWORD(wParam);
  if (id == KTP_VALIDATE && code == 0) {
    // A page without validation leaves the request unhandled and sets no result.
    if (!slot.page->HasValidation()) return FALSE;
    k32SetPageResult(hwnd, slot.page->Validate());
    return TRUE;
  }
  if (id == IDOK && code == 0) {
    slot.page->Apply();
    k32SetPageResult(hwnd, 1);
    return TRUE;
  }
  slot.page->Command(id, code);
  return TRUE;
}

// Same order as in PageProc: the page first, then the controls beneath it.
template <class Page>
void Forget() {
  Slot<Page>().page.reset();
  Slot<Page>().controls.reset();
}

// Every Page type served by a PageProc needs its line here, or its static slot would keep a page
// built over the caller's preferences after the dialog has closed.
void ForgetPages() {
  Forget<prefs::CGeneralPage>();
  Forget<prefs::CBrowserPage>();
  Forget<prefs::CImageEditorPage>();
  Forget<prefs::CCachePage>();
  Forget<prefs::CThumbnailSizePage>();
  Forget<prefs::CViewerPage>();
  Forget<prefs::CColorSchemePage>();
  Forget<prefs::CCameraExifPage>();
}

}  // namespace

INT_PTR GeneralPageProc(HWND h, UINT m, WPARAM w, LPARAM l) { return PageProc<prefs::CGeneralPage>(h, m, w, l); }
INT_PTR BrowserPageProc(HWND h, UINT m, WPARAM w, LPARAM l) { return PageProc<prefs::CBrowserPage>(h, m, w, l); }
INT_PTR ImageEditorPageProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  return PageProc<prefs::CImageEditorPage>(h, m, w, l);
}
INT_PTR CachePageProc(HWND h, UINT m, WPARAM w, LPARAM l) { return PageProc<prefs::CCachePage>(h, m, w, l); }
INT_PTR ThumbnailSizePageProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  return PageProc<prefs::CThumbnailSizePage>(h, m, w, l);
}
INT_PTR ViewerPageProc(HWND h, UINT m, WPARAM w, LPARAM l) { return PageProc<prefs::CViewerPage>(h, m, w, l); }
INT_PTR ColorSchemePageProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  return PageProc<prefs::CColorSchemePage>(h, m, w, l);
}
INT_PTR CameraExifPageProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  return PageProc<prefs::CCameraExifPage>(h, m, w, l);
}

std::vector<PAGEENTRY> PreferencePages(appcore::CPreferences& prefs) {
  // The procedures are matched by position and share one signature, so two swapped entries would
  // still compile and put the wrong logic behind a page.
  const prefs::PageProcedures procs{GeneralPageProc,       BrowserPageProc, ImageEditorPageProc,
                                    CachePageProc,         ThumbnailSizePageProc, ViewerPageProc,
                                    ColorSchemePageProc,   CameraExifPageProc};
  // One dialog at a time: the association page's record lives here.
  static prefs::ASSOCIATIONRECORD association;
  static const std::string dbHelp = "db.hlp";
  prefs::FillAssociationRecord(association, AfxGetResourceHandle(), appcore::LoadAppString(kIdsAppTitle), dbHelp);
  // Two records go in as LPARAMs: the preferences for the pages served here, and the association
  // record. Only addresses are passed, so prefs must stay alive until the dialog has closed.
  return prefs::BuildPreferencePageTable(AfxGetResourceHandle(), appcore::LoadAppString(appcore::kIdsPageTitles),
                                         procs, reinterpret_cast<LPARAM>(&prefs),
                                         reinterpret_cast<LPARAM>(&association),
                                         (platform::ProgramFolder() / platform::uiframe::kAppHelpFile).string());
}

// Returns the change flags from ShowDialog, or -1 when memory ran out while the page table was
// built; in that case no dialog was shown.
int ShowPreferences(appcore::CPreferences& record, prefs::PageServices services,
                    const std::function<void(int)>& applyGridLines) {
  if (!services.chooseProgram) services.chooseProgram = ChooseProgram;
  // Copied out now because services is moved away below, while the callback still needs the owner
  // window.
  const HWND owner = services.mainWindow;
  std::vector<PAGEENTRY> pages;
  try {
    pages = PreferencePages(record);
  } catch (const std::bad_alloc&) {
    appcore::FormatMessageBox(owner, kMsgNoMemory, MB_OK | MB_ICONEXCLAMATION);
    return -1;
  }
  // Set before the dialog runs, so that the pages have the services while they open and apply.
  prefs::SetPageServices(std::move(services));
  const int flags = record.ShowDialog(
      [owner, &pages](appcore::CPreferences&) {
        // An empty table counts as a cancelled dialog.
        if (pages.empty()) return false;
        const bool ok = k32ShowTreePreference(owner, static_cast<int>(pages.size()), pages.data()) == IDOK;
        // Runs as soon as the modal dialog returns, on OK and Cancel alike, so no page is left
        // when ShowDialog carries on.
        ForgetPages();
        return ok;
      },
      applyGridLines);
  // Drops the caller's callbacks, which may refer to objects that live only as long as this call.
  prefs::SetPageServices({});
  return flags;
}

}  // namespace prefsui
