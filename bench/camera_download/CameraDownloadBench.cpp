// Downloads the pictures of a camera (libgphoto2's directory driver on a
// folder of generated JPEG files, DCIM/100TEST/IMG_nnnn.JPG) into an empty
// folder the way the transfer wizard does: the camera source, the camera
// type "WIA_" + its name, the download engine. Beside it, the gphoto2
// program fetches the same files with --get-all-files. The two run in turn
// round by round, each into a fresh folder. Prints the rates and ours over
// gphoto2's.
//
//   camera_download_bench [pictures (100)]
//
// The full run is 500.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "bench/BenchCommon.h"
#include "cardwiz/CardwizTexts.h"
#include "cardwiz/DownloadEngine.h"
#include "vfscamera/VfsCameraSource.h"

namespace fs = std::filesystem;

namespace {

long g_pictures = 100;

const fs::path& Scratch() {
  static const fs::path dir = vmbbench::MakeScratchFolder("bench-camera-download");
  return dir;
}

fs::path CameraFolder() { return Scratch() / "camera"; }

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

bool MakeFixtures() {
  const fs::path folder = CameraFolder() / "DCIM" / "100TEST";
  std::error_code ec;
  fs::create_directories(folder, ec);
  for (long n = 1; n <= g_pictures; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "IMG_%04ld.JPG", n);
    if (!WriteJpeg(folder / name, n)) return false;
  }
  return true;
}

std::string FreshFolder(const char* name) {
  const fs::path target = Scratch() / name;
  std::error_code ec;
  fs::remove_all(target, ec);
  fs::create_directories(target, ec);
  ::sync();
  return target.string();
}

long FilesIn(const std::string& folder) {
  long count = 0;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) ++count;
  return count;
}

vmbbench::Figure g_ours, g_gphoto;

bool OursRound(double& seconds) {
  const std::string target = FreshFolder("ours");
  const auto t0 = std::chrono::steady_clock::now();
  const long f0 = vmbbench::MinorFaults();
  CVfsCameraSource camera(MakeProgramCameraBackend());
  camera.SetFlushCopies(false);  // as the transfer library's own source
  std::string name;
  for (const std::string& n : cardwiz::RefreshWiaDeviceNames(camera))
    if (n.find("Directory") != std::string::npos) name = n;
  if (name.empty()) {
    std::fprintf(stderr, "the directory camera is not listed\n");
    return false;
  }
  cardwiz::TransferContext ctx;
  ctx.options.cameraType = "WIA_" + name;
  ctx.options.sourceFolderSelection = 0;
  ctx.options.destinationRule = 3;
  ctx.options.specifiedFolder = target;
  const std::time_t t = std::time(nullptr);
  std::tm now{};
  localtime_r(&t, &now);
  const bool ok = cardwiz::DownloadToDestination(ctx, {{}, &camera}, now);
  seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  if (!ok || FilesIn(target) != g_pictures) {
    std::fprintf(stderr, "download failed (%ld files): %s\n", FilesIn(target), cardwiz::GetLastErrorText().c_str());
    return false;
  }
  g_ours.Add(seconds, g_pictures, vmbbench::MinorFaults() - f0);
  return true;
}

bool GphotoRound(double& seconds) {
  const std::string target = FreshFolder("gphoto2");
  long faults = 0;
  const auto t0 = std::chrono::steady_clock::now();
  if (!vmbbench::RunProgram({"gphoto2", "--quiet", "--camera", "Directory Browse", "--port",
                             "disk:" + CameraFolder().string(), "--get-all-files", "--filename", target + "/%f.%C"},
                            &faults))
    return false;
  seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  g_gphoto.Add(seconds, g_pictures, faults);
  return FilesIn(target) == g_pictures;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) g_pictures = std::max(1L, std::min(9999L, std::strtol(argv[1], nullptr, 10)));
  if (!MakeFixtures()) {
    std::fprintf(stderr, "the fixtures cannot be made\n");
    return 1;
  }
  // The program's camera back-end adds the ports this names.
  ::setenv("VMB_CAMERA_PORTS", ("disk:" + CameraFolder().string()).c_str(), 1);
  double load[3] = {};
  if (::getloadavg(load, 3) == 3) std::printf("load average: %.2f %.2f %.2f\n", load[0], load[1], load[2]);
  bool ok = true;
  std::vector<double> versus;
  for (int r = 0; r < 5 && ok; ++r) {
    double ours = 0, gphoto = 0;
    // Who goes first changes round by round.
    if (r % 2 == 0) ok = OursRound(ours) && GphotoRound(gphoto);
    else ok = GphotoRound(gphoto) && OursRound(ours);
    if (ok && gphoto > 0) versus.push_back(ours / gphoto);
  }
  if (!ok) std::printf("a round failed\n");
  const std::string title = std::to_string(g_pictures) + " camera pictures into a new folder";
  vmbbench::PrintComparison(title, "file", "DownloadToDestination", g_ours, "gphoto2 --get-all-files", g_gphoto);
  if (!versus.empty())
    std::printf("  %-40s %9.2f (target <= 1.2)\n", "our time / gphoto2's, median of rounds", vmbbench::Median(versus));
  std::error_code ec;
  fs::remove_all(Scratch(), ec);
  return ok ? 0 : 1;
}
