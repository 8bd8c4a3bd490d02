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

namespace renamer {

namespace {

constexpr UINT kPageName = 130, kPageNum = 131, kPageCase = 132, kPageAddRepl = 137, kPageCrop = 135,
               kPageRepad = 136;
constexpr UINT kTextPreviewName = 26249, kTextPreviewNum = 26250, kTextCaseBefore = 26264,
               kTextCasePreview = 26252, kTextUpper = 26253, kTextLower = 26254, kTextFirst = 26255,
               kTextBefore = 26256, kTextAfter = 26257, kTextAt = 26258, kTextSample1 = 26259,
               kTextSample2 = 26260, kTextReplace = 26261, kTextCropPreview = 26262, kTextCropSample1 = 26263,
               kTextCropSample2 = 26264, kTextRange = 26266, kTextStart = 26267, kTextStep = 26268,
               kTextRepadPreview = 26270, kTextDateLabel = 26274, kTextDayLabel = 26275, kTextExifLabels = 26290;

std::string N(long long v) { return std::to_string(v); }

std::string Range(long long a, long long b) { return FormatText(RenamerText(kTextRange), {N(a), N(b)}); }

// Code points of a UTF-8 text, for the samples.
std::u32string U32(const std::string& s) {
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
  static HINSTANCE lib = LoadResourceLibrary("Renamer_Res");
  return lib;
}

void ShowRenamerHelp(UINT topic) { platform::ShowHelpFile(platform::ProgramFolder(), "Renamer.hlp >d", topic); }

std::string RenamerText(UINT id) {
  HINSTANCE lib = RenamerResources();
  return lib ? platform::LoadResourceString(lib, id) : std::string();
}

bool ReadPageNumber(const std::string& text, long long minValue, long long maxValue, long long& value) {
  // Decimal only: no hexadecimal, infinity or blanks.
  if (text.empty() || text.find_first_not_of("0123456789.+-eE") != std::string::npos) return false;
  const char* begin = text.c_str();
  char* end = nullptr;
  errno = 0;
  const double d = std::strtod(begin, &end);
  if (end == begin || *end != 0 || errno == ERANGE || !std::isfinite(d)) return false;
  const double t = std::trunc(d);
  if (t < double(minValue) || t > double(maxValue)) return false;
  value = static_cast<long long>(t);
  return true;
}

bool ReadStep(const std::string& text, long long& value) {
  long long v = 0;
  if (text.empty()) return false;
  const bool negative = text[0] == '-';
  const std::string rest = negative ? text.substr(1) : text;
  if (rest.empty() || rest[0] == '-' || rest[0] == '+') return false;
  if (!ReadPageNumber(rest, 1, 100000, v)) return false;
  value = negative ? -v : v;
  return true;
}

void CRulePage::EnableSheetOk(bool enable) {
  if (!GetSheet()) return;
  if (auto* ok = dynamic_cast<wxButton*>(GetSheet()->FindWindow(IDOK))) ok->Enable(enable);
}

void CRulePage::Refuse(int id, const std::string& text, const std::string& value) {
  ::MessageBox(GetSafeHwnd(), text.c_str(), RenamerText(text::kWarningCaption).c_str(), MB_OK | MB_ICONWARNING);
  SetDlgItemText(id, value.c_str());
  GotoDlgCtrl(id);
}

// --- Name and number -------------------------------------------------------

COperName::COperName() : CRulePage(kPageName, RenamerText(kPageName).c_str(), RenamerResources()) {}

void COperName::Fill(const CRenameRule& r) {
  text = r.nnText;
  start = r.nnStart;
  digits = r.nnDigits;
  step = r.nnStep;
  textAfter = r.nnTextAfter;
}

void COperName::Build(CRenameRule& r) {
  r.SetNameNumber(int32_t(start), int32_t(digits), text, int32_t(step), textAfter);
}

BOOL COperName::OnInitDialog() {
  // The sheet has no Apply button: a rule is taken on OK only.
  if (GetSheet())
    if (wxWindow* apply = GetSheet()->FindWindow(ID_APPLY_NOW)) apply->Hide();
  platform::LimitEditText(GetDlgItem(1016), 31);
  platform::LimitEditText(GetDlgItem(1010), 3);
  platform::LimitEditText(GetDlgItem(1017), 31);
  platform::LimitEditText(GetDlgItem(1018), 256);
  Show();
  OnControl(1015, EN_CHANGE, [this] {
    std::string t = GetDlgItemText(1015);
    t.erase(0, t.find_first_not_of(" \t"));
    text = t;
    Preview();
  });
  OnControl(1018, EN_CHANGE, [this] {
    textAfter = GetDlgItemText(1018);
    Preview();
  });
  OnControl(1016, EN_CHANGE, [this] {
    if (ReadPageNumber(GetDlgItemText(1016), 0, INT32_MAX, start)) Preview();
  });
  OnControl(1010, EN_CHANGE, [this] {
    if (ReadPageNumber(GetDlgItemText(1010), 1, 16, digits)) Preview();
  });
  OnControl(1017, EN_CHANGE, [this] {
    if (ReadStep(GetDlgItemText(1017), step)) Preview();
  });
  return TRUE;
}

void COperName::Show() {
  SetDlgItemText(1015, text.c_str());
  SetDlgItemText(1016, N(start).c_str());
  SetDlgItemText(1010, N(digits).c_str());
  SetDlgItemText(1017, N(step).c_str());
  SetDlgItemText(1018, textAfter.c_str());
  Preview();
}

void COperName::Preview() {
  const int d = int(digits);
  SetDlgItemText(1006, FormatText(RenamerText(kTextPreviewName), {text + PaddedNumber(start, d) + textAfter,
                                                                  text + PaddedNumber(start + step, d) + textAfter})
                           .c_str());
}

BOOL COperName::OnSetActive() {
  Show();
  EnableSheetOk(true);
  return TRUE;
}

BOOL COperName::OnKillActive() {
  long long v = 0;
  if (!ReadPageNumber(GetDlgItemText(1016), 0, INT32_MAX, v)) {
    Refuse(1016, RenamerText(kTextStart), N(start));
    return FALSE;
  }
  start = v;
  if (!ReadPageNumber(GetDlgItemText(1010), 1, 16, v)) {
    Refuse(1010, Range(1, 16), N(digits));
    return FALSE;
  }
  digits = v;
  if (!ReadStep(GetDlgItemText(1017), v)) {
    Refuse(1017, FormatText(RenamerText(kTextStep), {"-100000", "100000"}), N(step));
    return FALSE;
  }
  step = v;
  return TRUE;
}

// --- Renumber --------------------------------------------------------------

COperNum::COperNum() : CRulePage(kPageNum, RenamerText(kPageNum).c_str(), RenamerResources()) {}

void COperNum::Fill(const CRenameRule& r) {
  start = r.rnStart;
  group = r.rnGroup;
  digits = r.rnDigits;
  step = r.rnStep;
}

void COperNum::Build(CRenameRule& r) { r.SetRenumber(int32_t(start), int32_t(group), int32_t(digits), int32_t(step)); }

BOOL COperNum::OnInitDialog() {
  for (int id : {1019, 1016, 1017}) platform::LimitEditText(GetDlgItem(id), 31);
  platform::LimitEditText(GetDlgItem(1010), 3);
  Show();
  OnControl(1019, EN_CHANGE, [this] {
    if (ReadPageNumber(GetDlgItemText(1019), 1, 16, group)) Preview();
  });
  OnControl(1016, EN_CHANGE, [this] {
    if (ReadPageNumber(GetDlgItemText(1016), 0, INT32_MAX, start)) Preview();
  });
  OnControl(1010, EN_CHANGE, [this] {
    if (ReadPageNumber(GetDlgItemText(1010), 1, 16, digits)) Preview();
  });
  OnControl(1017, EN_CHANGE, [this] {
    if (ReadStep(GetDlgItemText(1017), step)) Preview();
  });
  return TRUE;
}

void COperNum::Show() {
  SetDlgItemText(1019, N(group).c_str());
  SetDlgItemText(1016, N(start).c_str());
  SetDlgItemText(1010, N(digits).c_str());
  SetDlgItemText(1017, N(step).c_str());
  Preview();
}

void COperNum::Preview() {
  const int d = int(digits);
  const std::string a = PaddedNumber(start, d), b = PaddedNumber(start + step, d);
  const std::vector<std::string> args = group == 1 ? std::vector<std::string>{a, "1", b, "2"}
                                                   : std::vector<std::string>{"1", a, "2", b};
  SetDlgItemText(1006, FormatText(RenamerText(kTextPreviewNum), args).c_str());
}

BOOL COperNum::OnSetActive() {
  Show();
  EnableSheetOk(true);
  return TRUE;
}

BOOL COperNum::OnKillActive() {
  long long v = 0;
  if (!ReadPageNumber(GetDlgItemText(1016), 0, INT32_MAX, v)) {
    Refuse(1016, RenamerText(kTextStart), N(start));
    return FALSE;
  }
  start = v;
  if (!ReadPageNumber(GetDlgItemText(1019), 1, 16, v)) {
    Refuse(1019, Range(1, 16), N(group));
    return FALSE;
  }
  group = v;
  if (!ReadPageNumber(GetDlgItemText(1010), 1, 16, v)) {
    Refuse(1010, Range(1, 16), N(digits));
    return FALSE;
  }
  digits = v;
  if (!ReadStep(GetDlgItemText(1017), v)) {
    Refuse(1017, FormatText(RenamerText(kTextStep), {"-100000", "100000"}), N(step));
    return FALSE;
  }
  step = v;
  return TRUE;
}

// --- Letter case -----------------------------------------------------------

namespace {
constexpr int kNameButtons[5] = {1016, 1014, 1020, 1021, 1022};
constexpr int kExtButtons[3] = {1017, 1023, 1024};
}  // namespace

COperCase::COperCase() : CRulePage(kPageCase, RenamerText(kPageCase).c_str(), RenamerResources()) {}

void COperCase::Fill(const CRenameRule& r) {
  nameCase = r.nameCase;
  extCase = r.extCase;
}

void COperCase::Build(CRenameRule& r) { r.SetCase(nameCase, extCase); }

BOOL COperCase::OnInitDialog() {
  const bool folders = Switches().allItemsAreFolders != 0;
  if (folders) extCase = 0;
  for (int i = 0; i < 5; ++i) {
    CheckDlgButton(kNameButtons[i], i == nameCase ? BST_CHECKED : BST_UNCHECKED);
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
  std::string before = RenamerText(kTextCaseBefore);
  std::string after = nameCase == 2 ? RenamerText(kTextUpper)
                      : nameCase == 3 ? RenamerText(kTextLower)
                      : nameCase == 4 ? RenamerText(kTextFirst)
                                      : RenamerText(kTextCaseBefore);
  if (!folders) {
    before += ".jpg";
    after += extCase == 1 ? ".JPG" : ".jpg";
  }
  SetDlgItemText(1006, FormatText(RenamerText(kTextCasePreview), {before, after}).c_str());
  EnableSheetOk(nameCase != 0 || extCase != 0);
}

// --- Add or replace --------------------------------------------------------

namespace {
constexpr int kSourceButtons[3] = {1008, 1009, 1010};
constexpr int kPlaceButtons[4] = {1024, 1025, 1026, 1027};
}  // namespace

COperAddRepl::COperAddRepl() : CRulePage(kPageAddRepl, RenamerText(kPageAddRepl).c_str(), RenamerResources()) {}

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
  auto* dates = dynamic_cast<wxChoice*>(GetDlgItem(1004));
  auto* fields = dynamic_cast<wxChoice*>(GetDlgItem(1005));
  const int d = dates ? dates->GetSelection() : -1;
  const int f = fields ? fields->GetSelection() : -1;
  r.SetAddReplace(source, text, d < 0 ? 0 : d, f < 0 ? 0 : f, placement, int32_t(position), replacement);
}

BOOL COperAddRepl::OnInitDialog() {
  m_metadata = Switches().metadataSourcesAllowed != 0 && Switches().allItemsAreFolders == 0;
  auto* dates = dynamic_cast<wxChoice*>(GetDlgItem(1004));
  auto* fields = dynamic_cast<wxChoice*>(GetDlgItem(1005));
  if (!m_metadata) {
    source = 0;
    for (int id : {1009, 1010, 1004, 1005}) EnableDlgItem(id, FALSE);
  } else if (dates && fields) {
    m_opened = std::time(nullptr);
    for (int i = 0; i < kDateFormatCount; ++i) {
      const UINT label = i <= 1 ? kTextDateLabel : i <= 4 ? kTextDayLabel : UINT(26271 + i);
      dates->Append(wxString::FromUTF8(RenamerText(label) + " " + FormatShotDate(m_opened, i)));
    }
    for (int i = 0; i < kExifFieldCount; ++i) fields->Append(wxString::FromUTF8(RenamerText(kTextExifLabels + UINT(i))));
    dates->SetSelection(std::clamp(dateFormat, 0, kDateFormatCount - 1));
    fields->SetSelection(std::clamp(exifField, 0, kExifFieldCount - 1));
  }
  SetDlgItemText(1011, text.c_str());
  SetDlgItemText(1028, replacement.c_str());
  SetDlgItemText(1019, N(position).c_str());
  for (int i = 0; i < 3; ++i) CheckDlgButton(kSourceButtons[i], i == source ? BST_CHECKED : BST_UNCHECKED);
  for (int i = 0; i < 4; ++i) CheckDlgButton(kPlaceButtons[i], i == placement ? BST_CHECKED : BST_UNCHECKED);
  auto pickSource = [this](int i) {
    source = i;
    CheckRadioButton(1008, 1010, kSourceButtons[i]);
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
  OnControl(1011, EN_CHANGE, [this, pickSource] {
    text = GetDlgItemText(1011);
    pickSource(0);
    Preview();
  });
  OnControl(1004, CBN_SELCHANGE, [this, pickSource] {
    pickSource(1);
    Preview();
  });
  OnControl(1005, CBN_SELCHANGE, [this, pickSource] {
    pickSource(2);
    Preview();
  });
  OnControl(1028, EN_CHANGE, [this, pickPlace] {
    replacement = GetDlgItemText(1028);
    pickPlace(3);
    Preview();
  });
  OnControl(1019, EN_CHANGE, [this, pickPlace] {
    pickPlace(2);
    if (ReadPageNumber(GetDlgItemText(1019), 1, 256, position)) Preview();
  });
  Preview();
  return TRUE;
}

void COperAddRepl::Preview() {
  std::string x;
  if (source == 0) {
    x = text;
  } else if (source == 1) {
    auto* dates = dynamic_cast<wxChoice*>(GetDlgItem(1004));
    x = FormatShotDate(m_opened, dates ? dates->GetSelection() : -1);
  } else {
    auto* fields = dynamic_cast<wxChoice*>(GetDlgItem(1005));
    const int f = fields ? fields->GetSelection() : -1;
    if (f >= 0) {
      const std::string label = RenamerText(kTextExifLabels + UINT(f));
      const size_t colon = label.rfind(':');
      x = colon == std::string::npos || colon + 2 > label.size() ? std::string() : label.substr(colon + 2);
    }
  }
  std::string shown;
  switch (placement) {
    case 0: shown = FormatText(RenamerText(kTextBefore), {x, x}); break;
    case 1: shown = FormatText(RenamerText(kTextAfter), {x, x}); break;
    case 2: {
      const std::u32string s1 = U32(RenamerText(kTextSample1)), s2 = U32(RenamerText(kTextSample2)),
                           ux = U32(x);
      auto insert = [&](std::u32string s) {
        s.insert(std::min(size_t(position), s.size()), ux);
        return U8(s);
      };
      shown = FormatText(RenamerText(kTextAt), {U8(s1), U8(s2), insert(s1), insert(s2)});
      break;
    }
    case 3: shown = FormatText(RenamerText(kTextReplace), {x, x, replacement, replacement}); break;
    default: break;
  }
  SetDlgItemText(1006, shown.c_str());
  EnableSheetOk(!x.empty());
}

BOOL COperAddRepl::OnKillActive() {
  if (placement != 2) return TRUE;
  long long v = 0;
  if (!ReadPageNumber(GetDlgItemText(1019), 1, 256, v)) {
    Refuse(1019, Range(1, 256), N(position));
    return FALSE;
  }
  position = v;
  return TRUE;
}

// --- Cut characters --------------------------------------------------------

COperCrop::COperCrop() : CRulePage(kPageCrop, RenamerText(kPageCrop).c_str(), RenamerResources()) {}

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
  for (int id : {1007, 1006, 1008}) platform::LimitEditText(GetDlgItem(id), 3);
  Show();
  auto pick = [this](int d) {
    direction = d;
    CheckRadioButton(1011, 1012, d == 0 ? 1011 : 1012);
  };
  OnControl(1011, BN_CLICKED, [this, pick] {
    pick(0);
    Preview();
  });
  OnControl(1012, BN_CLICKED, [this, pick] {
    pick(1);
    Preview();
  });
  OnControl(1007, EN_CHANGE, [this] {
    if (ReadPageNumber(GetDlgItemText(1007), 1, 256, count)) Preview();
  });
  OnControl(1006, EN_CHANGE, [this, pick] {
    if (!ReadPageNumber(GetDlgItemText(1006), 0, 256, fromStart)) return;
    pick(0);
    Preview();
  });
  OnControl(1008, EN_CHANGE, [this, pick] {
    if (!ReadPageNumber(GetDlgItemText(1008), 0, 256, fromEnd)) return;
    pick(1);
    Preview();
  });
  return TRUE;
}

void COperCrop::Show() {
  const int d = direction;
  SetDlgItemText(1007, N(count).c_str());
  SetDlgItemText(1006, N(fromStart).c_str());
  SetDlgItemText(1008, N(fromEnd).c_str());
  direction = d;
  CheckRadioButton(1011, 1012, direction == 1 ? 1012 : 1011);
  Preview();
}

void COperCrop::Preview() {
  auto cut = [this](const std::string& sample) {
    const std::u32string w = U32(sample);
    const long long len = (long long)w.size();
    std::u32string out;
    if (direction == 0) {
      const long long keep = std::min(fromStart, len);
      const long long tail = std::max(0LL, len - count - fromStart);
      out = w.substr(0, size_t(keep)) + w.substr(size_t(len - std::min(tail, len)));
      if (out.empty() && len > 0) out = w.substr(size_t(len - 1));
    } else {
      const long long head = std::max(0LL, len - fromEnd - count);
      const long long tail = std::min(fromEnd, len);
      out = w.substr(0, size_t(std::min(head, len))) + w.substr(size_t(len - tail));
      if (out.empty() && len > 0) out = w.substr(0, 1);
    }
    return U8(out);
  };
  SetDlgItemText(1009, FormatText(RenamerText(kTextCropPreview),
                                  {cut(RenamerText(kTextCropSample1)), cut(RenamerText(kTextCropSample2))})
                           .c_str());
  EnableSheetOk(count != 0);
}

BOOL COperCrop::OnSetActive() {
  EnableSheetOk(true);
  Preview();
  return TRUE;
}

BOOL COperCrop::OnKillActive() {
  long long v = 0;
  if (!ReadPageNumber(GetDlgItemText(1007), 1, 256, v)) {
    Refuse(1007, Range(1, 256), N(count));
    return FALSE;
  }
  count = v;
  if (!ReadPageNumber(GetDlgItemText(1006), 0, 256, v)) {
    Refuse(1006, Range(0, 256), N(fromStart));
    return FALSE;
  }
  fromStart = v;
  if (!ReadPageNumber(GetDlgItemText(1008), 0, 256, v)) {
    Refuse(1008, Range(0, 256), N(fromEnd));
    return FALSE;
  }
  fromEnd = v;
  return TRUE;
}

// --- Re-pad number ---------------------------------------------------------

COperRepad::COperRepad() : CRulePage(kPageRepad, RenamerText(kPageRepad).c_str(), RenamerResources()) {}

void COperRepad::Fill(const CRenameRule& r) {
  which = r.whichNumber != 0 ? 1 : 0;
  width = r.width;
}

void COperRepad::Build(CRenameRule& r) { r.SetRepad(which, int32_t(width)); }

BOOL COperRepad::OnInitDialog() {
  platform::LimitEditText(GetDlgItem(1010), 3);
  SetDlgItemText(1010, N(width).c_str());
  CheckRadioButton(1034, 1035, which ? 1035 : 1034);
  OnControl(1034, BN_CLICKED, [this] {
    which = 0;
    Preview();
  });
  OnControl(1035, BN_CLICKED, [this] {
    which = 1;
    Preview();
  });
  OnControl(1010, EN_CHANGE, [this] {
    ReadPageNumber(GetDlgItemText(1010), 1, 16, width);
    Preview();
  });
  Preview();
  return TRUE;
}

void COperRepad::Preview() {
  const std::string z(size_t(std::max(0LL, width - 1)), '0');
  const std::vector<std::string> args = which ? std::vector<std::string>{"1", z + "1", "1", z + "2"}
                                              : std::vector<std::string>{z + "1", "1", z + "1", "2"};
  SetDlgItemText(1006, FormatText(RenamerText(kTextRepadPreview), args).c_str());
}

BOOL COperRepad::OnSetActive() {
  EnableSheetOk(true);
  return TRUE;
}

BOOL COperRepad::OnKillActive() {
  long long v = 0;
  if (!ReadPageNumber(GetDlgItemText(1010), 1, 16, v)) {
    Refuse(1010, Range(1, 16), N(width));
    return FALSE;
  }
  width = v;
  return TRUE;
}

// --- The sheet -------------------------------------------------------------

COpertion::COpertion(wxWindow* parent, const CRenameRule* editing)
    : CPropertySheet(RenamerText(text::kRuleSheetTitle).c_str(), parent,
                     editing && editing->kind >= 0 && editing->kind <= 5 ? UINT(editing->kind) : 0) {
  for (CPropertyPage* p : std::initializer_list<CPropertyPage*>{&m_name, &m_num, &m_case, &m_addRepl, &m_crop, &m_repad})
    AddPage(p);
  // F1 asks for the help of the page showing.
  Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) {
    CPropertyPage* page = GetActivePage();
    if (e.GetKeyCode() != WXK_F1 || !page) {
      e.Skip();
      return;
    }
    ShowRenamerHelp(page->GetTemplateId());
  });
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
  if (result == IDOK) {
    if (auto* page = dynamic_cast<CRulePage*>(GetActivePage())) page->Build(m_rule);
  }
  return result;
}

}  // namespace renamer
