// Transfers a fake card's pictures (DCIM/100TEST/IMG_nnnn.JPG, small
// generated JPEG files) into a folder that already holds pictures of the
// same name field (IMG00001.JPG ...), with automatic renumbering, through
// the transfer engine; and the same card copied into the same folder with
// "cp" and with "rsync". The three run in turn round by round on the same
// cores; the folder is put back (hard links, not timed) before each round.
// Prints each side's time (min / median / max) with the cores it kept busy,
// and the rounds' ratios of our time over each peer's.
//
//   card_transfer_bench [card files (200)] [folder files (500)] [rounds (5)]
//
// The full run is 2000 5000.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "bench/BenchCommon.h"
#include "cardwiz/CardwizTexts.h"
#include "cardwiz/TransferEngine.h"

namespace fs = std::filesystem;

namespace {

long g_cardFiles = 200;
long g_folderFiles = 500;

const fs::path& Scratch() {
  static const fs::path dir = vmbbench::MakeScratchFolder("bench-card-transfer");
  return dir;
}

// A small JPEG-shaped file: markers around varying bytes, 20 to 60 KB.
bool WriteJpeg(const fs::path& path, long n) {
  std::string bytes = "\xFF\xD8\xFF\xE0";
  const size_t size = 20000 + static_cast<size_t>((n * 7919) % 40000);
  bytes.reserve(size + 2);
  for (size_t i = bytes.size(); i < size; ++i) bytes += static_cast<char>((i * 131 + static_cast<size_t>(n)) & 0x7F);
  bytes += "\xFF\xD9";
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return false;
  const bool ok = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  ::close(fd);
  return ok;
}

std::string Numbered(const char* prefix, long n, int width) {
  std::string digits = std::to_string(n);
  digits.insert(0, static_cast<size_t>(width) - std::min<size_t>(digits.size(), static_cast<size_t>(width)), '0');
  return prefix + digits + ".JPG";
}

bool MakeFixtures() {
  const fs::path card = Scratch() / "card" / "DCIM" / "100TEST";
  const fs::path folder = Scratch() / "template";
  std::error_code ec;
  fs::create_directories(card, ec);
  fs::create_directories(folder, ec);
  for (long n = 1; n <= g_cardFiles; ++n)
    if (!WriteJpeg(card / Numbered("IMG_", n, 4), n)) return false;
  for (long n = 1; n <= g_folderFiles; ++n)
    if (!WriteJpeg(folder / Numbered("IMG", n, 5), n + 100000)) return false;
  return true;
}

// The destination as it was before any round: the template's files linked in.
std::string FreshFolder(const char* name) {
  const fs::path target = Scratch() / name;
  std::error_code ec;
  fs::remove_all(target, ec);
  fs::create_directories(target, ec);
  for (const auto& e : fs::directory_iterator(Scratch() / "template"))
    fs::create_hard_link(e.path(), target / e.path().filename(), ec);
  ::sync();
  return target.string();
}

// One transfer of the card into the folder `target`, as the wizard does it.
bool Transfer(const std::string& target) {
  cardwiz::TransferContext ctx;
  ctx.options.autoRenumber = 1;
  const bool ok = cardwiz::TransferCardFolder(ctx, (Scratch() / "card" / "DCIM").string(), target, true);
  if (!ok || ctx.counters.notCopied != 0) {
    std::fprintf(stderr, "transfer failed: %s\n", cardwiz::GetLastErrorText().c_str());
    return false;
  }
  return true;
}

// A peer's copy of the card into the folder `target`.
bool Copy(std::vector<std::string> argv, const std::string& target) {
  argv.push_back((Scratch() / "card" / "DCIM" / "100TEST").string() + "/.");
  argv.push_back(target);
  return vmbbench::RunProgram(argv);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) g_cardFiles = std::max(1L, std::strtol(argv[1], nullptr, 10));
  if (argc > 2) g_folderFiles = std::max(0L, std::strtol(argv[2], nullptr, 10));
  const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
  if (g_cardFiles > 9999 || g_folderFiles + g_cardFiles > 99999) {
    std::fprintf(stderr, "at most 9999 card files and 99999 in all\n");
    return 1;
  }
  if (!MakeFixtures()) {
    std::fprintf(stderr, "the fixtures cannot be made\n");
    return 1;
  }
  bool ok = true;
  const std::string ours = (Scratch() / "ours").string(), cp = (Scratch() / "cp").string(),
                    rsync = (Scratch() / "rsync").string();
  const std::vector<vmbbench::Contender> sides = {
      {"ours: TransferCardFolder", [&] { ok = Transfer(ours) && ok; }, false, [&] { FreshFolder("ours"); }},
      {"cp -r", [&] { ok = Copy({"cp", "-r"}, cp) && ok; }, true, [&] { FreshFolder("cp"); }},
      {"rsync -r", [&] { ok = Copy({"rsync", "-r"}, rsync) && ok; }, true, [&] { FreshFolder("rsync"); }}};
  vmbbench::PrintHeading(std::to_string(g_cardFiles) + " card pictures into a folder of " +
                             std::to_string(g_folderFiles) + ", renumbered",
                         rounds);
  const auto times = vmbbench::RunInTurn(rounds, sides);
  if (!ok) std::printf("  a round failed: the figures do not count\n");
  vmbbench::PrintRounds(sides, times);
  std::printf("  (target: our time / rsync's time at most 1.5)\n");
  std::error_code ec;
  fs::remove_all(Scratch(), ec);
  return ok ? 0 : 1;
}
