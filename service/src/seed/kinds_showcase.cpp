/*
 * Seeds one demo group whose history shows a message of each kind the seed code knows, in a fixed
 * order. A local Showcase holds the store, the group id and a running clock. Each say call moves
 * the clock on before appending, so messages sort in call order; text wraps say with the extra
 * shape the send path stores. Messages needed later (welcome, links, markup, code, revoked) are
 * kept, so the forward, the quoted reply and the revoke can point back at them. At the end, each
 * member's unread count for the group is cleared.
 */
#include "seed/kinds_showcase.hpp"

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "seed/demo_files.hpp"
#include "store/group_lines.hpp"
#include "store/message_kinds.hpp"
#include "talk/content_kinds.hpp"

namespace quoril {
namespace {

using json = nlohmann::json;

// Added before every append, so the first message lands 300 seconds after the group is created and
// no two messages share a timestamp.
constexpr std::int64_t kStep = 300;  // five minutes between messages

// `at` is the time of the last appended message and is public: the seeding code reads it directly
// to stamp the file attachment.
struct Showcase {
  Store& store;
  std::int64_t group;
  std::int64_t at;

  // Advances the clock before appending, and throws when the store returns nothing, so a failed
  // append stops the whole showcase. `quote` is JSON text and defaults to an empty object. The 2
  // is the same talk type used by the revoke and the unread reset for this group.
  StoredMessage say(std::int64_t from, int kind, const json& extra,
                    const std::string& quote = "{}") {
    at += kStep;
    NewMessage message(2, from, group, kind, extra.dump(), at);
    message.quote = quote;
    auto stored = store.messages.append(message);
    if (!stored) {
      throw std::runtime_error("demo message not stored");
    }
    return *stored;
  }

