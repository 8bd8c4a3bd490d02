/*
 * Edits the shooting data and the thumbnail choice of several files on two pages. ShowFile loads
 * the object at m_nIndex into the pages; KeepValues writes the pages back to that object and
 * refuses values that do not pass. Any move to another file, and OK, must go through KeepValues
 * first, since ShowFile overwrites the controls. Edits gather in the objects of m_mgr until OnOK
 * calls fnSaveAll. m_shown holds the page as it was loaded, for comparison when the values are
 * kept.
 */
#include "metadataui/ExifEditDlg.h"

#include <algorithm>
#include <cstdlib>
#include <span>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/datectrl.h>
#include <wx/dcclient.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timectrl.h>

#include "appcore/MessageBoxes.h"
#include "metadata/ExifEditModel.h"
#include "platform/ByteOrder.h"
#include "platform/ResourceLibrary.h"
#include "platform/ui/DibImage.h"
#include "res/Vmb_Res.h"

using namespace metadata;

namespace {

constexpr int kFileLine = res::Vmb_Res::ExifEditDialog::FileLine;
constexpr int kFirstFile = res::Vmb_Res::ExifEditDialog::FirstFile, kPrevious = res::Vmb_Res::ExifEditDialog::Previous,
              kNext = res::Vmb_Res::ExifEditDialog::Next, kLastFile = res::Vmb_Res::ExifEditDialog::LastFile;
constexpr int kInfoPage = res::Vmb_Res::ExifEditDialog::InfoPage, kThumbPage = res::Vmb_Res::ExifEditDialog::ThumbPage;
// Shooting data page.
constexpr int kHasExposure = res::Vmb_Res::ExifEditDialog::Exposure,
              kHasFNumber = res::Vmb_Res::ExifEditDialog::FNumber, kHasFlash = res::Vmb_Res::ExifEditDialog::Flash,
              kHasBias = res::Vmb_Res::ExifEditDialog::Bias, kHasDate = res::Vmb_Res::ExifEditDialog::Date,
              kHasTime = res::Vmb_Res::ExifEditDialog::Time, kHasIso = res::Vmb_Res::ExifEditDialog::Iso,
              kHasMetering = res::Vmb_Res::ExifEditDialog::Metering, kHasLight = res::Vmb_Res::ExifEditDialog::Light;
constexpr int kFlashOn = res::Vmb_Res::ExifEditDialog::FlashOn;
constexpr int kExposure = res::Vmb_Res::ExifEditDialog::Edit541, kFNumber = res::Vmb_Res::ExifEditDialog::Edit542,
              kBias = res::Vmb_Res::ExifEditDialog::Edit543, kIso = res::Vmb_Res::ExifEditDialog::Edit544;
constexpr int kMetering = res::Vmb_Res::ExifEditDialog::Choice671, kLight = res::Vmb_Res::ExifEditDialog::Choice672;
constexpr int kDate = res::Vmb_Res::ExifEditDialog::DateValue, kTime = res::Vmb_Res::ExifEditDialog::TimeValue;
constexpr int kInfoCheckAll = res::Vmb_Res::ExifEditDialog::InfoCheckAll,
              kInfoClearAll = res::Vmb_Res::ExifEditDialog::InfoClearAll,
              kRevert = res::Vmb_Res::ExifEditDialog::Revert;
// Thumbnail page.
constexpr int kStoredFrame = res::Vmb_Res::ExifEditDialog::StoredFrame,
              kNewFrame = res::Vmb_Res::ExifEditDialog::NewFrame, kRenew = res::Vmb_Res::ExifEditDialog::Renew;
constexpr UINT kMsgCancelEdit = res::Vmb_Res::text::CancelEdit;
constexpr UINT kMsgNumberRange = res::Vmb_Res::text::NumberRange;

// Gives null for a null window as well as for one of another class, so the helpers below quietly
// skip a missing control.
template <class T>
T* As(wxWindow* w) {
  return dynamic_cast<T*>(w);
}

void SetCheck(wxWindow* w, bool on) {
  if (auto* c = As<wxCheckBox>(w)) c->SetValue(on);
}
bool Checked(wxWindow* w) {
  auto* c = As<wxCheckBox>(w);
  return c && c->GetValue();
}
void SetText(wxWindow* w, const std::string& text) {
  if (auto* t = As<wxTextCtrl>(w)) t->ChangeValue(wxString::FromUTF8(text));
}
std::string Text(wxWindow* w) {
  auto* t = As<wxTextCtrl>(w);
  return t ? t->GetValue().utf8_string() : std::string();
}

// SYSTEMTIME counts months from 1 and wxDateTime from 0, so 3 becomes 2, March.
wxDateTime ToWx(const SYSTEMTIME& t) {
  return wxDateTime(t.wDay, static_cast<wxDateTime::Month>(t.wMonth - 1), t.wYear, t.wHour, t.wMinute, t.wSecond);
}

SYSTEMTIME Now() {
  const wxDateTime n = wxDateTime::Now();
  SYSTEMTIME t{};
  t.wYear = static_cast<WORD>(n.GetYear());
  t.wMonth = static_cast<WORD>(n.GetMonth() + 1);
  t.wDay = static_cast<WORD>(n.GetDay());
  t.wHour = static_cast<WORD>(n.GetHour());
  t.wMinute = static_cast<WORD>(n.GetMinute());
  t.wSecond = static_cast<WORD>(n.GetSecond());
  return t;
}

// The byte size of a packed DIB from its header.
size_t DibSize(const void* dib) {
  const auto* p = static_cast<const uint8_t*>(dib);
  const int32_t w = static_cast<int32_t>(platform::LoadLE32(p + 4));
  const int32_t h = static_cast<int32_t>(platform::LoadLE32(p + 8));
  const uint16_t bits = platform::LoadLE16(p + 14);
  // Rows are padded to 4 bytes: 160 pixels of 24 bits are 3840 bits, (3840 + 31) / 32 = 120 words,
  // so 480 bytes.
  const size_t stride = ((static_cast<size_t>(std::abs(w)) * bits + 31) / 32) * 4;
  // The header counts as 40 bytes. The height may be negative in a top-down DIB, hence the
  // absolute value; 120 rows of 480 bytes give 57640 in all.
  return 40 + stride * static_cast<size_t>(std::abs(h));
}

// Rows are added in table order, because ReadInfoPage uses the selected row as an index into the
// same table. An empty resource string falls back to the entry's own text.
void FillChoice(wxWindow* w, std::span<const ExifChoice> list) {
  auto* c = As<wxChoice>(w);
  if (!c) return;
  c->Clear();
  for (const ExifChoice& e : list) {
    std::string text = platform::LoadResourceString(AfxGetResourceHandle(), e.textId);
    c->Append(wxString::FromUTF8(text.empty() ? e.text : text));
  }
}

}  // namespace

