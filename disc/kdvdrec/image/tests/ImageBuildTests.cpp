// Images built by the UDF/ISO bridge builder: the layout rules checked in
// the image's own sectors, and the images read back by other readers
// (udfinfo, isoinfo, xorriso, libudfread, libdvdread), which must list the
// same files with the same sizes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <regex>

extern "C" {
#include <dvdread/dvd_reader.h>
#include <dvdread/ifo_read.h>
#include <udfread/udfread.h>
}

#include "FileDrive.h"
#include "burnhub/BurnSources.h"
#include "burnhub/CBurningDeviceMgr.h"
#include "kdvdrec/image/IsoBridge.h"
#include "kdvdrec/image/KudfFileSystem.h"
#include "kdvdrec/image/RecLog.h"
#include "kdvdrec/image/UdfDescriptors.h"
#include "platform/ByteOrder.h"
#include "platform/TextCodec.h"
#include "testing/TestEnvironment.h"

// Declared by hand for the burn test, which registers the classes before it asks CoCreateInstance
// for one.
extern "C" HRESULT DllRegisterServer();

using namespace kdvdrec;
using kdvdrec_test::FileDrive;
namespace fs = std::filesystem;

namespace {

using Listing = std::map<std::string, std::uint64_t>;  // path -> size; folders end with '/'

// The result starts as a failure, so a drive that cannot be opened is reported without a build.
// The write count leaves out the title data that BuildImage may put down first.
struct Built {
  HRESULT hr = E_FAIL;
  KudfLayout layout;
  int writes = 0;
};

// Builds an image file through a FileDrive and a sector buffer that starts at dataAreaStart. When
// titleData is given, it is recorded first, as on a real disc, and the caller's input gets the
// matching titleSectors. The size is divided by 2048, so titleData must be whole sectors or its
// tail is lost.
Built BuildImage(KudfBuildInput& input, const fs::path& image, std::uint32_t dataAreaStart = kDefaultDataAreaStart,
                 const std::vector<std::uint8_t>* titleData = nullptr) {
  // Constructing the drive truncates the file, so each build starts from an empty image. Transfers
  // are at most 64 sectors, or 128 KB.
  FileDrive drive(image.string(), 64);
  CDriveSectorBuffer buffer(&drive);
  Built out;
  if (FAILED(buffer.Open(dataAreaStart, 0))) return out;
  if (titleData) {
    buffer.SetPosition(dataAreaStart);
    buffer.WriteSectors(titleData->data(), static_cast<std::uint32_t>(titleData->size() / kSectorBytes));
    buffer.Flush();
    input.titleSectors = static_cast<std::uint32_t>(titleData->size() / kSectorBytes);
  }
  // Taken after the title data has been flushed, so that the difference below covers the build and
  // the closing of the buffer.
  const int before = drive.writes;
  CKudfFileSystem fileSystem;
  out.hr = fileSystem.Build(input, buffer);
  out.layout = fileSystem.Layout();
  // Closing comes before the count is read, so a write made on closing is included.
  buffer.Close(0);
  out.writes = drive.writes - before;
  return out;
}

// The vector starts zeroed, so a sector past the end of the file, or a file that cannot be opened,
// reads as zeros. A tag or signature check on it then fails instead of crashing.
std::vector<std::uint8_t> ReadSector(const fs::path& image, std::uint32_t sector) {
  std::ifstream in(image, std::ios::binary);
  std::vector<std::uint8_t> s(kSectorBytes);
  in.seekg(static_cast<std::streamoff>(sector) * kSectorBytes);
  in.read(reinterpret_cast<char*>(s.data()), kSectorBytes);
  return s;
}

// A UDF descriptor starts with its tag, whose first two bytes are the identifier in little-endian
// order.
std::uint16_t TagId(const std::vector<std::uint8_t>& s) { return platform::LoadLE16(s.data()); }

// The tree as the UDF and Joliet sides name it; `latin1` shows names as
// isoinfo does, characters beyond Latin-1 as '_'.
void ListTree(const CImageFolder& folder, const std::string& prefix, Listing& out, bool latin1 = false) {
  for (const auto& e : folder.Entries()) {
    std::u16string name = e->wideName;
    // Each UTF-16 unit above 0xFF becomes one underscore, so 日本の写真.jpg is expected as _____.jpg,
    // while é stays.
    if (latin1) std::replace_if(name.begin(), name.end(), [](char16_t c) { return c > 0xFF; }, u'_');
    const std::string path = prefix + platform::Utf16ToUtf8(name);
    // Folders get an entry of their own with size 0, so an empty folder missing from an image is
    // noticed too.
    if (e->IsFolder()) {
      out[path + "/"] = 0;
      ListTree(*e->folder, path + "/", out, latin1);
    } else {
      out[path] = e->size;
    }
  }
}

// Walks the UDF side recursively; path must end with '/'. The listing is an out parameter because
// ASSERT macros need a function that returns void. A failed ASSERT leaves the current level alone,
// so callers go on with a partial listing in a test already marked as failed.
void ListUdf(udfread* udf, const std::string& path, Listing& out) {
  UDFDIR* dir = udfread_opendir(udf, path.c_str());
  ASSERT_NE(dir, nullptr) << path;
  udfread_dirent entry;
  while (udfread_readdir(dir, &entry)) {
    const std::string name = entry.d_name;
    if (name == "." || name == "..") continue;
    const std::string child = path + name;
    if (entry.d_type == UDF_DT_DIR) {
      out[child + "/"] = 0;
      ListUdf(udf, child + "/", out);
    } else {
      UDFFILE* file = udfread_file_open(udf, child.c_str());
      ASSERT_NE(file, nullptr) << child;
      // The directory entry carries a name and a type but no size, so the file is opened to ask
      // for it. This also proves that its File Entry can be read.
      out[child] = static_cast<std::uint64_t>(udfread_file_size(file));
      udfread_file_close(file);
    }
  }
  udfread_closedir(dir);
}

// Returns what the command prints. If the pipe cannot be opened, status is left as it was, which
// is why callers set it to -1 first; a command that ran and succeeded gives 0.
std::string RunCommand(const std::string& command, int* status) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  *status = pclose(pipe);
  return out;
}

