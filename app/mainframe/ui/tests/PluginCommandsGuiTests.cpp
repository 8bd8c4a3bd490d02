// The image plug-in commands from the main window: which are offered, and
// the lens command straightening a barrel-distorted photo of a grid, written
// back over the file (after the question) with its EXIF data and without a
// JFIF segment; red-eye removal on a drawn face with its settings kept
// through a restart; background cleaning on an unevenly lit page.
#include <gtest/gtest.h>
#include <wx/clipbrd.h>
#include <wx/slider.h>

#include <cstring>

#include <cmath>
#include <filesystem>
#include <vector>

#include "FrameGuiFixture.h"
#include "PluginPictures.h"
#include "StandInMail.h"
#include "k32Base/k32Base.h"
#include "k32File/k32File.h"
#include "kpibase/KpiHost.h"
#include "kpibase/KpiProtocol.h"
#include "platform/Com.h"
#include "mainframeui/MainFrame.h"
#include "mainframeui/PluginCommands.h"
#include "mainframeui/FileCommands.h"
#include "files/FileUndoHistory.h"
#include "browserui/BrowserList.h"
#include "exifcarry/ExifCarry.h"
#include "metadataui/SmallFileDialogs.h"
#include "platform/Modules.h"
#include "settings/SettingsStore.h"
#include "StraightLines.h"
#include "testing/TestEnvironment.h"
#include "vmbBuf/vmbBuf.h"
#include "vmbuitest/DialogScript.h"
#include "vmbuitest/UiTest.h"

namespace fs = std::filesystem;

namespace plugincmd_test {

constexpr int kW = 480, kH = 360, kStep = 40;
// The correction the user applies, and so the bend of the photo.
constexpr double kAmount = 6;

HBUF32 ReadPicture(const fs::path& path) {
  HGLOBAL data = kfFileGetFileData(path.c_str(), nullptr);
  if (!data) return nullptr;
  DWORD type = 0;
  HBUF32 b = gfnReadFileToBuffer(data, nullptr, &type, nullptr, nullptr, 0);
  k32FileFreeFileData(data);
  return b;
}

// The largest distance of a dark horizontal line's points from its fitted
// straight line (-1 when the picture cannot be read or has fewer than five
// lines).
double WorstLineDeviation(const fs::path& path) {
  HBUF32 b = ReadPicture(path);
  if (!b) return -1;
  warptest::GridPicture p;
  buf32GetWHU(b, &p.w, &p.h, nullptr);
  p.rgb.resize(size_t(p.w) * size_t(p.h) * 3);
  buf32GetMem(b, 0, 0, p.w, p.h, p.rgb.data());
  buf32Free(b);
  const auto lines = warptest::HorizontalLines(p, 12);
  if (lines.size() < 5) return -1;
  double worst = 0;
  for (const warptest::LineFit& l : lines) worst = std::max(worst, l.deviation);
  return worst;
}

// Answers the question whether to replace the file, whenever it is asked.
class ReplaceAnswerer : public wxTimer {
 public:
  explicit ReplaceAnswerer(INT_PTR answer) : m_answer(answer) { Start(50); }
  int asked = 0;
  void Notify() override {
    for (wxWindow* w : wxTopLevelWindows)
      if (auto* dlg = dynamic_cast<CPathMessageDlg*>(w); dlg && dlg->IsModal()) {
        ++asked;
        dlg->EndModal(static_cast<int>(m_answer));
      }
  }

 private:
  INT_PTR m_answer;
};

class PluginCommandsTest : public mainframetest::FrameGuiTest {};

}  // namespace plugincmd_test

using plugincmd_test::PluginCommandsTest;