// The dialog owns the thumbnails it gets from the object and gives them back with free.
void CExifEditDlg::Dib::operator()(void* p) const { std::free(p); }

CExifEditDlg::CExifEditDlg(wxWindow* parent)
    : CDialog(res::Vmb_Res::dialog::ExifEditDialog, parent), m_shown(std::make_unique<ShootingData>()) {
  // The handlers pass plain index arithmetic; GoTo turns away -1 and anything past the end.
  OnControl(kFirstFile, BN_CLICKED, [this] { GoTo(0); });
  OnControl(kPrevious, BN_CLICKED, [this] { GoTo(m_nIndex - 1); });
  OnControl(kNext, BN_CLICKED, [this] { GoTo(m_nIndex + 1); });
  OnControl(kLastFile, BN_CLICKED, [this] { GoTo(m_mgr.GetCount() - 1); });
}

CExifEditDlg::~CExifEditDlg() = default;

// Only remembers the index; OnInitDialog brings it into range.
INT_PTR CExifEditDlg::DoModal(int startIndex) {
  m_nIndex = startIndex;
  return CDialog::DoModal();
}

// Searches within the page and gives null when the page or the control is missing.
wxWindow* CExifEditDlg::InfoItem(int id) const { return m_info ? m_info->FindWindow(id) : nullptr; }
wxWindow* CExifEditDlg::ThumbItem(int id) const { return m_thumb ? m_thumb->FindWindow(id) : nullptr; }

