// The disc-copy source: how many sectors a data disc gives, the CD-XA track
// list and header, blank sectors in track gaps, the refusals of discs it
// cannot copy, the copy into an image file with its progress, and a copy of
// a real ISO 9660 image through the burn engine.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "kdrt/KdrtFile.h"
#include "kdrtdisc/DiscSource.h"
#include "platform/Modules.h"
#include "testing/TestEnvironment.h"

namespace kdrtdisc {
namespace {

using namespace burnhub;

// Both helpers store the low byte first, the order in which the reader decodes drive records.
void Put16(BYTE* p, DWORD v) {
  p[0] = static_cast<BYTE>(v);
  p[1] = static_cast<BYTE>(v >> 8);
}
void Put32(BYTE* p, DWORD v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<BYTE>(v >> (8 * i));
}

// A source drive in memory. Sector 16 is a primary volume descriptor of
// `volume` sectors (CD-XA when asked); every other sector holds its number.
class FakeDrive final : public platform::ComObject<IBurnSourceDrive> {
 public:
  DWORD volume = 1000;
  bool cdxa = false;
  bool iso = true;
  // Number of the last sector, not a count: 5000 means 5001 sectors.
  DWORD last = 5000;
  DWORD trackLength = 0;              // 0: no track information
  std::vector<std::pair<DWORD, DWORD>> toc;  // (track number, start), lead-out last
  // A read stops in front of the first of these sectors, so a run that contains one comes back
  // short.
  std::set<DWORD> unreadable;
  int closes = 0;

  HRESULT Open(DWORD, BYTE** buffer, DWORD* bytes) override {
    // The reader keeps this pointer until it closes the drive, so the vector must not change size
    // in between. The 18816 bytes hold 8 raw sectors, which sets the length of the reader's runs.
    buffer_.assign(8 * 2352, 0);
    *buffer = buffer_.data();
    *bytes = static_cast<DWORD>(buffer_.size());
    return S_OK;
  }
  HRESULT GetLastSector(DWORD* l) override {
    *l = last;
    return S_OK;
  }
  HRESULT ReadToc(DWORD* tracks, DWORD, DWORD capacity, BYTE* entries, DWORD* filled) override {
    *tracks = toc.empty() ? 0 : static_cast<DWORD>(toc.size() - 1);
    // A capacity of 0 never enters the loop, which lets the reader's first call pass a null entry
    // pointer to learn just the number of tracks.
    DWORD n = 0;
    for (; n < capacity && n < toc.size(); ++n) {
      std::memset(entries + n * 8, 0, 8);
      Put16(entries + n * 8 + 2, toc[n].first);
      Put32(entries + n * 8 + 4, toc[n].second);
    }
    if (filled) *filled = n;
    return S_OK;
  }
  HRESULT GetMediaInfo(DWORD*, DWORD*) override { return E_NOTIMPL; }
  HRESULT GetName(LPSTR, LONG) override { return E_NOTIMPL; }
  HRESULT GetTrackInfo(DWORD, DWORD, BYTE* record) override {
    // Failing here takes the path on which the reader relies on the volume size alone.
    if (trackLength == 0) return E_FAIL;
    std::memset(record, 0, 72);
    Put16(record, 1);
    Put16(record + 2, 1);
    Put32(record + 24, trackLength);
    return S_OK;
  }
  HRESULT Read(DWORD first, DWORD count, DWORD* read) override { return Fill(first, count, 2048, read); }
  HRESULT ReadRaw(DWORD, DWORD first, DWORD count, DWORD* read) override { return Fill(first, count, 2352, read); }
  HRESULT Close() override {
    ++closes;
    return S_OK;
  }

