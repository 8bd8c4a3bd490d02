// Adjust Image from the main window: the first of three photos is rotated
// and cropped in the tool's dialog (whose every tab is opened once, and
// whose crop tab reaches the crop wizard); the other two get the same
// adjustments without a window.

#include <wx/dialog.h>

#include <filesystem>

#include "FrameGuiFixture.h"
#include "Retouchkit/AdjustCore.h"
#include "Retouchkit/BasicEditing.h"
#include "k32Base/k32Palette.h"
#include "k32File/k32File.h"
#include "mainframe/AdjustImageCommands.h"
#include "testing/TestEnvironment.h"
#include "vmbBuf/vmbBuf.h"
#include "vmbuitest/DialogScript.h"

namespace fs = std::filesystem;
using vmbuitest::DialogScript;

namespace adjustimage_gui {

constexpr const char* kPhotos[] = {"CanonEOS450D.jpg", "NikonD70.jpg", "KodakDX6490.jpg"};

HBUF32 ReadPicture(const fs::path& path) {
  char format[16] = {};
  HGLOBAL data = kfFileGetFileData(path.c_str(), format);
  if (!data) return nullptr;
  HPALETTE palette = nullptr;
  DWORD type = 0;
  HBUF32 b = gfnReadFileToBuffer(data, &palette, &type, nullptr, nullptr, 0);
  k32FileFreeFileData(data);
  if (palette) pal32Delete(palette);
  return b;
}

// The photo turned by 90 degrees and cut to the rectangle by the tools
// themselves, written as the command writes it, then read back.
HBUF32 ExpectedResult(const fs::path& photo, const RECT& cut, const fs::path& scratch) {
  HBUF32 source = ReadPicture(photo);
  if (!source) return nullptr;
  void* out = nullptr;
  if (platform::CoCreateInstanceByProgID("VMB85.Rotate", nullptr, IAdjustTool::Iid(), &out) != S_OK) return nullptr;
  auto* rotate = static_cast<IAdjustTool*>(out);
  auto block = retouch::RotateBlock(0, 90.0, 0xFFFFFF);
  HBUF32 turned = nullptr;
  rotate->SetOptionData(block.data());
  rotate->DoAction(source, nullptr, &turned, nullptr);
  rotate->Release();
  HBUF32 cropped = nullptr;
  if (turned) buf32GetBuf(turned, cut.left, cut.top, cut.right - cut.left, cut.bottom - cut.top, &cropped);
  char format[16] = {};
  HGLOBAL data = kfFileGetFileData(photo.c_str(), format);
  const auto* info = static_cast<const IMAGEFILEINFO*>(data);
  const fs::path written = scratch / ("expected-" + photo.filename().string());
  if (cropped)
    gfnWriteBufferToFile(written.c_str(), k32FileGetFormatID(format, 0), cropped, nullptr, IMGTYPE_RGB24,
                         info->image.nXResolution, info->image.nYResolution, nullptr, nullptr, nullptr);
  k32FileFreeFileData(data);
  for (HBUF32 b : {source, turned, cropped})
    if (b) buf32Free(b);
  return ReadPicture(written);
}

bool SamePixels(HBUF32 a, HBUF32 b) {
  int aw = 0, ah = 0, bw = 0, bh = 0;
  if (!a || !b || !buf32GetWHU(a, &aw, &ah, nullptr) || !buf32GetWHU(b, &bw, &bh, nullptr) || aw != bw || ah != bh)
    return false;
  for (int y = 0; y < ah; ++y)
    if (std::memcmp(buf32PointAddr(a, 0, y), buf32PointAddr(b, 0, y), size_t(aw) * 3) != 0) return false;
  return true;
}

class AdjustImageCommandsTest : public mainframetest::FrameGuiTest {
 protected:
  static std::function<void(wxDialog*)> Shot(const std::string& name) {
    return [name](wxDialog* d) { EXPECT_FALSE(vmbuitest::SaveScreenshot(d, name).empty()); };
  }
};

TEST_F(AdjustImageCommandsTest, TheFirstPhotoIsAdjustedInTheDialogAndTheOthersLikeIt) {
  const fs::path folder = vmbtest::MakeScratchDir("photos") / "Photos";
  fs::create_directories(folder);
  for (const char* name : kPhotos) {
    fs::copy_file(fs::path(ADJUST_TEST_PHOTOS) / name, folder / name);
    fs::permissions(folder / name, fs::perms(0644));
  }
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->BrowseFolder(folder.string()));
  Select(f, {kPhotos[0], kPhotos[1], kPhotos[2]});
  ASSERT_TRUE(Enabled(f, adjustcmd::kCmdAdjustImage));

  const RECT cut{10, 20, 310, 220};
  DialogScript script;
  script.Do(Shot("adjust_image_batch_mode")).Press(wxID_OK);  // the preset: the dialog once, then the same
  // The dialog on the first photo: a quarter turn on the rotate tab.
  script.Do(Shot("adjust_image_rotate_tab")).Set(1010, "90").Press(1002).Do(Shot("adjust_image_rotated_preview"));
  // The crop tab: the wizard is reachable from it (and left without a cut).
  script.Set(1000, "#1").Press(1460).Do(Shot("adjust_image_crop_wizard")).Press(wxID_CANCEL);
  script.Set(1177, "10").Set(1180, "20").Set(1173, "300").Set(1174, "200").Do(Shot("adjust_image_crop_tab"));
  // Every other tab once; leaving the crop tab cuts the picture.
  for (int tab = 2; tab < retouch::kTabCount; ++tab)
    script.Set(1000, "#" + std::to_string(tab)).Do(Shot("adjust_image_tab_" + std::to_string(tab)));
  script.Press(wxID_OK);
  // The output format and destination: as they come (the pictures' own
  // format, their folder); each taken name then gives way to a new one.
  script.Do(Shot("adjust_image_format")).Press(wxID_OK);
  for (int i = 0; i < 3; ++i) script.Press(IDYES);
  script.Run(
      [&] {
        f->RouteCommand(adjustcmd::kCmdAdjustImage);
        return INT_PTR{IDOK};
      },
      std::chrono::seconds(120));
  for (const std::string& e : script.Errors()) ADD_FAILURE() << e;

  // The history holds the turn and the cut.
  const std::string history = vmbtest::ReadFile(retouch::HistoryPath());
  ASSERT_EQ(history.size(), 1080u + 2 * 1072u);

  const fs::path scratch = vmbtest::MakeScratchDir("expected");
  for (const char* name : kPhotos) {
    const fs::path stem = fs::path(name).stem();
    fs::path result;
    for (const auto& entry : fs::directory_iterator(folder))
      if (entry.path().stem().string().rfind(stem.string() + "~", 0) == 0) result = entry.path();
    ASSERT_FALSE(result.empty()) << "no result for " << name;
    HBUF32 got = ReadPicture(result);
    HBUF32 want = ExpectedResult(folder / name, cut, scratch);
    int w = 0, h = 0;
    buf32GetWHU(got, &w, &h, nullptr);
    EXPECT_EQ(w, 300) << name;
    EXPECT_EQ(h, 200) << name;
    EXPECT_TRUE(SamePixels(got, want)) << name;
    for (HBUF32 b : {got, want})
      if (b) buf32Free(b);
  }
  CloseFrame(f);
}

}  // namespace adjustimage_gui
