// The classes the disc wizard holds: the device manager's listing, media
// queries and speeds, the kept burn parameters, the image file sources and
// the factory's burn and erase with their notifications.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "burnhub/CXBurnFactory.h"
#include "platform/Registry.h"
#include "testing/SpecialFiles.h"
#include "testing/TestEnvironment.h"

// Runs the wizard's classes from the drive list to a finished job. The fixture adds file-backed
// drives in a scratch directory, Activate selects one in a CBurningDeviceMgr, and CXBurnFactory
// burns a CDiscImageSource to it or erases it. Burn and Erase return once a job is accepted, and
// its outcome arrives as the last notification posted to the callback, so the tests wait for the
// factory before they look at posts or files. A source refused at the start shows in the return
// value instead.
extern "C" HRESULT DllRegisterServer();

namespace burnhub {
namespace {

// Keeps what the factory posts.
class RecordingCallback final : public ICallBack {
 public:
  HRESULT Function(LONG) override { return S_OK; }
  HRESULT Progress(LONG, LONG* cancel) override {
    if (cancel) *cancel = abort_;
    return S_OK;
  }
  HRESULT PostResult(UINT message, WPARAM wParam, LPARAM lParam) override {
    // The factory may post from a thread other than the test's, so the list is written and copied
    // under the same lock.
    std::lock_guard lock(mutex_);
    if (message == WM_WVCD_NOTIFY) posts_.emplace_back(wParam, lParam);
    return S_OK;
  }
  IKCDRProgress* GetIKCDRProg() override { return nullptr; }
  IKdvdProgress* GetIKdvdProg() override { return nullptr; }
  void Reset() override { abort_ = 0; }
  BOOL IsAbort() override { return abort_; }
  void SetUserAbort(BOOL flag) override { abort_ = flag; }
  // Returns a copy, so the caller can index it without holding the lock.
  std::vector<std::pair<WPARAM, LPARAM>> Posts() {
    std::lock_guard lock(mutex_);
    return posts_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::pair<WPARAM, LPARAM>> posts_;
  BOOL abort_ = 0;
};

class Wizard : public ::testing::Test {
 protected:
  void SetUp() override {
    CoInitialize(nullptr);
    ASSERT_EQ(DllRegisterServer(), S_OK);
    ASSERT_EQ(CoCreateInstance(CLSID_BurnDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IBurnDeviceEnum::Iid(),
                               reinterpret_cast<void**>(&devices)),
              S_OK);
    dir = vmbtest::MakeScratchDir("wizard");
  }
  void TearDown() override {
    for (const auto& n : added) devices->RemoveFileDrive(n.c_str());
    // The enumerator is a plain pointer and has to be released before CoUninitialize, and after
    // the drives have been removed through it.
    devices->Release();
    CoUninitialize();
  }
  // A failed ASSERT leaves just this helper, not the test that called it, and the name is then not
  // recorded for removal.
  void Add(const std::string& name, const std::string& file, DWORD flags, DWORD capacity) {
    ASSERT_EQ(devices->AddFileDrive(name.c_str(), (dir / file).string().c_str(), flags, capacity), S_OK);
    added.push_back(name);
  }
  // Lists the devices and makes the named one active.
  void Activate(CBurningDeviceMgr& manager, const std::string& name) {
    // EnumDevice takes a plain function and a user pointer, so the lambda cannot capture; the
    // wanted name and the found index travel in this struct.
    struct Find {
      std::string name;
      LONG index = -1;
    } find{name};
    LONG count = 0;
    ASSERT_EQ(manager.EnumDevice(
                  [](const DeviceInfo* r, DWORD, void* user) -> BOOL {
                    auto* f = static_cast<Find*>(user);
                    // SetActiveDevice is given the record's firstAdapter, not its position in the
                    // listing. The index stays -1 if no name matches, and the ASSERT after the
                    // listing catches that.
                    if (f->name == r->name) f->index = r->firstAdapter;
                    return 1;
                  },
                  0, &count, &find),
              S_OK);
    ASSERT_GE(find.index, 0);
    ASSERT_EQ(manager.SetActiveDevice(find.index, 0), S_OK);
  }
  static void WaitFor(CXBurnFactory& factory) {
    // Blocks until the job is over; reading the posts or the written file earlier would race with
    // it.
    factory.Wait();
    EXPECT_FALSE(factory.IsBusy());
  }

