/*
 * Checks the byte form of requests and replies in memory, with no socket or window. Values are
 * encoded, decoded and compared, then the bytes are cut or altered to see them refused. The header
 * decoder reports only the payload's length, while the whole-request decoder also takes the
 * payload and tells how many bytes it used.
 */
#include <gtest/gtest.h>

#include "RemoteWire.h"

using namespace platform::ui::detail;

TEST(RemoteWire, RequestRoundTripAndRefusals) {
  RemoteRequest r;
  r.kind = RemoteKind::CopyData;
  r.message = 0x4A;
  r.wParam = 0x1122334455667788ull;
  // A negative value shows that the sign survives the trip.
  r.lParam = -5;
  r.dataNumber = 7;
  r.payload = {'a', 'b', 0};
  auto bytes = EncodeRequest(r);
  ASSERT_EQ(bytes.size(), kRequestHeaderSize + 3);
  EXPECT_EQ(bytes[0], 'V');
  RemoteRequest back;
  uint32_t len = 0;
  ASSERT_TRUE(DecodeRequestHeader(bytes, back, len, nullptr));
  EXPECT_EQ(back.kind, RemoteKind::CopyData);
  EXPECT_EQ(back.wParam, r.wParam);
  EXPECT_EQ(back.lParam, -5);
  EXPECT_EQ(back.dataNumber, 7u);
  EXPECT_EQ(len, 3u);

  for (size_t n = 0; n < kRequestHeaderSize; ++n)
    EXPECT_FALSE(DecodeRequestHeader(std::span(bytes).first(n), back, len, nullptr));

  // Changes one byte in a fresh copy, so edits do not add up. An empty result means accepted, so
  // the checks below also require a refusal to give an error text.
  auto edit = [&](size_t at, uint8_t v) {
    auto b = bytes;
    b[at] = v;
    std::string error;
    bool ok = DecodeRequestHeader(b, back, len, &error);
    return ok ? std::string() : error;
  };
  EXPECT_NE(edit(0, 'X'), "");      // magic
  EXPECT_NE(edit(4, 2), "");        // version
  EXPECT_NE(edit(6, 0), "");        // kind 0
  EXPECT_NE(edit(6, 99), "");       // unknown kind
  // Byte 39 is the highest of the length, so 3 becomes 0x01000003, or 16,777,219.
  EXPECT_NE(edit(39, 0x01), "");    // 16 MiB payload
  EXPECT_NE(edit(6, 1), "");        // payload on a plain post
}

TEST(RemoteWire, WholeRequestFromBytes) {
  RemoteRequest r;
  r.kind = RemoteKind::CopyData;
  r.message = 0x4A;
  r.dataNumber = 3;
  r.payload = {'x', 'y', 'z', 0};
  auto bytes = EncodeRequest(r);
  const size_t whole = bytes.size();
  bytes.push_back(0xAB);  // whatever follows is not taken
  RemoteRequest back;
  size_t used = 0;
  std::string error;
  ASSERT_TRUE(DecodeRequest(bytes, back, used, &error)) << error;
  EXPECT_EQ(used, whole);
  EXPECT_EQ(back.payload, r.payload);
  EXPECT_EQ(back.dataNumber, 3u);
  EXPECT_EQ(EncodeRequest(back), std::vector<uint8_t>(bytes.begin(), bytes.end() - 1));
  // Any cut through the header or the payload is refused.
  for (size_t n = 0; n < whole; ++n) {
    EXPECT_FALSE(DecodeRequest(std::span(bytes).first(n), back, used, &error)) << n;
    // The successful decode above left `used` at the full size, so zero shows that a refusal
    // resets it.
    EXPECT_EQ(used, 0u);
  }
  // A request without payload is complete after its header.
  r = RemoteRequest{};
  // A default request is a Ping without payload.
  bytes = EncodeRequest(r);
  ASSERT_TRUE(DecodeRequest(bytes, back, used, &error)) << error;
  EXPECT_EQ(used, kRequestHeaderSize);
  EXPECT_EQ(back.kind, RemoteKind::Ping);
}

TEST(RemoteWire, Reply) {
  RemoteReply r{1, -42};
  auto b = EncodeReply(r);
  ASSERT_EQ(b.size(), kReplySize);
  RemoteReply back;
  ASSERT_TRUE(DecodeReply(b, back, nullptr));
  EXPECT_EQ(back.status, 1u);
  EXPECT_EQ(back.result, -42);
  // Flipping one bit of the first byte is enough to have the reply refused.
  b[0] ^= 1;
  EXPECT_FALSE(DecodeReply(b, back, nullptr));
  EXPECT_FALSE(DecodeReply(std::span(b).first(15), back, nullptr));
}
