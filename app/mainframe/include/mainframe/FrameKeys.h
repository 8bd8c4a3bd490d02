#pragma once
// The main frame's own key handling before the accelerators, and the menu
// images of commands, as tables without windows.

#include <optional>
#include <span>
#include <string>

#include "appcore/ProgramIds.h"
#include "platform/WinTypes.h"

// Virtual key codes the frame looks at.
constexpr UINT VK_BACK = 0x08;
constexpr UINT VK_DELETE = 0x2E;
constexpr UINT VK_F2 = 0x71;

// Commands the keys post.
namespace frame_cmd {
constexpr UINT kUpOneLevel = 10003;
constexpr UINT kDelete = appcore::kCmdDelete;
constexpr UINT kRename = 10107;
constexpr UINT kCopy = 57634;
constexpr UINT kCut = 57635;
constexpr UINT kPaste = 57637;
constexpr UINT kUndo = 57643;
constexpr UINT kMediaLayout = 10260;
}  // namespace frame_cmd
constexpr UINT kMsgMediaMenu = 1155;
constexpr UINT kMsgEnterMediaLayout = 2025;

// Where the key press happens.
struct FrameKeyContext {
  bool viewerMode = false;
  bool datePopupOpen = false;
  bool popupListOpen = false;
  bool labelEditing = false;
  bool focusInDescEdit = false;
  bool focusInPathCombo = false;   // the focus's parent is the path bar's combo box
  bool targetIsOrderPane = false;  // the message is for the slideshow order pane
  bool focusInItemList = false;    // the file list, which deletes and renames by its own keys
  bool ctrl = false;
  bool shift = false;
  bool mediaLayout = false;
  bool oemFileKnown = false;
  std::string digitalMediaMode = "FALSE";  // [Main Menu] "Digital Media Mode"
  int undoState = 0;  // 1: the last operation undoes with Ctrl+Y, 2: with Ctrl+Z
};

struct FrameKeyDecision {
  enum Verb {
    Translate,          // nothing of ours: the accelerators translate it
    PostCommand,        // post `command`, then translate
    Beep,               // beep, then translate (viewer mode: answered)
    ForwardToPopup,     // posted to the open popup; answered
    NoTranslation,      // an in-place edit runs: answered FALSE, no accelerators
    DispatchToOrderPane,// dispatched to the order pane at once; answered
    ShowMediaMenu,      // answered
    EnterMediaLayout,   // switch the layout on and post the media menu message
    Swallow,            // answered
  };
  Verb verb = Translate;
  UINT command = 0;
  // TRUE: the frame answers the key itself (no translation follows).
  bool answered = false;
};

FrameKeyDecision DecideFrameKey(UINT key, const FrameKeyContext& ctx);

// One cell of a menu image strip: command, row and column of 16x16 cells.
struct TOOLIMAGEPOS {
  UINT nID;
  int row;
  int col;
};

struct MenuImageCell {
  UINT strip;  // bitmap number in the resource library
  int row;
  int col;
};

// Strip numbers of the four tables, in the order they are searched.
constexpr UINT kBrowserImageStrip = 53;
constexpr UINT kViewerImageStrip = 57;
constexpr UINT kPreviewImageStrip = 69;
constexpr UINT kOrderPaneImageStrip = 112;

std::span<const TOOLIMAGEPOS> MenuImageTable(UINT strip);

// The cell of a command's menu image: a later table wins over an earlier one.
std::optional<MenuImageCell> FindMenuImage(UINT commandId);
