#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "store/accounts.hpp"
#include "store/article_annexes.hpp"
#include "store/article_classes.hpp"
#include "store/article_shares.hpp"
#include "store/articles.hpp"
#include "store/contact_applies.hpp"
#include "store/contacts.hpp"
#include "store/emoticons.hpp"
#include "store/forwards.hpp"
#include "store/friend_groups.hpp"
#include "store/group_applies.hpp"
#include "store/group_roster.hpp"
#include "store/group_settings.hpp"
#include "store/group_votes.hpp"
#include "store/groups.hpp"
#include "store/message_history.hpp"
#include "store/message_search.hpp"
#include "store/messages.hpp"
#include "store/meta.hpp"
#include "store/organize.hpp"
#include "store/overt_groups.hpp"
#include "store/rtc_calls.hpp"
#include "store/sessions.hpp"
#include "store/shared_db.hpp"
#include "store/uploads.hpp"
#include "store/user_storage.hpp"

namespace quoril {

// All persistent state, one area per member; callers never see SQL. The queries stay within
// standard SQL (placeholders, RETURNING, ON CONFLICT) so SQLite and PostgreSQL run them as
// they are. A new area is a new class in its own file, added here.
class Store {
 private:
  std::unique_ptr<SharedDb> shared_;  // first: the areas below hold a reference to it

 public:
  // A SQLite file, or a postgresql:// address served by `pool_size` connections at most.
  explicit Store(const std::string& database, std::size_t pool_size = 8);

  Engine engine() const { return shared_->engine(); }

  AccountStore accounts{*shared_};
  ContactStore contacts{*shared_};
  GroupStore groups{*shared_};
  FriendGroupStore friend_groups{*shared_};
  ContactApplyStore contact_applies{*shared_};
  GroupApplyStore group_applies{*shared_};
  GroupRosterStore group_roster{*shared_};
  GroupSettingsStore group_settings{*shared_};
  MetaStore meta{*shared_};
  SessionStore sessions{*shared_};
  MessageStore messages{*shared_};
  UploadStore uploads{*shared_};
  ArticleStore articles{*shared_};
  ArticleClassStore article_classes{*shared_};
  AnnexStore annexes{*shared_};
  ArticleShareStore article_shares{*shared_};
  OrganizeStore organize{*shared_};
  OvertGroupStore overt_groups{*shared_};
  GroupVoteStore group_votes{*shared_};
  RtcCallStore rtc_calls{*shared_};
  MessageHistoryStore message_history{*shared_};
  MessageSearchStore message_search{*shared_};
  ForwardStore forwards{*shared_};
  EmoticonStore emoticons{*shared_};
  UserStorage storage{*shared_};
};

}  // namespace quoril
