// The crop tool as its callers reach it: created by its name through the
// component layer, driven through the edit-tool interface without a dialog.
#include <gtest/gtest.h>
#include <wx/init.h>

#include <cstring>
#include <vector>

#include "k32Base/k32Base.h"
#include "platform/Com.h"
#include "platform/ComAutomation.h"
#include "platform/Modules.h"
#include "trimwiz/IAdjustTool.h"

namespace {

HBUF32 Picture(int bits, int w, int h) {
  HBUF32 b = nullptr;
  buf32Alloc(&b, bits, w, h, BUF32_KIND_PLAIN, nullptr);
  int bytes = bits / 8;
  std::vector<BYTE> row(size_t(w) * size_t(bytes));
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < bytes; ++c) row[size_t(x * bytes + c)] = BYTE(x + y * 3 + c);
    buf32Line(b, y, BUF32_LINE_WRITE, row.data());
  }
  return b;
}

struct Size {
  int w = 0, h = 0, bytes = 0;
};
Size SizeOf(HBUF32 b) {
  Size s;
  buf32GetWHU(b, &s.w, &s.h, &s.bytes);
  return s;
}

BYTE PixelByte(HBUF32 b, int x, int y) { return *buf32PointAddr(b, x, y); }

class CropTool : public ::testing::Test {
 protected:
  void SetUp() override {
    HMODULE server = LoadLibrary(TRIMWIZ_MODULE);
    ASSERT_NE(server, nullptr) << platform::LastModuleErrorText();
    auto reg = reinterpret_cast<DllRegisterServerFn>(GetProcAddress(server, "DllRegisterServer"));
    ASSERT_NE(reg, nullptr);
    ASSERT_EQ(reg(), S_OK);
    FreeLibrary(server);
    ASSERT_EQ(platform::CoCreateInstanceByProgID("VMB85.Crop", nullptr, IAdjustTool::Iid(),
                                                 reinterpret_cast<void**>(&tool_)),
              S_OK);
    ASSERT_NE(tool_, nullptr);
  }
  void TearDown() override {
    if (tool_) tool_->Release();
    for (HBUF32 b : owned_)
      if (b) buf32Free(b);
  }
  HBUF32 Keep(HBUF32 b) {
    owned_.push_back(b);
    return b;
  }
  // A block of the tool's size with a mode and a rectangle.
  std::vector<BYTE> Block(int32_t mode, RECT r, int32_t size = 344) {
    std::vector<BYTE> block(344 > size ? 344 : size_t(size));
    const int32_t fields[] = {mode, r.left, r.top, r.right, r.bottom};
    std::memcpy(block.data(), &size, 4);
    std::memcpy(block.data() + 264, fields, sizeof fields);
    return block;
  }

  IAdjustTool* tool_ = nullptr;
  std::vector<HBUF32> owned_;
};

}  // namespace

TEST_F(CropTool, DoActionCropsToTheRectangle) {
  struct Case {
    int bits;
    RECT rect;
    bool mask;
    int wantW, wantH;
  } cases[] = {
      {24, {10, 20, 110, 70}, false, 100, 50},
      {24, {10, 20, 110, 70}, true, 100, 50},
      {8, {0, 0, 5, 7}, false, 5, 7},
      {32, {150, 90, 400, 400}, false, 50, 10},  // clipped to the picture
      {48, {1, 1, 3, 4}, false, 2, 3},
  };
  for (const Case& c : cases) {
    HBUF32 src = Keep(Picture(c.bits, 200, 100));
    HBUF32 mask = c.mask ? Keep(Picture(8, 200, 100)) : nullptr;
    auto block = Block(0, c.rect);
    ASSERT_EQ(tool_->SetOptionData(block.data()), 1);
    HBUF32 dst = nullptr, dstMask = nullptr;
    ASSERT_EQ(tool_->DoAction(src, mask, &dst, &dstMask), 1) << c.bits;
    Keep(dst);
    const Size s = SizeOf(dst);
    EXPECT_EQ(s.w, c.wantW);
    EXPECT_EQ(s.h, c.wantH);
    EXPECT_EQ(s.bytes, c.bits / 8);
    EXPECT_EQ(PixelByte(dst, 0, 0), PixelByte(src, c.rect.left, c.rect.top));
    EXPECT_EQ(PixelByte(dst, 1, 1), PixelByte(src, c.rect.left + 1, c.rect.top + 1));
    if (c.mask) {
      Keep(dstMask);
      const Size m = SizeOf(dstMask);
      EXPECT_EQ(m.w, 100);
      EXPECT_EQ(m.h, 50);
      EXPECT_EQ(m.bytes, 1);
    } else {
      EXPECT_EQ(dstMask, nullptr);
    }
  }
}

