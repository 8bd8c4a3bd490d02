// The detected quadrilaterals beside an independent contour finder: the
// photos' outlines traced by OpenCV on the page's own truth mask and reduced
// to four corners.

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <vector>

#include "SlicingTestPages.h"
#include "scan/PhotoRegions.h"

namespace {

TEST(PhotoRegions, AgreeWithAnIndependentContourFinder) {
  const int w = 1500, h = 1900, lid = 24;
  const std::vector<scantest::TestPhoto> photos = {
      {420, 450, 600, 480, -3}, {1100, 520, 520, 600, 7}, {760, 1350, 800, 520, 2}};
  const auto px = scantest::MakePage(w, h, lid, 8, photos);
  // The truth mask: whatever lies off the lid's grey by more than the noise.
  cv::Mat mask(h, w, CV_8UC1, cv::Scalar(0));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 3];
      if (std::abs(p[0] - lid) > 12 || std::abs(p[1] - lid) > 12 || std::abs(p[2] - lid) > 12) mask.at<uint8_t>(y, x) = 255;
    }
  std::vector<std::vector<cv::Point>> contours;
  cv::findContours(mask, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE);
  std::vector<scan::PHOTOQUAD> reference;
  for (const auto& c : contours) {
    if (cv::contourArea(c) < 10000) continue;
    std::vector<cv::Point> quad;
    cv::approxPolyDP(c, quad, 0.02 * cv::arcLength(c, true), true);
    ASSERT_EQ(quad.size(), 4u);
    scan::PHOTOQUAD q{};
    for (int i = 0; i < 4; ++i) q.corner[i] = {quad[i].x, quad[i].y};
    reference.push_back(q);
  }
  ASSERT_EQ(reference.size(), photos.size());

  HBUF32 page = scantest::PageBuffer(px, w, h);
  scan::DETECTPARAMS params{24, 1, 48, 3, 0, 0};
  std::vector<scan::PHOTOQUAD> regions(scan::kMaxPhotoRegions);
  int count = 0;
  BYTE background[3] = {};
  ASSERT_TRUE(scan::DetectPhotoRegions(page, &params, regions.data(), &count, background));
  buf32Free(page);
  ASSERT_EQ(count, static_cast<int>(reference.size()));
  for (const auto& ref : reference) {
    double best = 0;
    for (int i = 0; i < count; ++i) best = std::max(best, scantest::QuadIoU(regions[i], ref));
    EXPECT_GE(best, 0.95);
  }
}

}  // namespace