  // Text as the send path stores it: escaped for display, kept as typed beside.
  StoredMessage text(std::int64_t from, const std::string& typed,
                     std::vector<std::int64_t> mentions = {}) {
    // An empty `mentions` vector is stored as an empty JSON array, not omitted.
    return say(from, kText,
               {{"content", html_escape(typed)}, {"text", typed}, {"mentions", mentions}});
  }
};

}  // namespace

void seed_kinds_showcase(Store& store, const std::filesystem::path& uploads_dir,
                         const std::array<std::int64_t, 5>& users, std::int64_t now) {
  // Nicknames are looked up once for the event extras, the card and the forward records; an id
  // with no account gets an empty nickname instead of failing.
  std::array<EventUser, 5> people;
  for (std::size_t i = 0; i < users.size(); ++i) {
    auto user = store.accounts.user_by_id(users[i]);
    people[i] = EventUser{users[i], user ? user->nickname : std::string()};
  }
  // The group is dated eight hours before `now`, with users[0] as owner and users[1] as
  // administrator.
  auto group = store.groups.create(NewGroup{"消息类型一览",
                                            "每种消息各一条，看看它们的样子",
                                            users[0],
                                            {{users[1], kAdministrator},
                                             {users[2], kMember},
                                             {users[3], kMember},
                                             {users[4], kMember}}},
                                   now - 8 * 3600);
  // The clock starts at the group's creation time, so every message falls after it.
  Showcase show{store, group, now - 8 * 3600};
  constexpr const char* kPicture = "/files/demo/release-board_1280x720.png";

  // Group events and system lines are appended with sender 0; the people acting and affected
  // travel in the extra built by group_event_extra.
  show.say(0, kGroupCreate, group_event_extra(people[0], {people[1], people[2], people[3]}));
  show.say(0, kGroupJoin, group_event_extra(people[0], {people[4]}));
  auto welcome = show.text(users[1], "欢迎来到消息类型一览，这里每种消息都有一条 [微笑]");
  auto links = show.text(users[2],
                         "设计规范见 [组件文档](https://www.example.com/design)，接口说明在 "
                         "https://www.example.com/api/v1.");
  // The mention appears twice: as the @nickname typed into the text and as the user id in the
  // mentions list.
  show.text(users[0], "@" + people[1].nickname + " 代码贴在下面了", {users[1]});
  // Holds characters that html_escape has to handle, so the stored `content` and the typed `text`
  // differ for this message.
  auto markup = show.text(users[3], "比较写成 a < b && b > c，<b>标签</b> 和 \"引号\" 原样显示");
  auto code = show.say(users[0], kCode,
                       {{"lang", "typescript"},
                        {"code",
                         "export function summary(items: string[]): string {\n"
                         "  return items.filter(Boolean).join('、')\n}\n"}});
  show.say(users[2], kCode,
           {{"lang", "json"}, {"code", "{\n  \"talk_mode\": 2,\n  \"limit\": 30\n}"}});
  show.say(users[3], kImage,
           {{"url", kPicture}, {"width", 1280}, {"height", 720}, {"size", 184320}});
  show.say(users[4], kAudio, {{"url", "/files/demo/chime.wav"}, {"duration", 2}, {"size", 48044}});
  std::string notes = "消息类型说明\n文本、代码、图片、语音、文件、位置、名片、转发、图文……\n";
  // The size is the byte length of the UTF-8 string, not its character count. The attachment gets
  // show.at as it was before say moves the clock, which is the time of the previous message.
  show.say(users[1], kFile,
           {{"name", "消息类型说明.txt"},
            {"size", notes.size()},
            {"upload_id", seed_attachment(store.uploads, uploads_dir, users[1], "消息类型说明.txt",
                                          notes, show.at)}});
  show.say(
      users[2], kLocation,
      {{"latitude", 31.2304}, {"longitude", 121.4737}, {"description", "上海市黄浦区人民广场"}});
  show.say(users[1], kCard,
           {{"user_id", users[3]}, {"nickname", people[3].nickname}, {"avatar", ""}});
  // `msg_ids` point at three earlier messages, but `records` are preview snapshots written by
  // hand. Changing those messages' texts does not update the previews; the third preview is
  // already escaped.
  show.say(users[0], kForward,
           {{"msg_ids", {welcome.msg_id, links.msg_id, markup.msg_id}},
            {"talk_type", 2},
            {"records",
             {{{"nickname", people[1].nickname}, {"content", "欢迎来到消息类型一览"}},
              {{"nickname", people[2].nickname}, {"content", "设计规范见组件文档"}},
              {{"nickname", people[3].nickname}, {"content", "比较写成 a &lt; b"}}}}});
  // The picture item reuses the same path as the image message above.
  show.say(users[1], kMixed,
           {{"items",
             {{{"type", 1}, {"content", "发布看板如下："}},
              {{"type", 3}, {"content", kPicture}},
              {{"type", 1}, {"content", "请各自确认卡片状态"}}}}});
  show.say(users[0], kGroupNotice,
           {{"title", "群公告"}, {"content", "本群用于演示各种消息的样子，请勿发送工作内容。"}});
  // Built with say instead of text so that a quote can be passed. The quote refers to the code
  // message by its id and kind, with a placeholder summary as its content.
  show.say(users[3], kText,
           {{"content", "收到，代码我看过了"},
            {"text", "收到，代码我看过了"},
            {"mentions", json::array()}},
           json{{"quote_id", code.msg_id},
                {"msg_type", kCode},
                {"nickname", people[0].nickname},
                {"content", "[代码消息]"}}
               .dump());
  show.text(users[2], "语音通话 通话时长 00:42");
  auto revoked = show.text(users[4], "这条消息发错了");
  // The revoke needs the stored sequence, so it can only run after the append; the notice names
  // the sender as the one who withdrew it.
  store.messages.revoke(ConversationRef::of(2, 0, group), revoked.sequence,
                        people[4].nickname + "撤回了一条消息");
  show.say(0, kLogin,
           {{"datetime", "2026-12-01 09:12:45"},
            {"ip", "10.0.8.23"},
            {"address", "上海市"},
            {"agent",
             "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like "
             "Gecko) Version/17.0 Safari/605.1.15"},
            {"reason", "新设备登录"}});
  show.say(0, kSystem, system_text_extra("群主已开启“新成员入群可查看所有聊天记录”"));
  show.say(0, kGroupMute, group_event_extra(people[0], {}));
  show.say(0, kGroupUnmute, group_event_extra(people[0], {}));
  show.say(0, kMemberMute, group_event_extra(people[1], {people[3]}));
  show.say(0, kMemberUnmute, group_event_extra(people[1], {people[3]}));
  // The kick is followed by a join, so the closing message from users[4] comes after their return
  // in the history.
  show.say(0, kGroupKick, group_event_extra(people[0], {people[4]}));
  show.say(0, kGroupJoin, group_event_extra(people[1], {people[4]}));
  show.text(users[4], "我又回来了 @" + people[0].nickname, {users[0]});

  // Every member, the owner included, starts with no unread messages in the seeded group.
  for (auto user : users) {
    store.sessions.clear_unread(SessionKey{user, 2, group});
  }
}

}  // namespace quoril
