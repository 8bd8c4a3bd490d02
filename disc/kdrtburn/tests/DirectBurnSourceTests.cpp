// The image-description source: the header checks, the replay of each kind
// of record, the records that end a burn with an error, and the component's
// registration.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "kdrt/KdrtFile.h"
#include "kdrtburn/DirectBurnSource.h"
#include "platform/Modules.h"
#include "testing/SpecialFiles.h"
#include "testing/TestEnvironment.h"

namespace kdrtburn {
namespace {

using burnhub::BURN_E_BADSOURCE;
using burnhub::BURN_E_SHORTSOURCE;

// The braces make a string of exactly four characters, so zero bytes are kept: 40 becomes 28 00 00
// 00.
std::string Le32(DWORD v) {
  return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                     static_cast<char>(v >> 24)};
}
// The defaults make a valid 16-byte header, so a test names only the value it wants to spoil.
std::string Header(DWORD sectors = 40, DWORD reserved = 0) { return "KLUDFISO" + Le32(sectors) + Le32(reserved); }
std::string Record(DWORD type, DWORD count, DWORD nameLength = 0) {
  return Le32(type) + Le32(count) + Le32(nameLength) + Le32(0);
}
std::string Sector(char fill) { return std::string(2048, fill); }

// Gives each test a scratch folder and a source of its own, and helpers that write a description,
// open it and read it to the end.
class Description : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = vmbtest::MakeScratchDir("kudf");
    source = new DirectBurnSource;
    // This is the fixture's own reference. TearDown expects its Release to reach 0, so a reference
    // left over by a test shows up there.
    source->AddRef();
  }
  void TearDown() override { EXPECT_EQ(source->Release(), 0u); }

  std::string Write(const std::string& name, const std::string& bytes) {
    const auto path = (dir / name).string();
    vmbtest::WriteFile(path, bytes);
    return path;
  }
  // Each call writes to the same name, so a later description takes the place of the earlier one.
  HRESULT Open(const std::string& bytes) { return source->OpenDescription(0, Write("image.kud", bytes).c_str()); }
  // Prepares and reads everything; the result of the first failing call.
  // A source that goes on past 1 MB gives E_UNEXPECTED (no test image is
  // that large).
  HRESULT ReadAll(std::string* out) {
    HRESULT hr = source->Prepare();
    std::vector<BYTE> buffer(2048 * 8);
    DWORD bytes = 0;
    while (SUCCEEDED(hr)) {
      hr = source->ReadSectors(8, buffer.data(), &bytes, nullptr);
      // A successful read of 0 bytes is the normal end of the pass, and the S_OK of that read is
      // what ReadAll returns.
      if (FAILED(hr) || bytes == 0) break;
      out->append(reinterpret_cast<char*>(buffer.data()), bytes);
      if (out->size() > (1u << 20)) return E_UNEXPECTED;
    }
    return hr;
  }

  std::filesystem::path dir;
  DirectBurnSource* source = nullptr;
};

TEST_F(Description, HeaderChecks) {
  const struct {
    const char* what;
    std::string bytes;
    HRESULT expected;
  } cases[] = {
      {"valid", Header(32), S_OK},
      {"the largest medium", Header(burnhub::kLargestMediumSectors), S_OK},
      {"more than the largest medium", Header(burnhub::kLargestMediumSectors + 1), BURN_E_BADSOURCE},
      {"8 TB", Header(0xFFFFFFFF), BURN_E_BADSOURCE},
      {"other magic", "KLUDFISX" + Le32(40) + Le32(0), BURN_E_BADSOURCE},
      {"fewer than 32 sectors", Header(31), BURN_E_BADSOURCE},
      {"reserved word set", Header(40, 1), BURN_E_BADSOURCE},
      {"reserved word missing", "KLUDFISO" + Le32(40), BURN_E_BADSOURCE},
      {"too short for a magic", "KLUD", BURN_E_BADSOURCE},
  };
  // One source takes all the cases in turn, so a refused header must not keep a later open from
  // being judged on its own.
  for (const auto& c : cases) EXPECT_EQ(Open(c.bytes), c.expected) << c.what;
  // The header is valid here, so only the flags can be the reason for the refusal.
  EXPECT_EQ(source->OpenDescription(1, Write("x.kud", Header()).c_str()), burnhub::BURN_E_FLAGS);
  EXPECT_EQ(source->OpenDescription(0, (dir / "missing.kud").string().c_str()), kdrt::KDRT_E_OPEN);
  // After a failed open nothing is set up.
  EXPECT_EQ(source->Prepare(), kdrt::KDRT_E_NOTREADY);
}

