/*
 * Opens the about box through a dialog script, collects its static texts while it is shown, then
 * closes it and compares them with the record's, and lastly checks that records without content
 * are refused.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <wx/dialog.h>
#include <wx/stattext.h>

#include "KAboutbox/AboutBox.h"
#include "k32Cfg/AboutInfo.h"
#include "vmbuitest/DialogScript.h"
#include "vmbuitest/UiTest.h"

using KAboutboxGui = vmbuitest::UiTest;

TEST_F(KAboutboxGui, ShowsTheRecordsTextsUntilClosed) {
  ABOUTDLGINFO info{};
  ASSERT_TRUE(InitAboutDlgInfo(nullptr, &info));
  std::vector<std::string> texts;
  vmbuitest::DialogScript script;
  script
      .Do([&texts](wxDialog* dialog) {
        // Children are listed in the order they were created, which the indexes below rely on; the
        // cast passes over the button.
        for (wxWindow* child : dialog->GetChildren())
          if (auto* t = dynamic_cast<wxStaticText*>(child)) texts.push_back(t->GetLabel().utf8_string());
        vmbuitest::SaveScreenshot(dialog, "KAboutbox");
      })
      .Press(wxID_OK);
  EXPECT_EQ(script.Run([&] { return ShowAboutBox(nullptr, &info); }), IDOK);
  EXPECT_TRUE(script.Errors().empty());
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0], info.pszProduct);
  EXPECT_EQ(texts[1], std::string("Version ") + info.pszVersion);
  EXPECT_EQ(texts[2], info.pszCopyright);

  // A record that was released (or never filled) shows nothing.
  DestoryAboutDlgInfo(&info);
  // No script runs here, so these calls must return without opening a dialog.
  EXPECT_EQ(ShowAboutBox(nullptr, &info), 0);
  EXPECT_EQ(ShowAboutBox(nullptr, nullptr), 0);
}
