/*
 * Runs the master sound functions against a fake mixer whose devices each test arranges, then
 * probes the ALSA backend directly. Reading takes the first device that answers; setting goes to
 * all of them. The functions reach the mixer through one installed backend, which the fixture
 * swaps in and out around each test.
 */
#include <gtest/gtest.h>

#include "appcommon/MasterVolume.h"

namespace {

// The defaults describe a working, unmuted mono device at volume 0; tests switch off or change
// only what they need.
struct FakeDevice {
  bool hasMute = true, hasVolume = true;
  bool muted = false;
  long minimum = 0, maximum = 65535;
  std::vector<long> channels{0};
};

// Holds a pointer to the test's vector, not a copy, so devices can be added or changed after
// installation and the results read back. The vector must outlive the backend.
class FakeMixer : public CMixerBackend {
 public:
  explicit FakeMixer(std::vector<FakeDevice>* devices) : d_(devices) {}
  int GetDeviceCount() override { return static_cast<int>(d_->size()); }
  bool GetMute(int m, bool& muted) override {
    if (!(*d_)[m].hasMute) return false;
    muted = (*d_)[m].muted;
    return true;
  }
  bool SetMute(int m, bool muted) override {
    if (!(*d_)[m].hasMute) return false;
    (*d_)[m].muted = muted;
    return true;
  }
  bool GetVolumeRange(int m, long& lo, long& hi) override {
    lo = (*d_)[m].minimum;
    hi = (*d_)[m].maximum;
    return (*d_)[m].hasVolume;
  }
  bool GetVolume(int m, std::vector<long>& c) override {
    c = (*d_)[m].channels;
    return (*d_)[m].hasVolume;
  }
  bool SetVolume(int m, const std::vector<long>& c) override {
    (*d_)[m].channels = c;
    return (*d_)[m].hasVolume;
  }

 private:
  std::vector<FakeDevice>* d_;
};

// Keeps the previous backend and puts it back in TearDown; otherwise the installed fake would go
// on pointing at the destroyed `devices_`.
class MasterVolume : public ::testing::Test {
 protected:
  void SetUp() override { old_ = SetMixerBackend(std::make_unique<FakeMixer>(&devices_)); }
  void TearDown() override { SetMixerBackend(std::move(old_)); }
  std::vector<FakeDevice> devices_;
  std::unique_ptr<CMixerBackend> old_;
};

}  // namespace

TEST_F(MasterVolume, WithoutMixersTheSoundIsOffAndTogglingDoesNothing) {
  EXPECT_EQ(IsMasterSoundOn(), 0);
  // Asks for sound on, as the state reads 0; with no device to take it, the state stays 0.
  SetMasterSoundOn(!IsMasterSoundOn());
  IncreaseMasterVolume(20);
  EXPECT_EQ(IsMasterSoundOn(), 0);
}

TEST_F(MasterVolume, FirstAnsweringMixerDecidesAndEveryMixerIsSet) {
  devices_.resize(3);
  // This device cannot answer, so the muted second one decides, although the third is unmuted.
  devices_[0].hasMute = false;  // passed over
  devices_[1].muted = true;
  devices_[2].muted = false;
  EXPECT_EQ(IsMasterSoundOn(), 0);
  SetMasterSoundOn(1);
  EXPECT_FALSE(devices_[1].muted);
  EXPECT_EQ(IsMasterSoundOn(), 1);
  SetMasterSoundOn(0);
  EXPECT_TRUE(devices_[1].muted);
  EXPECT_TRUE(devices_[2].muted);
}

TEST_F(MasterVolume, StepsAreATwentiethOfTheRangeHeldWithinIt) {
  // The step is the range divided by n: 65535 / 20 = 3276. So 64000 + 3276 = 67276 is held at
  // 65535, and 2000 - 3276 = -1276 at 0. A negative n stands for lowering.
  struct Case {
    std::vector<long> before;
    int n;
    std::vector<long> after;
  } cases[] = {
      {{0}, 20, {3276}},               // 65535 / 20, cut
      {{64000}, 20, {65535}},          // held at the maximum
      {{2000}, -20, {0}},              // lowered below 0: held at the minimum
      {{10000, 30000}, 20, {13276, 13276}},  // stereo: one common value from the first channel
  };
  for (const auto& c : cases) {
    // A fresh device per row, so no volume carries over from the previous one.
    devices_.assign(1, FakeDevice{});
    devices_[0].channels = c.before;
    if (c.n > 0) IncreaseMasterVolume(c.n); else DecreaseMasterVolume(-c.n);
    EXPECT_EQ(devices_[0].channels, c.after) << c.before.front();
  }
  devices_[0].hasVolume = false;  // skipped silently
  IncreaseMasterVolume(20);
  IncreaseMasterVolume(0);        // no division by zero
}

TEST(MasterVolumeAlsa, CardsWithoutAMasterControlAreSkipped) {
  // Build machines usually have no sound card: every call answers calmly,
  // and quietly (ALSA prints when asked for a card that is not there).
  ::testing::internal::CaptureStderr();
  auto alsa = CreateAlsaMixerBackend();
  const int count = alsa->GetDeviceCount();
  EXPECT_GE(count, 0);
  bool muted = false;
  std::vector<long> channels;
  for (int m = 0; m < count; ++m) {
    // Results are ignored here, since a card may lack a master control; only the absence of error
    // output matters.
    alsa->GetMute(m, muted);
    alsa->GetVolume(m, channels);
  }
  EXPECT_FALSE(alsa->GetMute(count + 5, muted));  // no such card
  EXPECT_FALSE(alsa->GetVolume(-1, channels));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}
