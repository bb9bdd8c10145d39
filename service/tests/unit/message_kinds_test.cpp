/*
 * Checks message_summary, the one-line preview of a stored message: a text message shows its
 * content field still escaped and cut to 100 characters, any other kind shows a bracketed name,
 * and shorten_text cuts between characters and never inside an HTML entity.
 */
#include "store/message_kinds.hpp"

#include <gtest/gtest.h>

namespace quoril {
namespace {

TEST(MessageSummary, TextShowsItsContentOtherKindsTheirName) {
  const std::vector<std::tuple<int, std::string, std::string>> cases{
      {1, R"({"content":"你好 &amp; 再见","text":"你好 & 再见"})", "你好 &amp; 再见"},
      {1, "not json", "[文本消息]"},
      {1, R"({"content":5})", "[文本消息]"},
      {3, R"({"url":"/a_640x480.png"})", "[图片消息]"},
      {13, R"({"title":"t","content":"c"})", "[群公告]"},
      {1103, R"({"owner_id":1})", "[退出群消息]"},
      {4242, "{}", "[未知消息]"},
  };
  for (const auto& [kind, extra, summary] : cases) {
    EXPECT_EQ(message_summary(kind, extra), summary) << kind << " " << extra;
  }
}

TEST(MessageSummary, LongTextIsCutBetweenCharactersAndEntities) {
  EXPECT_EQ(shorten_text("一二三四", 2), "一二");
  EXPECT_EQ(shorten_text("一二", 5), "一二");
  // A limit of 4 would end inside "&amp;", so the cut moves back to "ab"; a limit of 7 holds the
  // whole entity.
  EXPECT_EQ(shorten_text("ab&amp;cd", 4), "ab") << "no half entity";
  EXPECT_EQ(shorten_text("ab&amp;cd", 7), "ab&amp;");
  // 300 characters of content are cut to 100, one byte each here.
  EXPECT_EQ(message_summary(1, R"({"content":")" + std::string(300, 'x') + "\"}").size(), 100u);
}

}  // namespace
}  // namespace quoril
