/*
 * Runs the calendar's four modal dialogs: text styles, caption, background gradient and number of
 * copies. Each Run function at the end builds its dialog on the stack and returns the code that
 * OnOK or OnCancel passed to EndDialog. The text and gradient dialogs edit the caller's structure
 * through a reference while they are open, so their previews show the live data, and they put back
 * a copy on cancel. The caption and copies dialogs write to the caller's variable only on OK.
 * Colour swatches and preview areas are windows created at run time over placeholder controls,
 * whose id, position and size they take over.
 */
#include "CalDialogs.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/dcbuffer.h>
#include <wx/fontenum.h>
#include <wx/graphics.h>
#include <wx/spinbutt.h>
#include <wx/textctrl.h>
#include <wx/tglbtn.h>

#include "CalPlugin.h"
#include "calendar/CalGradient.h"
#include "calendar/CalRender.h"
#include "fontface/FontFaceCombo.h"
#include "k32Comm/ColorChooser.h"
#include "platform/HelpFile.h"
#include "platform/ui/MessageTarget.h"
#include "platform/uiframe/Dialog.h"
#include "res/Calendar_Res.h"

namespace {

namespace rid = res::Calendar_Res;
namespace styledlg = rid::TextStyleDialog;
namespace captiondlg = rid::CaptionDialog;
namespace gradientdlg = rid::GradientDialog;
namespace printdlg = rid::PrintDialog;

// A colour swatch in place of a placeholder panel: the colour, a sunken
// frame, a click opens the colour chooser.
class CColorSwatch : public wxWindow {
 public:
  // The base class reads parent, id, position and size from the placeholder before the body
  // destroys it, so the placeholder must not be null and the caller must not use it afterwards.
  // The parent window owns the swatch.
  CColorSwatch(wxWindow* placeholder, COLORREF color, std::function<void(COLORREF)> changed)
      : wxWindow(placeholder->GetParent(), placeholder->GetId(), placeholder->GetPosition(), placeholder->GetSize(),
                 wxBORDER_SUNKEN),
        m_color(color),
        m_changed(std::move(changed)) {
    placeholder->Destroy();
    SetCursor(wxCursor(wxCURSOR_HAND));
    Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
      wxPaintDC dc(this);
      dc.SetBrush(wxBrush(CalColour(m_color)));
      dc.SetPen(*wxTRANSPARENT_PEN);
      dc.DrawRectangle(GetClientRect());
    });
    Bind(wxEVT_LEFT_UP, [this](wxMouseEvent&) { Choose(); });
  }
  COLORREF Color() const { return m_color; }
  void SetColor(COLORREF c) {
    m_color = c;
    Refresh();
  }
  // Returns false when the chooser yields no colour; the swatch then keeps its old one and the
  // callback does not run. The callback belongs to this path alone: SetColor only repaints, so
  // code that sets a colour itself must refresh whatever depends on it.
  bool Choose() {
    COLORREF c = m_color;
    auto* dialog = dynamic_cast<CDialog*>(wxGetTopLevelParent(this));
    const HWND owner = dialog ? dialog->GetSafeHwnd() : nullptr;
    if (!k32ChooseColor(owner, &c)) return false;
    SetColor(c);
    if (m_changed) m_changed(c);
    return true;
  }

 private:
  COLORREF m_color;
  std::function<void(COLORREF)> m_changed;
};

// ---- text settings ----------------------------------------------------------------

constexpr int kRowItem[5] = {0, 1, 2, 3, 6};  // year, month, weekday, days, caption

