// Sound reading of the driver: readers handed out as opaque handles and
// checked against the readers alive before every use.

#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <set>
#include <vector>

#include "AudioReader.h"
#include "DriverErrors.h"
#include "DriverState.h"
#include "k32Comm/ErrorRecord.h"
#include "mpegcore/MpegInfo.h"
#include "kvmpeg2/kvMPEG2.h"
#include "platform/Export.h"

namespace kvmpeg2 {
namespace {

// Opens a source's sound, hands out blocks of 16-bit samples and closes it again, behind a handle
// that callers cannot look into. Begin enters each new reader in a shared set, Read serves only
// handles found there, and End takes the handle out before deleting it. One lock covers the set
// and is held through a whole read, so reads on different handles run one at a time and End cannot
// delete a reader in use. The samples stay in the reader's own buffer, so a caller must use or
// copy them before its next read or End on that handle.
constexpr DWORD kAudioReaderTag = 400;

struct READAY {
  DWORD tag = kAudioReaderTag;
  VIOFILEINFO info{};
  std::unique_ptr<CAudioReader> sound;
  std::vector<std::int16_t> buffer;
  // Switch DebugReadAudio: what every read hands out, appended.
  std::FILE* dump = nullptr;
  ~READAY() {
    if (dump) std::fclose(dump);
  }
};

std::FILE* OpenDump() {
  const std::string path = DebugFilePath("ReadA%d.raw");
  return path.empty() ? nullptr : std::fopen(path.c_str(), "wb");
}

struct SoundReaders {
  std::mutex lock;
  std::set<READAY*> alive;
};

SoundReaders& AliveSound() {
  static SoundReaders readers;
  return readers;
}

}  // namespace
}  // namespace kvmpeg2

using namespace kvmpeg2;

extern "C" {

VMB_EXPORT void* VIODRIVER_ReadAudioBegin(const char* name, void*, void*) {
  if (!name) return nullptr;
  auto reader = std::make_unique<READAY>();
  // A file without a positive sample rate has no sound to read and gets no handle.
  if (!VIODRIVER_GetFileInfo(name, &reader->info) || reader->info.audioRate <= 0) return nullptr;
  const ReaderChoices choices = ChooseReaders(CurrentSwitches());
  reader->sound = CAudioReader::Open(name, choices.soundFromPicture, choices.audioSeekEveryRead);
  if (!reader->sound) {
    c32SetDLLErrInfo(name, kErrOpenFile, kModuleNumber, kTextReadAudio, 0, 1);
    return nullptr;
  }
  if (choices.dumpReadAudio) reader->dump = OpenDump();
  SoundReaders& r = AliveSound();
  std::lock_guard guard(r.lock);
  // The set holds bare pointers, so ownership leaves the unique_ptr here and
  // VIODRIVER_ReadAudioEnd has to delete the reader.
  return *r.alive.insert(reader.release()).first;
}

VMB_EXPORT BOOL VIODRIVER_ReadAudio(void* handle, DWORD first, DWORD count,
                                                               void** buffer, DWORD) {
  if (!buffer) return FALSE;
  SoundReaders& r = AliveSound();
  std::lock_guard guard(r.lock);
  auto* reader = static_cast<READAY*>(handle);
  // The set is searched before the tag is read, because a stale handle must not be dereferenced.
  if (!r.alive.contains(reader) || reader->tag != kAudioReaderTag) return FALSE;
  const std::size_t samples = static_cast<std::size_t>(count) * static_cast<std::size_t>(reader->sound->Channels());
  // The block starts as silence, so samples that the read does not fill stay zero.
  reader->buffer.assign(samples, 0);
  CAudioReader& sound = *reader->sound;
  const auto source = [&sound](std::int64_t at, std::int64_t n, std::span<std::int16_t> out, std::int64_t& got) {
    return sound.Read(at, n, out, got);
  };
  if (!ReadSoundBlock(source, first, count, sound.Channels(), sound.Rate(), reader->info.sampleCount,
                      reader->buffer)) {
    c32SetDLLErrInfo(nullptr, kErrReadAudio, kModuleNumber, kTextReadAudio, 0, 1);
    return FALSE;
  }
  if (reader->dump)
    std::fwrite(reader->buffer.data(), sizeof(std::int16_t), reader->buffer.size(), reader->dump);
  *buffer = reader->buffer.data();
  return TRUE;
}

VMB_EXPORT void VIODRIVER_ReadAudioEnd(void* handle) {
  SoundReaders& r = AliveSound();
  std::lock_guard guard(r.lock);
  auto* reader = static_cast<READAY*>(handle);
  // Erasing first makes a null, unknown or already closed handle a call without effect.
  if (r.alive.erase(reader)) delete reader;
}
}
