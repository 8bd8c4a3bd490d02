/*
 * Drives the rotate, brightness and colour balance tools through COM, first by direct interface
 * calls, then by name through late binding. The fixture starts COM, makes sure the tools are
 * registered, and holds every tool it creates until the test ends. The picture tests share one
 * path: build an option block, hand it over with SetOptionData, run DoAction on a tiny picture and
 * compare the resulting bytes. Buf owns the pictures, so a result written into its handle is freed
 * with it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "adjtools/EditTools.h"
#include "platform/ComAutomation.h"

namespace {

// Owns one picture handle. A default-constructed Buf is empty, and the address of its handle
// serves as a tool's result slot; the destructor then frees what the tool put there. Copying is
// deleted because two owners would free the same handle twice.
struct Buf {
  HBUF32 h = nullptr;
  Buf() = default;
  Buf(int bits, int w, int hh, const std::vector<BYTE>& px) {
    // The ASSERT macros return from the function and cannot be used in a constructor, so a failed
    // allocation is only recorded here.
    EXPECT_TRUE(buf32Alloc(&h, bits, w, hh, 0, nullptr));
    buf32MergeMem(h, 0, 0, px.data(), w, hh);
  }
  ~Buf() {
    if (h) buf32Free(h);
  }
  Buf(const Buf&) = delete;
  Buf& operator=(const Buf&) = delete;
  // Sizes the buffer by whole rows. The tests compare 2 x 1 pictures of 24 bits with exactly 6
  // bytes, so such a row must come without padding.
  std::vector<BYTE> Pixels() const {
    BUFINFO i{};
    buf32GetInfo(h, &i);
    std::vector<BYTE> v(size_t(i.bytesPerLine) * size_t(i.height));
    buf32GetMem(h, 0, 0, i.width, i.height, v.data());
    return v;
  }
  std::pair<int, int> Size() const {
    int w = 0, hh = 0;
    buf32GetWHU(h, &w, &hh, nullptr);
    return {w, hh};
  }
};

class EditTools : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so no test works with unregistered
  // tools.
  void SetUp() override {
    CoInitialize(nullptr);
    ASSERT_EQ(RegisterEditToolsIfMissing(), S_OK);
  }
  // The interfaces must be released before CoUninitialize closes COM on this thread.
  void TearDown() override {
    for (adjtools::IAdjustToolAuto* t : tools_) t->Release();
    CoFreeUnusedLibraries();
    CoUninitialize();
  }
  // The reference gained by the creation passes to tools_, so callers must not release the
  // pointer. After a failure the result is null, which is why the callers assert on it.
  adjtools::IAdjustToolAuto* Create(const char* progId) {
    IAdjustTool* tool = nullptr;
    EXPECT_EQ(platform::CoCreateInstanceByProgID(progId, nullptr, IAdjustTool::Iid(), reinterpret_cast<void**>(&tool)),
              S_OK);
    auto* full = static_cast<adjtools::IAdjustToolAuto*>(tool);
    if (full) tools_.push_back(full);
    return full;
  }
  // Builds a zeroed block whose first four bytes hold its own size, then lays each field's bytes
  // at its offset. Offset plus length must stay within the size, as 272 + 8 = 280 does in a block
  // of 288.
  static std::vector<BYTE> Block(LONG size, std::initializer_list<std::pair<size_t, std::vector<BYTE>>> fields) {
    std::vector<BYTE> block(static_cast<size_t>(size), 0);
    std::memcpy(block.data(), &size, sizeof size);
    for (const auto& [offset, bytes] : fields) std::memcpy(block.data() + offset, bytes.data(), bytes.size());
    return block;
  }
  // The type decides how many bytes a field fills: Bytes<int32_t> gives 4, Bytes(90.0) gives the 8
  // of a double.
  template <class T>
  static std::vector<BYTE> Bytes(T value) {
    std::vector<BYTE> v(sizeof value);
    std::memcpy(v.data(), &value, sizeof value);
    return v;
  }
  std::vector<adjtools::IAdjustToolAuto*> tools_;
};

TEST_F(EditTools, EachToolTakesOnlyItsOwnBlock) {
  const struct {
    const char* progId;
    LONG size;
  } tools[] = {{adjtools::kRotateProgId, 288}, {adjtools::kBrightnessProgId, 288}, {adjtools::kColourBalanceProgId, 272}};
  for (const auto& t : tools) {
    SCOPED_TRACE(t.progId);
    adjtools::IAdjustToolAuto* tool = Create(t.progId);
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->GetOptionSize(), t.size);
    std::vector<BYTE> block(static_cast<size_t>(t.size));
    ASSERT_TRUE(tool->GetOptionData(block.data()));
    // The tool writes its ProgID as zero-terminated text right behind the 4-byte size.
    EXPECT_STREQ(reinterpret_cast<const char*>(block.data() + 4), t.progId);
    EXPECT_TRUE(tool->SetOptionData(block.data()));
    // A block of the wrong size for this tool: 272 for the two tools that take 288, and 288 for
    // the one that takes 272.
    std::vector<BYTE> other = Block(t.size == 288 ? 272 : 288, {});
    EXPECT_FALSE(tool->SetOptionData(other.data()));
    EXPECT_FALSE(tool->SetOptionData(nullptr));
    HBUF32 out = nullptr;
    // Without a source the action must fail and leave the result slot as it was.
    EXPECT_FALSE(tool->DoAction(nullptr, nullptr, &out, nullptr));
    EXPECT_EQ(out, nullptr);
  }
}

TEST_F(EditTools, RotateTurnsWithTheFillAndMirrorsInModeOne) {
  adjtools::IAdjustToolAuto* tool = Create(adjtools::kRotateProgId);
  ASSERT_NE(tool, nullptr);
  // 4 x 2: red, green, blue, white on top; black below.
  std::vector<BYTE> px = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  Buf src(24, 4, 2, px);
  // Mode 0 at 264 turns the picture by the double at 272. A turn of 90 degrees swaps the sides, so
  // 4 x 2 becomes 2 x 4.
  std::vector<BYTE> block = Block(288, {{264, Bytes<int32_t>(0)}, {272, Bytes(90.0)}, {280, {9, 8, 7}}});
  ASSERT_TRUE(tool->SetOptionData(block.data()));
  Buf turned;
  ASSERT_TRUE(tool->DoAction(src.h, nullptr, &turned.h, nullptr));
  EXPECT_EQ(turned.Size(), std::make_pair(2, 4));

  block = Block(288, {{264, Bytes<int32_t>(1)}});
  ASSERT_TRUE(tool->SetOptionData(block.data()));
  // Only the first mask pixel is set, so after mirroring the last pixel of that row, index 3, must
  // be the set one.
  Buf mask(8, 4, 2, {255, 0, 0, 0, 0, 0, 0, 0});
  Buf mirrored, mirroredMask;
  ASSERT_TRUE(tool->DoAction(src.h, mask.h, &mirrored.h, &mirroredMask.h));
  // At 3 bytes a pixel, column 3 occupies bytes 9 to 11. Mirroring brings its white to the front
  // and puts the red of column 0 there.
  const std::vector<BYTE> m = mirrored.Pixels();
  EXPECT_EQ(std::vector<BYTE>(m.begin(), m.begin() + 3), (std::vector<BYTE>{255, 255, 255}));
  EXPECT_EQ(std::vector<BYTE>(m.begin() + 9, m.begin() + 12), (std::vector<BYTE>{255, 0, 0}));
  ASSERT_NE(mirroredMask.h, nullptr);
  EXPECT_EQ(mirroredMask.Pixels()[3], 255);
}

TEST_F(EditTools, BrightnessContrastByHandAndAutomatic) {
  adjtools::IAdjustToolAuto* tool = Create(adjtools::kBrightnessProgId);
  ASSERT_NE(tool, nullptr);
  Buf src(8, 4, 1, {100, 120, 140, 160});
  // The expected values show the arithmetic. Contrast -30 shrinks the steps of 20 to 14, a factor
  // of 0.7. Brightness 100 adds 128: 100 becomes 228, 120 becomes 248, and 140 would become 268
  // but stops at 255. Contrast -100 folds everything onto 128.
  struct Case {
    int brightness, contrast;
    std::vector<BYTE> expected;
  } cases[] = {
      {0, 0, {100, 120, 140, 160}},
      {-50, -30, {45, 59, 73, 87}},  // the crop page's dimmed preview
      {100, 0, {228, 248, 255, 255}},
      {0, -100, {128, 128, 128, 128}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.brightness);
    std::vector<BYTE> block = Block(288, {{268, Bytes<int32_t>(c.brightness)}, {272, Bytes<int32_t>(c.contrast)}});
    ASSERT_TRUE(tool->SetOptionData(block.data()));
    Buf out;
    ASSERT_TRUE(tool->DoAction(src.h, nullptr, &out.h, nullptr));
    EXPECT_EQ(out.Pixels(), c.expected);
    EXPECT_EQ(src.Pixels(), (std::vector<BYTE>{100, 120, 140, 160}));  // the source stays
  }
  Buf automatic;
  ASSERT_TRUE(tool->DoAutoAdjust(src.h, nullptr, &automatic.h));
  // The source spans 160 - 100 = 60 levels, which is the bound the result has to exceed.
  const std::vector<BYTE> a = automatic.Pixels();
  EXPECT_GT(a[3] - a[0], 60);  // a narrow picture gets more contrast
}

TEST_F(EditTools, ColourBalanceMovesEachChannelByItsLevel) {
  adjtools::IAdjustToolAuto* tool = Create(adjtools::kColourBalanceProgId);
  ASSERT_NE(tool, nullptr);
  Buf src(24, 2, 1, {100, 100, 100, 200, 50, 250});
  // The levels are centred on 127: 177 adds 50, 127 changes nothing and 87 takes 40 away. So 100,
  // 100, 100 becomes 150, 100, 60.
  std::vector<BYTE> block = Block(272, {{264, {177, 127, 87}}});
  ASSERT_TRUE(tool->SetOptionData(block.data()));
  Buf out;
  ASSERT_TRUE(tool->DoAction(src.h, nullptr, &out.h, nullptr));
  EXPECT_EQ(out.Pixels(), (std::vector<BYTE>{150, 100, 60, 250, 50, 210}));
}

// Late-bound callers reach every tool's methods by name: DISPIDs 1 to 18 in
// slot order, buffers and block addresses as pointer-sized integers; a call
// by name does what the slot does.
TEST_F(EditTools, EveryToolAnswersByName) {
  // The order matters: index plus one is the expected DISPID, so GetThumbnail is 1 and DoAction
  // 15.
  const char16_t* names[] = {u"GetThumbnail",        u"GetIcon",          u"GetMenuName",     u"GetSubMenuName",
                             u"GetOptionSize",       u"SetOptionData",    u"GetOptionData",   u"ResetOptionData",
                             u"BackupClipboard",     u"RestoreClipboard", u"SetBackgroundColor",
                             u"SetTransparentColor", u"DoWizardFromClipboard", u"DoWizard", u"DoAction",
                             u"DoAutoAdjust",        u"EnableGamma",      u"GetHelpString"};
  // The brightness row's eight bytes are 0 at 264 and a little-endian 50 at 268. That adds 64: 100
  // becomes 164, 50 becomes 114, and 200 and 250 stop at 255. The rotate row's mode 1 swaps the
  // two pixels.
  const struct {
    const char* progId;
    LONG size;
    const char16_t* name;
    std::vector<BYTE> block;  // fields from 264 on
    std::vector<BYTE> expected;  // of the 2 x 1 picture below
  } tools[] = {
      {adjtools::kRotateProgId, 288, u"Rotate", Bytes<int32_t>(1), {200, 50, 250, 100, 100, 100}},
      {adjtools::kBrightnessProgId, 288, u"Brightness and Contrast", {0, 0, 0, 0, 50, 0, 0, 0},
       {164, 164, 164, 255, 114, 255}},
      {adjtools::kColourBalanceProgId, 272, u"Color Balance", {177, 127, 87}, {150, 100, 60, 250, 50, 210}},
  };
  for (const auto& t : tools) {
    SCOPED_TRACE(t.progId);
    adjtools::IAdjustToolAuto* tool = Create(t.progId);
    ASSERT_NE(tool, nullptr);
    for (size_t i = 0; i < std::size(names); ++i) {
      char16_t* asked[] = {const_cast<char16_t*>(names[i])};
      LONG id = 0;
      EXPECT_EQ(tool->GetIDsOfNames(GUID_NULL, asked, 1, 0, &id), S_OK) << i;
      EXPECT_EQ(id, LONG(i + 1));
    }
    char16_t* other[] = {const_cast<char16_t*>(u"EditClipboardBitmap")};  // the Adjust Image tool's alone
    LONG id = 0;
    EXPECT_EQ(tool->GetIDsOfNames(GUID_NULL, other, 1, 0, &id), DISP_E_UNKNOWNNAME);

    VARIANT result{};
    ASSERT_EQ(platform::InvokeByName(tool, u"GetOptionSize", {}, &result), S_OK);
    EXPECT_EQ(result.vt, VT_I4);
    EXPECT_EQ(result.lVal, t.size);
    ASSERT_EQ(platform::InvokeByName(tool, u"GetMenuName", {}, &result), S_OK);
    ASSERT_EQ(result.vt, VT_BSTR);
    EXPECT_EQ(std::u16string(result.bstrVal), t.name);
    // The BSTR belongs to the caller; clearing frees it and leaves the VARIANT empty for the next
    // call.
    VariantClear(&result);

    std::vector<BYTE> block = Block(t.size, {{264, t.block}});
    // The argument carries only the address, so the vector must stay alive and keep its size
    // during the call.
    const VARIANT blockArg[] = {platform::VariantOfHandle(block.data())};
    ASSERT_EQ(platform::InvokeByName(tool, u"SetOptionData", blockArg, &result), S_OK);
    EXPECT_EQ(result.vt, VT_BOOL);
    EXPECT_EQ(result.boolVal, VARIANT_TRUE);
    std::vector<BYTE> back(static_cast<size_t>(t.size));
    const VARIANT backArg[] = {platform::VariantOfHandle(back.data())};
    ASSERT_EQ(platform::InvokeByName(tool, u"GetOptionData", backArg, &result), S_OK);
    // The whole block is compared, so the zeros at offset 4 must come back as they were handed
    // over, not replaced by the ProgID.
    EXPECT_EQ(back, block);

    // source, source mask, address of the result, address of the result mask
    Buf src(24, 2, 1, {100, 100, 100, 200, 50, 250});
    Buf out;
    const VARIANT args[] = {platform::VariantOfHandle(src.h), platform::VariantOfHandle(nullptr),
                            platform::VariantOfHandle(&out.h), platform::VariantOfHandle(nullptr)};
    ASSERT_EQ(platform::InvokeByName(tool, u"DoAction", args, &result), S_OK);
    EXPECT_EQ(result.boolVal, VARIANT_TRUE);
    ASSERT_NE(out.h, nullptr);
    EXPECT_EQ(out.Pixels(), t.expected);

    UINT bad = 0;
    // One argument short: the result mask's address has to be passed even when it is null.
    EXPECT_EQ(platform::InvokeByName(tool, u"DoAction", std::span(args, 3), &result, &bad), DISP_E_BADPARAMCOUNT);
    const VARIANT real[] = {platform::VariantOfReal(0.5f)};  // never an address
    EXPECT_EQ(platform::InvokeByName(tool, u"SetOptionData", real, &result, &bad), DISP_E_TYPEMISMATCH);
    const VARIANT gamma[] = {platform::VariantOf(VT_I4, 1)};
    EXPECT_EQ(platform::InvokeByName(tool, u"EnableGamma", gamma, &result), S_OK);
  }

  // The automatic correction by name gives what its slot gives.
  adjtools::IAdjustToolAuto* tool = Create(adjtools::kBrightnessProgId);
  ASSERT_NE(tool, nullptr);
  Buf src(8, 4, 1, {100, 120, 140, 160});
  Buf direct, byName;
  ASSERT_TRUE(tool->DoAutoAdjust(src.h, nullptr, &direct.h));
  const VARIANT args[] = {platform::VariantOfHandle(src.h), platform::VariantOfHandle(nullptr),
                          platform::VariantOfHandle(&byName.h)};
  VARIANT result{};
  ASSERT_EQ(platform::InvokeByName(tool, u"DoAutoAdjust", args, &result), S_OK);
  EXPECT_EQ(result.boolVal, VARIANT_TRUE);
  ASSERT_NE(byName.h, nullptr);
  EXPECT_EQ(byName.Pixels(), direct.Pixels());
}

}  // namespace
