// The walk over an ID3v2 tag's frames that the tag readers share, and the
// removal of the whole-tag unsynchronisation, on tags built byte by byte.
#include "tags/id3_frames.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/id3_bytes.h"

namespace {
using namespace id3;

struct Seen {
  std::vector<std::string> ids;
  std::vector<int64_t> offsets;
  std::vector<uint32_t> sizes;
};

// The frames the walk visits in body (a tag's bytes after its header), from
// offset 10 to the end of the bytes, up to and including stopAt.
Seen Walk(int version, const Bytes& body, const std::string& stopAt = "") {
  const Bytes tag = Header(uint8_t(version), 0, uint32_t(body.size())) + body;
  Seen seen;
  WalkId3Frames(version, kId3HeaderSize, int64_t(tag.size()), [&](int64_t at) { return tag.data() + at; },
                [&](const Id3Frame& frame) {
                  const std::string id(reinterpret_cast<const char*>(frame.header), size_t(Id3FrameIdLength(version)));
                  seen.ids.push_back(id);
                  seen.offsets.push_back(frame.offset);
                  seen.sizes.push_back(frame.size);
                  return id != stopAt;
                });
  return seen;
}

TEST(Id3Frames, EachVersionSteppedByItsOwnSizeField) {
  struct Case {
    int version;
    Bytes body;
    std::vector<std::string> ids;
    std::vector<int64_t> offsets;
    std::vector<uint32_t> sizes;
  };
  const Case cases[] = {
      {2, Frame(2, "TT2", Ansi("ab")) + Frame(2, "TYE", Ansi("1999")), {"TT2", "TYE"}, {10, 19}, {3, 5}},
      {3, Frame(3, "TIT2", Ansi("ab")) + Frame(3, "TYER", Ansi("1999")), {"TIT2", "TYER"}, {10, 23}, {3, 5}},
      // v2.4: 200 bytes of data take a synchsafe size (0x01 0x48); read as
      // plain big-endian it would be 0x148 = 328 and the next frame missed.
      {4, FrameV24("APIC", Fill(200, 7)) + FrameV24("TDRC", Ansi("2001")), {"APIC", "TDRC"}, {10, 220}, {200, 5}},
  };
  for (const Case& c : cases) {
    const Seen seen = Walk(c.version, c.body);
    EXPECT_EQ(seen.ids, c.ids) << "v2." << c.version;
    EXPECT_EQ(seen.offsets, c.offsets) << "v2." << c.version;
    EXPECT_EQ(seen.sizes, c.sizes) << "v2." << c.version;
  }
}

TEST(Id3Frames, StopsAtPaddingAtAFrameHeaderCutByTheEndOrWhenTheVisitSaysSo) {
  const Bytes two = Frame(3, "TALB", Ansi("x")) + Frame(3, "TYER", Ansi("1999"));
  EXPECT_EQ(Walk(3, two + Fill(20)).ids, (std::vector<std::string>{"TALB", "TYER"})) << "padding";
  EXPECT_EQ(Walk(3, two + Text("TIT2") + Fill(3, 1)).ids, (std::vector<std::string>{"TALB", "TYER"}))
      << "a header of 7 bytes is not a frame";
  EXPECT_EQ(Walk(3, two, "TALB").ids, std::vector<std::string>{"TALB"}) << "visit returned false";
  // A size reaching past the end leaves nothing after it to visit.
  EXPECT_EQ(Walk(3, FrameHeader(3, "TALB", 1000) + Frame(3, "TYER", Ansi("1999"))).ids,
            std::vector<std::string>{"TALB"});
}

TEST(Id3Frames, AHeaderThatCannotBeHadEndsTheWalk) {
  int asked = 0;
  WalkId3Frames(3, 10, 1000, [&](int64_t) -> const uint8_t* { ++asked; return nullptr; },
                [&](const Id3Frame&) { ADD_FAILURE() << "no frame to visit"; return true; });
  EXPECT_EQ(asked, 1);
}

TEST(Id3Frames, ExtendedHeaderEndsAsEachVersionCountsIt) {
  const Bytes v3 = BigEndian(6, 4);  // v2.3: the bytes after the size field
  const Bytes v4 = Syncsafe(200);    // v2.4: the whole extended header
  EXPECT_EQ(Id3ExtendedHeaderEnd(3, v3.data()), 10 + 4 + 6);
  EXPECT_EQ(Id3ExtendedHeaderEnd(4, v4.data()), 10 + 200);
}

TEST(Id3Frames, UnsynchronisationIsRemovedAfterTheHeaderOnly) {
  const Bytes body = Bytes{0xFF, 0xE0, 1, 0xFF, 0x00, 2, 0xFF};
  // The header's own bytes are left as they are, FF 00 in them included.
  const Bytes header = Bytes{'I', 'D', '3', 3, 0xFF, 0x00} + Syncsafe(uint32_t(Unsync(body).size()));
  const Bytes stored = header + Unsync(body);
  Id3Tag tag;
  tag.bytes = static_cast<uint8_t*>(std::malloc(stored.size()));
  ASSERT_NE(tag.bytes, nullptr);
  tag.capacity = uint32_t(stored.size());
  std::memcpy(tag.bytes, stored.data(), stored.size());
  SetId3TagFilled(&tag, tag.capacity);
  RemoveUnsynchronisation(&tag);
  EXPECT_EQ(Bytes(tag.bytes, tag.bytes + tag.filled), header + body);
  ReleaseId3Tag(&tag);
  EXPECT_EQ(tag.bytes, nullptr);
}

}  // namespace
