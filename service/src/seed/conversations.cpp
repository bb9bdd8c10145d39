/*
 * Fills the store with the demo users' message history: two groups with fixed members, a long
 * scripted history in one group that mixes every message kind, a short chat in the other, and a
 * five-message exchange between every pair of users. A Seeder holds the store, the uploads
 * directory, the user ids and their nicknames, and each of its scenes writes through say, with
 * timestamps counted forward from a fixed offset before now. The groups must exist before their
 * histories are written. mark_all_read runs before the closing messages, so those are the only
 * ones left unread.
 */
#include "seed/conversations.hpp"

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "seed/demo_files.hpp"
#include "store/message_kinds.hpp"
#include "talk/content_kinds.hpp"

namespace quoril {
namespace {

using json = nlohmann::json;

// Number of messages in the product group's loop after its creation event; it also sets the
// spacing between them.
constexpr int kGroupHistory = 320;
constexpr std::int64_t kDay = 86400;

// Plain lines cycled by i % 24 for every history message that no special case claims.
constexpr const char* kChatter[] = {
    "早上好，今天的站会十点开始",
    "收到",
    "接口文档我更新到最新了，大家看一下",
    "登录页的改版稿已经发到群文件里",
    "这个问题我复现了，是缓存没有失效",
    "下午三点评审需求，记得带上排期",
    "测试环境已经部署好了",
    "好的，我这边先看看",
    "消息列表分页那块我来跟进",
    "发布窗口定在周四晚上八点",
    "今天的构建失败是依赖版本的问题，已经修了",
    "辛苦了",
    "周报请在周五中午前提交",
    "客户反馈的搜索慢的问题定位到了，索引缺失",
    "我请个假，明天上午不在",
    "这周的迭代目标都完成了吗",
    "设计稿里的间距和实现不一致，麻烦对一下",
    "没问题，马上处理",
    "新同事下周一入职，大家多帮忙",
    "数据库迁移脚本已经合并了",
    "晚上有空一起吃饭吗",
    "灰度发布先开百分之十",
    "监控告警已经恢复正常",
    "明白，我去更新一下文档",
};

// As the send path stores text: escaped for display, kept as typed beside.
json text_body(const std::string& text, std::vector<std::int64_t> mentions = {}) {
  // "content" is the HTML-escaped form and "text" the raw one; mentions holds user ids and is
  // dumped as an empty array when none are given.
  return {{"content", html_escape(text)}, {"text", text}, {"mentions", mentions}};
}

// The spreadsheet the group's file messages offer for download.
std::string iteration_plan(int week) {
  // Tasks rotate by week, and the first week % 4 rows are marked done. Example, week 1: row 0 is
  // 登录页改版, 李明, 已完成, and rows 1 to 3 are 进行中.
  std::string csv = "任务,负责人,状态\n";
  const char* tasks[] = {"消息列表分页", "登录页改版", "搜索索引优化", "发布脚本整理"};
  const char* people[] = {"李明", "王芳", "张伟", "刘洋"};
  for (int t = 0; t < 4; ++t) {
    csv += std::string(tasks[(t + week) % 4]) + "," + people[t] + "," +
           (t < week % 4 ? "已完成" : "进行中") + "\n";
  }
  return csv;
}

// Holds references to the caller's store, path and ids, so it must not outlive the
// seed_demo_conversations call; names is indexed like users and stays empty for an account that
// was not found.
struct Seeder {
  Store& store;
  const std::filesystem::path& uploads_dir;
  const std::array<std::int64_t, 5>& users;
  std::array<std::string, 5> names;

  void say(int talk_mode, std::int64_t from, std::int64_t to, int kind, const json& extra,
           std::int64_t at) {
    // talk_mode is 2 for groups and 1 for private chats in this file; from is 0 for system events.
    store.messages.append(NewMessage(talk_mode, from, to, kind, extra.dump(), at));
  }

  // Builds the members list that group create and join events carry from positions in users and
  // names.
  json members_of(std::initializer_list<int> indexes) const {
    auto list = json::array();
    for (int i : indexes) {
      list.push_back({{"user_id", users[i]}, {"nickname", names[i]}});
    }
    return list;
  }

  // The busy group: every kind the message view draws, spread over the last three days.
  void product_group(std::int64_t group, std::int64_t now) {
    std::int64_t at = now - 3 * kDay;
    // (259200 - 7200) / 320 = 787 seconds, so the last history message lands at now - 7360, about
    // two hours back, which leaves room for the later messages.
    const std::int64_t step = (3 * kDay - 2 * 3600) / kGroupHistory;
    say(2, 0, group, kGroupCreate,
        {{"owner_id", users[0]}, {"owner_name", names[0]}, {"members", members_of({1, 2, 3})}}, at);
    for (int i = 0; i < kGroupHistory; ++i) {
      at += step;
      // Varies the sender. Example: i = 0 gives users[0], i = 1 gives users[2], i = 5 gives (35 +
      // 1) % 5 = users[1].
      auto who = users[(i * 7 + i / 5) % 5];
      // When an index fits several cases, the earlier branch wins: the join at 12 and the notice
      // at 40 come first, then code, image, file and mention, in that order.
      if (i == 12) {
        say(2, 0, group, kGroupJoin,
            {{"owner_id", users[0]}, {"owner_name", names[0]}, {"members", members_of({4})}}, at);
      } else if (i == 40) {
        say(2, users[0], group, kGroupNotice,
            {{"title", "本周发布安排"},
             {"content", "周四晚上八点发布，请各模块负责人提前完成自测。"}},
            at);
      } else if (i % 23 == 5) {
        say(2, who, group, kCode,
            {{"lang", "cpp"},
             {"code",
              "auto page = store.page(uid, conversation, cursor, 30);\n"
              "for (const auto& m : page) {\n  render(m);\n}"}},
            at);
      } else if (i % 29 == 7) {
        // The URL and size point at the picture ensure_demo_picture writes, so width and height
        // must stay 1280x720.
        say(2, who, group, kImage,
            {{"url", "/files/demo/release-board_1280x720.png"},
             {"width", 1280},
             {"height", 720},
             {"size", 184320}},
            at);
      } else if (i % 37 == 11) {
        // Week i / 37 + 1: i = 11 gives week 1 and i = 48 gives week 2. The attachment is stored
        // before the message so its upload id can go into the message.
        auto name = "迭代计划-第" + std::to_string(i / 37 + 1) + "周.csv";
        auto bytes = iteration_plan(i / 37 + 1);
        say(2, who, group, kFile,
            {{"name", name},
             {"size", bytes.size()},
             {"upload_id", seed_attachment(store.uploads, uploads_dir, who, name, bytes, at)}},
            at);
      } else if (i % 31 == 3) {
        // The text opens with @ and users[1]'s nickname, and mentions carries that user's id.
        say(2, who, group, kText, text_body("@" + names[1] + " 麻烦看一下这个需求", {users[1]}),
            at);
      } else {
        say(2, who, group, kText, text_body(kChatter[i % std::size(kChatter)]), at);
      }
    }
  }

