// The calendar designer: the style list of the portrait or landscape set
// with thumbnails, year and month, and a live page preview on which the
// items are selected, moved and resized directly and changed through a
// context menu; it leaves through printing, the wallpaper, the clipboard or
// Close, which hands the options back to the host.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>

#include <wx/choice.h>
#include <wx/dcbuffer.h>
#include <wx/dcmemory.h>
#include <wx/display.h>
#include <wx/fontenum.h>
#include <wx/time.h>
#include <wx/menu.h>
#include <wx/printdlg.h>
#include <wx/spinbutt.h>
#include <wx/textctrl.h>
#include <wx/tglbtn.h>
#include <wx/settings.h>
#include <wx/vlbox.h>

#include "CalDialogs.h"
#include "fontface/FontFaceCombo.h"
#include "CalOutput.h"
#include "CalPlugin.h"
#include "calendar/CalEdit.h"
#include "calendar/CalGradient.h"
#include "calendar/CalPicture.h"
#include "calendar/CalRender.h"
#include "k32Cvt/k32Cvt.h"
#include "platform/HelpFile.h"
#include "platform/ui/Dib.h"
#include "platform/ui/DibImage.h"
#include "platform/ui/Messages.h"
#include "platform/uiframe/Dialog.h"
#include "res/Calendar_Res.h"

namespace {

constexpr UINT kTemplate = res::Calendar_Res::dialog::CalDesignerDialog;
constexpr int kPrint = res::Calendar_Res::CalDesignerDialog::PrintButton,
              kClose = res::Calendar_Res::CalDesignerDialog::CloseButton, kClose2 = 202;
constexpr int kPreviewPlace = res::Calendar_Res::CalDesignerDialog::PreviewPlace;
constexpr int kYearEdit = res::Calendar_Res::CalDesignerDialog::YearEdit,
              kStyleList = res::Calendar_Res::CalDesignerDialog::StyleList,
              kTextSettings = res::Calendar_Res::CalDesignerDialog::TextsButton,
              kMonthList = res::Calendar_Res::CalDesignerDialog::MonthList,
              kYearSpin = res::Calendar_Res::CalDesignerDialog::YearSpin;
constexpr int kPageSetup = res::Calendar_Res::CalDesignerDialog::PageSetup,
              kPortraitSet = res::Calendar_Res::CalDesignerDialog::PortraitSet,
              kLandscapeSet = res::Calendar_Res::CalDesignerDialog::LandscapeSet,
              kWallpaper = res::Calendar_Res::CalDesignerDialog::Wallpaper,
              kClipboard = res::Calendar_Res::CalDesignerDialog::Clipboard;
// This name goes to SetDesktopPicture together with the rendered page.
constexpr char kWallpaperFile[] = "Kavlo Vimbra.bmp";
constexpr int kHelp = res::Calendar_Res::CalDesignerDialog::HelpButton;
constexpr unsigned long kDesignerHelpTopic = 102;
constexpr int kFontsPerPage = 40;
// The position in this table is the offset of the tint command, so the two must stay in step:
// command 1142 is offset 2 and sets a tint of 52 percent.
constexpr int kTintAmounts[6] = {84, 68, 52, 36, 20, 0};

// Menu commands.
enum : int {
  // Ranges such as first to last carry an index as the distance from their first value, which
  // MenuCommand subtracts again. The ranges must not overlap, because MenuCommand tests them one
  // after the other before its switch.
  kCmdSelectFirst = 520, kCmdSelectLast = 525, kCmdReset = 526, kCmdBold = 527, kCmdItalic = 528,
  kCmdKeepAspect = 529, kCmdColorFirst = 600, kCmdColorLast = 647, kCmdFontFirst = 650, kCmdFontLast = 900,
  kCmdNextFonts = 901, kCmdPrevFonts = 902, kCmdSideBySide = 905, kCmdStacked = 906, kCmdFree = 910,
  kCmdBoxes = 912, kCmdCaption = 913, kCmdNoCaption = 914, kCmdWeekStart = 1003, kCmdFillPage = 1101,
  kCmdShortNames = 1103, kCmdLargeDays = 1104, kCmdLineFirst = 1130, kCmdLineLast = 1135, kCmdTintFirst = 1140,
  kCmdTintLast = 1145, kCmdGradient = 1191,
};

// Turns a bitmap buffer into an image by way of a packed DIB. The DIB is allocated by the
// conversion and freed here once its bytes are copied, whether or not the copy worked. Each
// failure gives an invalid wxImage, which the caller has to test with IsOk.
wxImage ImageOfBuffer(HBUF32 buffer, HPALETTE palette) {
  HGLOBAL dib = nullptr;
  if (!buffer || !cvt32BufToDIB(buffer, &dib, palette) || !dib) return wxImage();
  std::vector<uint8_t> packed;
  const bool copied = platform::ui::CopyPackedDib(dib, packed);
  std::free(dib);
  return copied ? platform::ui::DibToImage(packed) : wxImage();
}

// The length is bounded by the field, so a text that fills its field without a closing NUL is
// still read within it.
std::string Field(const char* text, size_t size) { return std::string(text, strnlen(text, size)); }

// Clears the whole field before copying, so nothing of a longer earlier text stays behind and the
// last byte remains NUL. A longer text is cut by bytes: a field of 5 takes at most 4.
template <size_t N>
void SetField(char (&field)[N], const std::string& text) {
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

RECT Rect(const int32_t rc[4]) { return ToRect(rc); }
wxRect WxRect(const RECT& r) { return wxRect(r.left, r.top, r.right - r.left, r.bottom - r.top); }

class CCalDesigner;

// The style list: each entry its name over its thumbnail.
class CCalStyleList : public wxVListBox {
 public:
  // The owner is kept by reference and is also the parent window, so it outlives the list.
  CCalStyleList(wxWindow* parent, const wxRect& rect, CCalDesigner& owner)
      : wxVListBox(parent, kStyleList, rect.GetPosition(), rect.GetSize(), wxBORDER_SUNKEN), m_owner(owner) {}
  void OnDrawItem(wxDC& dc, const wxRect& rect, size_t n) const override;
  wxCoord OnMeasureItem(size_t) const override { return m_itemHeight; }
  // Set by FillList from the list's height. Thumbnail derives the picture height from it, so both
  // have to follow the same value.
  int m_itemHeight = 100;

 private:
  CCalDesigner& m_owner;
};

// The page preview.
class CCalPreview : public wxWindow {
 public:
  CCalPreview(wxWindow* parent, const wxRect& rect, CCalDesigner& owner);

 private:
  CCalDesigner& m_owner;
};

// The dialog edits one style at a time. SelectStyle lays the percentages in m_styles out into
// m_work, whose rectangles are preview pixels; the mouse and the menu change m_work and set
// m_modified; CommitStyle turns the result back into percentages. Painting reads m_work, while
// output goes through PercentCopy and a new layout. Prepare has to succeed before the window is
// created, since OnInitDialog relies on the options, texts, styles and picture it loads.
class CCalDesigner : public CDialog {
 public:
  explicit CCalDesigner(CALACTIONPARAM& param)
      : CDialog(kTemplate, platform::ui::GetHandleWindow(param.hWndParent), CalResources()), m_param(param) {}

  // Options, texts, styles and the picture, before the window exists; false
  // (with its message) when the designer cannot start.
  bool Prepare();
  BOOL OnInitDialog() override;
  // The dialog's default action prints and leaves the designer open, as PrintCommand does not end
  // the dialog.
  void OnOK() override { PrintCommand(); }
  // Cancelling takes the same way as Close, so the options are handed back in this case too.
  void OnCancel() override { CloseCommand(); }

  // Preview.
  void PaintPreview(wxDC& dc);
  void OnMouseDown(wxMouseEvent& e, bool right);
  void OnMouseMove(wxMouseEvent& e);
  void OnMouseUp(wxMouseEvent& e);
  void OnDoubleClick(wxMouseEvent& e);
  void SetCursorAt(int x, int y);
  // Style list.
  const wxBitmap& Thumbnail(int index);
  // The names of the two sets lie in separate blocks of the text table: style 3 is text 1203,
  // while style 14 is text 1208 + 14 = 1222.
  std::string StyleName(int index) const {
    return CalText(static_cast<UINT>((index < CAL_SET_SIZE ? 1200 : 1208) + index));
  }
  // Added to a list position of 0..11 to get the index into m_styles and m_thumbs.
  int SetBase() const { return m_opt.bPortrait ? 0 : CAL_SET_SIZE; }

  // For tests and the host: the state.
  const CALENDAROPTION& Options() const { return m_opt; }

 private:
  // Start and the page.
  void LoadTexts();
  void LayoutPageGeometry();
  void LayoutPreview();
  void Relayout();
  void Changed(bool relayout = true);
  // Returns true when the year is wrong and a message was shown, so callers leave on true.
  bool ValidateYear();
  void CommitStyle();
  void RebuildThumbnails();
  void FillList();
  void SwitchSet(bool portrait);
  void SelectStyle(int index);
  // The working style in percentages of m_printable. It has to be taken while m_printable is still
  // the rectangle that m_work was laid out in.
  CALSTYLE PercentCopy() const;
  // Commands.
  void PrintCommand();
  void CloseCommand();
  void TextSettingsCommand();
  void PageSetupCommand();
  void WallpaperCommand(bool clipboard);
  wxImage RenderForScreen();
  void MenuCommand(int id);
  void ShowItemMenu(const wxPoint& at);
  // Selection.
  RECT* KindRect(int kind);
  CALITEM* KindItem(int kind);
  // What the font menu shows of an item kind in each face.
  std::string KindSampleText(int kind) const;
  void ClearSelection();
  void Select(int kind);
  CALHITPAGE HitPage() const;
  bool Printable() const { return m_printing; }

  // A reference to the caller's parameters; CloseCommand writes the options back through it, so
  // they must live as long as the dialog.
  CALACTIONPARAM& m_param;
  // A private copy of the host's options, handed back as a whole by CloseCommand.
  CALENDAROPTION m_opt{};
  CalStyleArray m_styles{};
  // Index into all 24 styles, not the position within the visible set.
  int m_current = 0;
  // The style being edited, with its rectangles in pixels of m_printable.
  CalLaidOut m_work;
  CalTexts m_texts;
  // True while m_work holds edits that m_styles does not have yet. It decides whether a change of
  // style or set commits first.
  bool m_modified = false;
  bool m_printing = true;
  wxLongLong m_yearSpinStart = 0, m_yearSpinLast = 0;  // the year arrow's hold
  CALPAGESETUP m_setup = DefaultPageSetup(true);
  wxImage m_picture;  // the working picture
  wxImage m_display;  // fitted to the preview area
  // All three are in preview client pixels: the whole preview, the sheet of paper fitted into it,
  // and the part of the sheet that items may occupy.
  RECT m_area{}, m_paper{}, m_printable{};
  // An invalid bitmap marks a thumbnail that has to be drawn again; Thumbnail does so the next
  // time it is asked for.
  std::array<wxBitmap, CAL_STYLE_COUNT> m_thumbs;
  CCalStyleList* m_list = nullptr;
  CCalPreview* m_preview = nullptr;
  // Selection and mouse.
  int m_kind = CALK_NONE;
  // The other month box when one of the two is selected, otherwise CALK_NONE. Moves, fonts,
  // colours and line styles are carried over to it.
  int m_partner = CALK_NONE;
  int m_mouse = 0;  // 0 idle, 1 selected, 2 resizing, 3 moving
  // Number of the handle being dragged, 0..7; it has a meaning while m_mouse is 2.
  int m_handle = -1;
  // Set when the item was picked from the Select menu rather than by a click, and passed on to the
  // hit test. Selecting another kind clears it.
  bool m_keep = false;
  // m_last is the pointer position of the last accepted drag step and m_press that of the button
  // press.
  wxPoint m_last, m_press;
  RECT m_pressRect{}, m_pressPartner{};
  // Context menu.
  int m_fontPage = 0;
  // The face list as the font menu last showed it. Font commands are indexes into it, so it must
  // not change between showing the menu and handling its command.
  wxArrayString m_faces;
  // Where the menu was opened, so that turning a font page reopens it at the same place.
  wxPoint m_menuAt;

  friend class CCalStyleList;
};

// Each entry is centred across the list. The thumbnail comes from the owner's cache, so a missing
// one is rendered during this paint.
void CCalStyleList::OnDrawItem(wxDC& dc, const wxRect& rect, size_t n) const {
  const int index = m_owner.SetBase() + static_cast<int>(n);
  const bool selected = IsSelected(n);
  dc.SetTextForeground(wxSystemSettings::GetColour(selected ? wxSYS_COLOUR_HIGHLIGHTTEXT : wxSYS_COLOUR_LISTBOXTEXT));
  const wxString name = wxString::FromUTF8(m_owner.StyleName(index));
  const wxSize text = dc.GetTextExtent(name);
  dc.DrawText(name, rect.x + (rect.width - text.x) / 2, rect.y + 2);
  const wxBitmap& thumb = m_owner.Thumbnail(index);
  if (thumb.IsOk()) {
    const int x = rect.x + (rect.width - thumb.GetWidth()) / 2, y = rect.y + text.y + 4;
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(*wxGREY_BRUSH);
    // A grey rectangle 4 pixels down and right is drawn first and shows as a shadow beside the
    // thumbnail.
    dc.DrawRectangle(x + 4, y + 4, thumb.GetWidth(), thumb.GetHeight());
    dc.DrawBitmap(thumb, x, y);
  }
}

CCalPreview::CCalPreview(wxWindow* parent, const wxRect& rect, CCalDesigner& owner)
    : wxWindow(parent, kPreviewPlace, rect.GetPosition(), rect.GetSize(), wxWANTS_CHARS), m_owner(owner) {
  SetName("CalendarPreview");
  // wxAutoBufferedPaintDC requires this background style, and it keeps the system from erasing the
  // window before each paint.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    m_owner.PaintPreview(dc);
  });
  Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& e) { m_owner.OnMouseDown(e, false); });
  Bind(wxEVT_RIGHT_DOWN, [this](wxMouseEvent& e) { m_owner.OnMouseDown(e, true); });
  Bind(wxEVT_MOTION, [this](wxMouseEvent& e) { m_owner.OnMouseMove(e); });
  Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& e) { m_owner.OnMouseUp(e); });
  Bind(wxEVT_LEFT_DCLICK, [this](wxMouseEvent& e) { m_owner.OnDoubleClick(e); });
  // wxWidgets expects a window that captures the mouse to handle this event, even if there is
  // nothing to do; without a handler it raises an assertion.
  Bind(wxEVT_MOUSE_CAPTURE_LOST, [](wxMouseCaptureLostEvent&) {});
}