// Joliet names, or ISO 9660 names without their ";1".
Listing ListIsoinfo(const fs::path& image, bool joliet) {
  int status = -1;
  // Joliet names are requested in ISO 8859-1, so characters outside it cannot come through. The
  // listing is therefore compared with ListTree's latin1 form.
  const std::string text =
      RunCommand(std::string("LC_ALL=C.UTF-8 isoinfo -l ") + (joliet ? "-J -j iso8859-1 " : "") + "-i '" + image.string() + "' 2>&1", &status);
  EXPECT_EQ(status, 0) << text;
  Listing out;
  // isoinfo prints one heading per directory and then its entries. The heading's path ends with
  // '/', so it is kept as the prefix for the lines that follow.
  const std::regex header("^Directory listing of (.*)$");
  // The groups are the type letter, the size and the name. The name is matched lazily, so that
  // blanks at the end of the line are not taken into it.
  const std::regex entry("^([-d])\\S{9}\\s+\\d+\\s+\\d+\\s+\\d+\\s+(\\d+)\\s+\\S+\\s+\\d+\\s+\\d+\\s+\\[\\s*\\d+\\s+\\d+\\]\\s+(.*?)\\s*$");
  std::string folder;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    if (std::regex_match(line, m, header)) {
      folder = m[1];
    } else if (std::regex_match(line, m, entry)) {
      // Turns the single-byte output into UTF-8 so that keys compare equal with ListTree's: é
      // arrives as one byte and is two in the expected listing.
      std::string name = joliet ? platform::Cp1252ToUtf8(m[3].str()) : m[3].str();
      if (name == "." || name == "..") continue;
      // "NOTES;1" becomes "NOTES". The length check keeps the subtraction from going below zero on
      // short names.
      if (name.size() > 2 && name.compare(name.size() - 2, 2, ";1") == 0) name.resize(name.size() - 2);
      if (m[1] == "d") {
        out[folder + name + "/"] = 0;
      } else {
        out[folder + name] = std::stoull(m[2]);
      }
    }
  }
  return out;
}

// Lists the image through xorriso's own tree. Error output is discarded, so the exit status is the
// sign of an image it could not load.
Listing ListXorriso(const fs::path& image) {
  int status = -1;
  const std::string text =
      RunCommand("xorriso -abort_on FAILURE -indev '" + image.string() + "' -find / -exec lsdl -- 2>/dev/null", &status);
  EXPECT_EQ(status, 0);
  Listing out;
  const std::regex entry("^([-d])\\S{9}\\s+\\d+\\s+\\S+\\s+\\S+\\s+(\\d+)\\s+\\S+\\s+\\d+\\s+\\S+\\s+'(.*)'$");
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    // The root is skipped because ListTree does not list it either. Lines that do not look like
    // entries are ignored.
    if (!std::regex_match(line, m, entry) || m[3] == "/") continue;
    if (m[1] == "d") {
      out[m[3].str() + "/"] = 0;
    } else {
      out[m[3]] = std::stoull(m[2]);
    }
  }
  return out;
}

// A VIDEO_RM and VIDEO_TS navigation set without titles.
struct NavStreams {
  // The build input stores pointers to these streams, so a NavStreams object must outlive the
  // builds it fills in.
  CChunkStream vmg, rm;
  NavStreams() {
    // Three sectors of zeros are enough for the layout checks, which look at where the file lies
    // and not at its contents.
    vmg.WriteZeros(3 * kSectorBytes);
    rm.Write("RM", 2);
  }
  void Fill(KudfBuildInput& in) {
    in.vmgIfo = &vmg;
    in.vmgIfoSize = vmg.Size();
    in.rmIfo = &rm;
  }
};

}  // namespace

