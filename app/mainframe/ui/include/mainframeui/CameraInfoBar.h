#pragma once
// The shot-information bar: a small floating window with how the current
// picture was taken (camera, date and time, exposure values, the focal
// length on a slider between the lens's shortest and longest), the copy of
// that text to the clipboard, and its place kept between runs.

#include <functional>
#include <string>

#include <wx/frame.h>

class wxSlider;
class wxStaticText;
class wxButton;

class CvmbCameraPropertyDB : public wxFrame {
 public:
  // The window and its controls are built in code: no resource table names them.
  static constexpr UINT kTemplate = 211;
  static constexpr UINT kCaption = 25131;
  static constexpr UINT kIsoUnit = 22026;
  static constexpr UINT kFocalText = 28253;

  explicit CvmbCameraPropertyDB(wxWindow* parentFrame);
  ~CvmbCameraPropertyDB() override;

  // Fills the fields for a file, or clears them for an empty path.
  void Fill(const std::string& path);
  // The text copy of the ten fields; false while there is no EXIF data.
  bool CopyToClipboard();
  std::string FieldText(UINT id) const;
  bool HasExif() const { return m_hasExif; }
  const std::string& Path() const { return m_path; }
  // Shows the bar, bringing it back to the desktop's middle when it is
  // mostly off the desktop.
  void ShowBar(bool show);
  // Opens the EXIF editor for the shown file (button 581, enabled for the
  // extensions that can carry EXIF data).
  std::function<void(const std::string& path)> m_onEditExif;
  // The preference Factor for the 35 mm focal length (0: the library's own).
  int m_factor = 0;

 private:
  void Clear();
  void SetField(UINT id, const std::string& text);
  bool FillFromRaw(const std::string& path);
  bool m_hasExif = false;
  std::string m_path;
  wxSlider* m_slider = nullptr;
  wxButton* m_copy = nullptr;
  wxButton* m_edit = nullptr;
};
