#pragma once
// The album's font dialog (template 4007): face list 6000, style list 6002,
// size list 6003, colour well 6004 and the sample 10060. It opens on an HTML
// font size and hands one back; Cancel leaves the values it was made with.
#include <wx/window.h>

#include <cstdint>
#include <string>

#include "albumgen/FontPick.h"
#include "platform/uiframe/Dialog.h"
#include "res/Albumgen_Res.h"

namespace albumgen {

class CColorWnd;

// The sample text "AaBbYyGgLl" in the chosen font and colour, centred when
// it fits.
class CFontPreview : public wxWindow {
 public:
  CFontPreview(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size);
  using wxWindow::SetFont;
  void SetFont(const std::string& face, int weight, bool italic, int points, uint32_t color, bool redraw);

 private:
  void OnPaint();

  std::string face_;
  int weight_ = 400;
  bool italic_ = false;
  int points_ = 12;
  uint32_t color_ = 0;
};

class CFontPickDlg : public CDialog {
 public:
  static constexpr UINT kTemplate = res::Albumgen_Res::dialog::FontPickDialog;
  enum : int {
    kFaces = res::Albumgen_Res::FontPickDialog::Faces,
    kStyles = res::Albumgen_Res::FontPickDialog::Styles,
    kSizes = res::Albumgen_Res::FontPickDialog::Sizes,
    kColor = res::Albumgen_Res::FontPickDialog::Color,
    kSample = res::Albumgen_Res::FontPickDialog::Sample,
  };

  CFontPickDlg(const std::string& face, bool bold, bool italic, int htmlSize, uint32_t color,
               wxWindow* owner, HINSTANCE resources);

  BOOL OnInitDialog() override;
  void OnOK() override;

  // The values after the dialog closed, whatever it answered. 1.
  int GetResult(std::string& face, bool& bold, bool& italic, int& htmlSize, uint32_t& color) const;

 private:
  bool GetChoice(FontPick::Choice& out) const;
  void UpdateSample();

  FontPick pick_;
  HINSTANCE resources_;
  CColorWnd* well_ = nullptr;
  CFontPreview* sample_ = nullptr;
};

}  // namespace albumgen
