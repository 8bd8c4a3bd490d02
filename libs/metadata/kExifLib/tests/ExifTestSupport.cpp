/*
 * Runs command-line tools and turns their output into strings and maps, so that tests can check
 * the library against independent readers. RunTool is the base of the exiftool helpers, which add
 * the arguments and the parsing; a tool that cannot be started gives empty output. The other
 * helpers split a JPEG into segments, make small test files, and copy or damage camera pictures
 * while leaving the sources as they are.
 */
#include "ExifTestSupport.h"

#include <algorithm>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "testing/TestEnvironment.h"
#include "testing/TestPictures.h"

extern char** environ;

namespace exiftest {

std::string RunTool(const std::vector<std::string>& argv, int* status) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  // Only standard output goes into the pipe; error messages still go where the test's own do.
  posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
  posix_spawn_file_actions_addclose(&fa, fds[0]);
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid;
  // The program is looked up in PATH and started without a shell, so spaces and signs such as "<"
  // in an argument arrive unchanged.
  int rc = posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  // The parent has to close its copy of the write end, or the read loop would never see the end of
  // the output.
  close(fds[1]);
  std::string out;
  char buf[4096];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  int st = -1;
  // Waiting comes after reading: a tool with more output than the pipe holds would otherwise block
  // while the parent waits for it.
  if (rc == 0) waitpid(pid, &st, 0);
  // -1 stands for a tool that did not start or was ended by a signal.
  if (status) *status = (rc == 0 && WIFEXITED(st)) ? WEXITSTATUS(st) : -1;
  return out;
}

std::string ExifTool(const std::filesystem::path& file, const std::string& tag) {
  std::string out = RunTool({"exiftool", "-s3", "-" + tag, file.string()});
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

bool HaveExifTool() {
  // Starts at -1 because RunTool can return before it sets the status, when no pipe can be made.
  int status = -1;
  RunTool({"exiftool", "-ver"}, &status);
  return status == 0;
}

namespace {

std::map<std::string, std::string> ExifToolArgs(const std::vector<std::string>& argv) {
  std::map<std::string, std::string> tags;
  const std::string out = RunTool(argv);
  size_t pos = 0;
  while (pos < out.size()) {
    size_t end = out.find('\n', pos);
    if (end == std::string::npos) end = out.size();
    std::string line = out.substr(pos, end - pos);
    pos = end + 1;
    const size_t eq = line.find('=');
    // Lines not shaped like "-Group:Name=value" are dropped. The first "=" divides key from value,
    // so a value may contain more of them.
    if (line.size() < 2 || line[0] != '-' || eq == std::string::npos) continue;
    std::string key = line.substr(1, eq - 1);
    const std::string value = line.substr(eq + 1);
    std::string unique = key;
    // A repeated key is numbered instead of overwriting the first: Key, Key#2, Key#3. The numbers
    // follow the output order, so two files match only if their duplicates come in the same order.
    for (int n = 2; tags.count(unique); ++n) unique = key + "#" + std::to_string(n);
    tags[unique] = value;
  }
  return tags;
}

}  // namespace

std::map<std::string, std::string> ExifToolTags(const std::filesystem::path& file) {
  return ExifToolArgs({"exiftool", "-args", "-a", "-G0:1", "-n", file.string()});
}

std::map<std::string, std::string> ExifToolTagBytes(const std::filesystem::path& file) {
  // exiftool's JSON gives a tag a line of its own ("Group:Name": value,),
  // binary values as "base64:..." text.
  std::map<std::string, std::string> tags;
  const std::string out = RunTool({"exiftool", "-j", "-a", "-u", "-b", "-G0:1", "-n", file.string()});
  size_t pos = 0;
  while (pos < out.size()) {
    size_t end = out.find('\n', pos);
    if (end == std::string::npos) end = out.size();
    std::string line = out.substr(pos, end - pos);
    pos = end + 1;
    const size_t open = line.find('"');
    const size_t colon = line.find("\": ", open == std::string::npos ? 0 : open + 1);
    if (open == std::string::npos || colon == std::string::npos || line.find_first_not_of(' ') != open) continue;
    const std::string key = line.substr(open + 1, colon - open - 1);
    std::string value = line.substr(colon + 3);
    // The comma depends on whether another tag follows, not on the value, so it is removed before
    // comparing.
    if (!value.empty() && value.back() == ',') value.pop_back();
    // This is the file's path, which differs between a picture and its copy.
    if (key == "SourceFile") continue;
    std::string unique = key;
    for (int n = 2; tags.count(unique); ++n) unique = key + "#" + std::to_string(n);
    tags[unique] = value;
  }
  return tags;
}

std::filesystem::path CameraFile(const std::string& name) {
  return std::filesystem::path(VMB_CAMERA_EXIF_DIR) / name;
}

std::filesystem::path WholeCameraFile(const std::string& name) {
  return std::filesystem::path(VMB_CAMERA_METADATA_DIR) / name;
}

namespace {
std::vector<std::string> JpegNamesIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    if (e.path().extension() == ".jpg") names.push_back(e.path().filename().string());
  // Directory iteration has no set order; sorting gives the same list on each run.
  std::sort(names.begin(), names.end());
  return names;
}
}  // namespace

