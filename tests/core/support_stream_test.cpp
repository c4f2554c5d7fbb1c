/*
 * Writes raw integers into a CStream and reads them back as booleans, strings and blocks, then
 * checks the hex conversion and a compressed-block round trip. Malformed hex, bad compressed data
 * and reads past the end raise EStreamError.
 */
#include <gtest/gtest.h>

#include "base/stream.h"

TEST(CStream, BooleansStringsAndBlocksFollowTheirEncodings) {
  CStream s;
  s.WriteInteger(2);
  s.WriteInteger(-1);
  s.WriteInteger(0);   // empty string
  s.WriteInteger(-5);  // negative length: empty string, only the length read
  s.WriteInteger(0);   // empty raw block
  s.WriteString("abc");
  s.SetPosition(0);
  EXPECT_TRUE(s.ReadBoolean());
  EXPECT_FALSE(s.ReadBoolean());
  EXPECT_EQ(s.ReadString(), "");
  EXPECT_EQ(s.ReadString(), "");
  // Four integers of four bytes each have been read. The string of length -5 consumed only its
  // length, so the position is 16.
  EXPECT_EQ(s.Position(), 16u);
  EXPECT_EQ(s.ReadStream()->Size(), 0u);
  EXPECT_EQ(s.ReadString(), "abc");
  EXPECT_THROW(s.ReadInteger(), EStreamError);
}

TEST(CStream, HexStringIgnoresPositionAndOddTail) {
  CStream s;
  uint8_t b[2] = {10, 255};
  s.WriteBytes(b, 2);
  EXPECT_EQ(s.ToHexString(), "0AFF");
  s.FromHexString("0A1");
  EXPECT_EQ(s.Size(), 1u);
  EXPECT_EQ(s.Data()[0], 10);
  EXPECT_EQ(s.Position(), 0u);
  s.FromHexString("");
  EXPECT_EQ(s.Size(), 0u);
  EXPECT_THROW(s.FromHexString("01ZZ02"), EStreamError);
  // The failed conversion keeps the byte decoded before the bad pair, so the size is 1.
  EXPECT_EQ(s.Size(), 1u);
}

TEST(CStream, CompressedBlocksRoundTripAndRejectGarbage) {
  CStream inner;
  for (int i = 0; i < 10000; ++i) inner.WriteInteger(i % 7);
  CStream outer;
  outer.WriteCompressedStream(inner);
  outer.SetPosition(0);
  auto back = outer.ReadCompressedStream();
  EXPECT_EQ(back->Bytes(), inner.Bytes());

  CStream bad;
  bad.WriteInteger(4);
  bad.WriteInteger(0x12345678);
  bad.SetPosition(0);
  EXPECT_THROW(bad.ReadCompressedStream(), EStreamError);

  CStream longer;  // length larger than the bytes left
  longer.WriteInteger(1000);
  longer.SetPosition(0);
  EXPECT_THROW(longer.ReadCompressedStream(), EStreamError);
}
