// Finding cards: only cards that arrive are reported, each once, a card put
// back is reported again, and a mount without a picture folder never is.

#include <gtest/gtest.h>

#include <filesystem>

#include "monitor/CardProbe.h"
#include "testing/TestEnvironment.h"

namespace fs = std::filesystem;
using namespace monitor;

TEST(CardProbe, ReportsEachArrivingCardOnce) {
  const fs::path dir = vmbtest::MakeScratchDir("probe");
  const std::string present = (dir / "present").string(), stick = (dir / "stick").string(),
                    a = (dir / "card a").string(), b = (dir / "card b").string();
  fs::create_directories(fs::path(present) / "DCIM");
  fs::create_directories(stick);
  fs::create_directories(fs::path(a) / "DCIM" / "100TEST");
  fs::create_directories(fs::path(b) / "dcim");
  std::vector<std::string> mounted = {present, stick};
  CCardProbe probe([&] { return mounted; });
  CardDetectInfo info;
  EXPECT_FALSE(probe.Detect(info));  // the card in place at the start is not offered

  mounted = {present, stick, a, b};  // two cards at once: one per look
  ASSERT_TRUE(probe.Detect(info));
  EXPECT_EQ(info.dcimPath, (fs::path(a) / "DCIM").string());
  EXPECT_EQ(info.eventName, kCardArrivalEvent);
  ASSERT_TRUE(probe.Detect(info));
  EXPECT_EQ(info.dcimPath, (fs::path(b) / "dcim").string());
  EXPECT_FALSE(probe.Detect(info));

  // A stick that gets a picture folder later counts then.
  fs::create_directories(fs::path(stick) / "DCIM");
  ASSERT_TRUE(probe.Detect(info));
  EXPECT_EQ(info.dcimPath, (fs::path(stick) / "DCIM").string());

  // Taken out and put back: offered again.
  mounted = {present, stick, b};
  EXPECT_FALSE(probe.Detect(info));
  mounted = {present, stick, b, a};
  ASSERT_TRUE(probe.Detect(info));
  EXPECT_EQ(info.dcimPath, (fs::path(a) / "DCIM").string());
  EXPECT_EQ(DcimFolderOf(dir.string()), "");
}
