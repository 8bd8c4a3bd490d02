// Sending files by e-mail through a stand-in mail program on the $PATH that
// records its arguments: which files go, in which order, when the options
// dialog and the notes come, and the smaller copies of large pictures.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "appcore/FileKinds.h"
#include "k32Comm/SystemInfo.h"
#include "k32File/k32File.h"
#include "platform/KnownFolders.h"
#include "platform/Profile.h"
#include "platform/ResourceLibrary.h"
#include "print/EmailNoteDlg.h"
#include "print/EmailOptionDlg.h"
#include "print/SendFilesByEmail.h"
#include "settings/SettingsStore.h"
#include "testing/TestEnvironment.h"
#include "testing/TestPictures.h"
#include "vmbuitest/DialogScript.h"
#include "vmbuitest/UiTest.h"

namespace fs = std::filesystem;
using vmbuitest::DialogScript;

namespace {

// Writes its arguments, one a line, into $MAIL_TEST_OUT.
class StandInMailProgram {
 public:
  StandInMailProgram() {
    const fs::path bin = vmbtest::MakeScratchDir("bin");
    out_ = vmbtest::TempDir() / "mail-args.txt";
    fs::remove(out_);
    vmbtest::WriteFile(bin / "xdg-email",
                       "#!/bin/sh\n"
                       "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$MAIL_TEST_OUT.part\"\n"
                       "mv \"$MAIL_TEST_OUT.part\" \"$MAIL_TEST_OUT\"\n");
    chmod((bin / "xdg-email").c_str(), 0755);
    setenv("PATH", (bin.string() + ":/usr/bin:/bin").c_str(), 1);
    setenv("MAIL_TEST_OUT", out_.c_str(), 1);
  }
  // The attached files' names in order since the last call; empty when the
  // program did not run.
  std::vector<std::string> Attached(bool expectRun = true) const {
    paths_.clear();
    for (int i = 0; i < (expectRun ? 3000 : 30) && !fs::exists(out_); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::vector<std::string> names;
    if (!fs::exists(out_)) return names;
    const std::string text = vmbtest::ReadFile(out_);
    size_t start = 0;
    bool attach = false;
    for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1) {
      const std::string line = text.substr(start, nl - start);
      if (attach) paths_.push_back(line), names.push_back(fs::path(line).filename().string());
      attach = line == "--attach";
    }
    fs::remove(out_);
    return names;
  }
  const std::vector<std::string>& Paths() const { return paths_; }