TEST_F(PluginCommandsTest, LensCommandStraightensABarrelDistortedPhoto) {
  using namespace plugincmd_test;
  const fs::path folder = vmbtest::MakeScratchDir("lens");
  const fs::path photo = folder / "grid.jpg";
  // The photo: a grid bent the way the correction's lens model says, so
  // that the correction makes its lines straight, with a camera's EXIF data.
  {
    const warptest::GridPicture bent = warptest::BentGrid(kW, kH, kStep, kAmount, kAmount);
    ASSERT_FALSE(bent.rgb.empty());
    HBUF32 b = nullptr;
    ASSERT_TRUE(buf32Alloc(&b, 24, kW, kH, BUF32_KIND_PLAIN, nullptr));
    ASSERT_TRUE(buf32MergeMem(b, 0, 0, bent.rgb.data(), kW, kH));
    ASSERT_EQ(kfFileWriteBuffer(photo.c_str(), k32FileGetFormatID("JPG", 0), b, nullptr, IMGTYPE_RGB24, 0, 0,
                                nullptr, nullptr), KF_OK);
    buf32Free(b);
    const std::string exif =
        metadata::ReadExifSegment(std::string(VMB_CAMERA_EXIF_DIR) + "/CanonEOS450D.jpg");
    ASSERT_FALSE(exif.empty());
    ASSERT_TRUE(metadata::CarryMetadata(photo.string(), exif));
  }
  const double bentResidual = WorstLineDeviation(photo);
  EXPECT_GT(bentResidual, 1.5) << "the photo's lines must be visibly bent";

  // The lens dialog's preview server, registered as its installer does.
  {
    HMODULE server = LoadLibrary(KPVIEW_SERVER_MODULE);
    ASSERT_NE(server, nullptr) << platform::LastModuleErrorText();
    auto reg = reinterpret_cast<DllRegisterServerFn>(GetProcAddress(server, "DllRegisterServer"));
    ASSERT_NE(reg, nullptr);
    ASSERT_EQ(reg(), S_OK);
    FreeLibrary(server);
  }

  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->BrowseFolder(folder.string()));
  Select(f, {"grid.jpg"});
  EXPECT_TRUE(Enabled(f, plugincmd::kCmdLensDistortion));
  // Every plug-in is installed.
  EXPECT_TRUE(Enabled(f, plugincmd::kCmdRedEye));
  EXPECT_TRUE(Enabled(f, plugincmd::kCmdBackgroundCleaning));
  EXPECT_TRUE(Enabled(f, plugincmd::kCmdCalendar));

  // The user straightens both ways by the amount, confirms, and agrees to
  // replace the file.
  ReplaceAnswerer replace(IDOK);
  vmbuitest::DialogScript script;
  script.Set(150, "6").Set(153, "6").Press(IDOK);
  script.Run([&] {
    f->RouteCommand(plugincmd::kCmdLensDistortion);
    return INT_PTR(1);
  }, vmbuitest::kBusyMachineLimit);
  EXPECT_TRUE(script.Errors().empty()) << script.Errors().front();
  replace.Stop();
  EXPECT_EQ(replace.asked, 1);

  const double straightResidual = WorstLineDeviation(photo);
  EXPECT_GE(straightResidual, 0);
  EXPECT_LT(straightResidual, 1.0) << "bent by " << bentResidual;
  RecordProperty("line_deviation_px", std::to_string(bentResidual) + " bent, " +
                                          std::to_string(straightResidual) + " corrected");
  EXPECT_FALSE(metadata::ReadExifSegment(photo.string()).empty());
  // No JFIF segment after the start of the picture.
  const std::string bytes = vmbtest::ReadFile(photo);
  ASSERT_GT(bytes.size(), 12u);
  EXPECT_NE(bytes.substr(6, 4), "JFIF");
  CloseFrame(f);
}

