/*
 * Two tables of inputs and expected results, with no window involved. DescribeMessageBox turns
 * style bits into buttons, a default, an escape answer and an icon; BreakLongRuns puts zero-width
 * spaces into text that has no blanks to wrap at.
 */
#include <gtest/gtest.h>

#include "platform/ui/MessageBox.h"

using platform::ui::BreakLongRuns;
using platform::ui::DescribeMessageBox;
using platform::ui::MessageBoxIcon;

TEST(MessageBoxStyle, ButtonsDefaultsAndIcons) {
  struct Case {
    UINT type;
    std::vector<int> buttons;
    // A zero-based index, so MB_DEFBUTTON2 gives 1; with MB_OK alone, MB_DEFBUTTON3 falls back to
    // 0.
    int def;
    // 0 means that escape gives no answer, as with Yes/No, which has no cancel button; a lone OK
    // answers IDOK.
    int escape;
    MessageBoxIcon icon;
  } cases[] = {
      {MB_OK, {IDOK}, 0, IDOK, MessageBoxIcon::None},
      {MB_OKCANCEL | MB_ICONEXCLAMATION, {IDOK, IDCANCEL}, 0, IDCANCEL, MessageBoxIcon::Warning},
      {49, {IDOK, IDCANCEL}, 0, IDCANCEL, MessageBoxIcon::Warning},  // the disc question's style
      {MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, {IDYES, IDNO}, 1, 0, MessageBoxIcon::Question},
      {MB_YESNOCANCEL | MB_DEFBUTTON3, {IDYES, IDNO, IDCANCEL}, 2, IDCANCEL, MessageBoxIcon::None},
      {MB_RETRYCANCEL | MB_ICONSTOP, {IDRETRY, IDCANCEL}, 0, IDCANCEL, MessageBoxIcon::Error},
      {MB_ABORTRETRYIGNORE | MB_ICONINFORMATION | MB_DEFBUTTON2, {IDABORT, IDRETRY, IDIGNORE}, 1, 0,
       MessageBoxIcon::Information},
      {MB_OK | MB_DEFBUTTON3, {IDOK}, 0, IDOK, MessageBoxIcon::None},  // default past the buttons
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    auto l = DescribeMessageBox(c.type);
    // Fatal on a mismatch, because the loop below indexes c.buttons up to l.count.
    ASSERT_EQ(l.count, static_cast<int>(c.buttons.size()));
    for (int i = 0; i < l.count; ++i) EXPECT_EQ(l.buttons[i], c.buttons[i]);
    EXPECT_EQ(l.defaultIndex, c.def);
    EXPECT_EQ(l.escapeAnswer, c.escape);
    EXPECT_EQ(l.icon, c.icon);
  }
}

TEST(MessageBoxStyle, LongRunsGetBreakOpportunities) {
  const std::string zw = "\xE2\x80\x8B";
  const std::string e = "\xC3\xA9";  // two bytes, one character
  struct Case {
    std::string in;
    // Counted in characters, not bytes: with 2, five two-byte characters break after the second
    // and the fourth.
    size_t maxRun;
    std::string out;
  } cases[] = {
      {"short words stay", 5, "short words stay"},
      {"abcdefghij", 4, "abcd" + zw + "efgh" + zw + "ij"},
      {"abcd efgh", 4, "abcd efgh"},                      // a blank starts a new run
      {"abcd\nefghi", 4, "abcd\nefgh" + zw + "i"},
      {e + e + e + e + e, 2, e + e + zw + e + e + zw + e},  // never inside a character
      {"ab\xC3", 2, "ab" + zw + "\xC3"},                  // a cut sequence counts as one
      {"", 4, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(BreakLongRuns(c.in, c.maxRun), c.out);
  }
  // A 255-byte file name in the read-only question wraps at the default width.
  std::string name(251, 'L');
  std::string shown = BreakLongRuns("\"" + name + ".jpg\" is read-only.");
  // Two quotes, 251 + 4 name bytes and the 14 bytes of " is read-only."; the run of 257 characters
  // is cut into 7 pieces by 6 breaks of 3 bytes, 289 in total.
  EXPECT_EQ(shown.size(), 2 + 255 + 14 + 6 * zw.size());
}