// The records make 2 + 1 + 0 + 3 + 0 + 1 = 7 sectors, covering each record type, empty runs and a
// named file whose end falls inside a sector.
TEST_F(Description, RecordsReplayInDiscOrder) {
  const std::string named = std::string(4096, 'n') + std::string(904, 'm');  // 5000 bytes
  const std::string namedPath = Write("clip.bin", named);
  Write("w.b", Sector('w'));
  const std::string widePath = (dir / "w.b").string();
  std::string desc = Header(33);
  desc += Record(0, 2);
  desc += Record(1, 1) + Sector('i');
  desc += Record(0, 0);
  desc += Record(2, 3, static_cast<DWORD>(namedPath.size())) + namedPath;
  // An empty run still carries its name, which has to be read past; otherwise the next record
  // would be taken from the middle of the path.
  desc += Record(2, 0, static_cast<DWORD>(namedPath.size())) + namedPath;
  // A UTF-16 name: its length counts bytes.
  const std::u16string widePathU(widePath.begin(), widePath.end());
  desc += Record(3, 1, static_cast<DWORD>(widePathU.size() * 2)) +
          std::string(reinterpret_cast<const char*>(widePathU.data()), widePathU.size() * 2);
  ASSERT_EQ(Open(desc), S_OK);
  // The 9s are values the source does not give, so an answer that was not written cannot pass for
  // the expected 0 or 1.
  DWORD count = 0, mode = 9, kind = 9;
  EXPECT_EQ(source->GetSectorCount(&count), S_OK);
  EXPECT_EQ(count, 33u);
  EXPECT_EQ(source->GetSectorMode(&mode), S_OK);
  EXPECT_EQ(mode, 0u);
  EXPECT_EQ(source->GetSourceKind(&kind), S_OK);
  EXPECT_EQ(kind, 1u);

  std::string image;
  ASSERT_EQ(ReadAll(&image), S_OK);
  // The 5000 named bytes and 1144 zeros fill 6144 bytes, three whole sectors, before the
  // wide-named file begins.
  const std::string expected = std::string(4096, '\0') + Sector('i') + named + std::string(1144, '\0') + Sector('w');
  // The size is compared by itself so that a wrong length is reported as two numbers; the contents
  // are compared as a plain true or false to keep the image out of the message.
  EXPECT_EQ(image.size(), expected.size());
  EXPECT_TRUE(image == expected);

  // A second Prepare replays from the first record.
  std::string again;
  ASSERT_EQ(ReadAll(&again), S_OK);
  EXPECT_TRUE(again == expected);
}

// The header announces 1000 sectors but no record follows. The end of the file at a record
// boundary is a normal end, so the result is success with no data.
TEST_F(Description, NoRecordsReadsNothing) {
  ASSERT_EQ(Open(Header(1000)), S_OK);
  std::string image;
  EXPECT_EQ(ReadAll(&image), S_OK);
  EXPECT_TRUE(image.empty());
}

TEST_F(Description, BadRecordsEndTheBurnWithAnError) {
  // One sector long: in a run of 3 the first block is filled and the second read finds nothing,
  // which gives the short-source error.
  const std::string shortFile = Write("short.bin", Sector('s'));
  const std::string longName(2047, 'a');
  const struct {
    const char* what;
    std::string records;
    HRESULT expected;
  } cases[] = {
      {"record header cut after 10 bytes", Record(0, 1).substr(0, 10), BURN_E_BADSOURCE},
      {"inline sector cut short", Record(1, 2) + Sector('i') + "abc", BURN_E_BADSOURCE},
      {"unknown type", Record(7, 1), BURN_E_BADSOURCE},
      {"name of 2047 bytes", Record(2, 1, 2047) + longName, BURN_E_BADSOURCE},
      {"name longer than the rest of the file", Record(2, 1, 100) + "abc", BURN_E_BADSOURCE},
      {"odd wide name length", Record(3, 1, 5) + "a\0b\0c", BURN_E_BADSOURCE},
      {"zero inside a name", Record(2, 1, 5) + std::string("ab\0cd", 5), BURN_E_BADSOURCE},
      {"missing named file", Record(2, 1, 9) + "/no/such!", kdrt::KDRT_E_OPEN},
      {"8 TB of zeros", Record(0, 0xFFFFFFFF), BURN_E_BADSOURCE},
      {"runs past the largest medium together", Record(0, burnhub::kLargestMediumSectors), BURN_E_BADSOURCE},
      {"named file shorter than its run", Record(2, 3, static_cast<DWORD>(shortFile.size())) + shortFile,
       BURN_E_SHORTSOURCE},
  };
  for (const auto& c : cases) {
    // The open succeeds because it looks at the header alone. The leading zero sector puts each
    // fault behind a good record, and it also makes a run of the largest medium's size one sector
    // too many.
    ASSERT_EQ(Open(Header() + Record(0, 1) + c.records), S_OK) << c.what;
    std::string image;
    EXPECT_EQ(ReadAll(&image), c.expected) << c.what;
  }
}

