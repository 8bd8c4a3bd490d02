#pragma once
// The stamp dialog's font list: a read-only drop-down of the installed font
// faces; the open list shows a sample of every face beside its name, so the
// user sees the stamp's look before choosing.

#include <wx/odcombo.h>

namespace stamper {

class CFontFaceCombo : public wxOwnerDrawnComboBox {
 public:
  // Takes the place, number and tab position of control `id` of `dialog`;
  // null when there is no such control.
  static CFontFaceCombo* ReplaceDlgItem(wxWindow* dialog, int id);

  // Emptied, then the installed faces in alphabetical order.
  void FillFaces();
  // Selects `face`, else `fallback`, else the first entry.
  void SelectFace(const wxString& face, const wxString& fallback);

 protected:
  void OnDrawItem(wxDC& dc, const wxRect& rect, int item, int flags) const override;
  wxCoord OnMeasureItem(size_t item) const override;
  wxCoord OnMeasureItemWidth(size_t item) const override;
};

}  // namespace stamper
