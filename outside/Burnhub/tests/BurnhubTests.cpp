// The burn engine: the file-backed drive's media rules, the errors of
// sources that hold nothing, end early or fail, cancel, in-place writing
// through the random-access view, the enumerator as a component, and a
// burn through libburn onto a stdio: pseudo-drive.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "../src/DeviceList.h"
#include "burnhub/BurnInterfaces.h"
#include "platform/ComObject.h"
#include "platform/Modules.h"
#include "testing/TestEnvironment.h"

// Drives the burn engine through its COM interfaces, with sectors made in memory as the input and
// files in a scratch directory as the discs. The fixture registers the library, creates the
// enumerator and hands out device objects for the drives it adds; the tests burn a MemorySource or
// write through IBurnRandomAccess, then compare the resulting file and the returned HRESULT.
// Registration has to come before CoCreateInstance, and a drive has to be added before its device
// can be fetched. Enumerators of the process share one drive list, so the fixture removes by name
// what a test added through it.
extern "C" HRESULT DllRegisterServer();

namespace burnhub {
namespace {

// A source in memory: `count` sectors claimed, `real` delivered, then an end
// (or `failure` when set).
class MemorySource final : public platform::ComObject<ISectorSource> {
 public:
  // Setting real below count makes a source that ends early; failure decides whether that end
  // shows as S_OK with zero bytes or as an error code.
  MemorySource(DWORD count, DWORD real, HRESULT failure = S_OK) : count_(count), real_(real), failure_(failure) {}
  // The letter repeats every 26 sectors, so the first four bytes carry the sector number to keep
  // sectors 0 and 26 apart. A lost, repeated or swapped sector then shows when images are
  // compared.
  static std::string SectorBytes(DWORD i) {
    std::string s(2048, static_cast<char>('a' + i % 26));
    std::memcpy(s.data(), &i, sizeof i);
    return s;
  }
  // Built from the claimed count, not from what is delivered, so it equals a burned disc only for
  // sources where the two agree.
  std::string Image() const {
    std::string all;
    for (DWORD i = 0; i < count_; ++i) all += SectorBytes(i);
    return all;
  }
  // The rewind is what lets one source be burned again after an erase; without it the second pass
  // would find no sectors left.
  HRESULT Prepare() override {
    next_ = 0;
    return S_OK;
  }
  HRESULT GetSectorCount(DWORD* count) override {
    *count = count_;
    return S_OK;
  }
  HRESULT GetSectorMode(DWORD* mode) override {
    *mode = 0;
    return S_OK;
  }
  HRESULT GetTrackHeader(BYTE*, DWORD, DWORD*) override { return E_NOTIMPL; }
  HRESULT ReadSectors(DWORD count, BYTE* buffer, DWORD* bytes, DWORD* total) override {
    *bytes = 0;
    // next_ never passes real_, so the unsigned subtraction cannot wrap. With 40 real sectors and
    // requests for 16, the calls give 16, 16, 8 and then 0.
    const DWORD n = std::min(count, real_ - next_);
    // The error waits until the good sectors are out: with 10 real sectors and a request for 16,
    // the first call returns 10 sectors and S_OK, the second returns failure_.
    if (n == 0 && FAILED(failure_)) return failure_;
    for (DWORD i = 0; i < n; ++i) std::memcpy(buffer + i * 2048, SectorBytes(next_ + i).data(), 2048);
    next_ += n;
    *bytes = n * 2048;
    if (total) *total = next_;
    return S_OK;
  }

 private:
  DWORD count_, real_;
  HRESULT failure_;
  DWORD next_ = 0;
};

// Counts progress calls and cancels at a given percent.
class ProgressSink final : public platform::ComObject<IKCDRProgress> {
 public:
  // Progress is in percent, so the default of 1000 is out of reach and such a sink does not
  // cancel.
  explicit ProgressSink(LONG cancelAt = 1000) : cancelAt_(cancelAt) {}
  HRESULT Function(LONG) override { return S_OK; }
  HRESULT Progress(LONG percent, LONG* cancel) override {
    last = percent;
    // Compares with >= so that a burn whose steps jump over the chosen percent is still cancelled.
    if (cancel) *cancel = percent >= cancelAt_;
    return S_OK;
  }
  // Starts at -1 to tell a sink that was not called from one that was told 0 percent.
  LONG last = -1;

