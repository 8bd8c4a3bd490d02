// Arbitrary bytes as a VTS IFO file, and as a playback time.

#include <cstddef>
#include <cstdint>

#include "kdvdrec/nav/PlaybackTime.h"
#include "kdvdrec/nav/VtsiReader.h"

using namespace kdvdrec;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CMemoryByteStream stream(data, size);
  VtsiInfo info;
  if (SUCCEEDED(ReadVtsi(&stream, 1, &info)) && !info.vobus.empty()) {
    FindVobuIndex(info.vobus, info.vobus.front() + 1);
    CountVobus(info.vobus, info.vobus.front(), info.vobus.back());
  }
  if (size >= 4) PlaybackTimeToFrames(data);
  return 0;
}