 private:
  fs::path out_;
  mutable std::vector<std::string> paths_;
};

std::string List(const std::vector<fs::path>& files) {
  std::string list;
  for (const auto& f : files) list += f.string() + '\0';
  return list + '\0';
}

// Noise does not compress: a picture that stays large as a JPEG.
vmbtest::Picture Noise(int width, int height) {
  vmbtest::Picture p{width, height, 3, std::vector<uint8_t>(static_cast<size_t>(width) * height * 3)};
  std::mt19937 random(7);
  for (auto& b : p.pixels) b = static_cast<uint8_t>(random());
  return p;
}

// The names of the converted copies kept in the private temporary folder.
std::vector<std::string> KeptCopies() {
  std::error_code ec;
  std::vector<std::string> names;
  const fs::path root = platform::PrivateTempRoot(ec) / "email";
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    if (it->is_regular_file()) names.push_back(it->path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class SendMailTest : public vmbuitest::ResourceUiTest {
 protected:
  void SetUp() override {
    ResourceUiTest::SetUp();
    appcore::BuildImageExtensionList();
    appcore::InitMediaExtensionLists(1);
    dir_ = vmbtest::MakeScratchDir("mail");
  }
  void TearDown() override {
    ResourceUiTest::TearDown();
  }
  fs::path dir_;
};

}  // namespace

TEST(JpegQualityForSending, TableRowsByLimitAndColumnsByFirstCopy) {
  struct Case {
    int64_t copy;
    int limit;
    int quality;
  } cases[] = {
      {100000, 10000, 50},   {100001, 10000, 40},  {2000001, 10000, 10}, {150000, 10001, 75},
      {500000, 40000, 75},   {1000000, 60000, 75}, {2000000, 100000, 60}, {2000001, 200000, 25},
      {2000001, 400000, 75}, {2000001, 600000, 85}, {2000001, 600001, 95}, {50000, 40000, 95},
  };
  char ini[MAX_PATH] = {};
  ASSERT_TRUE(k32GetKavloIniFileName(ini, sizeof ini));
  WritePrivateProfileString(emailsend::kQualitySection, emailsend::kQualityKey, nullptr, ini);
  int previous = 0;
  EXPECT_EQ(ChooseJpegQuality(1, 1, &previous), 50);
  EXPECT_EQ(previous, 100) << "no stored quality counts as 100";
  for (const Case& c : cases) {
    EXPECT_EQ(ChooseJpegQuality(c.copy, c.limit, &previous), c.quality) << c.copy << " " << c.limit;
    EXPECT_EQ(static_cast<int>(GetPrivateProfileInt(emailsend::kQualitySection, emailsend::kQualityKey, 0, ini)),
              c.quality);
  }
}

TEST(SizeLimitForSending, KilobytesBecomeBytesWithoutWrapping) {
  constexpr int kMax = std::numeric_limits<int>::max();
  struct Case {
    int64_t kilobytes;
    int bytes;
  } cases[] = {
      {100, 102400}, {0, 0}, {-5, 0}, {2097151, 2147482624},
      // 32-bit arithmetic made these a small or negative number of bytes.
      {2097152, kMax}, {4194305, kMax}, {999999999, kMax},
  };
  for (const Case& c : cases) EXPECT_EQ(ByteLimitOfKilobytes(c.kilobytes), c.bytes) << c.kilobytes;
}

TEST(TempNamesForSending, NameUpToTheFirstDotThenNumbers) {
  const fs::path dir = vmbtest::MakeScratchDir("names");
  std::string result;
  EXPECT_TRUE(MakeUniqueTempName("/photos/photo.x.png", result, dir.string(), "jpg"));
  EXPECT_EQ(result, (dir / "photo.jpg").string());
  vmbtest::WriteFile(dir / "photo.jpg", "taken");
  vmbtest::WriteFile(dir / "photo1.jpg", "taken");
  EXPECT_TRUE(MakeUniqueTempName("/photos/photo.png", result, dir.string() + "/", "jpg"));
  EXPECT_EQ(result, (dir / "photo2.jpg").string());
  // A path of 259 characters or more is refused.
  EXPECT_FALSE(MakeUniqueTempName("/p/" + std::string(300, 'n') + ".png", result, dir.string(), "jpg"));
}

TEST_F(SendMailTest, SmallPicturesGoAsTheyAreAndFoldersAreLeftOut) {
  StandInMailProgram mail;
  const std::string small(emailsend::kSmallPicture, 'x');
  vmbtest::WriteFile(dir_ / "small.jpg", small);  // exactly the limit
  vmbtest::WriteFile(dir_ / "notes.txt", "text");
  fs::create_directory(dir_ / "Holiday");
  // Only a folder: nothing is sent, nothing is asked.
  SendFilesByEmail(nullptr, List({dir_ / "Holiday"}).c_str());
  EXPECT_TRUE(mail.Attached(false).empty());

  SendFilesByEmail(nullptr, List({dir_ / "notes.txt", dir_ / "Holiday", dir_ / "small.jpg"}).c_str());
  EXPECT_EQ(mail.Attached(), (std::vector<std::string>{"small.jpg", "notes.txt"})) << "pictures first";
  EXPECT_TRUE(fs::exists(dir_ / "small.jpg"));
}

TEST_F(SendMailTest, LargePicturesAreOfferedForConversion) {
  StandInMailProgram mail;
  CSettingsStore().WriteString(emailsend::kSection, nullptr, nullptr);
  vmbtest::WritePicture(dir_ / "photo.png", Noise(2000, 1000), vmbtest::PictureFormat::Png);
  vmbtest::WriteFile(dir_ / "big.jpg", vmbtest::EncodeJpeg(Noise(400, 300), 95));
  ASSERT_GT(fs::file_size(dir_ / "big.jpg"), 100u * 1024u);
  vmbtest::WriteFile(dir_ / "edge.jpg", std::string(emailsend::kSmallPicture + 1, 'x'));
  const std::string list = List({dir_ / "photo.png", dir_ / "big.jpg"});

  // Cancel: nothing is sent and the choice is not stored.
  DialogScript cancel;
  cancel.Set(CEmailOptionDlg::kConvertStandard, "1").Press(CEmailOptionDlg::kCancel);
  cancel.Run([&] {
    SendFilesByEmail(nullptr, list.c_str());
    return INT_PTR{IDCANCEL};
  });
  EXPECT_TRUE(cancel.Errors().empty()) << cancel.Errors().front();
  EXPECT_TRUE(mail.Attached(false).empty());
  EXPECT_EQ(CSettingsStore().GetInt(emailsend::kSection, emailsend::kSendSelect, -1), -1);

  // The standard limits: the PNG becomes a 500 x 250 JPEG copy, the noisy
  // JPEG a copy within 100 KB; the originals stay where they are, and the
  // copies stay after the hand-over, as the mail client may attach them later.
  const size_t keptBefore = KeptCopies().size();
  DialogScript convert;
  bool limitsEnabled = true;
  convert.Do([](wxDialog* d) { EXPECT_FALSE(vmbuitest::SaveScreenshot(d, "email_options").empty()); })
      .Set(CEmailOptionDlg::kConvertStandard, "1")
      .Do([&](wxDialog* d) { limitsEnabled = d->FindWindow(CEmailOptionDlg::kMaxDim)->IsEnabled(); })
      .Press(CEmailOptionDlg::kOk);
  convert.Run([&] {
    SendFilesByEmail(nullptr, list.c_str());
    return INT_PTR{IDOK};
  });
  EXPECT_TRUE(convert.Errors().empty()) << convert.Errors().front();
  EXPECT_FALSE(limitsEnabled);
  EXPECT_EQ(mail.Attached(), (std::vector<std::string>{"photo.jpg", "big.jpg"}));
  ASSERT_EQ(mail.Paths().size(), 2u);
  const vmbtest::Picture sent = vmbtest::DecodeJpeg(vmbtest::ReadFile(mail.Paths()[0]));
  EXPECT_EQ(sent.width, 500);
  EXPECT_EQ(sent.height, 250);
  EXPECT_LE(fs::file_size(mail.Paths()[1]), 100u * 1024u);
  EXPECT_TRUE(fs::exists(dir_ / "photo.png"));
  EXPECT_FALSE(fs::exists(dir_ / "photo.jpg"));
  const std::vector<std::string> kept = KeptCopies();
  EXPECT_EQ(kept.size(), keptBefore + 2);
  EXPECT_EQ(std::count(kept.begin(), kept.end(), "photo.jpg"), 1);
  EXPECT_EQ(CSettingsStore().GetInt(emailsend::kSection, emailsend::kSendSelect, -1), 0);

  // The user's own limit, too small to reach: the quality goes down to 55,
  // the copy still above the limit is offered as it is, and the stored JPEG
  // quality is put back as it was (here: not stored at all).
  char ini[MAX_PATH] = {};
  ASSERT_TRUE(k32GetKavloIniFileName(ini, sizeof ini));
  WritePrivateProfileString(emailsend::kQualitySection, emailsend::kQualityKey, nullptr, ini);
  {
    vmbuitest::MessageBoxRecorder boxes;
    boxes.QueueAnswer(IDYES);
    DialogScript own;
    own.Set(CEmailOptionDlg::kConvertOwn, "1")
        .Check(CEmailOptionDlg::kUseMaxDim, BST_UNCHECKED)
        .Check(CEmailOptionDlg::kUseMaxSize, BST_CHECKED)
        .Set(CEmailOptionDlg::kMaxSize, "1")
        .Press(CEmailOptionDlg::kOk);
    own.Run([&] {
      SendFilesByEmail(nullptr, List({dir_ / "big.jpg"}).c_str());
      return INT_PTR{IDOK};
    });
    EXPECT_TRUE(own.Errors().empty()) << own.Errors().front();
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_NE(boxes.Boxes()[0].text.find("big.jpg"), std::string::npos) << boxes.Boxes()[0].text;
    EXPECT_EQ(mail.Attached(), (std::vector<std::string>{"big.jpg"}));
    ASSERT_EQ(mail.Paths().size(), 1u);
    EXPECT_GT(fs::file_size(mail.Paths()[0]), 1024u);
    EXPECT_LT(fs::file_size(mail.Paths()[0]), fs::file_size(dir_ / "big.jpg"));
    char stored[16] = {};
    GetPrivateProfileString(emailsend::kQualitySection, emailsend::kQualityKey, "none", stored, sizeof stored, ini);
    EXPECT_STREQ(stored, "none");
    EXPECT_EQ(CSettingsStore().GetInt(emailsend::kSection, emailsend::kMaxSize, -1), 1);
  }

  // One byte above the small size brings the dialog; unchanged sends it as it is.
  DialogScript unchanged;
  unchanged.Set(CEmailOptionDlg::kSendUnchanged, "1").Press(CEmailOptionDlg::kOk);
  unchanged.Run([&] {
    SendFilesByEmail(nullptr, List({dir_ / "edge.jpg"}).c_str());
    return INT_PTR{IDOK};
  });
  EXPECT_TRUE(unchanged.Errors().empty()) << unchanged.Errors().front();
  EXPECT_EQ(mail.Attached(), (std::vector<std::string>{"edge.jpg"}));
  EXPECT_EQ(CSettingsStore().GetInt(emailsend::kSection, emailsend::kSendSelect, -1), 1);
}

TEST_F(SendMailTest, LargeVideosAndPackagesBringANoteThatCanBeTurnedOff) {
  StandInMailProgram mail;
  CSettingsStore().WriteString(emailsend::kSection, nullptr, nullptr);
  vmbtest::WriteFile(dir_ / "clip.mpg", std::string(8000000, '\0'));
  vmbtest::WriteFile(dir_ / "exact.mpg", std::string(1048576, '\0'));
  vmbtest::WriteFile(dir_ / "show.KES", "package");

  // Exactly one megabyte: no note.
  SendFilesByEmail(nullptr, List({dir_ / "exact.mpg"}).c_str());
  EXPECT_EQ(mail.Attached(), (std::vector<std::string>{"exact.mpg"}));

  std::string text;
  DialogScript note;
  note.Read(CEmailNoteDlg::kText1, &text)
      .Do([](wxDialog* d) { EXPECT_FALSE(vmbuitest::SaveScreenshot(d, "email_video_note").empty()); })
      .Check(CEmailNoteDlg::kDontShow, BST_CHECKED)
      .Press(IDOK);
  note.Run([&] {
    SendFilesByEmail(nullptr, List({dir_ / "clip.mpg"}).c_str());
    return INT_PTR{IDOK};
  });
  EXPECT_TRUE(note.Errors().empty()) << note.Errors().front();
  EXPECT_NE(text.find(" 7.6 MB"), std::string::npos) << text;
  EXPECT_EQ(mail.Attached(), (std::vector<std::string>{"clip.mpg"}));
  EXPECT_EQ(CSettingsStore().GetInt(emailsend::kSection, emailsend::kVideoNote, -1), 0);

  DialogScript cancel;
  cancel.Press(IDCANCEL);
  cancel.Run([&] {
    SendFilesByEmail(nullptr, List({dir_ / "show.KES"}).c_str());
    return INT_PTR{IDCANCEL};
  });
  EXPECT_TRUE(cancel.Errors().empty()) << cancel.Errors().front();
  EXPECT_TRUE(mail.Attached(false).empty()) << "the package note was cancelled";

  // The video note is off now; the package note comes once for the send.
  DialogScript again;
  again.Press(IDOK);
  again.Run([&] {
    SendFilesByEmail(nullptr, List({dir_ / "clip.mpg", dir_ / "show.KES", dir_ / "show.KES"}).c_str());
    return INT_PTR{IDOK};
  });
  EXPECT_TRUE(again.Errors().empty()) << again.Errors().front();
  EXPECT_EQ(mail.Attached(), (std::vector<std::string>{"clip.mpg", "show.KES", "show.KES"}));
}