 private:
  LONG cancelAt_;
};

// Owns one reference and releases it at the end of the scope. It takes over the reference it is
// given without an AddRef, which suits what Add and QueryInterface return; a copy would release
// the same reference twice, so pass it by reference.
template <class T>
struct Ref {
  T* p = nullptr;
  ~Ref() {
    if (p) p->Release();
  }
  T* operator->() const { return p; }
  // Overwrites p without releasing what it held, so use it only on an empty Ref.
  void** out() { return reinterpret_cast<void**>(&p); }
};

class Engine : public ::testing::Test {
 protected:
  // COM stays up for the whole suite because the devices member is released when the fixture is
  // destroyed, which is after TearDown.
  static void SetUpTestSuite() { CoInitialize(nullptr); }
  static void TearDownTestSuite() { CoUninitialize(); }
  void SetUp() override {
    dir = vmbtest::MakeScratchDir("burn");
    // Each test has a registry of its own; the engine registers the library
    // this program links, so its objects share the program's device list.
    ASSERT_EQ(DllRegisterServer(), S_OK);
    ASSERT_EQ(CoCreateInstance(CLSID_BurnDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IBurnDeviceEnum::Iid(),
                               devices.out()),
              S_OK);
  }
  void TearDown() override {
    // Several tests reuse the name "<F> File drive"; one left in the shared list would make the
    // next AddFileDrive return BURN_E_BUSY.
    for (const auto& n : added) devices->RemoveFileDrive(n.c_str());
  }
  // Adds a drive and returns its device object.
  IBurnDevice* Add(const std::string& name, const std::string& path, DWORD flags, DWORD capacity) {
    EXPECT_EQ(devices->AddFileDrive(name.c_str(), path.c_str(), flags, capacity), S_OK);
    added.push_back(name);
    LONG count = 0;
    devices->GetDeviceCount(&count);
    // AddFileDrive gives no index, and the last entry is the image file drive rather than the new
    // one, so the drive is looked up by its name.
    for (LONG i = 0; i < count; ++i) {
      char text[260];
      if (devices->GetDeviceName(i, text, sizeof text) == S_OK && name == text) {
        IUnknown* unknown = nullptr;
        EXPECT_EQ(devices->GetDevice(i, &unknown), S_OK);
        IBurnDevice* device = nullptr;
        unknown->QueryInterface(IBurnDevice::Iid(), reinterpret_cast<void**>(&device));
        // The queried interface holds a reference of its own, so the first one can go. The caller
        // owns the returned pointer and puts it in a Ref.
        unknown->Release();
        return device;
      }
    }
    return nullptr;
  }

