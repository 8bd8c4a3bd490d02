// The wizard shows the camera's picture from its profile's bitmap file, and
// the library's default camera when the file is missing or not a bitmap.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "cardwiz/CameraSettings.h"
#include "cardwiz/CardwizTexts.h"
#include "cardwizui/TransferWizardDlg.h"
#include "platform/ByteOrder.h"
#include "platform/ui/Messages.h"
#include "vmbuitest/UiTest.h"
#include "ProfileFolderUse.h"

namespace {

class TransferWizardPictureGui : public vmbuitest::UiTest {};

// A 2 x 2 24-bit bitmap file, bottom row blue, top row red.
std::vector<uint8_t> TwoByTwo() {
  // 54 header bytes plus two rows of 8: each row is 2 x 3 = 6 colour bytes, padded to a multiple
  // of 4. The zero fill supplies the padding.
  std::vector<uint8_t> file(70, 0);
  file[0] = 'B', file[1] = 'M';
  platform::StoreLE32(file.data() + 2, 70);
  platform::StoreLE32(file.data() + 10, 54);
  platform::StoreLE32(file.data() + 14, 40);
  platform::StoreLE32(file.data() + 18, 2);
  // A positive height means the rows are stored bottom first, so blue at offset 54 is the bottom
  // row and red at 54 + 8 = 62 the top.
  platform::StoreLE32(file.data() + 22, 2);
  platform::StoreLE16(file.data() + 26, 1);
  platform::StoreLE16(file.data() + 28, 24);
  const uint8_t blue[3] = {255, 0, 0}, red[3] = {0, 0, 255};  // stored B, G, R
  for (int x = 0; x < 2; ++x) {
    std::copy(blue, blue + 3, file.begin() + 54 + x * 3);
    std::copy(red, red + 3, file.begin() + 62 + x * 3);
  }
  return file;
}

TEST_F(TransferWizardPictureGui, ShowsTheProfilesBitmapElseTheDefaultCamera) {
  ASSERT_NE(cardwiz::ResourceInstance(), nullptr);
  // Declared ahead of the dialogs, so the folder stays locked and its files stay in place until
  // the last one has closed.
  ProfileFolderUse profiles;
  // Keep just notes the path for removal; the file itself is written below.
  const std::filesystem::path bitmap = profiles.Keep("vmbtest-camera.bmp");
  const std::filesystem::path notBitmap = profiles.Keep("vmbtest-camera.txt");
  const std::vector<uint8_t> bytes = TwoByTwo();
  // The temporary stream closes at the end of the statement, so the bytes are on file before a
  // dialog reads them.
  std::ofstream(bitmap, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), 70);
  std::ofstream(notBitmap) << "no picture";
  for (const auto& [file, shown] : {std::pair{"vmbtest-camera.bmp", true}, {"vmbtest-camera.txt", false},
                                    {"vmbtest-missing.bmp", false}}) {
    CTransferWizardDlg dlg(nullptr);
    dlg.settings.bitmapFile = file;
    bool seen = false;
    // The structured bindings are captured as named copies, since before C++20 a lambda cannot
    // capture them directly.
    dlg.CallAfter([&, file = file, shown = shown] {
      seen = true;
      // CameraPicture is valid only for the readable bitmap; the text file and the missing file
      // both leave it not OK.
      EXPECT_EQ(dlg.CameraPicture().IsOk(), shown) << file;
      if (shown && dlg.CameraPicture().IsOk()) {
        EXPECT_EQ(dlg.CameraPicture().GetSize(), wxSize(2, 2));
        EXPECT_EQ(dlg.CameraPicture().GetRed(0, 0), 255);   // top row
        EXPECT_EQ(dlg.CameraPicture().GetBlue(0, 1), 255);  // bottom row
        EXPECT_FALSE(vmbuitest::SaveScreenshot(&dlg, "cardwiz-wizard-camera-picture").empty());
      }
      SendMessage(dlg.GetSafeHwnd(), WM_COMMAND, IDCANCEL, 0);
    });
    dlg.DoModal();
    // Guards against a dialog that returns without running the queued checks, which would
    // otherwise pass unnoticed.
    EXPECT_TRUE(seen);
  }
}

}  // namespace
