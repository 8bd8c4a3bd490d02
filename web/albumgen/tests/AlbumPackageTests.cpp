/*
 * Builds small albums in temporary folders, packs them, and checks the result both byte by byte
 * and by unpacking it again. A package is the stub program, then a cabinet, then a 16-byte trailer
 * whose last four bytes hold the cabinet's length, lowest byte first. FindCabinet works back from
 * that trailer to the cabinet, and ExtractCabinet turns the cabinet into files to compare with the
 * album. Other cases cover the split into folders, the replacing of an earlier package, and
 * trailers that must be refused.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "AlbumTestSupport.h"
#include "albumgen/AlbumPackage.h"
#include "albumgen/AlbumTextIds.h"
#include "cabpack/Package.h"

namespace fs = std::filesystem;
using albumtest::TempFolder;

namespace {

// A file that cannot be opened reads as empty, so equality with a non-empty original also proves
// that the copy exists.
std::vector<uint8_t> ReadBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const fs::path& p, const std::vector<uint8_t>& b) {
  std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()),
                                           static_cast<std::streamsize>(b.size()));
}

// A small album: a page, a picture-like file of many compressed blocks, and
// a read-only file with an old time.
void MakeAlbum(const TempFolder& album) {
  std::ofstream(album / "index.html") << "<html></html>";
  std::ofstream(album / "kavloweb.ini") << "index.html";
  std::vector<uint8_t> big(1200000);
  // The pattern runs 0, 247, 238 and so on, the same in each run; 1,200,000 bytes fill 37 cabinet
  // blocks of up to 32,768 bytes.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>((i * 7919) >> 5);
  WriteBytes(album / "a1.jpg", big);
  // The text is written before time and mode are set: a later write would renew the time, and mode
  // 0444 normally forbids one.
  std::ofstream(album / "notes.txt") << "keep me";
  // UTIME_OMIT leaves the access time alone. The modification time is an even second because
  // cabinet times count in steps of two seconds.
  struct timespec times[2] = {{0, UTIME_OMIT}, {1262347200, 0}};  // 2010-01-01 12:00 UTC
  ::utimensat(AT_FDCWD, (album / "notes.txt").c_str(), times, 0);
  ::chmod((album / "notes.txt").c_str(), 0444);
}

// Gives the shell's exit code, or -1 when the shell did not exit normally. In a pipeline the code
// is the last command's.
int Quiet(const std::string& command) {
  const int rc = std::system((command + " >/dev/null 2>&1").c_str());
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

}  // namespace

TEST(AlbumPackage, StubCabinetAndTrailer) {
  TempFolder album, out;
  MakeAlbum(album);
  const std::vector<uint8_t> stub = {'\x7f', 'E', 'L', 'F', 1, 2, 3};
  std::string error;
  ASSERT_TRUE(albumgen::BuildPackageProgram(album.Path(), out.Path(), "kavloweb.exe", stub, error))
      << error;
  const std::vector<uint8_t> package = ReadBytes(out / "kavloweb.exe");
  ASSERT_GT(package.size(), stub.size() + 16);
  EXPECT_TRUE(std::equal(stub.begin(), stub.end(), package.begin()));
  const uint8_t* t = package.data() + package.size() - 16;
  EXPECT_EQ(std::memcmp(t, "KavloCAB\0", 9), 0);
  // The top byte is widened before the shift, since 128 or more shifted by 24 does not fit a
  // signed int.
  const uint32_t L = t[12] | t[13] << 8 | t[14] << 16 | static_cast<uint32_t>(t[15]) << 24;
  EXPECT_EQ(package.size(), stub.size() + L + 16);
  const std::span<const uint8_t> cab = cabpack::FindCabinet(package);
  ASSERT_EQ(cab.size(), L);
  EXPECT_EQ(std::memcmp(cab.data(), "MSCF", 4), 0);
  EXPECT_EQ(cab[32] | cab[33] << 8, 12345);  // set id
  EXPECT_NE(fs::status(out / "kavloweb.exe").permissions() & fs::perms::owner_exec, fs::perms::none);

  // The outside cabinet tools accept it and see bare names.
  WriteBytes(out / "album.cab", {cab.begin(), cab.end()});
  if (Quiet("command -v cabextract") == 0) {
    EXPECT_EQ(Quiet("cabextract -t '" + (out / "album.cab").string() + "'"), 0);
  }
  if (Quiet("command -v gcab") == 0) {
    // grep -x wants a whole line, so an entry listed with a folder in front would fail.
    EXPECT_EQ(Quiet("gcab -t '" + (out / "album.cab").string() + "' | grep -qx notes.txt"), 0);
  }

  // Unpacked again: the same bytes, times and the read-only attribute.
  TempFolder back;
  std::vector<std::string> names;
  ASSERT_TRUE(cabpack::ExtractCabinet(cab, back.Path(), &names, error)) << error;
  EXPECT_EQ(names.size(), 4u);
  EXPECT_EQ(ReadBytes(back / "a1.jpg"), ReadBytes(album / "a1.jpg"));
  EXPECT_EQ(fs::last_write_time(back / "notes.txt"), fs::last_write_time(album / "notes.txt"));
  EXPECT_EQ(fs::status(back / "notes.txt").permissions() & fs::perms::owner_write, fs::perms::none);
  EXPECT_NE(fs::status(back / "a1.jpg").permissions() & fs::perms::owner_write, fs::perms::none);
}

// Past the folder threshold a new folder starts before the next file: five
// files of incompressible 400,000 bytes make a folder of three and one of two.
// Every reader unpacks the same bytes from both.
TEST(AlbumPackage, LargeAlbumsSpreadOverFolders) {
  TempFolder album, out;
  uint32_t seed = 12345;
  std::vector<std::string> files;
  for (int f = 0; f < 5; ++f) {
    std::vector<uint8_t> bytes(400000 + static_cast<size_t>(f) * 1001);
    for (uint8_t& b : bytes) {
      // A fixed seed keeps the bytes repeatable, and the top byte is taken because the low bits of
      // such a generator repeat soonest. Data that will not shrink makes the packed size, and so
      // the folder split, predictable.
      seed = seed * 1664525u + 1013904223u;
      b = static_cast<uint8_t>(seed >> 24);
    }
    const std::string name = "p" + std::to_string(f) + ".jpg";
    WriteBytes(album / name, bytes);
    files.push_back((album / name).string());
  }
  std::vector<uint8_t> cab;
  std::string error;
  ASSERT_TRUE(cabpack::PackCabinet(files, cab, error)) << error;
  ASSERT_GT(cab.size(), 36u + 16u);
  EXPECT_EQ(cab[26] | cab[27] << 8, 2);  // folders
  EXPECT_EQ(cab[28] | cab[29] << 8, 5);  // files
  // The second folder's data starts past the threshold.
  const uint32_t second = cab[44] | cab[45] << 8 | cab[46] << 16 | static_cast<uint32_t>(cab[47]) << 24;
  // Folder entries of 8 bytes follow the 36-byte header, so the second starts at 44 with the
  // offset of its first data block.
  EXPECT_GT(second, cabpack::kFolderThreshold);
  const fs::path cabPath = out / "album.cab";
  WriteBytes(cabPath, cab);

  TempFolder back, viaCabextract, viaGcab;
  std::vector<std::string> names;
  ASSERT_TRUE(cabpack::ExtractCabinet(cab, back.Path(), &names, error)) << error;
  EXPECT_EQ(names.size(), 5u);
  EXPECT_EQ(Quiet("cabextract -q -d '" + viaCabextract.Path() + "' '" + cabPath.string() + "'"), 0);
  EXPECT_EQ(Quiet("cd '" + viaGcab.Path() + "' && gcab -x '" + cabPath.string() + "'"), 0);
  for (int f = 0; f < 5; ++f) {
    const std::string name = "p" + std::to_string(f) + ".jpg";
    const std::vector<uint8_t> original = ReadBytes(album / name);
    EXPECT_EQ(ReadBytes(back / name), original) << name;
    EXPECT_EQ(ReadBytes(viaCabextract / name), original) << name;
    EXPECT_EQ(ReadBytes(viaGcab / name), original) << name;
  }
  // A small album stays in one folder.
  ASSERT_TRUE(cabpack::PackCabinet({files[0]}, cab, error)) << error;
  // The buffer still held two folders, so a 1 here also shows that packing replaces its contents.
  EXPECT_EQ(cab[26] | cab[27] << 8, 1);
}

TEST(AlbumPackage, RebuildReplacesAndAFailedBuildKeepsTheEarlierPackage) {
  TempFolder album, out;
  MakeAlbum(album);
  std::string error;
  // The one-byte stubs differ, so the first byte of the package tells which build wrote it.
  ASSERT_TRUE(albumgen::BuildPackageProgram(album.Path(), out.Path(), "a.exe", {1}, error));
  ASSERT_TRUE(albumgen::BuildPackageProgram(album.Path(), out.Path(), "a.exe", {2}, error));
  const std::vector<uint8_t> second = ReadBytes(out / "a.exe");
  EXPECT_EQ(second[0], 2);
  EXPECT_FALSE(albumgen::BuildPackageProgram(album.Path() + "missing/", out.Path(), "a.exe", {3},
                                             error));
  EXPECT_FALSE(albumgen::BuildPackageProgram(album.Path(), out.Path(), "a.exe", {}, error));
  EXPECT_EQ(ReadBytes(out / "a.exe"), second);
  // Only the package is left in the output folder: no temporary file.
  EXPECT_EQ(std::distance(fs::directory_iterator(out / ""), fs::directory_iterator()), 1);
}

TEST(AlbumPackage, TrailerLengthsOutsideTheFileAreRefused) {
  const std::vector<uint8_t> body(100, 0x55);
  struct Case { uint32_t length; bool ok; };
  // With 84 bytes ahead of the trailer, 84 is the largest length that fits and 85 is one too many.
  // Adding 16 to 0xFFFFFFFF in 32 bits would wrap to 15, so that case catches a bounds check done
  // in 32 bits.
  for (const Case c : {Case{84, true}, Case{1, true}, Case{0, false}, Case{85, false},
                       Case{0xFFFFFFFF, false}}) {
    std::vector<uint8_t> p(body.begin(), body.begin() + 84);
    const auto trailer = cabpack::MakeTrailer(c.length);
    p.insert(p.end(), trailer.begin(), trailer.end());
    EXPECT_EQ(!cabpack::FindCabinet(p).empty(), c.ok) << c.length;
  }
  std::vector<uint8_t> p(20, 0);
  std::memcpy(p.data() + 4, "KavloCAB", 8);
  p[12] = 'X';  // no zero after the magic
  // The trailer spans bytes 4 to 19, and a length of 1 would fit the four bytes before it, so only
  // the X can cause the refusal.
  p[16] = 1;
  EXPECT_TRUE(cabpack::FindCabinet(p).empty());
  // Fifteen bytes cannot hold a trailer; subtracting 16 from the size without a check would wrap.
  EXPECT_TRUE(cabpack::FindCabinet(std::vector<uint8_t>(15, 0)).empty());
}

TEST(AlbumPackage, TheResourceLibraryCarriesTheUnpackingProgram) {
  const std::vector<uint8_t> stub = albumtest::Resources().data(albumgen::kDataUnpacker);
  ASSERT_GT(stub.size(), 4u);
  // The literal is split because E is a hex digit and would join the escape before it.
  EXPECT_EQ(std::memcmp(stub.data(), "\x7f" "ELF", 4), 0);
}