TEST(UdfImage, LayoutOfAnImageWithoutTitles) {
  const fs::path dir = vmbtest::MakeScratchDir("udflayout");
  auto root = CreateImageRoot(NowTime());
  NavStreams nav;
  KudfBuildInput in;
  in.root = root.get();
  in.label = "HOLIDAY";
  in.wideLabel = u"Holiday";
  nav.Fill(in);
  const Built built = BuildImage(in, dir / "plain.img");
  ASSERT_EQ(built.hr, S_OK);
  const KudfLayout& l = built.layout;
  // Without titles the tail starts at the data area: VIDEO_RM.BUP, then the volume's last 16 sectors.
  EXPECT_EQ(l.tailStart, kDefaultDataAreaStart);
  // The 32 sectors are one 16-sector block for VIDEO_RM.BUP and the 16 that close the volume.
  EXPECT_EQ(l.volumeEnd, kDefaultDataAreaStart + 32);
  // FileDrive extends the file only by writing, so this size shows that the last sector was
  // written and that nothing went beyond it.
  EXPECT_EQ(fs::file_size(dir / "plain.img"), std::uint64_t{l.volumeEnd} * kSectorBytes);

  const fs::path image = dir / "plain.img";
  // Without Joliet: terminator in 17, recognition sequence 18-20, main sequence from 32.
  EXPECT_EQ(ReadSector(image, 16)[0], 1);
  EXPECT_EQ(ReadSector(image, 17)[0], 255);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(ReadSector(image, 18).data()) + 1, 5), "BEA01");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(ReadSector(image, 20).data()) + 1, 5), "TEA01");
  // Tag identifiers of the volume descriptor sequence, ending with the terminator (8). The same
  // order must appear in the main copy at 32 and in the reserve copy at 48.
  const std::uint16_t mainSequence[] = {1, 4, 5, 6, 7, 8};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(TagId(ReadSector(image, 32 + i)), mainSequence[i]);
    EXPECT_EQ(TagId(ReadSector(image, 48 + i)), mainSequence[i]);
    // A tag records the sector it stands in, so the reserve copy cannot be a plain byte copy: its
    // first tag must say 48 and not 32.
    EXPECT_EQ(platform::LoadLE32(ReadSector(image, 48 + i).data() + 12), 48u + i);
  }
  // Tag 9 is the integrity descriptor. Tag 2 is the anchor that readers start from, expected at
  // sector 256 and in the last sector of the volume; tag 256 is the file set descriptor at the
  // start of the partition.
  EXPECT_EQ(TagId(ReadSector(image, 64)), 9);
  EXPECT_EQ(TagId(ReadSector(image, 256)), 2);
  EXPECT_EQ(TagId(ReadSector(image, l.volumeEnd - 1)), 2);
  EXPECT_EQ(TagId(ReadSector(image, l.partitionStart)), 256);
  // The root's File Entry in partition block 2, its FIDs from block 3.
  const auto rootEntry = ReadSector(image, l.partitionStart + 2);
  EXPECT_EQ(TagId(rootEntry), 261);
  // Inside the partition the tag holds the block relative to the partition's start, so 2 and not
  // the absolute sector.
  EXPECT_EQ(platform::LoadLE32(rootEntry.data() + 12), 2u);
  // The allocation descriptors start at byte 308, behind the 176 fixed bytes and 132 bytes of
  // extended attributes. Four bytes of length come first, then the block.
  EXPECT_EQ(platform::LoadLE32(rootEntry.data() + 308 + 4), 3u);
  const auto rootFids = ReadSector(image, l.partitionStart + 3);
  EXPECT_EQ(TagId(rootFids), 257);
  // The first identifier is the link to the parent: 0x08 marks the parent and 0x02 a directory.
  EXPECT_EQ(rootFids[18], 0x0A);

  // No menu VOB: VIDEO_TS.BUP follows VIDEO_TS.IFO's 16 sectors.
  CImageFolder& ts = *root->folder->FindByIsoName("VIDEO_TS")->folder;
  // The tree is read after the build, which also fills in the dataStart values compared here.
  ASSERT_EQ(ts.Entries().size(), 2u);
  EXPECT_EQ(ts.FindByIsoName("VIDEO_TS.VOB"), nullptr);
  EXPECT_EQ(ts.FindByIsoName("VIDEO_TS.BUP")->dataStart, ts.FindByIsoName("VIDEO_TS.IFO")->dataStart + 16);
  // VIDEO_RM comes first: the 1,048,576 bytes of VIDEO_RM.DAT take 512 of these 528 sectors, which
  // leaves one block of 16.
  EXPECT_EQ(ts.FindByIsoName("VIDEO_TS.IFO")->dataStart, l.dataStart + 528);
  EXPECT_EQ(l.dataStart % 16, 0u);
  // The last 32 sectors are VIDEO_TS.IFO and VIDEO_TS.BUP, 16 each, although the IFO holds just 3
  // sectors of data.
  EXPECT_EQ(l.headEnd, l.dataStart + 528 + 32);

  // With Joliet everything after the primary descriptor moves by one sector.
  auto root2 = CreateImageRoot(NowTime());
  // A new tree is used because a build leaves its positions in the entries of the tree it was
  // given.
  in.root = root2.get();
  in.flags = kBuildJoliet;
  ASSERT_EQ(BuildImage(in, dir / "joliet.img").hr, S_OK);
  EXPECT_EQ(ReadSector(dir / "joliet.img", 17)[0], 2);
  EXPECT_EQ(ReadSector(dir / "joliet.img", 18)[0], 255);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(ReadSector(dir / "joliet.img", 19).data()) + 1, 5), "BEA01");
  // The shift by one sector ends before the main sequence, which stays at sector 32 with Joliet as
  // well.
  EXPECT_EQ(TagId(ReadSector(dir / "joliet.img", 32)), 1);
}

TEST(UdfImage, TitleSetsShareTheVobPartsAndGetPatchedBackups) {
  const fs::path dir = vmbtest::MakeScratchDir("udftitles");
  auto root = CreateImageRoot(NowTime());
  NavStreams nav;
  CChunkStream vts1, vts2;
  vts1.WriteZeros(2 * kSectorBytes);
  vts2.WriteZeros(2 * kSectorBytes);
  KudfBuildInput in;
  in.root = root.get();
  nav.Fill(in);
  // Three sectors are fewer than a 16-sector block, so the checks below can tell the real size
  // from the padded one.
  in.menuVobSectors = 3;
  const fs::path menu = dir / "~menuvob.tmp";
  // The temporary stream is destroyed at the end of this statement, which closes the file before
  // the build reads it.
  std::ofstream(menu, std::ios::binary) << std::string(3 * kSectorBytes, 'm');
  in.menuVobPath = menu.string();
  in.titleSets = {{&vts1, vts1.Size()}, {&vts2, vts2.Size()}};
  // No title data is written: the count alone drives the layout, and the area stays a hole in the
  // file. Recording it in transfers of 64 sectors would take 9375 writes, far above the limit of
  // 200 checked at the end.
  in.titleSectors = 600000;
  const Built built = BuildImage(in, dir / "titles.img");
  ASSERT_EQ(built.hr, S_OK);

  CImageFolder& ts = *root->folder->FindByIsoName("VIDEO_TS")->folder;
  // Both title sets must name the same sectors. Only the directory entries are doubled, not the
  // title data.
  const CImageEntry* parts[2][2] = {{ts.FindByIsoName("VTS_01_1.VOB"), ts.FindByIsoName("VTS_01_2.VOB")},
                                    {ts.FindByIsoName("VTS_02_1.VOB"), ts.FindByIsoName("VTS_02_2.VOB")}};
  for (auto& set : parts) {
    ASSERT_NE(set[0], nullptr);
    ASSERT_NE(set[1], nullptr);
    EXPECT_EQ(set[0]->dataStart, kDefaultDataAreaStart);
    // A part ends 16 sectors short of 1 GiB: 524,272 x 2048 = 1,073,709,056 bytes. That is still a
    // multiple of 16 sectors, and the second part takes the remaining 600,000 - 524,272 = 75,728.
    EXPECT_EQ(set[0]->size, 524272ull * kSectorBytes);
    EXPECT_EQ(set[1]->dataStart, kDefaultDataAreaStart + 524272);
    EXPECT_EQ(set[1]->size, 75728ull * kSectorBytes);
  }
  EXPECT_EQ(ts.FindByIsoName("VTS_01_3.VOB"), nullptr);
  const std::uint32_t tail = kDefaultDataAreaStart + 600000;
  EXPECT_EQ(built.layout.tailStart, tail);
  // The backups are the first thing behind the titles, and each takes a 16-sector block although
  // its IFO is 2 sectors long.
  EXPECT_EQ(ts.FindByIsoName("VTS_01_0.BUP")->dataStart, tail);
  EXPECT_EQ(ts.FindByIsoName("VTS_02_0.BUP")->dataStart, tail + 16);
  // The menu VOB sits between the manager's IFO and its backup.
  const std::uint32_t ifo = ts.FindByIsoName("VIDEO_TS.IFO")->dataStart;
  EXPECT_EQ(ts.FindByIsoName("VIDEO_TS.VOB")->dataStart, ifo + 16);
  // The 3-sector menu occupies a full block, so the backup starts at ifo + 32 and not at ifo + 19.
  EXPECT_EQ(ts.FindByIsoName("VIDEO_TS.BUP")->dataStart, ifo + 32);
  EXPECT_EQ(ts.FindByIsoName("VTS_01_0.IFO")->dataStart, ifo + 48);
  EXPECT_EQ(ts.FindByIsoName("VTS_02_0.IFO")->dataStart, ifo + 64);
  EXPECT_EQ(ReadSector(dir / "titles.img", ifo + 16)[0], 'm');

  // Each title set's IFO and backup: end sector and title start relative to the IFO.
  const std::uint32_t vtsIfo = in.titleSets[0].ifoStart;
  // Build writes the chosen position back into the caller's title set, and the patched values
  // below are measured from it.
  EXPECT_EQ(vtsIfo, ifo + 48);
  // The IFO and its backup must carry the same numbers: both count from the IFO, even in the copy
  // that lies in the tail.
  for (std::uint32_t at : {vtsIfo, tail}) {
    const auto s = ReadSector(dir / "titles.img", at);
    // The end is the last sector of the backup. The backup is 2 sectors long and starts at tail,
    // so it ends at tail + 1. DVD structures are big-endian, unlike the UDF ones.
    EXPECT_EQ(platform::LoadBE32(s.data() + 12), tail + 1 - vtsIfo);
    EXPECT_EQ(platform::LoadBE32(s.data() + 0xC4), kDefaultDataAreaStart - vtsIfo);
  }
  // Only the navigation area and the tail were written.
  EXPECT_LT(built.writes, 200);
}