TEST_F(PluginCommandsTest, CalendarCommandOpensTheDesignerOnTheChosenPhoto) {
  const fs::path folder = vmbtest::MakeScratchDir("calendar");
  const fs::path photo = folder / "holiday.jpg";
  fs::copy_file(std::string(VMB_CAMERA_EXIF_DIR) + "/CanonEOS450D.jpg", photo);
  fs::permissions(photo, fs::perms::owner_read | fs::perms::owner_write);
  const std::string before = vmbtest::ReadFile(photo);

  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->BrowseFolder(folder.string()));
  Select(f, {"holiday.jpg"});
  ASSERT_TRUE(Enabled(f, plugincmd::kCmdCalendar));

  // The user looks at the designer, tries to copy the page with a year that
  // is no year, puts a good one, copies the page and closes the designer.
  bool shown = false;
  vmbuitest::MessageBoxRecorder boxes;
  vmbuitest::DialogScript script;
  script.Do([&](wxDialog* d) {
          shown = d->FindWindow("CalendarPreview") != nullptr;
          vmbuitest::SaveScreenshot(d, "calendar-from-main-window");
        })
      .Set(1001, "15")
      .Press(1049)
      .Set(1001, "2027")
      .Press(1049)
      .Press(2);
  script.Run([&] {
    f->RouteCommand(plugincmd::kCmdCalendar);
    return INT_PTR(1);
  }, vmbuitest::kBusyMachineLimit);
  EXPECT_TRUE(script.Errors().empty()) << script.Errors().front();
  EXPECT_TRUE(shown);
  ASSERT_EQ(boxes.Count(), 1u);
  EXPECT_NE(boxes.Texts()[0].find("9999"), std::string::npos) << boxes.Texts()[0];
  ASSERT_TRUE(wxTheClipboard->Open());
  const bool bitmap = wxTheClipboard->IsSupported(wxDF_BITMAP);
  wxTheClipboard->Close();
  EXPECT_TRUE(bitmap);
  // The calendar never changes the photo.
  EXPECT_EQ(vmbtest::ReadFile(photo), before);
  CloseFrame(f);
}

namespace plugincmd_test {

// Sum of the differences between neighbouring pixels: falls when a picture is blurred.
double Sharpness(const fs::path& path) {
  HBUF32 b = ReadPicture(path);
  if (!b) return -1;
  int w = 0, h = 0;
  buf32GetWHU(b, &w, &h, nullptr);
  std::vector<BYTE> rgb(size_t(w) * size_t(h) * 3);
  buf32GetMem(b, 0, 0, w, h, rgb.data());
  buf32Free(b);
  double sum = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 1; x < w; ++x)
      for (int c = 0; c < 3; ++c)
        sum += std::abs(int(rgb[(size_t(y) * w + x) * 3 + c]) - int(rgb[(size_t(y) * w + x - 1) * 3 + c]));
  return sum;
}

}  // namespace plugincmd_test

TEST_F(PluginCommandsTest, EffectFromToolsMenuBlursThePictureWithItsDialog) {
  using namespace plugincmd_test;
  const fs::path folder = vmbtest::MakeScratchDir("effect");
  const fs::path photo = folder / "grid.jpg";
  {
    const warptest::GridPicture grid = warptest::BentGrid(kW, kH, kStep, 0, 0);
    ASSERT_FALSE(grid.rgb.empty());
    HBUF32 b = nullptr;
    ASSERT_TRUE(buf32Alloc(&b, 24, kW, kH, BUF32_KIND_PLAIN, nullptr));
    ASSERT_TRUE(buf32MergeMem(b, 0, 0, grid.rgb.data(), kW, kH));
    ASSERT_EQ(kfFileWriteBuffer(photo.c_str(), k32FileGetFormatID("JPG", 0), b, nullptr, IMGTYPE_RGB24, 0, 0,
                                nullptr, nullptr), KF_OK);
    buf32Free(b);
    const std::string exif =
        metadata::ReadExifSegment(std::string(VMB_CAMERA_EXIF_DIR) + "/CanonEOS450D.jpg");
    ASSERT_TRUE(metadata::CarryMetadata(photo.string(), exif));
  }
  const double before = Sharpness(photo);
  {
    HMODULE server = LoadLibrary(KPVIEW_SERVER_MODULE);
    ASSERT_NE(server, nullptr) << platform::LastModuleErrorText();
    auto reg = reinterpret_cast<DllRegisterServerFn>(GetProcAddress(server, "DllRegisterServer"));
    ASSERT_NE(reg, nullptr);
    ASSERT_EQ(reg(), S_OK);
    FreeLibrary(server);
  }
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->BrowseFolder(folder.string()));
  EXPECT_FALSE(Enabled(f, plugincmd::kCmdFirstEffect + 11));  // nothing chosen yet
  Select(f, {"grid.jpg"});
  const UINT gaussianBlur = plugincmd::kCmdFirstEffect + 11;
  ASSERT_TRUE(Enabled(f, gaussianBlur));

  ReplaceAnswerer replace(IDOK);
  vmbuitest::DialogScript script;
  script.Set(336, "4").Press(IDOK);
  script.Run([&] {
    f->RouteCommand(gaussianBlur);
    return INT_PTR(1);
  }, vmbuitest::kBusyMachineLimit);
  EXPECT_TRUE(script.Errors().empty()) << script.Errors().front();
  replace.Stop();
  EXPECT_EQ(replace.asked, 1);
  const double after = Sharpness(photo);
  EXPECT_GT(before, 0);
  EXPECT_LT(after, before * 0.7) << "blurred from " << before << " to " << after;
  EXPECT_FALSE(metadata::ReadExifSegment(photo.string()).empty());
  CloseFrame(f);
}

