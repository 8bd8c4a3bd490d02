/*
 * Checks the pool that hands out arrays of fixed-size records already filled with their default
 * bytes. A table of allocator member pointers drives one comparison, in which the records are
 * turned into hex text and matched against the expected layout. A second test covers empty
 * requests, the block counts, the release of all blocks and the pool's COM behaviour, where the
 * reference count does not control its lifetime.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "discplan/RecordPool.h"

namespace discplan {
namespace {

std::string Hex(const BYTE* p, size_t n) {
  std::string text;
  char b[4];
  for (size_t i = 0; i < n; ++i) {
    std::snprintf(b, sizeof b, "%02X", p[i]);
    text += b;
  }
  return text;
}

// The bytes of one record of each kind with defaults (every other byte 0).
TEST(RecordPool, RecordsComeWithTheirDefaultBytes) {
  KXRecordPool pool;
  const std::string ff6 = "FFFFFFFFFFFF";
  struct Case {
    const char* kind;
    BYTE* (KXRecordPool::*alloc)(LONG);
    size_t size;
    std::string expected;
  } cases[] = {
      {"8", &KXRecordPool::AllocRecords8, 8, ff6 + "0000"},
      {"8 zero", &KXRecordPool::AllocRecords8Zero, 8, std::string(16, '0')},
      {"44", &KXRecordPool::AllocRecords44, 44,
       "00000000" + ff6 + "0000" + ff6 + "0000" + ff6 + std::string(36, '0')},
      {"56", &KXRecordPool::AllocRecords56, 56,
       std::string(16, '0') + ff6 + "0000" + ff6 + "0000" + ff6 + std::string(52, '0')},
      {"92", &KXRecordPool::AllocRecords92, 92,
       ff6 + std::string(20, '0') + ff6 + "0000" + ff6 + "0000" + ff6 + "0000" + ff6 + "0000" + ff6 + "0000" +
           std::string(8, '0') + "FF010001" + std::string(56, '0')},
      {"96", &KXRecordPool::AllocRecords96, 96, std::string(192, '0')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    // This guards the table itself: two digits a byte means that a 44-byte record needs 88
    // characters.
    ASSERT_EQ(c.expected.size(), c.size * 2);
    BYTE* two = (pool.*c.alloc)(2);
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(Hex(two, c.size), c.expected);
    // The second record is compared too, since the defaults must be written into each record of an
    // array and not just the first.
    EXPECT_EQ(Hex(two + c.size, c.size), c.expected);
  }
  BYTE* r92 = pool.AllocRecords92(1);
  // In the table 12 + 20 + 5 * 16 + 8 = 120 digits come before this group, which puts it at byte
  // 60.
  EXPECT_EQ(Hex(r92 + 60, 4), "FF010001");
}

TEST(RecordPool, EmptyRequestsGiveNothingAndReleaseFreesAll) {
  KXRecordPool pool;
  for (LONG bad : {0L, -1L}) {
    EXPECT_EQ(pool.AllocRecords8(bad), nullptr);
    EXPECT_EQ(pool.AllocBytes(bad), nullptr);
  }
  EXPECT_EQ(pool.BlockCount(6), 0u);
  ASSERT_NE(pool.AllocBytes(5), nullptr);
  ASSERT_NE(pool.AllocBytesB(5), nullptr);
  ASSERT_NE(pool.AllocRecords32D(3), nullptr);
  // Blocks are counted by request, not by record: three records asked for together make one block.
  EXPECT_EQ(pool.BlockCount(3), 1u);
  EXPECT_EQ(pool.BlockCount(12), 1u);
  EXPECT_EQ(pool.BlockCount(16), 1u);
  pool.ReleaseAll();
  EXPECT_EQ(pool.BlockCount(3) + pool.BlockCount(12) + pool.BlockCount(16), 0u);

  // The pool answers its own id without counting, and its count frees nothing.
  void* p = nullptr;
  ASSERT_EQ(pool.QueryInterface(IID_IKXRecordPool, &p), S_OK);
  EXPECT_EQ(p, static_cast<IKXRecordPool*>(&pool));
  // A first AddRef that returns 1 shows that QueryInterface added no reference.
  EXPECT_EQ(pool.AddRef(), 1u);
  EXPECT_EQ(pool.Release(), 0u);
  EXPECT_EQ(&TheRecordPool(), &TheRecordPool());
}

}  // namespace
}  // namespace discplan
