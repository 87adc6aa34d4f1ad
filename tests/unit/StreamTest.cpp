#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rtl/Exceptions.h"
#include "rtl/Stream.h"
#include "FakeStream.h"

using namespace rtl;

TEST(WriteBuffer, RepeatsShortWritesUntilComplete) {
  FakeStream s({3, 1, 100});  // three bytes, one byte, then the rest
  const std::string data = "0123456789";
  WriteBuffer(s, data.data(), data.size());
  EXPECT_EQ(s.Bytes(), data);
  EXPECT_EQ(s.Requests(), (std::vector<std::size_t>{10, 7, 6}));
}

TEST(WriteBuffer, FirstFailedRequestIsRetriedOnce) {
  FakeStream s({0, 100});
  WriteBuffer(s, "abc", 3);
  EXPECT_EQ(s.Bytes(), "abc");
  EXPECT_EQ(s.Requests().size(), 2u);
}

TEST(WriteBuffer, RepeatedRequestThatWritesNothingRaisesWriteError) {
  FakeStream s({4, 0});
  try {
    WriteBuffer(s, "abcdefgh", 8);
    FAIL() << "no error";
  } catch (const EWriteError& e) {
    EXPECT_EQ(e.Message(), u"Stream write error");
  }
  EXPECT_EQ(s.Bytes(), "abcd");
  EXPECT_EQ(s.Requests().size(), 2u);
}

TEST(WriteBuffer, EmptyBlockMakesNoRequest) {
  FakeStream s;
  WriteBuffer(s, "", 0);
  EXPECT_TRUE(s.Requests().empty());
}
