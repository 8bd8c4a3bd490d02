// Program numbers the toolkit refuses for menu items and windows stand for
// numbers of its own, both ways, and the toolkit never hands those out.
#include <gtest/gtest.h>

#include <set>

#include <wx/window.h>

#include "platform/ui/ToolkitIds.h"

using platform::ui::ProgramId;
using platform::ui::ToolkitId;

TEST(ToolkitIds, RefusedNumbersGetTheToolkitsOwnBothWaysAndKeepThem) {
  for (UINT id : {0u, 1u, 10106u, 0x7FFEu}) {
    EXPECT_EQ(ToolkitId(id), static_cast<int>(id));
    EXPECT_EQ(ProgramId(static_cast<int>(id)), id);
  }
  std::set<int> own;
  for (UINT id : {0x7FFFu, 57634u, 57665u, 0xE900u, 0xFFFFu}) {
    const int t = ToolkitId(id);
    EXPECT_GE(t, wxID_AUTO_LOWEST) << id;
    EXPECT_LE(t, wxID_AUTO_HIGHEST) << id;
    EXPECT_EQ(ToolkitId(id), t) << id;
    EXPECT_EQ(ProgramId(t), id);
    EXPECT_TRUE(own.insert(t).second) << id;
  }
  // The toolkit's next hundred thousand numbers of its own: none of ours.
  // (Where the toolkit keeps no count of numbers in use, it comes round to
  // a number again only after its whole range, a million here.)
  int clashes = 0;
  for (int i = 0; i < 100000; ++i) {
    const wxWindowID n = wxWindow::NewControlId();
    clashes += own.count(n) ? 1 : 0;
    wxWindow::UnreserveControlId(n);
  }
  EXPECT_EQ(clashes, 0);
  // A toolkit number that stands for none comes back as it is.
  const wxWindowID other = wxWindow::NewControlId();
  EXPECT_EQ(ProgramId(other), static_cast<UINT>(other));
  wxWindow::UnreserveControlId(other);
}
