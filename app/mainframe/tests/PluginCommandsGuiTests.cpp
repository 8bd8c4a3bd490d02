// The image plug-in commands from the main window: which are offered, and
// the lens command straightening a barrel-distorted photo of a grid, written
// back over the file (after the question) with its EXIF data and without a
// JFIF segment.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <vector>

#include "FrameGuiFixture.h"
#include "k32Base/k32Base.h"
#include "k32File/k32File.h"
#include "kpibase/KpiHost.h"
#include "kpibase/KpiProtocol.h"
#include "platform/Com.h"
#include "mainframe/MainFrame.h"
#include "mainframe/PluginCommands.h"
#include "metadata/ExifCarry.h"
#include "metadataui/SmallFileDialogs.h"
#include "platform/Modules.h"
#include "testing/TestEnvironment.h"
#include "vmbBuf/vmbBuf.h"
#include "vmbuitest/DialogScript.h"
#include "vmbuitest/UiTest.h"

namespace fs = std::filesystem;

namespace plugincmd_test {

constexpr int kW = 480, kH = 360, kStep = 40;

// Dark lines every 40 pixels on white.
HBUF32 StraightGrid() {
  HBUF32 b = nullptr;
  if (!buf32Alloc(&b, 24, kW, kH, BUF32_KIND_PLAIN, nullptr)) return nullptr;
  std::vector<BYTE> row(size_t(kW) * 3);
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      const bool line = (x % kStep) < 2 || (y % kStep) < 2;
      row[size_t(x) * 3] = row[size_t(x) * 3 + 1] = row[size_t(x) * 3 + 2] = line ? 0 : 255;
    }
    buf32Line(b, y, BUF32_LINE_WRITE, row.data());
  }
  return b;
}

HBUF32 ReadPicture(const fs::path& path) {
  HGLOBAL data = kfFileGetFileData(path.c_str(), nullptr);
  if (!data) return nullptr;
  DWORD type = 0;
  HBUF32 b = gfnReadFileToBuffer(data, nullptr, &type, nullptr, nullptr, 0);
  k32FileFreeFileData(data);
  return b;
}

double Luma(const std::vector<BYTE>& px, int w, int x, int y) {
  const size_t i = (size_t(y) * size_t(w) + size_t(x)) * 3;
  return (px[i] + px[i + 1] + px[i + 2]) / 3.0;
}

