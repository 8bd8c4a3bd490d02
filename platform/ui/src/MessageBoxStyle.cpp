// Which buttons, icon and default a message-box style shows; display-free.
#include "platform/ui/MessageBox.h"

namespace platform::ui {

MessageBoxLayout DescribeMessageBox(UINT type) {
  MessageBoxLayout l;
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

}  // namespace platform::ui