// ---- start ---------------------------------------------------------------------------------

void CCalDesigner::LoadTexts() {
  m_texts = CalTexts::English();
  for (int i = 0; i < 12; ++i) {
    const std::string name = CalText(static_cast<UINT>(1151 + i));
    if (!name.empty()) m_texts.monthNames[static_cast<size_t>(i)] = name;
  }
  for (int i = 0; i < 7; ++i) {
    const std::string l = CalText(static_cast<UINT>(1171 + i)), s = CalText(static_cast<UINT>(1181 + i));
    if (!l.empty()) m_texts.longNames[static_cast<size_t>(i)] = l;
    if (!s.empty()) m_texts.shortNames[static_cast<size_t>(i)] = s;
  }
}

// Copies the host's options, fills in defaults and loads what the dialog needs. The order matters:
// the month names must be loaded before the default month is written, and the month must be in
// range before it is used as an index.
bool CCalDesigner::Prepare() {
  LoadTexts();
  std::memcpy(&m_opt, m_param.pOptions, sizeof m_opt);
  // An empty year marks options that were not filled in yet. They start with the current month,
  // the first portrait style and weeks that begin on Sunday.
  if (!m_opt.szYear[0]) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    SetField(m_opt.szYear, std::to_string(local.tm_year + 1900));
    m_opt.nMonth = local.tm_mon + 1;
    SetField(m_opt.szMonth, m_texts.monthNames[static_cast<size_t>(local.tm_mon)]);
    m_opt.nStyle = 0;
    m_opt.bPortrait = 1;
    m_opt.bSundayFirst = 1;
  }
  // The host's value becomes an index one line of texts further on, so 0 is raised to 1 and 13
  // lowered to 12.
  m_opt.nMonth = std::clamp(m_opt.nMonth, 1, 12);
  // The caption starts from the resource text each time the designer opens, replacing what the
  // options held.
  SetField(m_opt.szCaption, CalText(res::Calendar_Res::text::MyCalendar));
  m_texts.year = Field(m_opt.szYear, sizeof m_opt.szYear);
  m_texts.monthNumber = m_opt.nMonth;
  m_texts.month = m_texts.monthNames[static_cast<size_t>(m_opt.nMonth - 1)];
  m_texts.caption = Field(m_opt.szCaption, sizeof m_opt.szCaption);
  m_texts.sundayFirst = m_opt.bSundayFirst != 0;

  // Only a file that cannot be opened stops the designer. A short file is accepted, and the
  // records it lacks stay zeroed as m_styles was initialised.
  if (LoadCalendarStyles(CalStyleFile(), m_styles, m_param.nImageType) < 0) {
    ShowCalendarError(m_param.hWndParent, res::Calendar_Res::text::CalendarStylesCalendarDatCannotBeRead, CALENDAR_DESIGNER_MODULE, 2, 1, 0);
    return false;
  }
  // A style number outside 0..23 falls back to the first style, because it is used to index
  // m_styles without another check.
  if (m_opt.nStyle < 0 || m_opt.nStyle >= CAL_STYLE_COUNT) m_opt.nStyle = 0;
  m_current = m_opt.nStyle;
  m_picture = ImageOfBuffer(m_param.hPicture, m_param.hPalette);
  if (!m_picture.IsOk()) {
    ShowCalendarError(m_param.hWndParent, 1001, CALENDAR_PICTURE_MODULE, 4, 1, 0);
    return false;
  }
  return true;
}

