// Arbitrary bytes as a VTS IFO file, as a manager file, and as a playback time
// and a date field.

#include <cstddef>
#include <cstdint>

#include "kdvdrec/nav/ManagerFile.h"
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
  {
    CMemoryByteStream manager(data, size);
    RmFileRead read;
    if (SUCCEEDED(ReadManagerFile(&manager, &read)))
      for (int r = 0; r < read.recordCount; ++r) read.FindMark(r, 1);
  }
  if (size >= 4) PlaybackTimeToFrames(data);
  if (size >= 9) DecodeRmDate(data);
  return 0;
}
