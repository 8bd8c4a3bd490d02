#pragma once
// Drop-file blocks handed to the clipboard and to drag and drop as file
// lists, and file lists from there back as blocks. User-interface thread only.

#include <cstddef>

#include "platform/WinTypes.h"
#include "platform/ui/DragDrop.h"

// Puts the files of the block (with or without its header) on the
// clipboard; the block passes to this call and is freed. FALSE for a
// malformed block or when the clipboard refuses.
BOOL SetClipboardDropFiles(HGLOBAL block, size_t size, bool withHeader);
// The clipboard's file list as a headed block (null when it holds none);
// the caller frees it with FreeDropFiles.
HGLOBAL GetClipboardDropFiles(size_t* size);
// Drags the block's files from `source`; the block passes to this call.
platform::ui::DropEffect DragDropFiles(wxWindow* source, HGLOBAL block, size_t size,
                                       bool withHeader, bool allowMove = true);
