// The save-format choice: which formats are offered, the first selection,
// what OK takes, and the acquisition manager taking the result (the
// numbering restarts only for a new prefix).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "k32Comm/ErrorRecord.h"
#include "k32File/FormatInfo.h"
#include "platform/MessageBoxCodes.h"
#include "scan/AcquireManager.h"
#include "scan/SaveFormatChoice.h"
#include "testing/TestEnvironment.h"

namespace {

using scan::CSaveFormatChoice;

// One made-up format. FakeChoice::FormatInfo copies these fields into a fresh KFFORMATINFO, so a
// test sees just what the listing code reads from such a block.
struct FakeFormat {
  WORD capability;
  WORD capabilityEx;
  DWORD options;
  const char* ext;
  const char* description;
};

// A file library of the test's own formats (null: the block cannot be had).
class FakeChoice : public CSaveFormatChoice {
 public:
  // A format's id is its position plus one, so the order given here decides the ids that the tests
  // expect.
  std::vector<const FakeFormat*> formats;
  int jpeg = 0;
  // Blocks handed out and not yet freed. It is mutable because both overrides that count are
  // const; a test expects 0 once the list is filled, on failure too.
  mutable int live = 0;

 protected:
  int FormatCount() const override { return static_cast<int>(formats.size()); }
  HGLOBAL FormatInfo(int id) const override {
    const FakeFormat* f = formats[static_cast<size_t>(id - 1)];
    if (!f) return nullptr;
    // The block starts zeroed, so the description copied below, cut to one character less than its
    // field, keeps a terminating zero.
    auto* info = new KFFORMATINFO{};
    info->wCapability = f->capability;
    info->wCapabilityEx = f->capabilityEx;
    info->bSaveOptions = f->options;
    std::strncpy(info->szExt, f->ext, sizeof info->szExt);  // may fill the field without its zero
    std::strncpy(info->szDescription, f->description, sizeof info->szDescription - 1);
    ++live;
    return info;
  }
  void FreeFormatInfo(HGLOBAL info) const override {
    --live;
    delete static_cast<KFFORMATINFO*>(info);
  }
  // Ignores the name asked for. A value of 0 matches no entry, as ids start at 1.
  int FormatIdOf(const char*) const override { return jpeg; }
};

const FakeFormat kJpeg{0x28, 0, 1, "JPG", "JPEG picture"};
const FakeFormat kReadOnly{0, 0, 0, "RAW", "Camera"};
// 0x820 holds the same 0x20 bit that gets kLongExt listed, so it is the 0x800 bit that keeps this
// format out.
const FakeFormat kNotOffered{0x820, 0, 0, "KFO", "Hidden"};
const FakeFormat kTiff{0x6F, 0x07, 0, "TIF", "TIFF picture"};
const FakeFormat kLongExt{0x20, 0, 0, "JPEG", "Four letters"};

int Error() { return c32GetDLLErrorInfo(nullptr, 0, nullptr, nullptr, nullptr, nullptr); }

}  // namespace

TEST(SaveFormatChoice, OnlyFormatsThatSaveAreListed) {
  FakeChoice c;
  c.formats = {&kReadOnly, &kJpeg, &kNotOffered, &kTiff, &kLongExt};
  c.jpeg = 2;
  c.Start(-1, "Scan", 1);
  ASSERT_TRUE(c.FillFormatList());
  // Of the ids 1 to 5, only 2, 4 and 5 are listed, so a list position and a format id differ:
  // entry 1 has id 4.
  ASSERT_EQ(c.Entries().size(), 3u);
  EXPECT_EQ(c.Entries()[0].text, "JPEG picture (JPG)");
  EXPECT_EQ(c.Entries()[1].id, 4);
  EXPECT_EQ(c.Entries()[1].capabilityEx, 0x07u);
  // An extension that fills its field is read no further than the field.
  EXPECT_EQ(c.Entries()[2].extension, "JPEG");
  EXPECT_EQ(c.live, 0);
  // No format chosen: the library's JPG.
  EXPECT_EQ(c.InitialSelection(), 0);
  c.Select(0);
  EXPECT_TRUE(c.OptionsEnabled());
  EXPECT_EQ(c.ExtensionLabel(), ".JPG");
  c.Select(1);
  EXPECT_FALSE(c.OptionsEnabled());
  EXPECT_EQ(c.ExtensionLabel(), ".TIF");
}

