// The codec is loaded by the file-format library into programs with and
// without windows: it must bring no GUI toolkit along.

#include <gtest/gtest.h>

#include "KSSGifsa/KSSGifsa.h"
#include "ToolkitProbe.h"
#include "platform/Modules.h"

TEST(GifLayering, CodecLoadsNoToolkit) {
  const auto codec = platform::ModulePathOfAddress(reinterpret_cast<const void*>(&GifCheckHeader));
  ASSERT_EQ(codec.filename(), "libKSSGifsa.so");
  EXPECT_EQ(vmbtest::ProbeToolkit(codec), 0);
}
