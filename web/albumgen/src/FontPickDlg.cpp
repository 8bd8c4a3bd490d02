/*
 * Shows the font dialog and turns list selections into font values. OnInitDialog swaps two
 * template placeholders for the colour well and the sample, fills the lists and selects the
 * opening values. Later changes go through UpdateSample, which reads the controls with GetChoice
 * and redraws the sample. The values handed out by GetResult change when OnOK passes a complete
 * choice to pick_.
 */
#include "FontPickDlg.h"

#include <wx/dcbuffer.h>
#include <wx/fontenum.h>
#include <wx/listbox.h>
#include <wx/settings.h>
#include <wx/sizer.h>

#include <algorithm>

#include "ColorWnd.h"
#include "platform/ResourceLibrary.h"
#include "platform/ui/Colors.h"
#include "platform/uiframe/Controls.h"
#include "res/Albumgen_Res.h"

namespace albumgen {

namespace {

constexpr UINT kTextStyleFirst = res::Albumgen_Res::text::Regular;  // normal, bold, italic, bold italic
constexpr UINT kTextDefaultSize = res::Albumgen_Res::text::DefaultSize;
constexpr UINT kTextDefaultFace = res::Albumgen_Res::text::DefaultFace;
constexpr char kSampleText[] = "AaBbYyGgLl";

// Puts `replacement` where the template's placeholder `id` is: same place
// in the sizer, same size, same tab position.
template <typename Make>
auto ReplacePlaceholder(wxWindow* dialog, int id, Make make) -> decltype(make(dialog, wxPoint(), wxSize())) {
  // The new window takes its tab place and sizer slot from the old one, so both steps must come
  // before Destroy. A missing placeholder gives null, which is why well_ and sample_ are tested
  // before use.
  wxWindow* old = dialog->FindWindow(id);
  if (!old) return nullptr;
  auto* made = make(old->GetParent(), old->GetPosition(), old->GetSize());
  made->SetMinSize(old->GetSize());
  made->MoveAfterInTabOrder(old);
  if (wxSizer* sizer = old->GetContainingSizer()) sizer->Replace(old, made);
  old->Destroy();
  return made;
}

// Family names of the installed fonts, by name.
std::vector<std::string> InstalledFamilies() {
  wxArrayString names = wxFontEnumerator::GetFacenames();
  // FontFaceList drops a repeated name just when it follows its twin, so the names must be sorted
  // first.
  names.Sort();
  std::vector<std::string> families;
  families.reserve(names.size());
  for (const wxString& n : names) families.push_back(n.utf8_string());
  return families;
}

}  // namespace

CFontPreview::CFontPreview(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size)
    : wxWindow(parent, id, pos, size, wxFULL_REPAINT_ON_RESIZE) {
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Bind(wxEVT_PAINT, [this](wxPaintEvent&) { OnPaint(); });
}

void CFontPreview::SetFont(const std::string& face, int weight, bool italic, int points, uint32_t color,
                           bool redraw) {
  face_ = face;
  weight_ = weight;
  italic_ = italic;
  points_ = points;
  color_ = color & 0xFFFFFF;
  if (redraw) Refresh();
}

void CFontPreview::OnPaint() {
  wxAutoBufferedPaintDC dc(this);
  const wxSize size = GetClientSize();
  dc.SetBackground(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_3DFACE)));
  dc.Clear();
  // The point size at the screen's resolution, as a character height.
  const int pixels = std::max(1, (points_ * dc.GetPPI().y + 36) / 72);
  // Adding 36 before dividing by 72 rounds to the nearest pixel: at 96 dots per inch 8 points give
  // 804 / 72 = 11. Width 0 leaves the character width to the font.
  const wxFont font(wxFontInfo(wxSize(0, pixels))
                        .Family(wxFONTFAMILY_SWISS)
                        .FaceName(wxString::FromUTF8(face_))
                        .Weight(weight_)
                        .Italic(italic_));
  dc.SetFont(font);
  dc.SetTextForeground(platform::ui::ToWxColour(color_));
  dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
  const wxSize text = dc.GetTextExtent(kSampleText);
  const int x = text.x < size.x ? (size.x - text.x) / 2 : 0;
  const int y = text.y < size.y ? (size.y - text.y) / 2 : 0;
  dc.DrawText(kSampleText, x, y);
}

