// How a title or menu joins the stream attributes of a title set.
#include <gtest/gtest.h>

#include "kdvdrec/recorder/StreamAttrSet.h"

using namespace kdvdrec;

namespace {

// Builds a defined offer that carries video alone, so each test adds just the streams it is about.
// All of these share standard 1 unless a case asks for another.
StreamAttrSet Video(std::uint8_t v0, std::uint8_t v1, std::int16_t standard = 1) {
  StreamAttrSet s;
  s.defined = true;
  s.video = true;
  s.video0 = v0;
  s.video1 = v1;
  s.standard = standard;
  return s;
}

// The second attribute byte is the same for every stream, so two of them can differ only in attr0,
// language and the requested number. -1 asks for no particular number.
AttrAudioSlot Audio(std::uint8_t attr0, std::uint16_t language, std::int32_t number = -1) {
  AttrAudioSlot a;
  a.attr0 = attr0;
  a.attr1 = 0x01;
  a.language = language;
  a.used = true;
  a.streamNumber = number;
  return a;
}

}  // namespace

TEST(StreamAttrOffer, VideoRulesDecideWhoJoins) {
  struct Case {
    const char* what;
    StreamAttrSet offered;
    bool accepted;
  };
  const StreamAttrSet base = Video(0x50, 0x00);
  StreamAttrSet otherGroup = Video(0x50, 0x00);
  otherGroup.group = 3;
  const Case cases[] = {
      {"same video", Video(0x50, 0x00), true},
      {"other first byte (16:9)", Video(0x5C, 0x00), false},
      {"other resolution bits", Video(0x50, 0x08), false},
      {"other standard", Video(0x50, 0x00, 0), false},
      {"other group", otherGroup, false},
      {"only the free bits differ", Video(0x50, 0x81), true},
      {"undefined offer", StreamAttrSet{}, true},
  };
  for (const Case& c : cases) {
    // Both arguments are copied afresh for each case: the call may write to the set and to the
    // offer, and one case must not colour the next.
    StreamAttrSet set = base;
    StreamAttrSet offered = c.offered;
    EXPECT_EQ(OfferStreamAttrs(set, offered), c.accepted) << c.what;
  }
}

TEST(StreamAttrOffer, SecondVideoByteMergesItsFreeBits) {
  StreamAttrSet set = Video(0x50, 0x05);
  StreamAttrSet offered = Video(0x50, 0xC0);
  ASSERT_TRUE(OfferStreamAttrs(set, offered));
  // Gains 0x80 and 0x40, loses 0x04 and 0x01 that the newcomer lacks.
  EXPECT_EQ(set.video1, 0xC0);
}

TEST(StreamAttrOffer, FirstOfferDefinesTheSetAndNumbersItsStreams) {
  StreamAttrSet set;
  StreamAttrSet offered = Video(0x50, 0x00);
  offered.audio[0] = Audio(0x00, 0x656E);        // any number
  offered.audio[1] = Audio(0x40, 0x6465, 2);     // asks for 2
  offered.audioCount = 2;
  ASSERT_TRUE(OfferStreamAttrs(set, offered));
  EXPECT_TRUE(set.defined);
  // The count is the highest used slot plus one, not the number of streams: slots 0 and 2 are
  // used, which gives 3 and leaves slot 1 as a hole.
  EXPECT_EQ(set.audioCount, 3);
  EXPECT_EQ(offered.audio[1].assigned, 2);
  EXPECT_EQ(offered.audio[0].assigned, 0);
  EXPECT_EQ(set.audio[2].language, 0x6465);
  EXPECT_FALSE(set.audio[1].used);

  // A second title with the same English stream shares slot 0; a French one
  // takes the lowest free slot.
  StreamAttrSet second = Video(0x50, 0x00);
  second.audio[0] = Audio(0x00, 0x6672);
  second.audio[1] = Audio(0x00, 0x656E);
  ASSERT_TRUE(OfferStreamAttrs(set, second));
  EXPECT_EQ(second.audio[1].assigned, 0);
  // The French stream fills the hole at slot 1, so the count stays 3 although the set now holds
  // three languages.
  EXPECT_EQ(second.audio[0].assigned, 1);
  EXPECT_EQ(set.audioCount, 3);
}

TEST(StreamAttrOffer, RefusedOfferLeavesSetAndOfferAsTheyWere) {
  StreamAttrSet set = Video(0x50, 0x00);
  set.audio[0] = Audio(0x00, 0x656E);
  set.audioCount = 1;
  // A copy to compare with at the end, after three refused offers in a row against the same set.
  const StreamAttrSet before = set;

  StreamAttrSet twice = Video(0x50, 0x00);
  twice.audio[0] = Audio(0x00, 0x6672, 1);
  twice.audio[1] = Audio(0x00, 0x6465, 1);  // the same number asked twice
  EXPECT_FALSE(OfferStreamAttrs(set, twice));
  EXPECT_EQ(twice.audio[0].assigned, -1);

  StreamAttrSet clash = Video(0x50, 0x00);
  clash.audio[0] = Audio(0x40, 0x656E, 0);  // slot 0 holds other attributes
  EXPECT_FALSE(OfferStreamAttrs(set, clash));

  StreamAttrSet full = Video(0x50, 0x00);
  // Languages 0x6100 upwards all differ from 0x656E in slot 0, so no offered stream can share that
  // slot and each would need a free one.
  for (int i = 0; i < kAudioSlots; ++i) full.audio[i] = Audio(0x80, static_cast<std::uint16_t>(0x6100 + i));
  EXPECT_FALSE(OfferStreamAttrs(set, full));  // slot 0 is taken by another language: eight do not fit

  for (int i = 0; i < kAudioSlots; ++i) {
    EXPECT_EQ(set.audio[i].used, before.audio[i].used);
    EXPECT_EQ(set.audio[i].language, before.audio[i].language);
  }
  EXPECT_EQ(set.audioCount, before.audioCount);
}

TEST(StreamAttrOffer, SubpicturesFillThirtyTwoSlots) {
  StreamAttrSet set = Video(0x50, 0x00);
  StreamAttrSet offered = Video(0x50, 0x00);
  for (int i = 0; i < kSubpictureSlots; ++i) {
    offered.subpicture[i].used = true;
    // Each slot gets its own language, since equal streams could share a slot and leave room.
    offered.subpicture[i].language = static_cast<std::uint16_t>(0x6100 + i);
  }
  ASSERT_TRUE(OfferStreamAttrs(set, offered));
  EXPECT_EQ(set.subpictureCount, 32);
  StreamAttrSet one_more = Video(0x50, 0x00);
  one_more.subpicture[0].used = true;
  // 0x7A7A matches none of 0x6100 to 0x611F, so the extra stream can neither share a slot nor find
  // a free one.
  one_more.subpicture[0].language = 0x7A7A;
  EXPECT_FALSE(OfferStreamAttrs(set, one_more));
}