BOOL CExifEditDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // The pages have to be found before the first InfoItem or ThumbItem call, which would otherwise
  // return null.
  m_info = As<wxPanel>(FindWindow(kInfoPage));
  m_thumb = As<wxPanel>(FindWindow(kThumbPage));
  FillChoice(InfoItem(kMetering), MeteringModeChoices());
  FillChoice(InfoItem(kLight), LightSourceChoices());
  if (auto* date = As<wxDatePickerCtrl>(InfoItem(kDate)))
    date->SetRange(wxDateTime(1, wxDateTime::Jan, 1980), wxDateTime(31, wxDateTime::Dec, 2037, 23, 59, 59));
  if (auto* b = InfoItem(kInfoCheckAll))
    b->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
      // Walks the ids by number, so the nine "has" check boxes must keep consecutive ids from
      // kHasExposure to kHasLight. SetCheck passes over an id that is no check box.
      for (int id = kHasExposure; id <= kHasLight; ++id) SetCheck(InfoItem(id), true);
    });
  if (auto* b = InfoItem(kInfoClearAll))
    b->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
      for (int id = kHasExposure; id <= kHasLight; ++id) SetCheck(InfoItem(id), false);
    });
  if (auto* b = InfoItem(kRevert))
    b->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
      // The page is filled again only if the object could reload its file; otherwise the user's
      // entries stay.
      if (Current() && Current()->fnReLoadFile()) LoadInfoPage();
    });
  for (int id : {kStoredFrame, kNewFrame}) {
    if (wxWindow* frame = ThumbItem(id))
      frame->Bind(wxEVT_PAINT, [this, frame, id](wxPaintEvent&) {
        // The pointer is read at paint time, so the frame follows the thumbnails that ShowFile
        // puts in.
        PaintThumb(frame, id == kStoredFrame ? m_orgThumb.get() : m_newThumb.get());
      });
  }
  // A start index of 9 with 5 files becomes 4. With no files the upper bound is held at 0, since
  // clamp needs its bounds in order.
  m_nIndex = std::clamp(m_nIndex, 0, std::max(0, m_mgr.GetCount() - 1));
  ShowFile(m_nIndex);
  return TRUE;
}

// Makes the index current and loads both pages without keeping what they showed before; GoTo does
// that first. With no object, the buttons are still set but the pages stay as they are.
void CExifEditDlg::ShowFile(int index) {
  m_nIndex = index;
  const int last = m_mgr.GetCount() - 1;
  EnableDlgItem(kFirstFile, index > 0);
  EnableDlgItem(kPrevious, index > 0);
  EnableDlgItem(kNext, index < last);
  EnableDlgItem(kLastFile, index < last);
  CVmbExifObj* obj = Current();
  if (!obj) return;
  SetDlgItemText(kFileLine, ShortenPathForDisplay(obj->fnGetFileName()).c_str());
  LoadInfoPage();

  // Each reset frees the thumbnail of the file shown before.
  m_orgThumb.reset(obj->fnGetOrgThumbnailAsDIB());
  m_newThumb.reset(obj->fnGetNewThumbnailAsDIB());
  if (wxWindow* renew = ThumbItem(kRenew)) {
    // Renewing needs a new thumbnail. KeepValues looks at the enabled state, so a disabled box
    // leaves the object's flag alone.
    renew->Enable(m_newThumb != nullptr);
    SetCheck(renew, m_newThumb && obj->m_bRenewThumbnail);
  }
  if (m_thumb) m_thumb->Refresh();
}