TEST_F(CropTool, DoActionAutomaticModes) {
  // A white margin around a grey block: modes 1 and 2 find the block.
  HBUF32 src = Keep(nullptr);
  buf32Alloc(&src, 24, 60, 40, BUF32_KIND_PLAIN, nullptr);
  owned_.back() = src;
  std::vector<BYTE> row(60 * 3);
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 60; ++x)
      for (int c = 0; c < 3; ++c)
        row[size_t(x * 3 + c)] = (x >= 10 && x < 50 && y >= 5 && y < 25) ? 100 : 255;
    buf32Line(src, y, BUF32_LINE_WRITE, row.data());
  }
  for (int mode : {1, 2}) {
    auto block = Block(mode, RECT{0, 0, 0, 0});
    ASSERT_EQ(tool_->SetOptionData(block.data()), 1);
    HBUF32 dst = nullptr;
    ASSERT_EQ(tool_->DoAction(src, nullptr, &dst, nullptr), 1) << mode;
    Keep(dst);
    EXPECT_EQ(SizeOf(dst).w, 40);
    EXPECT_EQ(SizeOf(dst).h, 20);
    // The rectangle found becomes the tool's.
    std::vector<BYTE> out(344);
    ASSERT_EQ(tool_->GetOptionData(out.data()), 1);
    int32_t rect[4];
    std::memcpy(rect, out.data() + 268, sizeof rect);
    EXPECT_EQ(rect[0], 10);
    EXPECT_EQ(rect[1], 5);
    EXPECT_EQ(rect[2], 50);
    EXPECT_EQ(rect[3], 25);
  }
}

TEST_F(CropTool, OneBitPicturesAndAutomaticCropsOfOtherDepths) {
  HBUF32 bilevel = nullptr;
  ASSERT_TRUE(buf32Alloc(&bilevel, 1, 40, 20, BUF32_KIND_PLAIN, nullptr));
  Keep(bilevel);
  auto block = Block(0, RECT{8, 2, 24, 12});
  ASSERT_EQ(tool_->SetOptionData(block.data()), 1);
  HBUF32 dst = nullptr;
  ASSERT_EQ(tool_->DoAction(bilevel, nullptr, &dst, nullptr), 1);
  Keep(dst);
  EXPECT_EQ(SizeOf(dst).w, 16);
  EXPECT_EQ(SizeOf(dst).h, 10);
  // A 48-bit picture has no border colour to find: the whole picture.
  HBUF32 deep = Keep(Picture(48, 30, 20));
  auto automatic = Block(1, RECT{0, 0, 0, 0});
  ASSERT_EQ(tool_->SetOptionData(automatic.data()), 1);
  HBUF32 whole = nullptr;
  ASSERT_EQ(tool_->DoAction(deep, nullptr, &whole, nullptr), 1);
  Keep(whole);
  EXPECT_EQ(SizeOf(whole).w, 30);
  EXPECT_EQ(SizeOf(whole).h, 20);
}