// Five sample rows, one of them selected. The controls show the item of the selected row and write
// their changes straight into the caller's style, from which the samples are painted.
class CTextSettingsDlg : public CDialog {
 public:
  CTextSettingsDlg(wxWindow* parent, CALSTYLE& style, const CalSampleTexts& samples)
      : CDialog(rid::dialog::TextStyleDialog, parent, CalResources()),
        m_style(style),
        m_backup(style),
        m_samples(samples) {}

  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    CentreOnParent();
    // The swatch callbacks use m_sample, which is created a few lines below. That works because
    // they run only after a click, when initialisation is over.
    m_text = new CColorSwatch(GetDlgItem(styledlg::TextColour), m_style.month.crColor, [this](COLORREF c) {
      Item().crColor = c;
      m_sample->Refresh();
    });
    m_back = new CColorSwatch(GetDlgItem(styledlg::Background), m_style.crBack, [this](COLORREF c) {
      m_style.crBack = c;
      m_sample->Refresh();
    });
    wxWindow* place = GetDlgItem(styledlg::Sample);
    // The position and size come from the placeholder, so it is destroyed only after the new
    // window exists.
    m_sample = new wxWindow(this, styledlg::Sample, place->GetPosition(), place->GetSize(), wxBORDER_SUNKEN);
    place->Destroy();
    // wxAutoBufferedPaintDC in PaintSamples requires this background style.
    m_sample->SetBackgroundStyle(wxBG_STYLE_PAINT);
    m_sample->Bind(wxEVT_PAINT, [this](wxPaintEvent&) { PaintSamples(); });
    m_sample->Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& e) {
      // Matches the row height of PaintSamples. With a client height of 103 a row is 20 high; a
      // click at y = 102 gives 5, which the clamp turns into row 4, since the last row also takes
      // the leftover pixels.
      const int rowHeight = std::max(m_sample->GetClientSize().y / 5, 1);
      SelectRow(std::clamp(e.GetY() / rowHeight, 0, 4));
    });
    // Each face of the list shows the chosen text in itself; a face may be typed.
    m_fonts = fontface::CFontFaceCombo::ReplaceDlgItem(this, styledlg::Font, true);
    if (m_fonts) {
      m_fonts->FillFaces();
      m_fonts->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent&) { ApplyFont(); });
      m_fonts->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
        // Half-typed names match no list entry and are ignored, so the style changes only once the
        // typed text is a complete face name.
        if (m_fonts->FindString(m_fonts->GetValue(), true) != wxNOT_FOUND) ApplyFont();
      });
    }
    if (auto* items = dynamic_cast<wxChoice*>(GetDlgItem(styledlg::Item))) {
      // The list index is used as the row number, so these text ids must be consecutive and in the
      // order of kRowItem.
      for (UINT id = rid::text::ItemYear; id <= rid::text::ItemCaption; ++id) items->Append(wxString::FromUTF8(CalText(id)));
      items->Bind(wxEVT_CHOICE, [this, items](wxCommandEvent&) { SelectRow(items->GetSelection()); });
    }
    for (int id : {styledlg::Bold, styledlg::Italic})
      if (wxWindow* box = GetDlgItem(id)) box->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { ApplyFont(); });
    OnControl(kHelpButton, BN_CLICKED, [] {
      platform::ShowHelpFile(CalPluginFolder(), "kpi.hlp >d", kHelpTopic);
    });
    // Must come last: SelectRow uses the swatch, the sample window and the font list created
    // above.
    SelectRow(0);
    return TRUE;
  }

  void OnOK() override { EndDialog(IDOK); }
  void OnCancel() override {
    // The edits went directly into the caller's style, so cancelling has to copy the saved one
    // back.
    m_style = m_backup;
    EndDialog(0);
  }

 private:
  CALITEM& Item() { return CalItem(m_style, kRowItem[m_row]); }

  // Makes a row current and loads its item into the controls. The row indexes both kRowItem and
  // m_samples without a check, so it must be 0 to 4.
  void SelectRow(int row) {
    m_row = row;
    if (m_fonts) m_fonts->SetSampleText(wxString::FromUTF8(m_samples[static_cast<size_t>(row)]));
    if (auto* items = dynamic_cast<wxChoice*>(GetDlgItem(styledlg::Item))) items->SetSelection(row);
    CALITEM& item = Item();
    m_text->SetColor(item.crColor);
    // strnlen bounds the read in case the face name fills its array with no terminating zero.
    const wxString face = wxString::FromUTF8(std::string(item.lfFaceName, strnlen(item.lfFaceName, sizeof item.lfFaceName)));
    // Filling the controls may raise their change events; the flag makes ApplyFont ignore them, so
    // a half-loaded row is not written back to the item.
    m_applying = true;
    if (m_fonts && m_fonts->FindString(face, false) == wxNOT_FOUND) {
      // Cleared before this early return as well, otherwise ApplyFont would stay blocked.
      m_applying = false;
      m_sample->Refresh();
      ShowCalendarError(GetSafeHwnd(), rid::text::FontNotInstalled, CALENDAR_TEXTS_MODULE, 0, 1, 0);
      return;
    }
    if (m_fonts) m_fonts->SetStringSelection(face);
    // Weight is reduced to two states: 700 and above shows as bold, and ApplyFont writes back only
    // 700 or 400. An item of weight 600 therefore appears unticked and becomes 400 at the next
    // change.
    CheckDlgButton(styledlg::Bold, item.lfWeight >= 700);
    CheckDlgButton(styledlg::Italic, item.lfItalic != 0);
    m_applying = false;
    m_sample->Refresh();
  }

  void ApplyFont() {
    if (m_applying || !m_fonts) return;
    // The search ignores case and the name is then taken from the list, so the item receives the
    // list's spelling and not the typed one.
    const int found = m_fonts->FindString(m_fonts->GetValue(), false);
    if (found == wxNOT_FOUND) return;
    CALITEM& item = Item();
    const std::string face(m_fonts->GetString(static_cast<unsigned>(found)).utf8_str());
    std::memset(item.lfFaceName, 0, sizeof item.lfFaceName);
    // The array is zeroed first and the copy leaves at least its last three bytes untouched, so a
    // long name is cut but still terminated.
    std::memcpy(item.lfFaceName, face.data(), std::min(face.size(), sizeof item.lfFaceName - 3));
    item.lfWeight = IsDlgButtonChecked(styledlg::Bold) ? 700 : 400;
    item.lfItalic = IsDlgButtonChecked(styledlg::Italic) ? 1 : 0;
    m_sample->Refresh();
  }

  void PaintSamples() {
    wxAutoBufferedPaintDC dc(m_sample);
    const wxSize size = m_sample->GetClientSize();
    dc.SetBackground(wxBrush(CalColour(m_style.crBack)));
    dc.Clear();
    const int a = std::max(size.y / 5, 1);
    for (int row = 0; row < 5; ++row) {
      const CALITEM& item = CalItem(m_style, kRowItem[row]);
      // The last row absorbs the remainder of the division. For a height of 103 the rows 0 to 3
      // are 20 high and row 4 starts at 80 with 23, giving it a font height of 17 and text at y =
      // 82.
      const int top = row * a, height = row == 4 ? size.y - top : a;
      dc.SetFont(MakeCalFont(item, height * 3 / 4));
      dc.SetTextForeground(CalColour(item.crColor));
      // Keeps a tall or wide face from painting over the neighbouring rows.
      dc.SetClippingRegion(0, top, size.x, height);
      dc.DrawText(wxString::FromUTF8(m_samples[static_cast<size_t>(row)]), 6, top + height / 8);
      dc.DestroyClippingRegion();
      if (row == m_row) {
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.SetPen(wxPen(*wxBLUE, 1, wxPENSTYLE_SHORT_DASH));
        dc.DrawRectangle(2, top + 2, size.x - 4, height - 4);
      }
    }
  }

  CALSTYLE& m_style;
  CALSTYLE m_backup;
  CalSampleTexts m_samples;
  // Selected row, 0 to 4; Item() translates it through kRowItem.
  int m_row = 0;
  bool m_applying = false;
  CColorSwatch* m_text = nullptr;
  CColorSwatch* m_back = nullptr;
  wxWindow* m_sample = nullptr;
  fontface::CFontFaceCombo* m_fonts = nullptr;
  static constexpr int kHelpButton = styledlg::Help;
  static constexpr unsigned long kHelpTopic = 102;
};

