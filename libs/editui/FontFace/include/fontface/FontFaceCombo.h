#pragma once
// The font face list of the tool dialogs: a drop-down of the installed font
// faces; the open list shows a sample of every face, drawn in that face,
// beside its name, so the user sees the text's look before choosing. The
// same sample drawn as a picture serves menus of faces.

#include <wx/bitmap.h>
#include <wx/odcombo.h>

namespace fontface {

class CFontFaceCombo : public wxOwnerDrawnComboBox {
 public:
  // Takes the place, number and tab position of control `id` of `dialog`;
  // null when there is no such control. `editable`: a face may be typed.
  static CFontFaceCombo* ReplaceDlgItem(wxWindow* dialog, int id, bool editable = false);

  // Emptied, then the installed faces in alphabetical order.
  void FillFaces();
  // Selects `face`, else `fallback`, else the first entry.
  void SelectFace(const wxString& face, const wxString& fallback);
  // The text each face shows in the open list.
  void SetSampleText(const wxString& sample);
  const wxString& GetSampleText() const { return sample_; }

 protected:
  void OnDrawItem(wxDC& dc, const wxRect& rect, int item, int flags) const override;
  wxCoord OnMeasureItem(size_t item) const override;
  wxCoord OnMeasureItemWidth(size_t item) const override;

 private:
  wxString sample_ = "AaBbYyZz";
};

// `sample` in `face` at `pixelHeight`, on the menu's colours, in a picture of
// `size` (cut where it is longer).
wxBitmap FaceSampleBitmap(const wxString& face, const wxString& sample, const wxSize& size, int pixelHeight);

}  // namespace fontface
