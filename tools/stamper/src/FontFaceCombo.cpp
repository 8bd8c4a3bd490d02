/*
 * Puts an owner-drawn font list in the place of a dialog control, fills it with the installed
 * faces and paints the rows of the open list in their own faces. ReplaceDlgItem makes the control;
 * FillFaces has to run before SelectFace, because the selection is looked up among the filled
 * entries. The drawing code reads a row's name back from the list and uses it both as text and as
 * font face.
 */
#include "stamper/FontFaceCombo.h"

#include <wx/dc.h>
#include <wx/fontenum.h>
#include <wx/settings.h>
#include <wx/sizer.h>

namespace stamper {

CFontFaceCombo* CFontFaceCombo::ReplaceDlgItem(wxWindow* dialog, int id) {
  wxWindow* old = dialog ? dialog->FindWindow(id) : nullptr;
  if (!old) return nullptr;
  wxWindow* owner = old->GetParent();
  auto* combo = new CFontFaceCombo;
  combo->Create(owner, id, wxEmptyString, old->GetPosition(), old->GetSize(), 0, nullptr, wxCB_READONLY);
  combo->SetMinSize(old->GetBestSize());
  // Tab position and sizer slot are taken from the old control, so both steps must come before it
  // is destroyed.
  combo->MoveAfterInTabOrder(old);
  if (wxSizer* sizer = old->GetContainingSizer()) sizer->Replace(old, combo);
  old->Destroy();
  owner->Layout();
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
  // With an empty list `at` stays wxNOT_FOUND, which clears the selection.
  if (at == wxNOT_FOUND && GetCount() > 0) at = 0;
  SetSelection(at);
}

void CFontFaceCombo::OnDrawItem(wxDC& dc, const wxRect& rect, int item, int flags) const {
  if (item == wxNOT_FOUND) return;
  const wxString face = GetString(unsigned(item));
  wxFont font = GetFont();
  // The list shows each face in itself; the closed field keeps the
  // dialog's font so the name always reads.
  if (!(flags & wxODCB_PAINTING_CONTROL)) {
    wxFont own(font.GetPointSize() + 2, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, face);
    if (own.IsOk()) font = own;
  }
  dc.SetFont(font);
  // Centres by the height of the font just set, so SetFont must come first.
  const wxCoord y = rect.y + (rect.height - dc.GetCharHeight()) / 2;
  dc.DrawText(face, rect.x + 3, y);
}

wxCoord CFontFaceCombo::OnMeasureItem(size_t) const { return GetCharHeight() + 10; }

}  // namespace stamper