 private:
  HRESULT Fill(DWORD first, DWORD count, DWORD size, DWORD* read) {
    *read = 0;
    for (DWORD i = 0; i < count; ++i) {
      const DWORD s = first + i;
      // The call still succeeds and only the count falls short, so the reader has to look at the
      // count and not just at the result.
      if (unreadable.count(s)) break;
      BYTE* out = buffer_.data() + i * size;
      std::memset(out, 0, size);
      if (s == 16) {
        if (iso) std::memcpy(out, "\x01" "CD001\x01", 7);
        Put32(out + 80, volume);
        if (cdxa) std::memcpy(out + 1024, "CD-XA001", 8);
      } else {
        // The low byte of a sector's number ends up first in the sector, and that is what the
        // tests compare.
        Put32(out, s);
      }
      ++*read;
    }
    return S_OK;
  }
  std::vector<BYTE> buffer_;
};

// Records the calls and never cancels, so a copy that gets this sink runs to its end or to an
// error.
class ProgressLog final : public platform::ComObject<IKCDRProgress> {
 public:
  HRESULT Function(LONG status) override {
    statuses.push_back(status);
    return S_OK;
  }
  HRESULT Progress(LONG percent, LONG* cancel) override {
    percents.push_back(percent);
    if (cancel) *cancel = 0;
    return S_OK;
  }
  std::vector<LONG> statuses, percents;
};

// Takes the reference that the test owns, so that the matching Release brings the count back to 0.
template <class T>
T* New(T* p) {
  p->AddRef();
  return p;
}

class DiscCopy : public ::testing::Test {
 protected:
  void SetUp() override {
    source = New(new DiscSource);
    drive = New(new FakeDrive);
  }
  void TearDown() override {
    // A count of 0 shows that nobody kept the source. It goes first because its destructor still
    // closes the drive.
    EXPECT_EQ(source->Release(), 0u);
    drive->Release();
  }
  // Drains the source; the sectors read, the result of the first failure.
  HRESULT ReadAll(std::vector<BYTE>* out) {
    HRESULT hr = source->Prepare();
    DWORD mode = 0;
    // After a failed Prepare the mode may stay 0; the loop below is then skipped, so the size does
    // not matter.
    source->GetSectorMode(&mode);
    const size_t size = mode == 1 ? 2352 : 2048;
    std::vector<BYTE> buffer(size * 16);
    DWORD bytes = 0;
    // A successful read of 0 bytes marks the end of the disc, while an error ends the loop with
    // its code.
    while (SUCCEEDED(hr)) {
      hr = source->ReadSectors(16, buffer.data(), &bytes, nullptr);
      if (FAILED(hr) || bytes == 0) break;
      out->insert(out->end(), buffer.begin(), buffer.begin() + bytes);
    }
    return hr;
  }
  // Two tracks of 1500 sectors each, closed by the lead-out entry 0xAA at 3000. The disc's own
  // last sector stays at 5000 and so does not limit the copy.
  void UseCdxa() {
    drive->cdxa = true;
    drive->volume = 3000;
    drive->toc = {{1, 0}, {2, 1500}, {0xAA, 3000}};
  }
  DiscSource* source = nullptr;
  FakeDrive* drive = nullptr;
};

TEST_F(DiscCopy, DataDiscSectorCount) {
  const struct {
    DWORD volume, trackLength, last, expected;
  } cases[] = {
      {1000, 0, 5000, 1008},    // rounded up to 16
      {1000, 900, 5000, 900},   // track 1 is shorter
      {1000, 0, 949, 950},      // the disc holds less
      {1000, 2000, 5000, 1008},
  };
  // One source takes the drive again for each case, so this also checks that a new analysis
  // replaces the old values.
  for (const auto& c : cases) {
    drive->volume = c.volume;
    drive->trackLength = c.trackLength;
    drive->last = c.last;
    ASSERT_EQ(source->SetSourceDrive(drive), S_OK);
    DWORD count = 0, mode = 9;
    EXPECT_EQ(source->GetSectorCount(&count), S_OK);
    EXPECT_EQ(count, c.expected) << c.volume << " " << c.trackLength << " " << c.last;
    EXPECT_EQ(source->GetSectorMode(&mode), S_OK);
    EXPECT_EQ(mode, 0u);
  }
  // The missing header is reported before the null buffer is looked at, hence not E_POINTER.
  EXPECT_EQ(source->GetTrackHeader(nullptr, 0, nullptr), kdrt::KDRT_E_NOTREADY);
  BYTE sector[2048];
  ASSERT_EQ(source->ReadSector(0, 20, sector), S_OK);
  EXPECT_EQ(sector[0], 20);
}

// Each case starts from a valid CD-XA disc and breaks one thing. Number 3 in second place fails
// the check that tracks count up from 1. Two tracks at 1500, or an end at 1000 after a start at
// 2000, pass the analysis loop and are refused when the header is built. The 101 table entries
// stand for 100 tracks and a lead-out.
TEST_F(DiscCopy, DiscsThatCannotBeCopied) {
  struct Case {
    const char* what;
    void (*setup)(FakeDrive&);
    HRESULT expected;
  };
  const Case cases[] = {
      {"no ISO 9660 volume", [](FakeDrive& d) { d.iso = false; }, BURN_E_NOTISO},
      {"no sectors", [](FakeDrive& d) { d.last = 0; }, BURN_E_NODISC},
      {"sector 16 unreadable", [](FakeDrive& d) { d.unreadable = {16}; }, BURN_E_DRIVEREAD},
      {"CD-XA without tracks", [](FakeDrive& d) { d.toc.clear(); }, BURN_E_BADTOC},
      {"first track not at 0", [](FakeDrive& d) { d.toc[0].second = 10; }, BURN_E_BADTOC},
      {"tracks out of order", [](FakeDrive& d) { d.toc[1].first = 3; }, BURN_E_BADTOC},
      {"two tracks at one start", [](FakeDrive& d) { d.toc = {{1, 0}, {2, 1500}, {3, 1500}, {0xAA, 3000}}; },
       BURN_E_BADTOC},
      {"a track ending before it starts", [](FakeDrive& d) { d.toc = {{1, 0}, {2, 2000}, {0xAA, 1000}}; },
       BURN_E_BADTOC},
      {"lead-out only usable", [](FakeDrive& d) { d.toc = {{1, 0}}; }, BURN_E_BADTOC},
      {"more tracks than a CD holds", [](FakeDrive& d) { d.toc.resize(101, {0xAA, 0}); }, BURN_E_BADTOC},
  };
  for (const auto& c : cases) {
    FakeDrive* d = New(new FakeDrive);
    d->cdxa = true;
    d->volume = 3000;
    d->toc = {{1, 0}, {2, 1500}, {0xAA, 3000}};
    c.setup(*d);
    EXPECT_EQ(source->SetSourceDrive(d), c.expected) << c.what;
    // One close for one open: the failed analysis has to close the drive itself, because the
    // reader has dropped its pointer afterwards.
    EXPECT_EQ(d->closes, 1) << c.what;
    EXPECT_EQ(source->Prepare(), kdrt::KDRT_E_NOTREADY) << c.what;
    d->Release();
  }
  // With no drive there is nothing to ask for an interface, and the mode must then be refused
  // rather than reported as 0.
  EXPECT_EQ(source->SetSourceDrive(nullptr), E_NOINTERFACE);
  DWORD mode = 0;
  EXPECT_EQ(source->GetSectorMode(&mode), kdrt::KDRT_E_NOTREADY);
}

TEST_F(DiscCopy, CdxaTrackListAndHeader) {
  UseCdxa();
  ASSERT_EQ(source->SetSourceDrive(drive), S_OK);
  DWORD count = 0, mode = 0, copied = 0;
  source->GetSectorCount(&count);
  source->GetSectorMode(&mode);
  EXPECT_EQ(count, 3000u);
  EXPECT_EQ(mode, 1u);
  std::vector<BYTE> header(4000, 0xEE);
  ASSERT_EQ(source->GetTrackHeader(header.data(), 4000, &copied), S_OK);
  EXPECT_EQ(copied, 2352u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(header.data()), 11), "KCDXAIMGtrk");
  EXPECT_EQ(header[11], 2);
  // Four bytes for each track start and for the end, with the 150 sectors before sector 0 added.
  // Start 0 becomes 2 seconds, 1500 is 20 seconds and becomes 22, and 3000 is 40 seconds and
  // becomes 42. The values are plain binary, not BCD.
  const BYTE entries[12] = {0, 0, 2, 0, 0, 0, 22, 0, 0, 0, 42, 0};
  EXPECT_EQ(std::memcmp(header.data() + 12, entries, 12), 0);
  EXPECT_EQ(header[24], 0);

