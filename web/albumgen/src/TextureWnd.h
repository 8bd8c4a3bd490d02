#pragma once
// The texture box of the album's background page: a small framed preview of
// a background picture (the built-in texture when there is none, or when it
// cannot be read). A click chooses another picture, a JPEG or a GIF; the box
// then tells its parent with a command event of its own id, whatever came of
// the choice.
#include <wx/bitmap.h>
#include <wx/window.h>

#include <functional>
#include <string>

#include "platform/WinTypes.h"

namespace albumgen {

class CTextureWnd : public wxWindow {
 public:
  // `message` shows a text of the resource library with one argument.
  CTextureWnd(wxWindow* parent, int id, HINSTANCE resources,
              std::function<void(unsigned id, const std::string& arg)> message);

  void SetPath(const std::string& path, bool redraw);
  const std::string& Path() const { return path_; }
  // The picture the box shows (for tests): decoded from the path, else the
  // built-in texture.
  const wxBitmap& Shown();
  bool ShowsBuiltIn() const { return builtIn_; }

  // Chooses a picture as a click does.
  void Choose();

 private:
  void OnPaint();

  HINSTANCE resources_;
  std::function<void(unsigned, const std::string&)> message_;
  std::string path_;
  std::string shownPath_ = "\x01";  // what `shown_` was made from
  wxBitmap shown_;
  bool builtIn_ = false;
};

}  // namespace albumgen