// Fills the page from the current object, then reads it back into m_shown rather than copying d.
// The baseline thus passes through the same controls and conversions as a later ReadInfoPage, and
// an untouched field compares equal.
void CExifEditDlg::LoadInfoPage() {
  CVmbExifObj* obj = Current();
  if (!obj) return;
  const ShootingData d = LoadShootingData(*obj, Now());
  SetCheck(InfoItem(kHasExposure), d.hasExposure);
  SetCheck(InfoItem(kHasFNumber), d.hasFNumber);
  SetCheck(InfoItem(kHasBias), d.hasBias);
  SetCheck(InfoItem(kHasFlash), d.hasFlash);
  SetCheck(InfoItem(kHasDate), d.hasDate);
  SetCheck(InfoItem(kHasTime), d.hasTime);
  SetCheck(InfoItem(kHasIso), d.hasIso);
  SetCheck(InfoItem(kHasMetering), d.hasMetering);
  SetCheck(InfoItem(kHasLight), d.hasLight);
  SetText(InfoItem(kExposure), d.exposureText);
  SetText(InfoItem(kFNumber), d.fNumberText);
  SetText(InfoItem(kBias), d.biasText);
  SetCheck(InfoItem(kFlashOn), d.flashOn);
  SetText(InfoItem(kIso), std::to_string(d.iso));
  if (auto* date = As<wxDatePickerCtrl>(InfoItem(kDate))) date->SetValue(ToWx(d.date));
  if (auto* time = As<wxTimePickerCtrl>(InfoItem(kTime))) time->SetValue(ToWx(d.time));
  if (auto* c = As<wxChoice>(InfoItem(kMetering))) c->SetSelection(ChoiceIndex(MeteringModeChoices(), d.metering));
  if (auto* c = As<wxChoice>(InfoItem(kLight))) c->SetSelection(ChoiceIndex(LightSourceChoices(), d.light));
  // What the page shows now: values the user leaves as they are keep the
  // file's own numbers.
  *m_shown = ReadInfoPage();
}

// Takes the page as it stands; a missing control reads as unchecked or empty. Judging the values
// is left to KeepShootingData.
ShootingData CExifEditDlg::ReadInfoPage() const {
  ShootingData d;
  d.hasExposure = Checked(InfoItem(kHasExposure));
  d.hasFNumber = Checked(InfoItem(kHasFNumber));
  d.hasBias = Checked(InfoItem(kHasBias));
  d.hasFlash = Checked(InfoItem(kHasFlash));
  d.hasDate = Checked(InfoItem(kHasDate));
  d.hasTime = Checked(InfoItem(kHasTime));
  d.hasIso = Checked(InfoItem(kHasIso));
  d.hasMetering = Checked(InfoItem(kHasMetering));
  d.hasLight = Checked(InfoItem(kHasLight));
  d.exposureText = Text(InfoItem(kExposure));
  d.fNumberText = Text(InfoItem(kFNumber));
  d.biasText = Text(InfoItem(kBias));
  d.flashOn = Checked(InfoItem(kFlashOn));
  const std::string iso = Text(InfoItem(kIso));
  // Empty text, a non-digit or more than 6 digits gives 0, while "400" gives 400. The length limit
  // also keeps std::stoi within int, so it cannot throw.
  d.iso = iso.empty() || iso.find_first_not_of("0123456789") != std::string::npos || iso.size() > 6 ? 0 : std::stoi(iso);
  auto* date = As<wxDatePickerCtrl>(InfoItem(kDate));
  auto* time = As<wxTimePickerCtrl>(InfoItem(kTime));
  if (date && time && date->GetValue().IsValid() && time->GetValue().IsValid()) {
    const wxDateTime dv = date->GetValue(), tv = time->GetValue();
    d.date.wYear = static_cast<WORD>(dv.GetYear());
    // Undoes the month shift of ToWx: January is 0 in wxDateTime and 1 in SYSTEMTIME.
    d.date.wMonth = static_cast<WORD>(dv.GetMonth() + 1);
    d.date.wDay = static_cast<WORD>(dv.GetDay());
    d.time.wHour = static_cast<WORD>(tv.GetHour());
    d.time.wMinute = static_cast<WORD>(tv.GetMinute());
    d.time.wSecond = static_cast<WORD>(tv.GetSecond());
  } else {
    d.hasDate = false;
  }
  // The selection is -1 when nothing is chosen; the field then keeps its initial value instead of
  // indexing the table.
  if (auto* c = As<wxChoice>(InfoItem(kMetering)); c && c->GetSelection() >= 0)
    d.metering = MeteringModeChoices()[static_cast<size_t>(c->GetSelection())].value;
  if (auto* c = As<wxChoice>(InfoItem(kLight)); c && c->GetSelection() >= 0)
    d.light = LightSourceChoices()[static_cast<size_t>(c->GetSelection())].value;
  return d;
}