TEST(SaveFormatChoice, FirstSelection) {
  // Ids 2 and 4 are listed, as entries 0 and 1. A chosen id that is listed wins over the JPG (4
  // with jpeg 2 gives entry 1). Ids 1, which cannot save, and 9, which does not exist, both end at
  // entry 0.
  struct Case {
    int chosen, jpeg, expected;
  } cases[] = {{-1, 0, 0}, {-1, 4, 1}, {4, 2, 1}, {2, 2, 0}, {1, 2, 0}, {9, 2, 0}};
  for (const Case& k : cases) {
    FakeChoice c;
    c.formats = {&kReadOnly, &kJpeg, &kNotOffered, &kTiff};
    c.jpeg = k.jpeg;
    c.Start(k.chosen, "", 0);
    ASSERT_TRUE(c.FillFormatList());
    EXPECT_EQ(c.InitialSelection(), k.expected) << k.chosen << " " << k.jpeg;
  }
}

TEST(SaveFormatChoice, NoFormatThatSavesRecords4006) {
  // The place recorded with the error tells the causes apart: 2 when formats exist but none is
  // listed, 1 when there are none or a block cannot be had. In the last case the JPEG read before
  // the failure must not stay in the list.
  struct Case {
    std::vector<const FakeFormat*> formats;
    int place;
  } cases[] = {{{}, 1}, {{&kReadOnly, &kNotOffered}, 2}, {{&kJpeg, nullptr}, 1}};
  for (const Case& k : cases) {
    // Clears the previous case's error, so the code and place read below come from this fill.
    c32ResetDLLErrInfo();
    FakeChoice c;
    c.formats = k.formats;
    EXPECT_FALSE(c.FillFormatList());
    EXPECT_TRUE(c.Entries().empty());
    int place = 0;
    EXPECT_EQ(c32GetDLLErrorInfo(nullptr, 0, nullptr, nullptr, nullptr, &place), scan::kErrNoSaveFormat);
    EXPECT_EQ(place, k.place);
    EXPECT_EQ(c.live, 0);
  }
  c32ResetDLLErrInfo();
  EXPECT_EQ(Error(), 0);
}

TEST(SaveFormatChoice, OkTakesTheSelectedFormatAndTheTrimmedPrefix) {
  // Blanks and tabs are trimmed before the prefix is judged, so " .. " is refused as "..", while a
  // field of blanks is accepted as an empty prefix.
  struct Case {
    const char* field;
    bool taken;
    const char* prefix;
  } cases[] = {{"  Holiday \t", true, "Holiday"}, {"   ", true, ""}, {"a/b", false, ""}, {" .. ", false, ""}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.field);
    FakeChoice c;
    c.formats = {&kJpeg, &kTiff};
    c.Start(1, "Scan", 2);
    ASSERT_TRUE(c.FillFormatList());
    c.Select(1);
    EXPECT_EQ(c.TakeOk(k.field, 0) != 0, k.taken);
    if (!k.taken) {
      // A refused prefix leaves the values given to Start, even though another format was selected
      // and 0 was passed for ToWeb.
      EXPECT_EQ(c.Prefix(), "Scan");
      EXPECT_EQ(c.ToWeb(), 2);
      continue;
    }
    int format = 0, imageType = 0;
    // The prefix goes in with the old value and is replaced; both accepted fields differ from it.
    std::string prefix = "Scan", ext;
    DWORD cap = 0, capEx = 0;
    EXPECT_FALSE(c.TakeResult(&format, &imageType, &prefix, &ext, &cap, &capEx));
    EXPECT_EQ(prefix, k.prefix);
    EXPECT_EQ(format, 2);
    EXPECT_EQ(ext, "TIF");
    EXPECT_EQ(cap, 0x6Fu);
    EXPECT_EQ(capEx, 0x07u);
    EXPECT_EQ(imageType, 2);
    EXPECT_EQ(c.ToWeb(), 0);
  }
}