// Replaces two template placeholders by the preview and the style list, fills the month and year
// controls, binds the commands and finally shows the set for the stored orientation. SwitchSet
// comes near the end because it needs the list, the preview and the known printing state.
BOOL CCalDesigner::OnInitDialog() {
  CDialog::OnInitDialog();
  wxWindow* place = GetDlgItem(kPreviewPlace);
  const wxRect area = place ? place->GetRect() : wxRect(0, 0, 400, 500);
  // The rectangle has been read by now, and the new preview reuses both the place and the
  // identifier.
  if (place) place->Destroy();
  m_preview = new CCalPreview(this, area, *this);
  // The context menu's commands come back to the preview.
  m_preview->Bind(wxEVT_MENU, [this](wxCommandEvent& e) { MenuCommand(e.GetId()); });
  m_area = RECT{0, 0, area.width, area.height};
  // The preview works on a copy reduced to the preview area, which keeps painting and thumbnails
  // cheap. A smaller picture is not enlarged. Printing and the wallpaper use m_picture at its full
  // size.
  if (m_picture.GetWidth() > area.width || m_picture.GetHeight() > area.height) {
    const RECT fitted = FitAspect(m_area, m_picture.GetWidth(), m_picture.GetHeight());
    m_display = m_picture.Scale(fitted.right - fitted.left, fitted.bottom - fitted.top, wxIMAGE_QUALITY_HIGH);
  } else {
    m_display = m_picture;
  }

  wxWindow* listPlace = GetDlgItem(kStyleList);
  const wxRect listRect = listPlace ? listPlace->GetRect() : wxRect(8, 44, 200, 600);
  if (listPlace) listPlace->Destroy();
  m_list = new CCalStyleList(this, listRect, *this);
  // The list reports a position within the set, so the base is added: position 2 of the landscape
  // set is style 14. The new style is shown even if the year is wrong; the message follows.
  m_list->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) {
    SelectStyle(SetBase() + m_list->GetSelection());
    ValidateYear();
  });

  if (auto* months = dynamic_cast<wxChoice*>(GetDlgItem(kMonthList))) {
    for (const std::string& m : m_texts.monthNames) months->Append(wxString::FromUTF8(m));
    months->SetSelection(m_opt.nMonth - 1);
    months->Bind(wxEVT_CHOICE, [this, months](wxCommandEvent&) {
      // The list counts from 0 and the option from 1. The option, the month number and both month
      // texts are updated together, as layout and host each use their own.
      m_opt.nMonth = months->GetSelection() + 1;
      m_texts.monthNumber = m_opt.nMonth;
      m_texts.month = m_texts.monthNames[static_cast<size_t>(m_opt.nMonth - 1)];
      SetField(m_opt.szMonth, m_texts.month);
      Changed();
      ValidateYear();
    });
  }
  if (auto* year = dynamic_cast<wxTextCtrl*>(GetDlgItem(kYearEdit))) {
    // Four characters are enough, as valid years run from 1600 to 9999.
    year->SetMaxLength(4);
    // ChangeValue sends no text event, so filling the field does not start a layout before the
    // page geometry exists.
    year->ChangeValue(wxString::FromUTF8(m_texts.year));
    year->Bind(wxEVT_TEXT, [this, year](wxCommandEvent&) {
      const std::string text(year->GetValue().utf8_str());
      const int value = ParseCalYear(text.substr(0, 5));
      // While a year is being typed, for instance 20 on the way to 2025, the texts and the preview
      // keep the last valid one.
      if (!CalYearValid(value)) return;  // wait for a whole year
      m_texts.year = std::to_string(value);
      SetField(m_opt.szYear, m_texts.year);
      if (auto* spin = dynamic_cast<wxSpinButton*>(GetDlgItem(kYearSpin))) spin->SetValue(value);
      Changed();
    });
  }
  if (auto* spin = dynamic_cast<wxSpinButton*>(GetDlgItem(kYearSpin))) {
    spin->SetRange(CAL_MIN_YEAR, CAL_MAX_YEAR);
    const int year = ParseCalYear(m_texts.year);
    // An unreadable year would lie outside the spin button's range, so the button starts at the
    // lowest year instead.
    spin->SetValue(CalYearValid(year) ? year : CAL_MIN_YEAR);
    // Held down, the arrows speed up: 10 years a step after 2 seconds, 50
    // after 3. Repeats come a few times a second; a longer gap starts a new
    // hold.
    auto step = [this, spin](wxSpinEvent& e, bool up) {
      // The control's own step of one is refused, since the new value is worked out here and set
      // by hand.
      e.Veto();
      const wxLongLong now = wxGetLocalTimeMillis();
      // The pause is measured from the previous repeat and the speed from the start of the hold.
      // Repeats at 0, 300 and 600 ms belong to one hold, as each gap is 300; the next press after
      // more than 600 ms begins again at slow speed. The first press starts a hold because the
      // last time is 0.
      if ((now - m_yearSpinLast).GetValue() > 600) m_yearSpinStart = now;
      m_yearSpinLast = now;
      const int year = CalYearSpun(spin->GetValue(), up, static_cast<long>((now - m_yearSpinStart).GetValue()));
      spin->SetValue(year);
      // The year goes into the edit field as well, which is where ValidateYear reads it.
      SetDlgItemText(kYearEdit, std::to_string(year).c_str());
    };
    spin->Bind(wxEVT_SPIN_UP, [step](wxSpinEvent& e) { step(e, true); });
    spin->Bind(wxEVT_SPIN_DOWN, [step](wxSpinEvent& e) { step(e, false); });
  }
  OnCommand(kClose2, [this] { CloseCommand(); });
  OnCommand(kTextSettings, [this] { TextSettingsCommand(); });
  OnCommand(kPageSetup, [this] { PageSetupCommand(); });
  OnCommand(kWallpaper, [this] { WallpaperCommand(false); });
  OnCommand(kClipboard, [this] { WallpaperCommand(true); });
  OnCommand(kHelp, [this] {
    ValidateYear();
    platform::ShowHelpFile(CalPluginFolder(), "kpi2.hlp >d", kDesignerHelpTopic);
  });
  for (int id : {kPortraitSet, kLandscapeSet})
    if (wxWindow* b = GetDlgItem(id))
      b->Bind(wxEVT_TOGGLEBUTTON, [this, id](wxCommandEvent&) {
        // The button has already flipped when this runs. With a valid year SwitchSet sets both
        // buttons to match the set; with a wrong one the click is undone so that the buttons still
        // show the current set.
        if (!ValidateYear()) SwitchSet(id == kPortraitSet);
        else if (auto* t = dynamic_cast<wxToggleButton*>(GetDlgItem(id))) t->SetValue(!t->GetValue());
      });
  // Printing needs a printer the print server lists; without one the page
  // is shaped like the screen, for the wallpaper and the clipboard.
  m_printing = !JobPrinter().empty();
  // A page shaped like the screen goes with the landscape set, whatever orientation the options
  // asked for.
  if (!m_printing) m_opt.bPortrait = 0;
  m_opt.nWallOption1 = 1;
  m_opt.nWallOption2 = 0;
  m_opt.hWallMemory = 0;
  SwitchSet(m_opt.bPortrait != 0);
  EnableDlgItem(kPrint, m_printing);
  EnableDlgItem(kPageSetup, m_printing);
  CentreOnParent();
  return TRUE;
}

// ---- layout ---------------------------------------------------------------------------------

void CCalDesigner::LayoutPageGeometry() {
  if (m_printing) {
    m_paper = FitAspect(m_area, m_setup.paperWidth, m_setup.paperHeight);
    const int pw = m_paper.right - m_paper.left, ph = m_paper.bottom - m_paper.top;
    // Both edges are scaled from the paper's edge, so rounding does not add up. With a paper 2100
    // wide shown 420 wide, an offset of 100 and a printable width of 1900, left becomes 20 and
    // right 420 * 2000 / 2100 = 400.
    m_printable.left = m_paper.left + CalMulDiv(pw, m_setup.offsetX, m_setup.paperWidth);
    m_printable.top = m_paper.top + CalMulDiv(ph, m_setup.offsetY, m_setup.paperHeight);
    m_printable.right = m_paper.left + CalMulDiv(pw, m_setup.offsetX + m_setup.printWidth, m_setup.paperWidth);
    m_printable.bottom = m_paper.top + CalMulDiv(ph, m_setup.offsetY + m_setup.printHeight, m_setup.paperHeight);
  } else {
    const wxSize screen = wxGetDisplaySize();
    m_paper = FitAspect(m_area, screen.x, screen.y);
    const int pw = m_paper.right - m_paper.left, ph = m_paper.bottom - m_paper.top;
    // A twentieth is kept free on each side: a page shown 400 pixels wide has margins of 20 and
    // 360 usable pixels.
    m_printable = RECT{m_paper.left + pw / 20, m_paper.top + ph / 20, m_paper.right - pw / 20, m_paper.bottom - ph / 20};
  }
}

