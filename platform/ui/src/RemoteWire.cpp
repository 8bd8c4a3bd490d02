/*
 * Turns requests and replies into bytes and back, the same on both ends of a connection. The
 * encoders append fields in a fixed order and the decoders read them at matching offsets, so a
 * change to one side needs the same change to the other. Decoders check sizes before reading and
 * give false, with a text if the caller wants one, for anything that does not fit.
 */
#include "RemoteWire.h"

namespace platform::ui::detail {
namespace {

// Lowest byte first whatever the machine's own order: 300 in 4 bytes is 2C 01 00 00.
void Put(std::vector<uint8_t>& out, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Does not check the range; callers make sure that at + bytes lies within the data.
uint64_t Get(std::span<const uint8_t> in, size_t at, int bytes) {
  uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= static_cast<uint64_t>(in[at + i]) << (8 * i);
  return v;
}

bool Fail(std::string* error, const char* text) {
  if (error) *error = text;
  return false;
}

}  // namespace

std::vector<uint8_t> EncodeRequest(const RemoteRequest& r) {
  std::vector<uint8_t> out;
  out.reserve(kRequestHeaderSize + r.payload.size());
  Put(out, kRequestMagic, 4);
  Put(out, 1, 2);
  Put(out, static_cast<uint16_t>(r.kind), 2);
  Put(out, r.message, 4);
  Put(out, r.wParam, 8);
  Put(out, static_cast<uint64_t>(r.lParam), 8);
  Put(out, r.dataNumber, 8);
  Put(out, r.payload.size(), 4);
  out.insert(out.end(), r.payload.begin(), r.payload.end());
  return out;
}

bool DecodeRequestHeader(std::span<const uint8_t> h, RemoteRequest& r, uint32_t& payloadLength,
                         std::string* error) {
  if (h.size() < kRequestHeaderSize) return Fail(error, "short request");
  if (Get(h, 0, 4) != kRequestMagic) return Fail(error, "not a message request");
  if (Get(h, 4, 2) != 1) return Fail(error, "unknown request version");
  uint16_t kind = static_cast<uint16_t>(Get(h, 6, 2));
  // Tested as a number before the cast, so r.kind only ever receives a listed value. A new kind
  // after Ping needs this upper bound moved.
  if (kind < static_cast<uint16_t>(RemoteKind::Post) || kind > static_cast<uint16_t>(RemoteKind::Ping))
    return Fail(error, "unknown request kind");
  r.kind = static_cast<RemoteKind>(kind);
  r.message = static_cast<uint32_t>(Get(h, 8, 4));
  r.wParam = Get(h, 12, 8);
  r.lParam = static_cast<int64_t>(Get(h, 20, 8));
  r.dataNumber = Get(h, 28, 8);
  payloadLength = static_cast<uint32_t>(Get(h, 36, 4));
  // Checked before the caller sets aside memory for the payload. On this failure and the next the
  // fields above are already filled in, so `r` must not be used after false.
  if (payloadLength > kMaxPayload) return Fail(error, "request too large");
  if (payloadLength != 0 && r.kind != RemoteKind::CopyData)
    return Fail(error, "unexpected payload");
  return true;
}

bool DecodeRequest(std::span<const uint8_t> bytes, RemoteRequest& request, size_t& used,
                   std::string* error) {
  used = 0;
  uint32_t payloadLength = 0;
  if (!DecodeRequestHeader(bytes, request, payloadLength, error)) return false;
  // Cannot wrap below zero, because the header check has already made sure of 40 bytes. With a
  // payload of 5, `used` becomes 45; on failure it stays 0.
  if (bytes.size() - kRequestHeaderSize < payloadLength) return Fail(error, "short request payload");
  const auto payload = bytes.subspan(kRequestHeaderSize, payloadLength);
  request.payload.assign(payload.begin(), payload.end());
  used = kRequestHeaderSize + payloadLength;
  return true;
}

std::vector<uint8_t> EncodeReply(const RemoteReply& reply) {
  std::vector<uint8_t> out;
  Put(out, kReplyMagic, 4);
  Put(out, reply.status, 4);
  Put(out, static_cast<uint64_t>(reply.result), 8);
  return out;
}

// Takes exactly 16 bytes. A refusal still decodes as true; looking at the status is left to the
// caller, as RemoteCall does.
bool DecodeReply(std::span<const uint8_t> b, RemoteReply& reply, std::string* error) {
  if (b.size() != kReplySize) return Fail(error, "short reply");
  if (Get(b, 0, 4) != kReplyMagic) return Fail(error, "not a message reply");
  reply.status = static_cast<uint32_t>(Get(b, 4, 4));
  reply.result = static_cast<int64_t>(Get(b, 8, 8));
  return true;
}

}  // namespace platform::ui::detail
