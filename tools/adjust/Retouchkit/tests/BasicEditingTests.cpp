/*
 * Tests an editing tool that is created by ProgID and driven both through its interface and by
 * late-bound method names. The fixture gives each test a new tool instance and an empty history.
 * The checks cover the option block, the icon picture, the dispatch names and arguments, and the
 * silent run that replays stored edits. That run reads the history file on disk, the one piece of
 * state that outlasts a tool instance, and its result is compared with the same edits applied one
 * by one.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <wx/init.h>

#include <cstring>
#include <vector>

#include "Retouchkit/BasicEditing.h"
#include "adjtools/EditTools.h"
#include "platform/ComAutomation.h"
#include "platform/ResourceUi.h"
#include "trimwiz/ToolPicture.h"

namespace fs = std::filesystem;
using namespace retouch;

namespace {

class BasicEditing : public ::testing::Test {
 protected:
  void SetUp() override {
    CoInitialize(nullptr);
    // Registration has to come before any creation by ProgID; the tests later create the crop and
    // rotate tools the same way.
    ASSERT_EQ(RegisterEditToolsIfMissing(), S_OK);
    ASSERT_EQ(RegisterAdjustToolsIfMissing(), S_OK);
    void* out = nullptr;
    ASSERT_EQ(platform::CoCreateInstanceByProgID(kBasicEditingProgId, nullptr, IAdjustTool::Iid(), &out), S_OK);
    // A cast from void* adjusts nothing, so the pointer handed out for IAdjustTool must also be
    // valid as an IBasicEditing pointer.
    tool = static_cast<IBasicEditing*>(out);
    std::error_code ec;
    // A history saved by one test stays on disk until the next SetUp, so it is removed here. The
    // error_code overload keeps a missing file from throwing.
    fs::remove(HistoryPath(), ec);
  }
  void TearDown() override {
    // TearDown also runs when an assertion in SetUp failed, in which case the tool may still be
    // null. The release has to come before CoUninitialize.
    if (tool) tool->Release();
    CoUninitialize();
  }
  static HBUF32 Picture(int w, int h) {
    HBUF32 b = nullptr;
    // EXPECT and not ASSERT, because a fatal assertion can only stand in a function returning
    // void. The caller owns the buffer and frees it with buf32Free.
    EXPECT_TRUE(buf32Alloc(&b, 24, w, h, 0, nullptr));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        BYTE* p = buf32PointAddr(b, x, y);
        // The values depend on the position, so a shifted or turned picture compares as different.
        // They wrap at 256: column 39 gives 273, stored as 17.
        p[0] = BYTE(x * 7);
        p[1] = BYTE(y * 5);
        p[2] = BYTE(x + y);
      }
    return b;
  }
  IBasicEditing* tool = nullptr;
};

bool SamePixels(HBUF32 a, HBUF32 b) {
  int aw, ah, bw, bh;
  if (!buf32GetWHU(a, &aw, &ah, nullptr) || !buf32GetWHU(b, &bw, &bh, nullptr) || aw != bw || ah != bh) return false;
  // Rows are compared one by one through their own addresses, so padding between rows does not
  // count. Three bytes per pixel are assumed; the depth itself is not compared.
  for (int y = 0; y < ah; ++y)
    if (std::memcmp(buf32PointAddr(a, 0, y), buf32PointAddr(b, 0, y), size_t(aw) * 3) != 0) return false;
  return true;
}

}  // namespace

TEST_F(BasicEditing, OptionsRoundTripAndTheUnusedSlotsTouchNothing) {
  EXPECT_EQ(tool->GetOptionSize(), 312);
  std::vector<uint8_t> block(312, 0);
  ASSERT_TRUE(tool->GetOptionData(block.data()));
  ASSERT_TRUE(tool->SetOptionData(block.data()));
  std::vector<uint8_t> again(312, 0);
  ASSERT_TRUE(tool->GetOptionData(again.data()));
  EXPECT_EQ(block, again);
  // The block starts with its own size as a 32-bit integer. Changing only that field from 312 to
  // 288 is enough to have the whole block refused.
  int32_t size = 288;
  std::memcpy(block.data(), &size, 4);
  EXPECT_FALSE(tool->SetOptionData(block.data()));
  EXPECT_FALSE(tool->SetOptionData(nullptr));

  HBUF32 src = Picture(4, 4);
  // The value 1 is a marker that is never dereferenced. If it is still there afterwards, the call
  // did not write to the result slot, not even a null.
  HBUF32 dst = reinterpret_cast<HBUF32>(0x1);
  EXPECT_EQ(tool->DoAction(src, nullptr, &dst, nullptr), 0);
  EXPECT_EQ(tool->DoAutoAdjust(src, nullptr, &dst), 0);
  EXPECT_EQ(dst, reinterpret_cast<HBUF32>(0x1));
  EXPECT_EQ(tool->DoWizardFromClipboard(), 0);
  EXPECT_EQ(tool->GetThumbnail(), nullptr);
  EXPECT_EQ(tool->RestoreClipboard(), 0);
  tool->EnableGamma(1);
  buf32Free(src);
}

// Both editing tools hand out their icon 215 as a picture holding the icon's
// size and pixels, alpha included; the picture outlives the tool.
TEST_F(BasicEditing, BothToolsGiveTheirIconAsAPicture) {
  wxInitializer toolkit;  // the icon is decoded by the toolkit's picture readers
  const wxImage icon = platform::LoadResourceImage(LoadResourceLibrary("KIPARES"), platform::res::kTypeIcon, 215);
  ASSERT_TRUE(icon.IsOk());
  ASSERT_TRUE(icon.HasAlpha());
  for (const char* progId : {kBasicEditingProgId, "VMB85.Crop"}) {
    void* out = nullptr;
    ASSERT_EQ(platform::CoCreateInstanceByProgID(progId, nullptr, IAdjustTool::Iid(), &out), S_OK) << progId;
    auto* editTool = static_cast<IAdjustTool*>(out);
    IDispatch* disp = editTool->GetIcon();
    // The tool goes first, so everything below reads the picture without it.
    editTool->Release();
    ASSERT_NE(disp, nullptr) << progId;
    void* asked = nullptr;
    ASSERT_EQ(disp->QueryInterface(DIID_PictureDisp, &asked), S_OK) << progId;
    // A successful QueryInterface adds a reference. It is given back at once, or the count at the
    // end of the loop could not reach zero.
    static_cast<IUnknown*>(asked)->Release();
    IToolPicture* picture = nullptr;
    ASSERT_EQ(disp->QueryInterface(IToolPicture::Iid(), reinterpret_cast<void**>(&picture)), S_OK) << progId;
    disp->Release();
    EXPECT_EQ(picture->GetType(), kPictureTypeIcon);
    ASSERT_EQ(picture->GetWidth(), 32) << progId;
    ASSERT_EQ(picture->GetHeight(), 32) << progId;
    const BYTE* px = picture->GetPixels();
    int differ = 0, clear = 0;
    for (int i = 0; i < 32 * 32; ++i) {
      // The picture has four bytes per pixel with alpha last, while wxImage keeps colour and alpha
      // in separate arrays. For i = 33, the second pixel of the second row, bytes 132 to 135 are
      // compared with colour bytes 99 to 101 and alpha byte 33.
      if (px[i * 4] != icon.GetData()[i * 3] || px[i * 4 + 1] != icon.GetData()[i * 3 + 1] ||
          px[i * 4 + 2] != icon.GetData()[i * 3 + 2] || px[i * 4 + 3] != icon.GetAlpha()[i])
        ++differ;
      if (px[i * 4 + 3] == 0) ++clear;
    }
    EXPECT_EQ(differ, 0) << progId;
    EXPECT_GT(clear, 0) << progId << ": the icon's transparent corners";
    // Zero shows that the references from GetIcon and both queries have all been returned.
    EXPECT_EQ(picture->Release(), 0u);
  }
}

// Late-bound callers: the dispatch table's names and DISPIDs (the clipboard
// edit among them, DoWizardEx not), the arguments in call order with their
// types, and the refusals.
TEST_F(BasicEditing, MethodsAnswerByName) {
  const char16_t* names[] = {u"BackupClipboard",  u"RestoreClipboard",    u"EditClipboardBitmap",
                             u"GetThumbnail",     u"GetIcon",             u"GetMenuName",
                             u"GetSubMenuName",   u"GetOptionSize",       u"SetOptionData",
                             u"GetOptionData",    u"ResetOptionData",     u"SetBackgroundColor",
                             u"SetTransparentColor", u"DoWizardFromClipboard", u"DoWizard",
                             u"DoAction",         u"DoAutoAdjust",        u"EnableGamma",
                             u"GetHelpString"};
  for (size_t i = 0; i < std::size(names); ++i) {
    char16_t* asked[] = {const_cast<char16_t*>(names[i])};
    LONG id = 0;
    EXPECT_EQ(tool->GetIDsOfNames(GUID_NULL, asked, 1, 0, &id), S_OK) << i;
    // The DISPID is the position in the list plus one, so EditClipboardBitmap is 3. Inserting or
    // reordering a name here shifts the expected numbers of those after it.
    EXPECT_EQ(id, LONG(i + 1));
  }
  char16_t* interfaceOnly[] = {const_cast<char16_t*>(u"DoWizardEx")};
  LONG id = 0;
  EXPECT_EQ(tool->GetIDsOfNames(GUID_NULL, interfaceOnly, 1, 0, &id), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(id, DISPID_UNKNOWN);

  VARIANT result{};
  ASSERT_EQ(platform::InvokeByName(tool, u"GetOptionSize", {}, &result), S_OK);
  EXPECT_EQ(result.vt, VT_I4);
  EXPECT_EQ(result.lVal, 312);

  // A block written by name carries what was set by name.
  const VARIANT colour[] = {platform::VariantOf(VT_I4, 0x123456)};
  ASSERT_EQ(platform::InvokeByName(tool, u"SetTransparentColor", colour, &result), S_OK);
  // The result still held an integer from the call before, so a method without a return value must
  // reset it to empty.
  EXPECT_EQ(result.vt, VT_EMPTY);
  std::vector<uint8_t> block(312, 0);
  // The argument carries the address of the block, not its bytes. The same argument therefore
  // serves SetOptionData below after the size is changed, provided the vector is not resized in
  // between.
  const VARIANT blockArg[] = {platform::VariantOfHandle(block.data())};
  ASSERT_EQ(platform::InvokeByName(tool, u"GetOptionData", blockArg, &result), S_OK);
  EXPECT_EQ(result.vt, VT_BOOL);
  EXPECT_EQ(result.boolVal, VARIANT_TRUE);
  EXPECT_STREQ(reinterpret_cast<const char*>(block.data() + 4), "VMB85.BasicEditing");
  int32_t size = 288;
  std::memcpy(block.data(), &size, 4);
  ASSERT_EQ(platform::InvokeByName(tool, u"SetOptionData", blockArg, &result), S_OK);
  EXPECT_EQ(result.boolVal, VARIANT_FALSE);

  ASSERT_EQ(platform::InvokeByName(tool, u"GetMenuName", {}, &result), S_OK);
  ASSERT_EQ(result.vt, VT_BSTR);
  EXPECT_NE(result.bstrVal[0], u'\0');
  // The returned string belongs to the caller; the earlier results were plain values with nothing
  // to free.
  VariantClear(&result);

  // The adjustments that need a dialog or a history answer no and touch nothing.
  HBUF32 src = Picture(4, 4);
  HBUF32 dst = reinterpret_cast<HBUF32>(0x1);
  const VARIANT three[] = {platform::VariantOfHandle(src), platform::VariantOf(VT_I8, 0),
                           platform::VariantOfHandle(&dst)};
  ASSERT_EQ(platform::InvokeByName(tool, u"DoAutoAdjust", three, &result), S_OK);
  EXPECT_EQ(result.boolVal, VARIANT_FALSE);
  EXPECT_EQ(dst, reinterpret_cast<HBUF32>(0x1));
  UINT bad = 0;
  EXPECT_EQ(platform::InvokeByName(tool, u"DoWizard", three, &result, &bad), DISP_E_BADPARAMCOUNT);
  EXPECT_EQ(platform::InvokeByName(tool, u"EditClipboardBitmap", three, &result, &bad), DISP_E_BADPARAMCOUNT);
  // The clipboard edit's fourth argument is a real: a text is refused there.
  VARIANT eight[8];
  for (VARIANT& v : eight) v = platform::VariantOf(VT_I4, 0);
  eight[3].vt = VT_BSTR;
  // Preset to a value the call cannot report for eight arguments, so a match proves the index was
  // written. The text is at index 3, which is 8 - 1 - 3 = 4 from the end.
  bad = 99;
  EXPECT_EQ(platform::InvokeByName(tool, u"EditClipboardBitmap", eight, &result, &bad), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(bad, 4u);  // counted from the last argument
  buf32Free(src);
}

TEST_F(BasicEditing, SilentRunReplaysTheStoredHistory) {
  HBUF32 src = Picture(40, 30);
  HBUF32 dst = nullptr;
  // Never confirmed: nothing to replay, the result slot stays empty.
  EXPECT_EQ(tool->DoWizardEx(src, nullptr, &dst, nullptr, 0), 0);
  EXPECT_EQ(dst, nullptr);
  EXPECT_FALSE(fs::exists(HistoryPath()));

  // A turn by 90 degrees, then a crop, then a hue shift.
  std::vector<HistoryRecord> records(3);
  records[0].tab = kTabRotate;
  auto rot = RotateBlock(0, 90.0, 0xFFFFFF);
  // The rotate state starts 264 bytes into the option block, and only that part goes into the
  // record. The full block is kept for the direct run below, so both paths use the same settings.
  std::memcpy(records[0].state.data(), rot.data() + 264, kRotateStateSize);
  records[1].tab = kTabCrop;
  auto crop = CropState(RECT{2, 3, 22, 500});  // clipped to the turned picture
  std::memcpy(records[1].state.data(), crop.data(), crop.size());
  records[2].tab = kTabHueSat;
  auto hs = HueSatState(HueSat{40, 10, 0});
  std::memcpy(records[2].state.data(), hs.data(), hs.size());
  // The tool already ran once without a history, so the next run succeeds only if it looks at the
  // file again.
  ASSERT_TRUE(SaveHistory(HistoryPath(), records, 0));

  HBUF32 mask = nullptr;
  ASSERT_TRUE(buf32Alloc(&mask, 8, 40, 30, 0, nullptr));
  // Here the marker must be overwritten: a run that succeeds without a source mask sets the slot
  // to null.
  HBUF32 dstMask = reinterpret_cast<HBUF32>(0x1);
  ASSERT_EQ(tool->DoWizardEx(src, nullptr, &dst, &dstMask, 0), 1);
  EXPECT_EQ(dstMask, nullptr) << "no source mask, no result mask";

  // The same tools applied directly.
  void* out = nullptr;
  ASSERT_EQ(platform::CoCreateInstanceByProgID("VMB85.Rotate", nullptr, IAdjustTool::Iid(), &out), S_OK);
  auto* rotate = static_cast<IAdjustTool*>(out);
  HBUF32 turned = nullptr;
  ASSERT_TRUE(rotate->SetOptionData(rot.data()));
  ASSERT_TRUE(rotate->DoAction(src, nullptr, &turned, nullptr));
  rotate->Release();
  int tw = 0, th = 0;
  buf32GetWHU(turned, &tw, &th, nullptr);
  HBUF32 cut = nullptr;
  // The stored crop rectangle as origin and size: the width is 22 - 2 = 20, and the bottom of 500
  // is cut to the turned height. With th at 40, that leaves 37 rows.
  ASSERT_TRUE(buf32GetBuf(turned, 2, 3, 20, th - 3, &cut));
  HBUF32 expected = nullptr;
  ASSERT_TRUE(ApplyHueSat(cut, nullptr, HueSat{40, 10, 0}, &expected));
  EXPECT_TRUE(SamePixels(dst, expected));

  for (HBUF32 b : {src, dst, mask, turned, cut, expected}) buf32Free(b);
}