// ---- caption -------------------------------------------------------------------------

class CCaptionDlg : public CDialog {
 public:
  // Holds a reference to the caller's string, which must outlive the dialog and is changed only by
  // OnOK.
  CCaptionDlg(wxWindow* parent, std::string& caption)
      : CDialog(rid::dialog::CaptionDialog, parent, CalResources()), m_caption(caption) {}
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    if (auto* edit = dynamic_cast<wxTextCtrl*>(GetDlgItem(captiondlg::Caption))) {
      edit->SetMaxLength(99);
      edit->ChangeValue(wxString::FromUTF8(m_caption));
      edit->SelectAll();
      edit->SetFocus();
    }
    return TRUE;
  }
  void OnOK() override {
    std::string text = GetDlgItemText(captiondlg::Caption);
    // Counts bytes of the std::string, whereas the limit on the edit counts characters, so this is
    // the line that bounds what the caller receives.
    if (text.size() > 99) text.resize(99);
    m_caption = text;
    EndDialog(IDOK);
  }
  void OnCancel() override { EndDialog(0); }

 private:
  std::string& m_caption;
};

// ---- gradient ------------------------------------------------------------------------

class CGradientDlg : public CDialog {
 public:
  // The preset is the direction to return if the dialog can't recognise one from the gradient and
  // no button is pressed.
  CGradientDlg(wxWindow* parent, CALGRADIENT& gradient, int preset)
      : CDialog(rid::dialog::GradientDialog, parent, CalResources()),
        m_gradient(gradient),
        m_backup(gradient),
        m_preset(preset) {}

  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    CentreOnParent();
    if (auto* model = dynamic_cast<wxChoice*>(GetDlgItem(gradientdlg::Model))) {
      for (UINT id = rid::text::GradientRgb; id <= rid::text::GradientHueFalling; ++id) model->Append(wxString::FromUTF8(CalText(id)));
      // The list index is the model number. Any value other than 1 or 2 is displayed as entry 0,
      // but the gradient keeps its value until the user chooses an entry.
      model->SetSelection(m_gradient.nModel == 1 || m_gradient.nModel == 2 ? m_gradient.nModel : 0);
      model->Bind(wxEVT_CHOICE, [this, model](wxCommandEvent&) {
        m_gradient.nModel = model->GetSelection();
        m_preview->Refresh();
      });
    }
    wxWindow* place = GetDlgItem(gradientdlg::Preview);
    m_preview = new wxWindow(this, gradientdlg::Preview, place->GetPosition(), place->GetSize(), wxBORDER_SUNKEN);
    place->Destroy();
    m_preview->SetBackgroundStyle(wxBG_STYLE_PAINT);
    m_preview->Bind(wxEVT_PAINT, [this](wxPaintEvent&) { PaintPreview(); });
    const wxSize size = m_preview->GetClientSize();
    // The direction is compared against the size of the preview. A result of 0 leaves m_preset as
    // the caller passed it and shows no button pressed, as ShowPreset(0) matches none.
    const int found = RecogniseGradientDirection(m_gradient, size.x, size.y);
    if (found) m_preset = found;
    ShowPreset(found);
    // PaintPreview reads both swatches through Lighten, so they have to exist before the preview
    // is first painted. That is also why the callbacks can ignore the colour they are given.
    m_first = new CColorSwatch(GetDlgItem(gradientdlg::First), m_gradient.crFirst,
                               [this](COLORREF) { m_preview->Refresh(); });
    m_second = new CColorSwatch(GetDlgItem(gradientdlg::Second), m_gradient.crSecond,
                                [this](COLORREF) { m_preview->Refresh(); });
    if (auto* spin = dynamic_cast<wxSpinButton*>(GetDlgItem(gradientdlg::LighterSpin))) {
      spin->SetRange(0, 99);
      spin->SetValue(0);
      spin->Bind(wxEVT_SPIN,
                 [this](wxSpinEvent& e) { SetDlgItemInt(gradientdlg::Lighter, static_cast<UINT>(e.GetPosition())); });
    }
    if (auto* edit = dynamic_cast<wxTextCtrl*>(GetDlgItem(gradientdlg::Lighter))) {
      edit->SetMaxLength(2);
      // The percentage starts at 0 each time because OnOK stores colours that are already
      // lightened; starting from an earlier percentage would lighten them twice.
      edit->ChangeValue("0");
      edit->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { m_preview->Refresh(); });
    }
    for (int id : kDirections)
      if (wxWindow* b = GetDlgItem(id))
        b->Bind(wxEVT_TOGGLEBUTTON, [this, id](wxCommandEvent&) {
          m_preset = PresetOf(id);
          const wxSize s = m_preview->GetClientSize();
          SetGradientDirection(m_gradient, m_preset, RECT{0, 0, s.x, s.y});
          // Makes the toggle buttons act as a radio group: the others are released, and a second
          // click on the active button, which would release it, presses it again.
          ShowPreset(m_preset);
          m_preview->Refresh();
        });
    OnCommand(gradientdlg::Swap, [this] {
      // Swaps the swatches' own colours, not the lightened ones in the gradient; the repaint then
      // derives the gradient from them.
      const COLORREF a = m_first->Color();
      m_first->SetColor(m_second->Color());
      m_second->SetColor(a);
      m_preview->Refresh();
    });
    return TRUE;
  }

  void OnOK() override {
    // Repeated here so that the result reflects the current edit and swatches even if no repaint
    // has happened since the last change.
    Lighten();
    EndDialog(m_preset);
  }
  void OnCancel() override {
    m_gradient = m_backup;
    // A value that can't be confused with the presets 1 to 4 returned on OK.
    EndDialog(-1);
  }

 private:
  // The direction buttons, in the order of the presets 1 to 4.
  static constexpr int kDirections[] = {gradientdlg::Down, gradientdlg::Right, gradientdlg::Diagonal,
                                        gradientdlg::Rising};
  static int PresetOf(int button) {
    // Position in kDirections plus one, for example Diagonal at index 2 gives 3. An id not in the
    // array would give 5.
    return static_cast<int>(std::find(std::begin(kDirections), std::end(kDirections), button) -
                            std::begin(kDirections)) +
           1;
  }
  void ShowPreset(int preset) {
    for (int id : kDirections)
      if (auto* b = dynamic_cast<wxToggleButton*>(GetDlgItem(id))) b->SetValue(PresetOf(id) == preset);
  }
  // The swatch colours, lightened by the percentage of the edit, into the gradient.
  void Lighten() {
    // Non-digits are skipped and an empty edit counts as 0, so "4a" gives 4. Three characters at
    // most keep the number below 1000 before it is capped at 99. The calculation starts from the
    // swatches, not from m_gradient, so calling it on every repaint does not add up.
    const std::string text = GetDlgItemText(gradientdlg::Lighter).substr(0, 3);
    int light = 0;
    for (char c : text) light = (c >= '0' && c <= '9') ? light * 10 + (c - '0') : light;
    m_gradient.crFirst = LightenColor(m_first->Color(), std::min(light, 99));
    m_gradient.crSecond = LightenColor(m_second->Color(), std::min(light, 99));
  }
  void PaintPreview() {
    wxAutoBufferedPaintDC dc(m_preview);
    // Painting also updates the caller's gradient, one of the reasons OnCancel restores the
    // backup.
    Lighten();
    const wxSize size = m_preview->GetClientSize();
    // A wxImage needs at least one pixel each way, even if the preview has no area.
    wxImage image(std::max(size.x, 1), std::max(size.y, 1));
    // wxImage stores packed RGB, hence 3 bytes per pixel and a row length of width times 3. If the
    // fill fails, the preview turns white.
    if (!FillGradientPixels(image.GetData(), image.GetWidth(), image.GetHeight(), image.GetWidth() * 3, 3, m_gradient))
      image.Clear(255);
    dc.DrawBitmap(wxBitmap(image), 0, 0);
  }

  CALGRADIENT& m_gradient;
  CALGRADIENT m_backup;
  int m_preset;
  wxWindow* m_preview = nullptr;
  CColorSwatch* m_first = nullptr;
  CColorSwatch* m_second = nullptr;
};

