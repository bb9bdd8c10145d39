#include "realtime/frame.hpp"

#include <gtest/gtest.h>

#include "realtime/json_depth.hpp"

namespace quoril {
namespace {

std::string nested(std::size_t depth) {
  return std::string(depth, '[') + std::string(depth, ']');
}

TEST(JsonDepth, CountsBracketsOutsideStringsOnly) {
  const std::vector<std::tuple<std::string, std::size_t, bool>> cases{
      {"{}", 1, true},
      {"{\"a\":[1,{\"b\":2}]}", 3, true},
      {"{\"a\":[1,{\"b\":2}]}", 2, false},
      {nested(32), 32, true},
      {nested(33), 32, false},
      {"{\"a\":\"[[[[[[\"}", 1, true},   // brackets inside a string
      {R"({"a":"\"[[[[[["})", 1, true},  // after an escaped quote, still a string
      {R"({"a":"\\"}[[)", 1, false},     // an escaped backslash ends before the quote
      {"]]]]]][[", 2, true},             // stray closers do not buy extra depth
  };
  for (const auto& [text, limit, within] : cases) {
    EXPECT_EQ(json_depth_within(text, limit), within) << text << " limit " << limit;
  }
}

TEST(Frame, ParsesEventPayloadAndAckid) {
  auto parsed = parse_frame(R"({"event":"ack","ackid":"a1","payload":{"x":[1,2]}})");
  ASSERT_TRUE(std::holds_alternative<Frame>(parsed));
  const auto& frame = std::get<Frame>(parsed);
  EXPECT_EQ(frame.event, "ack");
  EXPECT_EQ(frame.ackid, "a1");
  EXPECT_EQ(frame.payload, (nlohmann::json{{"x", {1, 2}}}));
}

TEST(Frame, RefusesWhatIsNotAnEventObjectAndDeepNestingWithoutParsingIt) {
  const std::vector<std::pair<std::string, FrameError>> cases{
      {"not json", FrameError::NotAnEvent},
      {"[1]", FrameError::NotAnEvent},
      {R"({"event":1})", FrameError::NotAnEvent},
      {R"({"event":"x","payload":)" + nested(kMaxFrameDepth) + "}", FrameError::TooDeep},
      // tens of thousands of levels: would exhaust the stack if it were ever made into a tree
      {R"({"event":"x","payload":)" + nested(100000) + "}", FrameError::TooDeep},
  };
  for (const auto& [text, error] : cases) {
    auto parsed = parse_frame(text);
    ASSERT_TRUE(std::holds_alternative<FrameError>(parsed)) << text.substr(0, 40);
    EXPECT_EQ(std::get<FrameError>(parsed), error) << text.substr(0, 40);
  }
}

}  // namespace
}  // namespace quoril
