#pragma once
// The media layout's title bar across the top of the window (in place of
// the caption), and the logo button at the right end of the toolbars that
// opens the product's web page.

#include <string>

#include <wx/bitmap.h>
#include <wx/control.h>
#include <wx/panel.h>
#include "res/Vmb_Res.h"

class CMediaTitleBar : public wxPanel {
 public:
  // The window and its controls are built in code: no resource table names them.
  static constexpr UINT kTemplate = 22;
  static constexpr UINT kPicture = 111;
  static constexpr UINT kText = res::Vmb_Res::text::DigitalMedia;
  static constexpr int kHeight = 48;
  explicit CMediaTitleBar(wxWindow* parent);

 private:
  void OnPaint(wxPaintEvent&);
  wxBitmap m_picture;
};

class CLogoButton : public wxControl {
 public:
  // Reads [LOGO] "TIP" and "URL" from the product data file.
  explicit CLogoButton(wxWindow* parent);
  // A BMP picture: the two names "LOGO_BIG.BMP" and "LOGO_SMALL.BMP" lie in
  // the program data folder, any other name is a path. A file that is not a
  // whole BMP leaves the picture as it was.
  bool LoadLogoPicture(const std::string& name);
  // Opens the link with the desktop's browser (web addresses only).
  bool OpenLink() const;
  const std::string& Link() const { return m_link; }
  void SetLink(const std::string& link) { m_link = link; }
  const wxBitmap& Picture() const { return m_picture; }

 private:
  void OnPaint(wxPaintEvent&);
  wxBitmap m_picture;
  std::string m_link;
  std::string m_tip;
};
