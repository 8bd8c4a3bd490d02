/*
 * Checks the main window's keyboard decisions and its lookup of menu images as plain function
 * calls, with no window made. Each table row pairs a key with a context of focus, modifier and
 * mode flags, hands both to DecideFrameKey and compares the three parts of the answer: the verb,
 * the command and whether the key counts as answered. The second test asks FindMenuImage about
 * numbers that stand in more than one table. No state passes from row to row, so their order does
 * not matter.
 */
#include <gtest/gtest.h>

#include "mainframe/FrameKeys.h"

using D = FrameKeyDecision;

TEST(FrameKeys, Table) {
  // Starts from a default context and lets the row's lambda change the fields that matter, so a
  // row shows just what differs from a bare key press. Rows with {} rest on those same defaults.
  auto ctx = [](auto edit) {
    FrameKeyContext c;
    edit(c);
    return c;
  };
  // Ctrl+Z and Ctrl+Y share command 57643, and the undo state decides which of them may post it:
  // with state 1 Ctrl+Y posts and Ctrl+Z beeps, with state 2 Ctrl+Z posts.
  struct Case {
    const char* what;
    UINT key;
    FrameKeyContext c;
    D::Verb verb;
    // Is 0 unless the verb is PostCommand or EnterMediaLayout.
    UINT command;
    // Tells something other than whether a command was posted: Ctrl+Y with undo state 1 posts
    // 57643 either way, but is answered in viewer mode alone.
    bool answered;
  } cases[] = {
      {"backspace goes up", VK_BACK, {}, D::PostCommand, 10003, false},
      {"backspace in the path bar edits", VK_BACK, ctx([](auto& c) { c.focusInPathCombo = true; }), D::Translate, 0, false},
      {"backspace in the description edits", VK_BACK, ctx([](auto& c) { c.focusInDescEdit = true; }), D::Translate, 0, false},
      {"delete", VK_DELETE, {}, D::PostCommand, 10106, false},
      {"delete in the order pane", VK_DELETE, ctx([](auto& c) { c.targetIsOrderPane = true; }), D::DispatchToOrderPane, 0, true},
      {"ctrl+c", 'C', ctx([](auto& c) { c.ctrl = true; }), D::PostCommand, 57634, false},
      {"plain c", 'C', {}, D::Translate, 0, false},
      {"ctrl+x", 'X', ctx([](auto& c) { c.ctrl = true; }), D::PostCommand, 57635, false},
      {"ctrl+v", 'V', ctx([](auto& c) { c.ctrl = true; }), D::PostCommand, 57637, false},
      {"ctrl+z undo state 2", 'Z', ctx([](auto& c) { c.ctrl = true; c.undoState = 2; }), D::PostCommand, 57643, false},
      {"ctrl+z undo state 1 beeps", 'Z', ctx([](auto& c) { c.ctrl = true; c.undoState = 1; }), D::Beep, 0, false},
      {"ctrl+y undo state 1", 'Y', ctx([](auto& c) { c.ctrl = true; c.undoState = 1; }), D::PostCommand, 57643, false},
      {"f2", VK_F2, {}, D::PostCommand, 10107, false},
      {"the file list deletes by its own key", VK_DELETE, ctx([](auto& c) { c.focusInItemList = true; }), D::Translate, 0, false},
      {"the file list renames by its own key", VK_F2, ctx([](auto& c) { c.focusInItemList = true; }), D::Translate, 0, false},
      {"the file list copies by its own keys", 'C', ctx([](auto& c) { c.ctrl = c.focusInItemList = true; }), D::Translate, 0, false},
      {"the file list cuts by its own keys", 'X', ctx([](auto& c) { c.ctrl = c.focusInItemList = true; }), D::Translate, 0, false},
      {"the file list pastes by its own keys", 'V', ctx([](auto& c) { c.ctrl = c.focusInItemList = true; }), D::Translate, 0, false},
      {"label edit gets every key", VK_F2, ctx([](auto& c) { c.labelEditing = true; }), D::NoTranslation, 0, true},
      {"popup open", 'A', ctx([](auto& c) { c.datePopupOpen = true; }), D::ForwardToPopup, 0, true},
      {"ctrl+shift+m without the OEM switch", 'M', ctx([](auto& c) { c.ctrl = c.shift = c.oemFileKnown = true; }), D::Translate, 0, false},
      {"ctrl+shift+m with it", 'M', ctx([](auto& c) { c.ctrl = c.shift = c.oemFileKnown = true; c.digitalMediaMode = "true"; }), D::EnterMediaLayout, 10260, false},
      {"ctrl+shift+m in the media layout", 'M', ctx([](auto& c) { c.ctrl = c.shift = c.oemFileKnown = c.mediaLayout = true; }), D::ShowMediaMenu, 0, true},
      {"p swallowed in the media layout", 'P', ctx([](auto& c) { c.mediaLayout = true; }), D::Swallow, 0, true},
      {"viewer: ctrl+z with state 1 beeps, answered", 'Z', ctx([](auto& c) { c.viewerMode = c.ctrl = true; c.undoState = 1; }), D::Beep, 0, true},
      {"viewer: ctrl+y with state 1", 'Y', ctx([](auto& c) { c.viewerMode = c.ctrl = true; c.undoState = 1; }), D::PostCommand, 57643, true},
      {"viewer: backspace is the viewer's", VK_BACK, ctx([](auto& c) { c.viewerMode = true; }), D::Translate, 0, false},
  };
  for (const Case& c : cases) {
    // Names the row in a failure, as the loop goes on after a mismatch.
    SCOPED_TRACE(c.what);
    const D d = DecideFrameKey(c.key, c.c);
    EXPECT_EQ(d.verb, c.verb);
    EXPECT_EQ(d.command, c.command);
    EXPECT_EQ(d.answered, c.answered);
  }
}

TEST(FrameKeys, MenuImagesLaterTableWins) {
  EXPECT_EQ(FindMenuImage(57643)->strip, kViewerImageStrip);  // in browser and viewer tables
  EXPECT_EQ(FindMenuImage(57643)->row, 1);
  EXPECT_EQ(FindMenuImage(57643)->col, 1);
  EXPECT_EQ(FindMenuImage(10017)->strip, kViewerImageStrip);
  EXPECT_EQ(FindMenuImage(10017)->col, 6);
  EXPECT_EQ(FindMenuImage(1012)->strip, kOrderPaneImageStrip);  // preview and order pane
  EXPECT_EQ(FindMenuImage(1012)->row, 2);
  EXPECT_EQ(FindMenuImage(10094)->strip, kBrowserImageStrip);
  EXPECT_EQ(FindMenuImage(10094)->row, 8);
  // A number in no table gives an empty result, so a caller has to test it before reading strip,
  // row or col.
  EXPECT_FALSE(FindMenuImage(12345));
}
