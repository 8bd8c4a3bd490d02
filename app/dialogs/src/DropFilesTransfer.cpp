/*
 * Moves file lists between drop-files memory blocks and the clipboard or a drag operation.
 * Incoming blocks pass through TakeBlock, which turns them into path strings first;
 * GetClipboardDropFiles builds a block from the clipboard's paths.
 */
#include "appdialogs/DropFilesTransfer.h"

#include <span>
#include <string>
#include <vector>

#include "appcommon/DropFiles.h"
#include "platform/ui/Clipboard.h"

namespace {

// Reads and frees the block.
bool TakeBlock(HGLOBAL block, size_t size, bool withHeader, std::vector<std::string>& paths) {
  if (!block) return false;
  const bool ok = ParseDropFiles(
      std::span<const uint8_t>(static_cast<const uint8_t*>(block), size), withHeader, paths);
  // The block is freed even when parsing failed, so callers must not use it after handing it over.
  FreeDropFiles(block);
  // A block that parses but holds no paths counts as a failure.
  return ok && !paths.empty();
}

}  // namespace

BOOL SetClipboardDropFiles(HGLOBAL block, size_t size, bool withHeader) {
  std::vector<std::string> paths;
  if (!TakeBlock(block, size, withHeader, paths)) return FALSE;
  return platform::ui::SetClipboardFiles(paths) ? TRUE : FALSE;
}

HGLOBAL GetClipboardDropFiles(size_t* size) {
  std::vector<std::string> paths;
  // An empty file list gives nullptr, the same as a failed read.
  if (!platform::ui::GetClipboardFiles(paths) || paths.empty()) return nullptr;
  return BuildDropFiles(paths, true, size);
}

platform::ui::DropEffect DragDropFiles(wxWindow* source, HGLOBAL block, size_t size,
                                       bool withHeader, bool allowMove) {
  std::vector<std::string> paths;
  if (!TakeBlock(block, size, withHeader, paths)) return platform::ui::DropEffect::None;
  return platform::ui::DoDragFiles(source, paths, allowMove);
}
