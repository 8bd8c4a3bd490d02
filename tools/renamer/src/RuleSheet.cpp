/*
 * Shows a sheet with one page for each of the six kinds of rule, and builds a rule from the page
 * that is showing when OK is pressed. When a rule is edited, the sheet fills the page of its kind
 * and opens there. While the user types, change handlers store readable values in the page's
 * members and redraw a sample; on leaving a page, TakeFields checks its number fields again and
 * refuses bad ones. Build copies the members into the rule. Page templates and texts come from the
 * Renamer_Res library, and Switches() decides which extension and metadata controls can be used.
 */
#include "renamer/RuleSheet.h"

#include <wx/button.h>
#include <wx/choice.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "platform/HelpFile.h"
#include "platform/KnownFolders.h"
#include "platform/ResourceLibrary.h"
#include "platform/ui/MessageBox.h"
#include "platform/uiframe/DialogControls.h"
#include "renamer/RenameSession.h"
#include "res/Renamer_Res.h"

namespace renamer {

namespace {

namespace rid = res::Renamer_Res;

std::string N(long long v) { return std::to_string(v); }

std::string Range(long long a, long long b) { return FormatText(RenamerText(rid::text::Range), {N(a), N(b)}); }

// Code points of a UTF-8 text, for the samples.
std::u32string U32(const std::string& s) {
  // Working on code points keeps characters whole when the samples are cut or inserted into: "é"
  // is two bytes in UTF-8 but one element here.
  wxString w = wxString::FromUTF8(s);
  std::u32string out;
  for (auto c : w) out.push_back(char32_t(wxUniChar(c).GetValue()));
  return out;
}
std::string U8(const std::u32string& s) {
  wxString w;
  for (char32_t c : s) w += wxUniChar(wxUint32(c));
  return w.ToStdString(wxConvUTF8);
}

}  // namespace

HINSTANCE RenamerResources() {
  // The library is loaded on the first call and the result kept, a failed load included, so later
  // calls do not try again.
  static HINSTANCE lib = LoadResourceLibrary("Renamer_Res");
  return lib;
}

void ShowRenamerHelp(UINT topic) { platform::ShowHelpFile(platform::ProgramFolder(), "Renamer.hlp >d", topic); }

std::string RenamerText(UINT id) {
  HINSTANCE lib = RenamerResources();
  // Without the library the text is empty, so callers need no check of their own.
  return lib ? platform::LoadResourceString(lib, id) : std::string();
}

// Fractions are cut toward zero and exponents are allowed: "2.9" gives 2 and "1e2" gives 100. On
// failure value is left untouched, and the pages rely on that to keep their last good number.
bool ReadPageNumber(const std::string& text, long long minValue, long long maxValue, long long& value) {
  // Decimal only: no hexadecimal, infinity or blanks.
  if (text.empty() || text.find_first_not_of("0123456789.+-eE") != std::string::npos) return false;
  const char* begin = text.c_str();
  char* end = nullptr;
  // strtod sets errno on a range error but does not clear it on success, so an old ERANGE would
  // refuse a good number.
  errno = 0;
  const double d = std::strtod(begin, &end);
  // The whole text must be used up: "1-2" passes the character check, but strtod stops at the
  // minus sign and the text is refused.
  if (end == begin || *end != 0 || errno == ERANGE || !std::isfinite(d)) return false;
  const double t = std::trunc(d);
  // The limits apply after the cut: between 1 and 16, "16.9" passes as 16 while "0.9" becomes 0
  // and is refused.
  if (t < double(minValue) || t > double(maxValue)) return false;
  value = static_cast<long long>(t);
  return true;
}

// Takes 1 to 100000 with an optional minus sign, so "-5" gives -5 and a step of zero is refused.
bool ReadStep(const std::string& text, long long& value) {
  long long v = 0;
  if (text.empty()) return false;
  const bool negative = text[0] == '-';
  const std::string rest = negative ? text.substr(1) : text;
  // ReadPageNumber would accept a leading plus, so without this check "-+5" would pass as -5.
  if (rest.empty() || rest[0] == '-' || rest[0] == '+') return false;
  if (!ReadPageNumber(rest, 1, 100000, v)) return false;
  value = negative ? -v : v;
  return true;
}

// The OK button belongs to the sheet and is shared by the pages, so a state set by one page lasts
// until another call changes it.
void CRulePage::EnableSheetOk(bool enable) {
  if (!GetSheet()) return;
  if (auto* ok = dynamic_cast<wxButton*>(GetSheet()->FindWindow(IDOK))) ok->Enable(enable);
}

void CRulePage::Refuse(int id, const std::string& text, const std::string& value) {
  ::MessageBox(GetSafeHwnd(), text.c_str(), RenamerText(text::kWarningCaption).c_str(), MB_OK | MB_ICONWARNING);
  // The caller passes the last accepted number, so after the message the field holds a usable
  // value again and has the focus.
  SetDlgItemText(id, value.c_str());
  GotoDlgCtrl(id);
}

// Stops at the first bad field, so one attempt shows one message; good fields before it are
// already stored. The pages return the result from OnKillActive, where FALSE keeps the user on the
// page.
BOOL CRulePage::TakeFields(std::initializer_list<NumberField> fields) {
  for (const NumberField& f : fields) {
    long long v = 0;
    const std::string text = GetDlgItemText(f.id);
    // Step fields carry 0 and 0 as limits because ReadStep has its own and these are not looked
    // at.
    if (f.kind == FieldKind::kStep ? ReadStep(text, v) : ReadPageNumber(text, f.minValue, f.maxValue, v)) {
      *f.member = v;
      continue;
    }
    Refuse(f.id,
           f.kind == FieldKind::kStart  ? RenamerText(rid::text::Start)
           : f.kind == FieldKind::kStep ? FormatText(RenamerText(rid::text::Step), {"-100000", "100000"})
                                        : Range(f.minValue, f.maxValue),
           N(*f.member));
    return FALSE;
  }
  return TRUE;
}

// --- Name and number -------------------------------------------------------

COperName::COperName()
    : CRulePage(rid::dialog::NamePage, RenamerText(rid::text::NamePage).c_str(), RenamerResources()) {}

// Called from the sheet's constructor, before the page's controls are set up, so it touches
// members only; Show writes them into the controls later.
void COperName::Fill(const CRenameRule& r) {
  text = r.nnText;
  start = r.nnStart;
  digits = r.nnDigits;
  step = r.nnStep;
  textAfter = r.nnTextAfter;
}

void COperName::Build(CRenameRule& r) {
  // The casts lose nothing: typed values were held to 32-bit ranges by the readers, and filled
  // ones came from 32-bit fields.
  r.SetNameNumber(int32_t(start), int32_t(digits), text, int32_t(step), textAfter);
}

BOOL COperName::OnInitDialog() {
  // The sheet has no Apply button: a rule is taken on OK only.
  if (GetSheet())
    if (wxWindow* apply = GetSheet()->FindWindow(ID_APPLY_NOW)) apply->Hide();
  platform::LimitEditText(GetDlgItem(rid::NamePage::Start), 31);
  platform::LimitEditText(GetDlgItem(rid::NamePage::Digits), 3);
  platform::LimitEditText(GetDlgItem(rid::NamePage::Step), 31);
  platform::LimitEditText(GetDlgItem(rid::NamePage::TextAfter), 256);
  // Filling the fields before the handlers are attached keeps this first Show from running them.
  Show();
  OnControl(rid::NamePage::Text, EN_CHANGE, [this] {
    std::string t = GetDlgItemText(rid::NamePage::Text);
    // Leading blanks are dropped from the stored text while the field keeps what was typed. For a
    // text of blanks alone the search gives npos, and erase then empties it.
    t.erase(0, t.find_first_not_of(" \t"));
    text = t;
    Preview();
  });
  OnControl(rid::NamePage::TextAfter, EN_CHANGE, [this] {
    textAfter = GetDlgItemText(rid::NamePage::TextAfter);
    Preview();
  });
  OnControl(rid::NamePage::Start, EN_CHANGE, [this] {
    // A number that is empty or half typed leaves start and the sample at the last good value,
    // with no message until the page is left.
    if (ReadPageNumber(GetDlgItemText(rid::NamePage::Start), 0, INT32_MAX, start)) Preview();
  });
  OnControl(rid::NamePage::Digits, EN_CHANGE, [this] {
    if (ReadPageNumber(GetDlgItemText(rid::NamePage::Digits), 1, 16, digits)) Preview();
  });
  OnControl(rid::NamePage::Step, EN_CHANGE, [this] {
    if (ReadStep(GetDlgItemText(rid::NamePage::Step), step)) Preview();
  });
  return TRUE;
}

void COperName::Show() {
  SetDlgItemText(rid::NamePage::Text, text.c_str());
  SetDlgItemText(rid::NamePage::Start, N(start).c_str());
  SetDlgItemText(rid::NamePage::Digits, N(digits).c_str());
  SetDlgItemText(rid::NamePage::Step, N(step).c_str());
  SetDlgItemText(rid::NamePage::TextAfter, textAfter.c_str());
  Preview();
}

// Shows the first two names the rule would give: text "A", start 1, step 2 and 3 digits give
// "A001" and "A003". The sum is taken in 64 bits, so a start of INT32_MAX does not overflow.
void COperName::Preview() {
  const int d = int(digits);
  SetDlgItemText(rid::NamePage::Preview,
                 FormatText(RenamerText(rid::text::PreviewName), {text + PaddedNumber(start, d) + textAfter,
                                                                  text + PaddedNumber(start + step, d) + textAfter})
                     .c_str());
}

BOOL COperName::OnSetActive() {
  // Writing the members back replaces what was typed by what was understood, so "2.9" shows as 2.
  Show();
  EnableSheetOk(true);
  return TRUE;
}

BOOL COperName::OnKillActive() {
  // These limits repeat those of the change handlers and must stay equal to them, or a number
  // taken while typing would be refused on leaving.
  return TakeFields({{rid::NamePage::Start, FieldKind::kStart, 0, INT32_MAX, &start},
                     {rid::NamePage::Digits, FieldKind::kRange, 1, 16, &digits},
                     {rid::NamePage::Step, FieldKind::kStep, 0, 0, &step}});
}

// --- Renumber --------------------------------------------------------------

COperNum::COperNum()
    : CRulePage(rid::dialog::RenumberPage, RenamerText(rid::text::RenumberPage).c_str(), RenamerResources()) {}

void COperNum::Fill(const CRenameRule& r) {
  start = r.rnStart;
  group = r.rnGroup;
  digits = r.rnDigits;
  step = r.rnStep;
}

void COperNum::Build(CRenameRule& r) { r.SetRenumber(int32_t(start), int32_t(group), int32_t(digits), int32_t(step)); }

BOOL COperNum::OnInitDialog() {
  for (int id : {rid::RenumberPage::Group, rid::RenumberPage::Start, rid::RenumberPage::Step})
    platform::LimitEditText(GetDlgItem(id), 31);
  platform::LimitEditText(GetDlgItem(rid::RenumberPage::Digits), 3);
  Show();
  OnControl(rid::RenumberPage::Group, EN_CHANGE, [this] {
    if (ReadPageNumber(GetDlgItemText(rid::RenumberPage::Group), 1, 16, group)) Preview();
  });
  OnControl(rid::RenumberPage::Start, EN_CHANGE, [this] {
    if (ReadPageNumber(GetDlgItemText(rid::RenumberPage::Start), 0, INT32_MAX, start)) Preview();
  });
  OnControl(rid::RenumberPage::Digits, EN_CHANGE, [this] {
    if (ReadPageNumber(GetDlgItemText(rid::RenumberPage::Digits), 1, 16, digits)) Preview();
  });
  OnControl(rid::RenumberPage::Step, EN_CHANGE, [this] {
    if (ReadStep(GetDlgItemText(rid::RenumberPage::Step), step)) Preview();
  });
  return TRUE;
}

void COperNum::Show() {
  SetDlgItemText(rid::RenumberPage::Group, N(group).c_str());
  SetDlgItemText(rid::RenumberPage::Start, N(start).c_str());
  SetDlgItemText(rid::RenumberPage::Digits, N(digits).c_str());
  SetDlgItemText(rid::RenumberPage::Step, N(step).c_str());
  Preview();
}

void COperNum::Preview() {
  const int d = int(digits);
  const std::string a = PaddedNumber(start, d), b = PaddedNumber(start + step, d);
  // The group size decides the order of the arguments. With start 1, step 1 and 3 digits, a group
  // of 1 gives 001, 1, 002, 2, and a larger one gives 1, 001, 2, 002.
  const std::vector<std::string> args = group == 1 ? std::vector<std::string>{a, "1", b, "2"}
                                                   : std::vector<std::string>{"1", a, "2", b};
  SetDlgItemText(rid::RenumberPage::Preview, FormatText(RenamerText(rid::text::PreviewNum), args).c_str());
}

BOOL COperNum::OnSetActive() {
  Show();
  EnableSheetOk(true);
  return TRUE;
}

BOOL COperNum::OnKillActive() {
  return TakeFields({{rid::RenumberPage::Start, FieldKind::kStart, 0, INT32_MAX, &start},
                     {rid::RenumberPage::Group, FieldKind::kRange, 1, 16, &group},
                     {rid::RenumberPage::Digits, FieldKind::kRange, 1, 16, &digits},
                     {rid::RenumberPage::Step, FieldKind::kStep, 0, 0, &step}});
}

// --- Letter case -----------------------------------------------------------

namespace {
// The index is the nameCase value stored in the rule, so the order must match the table in
// DescribeRule: unchanged, words, upper, lower, first capital.
constexpr int kNameButtons[5] = {rid::CasePage::NameUnchanged, rid::CasePage::NameWords, rid::CasePage::NameUpper,
                                 rid::CasePage::NameLower, rid::CasePage::NameFirst};
// The index is the extCase value: 0 unchanged, 1 upper, 2 lower.
constexpr int kExtButtons[3] = {rid::CasePage::ExtUnchanged, rid::CasePage::ExtUpper, rid::CasePage::ExtLower};
}  // namespace

COperCase::COperCase()
    : CRulePage(rid::dialog::CasePage, RenamerText(rid::text::CasePage).c_str(), RenamerResources()) {}

void COperCase::Fill(const CRenameRule& r) {
  nameCase = r.nameCase;
  extCase = r.extCase;
}

void COperCase::Build(CRenameRule& r) { r.SetCase(nameCase, extCase); }

BOOL COperCase::OnInitDialog() {
  const bool folders = Switches().allItemsAreFolders != 0;
  // With folders the extension buttons are disabled, so a choice carried in by an edited rule is
  // reset, as the user could not undo it.
  if (folders) extCase = 0;
  for (int i = 0; i < 5; ++i) {
    CheckDlgButton(kNameButtons[i], i == nameCase ? BST_CHECKED : BST_UNCHECKED);
    // The index is captured by value, because the handler runs long after the loop has ended.
    OnControl(UINT(kNameButtons[i]), BN_CLICKED, [this, i] {
      nameCase = i;
      Preview();
    });
  }
  for (int i = 0; i < 3; ++i) {
    CheckDlgButton(kExtButtons[i], i == extCase ? BST_CHECKED : BST_UNCHECKED);
    EnableDlgItem(kExtButtons[i], !folders);
    OnControl(UINT(kExtButtons[i]), BN_CLICKED, [this, i] {
      extCase = i;
      Preview();
    });
  }
  Preview();
  return TRUE;
}

BOOL COperCase::OnSetActive() {
  EnableSheetOk(true);
  return TRUE;
}

void COperCase::Preview() {
  const bool folders = Switches().allItemsAreFolders != 0;
  std::string before = RenamerText(rid::text::SampleMyPhoto);
  // Values 0 and 1 both show the sample as it stands; the others have a text of their own.
  std::string after = nameCase == 2   ? RenamerText(rid::text::Upper)
                      : nameCase == 3 ? RenamerText(rid::text::Lower)
                      : nameCase == 4 ? RenamerText(rid::text::First)
                                      : RenamerText(rid::text::SampleMyPhoto);
  if (!folders) {
    before += ".jpg";
    after += extCase == 1 ? ".JPG" : ".jpg";
  }
  SetDlgItemText(rid::CasePage::Preview, FormatText(RenamerText(rid::text::CasePreview), {before, after}).c_str());
  // With both choices at 0 the rule would change nothing, so OK is disabled.
  EnableSheetOk(nameCase != 0 || extCase != 0);
}

// --- Add or replace --------------------------------------------------------

namespace {
// The index is the source value in the rule: 0 for the typed text, 1 for the date, 2 for EXIF.
constexpr int kSourceButtons[3] = {rid::AddReplacePage::FromText, rid::AddReplacePage::FromDate,
                                   rid::AddReplacePage::FromExif};
// The index is the placement value, in the order DescribeRule uses: before, after, at a position,
// replace.
constexpr int kPlaceButtons[4] = {rid::AddReplacePage::Before, rid::AddReplacePage::After,
                                  rid::AddReplacePage::AtPosition, rid::AddReplacePage::Replace};
}  // namespace

COperAddRepl::COperAddRepl()
    : CRulePage(rid::dialog::AddReplacePage, RenamerText(rid::text::AddReplacePage).c_str(), RenamerResources()) {}

void COperAddRepl::Fill(const CRenameRule& r) {
  source = r.source;
  text = r.arText;
  dateFormat = r.dateFormat;
  exifField = r.exifField;
  placement = r.placement;
  position = r.position;
  replacement = r.replacement;
}

void COperAddRepl::Build(CRenameRule& r) {
  // An empty list (no metadata offered) gives its first entry, so that the
  // rule can be saved and read back.
  auto* dates = dynamic_cast<wxChoice*>(GetDlgItem(rid::AddReplacePage::Dates));
  auto* fields = dynamic_cast<wxChoice*>(GetDlgItem(rid::AddReplacePage::ExifFields));
  // GetSelection gives -1 when nothing is selected, and LoadRuleFile refuses a -1 among these
  // fields, hence the change to 0 below.
  const int d = dates ? dates->GetSelection() : -1;
  const int f = fields ? fields->GetSelection() : -1;
  r.SetAddReplace(source, text, d < 0 ? 0 : d, f < 0 ? 0 : f, placement, int32_t(position), replacement);
}

BOOL COperAddRepl::OnInitDialog() {
  // Metadata needs both the caller's permission and a list that is not made of folders.
  m_metadata = Switches().metadataSourcesAllowed != 0 && Switches().allItemsAreFolders == 0;
  auto* dates = dynamic_cast<wxChoice*>(GetDlgItem(rid::AddReplacePage::Dates));
  auto* fields = dynamic_cast<wxChoice*>(GetDlgItem(rid::AddReplacePage::ExifFields));
  if (!m_metadata) {
    // The date and EXIF controls are about to be disabled, so an edited rule that used them falls
    // back to typed text.
    source = 0;
    for (int id : {rid::AddReplacePage::FromDate, rid::AddReplacePage::FromExif, rid::AddReplacePage::Dates,
                   rid::AddReplacePage::ExifFields})
      EnableDlgItem(id, FALSE);
  } else if (dates && fields) {
    // The time is taken once, so the sample in Preview agrees with the entry picked from the list.
    m_opened = std::time(nullptr);
    for (int i = 0; i < kDateFormatCount; ++i) {
      // Entries 0 and 1 share one label and 2 to 4 another; from 5 on each has its own, so entry 7
      // takes TimeLabel + 2. The order must follow the format table in FormatShotDate.
      const UINT label = i <= 1   ? rid::text::DateLabel
                         : i <= 4 ? rid::text::DayLabel
                                  : UINT(rid::text::TimeLabel + (i - 5));
      dates->Append(wxString::FromUTF8(RenamerText(label) + " " + FormatShotDate(m_opened, i)));
    }
    for (int i = 0; i < kExifFieldCount; ++i)
      fields->Append(wxString::FromUTF8(RenamerText(rid::text::ExifLabels + UINT(i))));
    // The indexes can come from a rule file, which does not limit them, so they are brought into
    // the list's range.
    dates->SetSelection(std::clamp(dateFormat, 0, kDateFormatCount - 1));
    fields->SetSelection(std::clamp(exifField, 0, kExifFieldCount - 1));
  }
  SetDlgItemText(rid::AddReplacePage::Text, text.c_str());
  SetDlgItemText(rid::AddReplacePage::Replacement, replacement.c_str());
  SetDlgItemText(rid::AddReplacePage::Position, N(position).c_str());
  for (int i = 0; i < 3; ++i) CheckDlgButton(kSourceButtons[i], i == source ? BST_CHECKED : BST_UNCHECKED);
  for (int i = 0; i < 4; ++i) CheckDlgButton(kPlaceButtons[i], i == placement ? BST_CHECKED : BST_UNCHECKED);
  // The handlers below take copies of this helper, since they run after OnInitDialog has returned.
  auto pickSource = [this](int i) {
    source = i;
    CheckRadioButton(rid::AddReplacePage::FromText, rid::AddReplacePage::FromExif, kSourceButtons[i]);
  };
  auto pickPlace = [this](int i) {
    placement = i;
    for (int k = 0; k < 4; ++k) CheckDlgButton(kPlaceButtons[k], k == i ? BST_CHECKED : BST_UNCHECKED);
  };
  for (int i = 0; i < 3; ++i)
    OnControl(UINT(kSourceButtons[i]), BN_CLICKED, [this, i, pickSource] {
      pickSource(i);
      Preview();
    });
  for (int i = 0; i < 4; ++i)
    OnControl(UINT(kPlaceButtons[i]), BN_CLICKED, [this, i, pickPlace] {
      pickPlace(i);
      Preview();
    });
  OnControl(rid::AddReplacePage::Text, EN_CHANGE, [this, pickSource] {
    text = GetDlgItemText(rid::AddReplacePage::Text);
    // Typing a text also selects it as the source, so the user need not click the button first;
    // the two lists do the same for theirs.
    pickSource(0);
    Preview();
  });
  OnControl(rid::AddReplacePage::Dates, CBN_SELCHANGE, [this, pickSource] {
    pickSource(1);
    Preview();
  });
  OnControl(rid::AddReplacePage::ExifFields, CBN_SELCHANGE, [this, pickSource] {
    pickSource(2);
    Preview();
  });
  OnControl(rid::AddReplacePage::Replacement, EN_CHANGE, [this, pickPlace] {
    replacement = GetDlgItemText(rid::AddReplacePage::Replacement);
    pickPlace(3);
    Preview();
  });
  OnControl(rid::AddReplacePage::Position, EN_CHANGE, [this, pickPlace] {
    // The placement changes even when the number cannot be read, so OnKillActive will check the
    // field before the page is left.
    pickPlace(2);
    if (ReadPageNumber(GetDlgItemText(rid::AddReplacePage::Position), 1, 256, position)) Preview();
  });
  Preview();
  return TRUE;
}

void COperAddRepl::Preview() {
  std::string x;
  if (source == 0) {
    x = text;
  } else if (source == 1) {
    auto* dates = dynamic_cast<wxChoice*>(GetDlgItem(rid::AddReplacePage::Dates));
    x = FormatShotDate(m_opened, dates ? dates->GetSelection() : -1);
  } else {
    auto* fields = dynamic_cast<wxChoice*>(GetDlgItem(rid::AddReplacePage::ExifFields));
    const int f = fields ? fields->GetSelection() : -1;
    if (f >= 0) {
      const std::string label = RenamerText(rid::text::ExifLabels + UINT(f));
      const size_t colon = label.rfind(':');
      // The sample value is what follows the last colon and one more character, so "ISO: 100"
      // gives "100". The size check matters because substr throws when it starts past the end, as
      // it would for "ISO:".
      x = colon == std::string::npos || colon + 2 > label.size() ? std::string() : label.substr(colon + 2);
    }
  }
  std::string shown;
  switch (placement) {
    case 0:
      shown = FormatText(RenamerText(rid::text::Before), {x, x});
      break;
    case 1:
      shown = FormatText(RenamerText(rid::text::After), {x, x});
      break;
    case 2: {
      const std::u32string s1 = U32(RenamerText(rid::text::Sample1)), s2 = U32(RenamerText(rid::text::Sample2)),
                           ux = U32(x);
      auto insert = [&](std::u32string s) {
        // Position 3 puts "X" into "abcdef" as "abcXdef". A position past the end appends, since
        // insert would throw there.
        s.insert(std::min(size_t(position), s.size()), ux);
        return U8(s);
      };
      shown = FormatText(RenamerText(rid::text::At), {U8(s1), U8(s2), insert(s1), insert(s2)});
      break;
    }
    case 3:
      shown = FormatText(RenamerText(rid::text::Replace), {x, x, replacement, replacement});
      break;
    default: break;
  }
  SetDlgItemText(rid::AddReplacePage::Preview, shown.c_str());
  // An empty text leaves nothing to add or look for, so OK is disabled.
  EnableSheetOk(!x.empty());
}

BOOL COperAddRepl::OnKillActive() {
  // The position counts for placement 2 alone; with the others a bad number in that field must not
  // hold the user on the page.
  if (placement != 2) return TRUE;
  return TakeFields({{rid::AddReplacePage::Position, FieldKind::kRange, 1, 256, &position}});
}

// --- Cut characters --------------------------------------------------------

COperCrop::COperCrop() : CRulePage(rid::dialog::CutPage, RenamerText(rid::text::CutPage).c_str(), RenamerResources()) {}

void COperCrop::Fill(const CRenameRule& r) {
  count = r.cropCount;
  fromStart = r.cropFromStart;
  fromEnd = r.cropFromEnd;
  direction = r.cropDirection;
}

void COperCrop::Build(CRenameRule& r) {
  r.SetCrop(int32_t(count), int32_t(fromStart), int32_t(fromEnd), direction);
}

BOOL COperCrop::OnInitDialog() {
  for (int id : {rid::CutPage::Count, rid::CutPage::KeepStart, rid::CutPage::KeepEnd})
    platform::LimitEditText(GetDlgItem(id), 3);
  Show();
  auto pick = [this](int d) {
    direction = d;
    CheckRadioButton(rid::CutPage::FromStart, rid::CutPage::FromEnd,
                     d == 0 ? rid::CutPage::FromStart : rid::CutPage::FromEnd);
  };
  OnControl(rid::CutPage::FromStart, BN_CLICKED, [this, pick] {
    pick(0);
    Preview();
  });
  OnControl(rid::CutPage::FromEnd, BN_CLICKED, [this, pick] {
    pick(1);
    Preview();
  });
  OnControl(rid::CutPage::Count, EN_CHANGE, [this] {
    if (ReadPageNumber(GetDlgItemText(rid::CutPage::Count), 1, 256, count)) Preview();
  });
  OnControl(rid::CutPage::KeepStart, EN_CHANGE, [this, pick] {
    // Unreadable text returns before pick, so neither the stored number nor the side changes.
    if (!ReadPageNumber(GetDlgItemText(rid::CutPage::KeepStart), 0, 256, fromStart)) return;
    pick(0);
    Preview();
  });
  OnControl(rid::CutPage::KeepEnd, EN_CHANGE, [this, pick] {
    if (!ReadPageNumber(GetDlgItemText(rid::CutPage::KeepEnd), 0, 256, fromEnd)) return;
    pick(1);
    Preview();
  });
  return TRUE;
}

void COperCrop::Show() {
  // Writing the two keep fields can run their handlers, and each of those picks its own side. The
  // direction is saved here and put back before the buttons are set.
  const int d = direction;
  SetDlgItemText(rid::CutPage::Count, N(count).c_str());
  SetDlgItemText(rid::CutPage::KeepStart, N(fromStart).c_str());
  SetDlgItemText(rid::CutPage::KeepEnd, N(fromEnd).c_str());
  direction = d;
  CheckRadioButton(rid::CutPage::FromStart, rid::CutPage::FromEnd,
                   direction == 1 ? rid::CutPage::FromEnd : rid::CutPage::FromStart);
  Preview();
}

void COperCrop::Preview() {
  auto cut = [this](const std::string& sample) {
    const std::u32string w = U32(sample);
    const long long len = (long long)w.size();
    std::u32string out;
    if (direction == 0) {
      const long long keep = std::min(fromStart, len);
      // What is left behind the cut. For "abcdef" with count 2 and fromStart 1, keep is 1 and tail
      // is 3, which gives "adef". A cut reaching past the end would make it negative, hence the 0.
      const long long tail = std::max(0LL, len - count - fromStart);
      out = w.substr(0, size_t(keep)) + w.substr(size_t(len - std::min(tail, len)));
      // A name must not become empty, so the last character survives: "ab" with count 5 and
      // fromStart 0 gives "b".
      if (out.empty() && len > 0) out = w.substr(size_t(len - 1));
    } else {
      // The mirror case: "abcdef" with count 2 and fromEnd 1 gives head 3 and tail 1, so "abcf".
      // If nothing is left, the first character stays.
      const long long head = std::max(0LL, len - fromEnd - count);
      const long long tail = std::min(fromEnd, len);
      out = w.substr(0, size_t(std::min(head, len))) + w.substr(size_t(len - tail));
      if (out.empty() && len > 0) out = w.substr(0, 1);
    }
    return U8(out);
  };
  SetDlgItemText(rid::CutPage::Preview,
                 FormatText(RenamerText(rid::text::CropPreview),
                            {cut(RenamerText(rid::text::CropSample1)), cut(RenamerText(rid::text::SampleMyPhoto))})
                     .c_str());
  // Typed counts start at 1, but a filled-in rule may hold 0, which cuts nothing.
  EnableSheetOk(count != 0);
}

BOOL COperCrop::OnSetActive() {
  // This must come before Preview, which disables OK again for a count of 0.
  EnableSheetOk(true);
  Preview();
  return TRUE;
}

BOOL COperCrop::OnKillActive() {
  return TakeFields({{rid::CutPage::Count, FieldKind::kRange, 1, 256, &count},
                     {rid::CutPage::KeepStart, FieldKind::kRange, 0, 256, &fromStart},
                     {rid::CutPage::KeepEnd, FieldKind::kRange, 0, 256, &fromEnd}});
}

// --- Re-pad number ---------------------------------------------------------

COperRepad::COperRepad()
    : CRulePage(rid::dialog::RepadPage, RenamerText(rid::text::RepadPage).c_str(), RenamerResources()) {}

void COperRepad::Fill(const CRenameRule& r) {
  // Folds every nonzero value into 1, which matches how DescribeRule reads the field.
  which = r.whichNumber != 0 ? 1 : 0;
  width = r.width;
}

void COperRepad::Build(CRenameRule& r) { r.SetRepad(which, int32_t(width)); }

BOOL COperRepad::OnInitDialog() {
  platform::LimitEditText(GetDlgItem(rid::RepadPage::Digits), 3);
  SetDlgItemText(rid::RepadPage::Digits, N(width).c_str());
  CheckRadioButton(rid::RepadPage::First, rid::RepadPage::Last, which ? rid::RepadPage::Last : rid::RepadPage::First);
  OnControl(rid::RepadPage::First, BN_CLICKED, [this] {
    which = 0;
    Preview();
  });
  OnControl(rid::RepadPage::Last, BN_CLICKED, [this] {
    which = 1;
    Preview();
  });
  OnControl(rid::RepadPage::Digits, EN_CHANGE, [this] {
    // The result can be ignored: on failure width keeps its last good value and the sample is
    // drawn from that.
    ReadPageNumber(GetDlgItemText(rid::RepadPage::Digits), 1, 16, width);
    Preview();
  });
  Preview();
  return TRUE;
}

void COperRepad::Preview() {
  // Width 3 gives "00", so the sample shows "001". The lower bound matters because a negative
  // count turned into size_t would ask for an enormous string.
  const std::string z(size_t(std::max(0LL, width - 1)), '0');
  // The padding moves with the choice: at width 3 the first number gives 001, 1, 001, 2 and the
  // last gives 1, 001, 1, 002.
  const std::vector<std::string> args = which ? std::vector<std::string>{"1", z + "1", "1", z + "2"}
                                              : std::vector<std::string>{z + "1", "1", z + "1", "2"};
  SetDlgItemText(rid::RepadPage::Preview, FormatText(RenamerText(rid::text::RepadPreview), args).c_str());
}

BOOL COperRepad::OnSetActive() {
  EnableSheetOk(true);
  return TRUE;
}

BOOL COperRepad::OnKillActive() {
  return TakeFields({{rid::RepadPage::Digits, FieldKind::kRange, 1, 16, &width}});
}

// --- The sheet -------------------------------------------------------------

COpertion::COpertion(wxWindow* parent, const CRenameRule* editing)
    : CPropertySheet(RenamerText(text::kRuleSheetTitle).c_str(), parent,
                     editing && editing->kind >= 0 && editing->kind <= 5 ? UINT(editing->kind) : 0) {
  // The constructor passes the rule's kind as the index of the first page shown, so the pages must
  // be added in the order of the kinds.
  for (CPropertyPage* p : std::initializer_list<CPropertyPage*>{&m_name, &m_num, &m_case, &m_addRepl, &m_crop, &m_repad})
    AddPage(p);
  // F1 asks for the help of the page showing.
  Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) {
    CPropertyPage* page = GetActivePage();
    if (e.GetKeyCode() != WXK_F1 || !page) {
      // Other keys must be passed on, or typing in the pages would stop working.
      e.Skip();
      return;
    }
    ShowRenamerHelp(page->GetTemplateId());
  });
  // For a new rule the pages keep their initial values.
  if (!editing) return;
  switch (editing->kind) {
    case kNameNumber: m_name.Fill(*editing); break;
    case kRenumber: m_num.Fill(*editing); break;
    case kCase: m_case.Fill(*editing); break;
    case kAddReplace: m_addRepl.Fill(*editing); break;
    case kCrop: m_crop.Fill(*editing); break;
    case kRepad: m_repad.Fill(*editing); break;
    default: break;
  }
}

INT_PTR COpertion::DoModal() {
  const INT_PTR result = CPropertySheet::DoModal();
  // Just the page showing at OK makes the rule, and input on the other pages is dropped. On any
  // other result m_rule stays as it was. COperAddRepl reads its lists in Build, so its controls
  // must still exist at this point.
  if (result == IDOK) {
    if (auto* page = dynamic_cast<CRulePage*>(GetActivePage())) page->Build(m_rule);
  }
  return result;
}

}  // namespace renamer
