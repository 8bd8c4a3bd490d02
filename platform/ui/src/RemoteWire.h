#pragma once
// The wire format of messages between processes: one request, one reply per
// connection, all numbers little-endian, every length checked.
//
// Request (40 bytes + payload):
//   u32 magic "VMBM", u16 version 1, u16 kind, u32 message, u64 wParam,
//   i64 lParam, u64 data number (WM_COPYDATA), u32 payload length, payload.
// Reply (16 bytes): u32 magic "VMBR", u32 status (0 done, 1 refused),
//   i64 result.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace platform::ui::detail {

enum class RemoteKind : uint16_t {
  Post = 1,
  Send = 2,
  CopyData = 3,
  BringToFront = 4,
  IsVisible = 5,
  Ping = 6,
};

constexpr uint32_t kRequestMagic = 0x4D424D56;  // "VMBM"
constexpr uint32_t kReplyMagic = 0x52424D56;    // "VMBR"
constexpr size_t kRequestHeaderSize = 40;
constexpr size_t kReplySize = 16;
constexpr uint32_t kMaxPayload = 1u << 20;  // a command line or a small block

struct RemoteRequest {
  RemoteKind kind = RemoteKind::Ping;
  uint32_t message = 0;
  uint64_t wParam = 0;
  int64_t lParam = 0;
  uint64_t dataNumber = 0;
  std::vector<uint8_t> payload;
};

struct RemoteReply {
  uint32_t status = 0;
  int64_t result = 0;
};

std::vector<uint8_t> EncodeRequest(const RemoteRequest& request);
// Reads the fixed header; `payloadLength` tells how many bytes follow.
bool DecodeRequestHeader(std::span<const uint8_t> header, RemoteRequest& request,
                         uint32_t& payloadLength, std::string* error);
// Reads one whole request (header and payload) from the start of `bytes`;
// `used` tells how many bytes it took. False when the request is damaged or
// not all there.
bool DecodeRequest(std::span<const uint8_t> bytes, RemoteRequest& request, size_t& used,
                   std::string* error);
std::vector<uint8_t> EncodeReply(const RemoteReply& reply);
bool DecodeReply(std::span<const uint8_t> bytes, RemoteReply& reply, std::string* error);

}  // namespace platform::ui::detail