std::vector<std::string> CameraFileNames() { return JpegNamesIn(VMB_CAMERA_EXIF_DIR); }

std::vector<std::string> WholeCameraFileNames() { return JpegNamesIn(VMB_CAMERA_METADATA_DIR); }

std::filesystem::path CopyCameraFile(const std::string& name, const std::filesystem::path& dir) {
  const auto to = dir / name;
  std::filesystem::copy_file(CameraFile(name), to, std::filesystem::copy_options::overwrite_existing);
  // The copy takes over the source's permissions, and a read-only source would make a copy that
  // cannot be written.
  std::filesystem::permissions(to, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  return to;
}

std::filesystem::path CopyWithUnreadableExif(const std::string& name, const std::filesystem::path& to) {
  std::string bytes = vmbtest::ReadFile(CameraFile(name));
  const size_t tiff = bytes.find(std::string("Exif\0\0", 6));
  if (tiff == std::string::npos || bytes.compare(tiff + 6, 2, "II") != 0) return {};
  // The offset becomes 0xFFF0 = 65520. An IFD with one entry would reach to at least 65534, while
  // a segment has room for at most 65527 bytes of TIFF data, so it lies past the end. Four bytes
  // replace four, so the segment lengths stay right.
  bytes.replace(tiff + 6 + 4, 4, std::string("\xF0\xFF\0\0", 4));  // IFD0 offset (Intel order)
  vmbtest::WriteFile(to, bytes);
  return to;
}

std::vector<JpegSegment> Segments(const std::string& j) {
  std::vector<JpegSegment> out;
  size_t pos = 2;
  while (pos + 4 <= j.size() && static_cast<uint8_t>(j[pos]) == 0xFF) {
    uint8_t m = static_cast<uint8_t>(j[pos + 1]);
    size_t len = (static_cast<uint8_t>(j[pos + 2]) << 8) | static_cast<uint8_t>(j[pos + 3]);
    // The stored length counts its own two bytes: a length of 16 means 14 bytes of payload, and
    // the next marker is 18 bytes further on.
    out.push_back({m, j.substr(pos + 4, len - 2)});
    pos += 2 + len;
    if (m == 0xDA) break;
  }
  // The rest, from the first scan's data on, is added under marker 0. The min keeps substr from
  // throwing when the last segment claims more bytes than there are.
  out.push_back({0, j.substr(std::min(pos, j.size()))});
  return out;
}

std::string ImageData(const std::string& jpeg) {
  std::string out;
  for (auto& s : Segments(jpeg))
    if (s.marker < 0xE0 || s.marker > 0xEF) out += std::string(1, static_cast<char>(s.marker)) + s.payload;
  return out;
}

std::filesystem::path MakeJpeg(const std::filesystem::path& path, int w, int h, int seed) {
  return vmbtest::WritePicture(path, vmbtest::MakeGradient(w, h, 3, seed), vmbtest::PictureFormat::Jpeg);
}

std::string MakeRiff(size_t size) {
  std::string s(size, '\0');
  for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>((i * 7 + 3) & 0xFF);
  if (size >= 12) {
    std::memcpy(s.data(), "RIFF", 4);
    // The RIFF size leaves out the first 8 bytes: 100 bytes in all give 92. Below 12 bytes there
    // is no header, just the pattern.
    uint32_t riff = static_cast<uint32_t>(size - 8);
    std::memcpy(s.data() + 4, &riff, 4);
    std::memcpy(s.data() + 8, "WAVE", 4);
  }
  return s;
}

// Gives the number of maker note tags looked at, so that a caller can tell "all kept" from "none
// there". A lost or changed tag is reported without ending the loop; tags found only in after are
// not looked at.
int ExpectMakerNotesKept(const std::map<std::string, std::string>& before,
                         const std::map<std::string, std::string>& after) {
  int notes = 0;
  for (const auto& [key, value] : before) {
    if (key.rfind("MakerNotes:", 0) != 0) continue;
    ++notes;
    auto it = after.find(key);
    EXPECT_TRUE(it != after.end() && it->second == value)
        << key << " was " << value << ", now " << (it == after.end() ? "<gone>" : it->second);
  }
  return notes;
}

}  // namespace exiftest
