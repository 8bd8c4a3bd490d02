// Feeds arbitrary bytes to the reader of message requests as they arrive on
// a published window's socket, and to the reader of replies. Whatever it
// accepts writes back to the very bytes it took.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "RemoteWire.h"

using namespace platform::ui::detail;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  RemoteRequest request;
  size_t used = 0;
  if (DecodeRequest(bytes, request, used, nullptr)) {
    if (used > size || request.payload.size() > kMaxPayload) std::abort();
    const auto again = EncodeRequest(request);
    if (again.size() != used || !std::equal(again.begin(), again.end(), data)) std::abort();
  }
  RemoteReply reply;
  if (DecodeReply(bytes, reply, nullptr)) {
    const auto again = EncodeReply(reply);
    if (again.size() != size || !std::equal(again.begin(), again.end(), data)) std::abort();
  }
  return 0;
}