TEST(SaveFormatChoice, PreferredDataTypes) {
  // Rows with several bits fix which one wins: 0x0C (0x08 and 0x04) gives 4, but 0x09 (0x08 and
  // 0x01) gives 32. No bits, or 0x800 alone, give 0.
  struct Case {
    DWORD capability, type;
  } cases[] = {{0x28, 2}, {0x0C, 4}, {0x40, 1}, {0x18, 16}, {0x09, 32}, {0x03, 8}, {0x01, 64}, {0, 0}, {0x800, 0}};
  for (const Case& k : cases)
    EXPECT_EQ(scan::CAcquireManager::GetPreferredDataType(k.capability), k.type) << k.capability;
}

namespace {
// The window's part in the manager's choice: picks entry `g_pick` and the
// prefix `g_prefix`, or cancels.
int g_pick = 0;
const char* g_prefix = "";
int g_answer = IDOK;
int FakeDialog(HWND, CSaveFormatChoice& choice) {
  if (!choice.FillFormatList()) return -1;
  choice.Select(choice.InitialSelection());
  // Returns before TakeOk, so a cancelled dialog has taken nothing.
  if (g_answer != IDOK) return g_answer;
  choice.Select(g_pick);
  choice.TakeOk(g_prefix, 1);
  return IDOK;
}
}  // namespace

TEST(SaveFormatChoice, TheManagerTakesTheChoiceAndRestartsNumberingOnlyForANewPrefix) {
  vmbtest::MakeScratchDir("savefmt");
  scan::CAcquireManager m;
  m.FileFormat = -1;
  m.Prefix = "Scan";
  m.FileCount = 12;
  m.ToWeb = 2;
  // With no dialog set there is nobody to ask, and the call fails instead of picking a format.
  scan::SetSaveFormatDialog(nullptr);
  EXPECT_FALSE(m.EnsureSaveFormat(nullptr));
  scan::SetSaveFormatDialog(FakeDialog);
  g_answer = IDCANCEL;
  EXPECT_FALSE(m.EnsureSaveFormat(nullptr));
  EXPECT_EQ(m.FileFormat, -1);
  EXPECT_EQ(m.ToWeb, 2);  // Cancel changes nothing
  // No format chosen: no acquisition.
  EXPECT_FALSE(m.Acquire(1, TRUE));
  EXPECT_EQ(m.FileFormat, -1);

  // The real file library: PNG, same prefix.
  const int png = k32FileGetFormatID("PNG", 0);
  g_answer = IDOK;
  g_prefix = " Scan ";
  // Lists the real library's formats to find PNG's position, since Select takes a list position
  // and not an id.
  CSaveFormatChoice probe;
  ASSERT_TRUE(probe.FillFormatList());
  // Stays -1 if PNG is not listed, which the assertion below catches before the dialog uses it.
  g_pick = -1;
  for (size_t i = 0; i < probe.Entries().size(); ++i)
    if (probe.Entries()[i].id == png) g_pick = static_cast<int>(i);
  ASSERT_GE(g_pick, 0);
  for (const scan::SaveFormatEntry& e : probe.Entries()) EXPECT_NE(e.extension, "RAW");
  EXPECT_TRUE(m.EnsureSaveFormat(nullptr));
  EXPECT_EQ(m.FileFormat, png);
  EXPECT_EQ(m.FileExt, "PNG");
  // " Scan " trims to the prefix already set, so the count stays at 12.
  EXPECT_EQ(m.FileCount, 12);
  EXPECT_EQ(m.ToWeb, 1);
  EXPECT_EQ(m.ImageType, 2);
  EXPECT_EQ(m.GetSaveDataType(IMGTYPE_RGB48), static_cast<DWORD>(IMGTYPE_RGB48));
  // A format is chosen now: no question before the next acquisition.
  g_answer = IDCANCEL;
  // The dialog would now cancel, so success shows that it was not asked.
  EXPECT_TRUE(m.EnsureSaveFormat(nullptr));
  // Only the letter case of the prefix changes: numbering from 0.
  g_answer = IDOK;
  g_prefix = "scan";
  // ChooseSaveFormat asks even though a format is already set, unlike EnsureSaveFormat.
  EXPECT_TRUE(m.ChooseSaveFormat(nullptr));
  EXPECT_EQ(m.Prefix, "scan");
  EXPECT_EQ(m.FileCount, 0);
  // The dialog is set outside the manager object and would otherwise stay in place for later
  // tests.
  scan::SetSaveFormatDialog(nullptr);
}
