/*
 * Passes files dropped on a window to a handler as UTF-8 paths, and starts drags of files out of a
 * window, reporting the outcome as a DropEffect.
 */
#include "platform/ui/DragDrop.h"

namespace platform::ui {

bool FileDropTarget::OnDropFiles(wxCoord x, wxCoord y, const wxArrayString& files) {
  if (!handler_) return false;
  std::vector<std::string> paths;
  paths.reserve(files.size());
  for (const wxString& f : files) paths.push_back(f.utf8_string());
  return handler_(paths, POINT{static_cast<LONG>(x), static_cast<LONG>(y)});
}

// An empty handler takes the window's drop target away.
void DragAcceptFiles(wxWindow* window, FileDropHandler handler) {
  if (!window) return;
  // The window owns its drop target and deletes the one it replaces.
  window->SetDropTarget(handler ? new FileDropTarget(std::move(handler)) : nullptr);
}

DropEffect DoDragFiles(wxWindow* source, const std::vector<std::string>& paths, bool allowMove) {
  if (!source || paths.empty()) return DropEffect::None;
  wxFileDataObject data;
  for (const auto& p : paths) data.AddFile(wxString::FromUTF8(p));
  wxDropSource drag(data, source);
  // The call returns once the drag is over; a cancelled or failed drag falls to the default and
  // counts as None.
  switch (drag.DoDragDrop(allowMove ? wxDrag_AllowMove : wxDrag_CopyOnly)) {
    case wxDragCopy: return DropEffect::Copy;
    case wxDragMove: return DropEffect::Move;
    default: return DropEffect::None;
  }
}

}  // namespace platform::ui