TEST_F(CropTool, BadArgumentsFailBeforeAnythingIsFreed) {
  HBUF32 src = Keep(Picture(24, 200, 100));
  HBUF32 mask = Keep(Picture(8, 200, 100));
  auto block = Block(0, RECT{10, 20, 110, 70});
  ASSERT_EQ(tool_->SetOptionData(block.data()), 1);
  // A mask without a slot for the cut mask: the destination's buffer stays.
  HBUF32 held = Picture(24, 4, 4);
  HBUF32 dst = held;
  EXPECT_EQ(tool_->DoAction(src, mask, &dst, nullptr), 0);
  EXPECT_EQ(dst, held);
  EXPECT_TRUE(buf32CheckValid(held));
  // No destination slot, no source, a stale source: refused.
  EXPECT_EQ(tool_->DoAction(src, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(tool_->DoAction(nullptr, nullptr, &dst, nullptr), 0);
  // A mask of another size than the picture.
  HBUF32 small = Keep(Picture(8, 20, 10));
  HBUF32 dstMask = nullptr;
  EXPECT_EQ(tool_->DoAction(src, small, &dst, &dstMask), 0);
  EXPECT_EQ(dst, held);
  // An empty rectangle, or one outside the picture, fails; the slot it freed
  // is cleared, never left pointing at a freed buffer.
  for (RECT r : {RECT{10, 10, 10, 50}, RECT{300, 300, 400, 400}}) {
    auto empty = Block(0, r);
    ASSERT_EQ(tool_->SetOptionData(empty.data()), 1);
    EXPECT_EQ(tool_->DoAction(src, nullptr, &dst, nullptr), 0);
    EXPECT_EQ(dst, nullptr);
  }
  EXPECT_FALSE(buf32CheckValid(held));
  // A buffer held in the slot is freed and replaced on success.
  HBUF32 old = Picture(24, 4, 4);
  dst = old;
  ASSERT_EQ(tool_->SetOptionData(block.data()), 1);
  ASSERT_EQ(tool_->DoAction(src, nullptr, &dst, nullptr), 1);
  Keep(dst);
  EXPECT_NE(dst, old);
  EXPECT_FALSE(buf32CheckValid(old));
}

TEST_F(CropTool, OptionBlockRoundTripAndTheOtherSlots) {
  EXPECT_EQ(tool_->GetOptionSize(), 344);
  auto wrong = Block(0, RECT{1, 1, 2, 2}, 288);
  EXPECT_EQ(tool_->SetOptionData(wrong.data()), 0);
  EXPECT_EQ(tool_->SetOptionData(nullptr), 0);
  EXPECT_EQ(tool_->GetOptionData(nullptr), 0);
  auto block = Block(2, RECT{1, 2, 3, 4});
  ASSERT_EQ(tool_->SetOptionData(block.data()), 1);
  std::vector<BYTE> out(344, 0);
  ASSERT_EQ(tool_->GetOptionData(out.data()), 1);
  EXPECT_EQ(tool_->SetOptionData(out.data()), 1);
  EXPECT_STREQ(reinterpret_cast<const char*>(out.data() + 4), "Zeltor.Crop");
  ASSERT_EQ(tool_->ResetOptionData(), 1);
  ASSERT_EQ(tool_->GetOptionData(out.data()), 1);
  int32_t fields[5];
  std::memcpy(fields, out.data() + 264, sizeof fields);
  EXPECT_EQ(fields[0], 2);  // the mode stays
  EXPECT_EQ(fields[1] | fields[2] | fields[3] | fields[4], 0);
  EXPECT_EQ(tool_->GetThumbnail(), nullptr);
  {
    wxInitializer toolkit;  // the icon is decoded by the toolkit's picture readers
    IDispatch* icon = tool_->GetIcon();  // its pixels are checked with the Adjust Image tool's
    ASSERT_NE(icon, nullptr);
    icon->Release();
  }
  BSTR name = tool_->GetMenuName();
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name[0], u'\0');
  CoTaskMemFree(name);
  EXPECT_EQ(tool_->RestoreClipboard(), 0);  // nothing backed up
  // The second interface is there too.
  IAdjustToolWnd* wnd = nullptr;
  ASSERT_EQ(tool_->QueryInterface(IAdjustToolWnd::Iid(), reinterpret_cast<void**>(&wnd)), S_OK);
  wnd->Release();
}

TEST_F(CropTool, UnregisteringRemovesTheClass) {
  tool_->Release();
  tool_ = nullptr;
  HMODULE server = LoadLibrary(TRIMWIZ_MODULE);
  ASSERT_NE(server, nullptr);
  auto unreg = reinterpret_cast<DllRegisterServerFn>(GetProcAddress(server, "DllUnregisterServer"));
  ASSERT_NE(unreg, nullptr);
  EXPECT_EQ(unreg(), S_OK);
  FreeLibrary(server);
  IAdjustTool* tool = nullptr;
  EXPECT_EQ(platform::CoCreateInstanceByProgID("VMB85.Crop", nullptr, IAdjustTool::Iid(),
                                               reinterpret_cast<void**>(&tool)),
            REGDB_E_CLASSNOTREG);
  EXPECT_EQ(tool, nullptr);
}

// Binary callers reach the methods by their place in the table: the size at
// slot 11, the crop's own gamma and help text right after slot 21.
TEST_F(CropTool, MethodsSitInTheirSlots) {
  void** table = *reinterpret_cast<void***>(tool_);
  using SizeFn = LONG (*)(IAdjustTool*);
  using TextFn = BSTR (*)(IAdjustTool*);
  EXPECT_EQ(reinterpret_cast<SizeFn>(table[11])(tool_), 344);
  BSTR help = reinterpret_cast<TextFn>(table[23])(tool_);
  ASSERT_NE(help, nullptr);
  EXPECT_EQ(help[0], u'\0');
  CoTaskMemFree(help);
}

// Late-bound callers reach the same methods by name: DISPIDs 1 to 17 in slot
// order, buffers and block addresses as pointer-sized integers.
TEST_F(CropTool, MethodsAnswerByName) {
  const char16_t* names[] = {u"GetThumbnail",       u"GetIcon",          u"GetMenuName",     u"GetSubMenuName",
                             u"GetOptionSize",      u"SetOptionData",    u"GetOptionData",   u"ResetOptionData",
                             u"BackupClipboard",    u"RestoreClipboard", u"SetBackgroundColor",
                             u"SetTransparentColor", u"DoWizardFromClipboard", u"DoWizard", u"DoAction",
                             u"EnableGamma",        u"GetHelpString"};
  for (size_t i = 0; i < std::size(names); ++i) {
    char16_t* asked[] = {const_cast<char16_t*>(names[i])};
    LONG id = 0;
    EXPECT_EQ(tool_->GetIDsOfNames(GUID_NULL, asked, 1, 0, &id), S_OK) << i;
    EXPECT_EQ(id, LONG(i + 1));
  }
  char16_t* other[] = {const_cast<char16_t*>(u"DoAutoAdjust")};  // not a crop tool's method
  LONG id = 0;
  EXPECT_EQ(tool_->GetIDsOfNames(GUID_NULL, other, 1, 0, &id), DISP_E_UNKNOWNNAME);

  VARIANT result{};
  ASSERT_EQ(platform::InvokeByName(tool_, u"GetOptionSize", {}, &result), S_OK);
  EXPECT_EQ(result.vt, VT_I4);
  EXPECT_EQ(result.lVal, 344);
  auto block = Block(0, RECT{10, 20, 110, 70});
  const VARIANT blockArg[] = {platform::VariantOfHandle(block.data())};
  ASSERT_EQ(platform::InvokeByName(tool_, u"SetOptionData", blockArg, &result), S_OK);
  EXPECT_EQ(result.vt, VT_BOOL);
  EXPECT_EQ(result.boolVal, VARIANT_TRUE);

  // source, source mask, address of the result, address of the result mask
  HBUF32 src = Keep(Picture(24, 200, 100));
  HBUF32 mask = Keep(Picture(8, 200, 100));
  HBUF32 dst = nullptr, dstMask = nullptr;
  const VARIANT args[] = {platform::VariantOfHandle(src), platform::VariantOfHandle(mask),
                          platform::VariantOfHandle(&dst), platform::VariantOfHandle(&dstMask)};
  ASSERT_EQ(platform::InvokeByName(tool_, u"DoAction", args, &result), S_OK);
  EXPECT_EQ(result.boolVal, VARIANT_TRUE);
  Keep(dst);
  Keep(dstMask);
  EXPECT_EQ(SizeOf(dst).w, 100);
  EXPECT_EQ(SizeOf(dst).h, 50);
  EXPECT_EQ(SizeOf(dst).bytes, 3);
  EXPECT_EQ(SizeOf(dstMask).bytes, 1);
  EXPECT_EQ(PixelByte(dst, 0, 0), PixelByte(src, 10, 20));

  UINT bad = 0;
  EXPECT_EQ(platform::InvokeByName(tool_, u"DoAction", std::span(args, 3), &result, &bad), DISP_E_BADPARAMCOUNT);
  ASSERT_EQ(platform::InvokeByName(tool_, u"GetHelpString", {}, &result), S_OK);
  ASSERT_EQ(result.vt, VT_BSTR);
  EXPECT_EQ(result.bstrVal[0], u'\0');
  VariantClear(&result);
}
