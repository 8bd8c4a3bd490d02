/*
 * Checks the catalog file both through its class and as raw bytes on disk, so that the layout is
 * pinned as well as the behaviour. The helpers read and write whole files and walk the node tree
 * by its links; the tests compare that walk with a reference set, damage single fields, and reopen
 * the file with a second object. Side files, links in the folder and two processes writing at once
 * are covered too. Each test works in a scratch folder of its own.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/ByteOrder.h"
#include "platform/TextCodec.h"
#include "testing/TestEnvironment.h"
#include "vfs/VfsCatalogFile.h"

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened gives an empty vector, so callers check the size before they index
// into it.
std::vector<uint8_t> ReadBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Truncation matters because the damage test writes one file name again and again: a short image
// must not keep the tail of a longer one before it.
void WriteBytes(const fs::path& p, const std::vector<uint8_t>& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Every node's path, found by walking the tree from the first disc.
std::set<std::string> WalkPaths(CVfsCatalogFile& cat) {
  std::set<std::string> paths;
  int found = 0;
  std::vector<int> pending;
  // An empty path asks for the first disc; a negative result means the catalog has none, and the
  // walk returns an empty set.
  if (cat.FindNode("", -1, &found) >= 0) pending.push_back(cat.FindNode("", -1, &found));
  while (!pending.empty()) {
    const int first = pending.back();
    pending.pop_back();
    for (int i = first; i != -1; i = cat.GetNextSibling(i)) {
      // Paths are folded so that they can be compared with the reference set. Seeing one twice
      // gives up with an empty set, so that damaged links fail a comparison instead of running
      // forever.
      if (!paths.insert(platform::FoldNoCase(cat.GetNodePath(i))).second) return {};  // a loop
      // Only the first child is queued, since the inner loop reaches the others through their
      // sibling links.
      if (cat.GetFirstChild(i) != -1) pending.push_back(cat.GetFirstChild(i));
    }
  }
  return paths;
}

}  // namespace

TEST(VfsCatalogFile, NewFileHoldsABareHeaderAndTheFirstNodeIsTheFirstDisc) {
  const fs::path file = vmbtest::MakeScratchDir() / "CD.data";
  CVfsCatalogFile cat;
  ASSERT_EQ(cat.Open(file.string()), 1);
  std::vector<uint8_t> bytes = ReadBytes(file);
  ASSERT_EQ(bytes.size(), 24u);
  // Eleven letters and the terminating zero make up the 12 bytes compared.
  EXPECT_EQ(std::memcmp(bytes.data(), "VFS_CATALOG\0", 12), 0);
  EXPECT_EQ(platform::LoadLE32(&bytes[12]), 0x00010000u);
  // Offset 16 holds the number of nodes and offset 20 the index of the first disc, both 0 in a new
  // file.
  EXPECT_EQ(platform::LoadLE32(&bytes[16]), 0u);
  EXPECT_EQ(platform::LoadLE32(&bytes[20]), 0u);

  EXPECT_EQ(cat.AddNode("Holiday"), 1);
  EXPECT_EQ(cat.AddNode("Holiday\\DCIM"), 1);
  EXPECT_EQ(cat.AddNode("HOLIDAY\\dcim"), 1);  // exists already: no change
  EXPECT_EQ(cat.GetNodeCount(), 2);
  cat.Flush();
  bytes = ReadBytes(file);
  // 20 nodes of 360 bytes behind the 24-byte header make 7224 bytes, though only two nodes are in
  // use. The count at offset 16 tells used nodes from blank ones.
  ASSERT_EQ(bytes.size(), 24u + 20 * 360);  // grown by one step of blank nodes
  EXPECT_EQ(platform::LoadLE32(&bytes[16]), 2u);
  const uint8_t* disc = &bytes[24];
  const uint8_t* dcim = &bytes[24 + 360];
  EXPECT_STREQ(reinterpret_cast<const char*>(disc), "Holiday");
  EXPECT_STREQ(reinterpret_cast<const char*>(dcim), "DCIM");
  // Parent, previous, next, first child, side file.
  const int32_t discLinks[] = {-1, -1, -1, 1, -1};
  // The links are node indexes, with -1 for none: DCIM names node 0 as its parent, and Holiday
  // names node 1 as its first child.
  const int32_t dcimLinks[] = {0, -1, -1, -1, -1};
  for (int k = 0; k < 5; ++k) {
    // The name takes the first 260 bytes of a node and the links follow, 4 bytes each: k = 3, the
    // first child, is at 260 + 12 = 272.
    EXPECT_EQ(static_cast<int32_t>(platform::LoadLE32(disc + 260 + 4 * k)), discLinks[k]) << k;
    EXPECT_EQ(static_cast<int32_t>(platform::LoadLE32(dcim + 260 + 4 * k)), dcimLinks[k]) << k;
  }
  // A blank node behind the last one in use.
  const uint8_t* blank = &bytes[24 + 2 * 360];
  EXPECT_EQ(blank[0], 0);
  EXPECT_EQ(platform::LoadLE32(blank + 260), 0xFFFFFFFFu);
  // Byte 280 is the first one behind the five links, 260 + 5 * 4.
  EXPECT_EQ(platform::LoadLE32(blank + 280), 0u);

  // Missing middle folders: the node hangs under the deepest one that exists.
  EXPECT_EQ(cat.AddNode("Holiday\\Missing\\Deep"), 1);
  int found = 0;
  // "Missing" does not exist, so "Deep" was hung straight under "Holiday" and its path has lost
  // the middle part.
  EXPECT_EQ(cat.GetNodePath(cat.FindNode("Holiday\\Deep", -1, &found)), "Holiday\\Deep");
  EXPECT_EQ(found, 1);
  EXPECT_EQ(cat.FindNode("Holiday\\Missing", -1, &found), 0);  // deepest existing node
  EXPECT_EQ(found, 0);

  // 260 characters would fill the name field and leave no room for the terminating zero.
  const std::string tooLong(260, 'x');
  for (const std::string& bad : {std::string(), std::string("Holiday\\"), tooLong})
    EXPECT_EQ(cat.AddNode(bad), 0) << bad.size();
  // Holiday, DCIM and Deep; the refused names added nothing.
  EXPECT_EQ(cat.GetNodeCount(), 3);
}

// Random additions and deletions against a tree kept in memory, compared after
// every step; a second object reopens the file each step, which refuses any
// file whose links do not form one sound tree.
TEST(VfsCatalogFile, RandomAddAndDeleteMatchAReferenceTree) {
  const fs::path file = vmbtest::MakeScratchDir() / "CD.data";
  CVfsCatalogFile cat;
  ASSERT_EQ(cat.Open(file.string()), 1);
  // Seven names at one to four levels keep the number of possible paths small, so that adds often
  // meet existing nodes and deletes often find something.
  const char* names[] = {"a", "B", "c", "D", "e", "F", "\xc3\xa9t\xc3\xa9"};
  // The seed is fixed and the numbers are used only through %, so each run takes the same 600
  // steps and a failure can be repeated.
  std::mt19937 rng(2613);
  std::set<std::string> ref;  // folded paths
  size_t longest = 0;
  for (int step = 0; step < 600; ++step) {
    std::string path;
    const int depth = 1 + static_cast<int>(rng() % 4);
    for (int d = 0; d < depth; ++d) {
      std::string name = names[rng() % std::size(names)];
      if (rng() % 2) name = platform::AsciiUpper(name);
      path += (d ? "\\" : "") + name;
    }
    // Four steps in five add, so the tree grows although a delete may take a whole subtree.
    const bool add = rng() % 5 != 0;
    SCOPED_TRACE(std::to_string(step) + (add ? " add " : " delete ") + path);
    if (add) {
      // Where it lands: under the deepest prefix that exists.
      std::string parent, folded = platform::FoldNoCase(path);
      std::string rest = folded;
      // With "a" in the set but not "a\x", adding "a\x\c" accepts "a", stops at "a\x" and leaves
      // parent as "a". The last part is then "c" and the landing path "a\c".
      for (size_t slash; (slash = rest.find('\\')) != std::string::npos; rest = rest.substr(slash + 1)) {
        const std::string next = (parent.empty() ? "" : parent + "\\") + rest.substr(0, slash);
        if (!ref.count(next)) break;
        parent = next;
      }
      const std::string last = folded.substr(folded.rfind('\\') == std::string::npos ? 0 : folded.rfind('\\') + 1);
      const std::string landing = parent.empty() ? last : parent + "\\" + last;
      // In that example, if "a\c" is there already, the add must return 0. Adding a path that
      // itself exists returns 1 and changes nothing.
      const bool refused = !ref.count(folded) && ref.count(landing);  // would be a second node of one name
      ASSERT_EQ(cat.AddNode(path), refused ? 0 : 1);
      // After a refused add the landing path is in the set already, so this insert has no effect.
      if (!ref.count(folded)) ref.insert(landing);
    } else {
      const std::string folded = platform::FoldNoCase(path);
      const bool existed = ref.count(folded) != 0;
      EXPECT_EQ(cat.DeleteNodeByPath(path), existed ? 1 : 0);
      // The backslash limits the erase to real descendants: deleting "a" must not take a sibling
      // whose name merely begins with "a".
      std::erase_if(ref, [&](const std::string& p) { return p == folded || p.starts_with(folded + "\\"); });
    }
    ASSERT_EQ(cat.GetNodeCount(), static_cast<int>(ref.size()));
    ASSERT_EQ(WalkPaths(cat), ref);
    CVfsCatalogFile other;
    ASSERT_EQ(other.Open(file.string()), 1);
    longest = std::max(longest, ref.size());
  }
  EXPECT_GT(longest, 40u);  // the file grew more than once on the way
  std::vector<std::string> discs;
  // An empty path lists the discs, and the result is 0 when there are none, which the random steps
  // may well end with.
  EXPECT_EQ(cat.ListSiblings("", &discs), ref.empty() ? 0 : 1);
  for (const std::string& d : discs) EXPECT_TRUE(ref.count(platform::FoldNoCase(d))) << d;
}

TEST(VfsCatalogFile, SideFilesHoldTheDiscRecordAndGoWithTheirNode) {
  const fs::path file = vmbtest::MakeScratchDir() / "CD.data";
  CVfsCatalogFile cat;
  ASSERT_EQ(cat.Open(file.string()), 1);
  for (const char* disc : {"One", "Two", "Three"}) ASSERT_EQ(cat.AddNode(disc), 1);
  ASSERT_EQ(cat.AddNode("Two\\Sub"), 1);

  // Zeroed first, so that the bytes behind each short string are known when the whole struct is
  // compared below.
  VOLUMEINFO info{};
  std::strcpy(info.VolumeName, "PHOTOS_2024");
  std::strcpy(info.FileSystemName, "CDFS");
  info.SerialNumber = 0x1234ABCD;
  info.MaxComponentLength = 110;
  info.FileSystemFlags = 0x80007;
  std::strcpy(info.CatalogName, "Two");
  info.CatalogTime = 0x01DA0102030405060ull;
  const std::vector<uint8_t> record = EncodeVolumeInfo(info);
  ASSERT_EQ(record.size(), 792u);
  EXPECT_EQ(platform::LoadLE32(&record[512]), 0x1234ABCDu);
  // The time is the last field: 8 bytes from offset 784 end at 792, the size of the record.
  EXPECT_EQ(platform::LoadLE64(&record[784]), info.CatalogTime);

  ASSERT_EQ(cat.WriteSideFile("One", record.data(), record.size()), 1);
  ASSERT_EQ(cat.WriteSideFile("Two", record.data(), record.size()), 1);
  ASSERT_EQ(cat.WriteSideFile("Two\\Sub", record.data(), record.size()), 1);
  EXPECT_EQ(cat.WriteSideFile("Nowhere", record.data(), record.size()), 0);
  // Numbers were given in the order of writing: One has 0, Two has 1 and Two\Sub has 2. The
  // refused write for "Nowhere" used none.
  EXPECT_EQ(cat.FindFreeSideNumber(), 3);
  EXPECT_TRUE(fs::exists(file.string() + ".00000001"));

  std::vector<uint8_t> back;
  // "two" finds the disc "Two", because side files are looked up by node path and that ignores
  // case.
  ASSERT_EQ(cat.ReadSideFile("two", &back), 792);
  VOLUMEINFO decoded{};
  ASSERT_TRUE(DecodeVolumeInfo(back.data(), back.size(), &decoded));
  EXPECT_EQ(std::memcmp(&decoded, &info, sizeof info), 0);
  EXPECT_FALSE(DecodeVolumeInfo(back.data(), 791, &decoded));  // a short record is refused
  EXPECT_EQ(cat.ReadSideFile("Three", &back), -1);              // has none

  // Deleting a disc takes the side files of its whole subtree; the freed
  // numbers are handed out again, lowest first.
  ASSERT_EQ(cat.DeleteNodeByPath("Two"), 1);
  EXPECT_FALSE(fs::exists(file.string() + ".00000001"));
  EXPECT_FALSE(fs::exists(file.string() + ".00000002"));
  // One still holds 0, so the lowest free number is 1.
  EXPECT_EQ(cat.FindFreeSideNumber(), 1);
  EXPECT_EQ(cat.ReadSideFile("One", &back), 792);
}

// A disc's side file is written only inside the catalog's folder: a link at
// its name that leads out of it, nowhere or round in a circle is refused,
// and the file outside keeps its bytes; a link to a file beside it is used.
TEST(VfsCatalogFile, SideFilesAreNeverWrittenThroughALinkOutOfTheFolder) {
  const fs::path scratch = vmbtest::MakeScratchDir();
  const fs::path dir = scratch / "catalogs", home = scratch / "home";
  // 792 bytes is the size of a disc record, but the content does not matter here, only where it
  // ends up.
  const std::vector<uint8_t> record(792, 0x5A);
  const struct {
    const char* what;
    std::vector<std::pair<std::string, std::string>> links;  // (name in the folder, what it holds)
    int written;
  } cases[] = {
      {"link out of the folder", {{"CD.data.00000000", "../home/.profile"}}, 0},
      {"link to a file in the folder", {{"CD.data.00000000", "kept"}}, 1},
      {"dangling link", {{"CD.data.00000000", "missing"}}, 0},
      {"link loop", {{"CD.data.00000000", "loop"}, {"loop", "CD.data.00000000"}}, 0},
  };
  // The first side file of a new catalog gets number 0, so the links sit at "CD.data.00000000" to
  // be met by the write for "One".
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts each case with empty folders, so that links and files of the case before cannot
    // affect it.
    fs::remove_all(dir);
    fs::remove_all(home);
    fs::create_directories(dir);
    fs::create_directories(home);
    vmbtest::WriteFile(home / ".profile", "export PATH");
    vmbtest::WriteFile(dir / "kept", "");
    CVfsCatalogFile cat;
    ASSERT_EQ(cat.Open((dir / "CD.data").string()), 1);
    ASSERT_EQ(cat.AddNode("One"), 1);
    // The link texts are relative to the catalog's folder: "../home/.profile" leads to the sibling
    // folder, while "kept" stays inside.
    for (const auto& [at, text] : c.links) fs::create_symlink(text, dir / at);
    EXPECT_EQ(cat.WriteSideFile("One", record.data(), record.size()), c.written);
    EXPECT_EQ(vmbtest::ReadFile(home / ".profile"), "export PATH");
    // In the accepted case the data goes through the link, so "kept" grows from 0 to 792 bytes. In
    // the others it stays empty.
    EXPECT_EQ(fs::file_size(dir / "kept"), c.written ? record.size() : 0u);
    EXPECT_FALSE(fs::exists(dir / "missing"));
    // The link itself must survive in each case, neither removed nor replaced by a plain file.
    for (const auto& [at, text] : c.links) EXPECT_EQ(fs::read_symlink(dir / at), text);
  }
}

TEST(VfsCatalogFile, DamagedFilesAreRefused) {
  const fs::path dir = vmbtest::MakeScratchDir();
  const fs::path good = dir / "good.data";
  {
    // The object lives only in this block, so it is gone before the file's bytes are read below.
    CVfsCatalogFile cat;
    ASSERT_EQ(cat.Open(good.string()), 1);
    for (const char* p : {"A", "A\\x", "A\\y", "B"}) ASSERT_EQ(cat.AddNode(p), 1);
    ASSERT_EQ(cat.WriteSideFile("A", "r", 1), 1);
    ASSERT_EQ(cat.WriteSideFile("B", "r", 1), 1);
  }
  const std::vector<uint8_t> bytes = ReadBytes(good);
  // Nodes: 0 A, 1 A\x, 2 A\y, 3 B.
  auto node = [](int i, int field) { return size_t{24} + 360 * i + (field < 0 ? 0 : 260 + 4 * field); };
  // Builds a damage step that overwrites one 32-bit field in place. Negative values are stored as
  // their unsigned bit pattern, so -1 becomes 0xFFFFFFFF.
  auto set32 = [](size_t at, int32_t v) {
    return [at, v](std::vector<uint8_t>& b) { platform::StoreLE32(&b[at], static_cast<uint32_t>(v)); };
  };
  // node(3, 2) is 24 + 3 * 360 + 260 + 2 * 4 = 1372, the next link of B; a field of -1 gives the
  // start of the name. Fields 0 to 4 are parent, previous, next, first child and side file. The
  // orphan case cuts A's next link, so B is still counted but no longer reached; the shared case
  // gives B the number 0 that A already has.
  const struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
  } cases[] = {
      {"magic", [](std::vector<uint8_t>& b) { b[0] = 'X'; }},
      {"version", set32(12, 0x00020000)},
      {"count past the end", set32(16, 1000)},
      {"negative count", set32(16, -1)},
      {"first disc out of range", set32(20, 9)},
      {"header cut short", [](std::vector<uint8_t>& b) { b.resize(10); }},
      {"next sibling out of range", set32(node(3, 2), 77)},
      {"sibling loop", set32(node(2, 2), 1)},
      {"child is its own parent", set32(node(1, 3), 1)},
      {"wrong parent", set32(node(2, 0), 3)},
      {"orphan node", set32(node(0, 2), -1)},
      {"shared side file", set32(node(3, 4), 0)},
      {"name without end", [&](std::vector<uint8_t>& b) { std::memset(&b[node(3, -1)], 'n', 260); }},
  };
  for (const Case& c : cases) {
    // Each case damages a fresh copy, so exactly one thing is wrong in each file.
    std::vector<uint8_t> damaged = bytes;
    c.damage(damaged);
    const fs::path file = dir / "damaged.data";
    WriteBytes(file, damaged);
    CVfsCatalogFile cat;
    EXPECT_EQ(cat.Open(file.string()), 0) << c.what;
    // An object whose Open failed must refuse changes too, or it might write to the file it has
    // just rejected.
    EXPECT_EQ(cat.AddNode("C"), 0) << c.what;
    EXPECT_EQ(ReadBytes(file), damaged) << c.what;  // refused, not repaired or overwritten
  }
  // The undamaged file still opens, so the refusals above come from the damage and not from the
  // file they started with.
  CVfsCatalogFile cat;
  EXPECT_EQ(cat.Open(good.string()), 1);
}

// Two processes add to one catalog at the same time; each sees what the other
// added, even past the end of the file it first mapped.
TEST(VfsCatalogFile, TwoProcessesShareTheCatalog) {
  const fs::path file = vmbtest::MakeScratchDir() / "CD.data";
  CVfsCatalogFile cat;
  ASSERT_EQ(cat.Open(file.string()), 1);
  ASSERT_EQ(cat.AddNode("Parent"), 1);
  ASSERT_EQ(cat.AddNode("Child"), 1);
  const int perProcess = 150;
  // The catalog and both parent nodes exist before the fork, so neither process depends on the
  // other to have made its parent.
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // The child opens the file by itself instead of using the inherited object, as a separate
    // program would.
    CVfsCatalogFile own;
    int ok = own.Open(file.string());
    for (int i = 0; ok && i < perProcess; ++i) ok = own.AddNode("Child\\c" + std::to_string(i));
    // _exit leaves without running the test framework's or the parent's cleanup in the child. The
    // exit code is the only way its result reaches the parent.
    _exit(ok ? 0 : 1);
  }
  for (int i = 0; i < perProcess; ++i) ASSERT_EQ(cat.AddNode("Parent\\p" + std::to_string(i)), 1);
  int status = 0;
  // The counts below are final only once the child has ended.
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(cat.GetNodeCount(), 2 + 2 * perProcess);
  int found = 0;
  EXPECT_GE(cat.FindNode("Child\\c" + std::to_string(perProcess - 1), -1, &found), 0);
  EXPECT_EQ(found, 1);
  // The header's count alone could be right while a link was lost, so the tree is walked as well:
  // 2 + 2 * 150 = 302 different paths.
  EXPECT_EQ(WalkPaths(cat).size(), 2u + 2 * perProcess);
  CVfsCatalogFile reopened;
  EXPECT_EQ(reopened.Open(file.string()), 1);
}