// ---- copies ----------------------------------------------------------------------------

class CCopiesDlg : public CDialog {
 public:
  // Printer and paper are only displayed. The copies reference is written on OK and never read, so
  // the edit starts at 1 whatever the caller's value.
  CCopiesDlg(wxWindow* parent, std::string printer, std::string paper, int& copies)
      : CDialog(rid::dialog::PrintDialog, parent, CalResources()),
        m_printer(std::move(printer)),
        m_paper(std::move(paper)),
        m_copies(copies) {}
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    CentreOnParent();
    SetDlgItemText(printdlg::Printer, m_printer.c_str());
    SetDlgItemText(printdlg::Paper, m_paper.c_str());
    if (auto* edit = dynamic_cast<wxTextCtrl*>(GetDlgItem(printdlg::Copies))) {
      edit->SetMaxLength(2);
      edit->ChangeValue("1");
    }
    if (auto* spin = dynamic_cast<wxSpinButton*>(GetDlgItem(printdlg::CopiesSpin))) {
      spin->SetRange(1, 99);
      spin->SetValue(1);
      spin->Bind(wxEVT_SPIN,
                 [this](wxSpinEvent& e) { SetDlgItemInt(printdlg::Copies, static_cast<UINT>(e.GetPosition())); });
    }
    return TRUE;
  }
  void OnOK() override {
    BOOL ok = FALSE;
    const UINT n = GetDlgItemInt(printdlg::Copies, &ok, FALSE);
    // The edit can be empty or hold 0 despite its two-character limit. In either case the message
    // appears, the edit goes back to 1 and the dialog stays open with the caller's number
    // unchanged.
    if (!ok || n < 1 || n > 99) {
      ShowCalendarError(GetSafeHwnd(), rid::text::CopiesOutOfRange, CALENDAR_PRINT_MODULE, 0, 5, 0);
      SetDlgItemText(printdlg::Copies, "1");
      return;
    }
    m_copies = static_cast<int>(n);
    EndDialog(IDOK);
  }
  void OnCancel() override { EndDialog(0); }

 private:
  std::string m_printer, m_paper;
  int& m_copies;
};

}  // namespace

// Returns IDOK, or 0 on cancel with the style as it was before.
int RunTextSettingsDialog(wxWindow* parent, CALSTYLE& style, const CalSampleTexts& samples) {
  CTextSettingsDlg dlg(parent, style, samples);
  return static_cast<int>(dlg.DoModal());
}

int RunCaptionDialog(wxWindow* parent, std::string& caption) {
  CCaptionDlg dlg(parent, caption);
  return static_cast<int>(dlg.DoModal());
}

// Returns the chosen preset on OK, not IDOK, and -1 on cancel; callers must not test the result
// against IDOK.
int RunGradientDialog(wxWindow* parent, CALGRADIENT& gradient, int preset) {
  CGradientDlg dlg(parent, gradient, preset);
  return static_cast<int>(dlg.DoModal());
}

int RunCopiesDialog(wxWindow* parent, const std::string& printer, const std::string& paper, int& copies) {
  CCopiesDlg dlg(parent, printer, paper, copies);
  return static_cast<int>(dlg.DoModal());
}