  Ref<IBurnDeviceEnum> devices;
  std::vector<std::string> added;
  std::filesystem::path dir;
};

// Takes one drive through its states in order: blank, written and closed, erased, written again.
// Each step relies on the state the step before it left.
TEST_F(Engine, FileDriveRecordsTheImageAndKeepsItsMediaRules) {
  const auto path = dir / "disc.img";
  Ref<IBurnDevice> device{Add("<F> File drive", path.string(), kMediaErasable, 100)};
  ASSERT_NE(device.p, nullptr);
  // Eight bytes hold seven characters and the terminator, and the shortened name still counts as
  // success.
  char name[8];
  ASSERT_EQ(device->GetName(name, sizeof name), S_OK);
  EXPECT_STREQ(name, "<F> Fil");  // cut to the buffer

  // One sector more than the drive's capacity of 100, the smallest source that must be refused.
  auto* tooLarge = new MemorySource(101, 101);
  tooLarge->AddRef();
  EXPECT_EQ(device->Burn(tooLarge, 0, nullptr), BURN_E_TOOLARGE);
  tooLarge->Release();

  auto* source = new MemorySource(40, 40);
  // The test keeps its own reference because the source is burned three times and read in between;
  // Release gives it back, not delete.
  source->AddRef();
  auto* progress = new ProgressSink;
  progress->AddRef();
  ASSERT_EQ(device->Burn(source, 0, progress), S_OK);
  EXPECT_EQ(progress->last, 100);
  EXPECT_TRUE(vmbtest::ReadFile(path) == source->Image());
  DWORD flags = 0, capacity = 0;
  ASSERT_EQ(device->GetMediaInfo(&flags, &capacity), S_OK);
  EXPECT_TRUE(flags & kMediaWritten);
  EXPECT_EQ(capacity, 100u);
  // A closed, written disc takes nothing more until it is erased.
  EXPECT_EQ(device->Burn(source, 0, nullptr), BURN_E_NOMEDIA);
  ASSERT_EQ(device->Erase(1, nullptr), S_OK);
  ASSERT_EQ(device->GetMediaInfo(&flags, nullptr), S_OK);
  EXPECT_FALSE(flags & kMediaWritten);
  // Erasing cuts the backing file to nothing; it does not fill it with zeros.
  EXPECT_EQ(std::filesystem::file_size(path), 0u);
  EXPECT_EQ(device->Burn(source, kBurnLeaveOpen, nullptr), S_OK);
  source->Release();
  progress->Release();

  // The flags given here describe the medium, so it counts as written although the test has put
  // nothing in the file.
  Ref<IBurnDevice> once{Add("<G> Write once", (dir / "once.img").string(), kMediaWritten, 100)};
  EXPECT_EQ(once->Erase(0, nullptr), BURN_E_NOTERASABLE);
}

// A re-format asked for empties a DVD+RW before it is written, so a burn
// that fails leaves nothing of the old contents; other media keep theirs.
TEST_F(Engine, ReformatEmptiesOnlyADvdPlusRw) {
  // The burn fails after 20 of 300 sectors, so the file's size shows what came first. 20 * 2048
  // bytes means the old file was emptied before writing; 300 * 2048 means the new sectors went
  // over its start and the rest stayed.
  const struct {
    const char* name;
    DWORD flags, options;
    std::uintmax_t sizeAfter;
  } cases[] = {
      {"<P> DVD+RW reformatted", kMediaDvdPlusRw | kMediaWritten, kBurnReformat, 20 * 2048},
      {"<Q> DVD+RW as it is", kMediaDvdPlusRw | kMediaWritten, 0, 300 * 2048},
      {"<R> DVD-RAM", kMediaRandomWrite | kMediaWritten, kBurnReformat, 300 * 2048},
  };
  for (const auto& c : cases) {
    // Drops the four characters of the "<P> " prefix, which gives "DVD+RW reformatted.img" for the
    // first case.
    const auto path = dir / (std::string(c.name).substr(4) + ".img");
    vmbtest::WriteFile(path, std::string(300 * 2048, 'o'));
    Ref<IBurnDevice> device{Add(c.name, path.string(), c.flags, 1000)};
    ASSERT_NE(device.p, nullptr);
    auto* failing = new MemorySource(300, 20, BURN_E_READ);
    failing->AddRef();
    EXPECT_EQ(device->Burn(failing, c.options, nullptr), BURN_E_READ) << c.name;
    failing->Release();
    EXPECT_EQ(std::filesystem::file_size(path), c.sizeAfter) << c.name;
    // Sector 0 is new in all three cases, which proves that writing had begun before the source
    // failed.
    EXPECT_EQ(vmbtest::ReadFile(path).substr(0, 2048), MemorySource::SectorBytes(0)) << c.name;
  }
}

TEST_F(Engine, SourcesThatHoldNothingEndEarlyOrFailEndTheBurn) {
  const HRESULT readError = BURN_E_READ;
  const struct {
    const char* what;
    DWORD count, real;
    HRESULT failure, expected;
  } cases[] = {
      {"empty", 0, 0, S_OK, BURN_E_SHORTSOURCE},
      {"ends before its count", 64, 40, S_OK, BURN_E_SHORTSOURCE},
      {"fails after 10 sectors", 64, 10, readError, readError},
  };
  const auto path = dir / "disc.img";
  Ref<IBurnDevice> device{Add("<F> File drive", path.string(), 0, 0)};
  // One drive serves all the cases, so a failed burn must leave it ready for the next; a drive
  // marked as written would answer BURN_E_NOMEDIA instead.
  for (const auto& c : cases) {
    auto* source = new MemorySource(c.count, c.real, c.failure);
    source->AddRef();
    EXPECT_EQ(device->Burn(source, 0, nullptr), c.expected) << c.what;
    source->Release();
  }
  DWORD flags = 0;
  device->GetMediaInfo(&flags, nullptr);
  EXPECT_FALSE(flags & kMediaWritten);
}

TEST_F(Engine, ProgressCancelStopsTheBurn) {
  // A capacity of 0 does not mean room for no sectors: this burn gets halfway through its 320.
  Ref<IBurnDevice> device{Add("<F> File drive", (dir / "disc.img").string(), 0, 0)};
  auto* source = new MemorySource(320, 320);
  source->AddRef();
  auto* progress = new ProgressSink(50);
  progress->AddRef();
  EXPECT_EQ(device->Burn(source, 0, progress), E_ABORT);
  // Exactly 50 shows that the engine made no further progress call after the cancel.
  EXPECT_EQ(progress->last, 50);
  source->Release();
  progress->Release();
}

TEST_F(Engine, RandomAccessViewWritesInPlaceWithinTheCapacity) {
  const auto path = dir / "rw.img";
  Ref<IBurnDevice> plain{Add("<P> Plain", (dir / "plain.img").string(), kMediaErasable, 1000)};
  Ref<IBurnRandomAccess> none;
  // The view depends on the medium: a drive that is only erasable has none, while the DVD+RW below
  // does.
  EXPECT_EQ(plain->QueryInterface(IBurnRandomAccess::Iid(), none.out()), E_NOINTERFACE);

  Ref<IBurnDevice> device{Add("<R> Rewritable", path.string(), kMediaDvdPlusRw, 1000)};
  Ref<IBurnRandomAccess> ra;
  ASSERT_EQ(device->QueryInterface(IBurnRandomAccess::Iid(), ra.out()), S_OK);
  BYTE* buffer = nullptr;
  DWORD capacity = 0, read = 0;
  // Open lends the view's buffer. Write and Read take just a start sector and a count and move the
  // data through that buffer until ReleaseBuffer.
  ASSERT_EQ(ra->Open(0x80000000u, &buffer, &capacity), S_OK);
  ASSERT_GE(capacity, 16u);
  std::memset(buffer, 0x5A, 16 * 2048);
  ASSERT_EQ(ra->Write(32, 16), S_OK);
  // Cleared so that the 0x5A found below comes from the disc and is not left over from the write.
  std::memset(buffer, 0, 16 * 2048);
  ASSERT_EQ(ra->Read(16, 32, &read), S_OK);  // a blank area reads as zeros
  EXPECT_EQ(read, 32u);
  EXPECT_EQ(buffer[0], 0);
  // The read covers sectors 16 to 47 and the write covered 32 to 47, so the written data begins 16
  // sectors into the buffer.
  EXPECT_EQ(buffer[16 * 2048], 0x5A);
  // The start lies inside the disc, but 990 + 16 is 1006, past the capacity of 1000.
  EXPECT_EQ(ra->Write(990, 16), BURN_E_TOOLARGE);
  EXPECT_EQ(ra->Finish(0), S_OK);
  EXPECT_EQ(ra->CloseSession(), S_OK);
  EXPECT_EQ(ra->ReleaseBuffer(), S_OK);
  EXPECT_EQ(ra->Read(0, 1, &read), E_UNEXPECTED);
}

TEST_F(Engine, StdioPseudoDriveRecordsTheImageByteForByte) {
  const auto path = dir / "stdio.iso";
  Ref<IBurnDevice> device{Add("<S> Pseudo drive", "stdio:" + path.string(), 0, 0)};
  ASSERT_NE(device.p, nullptr);
  DWORD flags = 0, capacity = 0;
  ASSERT_EQ(device->GetMediaInfo(&flags, &capacity), S_OK);
  EXPECT_TRUE(flags & kMediaPresent);
  EXPECT_FALSE(flags & kMediaWritten);

  auto* source = new MemorySource(300, 300);
  source->AddRef();
  auto* progress = new ProgressSink;
  progress->AddRef();
  ASSERT_EQ(device->Burn(source, 0, progress), S_OK);
  EXPECT_EQ(progress->last, 100);
  EXPECT_TRUE(vmbtest::ReadFile(path) == source->Image());
  source->Release();
  progress->Release();

  // This burn follows a complete one on the same drive and ends with the source's own error, so
  // the pseudo-drive accepts a second burn where a closed file drive would not.
  auto* failing = new MemorySource(300, 100, BURN_E_READ);
  failing->AddRef();
  EXPECT_EQ(device->Burn(failing, 0, nullptr), BURN_E_READ);
  failing->Release();
}

TEST_F(Engine, StdioPseudoDriveIsWrittenInPlace) {
  const auto path = dir / "inplace.iso";
  Ref<IBurnDevice> device{Add("<S> Pseudo drive", "stdio:" + path.string(), 0, 0)};
  ASSERT_NE(device.p, nullptr);
  Ref<IBurnRandomAccess> ra;
  ASSERT_EQ(device->QueryInterface(IBurnRandomAccess::Iid(), ra.out()), S_OK);
  BYTE* buffer = nullptr;
  DWORD capacity = 0, read = 0;
  ASSERT_EQ(ra->Open(0, &buffer, &capacity), S_OK);
  // Sectors 0 to 15 get 'A', 16 to 31 'B', 32 to 47 'C' and 48 to 63 'D', so the read from 16
  // below returns 'B' and then 'C'.
  for (DWORD block = 0; block < 4; ++block) {
    std::memset(buffer, static_cast<int>('A' + block), 16 * 2048);
    ASSERT_EQ(ra->Write(block * 16, 16), S_OK);
  }
  std::memset(buffer, 0, 32 * 2048);
  ASSERT_EQ(ra->Read(16, 32, &read), S_OK);
  EXPECT_EQ(read, 32u);
  EXPECT_EQ(buffer[0], 'B');
  EXPECT_EQ(buffer[16 * 2048], 'C');
  EXPECT_EQ(ra->ReleaseBuffer(), S_OK);
  const std::string bytes = vmbtest::ReadFile(path);
  // At least 64 sectors must be there, as the last check looks at the start of sector 63.
  ASSERT_GE(bytes.size(), 64u * 2048);
  EXPECT_EQ(bytes[0], 'A');
  EXPECT_EQ(bytes[63 * 2048], 'D');
}

TEST_F(Engine, EnumeratorNamesAndRemovesFileDrives) {
  LONG before = 0, after = 0;
  ASSERT_EQ(devices->GetDeviceCount(&before), S_OK);
  ASSERT_EQ(devices->AddFileDrive("<E> One", (dir / "e.img").string().c_str(), 0, 0), S_OK);
  // The name is the key: a second drive under it is refused even with another path.
  EXPECT_EQ(devices->AddFileDrive("<E> One", (dir / "f.img").string().c_str(), 0, 0), BURN_E_BUSY);
  // Another enumerator of the process sees the same drive.
  Ref<IBurnDeviceEnum> other;
  ASSERT_EQ(CoCreateInstance(CLSID_BurnDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IBurnDeviceEnum::Iid(),
                             other.out()),
            S_OK);
  ASSERT_EQ(other->GetDeviceCount(&after), S_OK);
  EXPECT_EQ(after, before + 1);
  // The added drive comes after the others, before the image file drive.
  char address[260];
  ASSERT_EQ(other->GetDeviceAddress(after - 2, address, sizeof address), S_OK);
  EXPECT_EQ(std::string(address), (dir / "e.img").string());
  ASSERT_EQ(other->GetDeviceAddress(after - 1, address, sizeof address), S_OK);
  EXPECT_EQ(std::string(address), kImageFileDriveAddress);
  // Valid indexes run from 0 to after - 1, so this one is just past the end.
  EXPECT_EQ(other->GetDeviceName(after, address, sizeof address), BURN_E_NODEVICE);
  EXPECT_EQ(devices->RemoveFileDrive("<E> One"), S_OK);
  // S_FALSE is a success code: removing a name that is already gone is not an error.
  EXPECT_EQ(devices->RemoveFileDrive("<E> One"), S_FALSE);
}

// What tells the engine that a burner was plugged in or out: the optical
// drive nodes only, so that other devices coming and going cause no scan.
TEST_F(Engine, OpticalDrivesChangeWhenADriveComesOrGoes) {
  const auto nodes = dir / "dev";
  std::filesystem::create_directories(nodes);
  EXPECT_EQ(DeviceList::OpticalDrives(nodes.string()), "");
  // Near misses: "sr" with no number, with letters in its place or with a letter after it must not
  // count as a drive.
  for (const char* other : {"sda", "sr", "srx", "sr1a", "sg0"}) vmbtest::WriteFile(nodes / other, "");
  EXPECT_EQ(DeviceList::OpticalDrives(nodes.string()), "");
  vmbtest::WriteFile(nodes / "sr1", "");
  const std::string one = DeviceList::OpticalDrives(nodes.string());
  EXPECT_EQ(one, "sr1:0;");
  vmbtest::WriteFile(nodes / "sr0", "");
  // sr0 was created second but is listed first. The strings are compared whole, so a changing
  // order would look like a changed set of drives.
  EXPECT_EQ(DeviceList::OpticalDrives(nodes.string()), "sr0:0;sr1:0;");
  std::filesystem::remove(nodes / "sr0");
  EXPECT_EQ(DeviceList::OpticalDrives(nodes.string()), one);
  // A missing directory reads the same as one without drives.
  EXPECT_EQ(DeviceList::OpticalDrives((dir / "missing").string()), "");
}

}  // namespace
}  // namespace burnhub
