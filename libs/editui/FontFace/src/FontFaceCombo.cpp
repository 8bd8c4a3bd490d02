#include "fontface/FontFaceCombo.h"

#include <wx/dc.h>
#include <wx/dcmemory.h>
#include <wx/fontenum.h>
#include <wx/settings.h>
#include <wx/sizer.h>

#include <algorithm>

namespace fontface {

CFontFaceCombo* CFontFaceCombo::ReplaceDlgItem(wxWindow* dialog, int id, bool editable) {
  wxWindow* old = dialog ? dialog->FindWindow(id) : nullptr;
  if (!old) return nullptr;
  wxWindow* owner = old->GetParent();
  auto* combo = new CFontFaceCombo;
  combo->Create(owner, id, wxEmptyString, old->GetPosition(), old->GetSize(), 0, nullptr, editable ? 0 : wxCB_READONLY);
  combo->SetMinSize(old->GetBestSize());
  combo->MoveAfterInTabOrder(old);
  if (wxSizer* sizer = old->GetContainingSizer()) sizer->Replace(old, combo);
  old->Destroy();
  owner->Layout();
  // The combo places its text box on a size event; one made at its final
  // size gets none, and GTK would then draw the box 10 px wide.
  combo->SendSizeEvent();
  return combo;
}

void CFontFaceCombo::FillFaces() {
  Clear();
  wxArrayString names = wxFontEnumerator::GetFacenames();
  names.Sort();
  // Faces whose names begin with '@' are the vertical variants of others.
  for (const wxString& name : names)
    if (!name.empty() && name[0] != '@') Append(name);
}

void CFontFaceCombo::SelectFace(const wxString& face, const wxString& fallback) {
  int at = face.empty() ? wxNOT_FOUND : FindString(face);
  if (at == wxNOT_FOUND && !fallback.empty()) at = FindString(fallback);
  if (at == wxNOT_FOUND && GetCount() > 0) at = 0;
  SetSelection(at);
}

void CFontFaceCombo::OnDrawItem(wxDC& dc, const wxRect& rect, int item, int flags) const {
  if (item == wxNOT_FOUND) return;
  const wxString face = GetString(unsigned(item));
  const wxFont plain = GetFont();
  dc.SetFont(plain);
  dc.DrawText(face, rect.x + 3, rect.y + (rect.height - dc.GetCharHeight()) / 2);
  // In the open list a sample in the face itself follows the name, which
  // stays in the dialog's letters so that symbol faces can be read too.
  if (flags & wxODCB_PAINTING_CONTROL) return;
  wxFont own(plain.GetPointSize() + 2, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, face);
  if (!own.IsOk()) return;
  dc.SetFont(own);
  const wxString& sample = sample_;
  const wxSize extent = dc.GetTextExtent(sample);
  const wxCoord nameEnd = rect.x + 3 + [&] {
    wxCoord w = 0, h = 0;
    dc.GetTextExtent(face, &w, &h, nullptr, nullptr, &plain);
    return w;
  }();
  const wxCoord x = std::max(nameEnd + 12, rect.GetRight() - 3 - extent.x);
  dc.DrawText(sample, x, rect.y + (rect.height - extent.y) / 2);
}

void CFontFaceCombo::SetSampleText(const wxString& sample) {
  sample_ = sample.empty() ? wxString("AaBbYyZz") : sample;
  if (IsPopupShown()) GetVListBoxComboPopup()->Refresh();
}

wxBitmap FaceSampleBitmap(const wxString& face, const wxString& sample, const wxSize& size, int pixelHeight) {
  wxBitmap bitmap(size);
  wxMemoryDC dc(bitmap);
  dc.SetBackground(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_MENU)));
  dc.Clear();
  wxFont own(wxFontInfo(wxSize(0, pixelHeight)).FaceName(face));
  if (own.IsOk()) dc.SetFont(own);
  dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_MENUTEXT));
  dc.SetClippingRegion(0, 0, size.x, size.y);
  const wxSize extent = dc.GetTextExtent(sample);
  dc.DrawText(sample, 2, (size.y - extent.y) / 2);
  dc.SelectObject(wxNullBitmap);
  return bitmap;
}

wxCoord CFontFaceCombo::OnMeasureItem(size_t) const { return GetCharHeight() + 10; }

wxCoord CFontFaceCombo::OnMeasureItemWidth(size_t) const { return GetCharWidth() * 40; }

}  // namespace fontface
