// Navigation command text: the decoder's table of forms, its bounds, the
// COM class around it, and commands read back from a disc authored by
// dvdauthor.
#include <dvdread/dvd_reader.h>
#include <dvdread/ifo_read.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "DiscTools.h"
#include "testing/TestEnvironment.h"

extern char** environ;

namespace discplan {
namespace {

std::vector<BYTE> Bytes(const char* hex) {
  std::vector<BYTE> bytes;
  for (const char* p = hex; *p != 0;) {
    if (*p == ' ') {
      ++p;
      continue;
    }
    bytes.push_back(static_cast<BYTE>(std::stoi(std::string(p, 2), nullptr, 16)));
    p += 2;
  }
  return bytes;
}

struct TextCase {
  const char* command;
  const char* text;
};

// Every form the decoder knows, the comparisons, links, jumps (with the
// three menu targets of JumpSS and CallSS), set and set-system commands,
// the combined forms reduced to a tag, and forms that give no text.
constexpr TextCase kTextCases[] = {
    {"00 00 00 00 00 00 00 00", "Nop"},
    {"00 01 00 00 00 00 00 03", "Goto (03)"},
    {"00 21 00 00 00 05 00 03", "if (GPRM_0 == 5) { Goto (03) }"},
    {"20 04 00 00 00 00 00 02", "LinkPGCN(2)"},
    {"30 01 00 00 00 00 00 00", "Exit (0)"},
    {"30 05 00 07 00 82 00 00", "JumpVTS_PTT (VTS_TTN=2, PTTN=7)"},
    {"30 06 00 00 00 40 00 00", "JumpSS (VMGM PGC_1)"},
    {"30 06 00 00 02 83 00 00", "JumpSS (VTSM_2-Root Menu)"},
    {"30 08 00 00 00 87 00 00", "CallSS (VTSM_1-Ptt Menu)"},
    {"30 22 00 00 00 05 04 09", "if (GPRM_4 == 9) { JumpTT (TTN=5) }"},
    {"71 00 00 03 00 05 00 00", "Mov GPRM_3, 5"},
    {"61 00 00 03 00 05 00 00", "Mov GPRM_3, GPRM_5"},
    {"73 04 02 03 00 05 00 07", "Add GPRM_3, 5 - LinkPGCN(7) "},
    {"51 00 00 81 C5 82 00 00", "SetSTN(ASTN=1)(SP_DISP=1, SPSTN=5)(AGLN=2)"},
    {"56 00 00 00 0C 00 00 00", "SetHL_BTNN(BTN=3)"},
    {"80 10 00 00 00 00 00 00", "_SCL"},
    {"80 00 00 00 00 00 00 00", ""},
    {"63 34 02 03 00 05 00 07", ""},
    {"41 10 FF FF FF FF FF FF", "if (GPRM_255 BC 255) { SetSTN(ASTN=15)(SP_DISP=1, SPSTN=63)(AGLN=15) }"},
    // Beyond the tables' ends, forms without a text, and a comparison with
    // no branch.
    {"00 0F 00 00 00 00 00 01", "xx (01)"},
    {"10 01 00 00 00 00 00 00", ""},
    {"E0 11 00 00 00 00 00 00", ""},
    {"30 50 00 00 00 00 01 02", ""},
    {"A0 20 00 00 00 00 00 00", "_CASL"},
    {"C0 70 00 00 00 00 00 00", "_CSAL"},
    {"30 06 00 09 00 C0 00 00", "JumpSS (VMGM PGC_9)"},
    {"30 06 00 00 00 00 00 00", "JumpSS (First Play PGC)"},
    {"30 03 00 00 00 85 00 00", "JumpVTS_TT (VTS_TTN=5)"},
    {"61 30 04 01 00 02 00 09", "if (GPRM_4 != 9) { Mov GPRM_1, GPRM_2 }"},
    {"54 00 00 00 00 00 00 00", "SetAMXMD"},
    // Set-system operations 0 and 1 with nothing to set, and the sub-picture
    // stream numbers 0, 50 and 51 shown and hidden.
    {"50 00 00 00 00 00 00 00", "xx"},
    {"51 00 00 00 00 00 00 00", "SetSTN"},
    {"51 00 00 00 80 00 00 00", "SetSTN(SP_DISP=0, SPSTN=0)"},
    {"51 00 00 00 B2 00 00 00", "SetSTN(SP_DISP=0, SPSTN=50)"},
    {"51 00 00 00 F3 00 00 00", "SetSTN(SP_DISP=1, SPSTN=51)"},
    {"51 00 00 00 33 00 00 00", "SetSTN"},
    {"52 05 00 00 00 00 00 04", "SetNVTMR LinkPTTN(4)"},
};

TEST(CommandText, EachFormGivesItsText) {
  DVDCommandDecoder decoder;
  for (const TextCase& c : kTextCases) {
    const std::vector<BYTE> command = Bytes(c.command);
    ASSERT_EQ(command.size(), 8u) << c.command;
    EXPECT_EQ(decoder.Decode(command.data()), c.text) << c.command;
  }
  EXPECT_EQ(std::strlen(kTextCases[18].text), DVDCommandDecoder::kMaxText);
}

// Outside input: any 8 bytes decode to a text within the caller's 71
// characters.
TEST(CommandText, AnyCommandFitsTheTextBuffer) {
  DVDCommandDecoder decoder;
  std::mt19937 random(42);
  BYTE command[8];
  for (int i = 0; i < 200000; ++i) {
    for (BYTE& b : command) b = static_cast<BYTE>(random());
    // Bytes 2-7 at their widest, so that every number prints at full length.
    if (i % 2) std::memset(command + 2, 0xFF, 6);
    const std::string text = decoder.Decode(command);
    ASSERT_LE(text.size(), DVDCommandDecoder::kMaxText) << text;
  }
}

TEST(CommandText, TheParserClassCopiesTheTextAndRefusesNullPointers) {
  auto* parser = new KLXDVDCmdParser;
  parser->AddRef();
  IKLXDVDCmdText* text = nullptr;
  ASSERT_EQ(parser->QueryInterface(IID_IKLXDVDCmdText, reinterpret_cast<void**>(&text)), S_OK);
  void* dual = nullptr;
  ASSERT_EQ(parser->QueryInterface(IID_IKLXDVDCmdParser, &dual), S_OK);
  static_cast<IUnknown*>(dual)->Release();

  char buffer[71];
  std::memset(buffer, 'x', sizeof buffer);
  const std::vector<BYTE> set = Bytes("71 00 00 03 00 05 00 00");
  ASSERT_EQ(text->CommandToText(set.data(), buffer), S_OK);
  EXPECT_STREQ(buffer, "Mov GPRM_3, 5");
  const std::vector<BYTE> none = Bytes("F0 00 00 00 00 00 00 00");
  ASSERT_EQ(text->CommandToText(none.data(), buffer), S_OK);
  EXPECT_STREQ(buffer, "");
  std::memset(buffer, 'x', sizeof buffer);
  EXPECT_EQ(text->CommandToText(nullptr, buffer), E_FAIL);
  EXPECT_EQ(buffer[0], 'x');
  EXPECT_EQ(text->CommandToText(set.data(), nullptr), E_FAIL);
  text->Release();
  EXPECT_EQ(parser->Release(), 0u);
}

// ---- commands of an authored disc ---------------------------------------------

int RunIn(const std::vector<std::string>& argv, const std::filesystem::path& folder) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void AppendCommands(const pgc_t* pgc, std::vector<std::string>& out) {
  if (pgc == nullptr || pgc->command_tbl == nullptr) return;
  DVDCommandDecoder decoder;
  const pgc_command_tbl_t* t = pgc->command_tbl;
  for (int i = 0; i < t->nr_of_pre; ++i) out.push_back(decoder.Decode(t->pre_cmds[i].bytes));
  for (int i = 0; i < t->nr_of_post; ++i) out.push_back(decoder.Decode(t->post_cmds[i].bytes));
  for (int i = 0; i < t->nr_of_cell; ++i) out.push_back(decoder.Decode(t->cell_cmds[i].bytes));
}

// The program chain commands that dvdauthor compiles from its own command
// language, read back with libdvdread, decode to the texts of what was
// written.
TEST(CommandText, CommandsOfADiscAuthoredByDvdauthor) {
  const std::filesystem::path folder = vmbtest::MakeScratchDir("dvd");
  ASSERT_EQ(RunIn({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "color=c=black:s=720x576:r=25", "-t", "0.2",
                 "-target", "pal-dvd", "-an", "clip.mpg"},
                folder),
            0);
  vmbtest::WriteFile(folder / "disc.xml", R"(<dvdauthor dest="out">
  <vmgm>
    <fpc>g0 = 5; g1 = g0; g2 += 3; if (g0 == 5) jump title 1; jump title 1;</fpc>
  </vmgm>
  <titleset>
    <titles>
      <pgc>
        <pre>g3 = 7; if (g3 != 2) g4 = 1; audio = 1; subtitle = 65; button = 3072;</pre>
        <vob file="clip.mpg" chapters="0"/>
        <post>g5 -= 1; if (g5 &gt; 0) jump chapter 1; exit;</post>
      </pgc>
    </titles>
  </titleset>
</dvdauthor>
)");
  setenv("VIDEO_FORMAT", "PAL", 1);
  ASSERT_EQ(RunIn({"dvdauthor", "-x", "disc.xml"}, folder), 0);

  dvd_reader_t* dvd = DVDOpen((folder / "out").c_str());
  ASSERT_NE(dvd, nullptr);
  std::vector<std::string> texts;
  ifo_handle_t* vmg = ifoOpen(dvd, 0);
  ASSERT_NE(vmg, nullptr);
  AppendCommands(vmg->first_play_pgc, texts);
  ifoClose(vmg);
  ifo_handle_t* vts = ifoOpen(dvd, 1);
  ASSERT_NE(vts, nullptr);
  ASSERT_NE(vts->vts_pgcit, nullptr);
  for (int i = 0; i < vts->vts_pgcit->nr_of_pgci_srp; ++i) AppendCommands(vts->vts_pgcit->pgci_srp[i].pgc, texts);
  ifoClose(vts);
  DVDClose(dvd);

  // dvdauthor turns "if (c) jump" into a Goto past the jump when c fails;
  // "subtitle = 65" is stream 1 shown (0x40 + 1), "button = 3072" button 3.
  const std::vector<std::string> expected = {
      // first play
      "Mov GPRM_0, 5",
      "Mov GPRM_1, GPRM_0",
      "Add GPRM_2, 3",
      "if (GPRM_0 != 5) { Goto (06) }",
      "JumpTT (TTN=1)",
      "JumpTT (TTN=1)",
      // the title's pre-commands
      "Mov GPRM_3, 7",
      "if (GPRM_3 != 2) { Mov GPRM_4, 1 }",
      "SetSTN(ASTN=1)(SP_DISP=1, SPSTN=1)",
      "SetHL_BTNN(BTN=3)",
      // its post-commands
      "Sub GPRM_5, 1",
      "if (GPRM_5 > 0) { LinkPTTN(1) }",
      "Exit (0)",
  };
  EXPECT_EQ(texts, expected);
}

}  // namespace
}  // namespace discplan