  // Fifteen texts an hour apart from two days back; the sender (i*3+2) % 5 starts with users[2],
  // the owner, then users[0].
  void sport_group(std::int64_t group, std::int64_t now) {
    std::int64_t at = now - 2 * kDay;
    say(2, 0, group, kGroupCreate,
        {{"owner_id", users[2]}, {"owner_name", names[2]}, {"members", members_of({0, 1, 3, 4})}},
        at);
    const char* lines[] = {"这周六下午打球，有人来吗", "我来", "算我一个", "场地订好了，三号场",
                           "记得带球拍"};
    for (int i = 0; i < 15; ++i) {
      at += 3600;
      say(2, users[(i * 3 + 2) % 5], group, kText, text_body(lines[i % std::size(lines)]), at);
    }
  }

  // Ten pairs with a < b, five lines each, alternating from users[a]. The clock keeps running
  // across pairs, so the 50 messages fill the 50 minutes from now - 1 day.
  void private_chats(std::int64_t now) {
    const char* lines[] = {"在吗？", "在的，什么事", "那个方案你看过了吗", "看过了，没问题",
                           "好的，谢谢"};
    std::int64_t at = now - kDay;
    for (int a = 0; a < 5; ++a) {
      for (int b = a + 1; b < 5; ++b) {
        for (int i = 0; i < 5; ++i) {
          at += 60;
          auto from = i % 2 == 0 ? users[a] : users[b];
          auto to = i % 2 == 0 ? users[b] : users[a];
          say(1, from, to, kText, text_body(lines[i]), at);
        }
      }
    }
  }

  // Clears unread for every session of every demo user; it must follow all the history.
  void mark_all_read() {
    for (auto user : users) {
      for (const auto& s : store.sessions.list(user)) {
        store.sessions.clear_unread(SessionKey{user, s.talk_mode, s.to_from_id});
      }
    }
  }
};

}  // namespace

void seed_demo_conversations(Store& store, const std::filesystem::path& uploads_dir,
                             const std::array<std::int64_t, 5>& users, std::int64_t now) {
  // names stays empty for any user who is not found, and those events then carry an empty
  // nickname.
  Seeder seeder{store, uploads_dir, users, {}};
  for (std::size_t i = 0; i < users.size(); ++i) {
    if (auto user = store.accounts.user_by_id(users[i])) {
      seeder.names[i] = user->nickname;
    }
  }
  // Created at now - 3 days, where its history starts; users[1] is the administrator.
  auto product = store.groups.create(NewGroup{"产品研发群",
                                              "产品与研发的日常沟通",
                                              users[0],
                                              {{users[1], kAdministrator},
                                               {users[2], kMember},
                                               {users[3], kMember},
                                               {users[4], kMember}}},
                                     now - 3 * kDay);
  // seed_demo_contacts finds this group by this exact name under users[2], so renaming it breaks
  // that step.
  auto sport = store.groups.create(NewGroup{"周末羽毛球",
                                            "每周六下午，欢迎报名",
                                            users[2],
                                            {{users[4], kAdministrator},
                                             {users[0], kMember},
                                             {users[1], kMember},
                                             {users[3], kMember}}},
                                   now - 2 * kDay);
  seeder.product_group(product, now);
  // The notice is stored after the history and dated two days back.
  store.groups.set_notice(product, users[0],
                          "## 本周发布安排\n\n- 周四 20:00 发布\n- 各模块负责人提前完成自测\n",
                          now - 2 * kDay);
  seeder.sport_group(sport, now);
  seeder.private_chats(now);
  seeder.mark_all_read();

  // What arrived since: a few unread messages to open.
  seeder.say(2, users[1], product, kText, text_body("灰度数据看起来不错"), now - 600);
  seeder.say(2, users[2], product, kText, text_body("我这边也没问题"), now - 300);
  seeder.say(1, users[3], users[0], kText, text_body("下午有空聊一下吗？"), now - 200);
  seeder.say(2, users[4], sport, kText, text_body("周六见"), now - 20);

  // For users[0] only: the product group is pinned and the sport group is muted.
  store.sessions.set_top(SessionKey{users[0], 2, product}, true, 18);
  store.sessions.set_disturb(SessionKey{users[0], 2, sport}, true);
}

}  // namespace quoril