CFontPickDlg::CFontPickDlg(const std::string& face, bool bold, bool italic, int htmlSize, uint32_t color,
                           wxWindow* owner, HINSTANCE resources)
    : CDialog(kTemplate, owner, resources),
      pick_(FontPickValues{face, bold, italic, htmlSize, color}),
      resources_(resources) {}

BOOL CFontPickDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  const FontPickValues& v = pick_.Opening();
  well_ = ReplacePlaceholder(this, kColor, [this](wxWindow* parent, const wxPoint& pos, const wxSize& size) {
    // CColorWnd's constructor takes no place or size, so both are set afterwards.
    auto* w = new CColorWnd(parent, kColor, resources_);
    w->SetPosition(pos);
    w->SetSize(size);
    return w;
  });
  sample_ = ReplacePlaceholder(this, kSample, [](wxWindow* parent, const wxPoint& pos, const wxSize& size) {
    return new CFontPreview(parent, kSample, pos, size);
  });
  if (well_) well_->SetColor(v.color, true);

  CListBox faces(this, kFaces);
  faces.ResetContent();
  std::vector<std::string> entries = FontFaceList(InstalledFamilies());
  // The default face must be entry 0: FontPick::GetChoice answers that index with kDefaultFontFace
  // and ignores the label shown, which is resource text.
  entries.insert(entries.begin(), platform::LoadResourceString(resources_, kTextDefaultFace));
  for (const std::string& name : entries) faces.AddString(name.c_str());
  const int faceEntry = FontFaceEntry(entries, v.face);
  faces.SetCurSel(faceEntry);
  if (auto* list = GetDlgItem(kFaces); list && faceEntry >= 0)
    if (auto* box = dynamic_cast<wxListBox*>(list)) box->EnsureVisible(faceEntry);

  CListBox styles(this, kStyles);
  styles.ResetContent();
  // The order carries meaning: bit 0 of the entry is bold and bit 1 italic, so entry 3 is bold
  // italic.
  for (UINT id = kTextStyleFirst; id < kTextStyleFirst + kFontStyleEntries; ++id)
    styles.AddString(platform::LoadResourceString(resources_, id).c_str());
  styles.SetCurSel(pick_.StyleEntry());

  CListBox sizes(this, kSizes);
  // Unlike the other two lists this one is not emptied. The default size goes on top and moves the
  // entries already there down by one, in step with the indexes FontEntryPoints expects.
  sizes.InsertString(0, platform::LoadResourceString(resources_, kTextDefaultSize).c_str());
  sizes.SetCurSel(pick_.SizeEntry());

  for (int id : {kFaces, kStyles, kSizes}) OnControl(id, LBN_SELCHANGE, [this] { UpdateSample(); });
  // The well posts a button event under its own id once a colour is picked, so it is handled like
  // a button.
  OnControl(kColor, BN_CLICKED, [this] { UpdateSample(); });
  UpdateSample();
  Layout();
  return TRUE;
}

// Reads the current selections straight from the controls. With no face selected the opening face
// is kept, but a missing style or size makes it return false.
bool CFontPickDlg::GetChoice(FontPick::Choice& out) const {
  CListBox faces(this, kFaces);
  const int face = faces.GetCurSel();
  return pick_.GetChoice(face, face >= 0 ? faces.GetText(face) : std::string(), CListBox(this, kStyles).GetCurSel(),
                         CListBox(this, kSizes).GetCurSel(), well_ ? well_->GetColor() : pick_.Opening().color, out);
}

void CFontPickDlg::UpdateSample() {
  FontPick::Choice c;
  if (!sample_ || !GetChoice(c)) return;
  sample_->SetFont(c.face, c.weight, c.italic, c.points, c.color, true);
}

void CFontPickDlg::OnOK() {
  FontPick::Choice c;
  // When the choice is incomplete the dialog still closes with IDOK and pick_ keeps its opening
  // values. Sizes return as HTML numbers: the default entry 0 means 12 points, which FontHtmlSize
  // finds at entry 3, so it comes back as 3.
  if (GetChoice(c)) pick_.Accept(c);
  EndDialog(IDOK);
}

int CFontPickDlg::GetResult(std::string& face, bool& bold, bool& italic, int& htmlSize, uint32_t& color) const {
  const FontPickValues& r = pick_.Result();
  face = r.face;
  bold = r.bold;
  italic = r.italic;
  htmlSize = r.htmlSize;
  color = r.color;
  return 1;
}

}  // namespace albumgen
