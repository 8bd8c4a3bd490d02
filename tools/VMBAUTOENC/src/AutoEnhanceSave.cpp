/*
 * Picks a free name for an enhanced picture, writes the picture into a temporary file beside its
 * target, then renames that file over the target or removes it. A WriteJob carries the state
 * between the steps: WriteResult fills in its temp path, and CommitResult and DiscardResult act on
 * that path, so the write has to come first. An empty temp means there is nothing to commit or
 * remove.
 */
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "VMBAUTOENC/AutoEnhancerCore.h"
#include "VmbExif/VmbExif.h"
#include "k32File/k32File.h"
#include "exifcarry/ExifCarry.h"
#include "platform/AtomicFile.h"
#include "platform/TemporaryName.h"
#include "vmbBuf/vmbBuf.h"

namespace autoenc {

namespace {

// Looks at the link itself, so a dangling symbolic link also counts as a taken name.
bool Exists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

// `text` cut to at most `bytes` bytes without splitting a UTF-8 character.
std::string CutUtf8(const std::string& text, size_t bytes) {
  if (text.size() <= bytes) return text;
  // Steps back over continuation bytes: with a two-byte character at offsets 4 and 5, a cut at 5
  // moves to 4 and drops it whole.
  size_t n = bytes;
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  return text.substr(0, n);
}

std::string FormatNumber(const std::string& pattern, int n) {
  std::string out;
  const size_t at = pattern.find("%d");
  if (at == std::string::npos) return pattern + std::to_string(n);
  return pattern.substr(0, at) + std::to_string(n) + pattern.substr(at + 2);
}

int Continue(int percent, void* data) {
  auto* job = static_cast<WriteJob*>(data);
  return !job->progress || job->progress(percent, 100) ? 1 : 0;
}

}  // namespace

std::string ExtensionOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  const size_t dot = path.rfind('.');
  // A dot that opens the name starts no extension: "/a/.rc" gives "", "/a/b.tar.gz" gives "gz".
  if (dot == std::string::npos || dot <= nameStart) return {};
  return path.substr(dot + 1);
}

std::string NewNameBeside(const std::string& path, const std::string& suffix, const std::string& numbered) {
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  const std::string name = path.substr(folder.size());
  const std::string extension = ExtensionOf(path);
  const std::string tail = extension.empty() ? std::string() : "." + extension;
  const std::string stem = name.substr(0, name.size() - tail.size());
  for (int n = 1; n < 100000; ++n) {
    const std::string added = n == 1 ? suffix : FormatNumber(numbered, n);
    const size_t fixed = folder.size() + added.size() + tail.size();
    // At least one byte of the stem must remain beside the folder, suffix and extension.
    if (fixed >= kLongestPath) return {};
    const std::string part = CutUtf8(stem, kLongestPath - fixed);
    if (part.empty()) return {};
    const std::string candidate = folder + part + added + tail;
    if (!Exists(candidate)) return candidate;
  }
  return {};
}

std::string SaveFilter(const std::string& pattern, const std::string& extension) {
  std::string out;
  size_t from = 0;
  for (size_t at; (at = pattern.find("%s", from)) != std::string::npos; from = at + 2)
    out += pattern.substr(from, at - from) + extension;
  out += pattern.substr(from);
  // The zeros stay inside the string, so its size, not strlen, tells its length.
  for (char& c : out)
    if (c == '|') c = '\0';
  return out;
}

int WriteResult(WriteJob& job) {
  job.temp = platform::TemporaryPathBeside(job.target);
  int result;
  if (job.formatId == KF_FORMAT_JPG) {
    KFJPEGOPTIONS options{};
    kfFileGetJpegOptionsFor(job.source.empty() ? nullptr : job.source.c_str(), &options);
    options.bJfif = 0;
    result = kfFileWriteBufferJpeg(job.temp.c_str(), job.formatId, job.picture, job.palette, job.imageType,
                                   job.xResolution, job.yResolution, &options, &Continue, &job);
  } else {
    result = gfnWriteBufferToFile1(job.temp.c_str(), job.formatId, job.picture, job.palette, job.imageType,
                                   job.xResolution, job.yResolution, nullptr, &Continue, &job, job.alpha ? 1 : 0,
                                   job.alpha, 0);
  }
  // This also clears job.temp, so a CommitResult after a failed write answers false.
  if (result != KF_OK) DiscardResult(job);
  return result;
}

bool CommitResult(const WriteJob& job, const std::string& exifSegment) {
  if (job.temp.empty()) return false;
  // Done before the rename, so the target changes once, with its metadata already in place.
  metadata::CarryMetadata(job.temp, exifSegment);
  std::error_code ec;
  if (!platform::RenameKeepingMode(job.temp, job.target, ec)) {
    std::remove(job.temp.c_str());
    return false;
  }
  return true;
}

void DiscardResult(WriteJob& job) {
  if (!job.temp.empty()) std::remove(job.temp.c_str());
  job.temp.clear();
}

}  // namespace autoenc