namespace plugincmd_test {
using namespace plugintest;
}  // namespace plugincmd_test

TEST_F(PluginCommandsTest, RedEyeFromItsCommandOnAFaceAndItsSettingsAfterARestart) {
  using namespace plugincmd_test;
  const fs::path folder = vmbtest::MakeScratchDir("redeye");
  const fs::path photo = folder / "face.png";
  const std::vector<BYTE> face = DrawnFace();
  WritePicture(photo, face, kFaceW, kFaceH);

  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->BrowseFolder(folder.string()));
  Select(f, {"face.png"});
  ASSERT_TRUE(Enabled(f, plugincmd::kCmdRedEye));
  // The user clicks both pupils, sets the strength to 95 and agrees to
  // replace the file.
  ReplaceAnswerer replace(IDOK);
  vmbuitest::DialogScript script;
  script.Do([](wxDialog* d) { ClickPicture(d, kEyes[0][0], kEyes[0][1]); })
      .Do([](wxDialog* d) { ClickPicture(d, kEyes[1][0], kEyes[1][1]); })
      .Set(1002, "95")
      .Do([](wxDialog* d) { vmbuitest::SaveScreenshot(d, "redeye-dialog"); })
      .Press(IDOK);
  script.Run([&] {
    f->RouteCommand(plugincmd::kCmdRedEye);
    return INT_PTR(1);
  }, vmbuitest::kBusyMachineLimit);
  EXPECT_TRUE(script.Errors().empty()) << script.Errors().front();
  replace.Stop();
  EXPECT_EQ(replace.asked, 1);

  int w = 0, h = 0, bytes = 0;
  const std::vector<BYTE> after = Pixels(photo, &w, &h, &bytes);
  ASSERT_EQ(w, kFaceW);
  ASSERT_EQ(bytes, 3);
  const double red0 = PupilRedness(face), red1 = PupilRedness(after);
  EXPECT_LT(red1, red0 * 0.2) << red0 << " -> " << red1;
  RecordProperty("pupil_redness", std::to_string(red0) + " -> " + std::to_string(red1));
  // Far from the eyes nothing moved.
  size_t movedOutside = 0;
  for (int y = 0; y < kFaceH; ++y)
    for (int x = 0; x < kFaceW; ++x) {
      bool near = false;
      for (const auto& e : kEyes) near = near || std::hypot(x - e[0], y - e[1]) < 40;
      const size_t i = (size_t(y) * kFaceW + size_t(x)) * 3;
      if (!near && std::memcmp(&face[i], &after[i], 3) != 0) ++movedOutside;
    }
  EXPECT_EQ(movedOutside, 0u);
  const CSettingsStore store;
  EXPECT_EQ(store.GetInt("RedEye", "szDelta1", -1), 95);
  EXPECT_EQ(store.GetInt("RedEye", "Eyes", -1), 2);
  EXPECT_LT(store.GetInt("RedEye", "Left0", -1), kEyes[0][0] - kPupil);
  CloseFrame(f);

  // After a restart the dialog opens with the strength and the marks kept.
  f = Make();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->BrowseFolder(folder.string()));
  Select(f, {"face.png"});
  int strength = -1;
  vmbuitest::DialogScript again;
  again.Do([&](wxDialog* d) {
         if (auto* slider = dynamic_cast<wxSlider*>(d->FindWindow(1002))) strength = slider->GetValue();
       })
      .Press(IDCANCEL);
  again.Run([&] {
    f->RouteCommand(plugincmd::kCmdRedEye);
    return INT_PTR(1);
  }, vmbuitest::kBusyMachineLimit);
  EXPECT_TRUE(again.Errors().empty()) << again.Errors().front();
  EXPECT_EQ(strength, 95);
  CloseFrame(f);
}

