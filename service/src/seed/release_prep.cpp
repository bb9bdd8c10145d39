/*
 * Seeds a second demo group from a fixed script in kLines. The group is created two days before
 * `now`, and each entry becomes one message 40 minutes after the previous one, so the 16 entries
 * run from 40 to 640 minutes after creation. Ordinary entries are text from users[who] with at
 * most one mention. An entry with who -1 becomes a file whose bytes come from file_bytes and are
 * stored as an upload, and who -2 becomes the picture message.
 */
#include "seed/release_prep.hpp"

#include <nlohmann/json.hpp>
#include <string>

#include "seed/demo_files.hpp"
#include "store/message_kinds.hpp"
#include "talk/content_kinds.hpp"

namespace quoril {
namespace {

using json = nlohmann::json;

// Who says what, in order, and whom it mentions (-1: nobody); `who` -1 marks a file line,
// -2 the picture.
struct Line {
  int who;
  const char* text;
  // An index into `users`, not a user id; only ordinary text lines read it.
  int mentions = -1;
};

constexpr Line kLines[] = {
    {0, "大家好，下周三正式发布 3.2 版本，这个群用来跟进发布前的准备。"},
    {1, "收到。发布说明谁来写？"},
    {0, "@王芳 请你周五前把发布说明初稿发到群里。", 1},
    {2, "回归测试还差支付模块，我明天下午跑完。"},
    {3, "@张伟 跑完麻烦把测试报告整理一下，周四中午前提交。", 2},
    {4, "运维这边需要确认发布窗口，是周三晚上八点吗？"},
    {0, "对，周三晚上八点发布，@陈静 请提前准备回滚方案。", 4},
    {-1, "发布检查清单.csv"},
    {1, "发布说明初稿已经开始写了，周五前没问题。"},
    {-1, "回归测试用例.csv"},
    {2, "支付模块有一个已知问题，需要产品确认是否阻塞发布？"},
    {3, "我看了，不阻塞发布，记得在发布说明里写明这个已知问题。"},
    {-2, ""},
    {4, "回滚方案明天上午发出来，发布当晚我在线值守。"},
    {-1, "回滚步骤.txt"},
    {0, "辛苦大家，发布前一天下午四点开个短会确认最后状态。"},
};

// Only the two CSV names get their own content; any other name gets the rollback steps text.
std::string file_bytes(const std::string& name) {
  if (name == "发布检查清单.csv") {
    return "检查项,负责人,状态\n发布说明,王芳,进行中\n回归测试,张伟,进行中\n回滚方案,陈静,进行中\n";
  }
  if (name == "回归测试用例.csv") {
    return "模块,用例数,通过\n登录,42,42\n消息,118,116\n支付,37,待测\n";
  }
  return "1. 停止新版本流量\n2. 切回 3.1 镜像\n3. 校验数据库迁移可回退\n4. 通知相关人员\n";
}

}  // namespace

void seed_release_prep(Store& store, const std::filesystem::path& uploads_dir,
                       const std::array<std::int64_t, 5>& users, std::int64_t now) {
  const std::int64_t start = now - 2 * 86400;
  auto group = store.groups.create(NewGroup{"发布筹备组",
                                            "3.2 版本发布前的准备与跟进",
                                            users[0],
                                            {{users[1], kAdministrator},
                                             {users[2], kMember},
                                             {users[3], kMember},
                                             {users[4], kMember}}},
                                   start);
  auto at = start;
  int files = 0;
  for (const auto& line : kLines) {
    // The clock moves before the message is built, so the first line lands 40 minutes after the
    // group is created.
    at += 40 * 60;
    // Starts as an empty text message from users[0]; each branch below overwrites the sender, the
    // kind or the extra.
    NewMessage message(2, users[0], group, kText, "{}", at);
    if (line.who == -1) {
      std::string name = line.text;
      auto bytes = file_bytes(name);
      // Files alternate owners by their count in the script: the first goes to users[0], the
      // second to users[2], the third to users[0] again.
      auto owner = users[files++ % 2 == 0 ? 0 : 2];
      message.from_id = owner;
      message.msg_type = kFile;
      message.extra =
          json{{"name", name},
               {"size", bytes.size()},
               {"upload_id", seed_attachment(store.uploads, uploads_dir, owner, name, bytes, at)}}
              .dump();
    } else if (line.who == -2) {
      message.from_id = users[3];
      message.msg_type = kImage;
      message.extra = json{
          {"url", "/files/demo/release-board_1280x720.png"},
          {"width", 1280},
          {"height", 720},
          {"size",
           184320}}.dump();
    } else {
      std::string text = line.text;
      message.from_id = users[line.who];
      auto mentions = json::array();
      if (line.mentions >= 0) {
        mentions.push_back(users[line.mentions]);
      }
      message.extra =
          json{{"content", html_escape(text)}, {"text", text}, {"mentions", mentions}}.dump();
    }
    // Appended in script order, so the message sequence follows kLines.
    store.messages.append(message);
  }
}

}  // namespace quoril