  IBurnDeviceEnum* devices = nullptr;
  std::vector<std::string> added;
  std::filesystem::path dir;
};

TEST_F(Wizard, DeviceManagerAnswersForTheActiveMedium) {
  // Free space follows what can be written without erasing. The erasable CD that is already
  // written has 0, the appendable one reports its full 332800 sectors, and a written DVD+RW also
  // reports all of its 2295104, though it counts as neither blank nor erasable.
  const struct {
    DWORD flags, capacity;
    BOOL blank, erasable, dvd, plusRw;
    DWORD free;
  } cases[] = {
      {kMediaDvd, 2298496, 1, 0, 1, 0, 2298496},
      {kMediaCd | kMediaWritten | kMediaErasable, 332800, 0, 1, 0, 0, 0},
      {kMediaCd | kMediaWritten | kMediaAppendable, 332800, 0, 0, 0, 0, 332800},
      {kMediaDvdPlusRw | kMediaWritten, 2295104, 0, 0, 1, 1, 2295104},
  };
  int n = 0;
  for (const auto& c : cases) {
    // The drives stay listed until TearDown, so each case needs a name of its own.
    const std::string name = "<M> Medium " + std::to_string(n++);
    Add(name, name.substr(4) + ".img", c.flags, c.capacity);
    CBurningDeviceMgr manager;
    Activate(manager, name);
    EXPECT_EQ(manager.IsBlankDisc(), c.blank) << name;
    EXPECT_EQ(manager.IsErasableDisc(), c.erasable) << name;
    EXPECT_EQ(manager.IsDVDMedia(), c.dvd) << name;
    EXPECT_EQ(manager.IsDVDPlusRW(), c.plusRw) << name;
    // No case expects 99, so a call that succeeds without setting the value is noticed.
    DWORD free = 99;
    EXPECT_EQ(manager.GetFreeCapacity(&free), S_OK);
    EXPECT_EQ(free, c.free) << name;
  }
  CBurningDeviceMgr manager;
  EXPECT_LT(manager.SetActiveDevice(10000, 0), 0);
  DWORD free = 0;
  // The failed activation leaves this new manager without a device, and the query must then return
  // an error.
  EXPECT_LT(manager.GetFreeCapacity(&free), 0);
}

TEST_F(Wizard, SpeedsStepDownToTheEndAndTheLastDeviceIsKept) {
  Add("<S> Speeds", "s.img", kMediaDvd, 1000);
  CBurningDeviceMgr manager;
  Activate(manager, "<S> Speeds");
  LONG maximum = 0, minimum = 0;
  manager.GetSpeedRange(&maximum, &minimum);
  ASSERT_GT(maximum, 0);
  std::vector<LONG> listed;
  // VerifySpeed, given a listed speed, returns the next lower one, and the walk ends when the
  // result is zero, negative or below the minimum. The minimum itself belongs to the list, as the
  // check on the last entry shows.
  for (LONG s = maximum; s > 0 && s >= minimum; s = manager.VerifySpeed(s)) listed.push_back(s);
  ASSERT_GE(listed.size(), 2u);
  EXPECT_TRUE(std::is_sorted(listed.rbegin(), listed.rend()));
  EXPECT_EQ(listed.back(), minimum);
  EXPECT_FALSE(manager.GetSpeedText(maximum).empty());

  // Starting at -5 makes an index that the call did not set stand out.
  LONG first = -5, second = -5;
  DWORD identity[3] = {};
  EXPECT_EQ(manager.GetLastActiveIndex(&first, &second, identity), S_OK);
  EXPECT_GE(first, 0);
  // The 0 that Activate passed as the second argument of SetActiveDevice.
  EXPECT_EQ(second, 0);
  EXPECT_NE(identity[0], 0u);
}

TEST_F(Wizard, BurnParametersSurviveSaveAndInit) {
  CBurnDevUIParam kept;
  kept.Init(HKEY_CURRENT_USER, "VMBBurnDiscImgCommonModule", "1.0", "BURNUIPARAM");
  // Nothing has been saved under this key yet, and -1 stands for no speed chosen.
  EXPECT_EQ(kept.GetRecordSpeed(), -1);
  kept.SetRecordSpeed(5540);
  kept.SetTestWrite(1);
  kept.SetDiscLabel("HOLIDAY");
  // The accessor gives a reference into the object, so this assignment is part of what Save
  // writes.
  kept.GenericDevParam().firstAdapter = 3;
  ASSERT_TRUE(kept.Save());

  // A second object under the same key, so its values can come only from what Save stored.
  CBurnDevUIParam again;
  again.Init(HKEY_CURRENT_USER, "VMBBurnDiscImgCommonModule", "1.0", "BURNUIPARAM");
  EXPECT_EQ(again.GetRecordSpeed(), 5540);
  EXPECT_EQ(again.GetTestWrite(), 1);
  EXPECT_EQ(again.GetDiscLabel(), "HOLIDAY");
  EXPECT_EQ(again.GenericDevParam().firstAdapter, 3);
}

TEST_F(Wizard, FactoryBurnsAnImageFileAndReportsItsEnd) {
  Add("<B> Blank", "disc.img", kMediaDvd, 1000);
  std::string image(40 * 2048, '\0');
  // Each byte depends on its sector and its position: byte 0 of sector 0 is 0, while byte 0 of
  // sector 1 is 1 + 2048 % 7, which is 5. Shifted or swapped neighbouring sectors therefore fail
  // the comparison.
  for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<char>(i / 2048 + i % 7);
  const auto iso = dir / "image.iso";
  vmbtest::WriteFile(iso, image);

  CBurningDeviceMgr manager;
  Activate(manager, "<B> Blank");
  CBurnDevUIParam params;
  CDiscImageSource source;
  source.SetFilename(iso.string().c_str());
  RecordingCallback callback;
  CXBurnFactory factory;
  ASSERT_EQ(factory.InitReg("VMBBurnDiscImgCommonModule", "1.0"), S_OK);
  ASSERT_EQ(factory.Burn({&source, &params, &callback, &manager, {}}), S_OK);
  WaitFor(factory);
  EXPECT_TRUE(vmbtest::ReadFile(dir / "disc.img") == image);
  const auto posts = callback.Posts();
  // Two posts open a job and three close it, with any number of others between. The closing ones
  // are therefore counted from the back.
  ASSERT_GE(posts.size(), 5u);
  EXPECT_EQ(posts[0], std::make_pair(kNotifyControls, LPARAM{2}));
  EXPECT_EQ(posts[1], std::make_pair(kNotifyBusy, LPARAM{1}));
  EXPECT_EQ(posts[posts.size() - 3], std::make_pair(kNotifyControls, LPARAM{3}));
  EXPECT_EQ(posts[posts.size() - 2], std::make_pair(kNotifyBusy, LPARAM{0}));
  // The end value is 1 for success and the HRESULT of the error otherwise. It has to be the last
  // post, as the other tests read only that one.
  EXPECT_EQ(posts.back(), std::make_pair(kNotifyEnd, LPARAM{1}));

  // The disc is written and closed: the next burn ends with the engine's error.
  RecordingCallback second;
  // Burn still returns S_OK here: the state of the medium is found out by the job, and its error
  // comes with the end notification.
  ASSERT_EQ(factory.Burn({&source, &params, &second, &manager, {}}), S_OK);
  WaitFor(factory);
  EXPECT_EQ(second.Posts().back(), std::make_pair(kNotifyEnd, LPARAM{BURN_E_NOMEDIA}));

  // An image that is not whole sectors, or holds none, is not started at all.
  std::string cdxaHeader(2352, '\0');
  // A CD-XA image starts with a 2352-byte header that is not a sector, so a file of just that
  // length holds no sectors. The 3000 bytes of odd.iso are one sector of 2048 and 952 bytes over.
  cdxaHeader.replace(0, 11, "KCDXAIMGtrk");
  const std::pair<const char*, std::string> bad[] = {
      {"odd.iso", std::string(3000, 'x')}, {"empty.iso", ""}, {"header-only.ixa", cdxaHeader}};
  RecordingCallback refused;
  for (const auto& [name, bytes] : bad) {
    vmbtest::WriteFile(dir / name, bytes);
    source.SetFilename((dir / name).string().c_str());
    EXPECT_EQ(factory.Burn({&source, &params, &refused, &manager, {}}), BURN_E_BADSOURCE) << name;
    // The callback is shared by the three images, so a post from any of them would show up here.
    EXPECT_TRUE(refused.Posts().empty()) << name;
  }
  // With its file name cleared the source has nothing to open, and Burn must refuse it with an
  // error.
  source.Reset();
  EXPECT_LT(factory.Burn({&source, &params, &refused, &manager, {}}), 0);
}

// An image that is a FIFO or a device is refused when the source is made,
// instead of holding the open or giving an empty disc.
TEST_F(Wizard, ImageThatIsAFifoOrADeviceIsRefusedAtOnce) {
  const auto pipe = dir / "pipe.iso";
  const auto zero = dir / "zero.iso";
  vmbtest::MakeFifo(pipe);
  vmbtest::LinkToZeroDevice(zero);
  for (const auto& image : {pipe, zero}) {
    CDiscImageSource source;
    source.SetFilename(image.string().c_str());
    ISectorSource* sectors = nullptr;
    // Starts as S_OK so that the expected error can come only from the call itself.
    HRESULT made = S_OK;
    // Opening a FIFO for reading normally blocks until a writer appears, so the call runs under a
    // time limit and a regression fails the test instead of hanging it.
    ASSERT_TRUE(vmbtest::EndsWithin(vmbtest::kBusyMachineLimit, [&] { made = source.CreateSource(&sectors); }, {pipe}))
        << image;
    EXPECT_EQ(made, BURN_E_OPEN) << image;
    if (sectors) sectors->Release();
  }
}

TEST_F(Wizard, FactoryErasesOnlyWhatCanBeErased) {
  // Both media are described as written and differ only in the erasable flag, so that flag alone
  // decides the outcomes below.
  Add("<E> Rewritable", "rw.img", kMediaCd | kMediaWritten | kMediaErasable, 1000);
  Add("<O> Once", "once.img", kMediaCd | kMediaWritten, 1000);
  CXBurnFactory factory;
  for (const auto& [name, expected] : {std::make_pair("<E> Rewritable", LPARAM{1}),
                                       std::make_pair("<O> Once", LPARAM{BURN_E_NOTERASABLE})}) {
    CBurningDeviceMgr manager;
    Activate(manager, name);
    RecordingCallback callback;
    // The request is accepted for both discs; the write-once one is refused by the job, with
    // BURN_E_NOTERASABLE as its end value.
    ASSERT_EQ(factory.Erase({2, nullptr, &callback, &manager, 0, 0, 1, {}}), S_OK);
    WaitFor(factory);
    EXPECT_EQ(callback.Posts().back(), std::make_pair(kNotifyEnd, expected)) << name;
  }
}

TEST_F(Wizard, CdxaImageKeepsItsTrackHeaderAndRawSectors) {
  std::string header(2352, '\0');
  header.replace(0, 11, "KCDXAIMGtrk");
  // Byte 11, right after the mark, holds the number of tracks. The track table behind it stays
  // zero, which CreateSource accepts; the table is judged when the image is burned.
  header[11] = 1;
  std::string body(3 * 2352, 'r');
  // The file is four blocks of 2352 bytes, but the header is not counted, so the source reports 3
  // sectors.
  vmbtest::WriteFile(dir / "video.ixa", header + body);
  CDiscImageSource source;
  source.SetFilename((dir / "video.ixa").string().c_str());
  ISectorSource* sectors = nullptr;
  ASSERT_EQ(source.CreateSource(&sectors), S_OK);
  DWORD mode = 0, count = 0, copied = 0;
  EXPECT_EQ(sectors->GetSectorMode(&mode), S_OK);
  // Mode 1 goes with raw sectors of 2352 bytes.
  EXPECT_EQ(mode, 1u);
  EXPECT_EQ(sectors->GetSectorCount(&count), S_OK);
  EXPECT_EQ(count, 3u);
  std::vector<BYTE> block(2352);
  EXPECT_EQ(sectors->GetTrackHeader(block.data(), 2352, &copied), S_OK);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(block.data()), 11), "KCDXAIMGtrk");
  // Reading starts behind the header even after the header has been fetched: the first byte is 'r'
  // and not the 'K' of the mark.
  ASSERT_EQ(sectors->Prepare(), S_OK);
  DWORD bytes = 0;
  EXPECT_EQ(sectors->ReadSectors(1, block.data(), &bytes, nullptr), S_OK);
  EXPECT_EQ(bytes, 2352u);
  EXPECT_EQ(block[0], 'r');
  sectors->Release();
}

// A CD-XA image goes to a recorder as its header's tracks: a header whose
// tracks do not rise from sector 0 to the image's end is refused before the
// drive is touched; a sound one is refused by a drive that holds no CD (the
// stdio: pseudo-drive stands for a DVD-like medium) and recorded, raw
// sectors only, by a file-backed CD.
TEST_F(Wizard, CdxaImagesGoTrackByTrackToCdsOnly) {
  const auto stdio = dir / "pseudo.iso";
  // Added without the Add helper, which would put the directory in front of the "stdio:" prefix;
  // the name is therefore recorded by hand for TearDown.
  ASSERT_EQ(devices->AddFileDrive("<X> Pseudo", ("stdio:" + stdio.string()).c_str(), 0, 0), S_OK);
  added.push_back("<X> Pseudo");
  const auto cd = dir / "cd.img";
  ASSERT_EQ(devices->AddFileDrive("<Y> File CD", cd.string().c_str(), kMediaCd, 1000), S_OK);
  added.push_back("<Y> File CD");
  // Entries: minutes, seconds, frames of each track start and the lead-out.
  const auto header = [](std::vector<std::array<int, 3>> entries, int tracks) {
    std::string h(2352, '\0');
    h.replace(0, 11, "KCDXAIMGtrk");
    h[11] = static_cast<char>(tracks);
    // Entry k takes four bytes from 12 + 4 * k. The first stays zero and minutes, seconds and
    // frames follow, so entry 1 fills bytes 17 to 19.
    for (size_t k = 0; k < entries.size(); ++k)
      for (int b = 0; b < 3; ++b) h[12 + 4 * k + 1 + static_cast<size_t>(b)] = static_cast<char>(entries[k][static_cast<size_t>(b)]);
    return h;
  };
  // Disc times start two seconds ahead of the data and a second has 75 frames, so 0:02:00 is
  // sector 0 and 0:02:20 is sector 20, the end of the 20-sector image. The frame 95 case also
  // works out to 75 + 95 - 150 = 20, so only a check that frames stay below 75 can refuse it.
  const struct {
    const char* what;
    std::string header;
    LPARAM end;
  } cases[] = {
      {"lead-out short of the image", header({{0, 2, 0}, {0, 2, 19}}, 1), BURN_E_BADSOURCE},
      {"tracks out of order", header({{0, 2, 0}, {0, 2, 10}, {0, 2, 5}, {0, 2, 20}}, 3), BURN_E_BADSOURCE},
      {"first track after sector 0", header({{0, 2, 1}, {0, 2, 20}}, 1), BURN_E_BADSOURCE},
      {"no tracks", header({{0, 2, 20}}, 0), BURN_E_BADSOURCE},
      {"frame out of range", header({{0, 2, 0}, {0, 1, 95}}, 1), BURN_E_BADSOURCE},
      // Last: the file-backed CD is written (and closed) by it.
      {"two tracks", header({{0, 2, 0}, {0, 2, 10}, {0, 2, 20}}, 2), BURN_E_NOMEDIA},
  };
  for (const auto& c : cases) {
    const auto image = dir / "video.ixa";
    vmbtest::WriteFile(image, c.header + std::string(20 * 2352, 'r'));
    for (const char* drive : {"<X> Pseudo", "<Y> File CD"}) {
      // The second character of the drive name tells the two drives apart.
      const bool file = drive[1] == 'Y';
      CBurningDeviceMgr manager;
      Activate(manager, drive);
      CBurnDevUIParam params;
      CDiscImageSource source;
      source.SetFilename(image.string().c_str());
      RecordingCallback callback;
      CXBurnFactory factory;
      ASSERT_EQ(factory.Burn({&source, &params, &callback, &manager, {}}), S_OK) << c.what;
      WaitFor(factory);
      // The table holds the end value for the pseudo-drive. A bad header gives the same error on
      // both drives; the sound one succeeds on the file-backed CD, which is reported as 1.
      const LPARAM end = file && c.end == BURN_E_NOMEDIA ? 1 : c.end;
      EXPECT_EQ(callback.Posts().back(), std::make_pair(kNotifyEnd, end)) << c.what << " on " << drive;
    }
    // The pseudo-drive must stay unwritten in every case; a missing file and an empty one both
    // count as that.
    EXPECT_FALSE(std::filesystem::exists(stdio) && std::filesystem::file_size(stdio) > 0) << c.what;
    if (c.end == BURN_E_NOMEDIA) {
      EXPECT_EQ(vmbtest::ReadFile(cd), std::string(20 * 2352, 'r'));
      std::filesystem::remove(cd);
    } else {
      EXPECT_FALSE(std::filesystem::exists(cd) && std::filesystem::file_size(cd) > 0) << c.what;
    }
  }
}

// Without any burner there is still the image file drive, last in every
// list: it writes a DVD or data disc as an ISO image, and a Video CD's raw
// sectors as a BIN with the cue sheet of its tracks, under the names given
// before the burn. A burn that fails leaves the files of those names as
// they were, and nothing else behind.
TEST_F(Wizard, ImageFileDriveWritesAnIsoOrABinWithItsCueSheet) {
  // An ordinary drive is added as well, so that the image file drive has something to come after.
  Add("<Z> File DVD", "dvd.img", kMediaDvd, 1000);
  std::vector<std::pair<std::string, std::string>> listed;
  CBurningDeviceMgr manager;
  LONG count = 0;
  ASSERT_EQ(manager.EnumDevice(
                [](const DeviceInfo* r, DWORD, void* user) -> BOOL {
                  static_cast<decltype(listed)*>(user)->emplace_back(r->name, r->address);
                  return 1;
                },
                0, &count, &listed),
            S_OK);
  ASSERT_FALSE(listed.empty());
  EXPECT_EQ(listed.back(), std::make_pair(std::string(kImageFileDriveName), std::string(kImageFileDriveAddress)));
  // The drive's name is taken from the start, so no file drive can be added under it.
  EXPECT_EQ(devices->AddFileDrive(kImageFileDriveName, (dir / "x.img").string().c_str(), 0, 0), BURN_E_BUSY);
  // The file name belongs to the active drive, so it cannot be set before one is activated.
  EXPECT_EQ(manager.SetImageFile((dir / "x.iso").string().c_str(), TRUE), BURN_E_NODEVICE) << "no drive active";
  Activate(manager, kImageFileDriveName);
  EXPECT_TRUE(manager.IsImageFileDrive());
  EXPECT_TRUE(manager.IsBlankDisc());
  EXPECT_FALSE(manager.HasEraseDiscFunction());
  EXPECT_FALSE(manager.HasWriteTestBeforeRecording());

  // Burns to whatever drive and file name the manager holds at the moment of the call. It returns
  // the last end value, or 0 if nothing was posted, which is neither success nor an error code.
  const auto burn = [&](const std::filesystem::path& image) {
    CBurnDevUIParam params;
    CDiscImageSource source;
    source.SetFilename(image.string().c_str());
    RecordingCallback callback;
    CXBurnFactory factory;
    EXPECT_EQ(factory.Burn({&source, &params, &callback, &manager, {}}), S_OK);
    WaitFor(factory);
    return callback.Posts().empty() ? LPARAM{0} : callback.Posts().back().second;
  };
  std::string iso(40 * 2048, 'i');
  vmbtest::WriteFile(dir / "made.iso", iso);
  // Until a file is named the drive behaves like one without a disc: the burn is accepted and then
  // ends with BURN_E_NOMEDIA.
  EXPECT_EQ(burn(dir / "made.iso"), BURN_E_NOMEDIA) << "no file named yet";

  const auto dvdImage = dir / "out" / "show.iso";
  // Output goes to a directory of its own, so that the listing at the end shows exactly what the
  // burns left.
  std::filesystem::create_directories(dvdImage.parent_path());
  // The second argument selects the kind of medium: after TRUE the drive answers as a DVD, after
  // FALSE it does not.
  ASSERT_EQ(manager.SetImageFile(dvdImage.string().c_str(), TRUE), S_OK);
  DWORD free = 0;
  EXPECT_EQ(manager.GetFreeCapacity(&free), S_OK);
  EXPECT_GT(free, 40u);
  EXPECT_TRUE(manager.IsDVDMedia());
  EXPECT_EQ(burn(dir / "made.iso"), 1);
  EXPECT_EQ(vmbtest::ReadFile(dvdImage), iso);

  // Two tracks: sectors 0 to 9 and 10 to 19.
  std::string header(2352, '\0');
  header.replace(0, 11, "KCDXAIMGtrk");
  header[11] = 2;
  // Writes seconds and frames and leaves the minutes zero: 0:02:00 and 0:02:10 start the tracks at
  // sectors 0 and 10, and 0:02:20 is the lead-out at sector 20.
  for (const auto& [k, frame] : std::vector<std::pair<size_t, int>>{{0, 0}, {1, 10}, {2, 20}}) {
    header[12 + 4 * k + 2] = 2;
    header[12 + 4 * k + 3] = static_cast<char>(frame);
  }
  const std::string raw(20 * 2352, 'r');
  vmbtest::WriteFile(dir / "video.ixa", header + raw);
  const auto bin = dir / "out" / "vcd.bin";
  ASSERT_EQ(manager.SetImageFile(bin.string().c_str(), FALSE), S_OK);
  EXPECT_FALSE(manager.IsDVDMedia());
  EXPECT_EQ(burn(dir / "video.ixa"), 1);
  EXPECT_EQ(vmbtest::ReadFile(bin), raw);
  // Cue times count from the start of the BIN, so the two seconds are taken off and 0:02:10
  // becomes 00:00:10. The lead-out gets no entry, and the sheet names the BIN without its
  // directory.
  EXPECT_EQ(vmbtest::ReadFile(dir / "out" / "vcd.cue"),
            "FILE \"vcd.bin\" BINARY\r\n"
            "  TRACK 01 MODE2/2352\r\n    INDEX 01 00:00:00\r\n"
            "  TRACK 02 MODE2/2352\r\n    INDEX 01 00:00:10\r\n");

  // A header whose tracks end short of the image, and a name that a cue
  // sheet cannot hold.
  header[12 + 4 * 2 + 3] = 19;
  // The lead-out now points to sector 19 while the image has 20. The drive is still set to
  // vcd.bin, so this failed burn aims at the good file.
  vmbtest::WriteFile(dir / "video.ixa", header + raw);
  EXPECT_EQ(burn(dir / "video.ixa"), BURN_E_BADSOURCE);
  header[12 + 4 * 2 + 3] = 20;
  // The header is made sound again, so the next failure can only come from the file name.
  vmbtest::WriteFile(dir / "video.ixa", header + raw);
  // A cue sheet puts the file name in quotes, and a quote inside the name would end it early.
  ASSERT_EQ(manager.SetImageFile((dir / "out" / "a \"b\".bin").string().c_str(), FALSE), S_OK);
  EXPECT_EQ(burn(dir / "video.ixa"), BURN_E_CREATE);
  // The BIN of the earlier good burn has survived the failed one that was given the same name.
  EXPECT_EQ(vmbtest::ReadFile(bin), raw);
  // Lists the whole directory, so a partial or temporary file left by a failed burn would be
  // found. Directory order is not fixed, hence the sort before comparing.
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(dir / "out")) left.push_back(e.path().filename());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"show.iso", "vcd.bin", "vcd.cue"}));
}

}  // namespace
}  // namespace burnhub
