// The RAW conversion run.

#include "metadata/RawConvert.h"

#include <unistd.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>

#include "appcore/FileKinds.h"
#include "exifcarry/ExifCarry.h"
#include "files/PathUtils.h"
#include "k32Base/k32Palette.h"
#include "k32File/FormatInfo.h"
#include "k32File/k32File.h"
#include "k32RotateFujiFilm/RotateFujiFilm.h"
#include "platform/MessageBoxCodes.h"
#include "vmbBuf/vmbBuf.h"

namespace metadata {
namespace {

// Uses lstat, so a symbolic link whose target is gone still counts as a taken name.
bool Exists(const std::string& path) {
  struct stat st{};
  return ::lstat(path.c_str(), &st) == 0;
}

std::string FileName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

struct FormatInfo {
  std::string extension;
  WORD capability = 0;
  bool ok = false;
};

// Copies two fields out of the library's block by byte offset, so the block can be freed before
// returning. The fifth byte of name stays zero and ends a four-letter extension. ok stays false
// when there is no block or the extension is empty, and callers test it first.
FormatInfo InfoOf(int format) {
  FormatInfo f;
  HGLOBAL info = kfFileGetFormatInfo(format);
  if (!info) return f;
  const auto* bytes = static_cast<const BYTE*>(info);
  std::memcpy(&f.capability, bytes + 2, 2);
  char name[5] = {};
  std::memcpy(name, bytes + 28, 4);
  f.extension = name;
  f.ok = !f.extension.empty();
  kfFileFreeFormatInfo(info);
  return f;
}

void DefaultOptions(_RAW_OPTION& o) { appcore::GetRawFormatList().GetDefaultDecodeOptions(&o); }

}  // namespace

// Only the last dot and what follows it are dropped: "/in/a.b.raw" with folder "/out", prefix
// "s_", suffix "_x" and extension "TIF" gives "/out/s_a.b_x.TIF". An empty result means the format
// or path was unusable.
std::string CRawConvertCmd::BuildOutputName(const std::string& path, const std::string& folder, int format,
                                            const std::string& prefix, const std::string& suffix) {
  const FormatInfo f = InfoOf(format);
  if (!f.ok || path.empty()) return {};
  std::string name = FileName(path);
  const size_t dot = name.find_last_of('.');
  if (dot != std::string::npos) name.resize(dot);
  std::string out = folder;
  if (out.empty() || out.back() != '/') out += '/';
  return out + prefix + name + suffix + "." + f.extension;
}

// The order of the tests is the preference: 0x28 gives 24-bit colour although grey is possible
// too, and 0x0C gives the palette mode.
DWORD RawOutputColourMode(WORD capability) {
  if (capability & 0x20) return IMGTYPE_RGB24;
  if (capability & 0x04) return IMGTYPE_INDEX8;
  if (capability & 0x08) return IMGTYPE_GREY8;
  if (capability & 0x01) return IMGTYPE_BILEVEL;
  return IMGTYPE_RGB24;
}

// Must run while the picture is still 48-bit, because each corner is read as three WORDs. Sides
// may differ by one pixel: 4000 x 4001 is examined, 4000 x 4002 is not.
void RotateSuperCcdIfSquare(HBUF32* buffer) {
  if (!buffer || !*buffer) return;
  BUFINFO info{};
  if (!buf32GetInfo(*buffer, &info) || info.bitsPerPixel != 48 || std::abs(info.width - info.height) > 1) return;
  // A square picture is only a SuperCCD diamond when its first row's ends
  // are black; an ordinary square photo is left alone.
  WORD first[3] = {}, last[3] = {};
  buf32GetMem(*buffer, 0, 0, 1, 1, reinterpret_cast<BYTE*>(first));
  buf32GetMem(*buffer, info.width - 1, 0, 1, 1, reinterpret_cast<BYTE*>(last));
  for (int c = 0; c < 3; ++c)
    if (first[c] != 0 || last[c] != 0) return;
  RotateFujiFilm16(buffer);
}

// Returns the number of files written. A file that fails a check is noted in passedOver and the
// loop goes on; a cancel, a nonzero read status or an answer other than Yes ends the run, keeping
// what is already written.
int CRawConvertCmd::ConvertRawFile(CRawConvertHost& host) {
  if (m_options.format < 0) return 0;
  const FormatInfo out = InfoOf(m_options.format);
  if (!out.ok) return 0;
  const DWORD mode = RawOutputColourMode(out.capability);
  bool askTaken = true;
  _RAW_OPTION raw{};
  DefaultOptions(raw);
  int written = 0;
  // The files passed over, one line each: the name and why.
  std::string passedOver;
  const auto passOver = [&](const std::string& path, UINT reason) {
    passedOver += FileName(path) + ": " + host.Text(reason) + "\n";
  };
  for (const std::string& path : m_paths) {
    if (::access(path.c_str(), R_OK) != 0) {
      passOver(path, kTextRawNotReadable);
      continue;
    }
    HGLOBAL data = kfFileGetFileData(path.c_str(), nullptr);
    if (!data) {
      passOver(path, kTextRawNotReadable);
      continue;
    }
    // The id is copied out first because the next line frees the block it lives in.
    const int id = static_cast<int>(static_cast<const IMAGEFILEINFO*>(data)->dwFormatId);
    k32FileFreeFileData(data);
    if (!appcore::GetRawFormatList().IsRawFormatId(id)) {
      passOver(path, kTextRawNotRaw);
      continue;
    }

    std::string output =
        BuildOutputName(path, m_options.folder, m_options.format, m_options.prefix, m_options.suffix);
    if (output.empty()) continue;
    if (Exists(output)) {
      std::string fresh;
      if (!files::MakeUniqueFileName(output, fresh, TRUE, Exists) || fresh == output) {
        passOver(path, kTextRawNoFreeName);
        continue;
      }
      if (askTaken && host.Question(kAskRawNameTaken, {output, FileName(fresh)}) != IDYES) break;
      output = fresh;
    }
    // Options set for one file must not leak into the next, unless applyToAll was set in them;
    // then they stay and ReadRaw's third argument becomes false.
    if (!raw.applyToAll) DefaultOptions(raw);
    host.BeginFile(path, output);
    int status = 0;
    HBUF32 buffer = host.ReadRaw(path, raw, !raw.applyToAll && !m_options.useDefaultSettings, &status);
    if (buffer) RotateSuperCcdIfSquare(&buffer);
    // Tested before the null buffer, so a cancelled read does not bring up the unreadable-file
    // question.
    if (host.Cancelled()) {
      if (buffer) buf32Free(buffer);
      break;
    }
    if (!buffer) {
      if (status != 0) break;
      if (host.Question(kAskRawUnreadable, {path}) != IDYES) break;
      continue;
    }
    BUFINFO info{};
    buf32GetInfo(buffer, &info);
    const DWORD from = info.bitsPerPixel == 48 ? IMGTYPE_RGB48 : IMGTYPE_RGB24;
    HPALETTE palette = nullptr;
    // A 48-bit picture bound for a 24-bit format is converted here; when both modes agree the step
    // is skipped and palette stays null.
    if (from != mode && !gfnConvertDataType(&buffer, &palette, from, mode)) {
      buf32Free(buffer);
      passOver(path, kTextRawNoColourMode);
      continue;
    }
    const int rc = gfnWriteBufferToFile1(output.c_str(), m_options.format, buffer, palette, mode, 0, 0, nullptr,
                                         nullptr, nullptr, 0, nullptr, 0);
    // Buffer and palette are released before rc is examined, so the failure branch has nothing
    // left to free.
    buf32Free(buffer);
    if (palette) pal32Delete(palette);
    if (rc == 0 || rc == -1) {
      host.Message(kMsgRawNotWritten, output);
      continue;
    }
    // The camera's tags go with the picture, which the decoder turned the
    // way the camera was held.
    if (m_options.format == KF_FORMAT_JPG || m_options.format == KF_FORMAT_TIF)
      CarryMetadata(output, ReadMetadataSegments(path), true);
    ++written;
  }
  // Also reached after a break, so files passed over before the run stopped are still reported.
  if (!passedOver.empty()) host.Message(kMsgRawNotConverted, passedOver);
  return written;
}

// The one command is built on the first call and shared by all callers, so its paths and options
// persist between calls.
CRawConvertCmd& GetRawConvertCmd() {
  static CRawConvertCmd command;
  return command;
}

}  // namespace metadata