TEST_F(PluginCommandsTest, BackgroundCleaningFromItsCommandOnAnUnevenlyLitPage) {
  using namespace plugincmd_test;
  const fs::path folder = vmbtest::MakeScratchDir("cleanbkn");
  const fs::path page = folder / "page.png";
  const Page paper;
  constexpr int w = Page::w, h = Page::h;
  WritePicture(page, paper.rgb, w, h);
  double spread0 = 0, ink0 = 0;
  paper.Measure(paper.rgb, 3, &spread0, &ink0);

  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->BrowseFolder(folder.string()));
  Select(f, {"page.png"});
  ASSERT_TRUE(Enabled(f, plugincmd::kCmdBackgroundCleaning));
  ReplaceAnswerer replace(IDOK);
  vmbuitest::DialogScript script;
  script.Do([](wxDialog* d) { vmbuitest::SaveScreenshot(d, "cleanbkn-dialog"); }).Press(IDOK);
  script.Run([&] {
    f->RouteCommand(plugincmd::kCmdBackgroundCleaning);
    return INT_PTR(1);
  }, vmbuitest::kBusyMachineLimit);
  EXPECT_TRUE(script.Errors().empty()) << script.Errors().front();
  replace.Stop();
  EXPECT_EQ(replace.asked, 1);
  int pw = 0, ph = 0, bytes = 0;
  const std::vector<BYTE> after = Pixels(page, &pw, &ph, &bytes);
  ASSERT_EQ(pw, w);
  ASSERT_EQ(bytes, 3);
  double spread1 = 0, ink1 = 0;
  paper.Measure(after, 3, &spread1, &ink1);
  EXPECT_GT(spread0, 20);
  EXPECT_LT(spread1, 4) << spread0 << " -> " << spread1;
  EXPECT_LT(ink1, 60);
  RecordProperty("paper_spread", std::to_string(spread0) + " -> " + std::to_string(spread1));
  CloseFrame(f);
}

// Background cleaning from the main window on a camera photo that carries
// print image matching data: warned first while the preference is on, and
// once the photo is changed the file undo's record of a deletion is gone.
TEST_F(PluginCommandsTest, BackgroundCleaningWarnsOfPrintMatchingAndForgetsTheFileUndo) {
  using namespace plugincmd_test;
  const fs::path folder = vmbtest::MakeScratchDir("cleanbkn-pim");
  fs::copy_file(std::string(VMB_CAMERA_EXIF_DIR) + "/CasioEXZ3.jpg", folder / "casio.jpg");
  fs::copy_file(folder / "casio.jpg", folder / "gone.jpg");
  for (const char* n : {"casio.jpg", "gone.jpg"})
    fs::permissions(folder / n, fs::perms::owner_read | fs::perms::owner_write);
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->BrowseFolder(folder.string()));
  CFileUndoHistory& undo = f->Session().UndoHistory();
  Select(f, {"gone.jpg"});
  f->GetFileView()->GetList()->DeleteSelected(false);
  ASSERT_TRUE(vmbuitest::PumpUntil([&] { return !fs::exists(folder / "gone.jpg"); }, "the deletion"));
  ASSERT_EQ(undo.GetState(), CFileUndoHistory::kUndo);

  f->Preferences().EnablePIM = 1;
  Select(f, {"casio.jpg"});
  ASSERT_TRUE(Enabled(f, plugincmd::kCmdBackgroundCleaning));
  const auto before = fs::last_write_time(folder / "casio.jpg");
  vmbuitest::MessageBoxRecorder boxes;
  ReplaceAnswerer replace(IDOK);
  vmbuitest::DialogScript script;
  script.Press(IDOK);
  script.Run([&] {
    f->RouteCommand(plugincmd::kCmdBackgroundCleaning);
    return INT_PTR(1);
  });
  EXPECT_TRUE(script.Errors().empty()) << script.Errors().front();
  replace.Stop();
  ASSERT_GE(boxes.Count(), 1u);
  EXPECT_NE(boxes.Texts()[0].find("print image matching"), std::string::npos) << boxes.Texts()[0];
  EXPECT_NE(fs::last_write_time(folder / "casio.jpg"), before);
  EXPECT_EQ(undo.GetState(), CFileUndoHistory::kNothing);
  f->Preferences().EnablePIM = 0;
  CloseFrame(f);
}