// Starts m_work afresh from the stored percentages, so edits that were not committed are lost.
// Callers commit or drop them first.
void CCalDesigner::LayoutPreview() {
  LayoutPageGeometry();
  CALSTYLE stored = m_styles[static_cast<size_t>(m_current)];
  // A plain style gets the built-in gradient in the working copy, which is what the gradient
  // dialog then starts from. The stored record is not touched here.
  if (!stored.nGradient) stored.gradient = CalDefaultGradient();
  m_work = LayoutCalendarStyle(stored, m_printable, m_texts, m_display.GetSize(), CalTarget::Preview);
}

// Unlike LayoutPreview this keeps the edits in m_work and recomputes what follows from its
// rectangles, flags and texts.
void CCalDesigner::Relayout() { RelayoutCalendar(m_work, m_texts, m_display.GetSize(), CalTarget::Preview); }

// The common end of an edit. A change that does not affect the layout passes false and costs a
// repaint only.
void CCalDesigner::Changed(bool relayout) {
  if (relayout) Relayout();
  if (m_preview) m_preview->Refresh(false);
}

// Checks what stands in the field, not m_texts.year, which keeps the last valid year while the
// field is wrong. The focus goes back to the field after the message.
bool CCalDesigner::ValidateYear() {
  const std::string text = GetDlgItemText(kYearEdit);
  if (CalYearValid(ParseCalYear(text))) return false;
  ShowCalendarError(GetSafeHwnd(), res::Calendar_Res::text::EnterYearFrom1600To9999, CALENDAR_DESIGNER_MODULE, 0, 5, 0);
  GotoDlgCtrl(kYearEdit);
  return true;
}

CALSTYLE CCalDesigner::PercentCopy() const {
  CALSTYLE out{};
  StoreStylePercent(m_printable, out, m_work.style);
  return out;
}

// Stores the working style in m_styles and drops its thumbnail. It writes to the slot of
// m_current, so it must run before m_current changes, and before the page geometry is computed
// anew.
void CCalDesigner::CommitStyle() {
  m_styles[static_cast<size_t>(m_current)] = PercentCopy();
  m_thumbs[static_cast<size_t>(m_current)] = wxBitmap();
  m_modified = false;
  if (m_list) m_list->RefreshAll();
}

// Renders on demand and caches the result. Without a list, or if rendering fails, the bitmap
// returned is invalid, and the next call tries again.
const wxBitmap& CCalDesigner::Thumbnail(int index) {
  wxBitmap& thumb = m_thumbs[static_cast<size_t>(index)];
  if (thumb.IsOk() || !m_list) return thumb;
  const int width = m_list->GetClientSize().x - 12;
  // Leaves 24 pixels for the name and the gaps. With entries 200 high a portrait thumbnail may be
  // (200 - 24) * 5 / 6 = 146 high; with entries 150 high a landscape one may be 126 * 4 / 6 = 84.
  const int height = (m_list->m_itemHeight - 24) * (index < CAL_SET_SIZE ? 5 : 4) / 6;
  const CALPAGESETUP setup = m_printing ? m_setup : DefaultPageSetup(index < CAL_SET_SIZE);
  const bool portraitStyle = index < CAL_SET_SIZE;
  // The current page may be turned the other way than the style, and then its sides are swapped.
  // For a portrait page of 2000 x 2800, a landscape style is drawn on 2800 x 2000.
  const int pw = portraitStyle == (setup.printWidth < setup.printHeight) ? setup.printWidth : setup.printHeight;
  const int ph = portraitStyle == (setup.printWidth < setup.printHeight) ? setup.printHeight : setup.printWidth;
  // The minimum of 8 keeps the rectangle valid when the list is still tiny and the differences
  // above become zero or negative.
  const RECT fit = FitAspect(RECT{0, 0, std::max(width, 8), std::max(height, 8)}, pw, ph);
  CalLaidOut lay = LayoutCalendarStyle(m_styles[static_cast<size_t>(index)],
                                       RECT{0, 0, fit.right - fit.left, fit.bottom - fit.top}, m_texts,
                                       m_display.GetSize(), CalTarget::Output);
  const wxImage image = RenderCalendarImage(lay, m_texts, m_display, true);
  if (image.IsOk()) thumb = wxBitmap(image);
  return thumb;
}

void CCalDesigner::RebuildThumbnails() {
  for (wxBitmap& b : m_thumbs) b = wxBitmap();
  if (m_list) m_list->RefreshAll();
}

void CCalDesigner::FillList() {
  // Three portrait or four landscape entries fit into the visible height.
  m_list->m_itemHeight = m_list->GetClientSize().y / (m_opt.bPortrait ? 3 : 4);
  m_list->SetItemCount(CAL_SET_SIZE);
  m_list->SetSelection(m_current % CAL_SET_SIZE);
  m_list->RefreshAll();
}

// Keeps the position within the set: style 13 of the landscape set becomes style 1 of the portrait
// set. It is also called when the set does not change, to bring buttons, paper and list into line.
void CCalDesigner::SwitchSet(bool portrait) {
  // Must come before the paper is turned and m_current changes, as the commit uses both the old
  // rectangle and the old index.
  if (m_modified) CommitStyle();
  m_opt.bPortrait = portrait ? 1 : 0;
  if (auto* p = dynamic_cast<wxToggleButton*>(GetDlgItem(kPortraitSet))) p->SetValue(portrait);
  if (auto* l = dynamic_cast<wxToggleButton*>(GetDlgItem(kLandscapeSet))) l->SetValue(!portrait);
  // The paper turns with the set.
  if ((m_setup.orientation == 1) != portrait) {
    std::swap(m_setup.paperWidth, m_setup.paperHeight);
    std::swap(m_setup.printWidth, m_setup.printHeight);
    std::swap(m_setup.offsetX, m_setup.offsetY);
    m_setup.orientation = portrait ? 1 : 2;
  }
  CalPrintData().SetOrientation(portrait ? wxPORTRAIT : wxLANDSCAPE);
  const int inSet = m_current % CAL_SET_SIZE;
  m_current = SetBase() + inSet;
  FillList();
  SelectStyle(m_current);
}

// Commits edits of the style being left, lays out the new one and starts without a selection.
// SwitchSet may pass the current index, having committed before it changed that index.
void CCalDesigner::SelectStyle(int index) {
  if (index < 0 || index >= CAL_STYLE_COUNT) return;
  if (index != m_current && m_modified) CommitStyle();
  m_current = index;
  m_opt.nStyle = index;
  LayoutPreview();
  // The pairing is not part of the style record, so it is read off the position of the two boxes.
  // Without boxes the options keep their previous pairing.
  if (m_work.style.dwFlags & CALSTYLE_BOXES) {
    const CalPairing pairing = PairingOf(Rect(m_work.style.prevBox.rc), Rect(m_work.style.nextBox.rc));
    m_opt.bSideBySide = pairing == CALPAIR_SIDE;
    m_opt.bStacked = pairing == CALPAIR_STACKED;
    m_opt.bFree = pairing == CALPAIR_FREE;
  }
  ClearSelection();
  m_modified = false;
  Changed(false);
}

// ---- painting ------------------------------------------------------------------------------

void CCalDesigner::PaintPreview(wxDC& dc) {
  dc.SetBackground(wxBrush(GetBackgroundColour()));
  dc.Clear();
  const wxRect paper = WxRect(m_paper);
  dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW)));
  dc.DrawLine(paper.x - 1, paper.y - 1, paper.GetRight() + 1, paper.y - 1);
  dc.DrawLine(paper.x - 1, paper.y - 1, paper.x - 1, paper.GetBottom() + 1);
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(*wxWHITE_BRUSH);
  dc.DrawRectangle(paper);
  {
    // The graphics context lives in its own block, so that its drawing is finished before the
    // plain device context is used again.
    std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::CreateFromUnknownDC(dc));
    if (gc) DrawCalendarPage(gc.get(), m_work, m_texts, m_display);
  }
  dc.SetBrush(*wxTRANSPARENT_BRUSH);
  dc.SetPen(wxPen(wxColour(0, 0, 255), 1, wxPENSTYLE_DOT));
  dc.DrawRectangle(WxRect(m_printable).Inflate(1));
  // Selection frames with their handles.
  auto frame = [&](int kind) {
    // Nothing is drawn for the page or an empty selection, as they have no rectangle; so the
    // partner needs no test of its own.
    RECT* r = KindRect(kind);
    if (!r) return;
    const bool light = kind == CALK_YEAR || kind == CALK_MONTH || kind == CALK_WEEKDAY || kind == CALK_CAPTION ||
                       (kind == CALK_PICTURE && (m_work.style.dwFlags & CALSTYLE_KEEP_ASPECT));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.SetPen(wxPen(light ? wxColour(0, 120, 255) : wxColour(255, 80, 0), 2, wxPENSTYLE_SHORT_DASH));
    dc.DrawRectangle(WxRect(*r).Inflate(2));
    // The weekday header has a frame but no handles, as it follows the day grid.
    if (kind == CALK_WEEKDAY) return;
    dc.SetPen(*wxBLACK_PEN);
    dc.SetBrush(*wxBLUE_BRUSH);
    for (int i = 0; i < 8; ++i) dc.DrawRectangle(WxRect(HandleRect(*r, i)));
  };
  frame(m_kind);
  frame(m_partner);
}

