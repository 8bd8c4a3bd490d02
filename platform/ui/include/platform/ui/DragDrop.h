#pragma once
// Dragging and dropping file lists. User-interface thread only.

#include <functional>
#include <string>
#include <vector>

#include <wx/dnd.h>
#include <wx/window.h>

#include "platform/WinTypes.h"

namespace platform::ui {

// Gets the dropped files and the drop point in the window's client
// coordinates; answers whether it took them.
using FileDropHandler = std::function<bool(const std::vector<std::string>& files, POINT point)>;

class FileDropTarget : public wxFileDropTarget {
 public:
  explicit FileDropTarget(FileDropHandler handler) : handler_(std::move(handler)) {}
  bool OnDropFiles(wxCoord x, wxCoord y, const wxArrayString& files) override;

 private:
  FileDropHandler handler_;
};

// Lets the window accept dropped files (a null handler stops that).
void DragAcceptFiles(wxWindow* window, FileDropHandler handler);

enum class DropEffect { None, Copy, Move };

// Starts dragging the files from `source`; answers what the drop did.
DropEffect DoDragFiles(wxWindow* source, const std::vector<std::string>& paths,
                       bool allowMove = true);

}  // namespace platform::ui
