// The conversation insight against the real service: only members may ask, and a seeded
// conversation with clear to-dos gets both texts, each line with its sender.
#include <gtest/gtest.h>

#include "shared_demo.hpp"

namespace quoril::test {
namespace {

using json = nlohmann::json;

HttpReply insight(const Signed& user, int talk_mode, std::int64_t to, const std::string& task) {
  return api("ai/talk-insight", user,
             {{"talk_mode", talk_mode}, {"to_from_id", to}, {"task", task}});
}

std::int64_t release_group() {
  static auto id = group_named(P(), demo_user(1), "发布筹备组");
  return id;
}

TEST(Insight, SummarisesTheSeededReleaseGroupWithItsToDos) {
  auto reply = insight(demo_user(2), 2, release_group(), "both");
  ASSERT_EQ(reply.status, 200) << reply.body;
  auto summary = reply.json()["summary"].get<std::string>();
  auto items = reply.json()["action_items"].get<std::string>();
  EXPECT_EQ(summary.rfind("最近 12 条消息，5 人参与。要点：\n· ", 0), 0u) << summary;
  for (const char* expected :
       {"李明：@王芳 请你周五前把发布说明初稿发到群里。（有时限）",
        "陈静：运维这边需要确认发布窗口，是周三晚上八点吗？（待回复，有时限）",
        "张伟：支付模块有一个已知问题，需要产品确认是否阻塞发布？（待回复）"}) {
    EXPECT_NE(items.find(expected), std::string::npos) << expected << "\n" << items;
  }
  EXPECT_EQ(items.find("收到。"), std::string::npos) << "an acknowledgement is no to-do";

  auto only_summary = insight(demo_user(2), 2, release_group(), "summary").json();
  EXPECT_EQ(only_summary["summary"], summary);
  EXPECT_EQ(only_summary["action_items"], "");
}

TEST(Insight, OnlyMembersMayAsk) {
  auto stranger = outsider(P());
  EXPECT_EQ(insight(stranger, 2, release_group(), "both").status, 403);
  EXPECT_EQ(insight(demo_user(1), 2, 999999, "both").status, 404);
  EXPECT_EQ(insight(demo_user(1), 2, release_group(), "poem").status, 400);
  // His own empty conversation with somebody says nothing about anybody else's.
  auto own = insight(stranger, 1, demo_user(1).uid, "both");
  ASSERT_EQ(own.status, 200);
  EXPECT_EQ(own.json(), (json{{"summary", ""}, {"action_items", ""}}));
}

}  // namespace
}  // namespace quoril::test