// ---- selection and mouse -------------------------------------------------------------------

RECT* CCalDesigner::KindRect(int kind) {
  CALSTYLE& s = m_work.style;
  // The static_assert guards this view of four stored integers as a RECT, which depends on equal
  // size and the order left, top, right, bottom.
  auto from = [](int32_t* rc) { return reinterpret_cast<RECT*>(rc); };
  static_assert(sizeof(RECT) == 4 * sizeof(int32_t));
  switch (kind) {
    case CALK_YEAR: return from(s.year.rc);
    case CALK_MONTH: return from(s.month.rc);
    case CALK_WEEKDAY: return from(s.weekday.rc);
    case CALK_DAYS: return from(s.days.rc);
    case CALK_CAPTION: return from(s.caption.rc);
    case CALK_PICTURE: return from(s.rcPicture);
    case CALK_PREV: return from(s.prevBox.rc);
    case CALK_NEXT: return from(s.nextBox.rc);
    default: return nullptr;
  }
}

std::string CCalDesigner::KindSampleText(int kind) const {
  switch (kind) {
    case CALK_YEAR: return m_texts.year;
    case CALK_MONTH: return m_texts.month;
    case CALK_WEEKDAY: return m_texts.longNames[0];
    case CALK_CAPTION: return m_texts.caption;
    default: return "1234567890";  // the day grid and the month boxes
  }
}

// The picture and the page have no text attributes and give null, so callers must test before they
// write.
CALITEM* CCalDesigner::KindItem(int kind) {
  CALSTYLE& s = m_work.style;
  switch (kind) {
    case CALK_YEAR: return &s.year;
    case CALK_MONTH: return &s.month;
    case CALK_WEEKDAY: return &s.weekday;
    case CALK_DAYS: return &s.days;
    case CALK_CAPTION: return &s.caption;
    case CALK_PREV: return &s.prevBox;
    case CALK_NEXT: return &s.nextBox;
    default: return nullptr;
  }
}

void CCalDesigner::ClearSelection() {
  m_kind = m_partner = CALK_NONE;
  m_mouse = 0;
  m_keep = false;
  if (m_preview) m_preview->Refresh(false);
}

void CCalDesigner::Select(int kind) {
  // Clears the flag before the kind changes. MenuCommand therefore sets m_keep after calling
  // Select, not before.
  if (kind != m_kind) m_keep = false;
  m_kind = kind == CALK_PAGE ? CALK_PAGE : kind;
  // The two month boxes are each other's partner; selecting one brings in the other.
  m_partner = kind == CALK_PREV ? CALK_NEXT : kind == CALK_NEXT ? CALK_PREV : CALK_NONE;
  m_preview->Refresh(false);
}

// Gathers the current rectangles and what is shown for the hit test, which thus needs no knowledge
// of the style record. It is rebuilt for each test because drags change m_work directly.
CALHITPAGE CCalDesigner::HitPage() const {
  const CALSTYLE& s = m_work.style;
  CALHITPAGE p{};
  p.printable = m_printable;
  p.year = Rect(s.year.rc), p.month = Rect(s.month.rc), p.caption = Rect(s.caption.rc);
  p.prev = Rect(s.prevBox.rc), p.next = Rect(s.nextBox.rc), p.weekday = Rect(s.weekday.rc);
  p.days = Rect(s.days.rc), p.picture = Rect(s.rcPicture);
  p.captionShown = (s.dwFlags & CALSTYLE_CAPTION) != 0;
  p.boxesShown = (s.dwFlags & CALSTYLE_BOXES) != 0;
  return p;
}

// Handles are tested first, then items. A left press starts a resize or a move, a right press
// opens the menu, and a press on nothing clears the selection.
void CCalDesigner::OnMouseDown(wxMouseEvent& e, bool right) {
  m_preview->SetFocus();
  // A right press during a left drag would open a menu in the middle of the move, so it is
  // ignored.
  if (right && e.LeftIsDown()) return;
  if (ValidateYear()) return;
  m_press = m_last = e.GetPosition();
  RECT* current = KindRect(m_kind);
  if (!right && current && m_kind != CALK_PAGE) {
    // The selected item's handles come before other items, so a handle can be grabbed even where
    // it lies over a neighbour.
    if (auto handle = HitTestHandle(*current, e.GetX(), e.GetY(), m_kind)) {
      m_handle = *handle;
      m_mouse = 2;
      m_pressRect = *current;
      if (RECT* p = KindRect(m_partner)) m_pressPartner = *p;
      // With the mouse captured, the drag goes on and its release is seen even when the pointer
      // leaves the preview.
      m_preview->CaptureMouse();
      return;
    }
  }
  const int kind = HitTestItem(HitPage(), e.GetX(), e.GetY(), m_keep, m_kind, current);
  if (kind == CALK_NONE) {
    ClearSelection();
    return;
  }
  Select(kind);
  if (RECT* r = KindRect(m_kind)) m_pressRect = *r;
  if (RECT* p = KindRect(m_partner)) m_pressPartner = *p;
  if (!right) {
    // The page and the weekday header can be selected but not dragged; the header moves along with
    // the day grid.
    if (m_kind != CALK_PAGE && m_kind != CALK_WEEKDAY) {
      m_mouse = 3;
      m_preview->CaptureMouse();
    } else {
      m_mouse = 1;
    }
  } else {
    // A new right click starts with the first page of fonts; paging reopens the menu without
    // coming through here.
    m_fontPage = 0;
    m_menuAt = e.GetPosition();
    m_mouse = 1;
    ShowItemMenu(m_menuAt);
  }
}

// Each step applies the distance since m_last to the item and its partner. A refused step restores
// the rectangles and leaves m_last alone, so the distance adds up: refused at 10 pixels and moved
// 5 further, the next try is made with 15.
void CCalDesigner::OnMouseMove(wxMouseEvent& e) {
  SetCursorAt(e.GetX(), e.GetY());
  if (m_mouse != 2 && m_mouse != 3) return;
  RECT* r = KindRect(m_kind);
  if (!r) return;
  const int dx = e.GetX() - m_last.x, dy = e.GetY() - m_last.y;
  if (!dx && !dy) return;
  RECT* partner = KindRect(m_partner);
  const RECT before = *r;
  const RECT partnerBefore = partner ? *partner : RECT{};
  // A drag changes neither of the three options, so the pairing is the same for all steps of it.
  const CalPairing pairing =
      m_opt.bSideBySide ? CALPAIR_SIDE : m_opt.bStacked ? CALPAIR_STACKED : CALPAIR_FREE;
  if (m_mouse == 2) {
    const bool aspect = KindKeepsAspect(m_kind, (m_work.style.dwFlags & CALSTYLE_KEEP_ASPECT) != 0);
    auto resized = ResizeByHandle(*r, m_handle, dx, dy, aspect, KindMinimumSide(m_kind), m_printable);
    if (!resized) return;  // too small or off the page: the move is not taken
    *r = *resized;
    // If the partner cannot follow within the page, both boxes go back to where they were, so the
    // pair stays as arranged.
    if (partner && !FollowResize(pairing, *r, *partner, m_printable)) {
      *r = before;
      *partner = partnerBefore;
      return;
    }
  } else {
    *r = MoveInside(*r, dx, dy, m_printable);
    if (m_kind == CALK_DAYS) {
      // The header takes the distance the grid really went, not the pointer's: if the pointer
      // moved 10 but the page edge allowed 6, both move 6. The very wide limits keep the header
      // from being clamped by itself.
      RECT* header = KindRect(CALK_WEEKDAY);
      *header = MoveInside(*header, r->left - before.left, r->top - before.top, RECT{-100000, -100000, 100000, 100000});
    }
    if (partner && !FollowMove(pairing, *r, *partner, dx, dy, m_printable)) {
      *r = before;
      return;
    }
  }
  m_last = e.GetPosition();
  m_modified = true;
  // These contents depend on the size of their rectangle, so they are laid out during the resize.
  // Other items wait until the button is released.
  if (m_mouse == 2 && (m_kind == CALK_DAYS || m_kind == CALK_PREV || m_kind == CALK_NEXT || m_kind == CALK_PICTURE))
    Relayout();
  m_preview->Refresh(false);
}