TEST(UdfImage, NavigationAreaMustFitInFrontOfTheTitles) {
  const fs::path dir = vmbtest::MakeScratchDir("udffit");
  auto root = CreateImageRoot(NowTime());
  NavStreams nav;
  KudfBuildInput in;
  in.root = root.get();
  nav.Fill(in);
  // Data from sector 512 on leaves too little room: the layout test shows 560 sectors (528 + 32)
  // for the navigation files alone.
  const Built built = BuildImage(in, dir / "small.img", 512);
  EXPECT_EQ(built.hr, KDVD_E_NAVTOOLARGE);
  // The refusal must come before the first write, so that a disc is not spoiled by a build that
  // cannot succeed.
  EXPECT_EQ(built.writes, 0);
  // An input without a tree is refused with a code of its own.
  KudfBuildInput none;
  EXPECT_EQ(BuildImage(none, dir / "none.img").hr, KDVD_E_NOTOPEN);
}

TEST(UdfImage, ASourceThatShrankFailsTheBuild) {
  const fs::path dir = vmbtest::MakeScratchDir("udfshrank");
  { std::ofstream(dir / "RecLog.txt"); }
  // RecLog() is shared by the whole process, so a log left open elsewhere is closed before it is
  // pointed at the scratch folder. The file was created above because Open does not create one.
  RecLog().Close();
  RecLog().Init((dir / "module").string(), "RecLog.txt", "");
  RecLog().Open("Test");
  const fs::path source = dir / "clip.mpg";
  std::ofstream(source, std::ios::binary) << std::string(5000, 'c');
  auto root = CreateImageRoot(NowTime());
  int index = 0;
  ImageItemInfo info;
  // The size of 5000 bytes is taken when the file is added, before the file is cut below.
  ASSERT_EQ(root->folder->AddFileA(source.c_str(), nullptr, nullptr, &index, &info), S_OK);
  // The recorded 5000 bytes need 3 sectors, while the 100 that are left fill 1. Going on would put
  // the files behind it at the wrong sectors, so the build has to fail.
  fs::resize_file(source, 100);
  NavStreams nav;
  KudfBuildInput in;
  in.root = root.get();
  nav.Fill(in);
  EXPECT_EQ(BuildImage(in, dir / "shrank.img").hr, KDVD_E_SEQUENCE);
  // Closed before the text is read, and so that later tests do not write into this folder's log.
  RecLog().Close();
  std::ifstream log(dir / "RecLog.txt");
  const std::string text{std::istreambuf_iterator<char>(log), {}};
  EXPECT_NE(text.find("*Err in CKudfFileSystem: file size(5000) does not match real blocks(1) for CLIP.MPG"),
            std::string::npos)
      << text;
  // The match stops at the bracket, as the block number depends on the layout.
  EXPECT_NE(text.find("*Err in CKudfDriveWriter: m_nBlock("), std::string::npos) << text;
}

