// A stand-in MPEG driver with the driver's reader exports. It records every
// call, and its frames and samples carry their own position, so a test sees
// what reached the driver and that what came back is the driver's.
//
// Its file information: 64 x 48 pictures, 10 frames at 25 a second, stereo
// sound at 48,000 Hz, 4,800 samples. Frame 7 cannot be read. Pixel bytes
// hold the frame number; sample i of a read holds (first + i) & 0x7FFF in
// both channels.

#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Export.h"
#include "platform/ui/Dib.h"

namespace {

constexpr int kWidth = 64, kHeight = 48, kFrames = 10, kUnreadableFrame = 7;
constexpr int kRate = 48000, kChannels = 2, kSamples = 4800;

struct Reader {
  int id = 0;
  std::vector<std::uint8_t> dib;
  std::vector<std::int16_t> sound;
};

std::mutex g_lock;
std::string g_calls;
int g_lastId = 0;
std::map<void*, Reader*> g_readers;

void Record(const std::string& line) { g_calls += line + "\n"; }

// The reader of a handle, or null (recorded) for one this driver did not
// hand out or that has ended.
Reader* Known(void* handle, const char* call) {
  auto it = g_readers.find(handle);
  if (it != g_readers.end()) return it->second;
  Record(std::string(call) + " unknown handle");
  return nullptr;
}

void* Begin(const char* kind) {
  auto* r = new Reader;
  r->id = ++g_lastId;
  g_readers[r] = r;
  Record(std::string(kind) + " " + std::to_string(r->id));
  return r;
}

void End(void* handle, const char* call) {
  if (Reader* r = Known(handle, call)) {
    Record(std::string(call) + " " + std::to_string(r->id));
    g_readers.erase(handle);
    delete r;
  }
}

}  // namespace

extern "C" VMB_EXPORT const char* STANDIN_Calls() {
  std::lock_guard guard(g_lock);
  static std::string copy;
  copy = g_calls;
  return copy.c_str();
}

extern "C" VMB_EXPORT int VIODRIVER_Init() {
  std::lock_guard guard(g_lock);
  Record("Init");
  return 1;
}

extern "C" VMB_EXPORT int VIODRIVER_UnInit() {
  std::lock_guard guard(g_lock);
  Record("UnInit");
  return 1;
}

extern "C" VMB_EXPORT int VIODRIVER_GetFileInfo(const char* name, void* record) {
  if (!name || !record) return 0;
  std::int32_t fields[22] = {};
  std::memcpy(fields, record, sizeof fields);
  fields[0] = 25000;
  fields[1] = kWidth;
  fields[2] = kHeight;
  fields[4] = kRate;
  fields[5] = kChannels;
  fields[9] = kFrames;
  fields[10] = kSamples;
  std::memcpy(record, fields, sizeof fields);
  return 1;
}

extern "C" VMB_EXPORT void* VIODRIVER_ReadVideoBegin(const char*, void*, std::uint32_t) {
  std::lock_guard guard(g_lock);
  return Begin("ReadVideoBegin");
}

extern "C" VMB_EXPORT int VIODRIVER_ReadVideo(void* handle, int frame, BITMAPINFOHEADER** dib, void*) {
  std::lock_guard guard(g_lock);
  Reader* r = Known(handle, "ReadVideo");
  if (!r) return 0;
  Record("ReadVideo " + std::to_string(r->id) + " " + std::to_string(frame));
  if (frame == kUnreadableFrame) return 0;
  const int stride = (kWidth * 3 + 3) & ~3;
  r->dib.assign(40 + static_cast<std::size_t>(stride) * kHeight, static_cast<std::uint8_t>(frame));
  const std::int32_t header[10] = {40, kWidth, kHeight, 1 | (24 << 16), 0, stride * kHeight, 0, 0, 0, 0};
  std::memcpy(r->dib.data(), header, sizeof header);
  *dib = reinterpret_cast<BITMAPINFOHEADER*>(r->dib.data());
  return 1;
}

extern "C" VMB_EXPORT void VIODRIVER_ReadVideoEnd(void* handle) {
  std::lock_guard guard(g_lock);
  End(handle, "ReadVideoEnd");
}

extern "C" VMB_EXPORT void* VIODRIVER_ReadAudioBegin(const char*, void*, void*) {
  std::lock_guard guard(g_lock);
  return Begin("ReadAudioBegin");
}

extern "C" VMB_EXPORT int VIODRIVER_ReadAudio(void* handle, std::uint32_t first, std::uint32_t count, void** buffer,
                                              std::uint32_t) {
  std::lock_guard guard(g_lock);
  Reader* r = Known(handle, "ReadAudio");
  if (!r) return 0;
  Record("ReadAudio " + std::to_string(r->id) + " " + std::to_string(first) + " " + std::to_string(count));
  r->sound.resize(static_cast<std::size_t>(count) * kChannels);
  for (std::uint32_t i = 0; i < count; ++i)
    r->sound[i * kChannels] = r->sound[i * kChannels + 1] = static_cast<std::int16_t>((first + i) & 0x7FFF);
  *buffer = r->sound.data();
  return 1;
}

extern "C" VMB_EXPORT void VIODRIVER_ReadAudioEnd(void* handle) {
  std::lock_guard guard(g_lock);
  End(handle, "ReadAudioEnd");
}
