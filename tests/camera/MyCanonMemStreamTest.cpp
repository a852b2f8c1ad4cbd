/*
 * Tests the in-memory stream that MyCanonMemStream hands out as a cdStream table of callbacks,
 * calling every operation through those callbacks with the context taken from the stream itself.
 * Each test opens for writing first, because that open empties the data, while opening for reading
 * keeps it. Later reads, seeks and writes act on the bytes written. The cases pin down the error
 * codes (0 success, 1 refused), how far a read copies, which seeks move the position, and how the
 * capacity, the optional growth limit and the overflow mark work together.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "camera/MyCanonMemStream.h"

namespace {

// Io turns each callback into a call that returns its error. Every error starts at 7, so a
// callback that never sets it fails expectations of 0 or 1 instead of passing.
struct Io {
  MyCanonMemStream stream;
  // With the default limit of 0 the stream never grows past its capacity, and writes beyond it are
  // refused.
  explicit Io(LONG capacity, LONG limit = 0) : stream(capacity, limit) {}
  cdContext ctx() { return stream.GetStream()->cContext; }
  cdError Open(cdUInt16 mode) {
    cdError e = 7;
    stream.GetStream()->Open(ctx(), mode, &e);
    return e;
  }
  cdError Write(const std::vector<BYTE>& bytes) {
    cdError e = 7;
    stream.GetStream()->Write(ctx(), bytes.data(), static_cast<cdUInt32>(bytes.size()), &e);
    return e;
  }
  cdError Read(std::vector<BYTE>& out, cdUInt32& count) {
    cdError e = 7;
    // Filling with 0xEE first lets a test tell bytes the read copied from bytes it left alone.
    out.assign(count, 0xEE);
    // count goes in as the number of bytes asked for and comes back as the number copied.
    stream.GetStream()->Read(ctx(), out.data(), &count, &e);
    return e;
  }
  cdError Seek(cdUInt16 origin, cdInt32 offset) {
    cdError e = 7;
    stream.GetStream()->Seek(ctx(), origin, offset, &e);
    return e;
  }
  cdInt32 Tell() {
    cdError e = 7;
    cdInt32 p = stream.GetStream()->Tell(ctx(), &e);
    // Tell reports its error through the same out parameter, so every position check also requires
    // that it succeeded.
    EXPECT_EQ(0u, e);
    return p;
  }
};

}  // namespace

TEST(MyCanonMemStreamTest, HasTheFixedCapacityAndSixCallbacks) {
  MyCanonMemStream stream(0xC00000);
  EXPECT_EQ(0xC00000, stream.GetCapacity());
  cdStream* s = stream.GetStream();
  // The context the callbacks receive is the address of the stream object itself.
  EXPECT_EQ(reinterpret_cast<cdContext>(&stream), s->cContext);
  EXPECT_TRUE(s->Open && s->Close && s->Read && s->Write && s->Seek && s->Tell);
}

TEST(MyCanonMemStreamTest, OpenForWritingEmptiesOtherModesKeepTheData) {
  Io io(64);
  ASSERT_EQ(0u, io.Open(cdSTREAM_OPEN_WRITE));
  ASSERT_EQ(0u, io.Write({1, 2, 3, 4}));
  EXPECT_EQ(4, io.stream.GetSize());
  ASSERT_EQ(0u, io.Open(cdSTREAM_OPEN_READ));
  EXPECT_EQ(4, io.stream.GetSize());
  // Opening for reading rewinds the position to 0.
  EXPECT_EQ(0, io.Tell());
  ASSERT_EQ(0u, io.Open(cdSTREAM_OPEN_WRITE));
  EXPECT_EQ(0, io.stream.GetSize());
}

TEST(MyCanonMemStreamTest, ReadReturnsOnlyTheBytesThatExist) {
  Io io(64);
  io.Open(cdSTREAM_OPEN_WRITE);
  io.Write({10, 11, 12, 13, 14});
  io.Seek(cdSTREAM_SEEK_SET, 2);
  std::vector<BYTE> out;
  cdUInt32 count = 40;  // far past the data, well within the capacity
  EXPECT_EQ(0u, io.Read(out, count));
  // From position 2 of 5 bytes only 3 remain, so the requested 40 is cut to 3 and the position
  // ends at 5.
  EXPECT_EQ(3u, count);
  EXPECT_EQ(12, out[0]);
  EXPECT_EQ(14, out[2]);
  EXPECT_EQ(0xEE, out[3]) << "nothing copied past the data";
  EXPECT_EQ(5, io.Tell());
  count = 4;
  // With no bytes left the read fails with 1 and reports 0 copied.
  EXPECT_EQ(1u, io.Read(out, count)) << "at the end of the data";
  EXPECT_EQ(0u, count);
}

TEST(MyCanonMemStreamTest, SeekRules) {
  struct Row {
    const char* name;
    cdUInt16 origin;
    cdInt32 offset;
    cdError error;
    cdInt32 position;  // after the seek, from position 2 of 6 bytes
  } rows[] = {
      {"set inside", cdSTREAM_SEEK_SET, 4, 0, 4},
      {"set to size from elsewhere", cdSTREAM_SEEK_SET, 6, 1, 2},
      {"set to the current position", cdSTREAM_SEEK_SET, 2, 0, 2},
      {"set negative", cdSTREAM_SEEK_SET, -1, 1, 2},
      {"current forward", cdSTREAM_SEEK_CUR, 3, 0, 5},
      {"current to size", cdSTREAM_SEEK_CUR, 4, 1, 2},
      {"current before the start", cdSTREAM_SEEK_CUR, -3, 1, 2},
      {"end", cdSTREAM_SEEK_END, 1, 0, 5},
      {"end zero", cdSTREAM_SEEK_END, 0, 0, 6},
      {"end past the start", cdSTREAM_SEEK_END, 7, 1, 2},
      {"end negative", cdSTREAM_SEEK_END, -1, 1, 2},
      {"unknown origin", 9, 3, 0, 2},
  };
  // Each row starts from a fresh 6-byte stream at position 2, and a refused seek returns 1 and
  // leaves the position there. A target equal to the size is refused unless it is the current
  // position. END counts back from the size, so 1 gives 5 and 7 would give -1. An unknown origin
  // returns 0 without moving.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Io io(64);
    io.Open(cdSTREAM_OPEN_WRITE);
    io.Write({0, 1, 2, 3, 4, 5});
    ASSERT_EQ(0u, io.Seek(cdSTREAM_SEEK_SET, 2));
    EXPECT_EQ(row.error, io.Seek(row.origin, row.offset));
    EXPECT_EQ(row.position, io.Tell());
  }
}

TEST(MyCanonMemStreamTest, SeekToTheCurrentPositionAtTheEndSucceeds) {
  Io io(64);
  io.Open(cdSTREAM_OPEN_WRITE);
  io.Write({1, 2, 3});
  // After writing 3 bytes the position is already 3, so this seek to the size is the allowed case.
  EXPECT_EQ(0u, io.Seek(cdSTREAM_SEEK_SET, 3)) << "the next block lands where the last ended";
  EXPECT_EQ(0u, io.Write({4}));
  EXPECT_EQ(4, io.stream.GetSize());
}

TEST(MyCanonMemStreamTest, WritePastCapacityIsRefusedAndMarksOverflow) {
  Io io(8);
  io.Open(cdSTREAM_OPEN_WRITE);
  ASSERT_EQ(0u, io.Write({1, 2, 3, 4, 5, 6}));
  EXPECT_FALSE(io.stream.IsOverflowed());
  // 6 + 3 = 9 exceeds the capacity of 8, so the write is refused whole.
  EXPECT_EQ(1u, io.Write({7, 8, 9}));
  EXPECT_TRUE(io.stream.IsOverflowed());
  EXPECT_EQ(6, io.stream.GetSize()) << "neither size nor position moves";
  EXPECT_EQ(6, io.Tell());
  // 6 + 2 = 8 reaches the capacity exactly, which is allowed.
  EXPECT_EQ(0u, io.Write({7, 8})) << "exactly up to the capacity fits";
  EXPECT_EQ(8, io.stream.GetSize());
  EXPECT_TRUE(io.stream.IsOverflowed()) << "the download stays marked";
  io.Open(cdSTREAM_OPEN_WRITE);
  EXPECT_FALSE(io.stream.IsOverflowed()) << "a new download starts clean";
}

TEST(MyCanonMemStreamTest, OverwriteInsideKeepsTheLargerSize) {
  Io io(16);
  io.Open(cdSTREAM_OPEN_WRITE);
  io.Write({1, 2, 3, 4, 5});
  io.Seek(cdSTREAM_SEEK_SET, 1);
  // Overwriting byte 1 inside the data leaves the size at 5.
  io.Write({9});
  EXPECT_EQ(5, io.stream.GetSize());
  EXPECT_EQ(9, io.stream.GetData()[1]);
}

TEST(MyCanonMemStreamTest, GrowsUpToItsLimitAndKeepsWhatItHolds) {
  Io io(4, 20);
  io.Open(cdSTREAM_OPEN_WRITE);
  ASSERT_EQ(0u, io.Write({1, 2, 3}));
  // 3 + 6 = 9 bytes exceed the capacity of 4 but stay within the limit of 20, so the buffer grows
  // and keeps the first 3 bytes.
  ASSERT_EQ(0u, io.Write({4, 5, 6, 7, 8, 9})) << "past the capacity, within the limit";
  EXPECT_GE(io.stream.GetCapacity(), 9);
  EXPECT_EQ(9, io.stream.GetSize());
  EXPECT_EQ(0, std::memcmp(io.stream.GetData(), std::vector<BYTE>({1, 2, 3, 4, 5, 6, 7, 8, 9}).data(), 9));
  // 9 + 11 = 20 reaches the limit exactly, which is allowed.
  ASSERT_EQ(0u, io.Write(std::vector<BYTE>(11, 0xAB))) << "exactly up to the limit fits";
  EXPECT_EQ(20, io.stream.GetSize());
  EXPECT_EQ(1u, io.Write({1})) << "past the limit is refused";
  EXPECT_TRUE(io.stream.IsOverflowed());
  EXPECT_EQ(20, io.stream.GetSize());
  // A download of known size makes its room at once, or is refused whole.
  io.Open(cdSTREAM_OPEN_WRITE);
  // A reservation up to the limit succeeds and leaves the fresh download unmarked; one byte more
  // fails and sets the overflow mark.
  EXPECT_TRUE(io.stream.Reserve(20));
  EXPECT_FALSE(io.stream.IsOverflowed());
  EXPECT_FALSE(io.stream.Reserve(21));
  EXPECT_TRUE(io.stream.IsOverflowed());
}