TEST(UdfImage, IsoDescriptorsAndPathTables) {
  auto root = CreateImageRoot(NowTime());
  // No build runs here, so the positions it would assign are set by hand as sector and byte
  // length. The two sides get different sectors, which shows whether a descriptor took the right
  // one.
  root->folder->isoExtent = {300, 2048};
  root->folder->jolietExtent = {310, 2048};
  SortByIsoName(*root->folder);
  // Both labels are longer than their fields, to check that they are cut. 42 is also the table
  // size worked out further down, and 257 and 258 are the little-endian and big-endian path
  // tables.
  IsoVolumeInfo info{"A LABEL THAT IS LONGER THAN THIRTY-TWO BYTES", u"A label longer than sixteen", 5000, 42, 257, 258};
  std::vector<std::uint8_t> s(kSectorBytes);
  BuildIsoVolumeDescriptor(s.data(), *root->folder, info, NameSide::Iso);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(s.data()) + 40, 32), "A LABEL THAT IS LONGER THAN THIR");
  // ISO 9660 stores many numbers in both byte orders; this reads the big-endian half, which
  // follows the little-endian one at 80.
  EXPECT_EQ(platform::LoadBE32(s.data() + 84), 5000u);
  EXPECT_EQ(platform::LoadLE32(s.data() + 140), 257u);
  EXPECT_EQ(platform::LoadBE32(s.data() + 148), 258u);
  EXPECT_EQ(s[156], 34);  // the root record carries no system-use bytes
  EXPECT_EQ(platform::LoadLE32(s.data() + 158), 300u);
  // Sixteen '0' digits in the expiration date mean that none is given.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(s.data()) + 847, 16), std::string(16, '0'));
  // The same buffer is used again without clearing it, so the Joliet descriptor must replace what
  // the first one left behind.
  BuildIsoVolumeDescriptor(s.data(), *root->folder, info, NameSide::Joliet);
  EXPECT_EQ(s[0], 2);
  // This escape sequence is how readers recognise the descriptor as Joliet with UCS-2 names.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(s.data()) + 88, 3), "%/E");
  EXPECT_EQ(platform::LoadBE16(s.data() + 40 + 2 * 15), u't');  // the 16th character
  // The field is 32 bytes, or 16 characters, so a 17th would spill into the bytes from 72 on,
  // which have to stay zero.
  EXPECT_EQ(platform::LoadBE16(s.data() + 40 + 2 * 16), 0);
  EXPECT_EQ(platform::LoadLE32(s.data() + 158), 310u);

  // Path table: the root first (identifier length 1, a zero byte, parent 1), then the folders.
  for (auto& e : root->folder->Entries()) e->folder->isoExtent = {400, 2048};
  const auto l = BuildPathTable(*root->folder, NameSide::Iso, false);
  const auto m = BuildPathTable(*root->folder, NameSide::Iso, true);
  // The table is padded to a whole sector, although 42 bytes of it are in use.
  ASSERT_EQ(l.size(), kSectorBytes);
  // An entry is 8 bytes plus the name, rounded up to an even length: the root takes 8 + 1 + 1 =
  // 10, and an eight-letter folder name takes 16.
  EXPECT_EQ(PathTableBytes(*root->folder, NameSide::Iso), 10u + 16u + 16u);
  EXPECT_EQ(l[0], 1);
  EXPECT_EQ(l[8], 0);
  EXPECT_EQ(platform::LoadLE32(l.data() + 2), 300u);
  EXPECT_EQ(platform::LoadLE16(l.data() + 6), 1u);
  EXPECT_EQ(platform::LoadBE32(m.data() + 2), 300u);
  EXPECT_EQ(platform::LoadBE16(m.data() + 6), 1u);
  // The second entry starts at byte 10, so its parent number lies at 16 and its name at 18.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(l.data()) + 18, 8), "VIDEO_RM");
  EXPECT_EQ(platform::LoadLE16(l.data() + 16), 1u);
}