void CCalDesigner::OnMouseUp(wxMouseEvent&) {
  // The capture may have been lost in the meantime, and releasing it without holding it is an
  // error in wxWidgets.
  if (m_preview->HasCapture()) m_preview->ReleaseMouse();
  if (m_mouse != 2 && m_mouse != 3) return;
  const bool resized = m_mouse == 2;
  m_mouse = 1;
  RECT* r = KindRect(m_kind);
  // A plain click ends here: the rectangle equals the one saved at the press, so there is nothing
  // to lay out. The comparison has to come before Relayout, which may change the rectangle.
  if (!r || (r->left == m_pressRect.left && r->top == m_pressRect.top && r->right == m_pressRect.right &&
             r->bottom == m_pressRect.bottom))
    return;
  if (m_kind == CALK_DAYS) {
    // A very small grid switches to the short forms. At 39 pixels wide, seven columns have 5
    // pixels each. The flags are set but not cleared here, so a grid made large again keeps them
    // until the menu changes them.
    if (r->right - r->left < 40) m_work.style.dwFlags |= CALSTYLE_SHORT_NAMES;
    if (r->bottom - r->top < 40) m_work.style.dwFlags |= CALSTYLE_CENTRED_DAYS;
  }
  if (resized || m_kind == CALK_DAYS || m_kind == CALK_PREV || m_kind == CALK_NEXT) Relayout();
  m_modified = true;
  m_preview->Refresh(false);
}

// A double click on the caption opens its text dialog, whatever item is selected.
void CCalDesigner::OnDoubleClick(wxMouseEvent& e) {
  if (HitTestItem(HitPage(), e.GetX(), e.GetY()) == CALK_CAPTION) MenuCommand(kCmdCaption);
}

void CCalDesigner::SetCursorAt(int x, int y) {
  // During a drag the cursor stays as it was at the press, even if the pointer crosses other
  // items.
  if (m_mouse == 2 || m_mouse == 3) return;
  RECT* r = KindRect(m_kind);
  if (r && m_kind != CALK_WEEKDAY) {
    if (auto h = HitTestHandle(*r, x, y, m_kind)) {
      static const wxStockCursor cursors[4] = {wxCURSOR_SIZENWSE, wxCURSOR_SIZENS, wxCURSOR_SIZENESW, wxCURSOR_SIZEWE};
      // Handles are numbered around the rectangle, so opposite ones differ by 4 and share a
      // cursor: 2 and 6 both give the north-east to south-west arrow.
      m_preview->SetCursor(wxCursor(cursors[*h % 4]));
      return;
    }
  }
  const int kind = HitTestItem(HitPage(), x, y);
  if (kind == m_kind && kind != CALK_WEEKDAY && kind != CALK_PAGE && kind != CALK_NONE)
    m_preview->SetCursor(wxCursor(wxCURSOR_SIZING));
  else if (kind != CALK_NONE && kind != CALK_PAGE)
    m_preview->SetCursor(wxCursor(wxCURSOR_HAND));
  else
    m_preview->SetCursor(wxNullCursor);
}

// ---- context menu ----------------------------------------------------------------------------

wxBitmap Swatch(COLORREF c) {
  wxImage image(16, 16);
  image.SetRGB(wxRect(0, 0, 16, 16), GetRValue(c), GetGValue(c), GetBValue(c));
  return wxBitmap(image);
}

// Draws a small sample with the same GridRules the layout data feeds: seven columns of 5 pixels
// fill the 35 between 2 and 37, and three rows of 8 fill the height of 24.
wxBitmap LineStyleBitmap(int style) {
  wxImage image(40, 24);
  image.Clear(255);
  {
    // The context writes its drawing into the image when it is destroyed, so its block must close
    // before the bitmap is made.
    std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(image));
    MONTHLAYOUT m;
    m.nLineStyle = style;
    m.nRows = 3;
    m.nCellWidth = 5;
    m.nRowHeight = 8;
    for (const CALRULE& r : GridRules(RECT{2, 0, 37, 24}, m, false)) {
      gc->SetPen(wxPen(*wxBLACK, r.thick ? 2 : 1));
      gc->StrokeLine(r.x1, r.y1, r.x2, r.y2);
    }
  }
  return wxBitmap(image);
}

wxString Label(UINT id) { return wxString::FromUTF8(CalText(id)); }

// Builds the menu for the selected kind from the working style and shows it. The commands arrive
// in MenuCommand through the preview's binding, with the selection still as it is here.
void CCalDesigner::ShowItemMenu(const wxPoint& at) {
  const CALSTYLE& s = m_work.style;
  const int kind = m_kind;
  wxMenu menu;
  auto check = [&](wxMenu& m, int id, UINT text, bool on) { m.AppendCheckItem(id, Label(text))->Check(on); };
  auto colours = [&](UINT text) {
    auto* sub = new wxMenu;
    for (int i = 0; i < CAL_COLOR_COUNT; ++i) {
      auto* item = new wxMenuItem(sub, kCmdColorFirst + i, wxString::Format("#%06X", kCalColorTable[static_cast<size_t>(i)]));
      // The bitmap is set before the item is appended, which wxWidgets requires on some platforms.
      item->SetBitmap(Swatch(kCalColorTable[static_cast<size_t>(i)]));
      sub->Append(item);
      // Starts a new column after every sixth colour, except after the last one, which would leave
      // an empty column.
      if (i % 6 == 5 && i + 1 < CAL_COLOR_COUNT) sub->Break();
    }
    menu.AppendSubMenu(sub, Label(text));
  };
  auto captionItems = [&] {
    if (s.dwFlags & CALSTYLE_CAPTION) {
      menu.Append(kCmdCaption, Label(916));
      menu.Append(kCmdNoCaption, Label(917));
    } else {
      menu.Append(kCmdCaption, Label(915));
    }
    menu.AppendSeparator();
  };
  if (kind == CALK_CAPTION) captionItems();
  if (kind == CALK_PICTURE) {
    menu.Append(kCmdFillPage, Label(461));
    check(menu, kCmdKeepAspect, 530, s.dwFlags & CALSTYLE_KEEP_ASPECT);
    if (!CalNoTintType(m_param.nImageType)) {
      auto* tints = new wxMenu;
      // One reduced picture serves all samples. A picture of 640 x 480 becomes 64 x 48; the lower
      // limits guard against a height of 0 and a width that rounds down to almost nothing.
      const wxImage small = m_display.Scale(std::max(m_display.GetWidth() * 48 / std::max(m_display.GetHeight(), 1), 3), 48);
      for (int i = 0; i < 6; ++i) {
        // Copy gives each sample its own pixels. TintPixels works in place, and a plain wxImage
        // assignment would share them.
        wxImage copy = small.Copy();
        TintPixels(copy.GetData(), copy.GetWidth(), copy.GetHeight(), copy.GetWidth() * 3, 3, s.crBack, kTintAmounts[i]);
        auto* item = new wxMenuItem(tints, kCmdTintFirst + i, wxString::Format("%d %%", kTintAmounts[i]));
        item->SetBitmap(wxBitmap(copy));
        tints->Append(item);
      }
      menu.AppendSubMenu(tints, Label(518));
    }
    // The tint uses the background colour. With a gradient, choosing that colour from the page
    // menu would switch the gradient off, so the picture menu offers it as well and leaves the
    // gradient on.
    if (s.nTint && s.nGradient) colours(455);
  } else if (kind == CALK_PAGE) {
    captionItems();
    check(menu, kCmdBoxes, 911, s.dwFlags & CALSTYLE_BOXES);
    menu.AppendSeparator();
    colours(455);
    menu.Append(kCmdGradient, Label(1192));
  }
  if (kind != CALK_PICTURE && kind != CALK_PAGE && kind != CALK_NONE) {
    m_faces = wxFontEnumerator::GetFacenames();
    m_faces.Sort();
    auto* fonts = new wxMenu;
    // A command carries the index in the whole face list, not on the page: the fourth face of the
    // second page is index 43 and command 693. The loop also stops at command 900, so that faces
    // do not run into the paging commands.
    const int first = m_fontPage * kFontsPerPage;
    const int last = std::min<int>(first + kFontsPerPage, static_cast<int>(m_faces.size()));
    // Each face shows the item's sample text in itself.
    const wxString sample = wxString::FromUTF8(KindSampleText(kind));
    for (int i = first; i < last && kCmdFontFirst + i <= kCmdFontLast; ++i) {
      const wxString& face = m_faces[static_cast<size_t>(i)];
      auto* entry = new wxMenuItem(fonts, kCmdFontFirst + i, face);
      entry->SetBitmap(fontface::FaceSampleBitmap(face, sample, wxSize(54, 34), 30));
      fonts->Append(entry);
      if ((i - first) % 10 == 9 && i + 1 < last) fonts->Break();
    }
    if (m_fontPage > 0) fonts->Append(kCmdPrevFonts, Label(467));
    if (last < static_cast<int>(m_faces.size())) fonts->Append(kCmdNextFonts, Label(466));
    menu.AppendSubMenu(fonts, Label(456));
    colours(454);
    const CALITEM* item = KindItem(kind);
    check(menu, kCmdItalic, 465, item && item->lfItalic);
    check(menu, kCmdBold, 464, item && item->lfWeight >= 700);
    if (kind == CALK_WEEKDAY) {
      menu.AppendSeparator();
      check(menu, kCmdBoxes, 911, s.dwFlags & CALSTYLE_BOXES);
      check(menu, kCmdWeekStart, 519, m_opt.bSundayFirst);
      check(menu, kCmdShortNames, 463, s.dwFlags & CALSTYLE_SHORT_NAMES);
    }
    if (kind == CALK_DAYS || kind == CALK_PREV || kind == CALK_NEXT) {
      menu.AppendSeparator();
      auto* lines = new wxMenu;
      for (int i = 0; i < 6; ++i) {
        auto* line = new wxMenuItem(lines, kCmdLineFirst + i, wxString::Format("%d", i));
        line->SetBitmap(LineStyleBitmap(i));
        lines->Append(line);
      }
      menu.AppendSubMenu(lines, Label(460));
      check(menu, kCmdBoxes, 911, s.dwFlags & CALSTYLE_BOXES);
      check(menu, kCmdWeekStart, 519, m_opt.bSundayFirst);
      if (kind == CALK_DAYS) {
        check(menu, kCmdLargeDays, 459, s.dwFlags & CALSTYLE_CENTRED_DAYS);
      } else {
        menu.AppendSeparator();
        menu.AppendRadioItem(kCmdSideBySide, Label(903))->Check(m_opt.bSideBySide);
        menu.AppendRadioItem(kCmdStacked, Label(904))->Check(m_opt.bStacked);
        menu.AppendRadioItem(kCmdFree, Label(909))->Check(m_opt.bFree);
      }
    }
  }
  if (kind != CALK_NONE) {
    menu.AppendSeparator();
    auto* select = new wxMenu;
    for (int id = kCmdSelectFirst; id <= kCmdSelectLast; ++id) {
      // Offset 4 is the caption, which cannot be selected while it is hidden.
      if (id == 524 && !(s.dwFlags & CALSTYLE_CAPTION)) continue;
      static const int kinds[] = {CALK_YEAR, CALK_MONTH, CALK_WEEKDAY, CALK_DAYS, CALK_CAPTION, CALK_PICTURE};
      select->AppendRadioItem(id, Label(res::Calendar_Res::text::ItemYear + static_cast<UINT>(id - kCmdSelectFirst)))->Check(kinds[id - kCmdSelectFirst] == kind);
    }
    menu.AppendSubMenu(select, Label(458));
    menu.Append(kCmdReset, Label(506));
  }
  // The menu runs until it is dismissed, so it can live on the stack.
  m_preview->PopupMenu(&menu, at);
}

