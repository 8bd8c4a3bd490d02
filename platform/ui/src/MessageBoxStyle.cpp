// Which buttons, icon and default a message-box style shows; display-free.
#include "platform/ui/MessageBox.h"

namespace platform::ui {

MessageBoxLayout DescribeMessageBox(UINT type) {
  MessageBoxLayout l;
  // Fills the buttons from left to right. An escape of 0 says the set has no answer for Escape,
  // and ShowNative then gives the last button.
  auto set = [&l](std::initializer_list<int> answers, int escape) {
    l.count = 0;
    for (int a : answers) l.buttons[l.count++] = a;
    l.escapeAnswer = escape;
  };
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: set({IDOK, IDCANCEL}, IDCANCEL); break;
    case MB_ABORTRETRYIGNORE: set({IDABORT, IDRETRY, IDIGNORE}, 0); break;
    case MB_YESNOCANCEL: set({IDYES, IDNO, IDCANCEL}, IDCANCEL); break;
    case MB_YESNO: set({IDYES, IDNO}, 0); break;
    case MB_RETRYCANCEL: set({IDRETRY, IDCANCEL}, IDCANCEL); break;
    default: set({IDOK}, IDOK); break;  // MB_OK and unknown types
  }
  // MB_DEFBUTTON2 is 0x100 and gives index 1. An index beyond the set, such as 1 with the lone OK
  // button, falls back to the first, so defaultIndex always names a button that exists.
  int def = static_cast<int>((type & MB_DEFMASK) >> 8);
  l.defaultIndex = def < l.count ? def : 0;
  switch (type & MB_ICONMASK) {
    case MB_ICONHAND: l.icon = MessageBoxIcon::Error; break;
    case MB_ICONQUESTION: l.icon = MessageBoxIcon::Question; break;
    case MB_ICONEXCLAMATION: l.icon = MessageBoxIcon::Warning; break;
    case MB_ICONASTERISK: l.icon = MessageBoxIcon::Information; break;
    default: l.icon = MessageBoxIcon::None; break;
  }
  return l;
}

std::string BreakLongRuns(const std::string& text, size_t maxRun) {
  if (maxRun == 0) return text;
  static const char kZeroWidthSpace[] = "\xE2\x80\x8B";
  std::string out;
  // Room for one three-byte break per maxRun bytes: 100 bytes with maxRun 40 reserve 106.
  out.reserve(text.size() + text.size() / maxRun * 3);
  size_t run = 0;  // characters since the last blank or break
  for (size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    size_t len = 1;  // bytes of this character; stray bytes count as one
    if (c >= 0xF0 && c < 0xF8) len = 4;
    else if (c >= 0xE0) len = 3;
    else if (c >= 0xC0) len = 2;
    // A sequence cut off by the end, or lacking a continuation byte, is copied as single bytes, so
    // no input is dropped or read past.
    if (i + len > text.size()) len = 1;
    for (size_t k = 1; k < len; ++k)
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) { len = 1; break; }
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      run = 0;
    } else if (run == maxRun) {
      // The break goes before the character that would overrun, which then counts as the first of
      // the next run: with maxRun 3, "abcdefg" splits as abc, def, g, and "abc" gets no break.
      out += kZeroWidthSpace;
      run = 1;
    } else {
      ++run;
    }
    out.append(text, i, len);
    i += len;
  }
  return out;
}

}  // namespace platform::ui