TEST(UdfImage, LargeFilesOnBothSides) {
  auto root = CreateImageRoot(NowTime());
  // The entry is made by hand with a size and positions but no file behind it, as the File Entry
  // and the directory record need nothing more.
  auto entry = std::make_unique<CImageEntry>();
  entry->size = 2'000'000'000;
  entry->dataStart = 70000;
  entry->fileEntryBlock = 400;
  entry->time = root->time;
  CImageEntry* big = nullptr;
  // The folder takes ownership of the entry, and big is a borrowed pointer that lives as long as
  // the tree.
  ASSERT_EQ(root->folder->AddEntry(std::move(entry), "big.mpg", u"big.mpg", &big), S_OK);
  // The partition starts at sector 300 here. UDF positions are relative to it, so sector 70000
  // must appear as 69700.
  UdfContext context{root.get(), 300, nullptr};
  std::vector<std::uint8_t> s(kSectorBytes);
  UdfFileEntry(s.data(), context, *big);
  // Two allocation descriptors of 8 bytes each, since the file is larger than one extent can be.
  ASSERT_EQ(platform::LoadLE32(s.data() + 172), 16u);
  // An extent length has 30 bits, the upper two being its type. The longest run of whole sectors
  // is 0x7FFFF x 2048 = 1,073,739,776 bytes, which leaves 926,260,224 for the second extent.
  EXPECT_EQ(platform::LoadLE32(s.data() + 308), kUdfExtentMax);
  EXPECT_EQ(platform::LoadLE32(s.data() + 312), 70000u - 300);
  EXPECT_EQ(platform::LoadLE32(s.data() + 316), 2'000'000'000u - kUdfExtentMax);
  // The second extent continues exactly where the first ends, 0x7FFFF blocks further on.
  EXPECT_EQ(platform::LoadLE32(s.data() + 320), 70000u - 300 + 0x7FFFF);
  EXPECT_EQ(platform::LoadLE64(s.data() + 56), 2'000'000'000u);
  // The checksum skips the 16-byte tag and covers 308 bytes, up to the end of the second
  // allocation descriptor at 324.
  EXPECT_EQ(platform::LoadLE16(s.data() + 8), UdfCrc(s.data() + 16, 292 + 16));

  // ISO 9660 cannot hold 5 GB in a record: the size reads 0xFFFFFFFF.
  big->size = 5ull << 30;
  // Each folder needs an extent before records are built, because the parent's record points to
  // it.
  root->folder->isoExtent = {100, DirectoryExtentBytes(*root->folder, NameSide::Iso)};
  for (auto& e : root->folder->Entries()) {
    if (e->folder) e->folder->isoExtent = {101, 2048};
  }
  SortByIsoName(*root->folder);
  const auto records = BuildDirectory(*root->folder, NameSide::Iso);
  // A record starts with its own length, and its name has the length at byte 32 and starts at 33.
  // A length of 0 ends the walk below, so stopping there means that the file is missing.
  const std::uint8_t* r = records.data();
  while (r[0] && std::string(reinterpret_cast<const char*>(r) + 33, r[32]) != "BIG.MPG;1") r += r[0];
  ASSERT_NE(r[0], 0);
  // ISO 9660 positions are absolute sectors, unlike the partition-relative ones in the File Entry.
  EXPECT_EQ(platform::LoadLE32(r + 2), 70000u);
  EXPECT_EQ(platform::LoadLE32(r + 10), 0xFFFFFFFFu);
  EXPECT_EQ(platform::LoadBE32(r + 14), 0xFFFFFFFFu);
}

TEST(UdfImage, ManyEntriesSpreadDirectoriesOverSectors) {
  auto root = CreateImageRoot(NowTime());
  // Long names with a common beginning are shortened on the ISO side and still have to be accepted
  // as separate entries.
  for (int i = 0; i < 60; ++i) {
    auto entry = std::make_unique<CImageEntry>();
    const std::string name = "picture number " + std::to_string(i) + " of the long holiday.jpeg";
    ASSERT_EQ(root->folder->AddEntry(std::move(entry), name, platform::Utf8ToUtf16(name), nullptr), S_OK);
  }
  SortByIsoName(*root->folder);
  // 72-byte records: 28 fit a sector after "." and "..", never one across its end.
  const std::uint32_t bytes = DirectoryExtentBytes(*root->folder, NameSide::Iso);
  // The 60 pictures alone need 60 x 72 = 4320 bytes, more than two sectors hold, and the extent is
  // rounded up to whole sectors.
  EXPECT_EQ(bytes, 3u * kSectorBytes);
  root->folder->isoExtent = {100, bytes};
  for (auto& e : root->folder->Entries()) {
    if (e->folder) e->folder->isoExtent = {101, 2048};
  }
  const auto records = BuildDirectory(*root->folder, NameSide::Iso);
  int count = 0;
  // Each sector is walked on its own: a zero length byte means that the rest of it is padding and
  // that the next record starts in the following sector.
  for (std::uint32_t sector = 0; sector < 3; ++sector) {
    std::uint32_t at = sector * kSectorBytes;
    while (at < (sector + 1) * kSectorBytes && records[at] != 0) {
      EXPECT_LE(at % kSectorBytes + records[at], kSectorBytes);
      at += records[at];
      ++count;
    }
  }
  // 60 pictures, VIDEO_RM, VIDEO_TS, "." and "..".
  EXPECT_EQ(count, 64);
}

TEST(UdfImage, OtherReadersListTheSameFiles) {
  const fs::path dir = vmbtest::MakeScratchDir("udfreaders");
  const fs::path src = dir / "source";
  // The names cover what separates the three name spaces: two that differ only in case, one within
  // Latin-1, one beyond it, an empty file deep in the tree, and one too long for ISO 9660.
  const struct {
    const char* path;
    std::size_t size;
  } files[] = {
      {"Holiday 2024/beach.jpg", 70000},
      {"Holiday 2024/beach.JPG", 12},
      {"Holiday 2024/évening party.png", 4097},
      {"Holiday 2024/日本の写真.jpg", 2048},
      {"Holiday 2024/nested/deeper/empty.txt", 0},
      {"a name that is much longer than the thirty bytes iso allows.jpeg", 3000},
      {"notes", 5},
  };
  for (const auto& f : files) {
    fs::create_directories((src / f.path).parent_path());
    std::ofstream out(src / f.path, std::ios::binary);
    // Byte i is the letter i % 26, so content read back from any offset can be checked without
    // keeping a copy.
    for (std::size_t i = 0; i < f.size; ++i) out.put(static_cast<char>('a' + i % 26));
  }
  auto root = CreateImageRoot(NowTime());
  int index = 0;
  ImageItemInfo info;
  IKdvdFileFolder* tree = nullptr;
  ASSERT_EQ(root->folder->AddTreeA((src / "Holiday 2024").c_str(), nullptr, nullptr, 0, &index, &info, &tree), S_OK);
  for (const char* loose : {"a name that is much longer than the thirty bytes iso allows.jpeg", "notes"}) {
    ASSERT_EQ(root->folder->AddFileA((src / loose).c_str(), nullptr, nullptr, &index, &info), S_OK);
  }
  // Puts the caller's file under a new name into a folder that the builder also fills, so its data
  // must be placed among the navigation files.
  ASSERT_EQ(root->folder->FindByIsoName("VIDEO_TS")->folder->AddFileA((src / "notes").c_str(), nullptr, u"extra.txt",
                                                                       &index, &info),
            S_OK);
  NavStreams nav;
  KudfBuildInput in;
  in.root = root.get();
  in.label = "PHOTOS";
  in.wideLabel = u"Photos of the year";
  in.flags = kBuildJoliet;
  nav.Fill(in);
  const fs::path image = dir / "photos.img";
  ASSERT_EQ(BuildImage(in, image).hr, S_OK);

  Listing expected;
  // Listed after the build, when the navigation files are in the tree as well.
  ListTree(*root->folder, "/", expected);
  ASSERT_EQ(expected.size(), 18u);  // 7 files in 3 folders, VIDEO_RM with 3 files, VIDEO_TS with 3
  EXPECT_EQ(expected["/Holiday 2024/évening party.png"], 4097u);
  EXPECT_EQ(expected["/VIDEO_RM/VIDEO_RM.DAT"], 1048576u);

  udfread* udf = udfread_init();
  ASSERT_NE(udf, nullptr);
  ASSERT_EQ(udfread_open(udf, image.c_str()), 0);
  // The UDF volume carries the wide label, not the short one.
  EXPECT_STREQ(udfread_get_volume_id(udf), "Photos of the year");
  Listing viaUdf;
  ListUdf(udf, "/", viaUdf);
  EXPECT_EQ(viaUdf, expected);
  UDFFILE* file = udfread_file_open(udf, "/Holiday 2024/beach.jpg");
  ASSERT_NE(file, nullptr);
  // 70,000 bytes spread over 35 sectors, so reading them all needs the whole extent and not just
  // its first sector.
  std::string content(70000, '\0');
  ASSERT_EQ(udfread_file_read(file, content.data(), content.size()), 70000);
  EXPECT_EQ(content.substr(0, 3), "abc");
  // 69,999 % 26 is 7, so the last byte is 'h'. It lies in a partly filled sector.
  EXPECT_EQ(content[69999], static_cast<char>('a' + 69999 % 26));
  udfread_file_close(file);
  // Files at the root and a caller's file in VIDEO_TS have their data placed too.
  for (const char* path : {"/notes", "/VIDEO_TS/extra.txt"}) {
    file = udfread_file_open(udf, path);
    ASSERT_NE(file, nullptr) << path;
    // One byte more than is read, so the text stays terminated for the string comparison.
    char five[6] = {};
    EXPECT_EQ(udfread_file_read(file, five, 5), 5) << path;
    EXPECT_STREQ(five, "abcde") << path;
    udfread_file_close(file);
  }
  udfread_close(udf);

  Listing latin1;
  ListTree(*root->folder, "/", latin1, true);
  EXPECT_EQ(ListIsoinfo(image, true), latin1);

  int status = -1;
  const std::string udfinfo = RunCommand("udfinfo '" + image.string() + "' 2>&1", &status);
  EXPECT_EQ(status, 0) << udfinfo;
  EXPECT_NE(udfinfo.find("label=Photos of the year"), std::string::npos) << udfinfo;
  EXPECT_NE(udfinfo.find("udfrev=1.02"), std::string::npos) << udfinfo;

  // The ISO 9660 names (upper case, a file's version left off).
  Listing isoExpected;
  // A std::function, because the lambda has to call itself for subfolders.
  std::function<void(const CImageFolder&, const std::string&)> listIso = [&](const CImageFolder& f,
                                                                            const std::string& prefix) {
    for (const auto& e : f.Entries()) {
      if (e->IsFolder()) {
        isoExpected[prefix + e->isoName + "/"] = 0;
        listIso(*e->folder, prefix + e->isoName + "/");
      } else {
        isoExpected[prefix + e->isoName] = e->size;
      }
    }
  };
  listIso(*root->folder, "/");
  EXPECT_EQ(ListIsoinfo(image, false), isoExpected);
  // beach.jpg and beach.JPG are the same name in upper case, so one of them gets a number; the
  // space in the folder name becomes an underscore.
  EXPECT_EQ(isoExpected.count("/HOLIDAY_2024/BEACH_2.JPG"), 1u);

  // xorriso must return the names in full, including the characters that the isoinfo comparison
  // replaces by '_'.
  EXPECT_EQ(ListXorriso(image), expected);
}

// A data disc holds the caller's files and nothing else: no video folders,
// no navigation files, no title area; its files follow the file system.
TEST(UdfImage, DataImageHoldsOnlyTheCallersFiles) {
  const fs::path dir = vmbtest::MakeScratchDir("udfdata");
  const fs::path src = dir / "source";
  fs::create_directories(src / "Album" / "Day one");
  for (const auto& [path, size] : {std::pair{"Album/Day one/beach.jpg", 5000}, std::pair{"Album/show.kes", 2048},
                                   std::pair{"Album/empty.txt", 0}, std::pair{"readme.txt", 7}}) {
    std::ofstream(src / path, std::ios::binary) << std::string(static_cast<std::size_t>(size), 'x');
  }
  // The second argument leaves out the video folders that the other tests find in a new tree.
  auto root = CreateImageRoot(NowTime(), false);
  ASSERT_TRUE(root->folder->Entries().empty());
  int index = 0;
  ImageItemInfo info;
  IKdvdFileFolder* tree = nullptr;
  ASSERT_EQ(root->folder->AddTreeA((src / "Album").c_str(), nullptr, nullptr, 1, &index, &info, &tree), S_OK);
  ASSERT_EQ(root->folder->AddFileA((src / "readme.txt").c_str(), nullptr, nullptr, &index, &info), S_OK);
  KudfBuildInput in;
  in.root = root.get();
  in.label = "PHOTOS";
  in.wideLabel = u"Photos";
  in.flags = kBuildJoliet;
  in.dataOnly = true;
  const fs::path image = dir / "data.img";
  const Built built = BuildImage(in, image);
  ASSERT_EQ(built.hr, S_OK);

  Listing expected;
  ListTree(*root->folder, "/", expected);
  // Compared with a list written out here, because a listing of the tree alone would not show
  // whether the build had added entries of its own.
  EXPECT_EQ(expected, (Listing{{"/Album/", 0},
                               {"/Album/Day one/", 0},
                               {"/Album/Day one/beach.jpg", 5000},
                               {"/Album/empty.txt", 0},
                               {"/Album/show.kes", 2048},
                               {"/readme.txt", 7}}));
  EXPECT_EQ(ListXorriso(image), expected);
  EXPECT_EQ(ListIsoinfo(image, true), expected);
  udfread* udf = udfread_init();
  ASSERT_NE(udf, nullptr);
  ASSERT_EQ(udfread_open(udf, image.c_str()), 0);
  Listing viaUdf;
  ListUdf(udf, "/", viaUdf);
  EXPECT_EQ(viaUdf, expected);
  UDFFILE* file = udfread_file_open(udf, "/readme.txt");
  ASSERT_NE(file, nullptr);
  char seven[8] = {};
  EXPECT_EQ(udfread_file_read(file, seven, 7), 7);
  EXPECT_STREQ(seven, "xxxxxxx");
  udfread_file_close(file);
  udfread_close(udf);

  // The files sit right after the file-system structures, not behind a title area.
  const KudfLayout& l = built.layout;
  // With no titles and no navigation backups there is no gap, so the tail begins where the data
  // begins.
  EXPECT_EQ(l.tailStart, l.dataStart);
  EXPECT_LT(l.volumeEnd, kDefaultDataAreaStart);
  EXPECT_EQ(fs::file_size(image), std::uint64_t{l.volumeEnd} * kSectorBytes);

  // Titles have no place on a data disc.
  KudfTitleSet set;
  // The input is still marked as data only, so a single empty title set is enough to have it
  // refused.
  in.titleSets.push_back(set);
  EXPECT_EQ(BuildImage(in, dir / "titles.img").hr, E_INVALIDARG);
}

TEST(UdfImage, DvdVideoImageOpensInLibdvdread) {
  const fs::path dir = vmbtest::MakeScratchDir("udfdvd");
  const std::string mpeg = (dir / "title.mpg").string();
  // ffmpeg makes a two-second PAL clip, the first dvdauthor run turns it into a title set, and the
  // second (-T) writes the disc's own VIDEO_TS.IFO. Both programs must be installed, or the test
  // fails at the check below.
  const std::string make = "ffmpeg -nostdin -v fatal -y -f lavfi -i testsrc=duration=2:size=720x576:rate=25 -f lavfi "
                           "-i sine=duration=2 -target pal-dvd -b:v 2M '" + mpeg + "' && VIDEO_FORMAT=PAL dvdauthor -o '" +
                           (dir / "dvd").string() + "' -t '" + mpeg + "' >/dev/null 2>&1 && VIDEO_FORMAT=PAL dvdauthor -o '" +
                           (dir / "dvd").string() + "' -T >/dev/null 2>&1";
  ASSERT_EQ(std::system(make.c_str()), 0);
  const fs::path ts = dir / "dvd" / "VIDEO_TS";
  auto load = [](const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
  };
  const auto vmgBytes = load(ts / "VIDEO_TS.IFO");
  const auto vtsBytes = load(ts / "VTS_01_0.IFO");
  const auto vob = load(ts / "VTS_01_1.VOB");
  ASSERT_EQ(vob.size() % kSectorBytes, 0u);
  // A missing VOB loads as an empty vector, which passes the check for whole sectors above, so
  // emptiness is tested separately.
  ASSERT_GT(vob.size(), 0u);
  CChunkStream vmg, vts, rm;
  ASSERT_EQ(vmg.Write(vmgBytes.data(), vmgBytes.size()), S_OK);
  ASSERT_EQ(vts.Write(vtsBytes.data(), vtsBytes.size()), S_OK);
  ASSERT_EQ(rm.WriteZeros(kRmIfoBytes), S_OK);

  auto root = CreateImageRoot(NowTime());
  KudfBuildInput in;
  in.root = root.get();
  in.label = "SLIDESHOW";
  in.wideLabel = u"Slideshow";
  in.vmgIfo = &vmg;
  in.vmgIfoSize = vmgBytes.size();
  in.rmIfo = &rm;
  in.titleSets = {{&vts, vtsBytes.size()}};
  const fs::path image = dir / "dvd.img";
  // The VOB is recorded at the data area before the build, which then has to describe sectors that
  // are already in place.
  ASSERT_EQ(BuildImage(in, image, kDefaultDataAreaStart, &vob).hr, S_OK);

  dvd_reader_t* dvd = DVDOpen(image.c_str());
  ASSERT_NE(dvd, nullptr);
  ifo_handle_t* vmgi = ifoOpen(dvd, 0);
  ASSERT_NE(vmgi, nullptr);
  EXPECT_EQ(vmgi->tt_srpt->nr_of_srpts, 1);
  ifo_handle_t* vtsi = ifoOpen(dvd, 1);
  ASSERT_NE(vtsi, nullptr);
  // The authored IFO was made for another layout. The value read here must be the distance from
  // the IFO's new sector to the data area, or players would look for the title in the wrong place.
  EXPECT_EQ(vtsi->vtsi_mat->vtstt_vobs, kDefaultDataAreaStart - in.titleSets[0].ifoStart);
  dvd_file_t* title = DVDOpenFile(dvd, 1, DVD_READ_TITLE_VOBS);
  ASSERT_NE(title, nullptr);
  const int blocks = static_cast<int>(vob.size() / kSectorBytes);
  EXPECT_EQ(DVDFileSize(title), blocks);
  std::vector<unsigned char> back(vob.size());
  ASSERT_EQ(DVDReadBlocks(title, 0, static_cast<std::size_t>(blocks), back.data()), blocks);
  EXPECT_TRUE(std::equal(back.begin(), back.end(), vob.begin()));
  DVDCloseFile(title);
  // The IFO handles belong to the open reader, so they are closed before it.
  ifoClose(vtsi);
  ifoClose(vmgi);
  DVDClose(dvd);
}

// An image built here and recorded through the burn engine onto a libburn
// stdio: pseudo-drive, as the disc wizard records an image file: the disc
// holds the image byte for byte.
TEST(UdfImage, ImageRecordedThroughTheBurnEngineEqualsTheFile) {
  const fs::path dir = vmbtest::MakeScratchDir("udfburn");
  std::string photo(150000, '\0');
  // i * 13 repeats every 256 bytes, so without the second term all sectors would be alike. Adding
  // the sector number makes the photo's 74 sectors differ, and a swapped or repeated one is
  // noticed.
  for (std::size_t i = 0; i < photo.size(); ++i) photo[i] = static_cast<char>(i * 13 + i / 2048);
  vmbtest::WriteFile(dir / "photo.jpg", photo);
  auto root = CreateImageRoot(NowTime());
  int index = 0;
  ImageItemInfo info;
  ASSERT_EQ(root->folder->AddFileA((dir / "photo.jpg").c_str(), nullptr, nullptr, &index, &info), S_OK);
  NavStreams nav;
  KudfBuildInput in;
  in.root = root.get();
  in.label = "BURNED";
  in.wideLabel = u"Burned";
  in.flags = kBuildJoliet;
  nav.Fill(in);
  const fs::path image = dir / "image.iso";
  ASSERT_EQ(BuildImage(in, image).hr, S_OK);
  const std::string built = vmbtest::ReadFile(image);
  // The burn moves whole sectors, so an image with a broken last sector could not come back equal.
  ASSERT_EQ(built.size() % kSectorBytes, 0u);

  CoInitialize(nullptr);
  // The classes must be registered before CoCreateInstance can find the device list.
  ASSERT_EQ(DllRegisterServer(), S_OK);
  burnhub::IBurnDeviceEnum* devices = nullptr;
  ASSERT_EQ(CoCreateInstance(burnhub::CLSID_BurnDeviceEnum, nullptr, CLSCTX_INPROC_SERVER,
                             burnhub::IBurnDeviceEnum::Iid(), reinterpret_cast<void**>(&devices)),
            S_OK);
  const fs::path disc = dir / "disc.iso";
  // The pseudo-drive is known by this name: the search below matches on it, and it is removed by
  // the same name at the end.
  ASSERT_EQ(devices->AddFileDrive("<D> Disc", ("stdio:" + disc.string()).c_str(), 0, 0), S_OK);
  burnhub::CBurningDeviceMgr manager;
  LONG count = 0;
  // Starts as -1 so that a drive missing from the list is caught before it is made active.
  LONG found = -1;
  ASSERT_EQ(manager.EnumDevice(
                [](const burnhub::DeviceInfo* r, DWORD, void* user) -> BOOL {
                  // The lambda captures nothing and hands its match back through the user pointer,
                  // which is the address of found.
                  if (std::string(r->name) == "<D> Disc") *static_cast<LONG*>(user) = r->firstAdapter;
                  return 1;
                },
                0, &count, &found),
            S_OK);
  ASSERT_GE(found, 0);
  ASSERT_EQ(manager.SetActiveDevice(found, 0), S_OK);
  burnhub::IBurnDevice* device = manager.GetActiveDevice();
  ASSERT_NE(device, nullptr);
  burnhub::CDiscImageSource source;
  source.SetFilename(image.c_str());
  burnhub::ISectorSource* sectors = nullptr;
  ASSERT_EQ(source.CreateSource(&sectors), S_OK);
  EXPECT_EQ(device->Burn(sectors, 0, nullptr), S_OK);
  // Compared inside EXPECT_TRUE, so a mismatch does not print both images into the test output.
  EXPECT_TRUE(vmbtest::ReadFile(disc) == built);
  // The source and the device are released before their drive is removed, and all interfaces
  // before COM is shut down.
  sectors->Release();
  device->Release();
  devices->RemoveFileDrive("<D> Disc");
  devices->Release();
  CoUninitialize();
}