// A description or a named file that is a FIFO or a device is refused at
// once instead of holding the open or streaming zeros.
TEST_F(Description, OnlyRegularFilesAreRead) {
  const std::string pipe = (dir / "pipe.kludf").string();
  const std::string zero = (dir / "zero.kludf").string();
  vmbtest::MakeFifo(pipe);
  vmbtest::LinkToZeroDevice(zero);
  // They start as success, so a call that was not reached fails the checks below instead of
  // looking like a refusal.
  HRESULT fromPipe = S_OK, fromZero = S_OK, fromNamedPipe = S_OK;
  std::string image;
  // Run under a time limit, because a plain open of a FIFO for reading waits until someone opens
  // it for writing.
  ASSERT_TRUE(vmbtest::EndsWithin(
      vmbtest::kBusyMachineLimit,
      [&] {
        fromPipe = source->OpenDescription(0, pipe.c_str());
        fromZero = source->OpenDescription(0, zero.c_str());
        // This description is a regular file and opens; the FIFO is met only when the pass reaches
        // its record, so the error comes out of ReadAll.
        if (Open(Header() + Record(2, 1, static_cast<DWORD>(pipe.size())) + pipe) == S_OK) fromNamedPipe = ReadAll(&image);
      },
      {pipe}));
  EXPECT_EQ(fromPipe, kdrt::KDRT_E_OPEN);
  EXPECT_EQ(fromZero, kdrt::KDRT_E_OPEN);
  EXPECT_EQ(fromNamedPipe, kdrt::KDRT_E_OPEN);
  EXPECT_TRUE(image.empty());
}

// Goes through the built library as a client would: load, register, create by ProgID, use,
// release, unregister, unload.
TEST(KdrtBurnServer, RegistersAndCreatesByProgId) {
  CoInitialize(nullptr);
  HMODULE m = LoadLibrary("KdrtBurn");
  ASSERT_NE(m, nullptr) << platform::LastModuleErrorText();
  auto reg = reinterpret_cast<DllRegisterServerFn>(GetProcAddress(m, "DllRegisterServer"));
  auto unreg = reinterpret_cast<DllRegisterServerFn>(GetProcAddress(m, "DllUnregisterServer"));
  // Registration has to come first, since the ProgID is looked up in what it writes.
  ASSERT_EQ(reg(), S_OK);
  burnhub::IDirectBurnSourceSetup* setup = nullptr;
  ASSERT_EQ(platform::CoCreateInstanceByProgID(burnhub::kDirectBurnSourceVersionIndependentProgId, nullptr,
                                               burnhub::IDirectBurnSourceSetup::Iid(),
                                               reinterpret_cast<void**>(&setup)),
            S_OK);
  DWORD kind = 0;
  EXPECT_EQ(setup->GetSourceKind(&kind), S_OK);
  EXPECT_EQ(kind, 1u);
  EXPECT_EQ(setup->Reserved7(nullptr), E_NOTIMPL);
  burnhub::ISectorSource* sectors = nullptr;
  // The second interface belongs to the same object and holds a reference of its own. It is
  // released first, so that the setup interface's Release below can reach 0.
  ASSERT_EQ(setup->QueryInterface(burnhub::ISectorSource::Iid(), reinterpret_cast<void**>(&sectors)), S_OK);
  EXPECT_EQ(sectors->GetTrackHeader(nullptr, 0, nullptr), E_NOTIMPL);
  sectors->Release();
  EXPECT_EQ(setup->Release(), 0u);
  ASSERT_EQ(unreg(), S_OK);
  // The object must be gone by now, because its code lives in the library being let go.
  FreeLibrary(m);
  CoFreeUnusedLibraries();
  CoUninitialize();
}

}  // namespace
}  // namespace kdrtburn
