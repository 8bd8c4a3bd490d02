#pragma once
// The stamp dialog: one picture of the batch at a time in the preview, the
// stamp's text, font, size, style and colours beside it. The user places a
// stamp with a click, moves it by dragging, commits it and adds more, then
// saves the picture over its file or under a new name; Previous and Next
// save a changed picture before they move on.

#include <memory>
#include <string>
#include <vector>

#include <wx/gdicmn.h>

#include "platform/uiframe/Dialog.h"
#include "stamper/StampBurn.h"
#include "stamper/StampPicture.h"
#include "stamper/StampSettings.h"

class CColorWnd;

namespace fontface {
class CFontFaceCombo;
}

namespace stamper {

using fontface::CFontFaceCombo;
class CStampPreview;

// How a stamp looks.
struct StampStyle {
  std::string text;
  std::string face;
  int size = 30;  // character height in picture pixels
  bool bold = true, italic = false, underline = false;
  bool transparent = true;
  Rgb textColor{255, 0, 0};
  Rgb backColor{255, 255, 255};
};

// The stamp's text drawn at picture size, and the text colour as drawn
// (the colour transparent pixels are compared with). The block is cut to
// `maxWidth`.
TextBlock RenderStampText(const StampStyle& style, int maxWidth, Rgb& drawnTextColor);
// The width of the text block before it is cut to a picture.
int MeasureStampWidth(const StampStyle& style);

std::string StamperText(UINT id);

class CStampDlg : public CDialog {
 public:
  // The choices are kept under `productKey` (empty: the process's default).
  CStampDlg(wxWindow* parent, std::vector<std::string> files, int mode, std::string productKey = {});
  ~CStampDlg() override;

  BOOL OnInitDialog() override;
  void OnCancel() override;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

  // 0; 1 a file of the list was empty; 2 a picture could not be read.
  int Result() const { return m_result; }
  int CurrentIndex() const { return m_index; }
  CStampPreview* Preview() const { return m_preview; }
  const StampStyle& Style() const { return m_style; }

  // The buttons' work, also for tests.
  void AddStamp();
  void RemoveStamp();
  bool SaveCurrent();
  void Step(int delta);
  // Places the stamp at picture pixel (x, y), as a click in the preview does.
  bool PlaceStamp(int x, int y);
  // A new character height from the preview (a resized box, a text too
  // wide for the picture): into the size box, then applied.
  void TakeSize(int size);
  // The stamp's box in the preview's window (empty without a stamp).
  wxRect StampBoxOnScreen() const;
  wxWindow* PreviewWindow() const;
  // The preview's zoom: shown width over the picture's width.
  double PreviewZoom() const;

 private:
  void MakeToolbar();
  bool LoadCurrent();
  void Apply();
  void UpdateButtons();
  bool WritePicture(const std::string& path);
  bool Commit();
  // Burning the placed stamp in would change a pixel of the picture.
  bool StampChangesPicture() const;
  void SaveAs();
  void AppendToText(const std::string& text);

  std::vector<std::string> m_files;
  int m_mode;
  int m_index = 0;
  int m_result = 0;
  bool m_modified = false;
  bool m_filled = false;
  StampSettings m_settings;
  StampStyle m_style;
  CStampPicture m_picture;
  CStampPreview* m_preview = nullptr;
  CColorWnd* m_textWell = nullptr;
  CColorWnd* m_backWell = nullptr;
  CFontFaceCombo* m_faces = nullptr;
};

}  // namespace stamper