  // A table entry past the volume ends the list at the volume's end.
  drive->toc = {{1, 0}, {2, 1500}, {3, 5000}, {0xAA, 6000}};
  ASSERT_EQ(source->SetSourceDrive(drive), S_OK);
  source->GetSectorCount(&count);
  // Entry 5000 lies beyond 3150, so it turns into the end of track 2 at 3000, and two tracks
  // remain.
  EXPECT_EQ(count, 3000u);
  // With room for 16 bytes the header is cut there, which still includes the track count at offset
  // 11.
  ASSERT_EQ(source->GetTrackHeader(header.data(), 16, &copied), S_OK);
  EXPECT_EQ(header[11], 2);
}

// Sector 1400 lies 100 before track 2 and so within the gap, while sector 100 is far from any
// track start and must stop the copy.
TEST_F(DiscCopy, UnreadableSectorsInATrackGapBecomeBlankOthersFail) {
  UseCdxa();
  drive->unreadable = {1400};
  ASSERT_EQ(source->SetSourceDrive(drive), S_OK);
  std::vector<BYTE> image;
  ASSERT_EQ(ReadAll(&image), S_OK);
  // The length stays that of the whole disc: blank sectors replace the gap and do not shorten it.
  ASSERT_EQ(image.size(), 3000u * 2352);
  EXPECT_EQ(image[1399 * 2352], 1399 & 0xFF);  // read as it is
  // Only 1400 was unreadable. Sector 1499 is blank as well because the reader fills the whole rest
  // of the gap after the first failure.
  for (DWORD s : {1400u, 1499u}) {
    const BYTE* b = &image[s * 2352];
    EXPECT_EQ(b[0], 0);
    EXPECT_EQ(b[1], 0xFF);
    EXPECT_EQ(b[11], 0);
    // For 1400 this is 1550, so 00:20:50; for 1499 it is 1649, so 00:21:74.
    const DWORD a = s + 150;  // BCD minutes, seconds, frames
    EXPECT_EQ(b[12], (a / 4500 / 10) << 4 | (a / 4500 % 10));
    EXPECT_EQ(b[13], ((a / 75) % 60 / 10) << 4 | ((a / 75) % 60 % 10));
    EXPECT_EQ(b[14], (a % 75 / 10) << 4 | (a % 75 % 10));
    EXPECT_EQ(b[15], 2);
    EXPECT_EQ(b[18], 0x20);
    EXPECT_EQ(b[22], 0x20);
    EXPECT_EQ(b[2348], 0x3F);
    EXPECT_EQ(b[2351], 0xBE);
  }
  // Reading resumes exactly at the track start, so the track's first sector is the drive's own
  // data.
  EXPECT_EQ(image[1500 * 2352], 1500 & 0xFF);

  drive->unreadable = {100};
  ASSERT_EQ(source->SetSourceDrive(drive), S_OK);
  image.clear();
  EXPECT_EQ(ReadAll(&image), BURN_E_DRIVEREAD);
}

TEST_F(DiscCopy, CopyToImageFileReportsProgressAndLeavesNoPartialFile) {
  // The volume would round up to 208 sectors, but the disc holds 200, so the smaller number
  // decides the file's size.
  drive->volume = 200;
  drive->last = 199;
  ASSERT_EQ(source->SetSourceDrive(drive), S_OK);
  const auto dir = vmbtest::MakeScratchDir("copy");
  const auto path = (dir / "disc.iso").string();
  auto* log = New(new ProgressLog);
  // Refused before anything is announced, which is why the log holds a single status after the
  // good copy.
  EXPECT_EQ(source->CopyToImageFile(1, path.c_str(), log), E_INVALIDARG);
  ASSERT_EQ(source->CopyToImageFile(0, path.c_str(), log), S_OK);
  EXPECT_EQ(std::filesystem::file_size(path), 200u * 2048);
  ASSERT_EQ(log->statuses, std::vector<LONG>{kCopyStatus});
  std::vector<LONG> expected;
  for (DWORD i = 1; i < 200; ++i) {
    if (i % 64 != 0) expected.push_back(static_cast<LONG>(i * 100 / 200));
  }
  expected.push_back(100);
  EXPECT_EQ(log->percents, expected);
  log->Release();

  // An unreadable sector outside any gap: the image is removed.
  drive->unreadable = {150};
  ASSERT_EQ(source->SetSourceDrive(drive), S_OK);
  const std::u16string wide = u"/failed.iso";
  const std::u16string widePath = std::u16string(dir.u16string()) + wide;
  // The disc has no track list, so no sector counts as gap. The error may come while the ring is
  // first filled or later during the copy; in either case no file may remain.
  EXPECT_EQ(source->CopyToImageFileW(0, widePath.c_str(), nullptr), BURN_E_DRIVEREAD);
  EXPECT_FALSE(std::filesystem::exists(dir / "failed.iso"));
}

// A real ISO 9660 image from xorriso, read through the burn engine's
// file-backed drive, copied into a file and recorded onto a stdio:
// pseudo-drive: both equal the image.
TEST(DiscCopyThroughEngine, XorrisoImageIsReproduced) {
  const auto dir = vmbtest::MakeScratchDir("xorriso");
  std::filesystem::create_directories(dir / "tree" / "photos");
  std::string big(300000, '\0');
  // The bytes repeat only every 256 positions, so sectors swapped within the file would look
  // alike, but a shift by a few bytes would show.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
  vmbtest::WriteFile(dir / "tree" / "photos" / "one.jpg", big);
  vmbtest::WriteFile(dir / "tree" / "readme.txt", "a disc\n");
  const auto iso = dir / "source.iso";
  const std::string command = "xorriso -abort_on FAILURE -outdev '" + iso.string() + "' -padding 0 -map '" +
                              (dir / "tree").string() + "' / -commit >/dev/null 2>&1";
  // The test needs xorriso on the path; a failed command ends it here, before any library is
  // loaded.
  ASSERT_EQ(std::system(command.c_str()), 0);

  CoInitialize(nullptr);
  HMODULE engine = LoadLibrary("Burnhub");
  ASSERT_NE(engine, nullptr) << platform::LastModuleErrorText();
  // CoCreateInstance finds the engine's classes through their registration, so this has to come
  // first.
  ASSERT_EQ(reinterpret_cast<DllRegisterServerFn>(GetProcAddress(engine, "DllRegisterServer"))(), S_OK);
  IBurnDeviceEnum* devices = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_BurnDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IBurnDeviceEnum::Iid(),
                             reinterpret_cast<void**>(&devices)),
            S_OK);
  ASSERT_EQ(devices->AddFileDrive("<R> Reader", iso.string().c_str(), kMediaWritten | kMediaDvd, 0), S_OK);
  const auto copy = dir / "copy.iso";
  ASSERT_EQ(devices->AddFileDrive("<W> Writer", ("stdio:" + copy.string()).c_str(), 0, 0), S_OK);
  LONG count = 0;
  devices->GetDeviceCount(&count);
  IUnknown* reader = nullptr;
  IBurnDevice* writer = nullptr;
  // The devices are found by name because their positions in the list are not known. The reader
  // keeps the reference it got from GetDevice; the writer keeps the one from QueryInterface, so
  // its first reference is given back.
  for (LONG i = 0; i < count; ++i) {
    char name[64];
    devices->GetDeviceName(i, name, sizeof name);
    IUnknown* d = nullptr;
    devices->GetDevice(i, &d);
    if (std::string(name) == "<R> Reader") {
      reader = d;
    } else if (std::string(name) == "<W> Writer") {
      d->QueryInterface(IBurnDevice::Iid(), reinterpret_cast<void**>(&writer));
      d->Release();
    } else {
      d->Release();
    }
  }
  ASSERT_TRUE(reader && writer);

  DiscSource* source = New(new DiscSource);
  // The image is larger than 64 sectors, so the ring has to wrap during the copy.
  source->SetBufferBlocks(64);
  ASSERT_EQ(source->SetSourceDrive(reader), S_OK);
  const auto file = dir / "file.iso";
  ASSERT_EQ(source->CopyToImageFile(0, file.string().c_str(), nullptr), S_OK);
  // The copy is the volume rounded up to 16 sectors; xorriso's file may run
  // on with zeros to its own alignment, which no disc needs.
  const std::string whole = vmbtest::ReadFile(iso);
  DWORD sectors = 0;
  source->GetSectorCount(&sectors);
  // Two bytes of the size are enough, as this image has far fewer than 65536 sectors.
  const DWORD volume = static_cast<BYTE>(whole[16 * 2048 + 80]) | static_cast<BYTE>(whole[16 * 2048 + 81]) << 8;
  EXPECT_EQ(sectors, (volume + 15) / 16 * 16);
  // Checked first, because otherwise substr would quietly return less than the copy's length.
  ASSERT_LE(sectors * 2048u, whole.size());
  const std::string original = whole.substr(0, sectors * 2048u);
  // Whatever the copy leaves out must be zeros. If nothing follows, the search finds nothing
  // either and the check holds.
  EXPECT_EQ(whole.find_first_not_of('\0', original.size()), std::string::npos);
  EXPECT_TRUE(vmbtest::ReadFile(file) == original);
  // The same source is used a second time, which works because each Prepare begins again at sector
  // 0.
  ASSERT_EQ(writer->Burn(source, 0, nullptr), S_OK);
  EXPECT_TRUE(vmbtest::ReadFile(copy) == original);

  // The engine must not have kept a reference to the source after the burn. Releasing it also lets
  // go of the reader drive before that drive is removed.
  EXPECT_EQ(source->Release(), 0u);
  reader->Release();
  writer->Release();
  devices->RemoveFileDrive("<R> Reader");
  devices->RemoveFileDrive("<W> Writer");
  devices->Release();
  // Unloaded only after the last interface pointer is released, since those objects run code from
  // this library.
  FreeLibrary(engine);
  CoUninitialize();
}

}  // namespace
}  // namespace kdrtdisc