// Applies one menu command to m_work. Commands that complete an edit fall through to the end,
// which marks the style modified and redraws; those that change nothing, or have done their own
// refresh, return early.
void CCalDesigner::MenuCommand(int id) {
  CALSTYLE& s = m_work.style;
  CALITEM* item = KindItem(m_kind);
  CALITEM* partner = KindItem(m_partner);
  bool relayout = true;
  if (id >= kCmdSelectFirst && id <= kCmdSelectLast) {
    static const int kinds[] = {CALK_YEAR, CALK_MONTH, CALK_WEEKDAY, CALK_DAYS, CALK_CAPTION, CALK_PICTURE};
    Select(kinds[id - kCmdSelectFirst]);
    // Has to follow Select, which clears the flag when the kind changes.
    m_keep = true;
    return;
  }
  if (id >= kCmdColorFirst && id <= kCmdColorLast) {
    const COLORREF c = kCalColorTable[static_cast<size_t>(id - kCmdColorFirst)];
    if (m_kind == CALK_PICTURE || m_kind == CALK_PAGE) {
      s.crBack = c;
      // Choosing a background colour for the page also makes it plain; for the picture the colour
      // is its tint and the gradient stays.
      if (m_kind == CALK_PAGE) s.nGradient = 0;
    } else if (item) {
      item->crColor = c;
      if (partner) partner->crColor = c;
      // The colour of a text does not move anything, so a repaint is enough.
      relayout = false;
    }
  } else if (id >= kCmdFontFirst && id <= kCmdFontLast) {
    const int index = id - kCmdFontFirst;
    if (item && index < static_cast<int>(m_faces.size())) {
      const std::string face(m_faces[static_cast<size_t>(index)].utf8_str());
      // The field has 34 bytes, but a face name may have at most 31 characters, hence the cut
      // before SetField.
      SetField(item->lfFaceName, face.substr(0, 31));
      if (partner) SetField(partner->lfFaceName, face.substr(0, 31));
    }
  } else if (id >= kCmdLineFirst && id <= kCmdLineLast) {
    const uint8_t line = static_cast<uint8_t>(id - kCmdLineFirst);
    if (m_kind == CALK_DAYS) s.nGridLine = line;
    // With either box selected the other is its partner, so both conditions hold and the two boxes
    // get the same line style.
    if (m_kind == CALK_PREV || m_partner == CALK_PREV) s.nPrevLine = line;
    if (m_kind == CALK_NEXT || m_partner == CALK_NEXT) s.nNextLine = line;
  } else if (id >= kCmdTintFirst && id <= kCmdTintLast) {
    s.nTint = static_cast<uint8_t>(kTintAmounts[id - kCmdTintFirst]);
  } else {
    switch (id) {
      case kCmdReset: {
        // Reads the record from the file into its slot and lays it out, which drops all edits of
        // this style, committed ones included. If reading fails the slot keeps its contents, and
        // only edits since the last commit are lost.
        CALSTYLE& slot = m_styles[static_cast<size_t>(m_current)];
        ReloadCalendarStyle(CalStyleFile(), m_current, slot, m_param.nImageType);
        // Without a text the caption stays hidden, even if the record in the file shows it.
        if (m_texts.caption.empty()) slot.dwFlags &= ~CALSTYLE_CAPTION;
        LayoutPreview();
        ClearSelection();
        m_modified = false;
        m_thumbs[static_cast<size_t>(m_current)] = wxBitmap();
        m_list->RefreshAll();
        Changed(false);
        return;
      }
      case kCmdBold:
        if (item) item->lfWeight = item->lfWeight >= 700 ? 400 : 700;
        // The partner takes the new value instead of toggling its own, so two boxes that differed
        // become equal.
        if (partner && item) partner->lfWeight = item->lfWeight;
        break;
      case kCmdItalic:
        if (item) item->lfItalic = item->lfItalic ? 0 : 1;
        if (partner && item) partner->lfItalic = item->lfItalic;
        break;
      case kCmdKeepAspect: s.dwFlags ^= CALSTYLE_KEEP_ASPECT; break;
      case kCmdNextFonts:
      case kCmdPrevFonts:
        m_fontPage += id == kCmdNextFonts ? 1 : -1;
        // The menu that sent this command is still closing; CallAfter opens the next one once the
        // event has been handled.
        CallAfter([this] { ShowItemMenu(m_menuAt); });
        return;
      case kCmdSideBySide:
      case kCmdStacked:
      case kCmdFree: {
        RECT* cur = KindRect(m_kind);
        RECT* other = KindRect(m_partner);
        if (!cur || !other) return;
        if (id != kCmdFree) {
          // ArrangeBoxes gets the command number itself, so the values 905 and 906 are shared with
          // it. The results 477 and 478 are message texts, and other negative results end the
          // command silently. The options below change only after success.
          const int result = ArrangeBoxes(id, *cur, *other, m_printable);
          if (result == 477 || result == 478) {
            ShowCalendarError(GetSafeHwnd(), result, CALENDAR_DESIGNER_MODULE, 4, result == 477 ? 1 : 2, 0);
            return;
          }
          if (result < 0) return;
          // Boxes arranged as a pair also look alike, so the other one takes over the selected
          // box's font and colour.
          if (item && partner) {
            partner->lfWeight = item->lfWeight;
            partner->lfItalic = item->lfItalic;
            partner->lfPitchAndFamily = item->lfPitchAndFamily;
            std::memcpy(partner->lfFaceName, item->lfFaceName, sizeof item->lfFaceName);
            partner->crColor = item->crColor;
          }
        }
        m_opt.bSideBySide = id == kCmdSideBySide;
        m_opt.bStacked = id == kCmdStacked;
        m_opt.bFree = id == kCmdFree;
        // Releasing the pair moves no box and touches no field of the style, so there is nothing
        // to mark or redraw.
        if (id == kCmdFree) return;
        break;
      }
      case kCmdBoxes:
        s.dwFlags ^= CALSTYLE_BOXES;
        // A selected box would otherwise keep its frame and handles after it is hidden.
        if (!(s.dwFlags & CALSTYLE_BOXES)) ClearSelection();
        break;
      case kCmdCaption: {
        std::string caption = m_texts.caption;
        if (RunCaptionDialog(this, caption) != IDOK) return;
        m_texts.caption = caption;
        SetField(m_opt.szCaption, caption);
        if (!caption.empty()) {
          s.dwFlags |= CALSTYLE_CAPTION;
          Select(CALK_CAPTION);
        } else {
          s.dwFlags &= ~CALSTYLE_CAPTION;
          // The hidden caption can no longer be selected, so the selection moves to the page.
          if (m_kind == CALK_CAPTION) Select(CALK_PAGE);
        }
        break;
      }
      case kCmdNoCaption:
        // The text itself is kept, so showing the caption again starts from it.
        s.dwFlags &= ~CALSTYLE_CAPTION;
        if (m_kind == CALK_CAPTION) ClearSelection();
        break;
      case kCmdWeekStart:
        // The week start belongs to the options, not to the style, and therefore holds for every
        // style.
        m_opt.bSundayFirst = m_opt.bSundayFirst ? 0 : 1;
        m_texts.sundayFirst = m_opt.bSundayFirst != 0;
        break;
      case kCmdFillPage:
        FromRect(s.rcPicture, m_printable);
        break;
      case kCmdShortNames: s.dwFlags ^= CALSTYLE_SHORT_NAMES; break;
      case kCmdLargeDays: s.dwFlags ^= CALSTYLE_CENTRED_DAYS; break;
      case kCmdGradient: {
        // A plain style opens the dialog with preset 1. A negative result means that nothing was
        // chosen and leaves the style alone.
        const int preset = RunGradientDialog(this, s.gradient, s.nGradient ? s.nGradient : 1);
        if (preset < 0) return;
        s.nGradient = static_cast<uint8_t>(preset);
        break;
      }
      default: return;
    }
  }
  m_modified = true;
  Changed(relayout);
}

