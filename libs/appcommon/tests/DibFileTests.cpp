/*
 * Takes one generated 40x30 picture through decoding, measuring and resampling on a single handle,
 * then gives the reader input it cannot decode. The reader answers 0 for success and 1 for
 * failure, while the other helpers answer true or false. TMPDIR must be set.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "appcommon/DibFile.h"
#include "appcommon/DibHelpers.h"
#include "testing/TestPictures.h"

namespace fs = std::filesystem;

TEST(DibFile, PicturesBecomeDibsAndResample) {
  const fs::path dir = fs::path(std::getenv("TMPDIR"));
  const auto png = vmbtest::WritePicture(dir / "p.png", vmbtest::MakeGradient(40, 30),
                                         vmbtest::PictureFormat::Png);
  HGLOBAL dib = nullptr;
  ASSERT_EQ(ReadImageFileToDib(png.string().c_str(), &dib), 0);
  int size[2];
  ASSERT_TRUE(GetDibSize(dib, size));
  EXPECT_EQ(size[0], 40);
  EXPECT_EQ(size[1], 30);
  ASSERT_TRUE(ResampleDib(&dib, 10, 5));
  ASSERT_TRUE(GetDibSize(dib, size));
  EXPECT_EQ(size[0], 10);
  EXPECT_EQ(size[1], 5);
  EXPECT_FALSE(ResampleDib(&dib, 0, 5));  // a failure frees the DIB and clears the handle
  EXPECT_EQ(dib, nullptr);

  const fs::path junk = dir / "junk.jpg";
  std::ofstream(junk) << "not a picture";
  // A non-null marker, never dereferenced: a failed read must leave the caller's handle alone.
  HGLOBAL untouched = reinterpret_cast<HGLOBAL>(0x1);
  EXPECT_EQ(ReadImageFileToDib(junk.string().c_str(), &untouched), 1);
  EXPECT_EQ(untouched, reinterpret_cast<HGLOBAL>(0x1));
  EXPECT_EQ(ReadImageFileToDib((dir / "missing.png").string().c_str(), &untouched), 1);
}
