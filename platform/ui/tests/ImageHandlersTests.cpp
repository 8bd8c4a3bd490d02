// The toolkit's PNG reader refuses a chunk longer than the file at once and
// still reads pictures with large text chunks.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include <string>

#include "platform/ui/ImageHandlers.h"
#include "testing/TestPictures.h"

namespace {

using vmbtest::PngChunk;
constexpr auto Be32 = vmbtest::BigEndian32;

// A 2 by 1 grey PNG (black, white) with `extra` chunks before its image data.
std::string Png(const std::string& extra) {
  const std::string ihdr = Be32(2) + Be32(1) + std::string("\x08\x00\x00\x00\x00", 5);
  // zlib stream of the one row: filter 0, 0x00, 0xFF (stored block).
  const std::string idat("\x78\x01\x01\x03\x00\xFC\xFF\x00\x00\xFF\x01\x02\x01\x00", 14);
  return "\x89PNG\r\n\x1a\n" + PngChunk("IHDR", ihdr) + extra + PngChunk("IDAT", idat) + PngChunk("IEND", "");
}

long PeakKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

bool Load(const std::string& bytes, wxImage& image) {
  wxLogNull quiet;
  wxMemoryInputStream in(bytes.data(), bytes.size());
  return image.LoadFile(in, wxBITMAP_TYPE_ANY);
}

}  // namespace

TEST(ImageHandlers, PngChunkLongerThanTheFileFailsAtOnce) {
  wxInitializer toolkit;
  platform::ui::EnsureImageHandlers();
  platform::ui::EnsureImageHandlers();  // once is enough; twice changes nothing

  // The 124-byte file: a text chunk declaring 0x3C000000 bytes, cut off.
  std::string cut = Png("").substr(0, 33) + Be32(0x3C000000) + "tEXtComment" + std::string(1, '\0');
  cut.resize(124, 'x');
  const long peakBefore = PeakKilobytes();
  wxImage image;
  EXPECT_FALSE(Load(cut, image));
  EXPECT_LT(PeakKilobytes() - peakBefore, 64 * 1024) << "no buffer of the declared size";

  // A megabyte of text that the file holds still reads.
  const std::string text = "XML:com.adobe.xmp" + std::string(5, '\0') + std::string(1 << 20, 'a');
  ASSERT_TRUE(Load(Png(PngChunk("iTXt", text)), image));
  ASSERT_EQ(image.GetWidth(), 2);
  EXPECT_EQ(image.GetRed(0, 0), 0);
  EXPECT_EQ(image.GetRed(1, 0), 255);
}