// Follows the dark horizontal line that crosses the middle column first
// below row `from`, across the middle 70 % of the picture, and answers the
// largest distance of its points from their least-squares straight line
// (-1 when no line is found).
double HorizontalLineResidual(HBUF32 b, int from) {
  int w = 0, h = 0;
  buf32GetWHU(b, &w, &h, nullptr);
  std::vector<BYTE> px(size_t(w) * size_t(h) * 3);
  buf32GetMem(b, 0, 0, w, h, px.data());
  const int mid = w / 2 + kStep / 2;  // between two vertical lines
  int y0 = -1;
  for (int y = from; y < h; ++y)
    if (Luma(px, w, mid, y) < 100) {
      y0 = y;
      break;
    }
  if (y0 < 0) return -1;
  std::vector<std::pair<double, double>> points;
  auto follow = [&](int dx) {
    double yc = y0;
    for (int x = mid; x >= w * 15 / 100 && x < w * 85 / 100; x += dx) {
      double sum = 0, weight = 0;
      for (int y = int(yc) - 4; y <= int(yc) + 5; ++y) {
        if (y < 0 || y >= h) continue;
        const double dark = std::max(0.0, 200 - Luma(px, w, x, y));
        sum += dark * y;
        weight += dark;
      }
      if (weight <= 0) continue;
      const double yy = sum / weight;
      // Skip the columns where a vertical line crosses.
      bool vertical = true;
      for (int y = int(yc) - 10; y <= int(yc) + 10; y += 20)
        if (y >= 0 && y < h && Luma(px, w, x, y) > 100) vertical = false;
      if (!vertical) points.emplace_back(x, yy);
      yc = yy;
    }
  };
  follow(1);
  follow(-1);
  if (points.size() < 20) return -1;
  double sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (auto [x, y] : points) {
    sx += x;
    sy += y;
    sxx += x * x;
    sxy += x * y;
  }
  const double n = double(points.size());
  const double slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
  const double icpt = (sy - slope * sx) / n;
  double worst = 0;
  for (auto [x, y] : points) worst = std::max(worst, std::abs(y - (icpt + slope * x)));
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
  // The photo: a grid bent by the lens plug-in itself (the opposite
  // correction), with a camera's EXIF data.
  {
    HMODULE module = LoadLibrary(KpiPluginPath("Barrelfix").c_str());
    ASSERT_NE(module, nullptr) << platform::LastModuleErrorText();
    auto action = reinterpret_cast<PFN_k32kPiAction>(GetProcAddress(module, KPI_EXPORT_ACTION));
    ASSERT_NE(action, nullptr);
    std::vector<uint8_t> options(280);
    auto info = reinterpret_cast<PFN_k32kPiGetInfo>(GetProcAddress(module, KPI_EXPORT_GET_INFO));
    ASSERT_EQ(info("Lens Distortion", nullptr, 1, options.data()), 1);
    const double bend = -6;
    std::memcpy(options.data() + 136, &bend, 8);
    std::memcpy(options.data() + 144, &bend, 8);
    HBUF32 grid = StraightGrid();
    HBUF32 bent = nullptr;
    ASSERT_EQ(action("Lens Distortion", nullptr, KPIACT_APPLY, 6, options.data(), 2, grid, nullptr,
                     reinterpret_cast<void**>(&bent), nullptr), 1);
    ASSERT_EQ(kfFileWriteBuffer(photo.c_str(), k32FileGetFormatID("JPG", 0), bent, nullptr, IMGTYPE_RGB24, 0, 0,
                                nullptr, nullptr), KF_OK);
    buf32Free(bent);
    buf32Free(grid);
    FreeLibrary(module);
    const std::string exif =
        metadata::ReadExifSegment(std::string(VMB_CAMERA_EXIF_DIR) + "/CanonEOS450D.jpg");
    ASSERT_FALSE(exif.empty());
    ASSERT_TRUE(metadata::InsertExifSegment(photo.string(), exif));
  }
  HBUF32 before = ReadPicture(photo);
  ASSERT_NE(before, nullptr);
  const double bentResidual = HorizontalLineResidual(before, 4);
  buf32Free(before);
  EXPECT_GT(bentResidual, 2) << "the photo's lines must be visibly bent";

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
  // The calendar and the two outside plug-ins are not installed.
  EXPECT_FALSE(Enabled(f, plugincmd::kCmdRedEye));
  EXPECT_FALSE(Enabled(f, plugincmd::kCmdBackgroundCleaning));
  EXPECT_FALSE(Enabled(f, plugincmd::kCmdCalendar));

  // The user straightens with the opposite amounts, confirms, and agrees to
  // replace the file.
  ReplaceAnswerer replace(IDOK);
  vmbuitest::DialogScript script;
  script.Set(150, "6").Set(153, "6").Press(IDOK);
  script.Run([&] {
    f->RouteCommand(plugincmd::kCmdLensDistortion);
    return INT_PTR(1);
  }, std::chrono::milliseconds(20000));
  EXPECT_TRUE(script.Errors().empty()) << script.Errors().front();
  replace.Stop();
  EXPECT_EQ(replace.asked, 1);

  HBUF32 after = ReadPicture(photo);
  ASSERT_NE(after, nullptr);
  const double straightResidual = HorizontalLineResidual(after, 4);
  buf32Free(after);
  // The opposite amount is not the engine's exact inverse, and a resampled
  // line is a few pixels wide: the line comes out much straighter, though
  // not to a pixel.
  EXPECT_GE(straightResidual, 0);
  EXPECT_LT(straightResidual, bentResidual * 0.7) << "bent by " << bentResidual;
  EXPECT_FALSE(metadata::ReadExifSegment(photo.string()).empty());
  // No JFIF segment after the start of the picture.
  const std::string bytes = vmbtest::ReadFile(photo);
  ASSERT_GT(bytes.size(), 12u);
  EXPECT_NE(bytes.substr(6, 4), "JFIF");
  CloseFrame(f);
}
