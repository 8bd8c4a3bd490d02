/*
 * Gives a text control a context menu loaded from the resources. On each request the handler
 * collects the state of the edit and the clipboard, lets IsDescriptionMenuItemEnabled decide on
 * each item, and shows the menu. Editing commands are carried out on the edit here; the two that
 * concern files go to the owner's callback.
 */
#include "metadataui/DescriptionEditMenu.h"

#include <wx/clipbrd.h>
#include <wx/menu.h>
#include <wx/textctrl.h>

#include "metadata/DescriptionEdit.h"
#include "platform/ResourceLibrary.h"
#include "platform/ResourceUi.h"

using namespace metadata;

namespace {
constexpr UINT kMenuDescriptionEdit = 32;

// A clipboard that cannot be opened counts as holding no text.
bool ClipboardHasText() {
  // Opened for the question only, closed before the menu shows.
  if (!wxTheClipboard->Open()) return false;
  const bool text = wxTheClipboard->IsSupported(wxDF_UNICODETEXT) || wxTheClipboard->IsSupported(wxDF_TEXT);
  wxTheClipboard->Close();
  return text;
}
}  // namespace

void AttachDescriptionMenu(wxTextCtrl* edit, std::function<bool()> multiFile, std::function<void(int id)> toOwner) {
  if (!edit) return;
  // The edit keeps the right button's own handling; the menu comes with the
  // release (the toolkit's context-menu event).
  edit->Bind(wxEVT_CONTEXT_MENU, [edit, multiFile, toOwner](wxContextMenuEvent& event) {
    std::unique_ptr<wxMenu> menu = platform::LoadPopupMenu(AfxGetResourceHandle(), kMenuDescriptionEdit, 0);
    if (!menu) return;
    long from = 0, to = 0;
    // Equal ends mean no selection; the same range is what the clear command removes later.
    edit->GetSelection(&from, &to);
    DescriptionEditFacts facts;
    facts.canUndo = edit->CanUndo();
    facts.hasSelection = from != to;
    facts.allSelected = from == 0 && to == edit->GetLastPosition();
    facts.multiFile = multiFile && multiFile();
    facts.clipboardText = ClipboardHasText();
    for (wxMenuItem* item : menu->GetMenuItems())
      if (!item->IsSeparator()) item->Enable(IsDescriptionMenuItemEnabled(item->GetId(), facts));
    // A menu opened from the keyboard may carry no position. Otherwise the event gives screen
    // coordinates, while the popup call expects the edit's own.
    const wxPoint at = event.GetPosition() == wxDefaultPosition ? wxDefaultPosition : edit->ScreenToClient(event.GetPosition());
    const int chosen = edit->GetPopupMenuSelectionFromUser(*menu, at);
    switch (chosen) {
      case kCmdEditUndo: edit->Undo(); break;
      case kCmdEditCut: edit->Cut(); break;
      case kCmdEditCopy: edit->Copy(); break;
      case kCmdEditPaste: edit->Paste(); break;
      case kCmdEditClear: edit->Remove(from, to); break;
      case kCmdEditSelectAll:
        edit->SelectAll();
        edit->ShowPosition(edit->GetInsertionPoint());
        break;
      case kCmdApplySelection:
      case kCmdSaveThisOne:
        if (toOwner) toOwner(chosen);
        break;
      // Also reached when the menu is dismissed without a choice.
      default: break;
    }
  });
}
