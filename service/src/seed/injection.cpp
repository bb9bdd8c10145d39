/*
 * Writes a corpus of test strings straight into the store as group messages between two existing
 * users, one group per carrier, so tests see how the clients display content that was never
 * escaped. carriers lists builders that place a payload into the fields of one message kind.
 * inject_payloads picks payload indexes for each carrier, creates a group per carrier and appends
 * the messages, then adds a quote group, groups named by payloads and friend remarks. The returned
 * InjectionLayout records which payloads went where and serialises it with to_json.
 */
#include "seed/injection.hpp"

#include <algorithm>
#include <functional>
#include <stdexcept>

#include "store/message_kinds.hpp"

namespace quoril {
namespace {

using json = nlohmann::json;

// Event kinds, chosen by message position n.
constexpr std::array<int, 8> kEventKinds{kGroupCreate, kGroupJoin,   kGroupQuit,  kGroupKick,
                                         kGroupMute,   kGroupUnmute, kMemberMute, kMemberUnmute};

// from_system messages are appended with sender 0.
struct Message {
  int kind = kText;
  json extra;
  bool from_system = false;
};

// name labels the group and the layout; build gets a payload and its position n in the
// conversation.
struct Carrier {
  const char* name;
  std::function<Message(const std::string& payload, std::size_t n)> build;
};

json text_extra(const std::string& content) {
  // Unescaped on purpose: the send path would have escaped it.
  return {{"content", content}, {"text", content}, {"mentions", json::array()}};
}

// Sixteen carriers in this order; a carrier's position is the start index passed to pick, so
// reordering them shifts which payloads each carrier gets. user and peer are captured by value.
std::vector<Carrier> carriers(std::int64_t user, std::int64_t peer) {
  return {
      {"text",
       [](auto& p, auto) {
         return Message{kText, text_extra(p)};
       }},
      {"call",
       [](auto& p, auto) {
         return Message{kText, text_extra("语音通话 " + p)};
       }},
      {"code",
       [](auto& p, auto) {
         return Message{kCode, {{"lang", "html"}, {"code", p}}};
       }},
      {"code-lang",
       [](auto& p, auto) {
         // Here the payload goes into the language field and the code is fixed.
         return Message{kCode, {{"lang", p}, {"code", "console.log(1)"}}};
       }},
      {"image",
       [](auto& p, auto) {
         return Message{kImage, {{"url", p}, {"width", 0}, {"height", 0}, {"size", 0}}};
       }},
      {"audio",
       [](auto& p, auto) {
         return Message{kAudio, {{"url", p}}};
       }},
      {"video",
       [](auto& p, auto) {
         return Message{kVideo, {{"url", p}, {"cover", p}, {"duration", 1}, {"size", 1}}};
       }},
      {"file",
       [](auto& p, auto) {
         return Message{kFile, {{"name", p}, {"size", 1}}};
       }},
      {"location",
       [](auto& p, auto) {
         return Message{kLocation, {{"latitude", 0}, {"longitude", 0}, {"description", p}}};
       }},
      {"card",
       [peer](auto& p, auto) {
         return Message{kCard, {{"user_id", peer}, {"nickname", p}, {"avatar", p}}};
       }},
      {"forward",
       [](auto& p, auto) {
         return Message{kForward,
                        {{"msg_ids", {"0"}},
                         {"talk_type", 1},
                         {"records", {{{"nickname", p}, {"content", p}}}}}};
       }},
      {"login",
       [](auto& p, auto) {
         return Message{kLogin,
                        {{"datetime", p}, {"ip", p}, {"address", p}, {"agent", p}, {"reason", p}}};
       }},
      {"mixed",
       [](auto& p, auto) {
         return Message{
             kMixed, {{"items", {{{"type", 1}, {"content", p}}, {{"type", 3}, {"content", p}}}}}};
       }},
      {"notice",
       [](auto& p, auto) {
         return Message{kGroupNotice, {{"title", p}, {"content", p}}};
       }},
      {"system",
       [](auto& p, auto) {
         return Message{kSystem, {{"content", p}}, true};
       }},
      {"event",
       [user, peer](auto& p, auto n) {
         // Kind n % 8, so a conversation of eight or more payloads shows every event kind.
         return Message{kEventKinds[n % kEventKinds.size()],
                        {{"owner_id", user},
                         {"owner_name", p},
                         {"members", {{{"user_id", peer}, {"nickname", p}}}}},
                        true};
       }},
  };
}

// Evenly spaced indexes with step total / wanted from start, wrapping. Example: total 10, wanted
// 3, start 2 gives 2, 5, 8. They never repeat, since j*step stays below total. Wanted 0 or at
// least total returns every index in order, whatever start is.
std::vector<std::size_t> pick(std::size_t total, std::size_t wanted, std::size_t start) {
  std::vector<std::size_t> picked;
  if (total == 0) {
    return picked;
  }
  if (wanted == 0 || wanted >= total) {
    for (std::size_t i = 0; i < total; ++i) {
      picked.push_back(i);
    }
    return picked;
  }
  auto step = total / wanted;
  for (std::size_t j = 0; j < wanted; ++j) {
    picked.push_back((start + j * step) % total);
  }
  return picked;
}

// Throws rather than return 0, so nothing is written for a missing account.
std::int64_t user_id(Store& store, const std::string& mobile) {
  auto user = store.accounts.user_by_mobile(mobile);
  if (!user) {
    throw std::runtime_error("no user with mobile " + mobile +
                             " (start the service with --seed demo)");
  }
  return user->id;
}

}  // namespace

// Mirrors the layout's fields one to one; payloads stay index lists.
json InjectionLayout::to_json() const {
  auto list = json::array();
  for (const auto& c : conversations) {
    list.push_back({{"carrier", c.carrier},
                    {"talk_mode", c.talk_mode},
                    {"to_from_id", c.to_from_id},
                    {"name", c.name},
                    {"payloads", c.payloads}});
  }
  return {{"user_id", user_id},
          {"peer_id", peer_id},
          {"conversations", std::move(list)},
          {"named_groups", named_groups}};
}

InjectionLayout inject_payloads(Store& store, const std::vector<std::string>& payloads,
                                const InjectionOptions& options, std::int64_t now) {
  InjectionLayout layout;
  layout.user_id = user_id(store, options.user_mobile);
  layout.peer_id = user_id(store, options.peer_mobile);
  const auto user = layout.user_id;
  const auto peer = layout.peer_id;
  // Each group is owned by user, has peer as its only member, and is created at now.
  auto new_group = [&](const std::string& name) {
    return store.groups.create(NewGroup{name, "注入样本", user, {{peer, kMember}}}, now);
  };

  auto all = carriers(user, peer);
  for (std::size_t c = 0; c < all.size(); ++c) {
    InjectedConversation conversation{all[c].name, 2, 0, std::string("注入·") + all[c].name,
                                      pick(payloads.size(), options.per_carrier, c)};
    conversation.to_from_id = new_group(conversation.name);
    // Counts back so message n lands at now - size + n + 1, with the last at now.
    std::int64_t at = now - static_cast<std::int64_t>(conversation.payloads.size());
    for (std::size_t n = 0; n < conversation.payloads.size(); ++n) {
      auto message = all[c].build(payloads[conversation.payloads[n]], n);
      // Non-system messages alternate, with peer first.
      auto from = message.from_system ? 0 : (n % 2 == 0 ? peer : user);
      store.messages.append(
          NewMessage(2, from, conversation.to_from_id, message.kind, message.extra.dump(), ++at));
    }
    layout.conversations.push_back(std::move(conversation));
  }

  // Quotes: every answer quotes one plain message, under a hostile name and text.
  InjectedConversation quotes{"quote", 2, new_group("注入·quote"), "注入·quote",
                              pick(payloads.size(), options.per_carrier, all.size())};
  // One target message; every answer quotes its msg_id, or an empty string when append returned
  // nothing. All answers share the time now + 1.
  auto quoted = store.messages.append(
      NewMessage(2, peer, quotes.to_from_id, kText, text_extra("被引用的消息").dump(), now));
  for (std::size_t n = 0; n < quotes.payloads.size(); ++n) {
    const auto& p = payloads[quotes.payloads[n]];
    NewMessage answer(2, n % 2 == 0 ? peer : user, quotes.to_from_id, kText,
                      text_extra("回复").dump(), now + 1);
    answer.quote = json{
        {"quote_id", quoted ? quoted->msg_id : ""},
        {"msg_type", kText},
        {"nickname", p},
        {"content", p}}.dump();
    store.messages.append(answer);
  }
  layout.conversations.push_back(std::move(quotes));

  // Names: groups named by payloads, with one message each so they stand in the session list,
  // and the user's remarks for his friends.
  auto named = pick(payloads.size(), options.per_carrier, all.size() + 1);
  for (auto index : named) {
    auto group = new_group(payloads[index]);
    store.messages.append(
        NewMessage(2, peer, group, kText, text_extra(payloads[index]).dump(), now));
    layout.named_groups.push_back(group);
  }
  auto friends = store.contacts.friend_ids(user);
  // Friend i gets the payload named[i % size], so the names repeat when there are more friends
  // than names; skipped when no payloads were picked.
  for (std::size_t i = 0; i < friends.size() && !named.empty(); ++i) {
    store.contacts.set_remark(user, friends[i], payloads[named[i % named.size()]]);
  }
  return layout;
}

}  // namespace quoril