// ---- commands ------------------------------------------------------------------------------------

void CCalDesigner::CloseCommand() {
  std::memcpy(m_param.pOptions, &m_opt, sizeof m_opt);
  EndDialog(IDOK);
}

void CCalDesigner::TextSettingsCommand() {
  if (ValidateYear()) return;
  ClearSelection();
  // The dialog works on a copy, so cancelling it leaves the working style as it was.
  CALSTYLE copy = m_work.style;
  const CalSampleTexts samples{m_texts.year, m_texts.month, m_texts.longNames[0], "1234567890", m_texts.caption};
  if (RunTextSettingsDialog(this, copy, samples) != IDOK) return;
  m_work.style = copy;
  m_modified = true;
  Changed();
}

// Takes over a new paper. The current style is saved in percentages of the old page first, then
// the geometry is computed from the new setup, so the items keep their relative places.
void CCalDesigner::PageSetupCommand() {
  if (ValidateYear()) return;
  ClearSelection();
  wxPageSetupDialogData data(CalPrintData());
  data.SetPaperSize(CalPrintData().GetPaperSize());
  wxPageSetupDialog dialog(this, &data);
  if (dialog.ShowModal() != wxID_OK) return;
  CalPrintData() = dialog.GetPageSetupDialogData().GetPrintData();
  const CALPAGESETUP setup = PageSetupFromData(dialog.GetPageSetupDialogData());
  const bool portrait = setup.orientation == 1;
  if (portrait != (m_opt.bPortrait != 0)) {
    // The other orientation: the designer shows the set made for it.
    if (m_modified) CommitStyle();
    // Stored before SwitchSet, which then finds the orientation already right and does not swap
    // the sides again.
    m_setup = setup;
    RebuildThumbnails();
    SwitchSet(portrait);
    return;
  }
  if (setup.paperWidth == m_setup.paperWidth && setup.paperHeight == m_setup.paperHeight &&
      setup.printWidth == m_setup.printWidth && setup.printHeight == m_setup.printHeight)
    return;
  m_modified = false;
  // LayoutPreview reads m_styles and would lose the edits in m_work. This has to happen while
  // m_printable still describes the old page.
  m_styles[static_cast<size_t>(m_current)] = PercentCopy();
  m_setup = setup;
  LayoutPreview();
  RebuildThumbnails();
  Changed(false);
}

void CCalDesigner::PrintCommand() {
  if (ValidateYear()) return;
  ClearSelection();
  // The resolution is a divisor in the paper size below, so zero must be ruled out first.
  if (m_setup.dpiX == 0 || m_setup.dpiY == 0) {
    ShowCalendarError(GetSafeHwnd(), res::Calendar_Res::text::PrinterReportsNoResolution, CALENDAR_PRINT_MODULE, 0, 1, 0);
    return;
  }
  int copies = 1;
  const std::string printer = JobPrinter();
  if (printer.empty()) {
    ShowCalendarError(GetSafeHwnd(), res::Calendar_Res::text::CalendarCouldNotBePrinted, CALENDAR_PRINT_MODULE, 0, 4, 0);
    return;
  }
  CalPrintData().SetPrinterName(wxString::FromUTF8(printer));
  // Pixels to millimetres in whole numbers, rounded to the nearest: 2480 pixels at 300 dpi give
  // (629920 + 1500) / 3000 = 210.
  auto mm = [](int pixels, int dpi) { return std::to_string((pixels * 254 + dpi * 5) / (dpi * 10)); };
  const std::string paper = mm(m_setup.paperWidth, m_setup.dpiX) + " x " + mm(m_setup.paperHeight, m_setup.dpiY) + " mm";
  if (RunCopiesDialog(this, printer, paper, copies) != IDOK) return;
  wxBusyCursor busy;
  // The printout gets percentages and the full-size picture, so the page does not depend on the
  // preview's size, and uncommitted edits are printed too.
  CALSTYLE scratch = PercentCopy();
  wxPrintDialogData data(CalPrintData());
  data.SetNoCopies(copies);
  data.GetPrintData().SetNoCopies(copies);
  data.GetPrintData().SetOrientation(m_opt.bPortrait ? wxPORTRAIT : wxLANDSCAPE);
  wxPrinter printer2(&data);
  CCalendarPrintout printout(scratch, m_setup, m_texts, m_picture, CalText(res::Calendar_Res::text::ItemName));
  // Print also returns false when the user cancels; only a real error brings up the message.
  if (!printer2.Print(this, &printout, false) && wxPrinter::GetLastError() == wxPRINTER_ERROR)
    ShowCalendarError(GetSafeHwnd(), res::Calendar_Res::text::CalendarCouldNotBePrinted, CALENDAR_PRINT_MODULE, 0, 4, 0);
  Changed(false);
}

// Renders the page for the screen at the largest size that keeps the paper's proportions, from the
// full-size picture.
wxImage CCalDesigner::RenderForScreen() {
  const wxSize screen = wxGetDisplaySize();
  const RECT fit = FitAspect(RECT{0, 0, screen.x, screen.y}, m_paper.right - m_paper.left, m_paper.bottom - m_paper.top);
  const int w = fit.right - fit.left, h = fit.bottom - fit.top;
  // Leaves out the margins: a fitted page of 1920 x 1080 loses 96 and 54 on each side and gives an
  // image of 1728 x 972.
  const RECT page{0, 0, w - 2 * (w / 20), h - 2 * (h / 20)};
  const CALSTYLE scratch = PercentCopy();
  const CalLaidOut lay = LayoutCalendarStyle(scratch, page, m_texts, m_picture.GetSize(), CalTarget::Output);
  return RenderCalendarImage(lay, m_texts, m_picture);
}

// Both targets use the same rendered image; the flag only decides where it goes. The final Changed
// repaints without a layout, as the style was not altered.
void CCalDesigner::WallpaperCommand(bool clipboard) {
  if (ValidateYear()) return;
  ClearSelection();
  wxBusyCursor busy;
  const wxImage image = RenderForScreen();
  if (!image.IsOk()) {
    ShowCalendarError(GetSafeHwnd(), 1001, CALENDAR_DESKTOP_MODULE, 1, 1, 0);
    return;
  }
  if (clipboard) {
    if (!CopyCalendarImageToClipboard(image)) ShowCalendarError(GetSafeHwnd(), 1001, CALENDAR_DESKTOP_MODULE, 1, 2, 0);
  } else {
    switch (SetDesktopPicture(image, kWallpaperFile)) {
      case DesktopResult::Set: break;
      case DesktopResult::NoDesktop: ShowCalendarError(GetSafeHwnd(), res::Calendar_Res::text::DesktopOffersNoWayToSet, CALENDAR_DESKTOP_MODULE, 0, 3, 0); break;
      case DesktopResult::Failed: ShowCalendarError(GetSafeHwnd(), res::Calendar_Res::text::DesktopWallpaperCouldNotBeSet, CALENDAR_DESKTOP_MODULE, 0, 2, 0); break;
    }
  }
  Changed(false);
}

}  // namespace

// Returns IDOK after the dialog was closed and the options were written back, and 0 when it could
// not start, in which case Prepare has shown its message.
int RunCalendarDesigner(CALACTIONPARAM& param) {
  CCalDesigner designer(param);
  if (!designer.Prepare()) return 0;
  const INT_PTR result = designer.DoModal();
  return result == IDOK ? IDOK : 0;
}