// Returns false when a value is refused, with the focus on the field at fault, so the caller stays
// on this file. Only the ISO case also shows a message, with the allowed range. With no current
// object there is nothing to keep, and the result is true.
bool CExifEditDlg::KeepValues() {
  CVmbExifObj* obj = Current();
  if (!obj) return true;
  switch (KeepShootingData(ReadInfoPage(), *obj, m_shown.get())) {
    case ShootingDataError::ExposureTime: InfoItem(kExposure)->SetFocus(); return false;
    case ShootingDataError::FNumber: InfoItem(kFNumber)->SetFocus(); return false;
    case ShootingDataError::Iso:
      appcore::FormatMessageBox(GetSafeHwnd(), kMsgNumberRange, MB_OK | MB_ICONEXCLAMATION,
                                std::to_string(kIsoMin).c_str(), std::to_string(kIsoMax).c_str());
      InfoItem(kIso)->SetFocus();
      return false;
    case ShootingDataError::None: break;
  }
  // Reached only after the shooting data were accepted, so a refused page does not change the
  // thumbnail flag.
  if (wxWindow* renew = ThumbItem(kRenew); renew && renew->IsEnabled()) obj->m_bRenewThumbnail = Checked(renew);
  return true;
}

void CExifEditDlg::GoTo(int index) {
  // The range is tested first, so a move that leads nowhere does not write the page to the object.
  // A refused value keeps the current file on screen.
  if (index < 0 || index >= m_mgr.GetCount() || !KeepValues()) return;
  ShowFile(index);
}

void CExifEditDlg::OnOK() {
  // Keeping the current page is enough here: files visited earlier were kept by GoTo when they
  // were left.
  if (!KeepValues()) return;
  m_mgr.fnSaveAll();
  EndDialog(IDOK);
}

void CExifEditDlg::OnCancel() {
  // Any answer but yes leaves the dialog open. After a yes, fnSaveAll is not called, although GoTo
  // may already have put values into the objects.
  if (appcore::MessageBoxByIdEx(GetSafeHwnd(), kMsgCancelEdit, MB_YESNO | MB_ICONQUESTION, appcore::kMbNumber1,
                                appcore::kMbNumber2, 0, FALSE) == IDYES)
    EndDialog(IDCANCEL);
}

// Draws the thumbnail as large as the frame allows, centred and in proportion, or a red cross when
// there is none or it cannot be drawn.
void CExifEditDlg::PaintThumb(wxWindow* frame, void* dib) {
  wxPaintDC dc(frame);
  const wxSize area = frame->GetClientSize();
  if (dib) {
    const auto* p = static_cast<const uint8_t*>(dib);
    const int w = std::abs(static_cast<int32_t>(platform::LoadLE32(p + 4)));
    const int h = std::abs(static_cast<int32_t>(platform::LoadLE32(p + 8)));
    if (w > 0 && h > 0) {
      // The smaller ratio fits both sides, and it also enlarges: 160x120 in a 200x200 frame gives
      // min(1.25, 1.67) = 1.25, so 200x150 placed at (0, 25).
      const double scale = std::min(static_cast<double>(area.x) / w, static_cast<double>(area.y) / h);
      const int dw = std::max(1, static_cast<int>(w * scale)), dh = std::max(1, static_cast<int>(h * scale));
      const wxRect dest((area.x - dw) / 2, (area.y - dh) / 2, dw, dh);
      // A failed draw falls through to the cross.
      if (platform::ui::DrawDib(dc, dest, std::span<const uint8_t>(p, DibSize(dib)))) return;
    }
  }
  // No thumbnail: a red cross.
  const int pen = std::max(1, std::min(area.x, area.y) / 10);
  const int inset = pen + 4;
  dc.SetPen(wxPen(*wxRED, pen));
  dc.DrawLine(inset, inset, area.x - inset, area.y - inset);
  dc.DrawLine(area.x - inset, inset, inset, area.y - inset);
}
