// Menus and their buttons, play lists and the disc information record.
#include <gtest/gtest.h>

#include <string>

#include "DiscplanTestSupport.h"

namespace discplan {
namespace {

// Each output is preset to something other than the expected default, so a getter that leaves it
// alone fails the test: m1 starts at 9 and must become 0, while m2 and m4 start at 0 and must
// become 255 and 63.
TEST(DiscMenus, NewMenuDefaults) {
  KXMenu* menu = NewObject<KXMenu>();
  BYTE m2 = 0, m4 = 0, m1 = 9;
  menu->GetM1(&m1);
  menu->GetM2(&m2);
  menu->GetM4(&m4);
  EXPECT_EQ(m1, 0);
  EXPECT_EQ(m2, 255);
  EXPECT_EQ(m4, 63);
  EXPECT_EQ(menu->GetS1(), -1);
  EXPECT_EQ(menu->GetS2(), -1);
  char path[kPathBytes] = "x";
  // The four path getters share one signature, so a list of member pointers runs them through the
  // same checks. An unset path reads as an empty string with S_OK, and a null buffer gives E_FAIL.
  for (auto get : {&IKXMenu::GetStillImage, &IKXMenu::GetMotionMenu, &IKXMenu::GetHighlightImage,
                   &IKXMenu::GetBackgroundAudio}) {
    ASSERT_EQ((menu->*get)(path), S_OK);
    EXPECT_STREQ(path, "");
    EXPECT_EQ((menu->*get)(nullptr), E_FAIL);
  }
  EXPECT_EQ(menu->ButtonCount(), 0);
  IKXButton* b = reinterpret_cast<IKXButton*>(1);
  for (auto get : {&IKXButtonList::GetNextButton, &IKXButtonList::GetPreviousButton, &IKXButtonList::GetReturnButton,
                   &IKXButtonList::GetDefaultPlayButton, &IKXButtonList::GetTimeoutButton}) {
    // The value 1 is only a non-null marker and is never dereferenced. It is set again for each
    // getter because the one before has replaced it with null.
    b = reinterpret_cast<IKXButton*>(1);
    ASSERT_EQ((menu->*get)(&b), S_OK);
    EXPECT_EQ(b, nullptr);
  }
  WORD language = 0;
  menu->GetPgcLanguage(&language);
  EXPECT_EQ(language, 0x656E);
  menu->Release();
}

TEST(DiscMenus, ButtonsRolesAndNumbers) {
  KXMenu* menu = NewObject<KXMenu>();
  GUID first{}, second{}, next{};
  ASSERT_EQ(menu->AddButton(1, 2, 3, 4, 5, 6, 7, 8, 1, &first), S_OK);
  ASSERT_EQ(menu->AddButton(0, 0, 0, 0, 0, 0, 0, 0, 0, &second), S_OK);
  ASSERT_EQ(menu->CreateNextButton(&next), S_OK);
  // The navigation button counts like the two added by hand, so it also takes an index in the
  // list, here 2.
  EXPECT_EQ(menu->ButtonCount(), 3);
  EXPECT_EQ(menu->ButtonRole(&next, nullptr), kButtonNext);
  IKXButton* button = nullptr;
  ASSERT_EQ(menu->GetNextButton(&button), S_OK);
  LONG r[4] = {};
  button->GetRect2(&r[0], &r[1], &r[2], &r[3]);
  // CreateNextButton takes no rectangle, so the button brings its own. The four coordinates must
  // add up to 4, which the zero-filled array would not do if GetRect2 left it alone.
  EXPECT_EQ(r[0] + r[1] + r[2] + r[3], 4);

  EXPECT_EQ(menu->GetVcdButtonNumberOf(&first), -1);
  LONG number = 0;
  // A button that is in the menu but has neither a number nor a navigation role also reports
  // kButtonAbsent, so that answer alone does not prove the id is unknown.
  EXPECT_EQ(menu->ButtonRole(&first, &number), kButtonAbsent);
  ASSERT_EQ(menu->SetVcdButtonNumberOf(&first, 4), S_OK);
  EXPECT_EQ(menu->GetVcdButtonNumberOf(&first), 4);
  EXPECT_EQ(menu->ButtonRole(&first, &number), kButtonNumbered);
  EXPECT_EQ(number, 4);
  // The VCD selection table has 130 entries; numbers outside it are refused.
  for (LONG bad : {0L, -2L, 131L}) EXPECT_EQ(menu->SetVcdButtonNumberOf(&first, bad), E_INVALIDARG) << bad;
  // 130 is the highest number accepted. Unlike 0 and -2, -1 is accepted as well: it is the value a
  // button without a number reports.
  EXPECT_EQ(menu->SetVcdButtonNumberOf(&first, 130), S_OK);
  EXPECT_EQ(menu->SetVcdButtonNumberOf(&first, -1), S_OK);
  GUID absent{};
  // An id the menu does not hold gives E_FAIL even though the number 1 is valid, which keeps it
  // apart from the E_INVALIDARG of a bad number.
  EXPECT_EQ(menu->SetVcdButtonNumberOf(&absent, 1), E_FAIL);
  EXPECT_EQ(menu->ButtonRole(&absent, &number), kButtonAbsent);

  ASSERT_EQ(menu->GetButton(0, &button), S_OK);
  EXPECT_EQ(menu->IndexOfButton(button), 0);
  EXPECT_TRUE(button->IsFlagSet());
  // Three buttons have the indexes 0 to 2, so 3 is the first one past the end.
  EXPECT_EQ(menu->GetButton(3, &button), E_FAIL);
  EXPECT_EQ(menu->GetButton(-1, &button), E_FAIL);
  ASSERT_EQ(menu->SetTimeoutButton(&second), S_OK);
  ASSERT_EQ(menu->GetTimeoutButton(&button), S_OK);
  // The timeout button was set by id and comes back as the very object at index 1 of the list, not
  // as a separate copy.
  EXPECT_EQ(menu->IndexOfButton(button), 1);

  auto* command = AskRaw<IKXButtonCommand>(button, IID_IKXButtonCommand);
  ASSERT_NE(command, nullptr);
  const BYTE link[8] = {0x20, 0x04, 0, 0, 0, 0, 0, 2};
  BYTE back[8] = {};
  command->SetCommand(link);
  command->GetCommand(back);
  EXPECT_EQ(back[7], 2);
  // A null command clears the stored one. The buffer still holds 0x20 in byte 0 and 2 in byte 7
  // from the previous read, so a sum of zero shows that both were overwritten.
  command->SetCommand(nullptr);
  command->GetCommand(back);
  EXPECT_EQ(back[0] + back[7], 0);
  menu->Release();
}

TEST(DiscMenus, ColoursKeepTheirContrastNibbleAndIndexesAreChecked) {
  KXMenu* menu = NewObject<KXMenu>();
  // Only the low four bits of the contrast are kept: 0x1F goes in and 0x0F, that is 15, comes out.
  ASSERT_EQ(menu->SetSelectionColour(1, 0x00332211, 0x1F), S_OK);
  COLORREF colour = 0;
  BYTE contrast = 0, c0 = 0, c1 = 0, c2 = 0;
  ASSERT_EQ(menu->GetSelectionColour(1, &colour, &contrast), S_OK);
  EXPECT_EQ(colour, 0x00332211u);
  EXPECT_EQ(contrast, 15);
  // The components come out lowest byte first, so 0x00332211 splits into 0x11, 0x22 and 0x33.
  ASSERT_EQ(menu->GetSelectionColourRgb(1, &c0, &c1, &c2), S_OK);
  EXPECT_EQ(c0, 0x11);
  EXPECT_EQ(c1, 0x22);
  EXPECT_EQ(c2, 0x33);
  ASSERT_EQ(menu->SetActionColour(3, 0x00ABCDEF, 2), S_OK);
  ASSERT_EQ(menu->GetActionColourRgb(3, &c0, &c1, &c2), S_OK);
  EXPECT_EQ(c0, 0xEF);
  // Only entries 0-3 exist.
  for (LONG bad : {-1L, 4L, 1000L}) {
    EXPECT_EQ(menu->SetSelectionColour(bad, 1, 1), E_INVALIDARG);
    EXPECT_EQ(menu->SetActionColour(bad, 1, 1), E_INVALIDARG);
    EXPECT_EQ(menu->GetActionColour(bad, &colour, &contrast), E_INVALIDARG);
    EXPECT_EQ(menu->GetSelectionColourRgb(bad, &c0, &c1, &c2), E_INVALIDARG);
  }
  // Paths: null clears the optional ones, a path too long is refused.
  ASSERT_EQ(menu->SetMotionMenuEx("/work/m.mpg", 3, 4), S_OK);
  char path[kPathBytes];
  LONG p = 0, q = 0;
  ASSERT_EQ(menu->GetMotionMenuEx(path, &p, &q), S_OK);
  EXPECT_STREQ(path, "/work/m.mpg");
  EXPECT_EQ(p + q, 7);
  // The path was set through SetMotionMenuEx and is cleared through SetMotionMenu, so both setters
  // work on the same stored path.
  EXPECT_EQ(menu->SetMotionMenu(nullptr), S_OK);
  menu->GetMotionMenu(path);
  EXPECT_STREQ(path, "");
  // The still image is not one of the optional paths: null is refused here instead of clearing it.
  EXPECT_EQ(menu->SetStillImage(nullptr), E_INVALIDARG);
  EXPECT_EQ(menu->SetStillImage(std::string(300, 'x').c_str()), E_INVALIDARG);
  menu->Release();
}

// A play list belongs to a pair of ids, a menu and one of its buttons, and is found again only by
// that pair.
TEST_F(DiscProject, PlayListsAreFoundByMenuAndButton) {
  GUID menuGuid{}, buttonGuid{}, listGuid{}, other{};
  IKXMenu* menu = nullptr;
  ASSERT_EQ(edit->NewMenu(&menu, &menuGuid), S_OK);
  AskRaw<IKXButtonList>(menu, IID_IKXButtonList)->AddButton(0, 0, 0, 0, 0, 0, 0, 0, 0, &buttonGuid);
  IKXPlayList* list = nullptr;
  ASSERT_EQ(edit->NewPlayList2(&list, &menuGuid, &buttonGuid, &listGuid), S_OK);
  IKXPlayList* found = nullptr;
  ASSERT_EQ(content->FindPlayListFor(&menuGuid, &buttonGuid, &found), S_OK);
  EXPECT_EQ(found, list);
  // A pair that matches no list gives KX_E_NOT_FOUND, while a null id is an error of the call
  // itself and gives E_FAIL.
  EXPECT_EQ(content->FindPlayListFor(&menuGuid, &other, &found), KX_E_NOT_FOUND);
  EXPECT_EQ(content->FindPlayListFor(nullptr, &other, &found), E_FAIL);
  EXPECT_EQ(content->IndexOfPlayList(list), 0);

  EXPECT_EQ(list->AddItem(nullptr, 0), E_INVALIDARG);
  EXPECT_EQ(list->AddItemByNumber(0, 0), E_INVALIDARG);
  // Refused items must leave nothing behind, or the indexes of the items added next would shift.
  EXPECT_EQ(list->ItemCount(), 0);
  ASSERT_EQ(list->AddItem(&menuGuid, kPlayItemLoopPlayList), S_OK);
  ASSERT_EQ(list->AddItemByNumber(3, kPlayItemAudioStream), S_OK);
  IKXPlayItem* item = nullptr;
  EXPECT_EQ(list->GetItem(2, &item), E_INVALIDARG);
  EXPECT_EQ(list->GetItemEx(-1, &item), E_INVALIDARG);
  ASSERT_EQ(list->GetItem(1, &item), S_OK);
  // The target starts as a real id so that GUID_NULL can only come from GetTarget: an item added
  // by number has no target id, but both getters report its flags.
  GUID target = menuGuid;
  DWORD flags = 0;
  LONG number = 0;
  item->GetTarget(&target, &flags);
  item->GetTargetNumber(&number, &flags);
  EXPECT_TRUE(target == GUID_NULL);
  EXPECT_EQ(number, 3);
  EXPECT_EQ(flags, kPlayItemAudioStream);
  EXPECT_EQ(item->SetTargetNumber(0, 0), E_INVALIDARG);
  EXPECT_EQ(item->SetTarget(nullptr, 0), E_INVALIDARG);
  menu->Release();
  list->Release();
}

TEST(DiscInformation, DefaultsAndValues) {
  KXDiscInfo* info = NewObject<KXDiscInfo>();
  EXPECT_EQ(info->GetInfoA(), 1);
  EXPECT_EQ(info->GetInfoB(), 0);
  BYTE text[4] = {0xEE};
  LONG length = -1;
  DWORD code = 0;
  ASSERT_EQ(info->GetText1(text, &length, &code), S_OK);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(code, 17u);
  // An empty text is still terminated: the marker 0xEE in the first byte becomes 0, although the
  // reported length is 0.
  EXPECT_EQ(text[0], 0);
  const BYTE block[3] = {7, 8, 9};
  ASSERT_EQ(info->SetInfoBlock3(3, block), S_OK);
  BYTE back[3] = {};
  ASSERT_EQ(info->GetInfoBlock3(&length, back), S_OK);
  EXPECT_EQ(length, 3);
  EXPECT_EQ(back[2], 9);
  // A length of 0 empties the block even though a data pointer is passed. The read that follows
  // passes a null buffer, which is enough to ask for the length alone.
  ASSERT_EQ(info->SetInfoBlock3(0, block), S_OK);
  info->GetInfoBlock3(&length, nullptr);
  EXPECT_EQ(length, 0);
  info->Release();
}

}  // namespace
}  // namespace discplan