// The cleaning dialog's choice of a grey TIF file beside the page, sent by
// mail: the page stays as it was, the new file is written without the
// question (it is not there yet) and goes to the mail handler. Without a
// mail program the dialog does not offer sending; a black and white GIF
// file comes beside the page the same way.
TEST_F(PluginCommandsTest, BackgroundCleaningKeptBesideThePageAndSentByMail) {
  using namespace plugincmd_test;
  const fs::path folder = vmbtest::MakeScratchDir("cleanbkn-beside");
  const fs::path page = folder / "page.png";
  const Page paper;
  WritePicture(page, paper.rgb, Page::w, Page::h);
  const std::string before = vmbtest::ReadFile(page);

  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->BrowseFolder(folder.string()));
  Select(f, {"page.png"});
  ASSERT_TRUE(Enabled(f, plugincmd::kCmdBackgroundCleaning));
  constexpr int kKeepAs = 1004, kSendByMail = 1005;
  {
    mainframetest::StandInMail mail;
    ReplaceAnswerer replace(IDOK);
    vmbuitest::DialogScript script;
    script.Select(kKeepAs, 1).Check(kSendByMail, BST_CHECKED).Press(IDOK);
    script.Run([&] {
      f->RouteCommand(plugincmd::kCmdBackgroundCleaning);
      return INT_PTR(1);
    }, vmbuitest::kBusyMachineLimit);
    EXPECT_TRUE(script.Errors().empty()) << script.Errors().front();
    replace.Stop();
    EXPECT_EQ(replace.asked, 0);
    const fs::path tif = folder / "page.TIF";
    ASSERT_TRUE(fs::exists(tif));
    EXPECT_EQ(vmbtest::ReadFile(page), before);
    int w = 0, h = 0, bytes = 0;
    const std::vector<BYTE> grey = Pixels(tif, &w, &h, &bytes);
    ASSERT_EQ(w, Page::w);
    ASSERT_EQ(bytes, 1);
    double spread = 0, ink = 0;
    paper.Measure(grey, 1, &spread, &ink);
    EXPECT_LT(spread, 4);
    EXPECT_LT(ink, 60);
    const std::vector<std::string> args = mail.Arguments();
    ASSERT_EQ(args.size(), 2u);
    EXPECT_EQ(args[0], "--attach");
    EXPECT_EQ(fs::path(args[1]).filename(), "page.TIF");
  }

  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
  setenv("PATH", vmbtest::MakeScratchDir("no-mail").c_str(), 1);
  bool offered = true;
  ReplaceAnswerer replace(IDOK);
  vmbuitest::DialogScript script;
  script.Do([&](wxDialog* d) { offered = d->FindWindow(kSendByMail) && d->FindWindow(kSendByMail)->IsEnabled(); })
      .Select(kKeepAs, 2)
      .Press(IDOK);
  script.Run([&] {
    f->RouteCommand(plugincmd::kCmdBackgroundCleaning);
    return INT_PTR(1);
  }, vmbuitest::kBusyMachineLimit);
  EXPECT_TRUE(script.Errors().empty()) << script.Errors().front();
  replace.Stop();
  setenv("PATH", path.c_str(), 1);
  EXPECT_FALSE(offered);
  EXPECT_EQ(replace.asked, 0);
  int w = 0, h = 0, bytes = 0;
  // A black and white picture: its pixels take less than a byte each.
  Pixels(folder / "page.GIF", &w, &h, &bytes);
  EXPECT_EQ(w, Page::w);
  EXPECT_EQ(h, Page::h);
  EXPECT_EQ(vmbtest::ReadFile(page), before);
  CloseFrame(f);
}
