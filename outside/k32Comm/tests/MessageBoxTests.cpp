/*
 * Checks how a message box's text is put together, without showing a box. Param fills the request,
 * a table pairs it with an error code and recorded text, and one loop compares each result with
 * the expected string.
 */
#include <gtest/gtest.h>
#include <string>

#include "k32Comm/ErrorRecord.h"
#include "k32Comm/MessageBox.h"
#include "k32Comm/Strings.h"

namespace {

SHOWMBPARAM Param(const char* text, DWORD showError, const char* extra = nullptr) {
  SHOWMBPARAM p{};
  p.caption = "Vimbra";
  p.text = text;
  p.fixed = 1;
  p.number1 = 16313;
  p.number2 = 1;
  p.showPendingError = showError;
  p.extraText = extra;
  return p;
}

}  // namespace

TEST(k32CommMessageBox, ComposesMessagePendingErrorAndExtraText) {
  // Read from the library, so rewording text 1001 does not break the table.
  const std::string own1001 = k32comm::LoadOwnString(1001);
  struct Case {
    SHOWMBPARAM param;
    int code;
    const char* recorded;
    std::string expected;
  } cases[] = {
      {Param("Cannot save.", 1), 1001, "", "Cannot save.\n\n" + own1001},
      {Param("Cannot save.", 1), 1001, "a.jpg", "Cannot save.\n\n" + own1001 + "\n\na.jpg"},
      {Param("Cannot save.", 0), 1001, "", "Cannot save."},
      {Param("Cannot save.", 1), 0, "", "Cannot save."},
      {Param("Cannot save.", 1), 5200, "", "Cannot save."},
      {Param(nullptr, 1), 1001, "", own1001},
      {Param(nullptr, 1, "Folder is full"), 1001, "", own1001 + "\n\nFolder is full"},
      {Param("Text", 0, "extra"), 0, "", "Text\n\nextra"},
      {Param(nullptr, 1), 0, "", ""},
      {Param(nullptr, 1), 4242, "", "Error 4242."},
  };
  // Parts are joined by a blank line, and an absent part leaves none behind. Codes 0 and 5200 add
  // nothing, while 4242 falls back to "Error 4242.".
  for (const auto& c : cases)
    EXPECT_EQ(k32comm::ComposeMessageText(c.param, c.code, c.recorded), c.expected)
        << (c.param.text ? c.param.text : "(null)") << " code " << c.code;
}

