#pragma once

#include <filesystem>

#include "store/accounts.hpp"
#include "store/article_annexes.hpp"
#include "store/article_classes.hpp"
#include "store/article_shares.hpp"
#include "store/articles.hpp"
#include "store/contact_applies.hpp"
#include "store/contacts.hpp"
#include "store/friend_groups.hpp"
#include "store/group_applies.hpp"
#include "store/group_roster.hpp"
#include "store/group_settings.hpp"
#include "store/groups.hpp"
#include "store/messages.hpp"
#include "store/meta.hpp"
#include "store/rtc_calls.hpp"
#include "store/sessions.hpp"
#include "store/shared_db.hpp"
#include "store/uploads.hpp"

namespace quoril {

// All persistent state, one area per member; callers never see SQL. The queries stay within
// standard SQL (placeholders, RETURNING, ON CONFLICT) so another engine can run them as they
// are. A new area is a new class in its own file, added here.
class Store {
 private:
  SharedDb shared_;  // first: the areas below hold a reference to it

 public:
  explicit Store(const std::filesystem::path& database_file);

  AccountStore accounts{shared_};
  ContactStore contacts{shared_};
  GroupStore groups{shared_};
  FriendGroupStore friend_groups{shared_};
  ContactApplyStore contact_applies{shared_};
  GroupApplyStore group_applies{shared_};
  GroupRosterStore group_roster{shared_};
  GroupSettingsStore group_settings{shared_};
  MetaStore meta{shared_};
  SessionStore sessions{shared_};
  MessageStore messages{shared_};
  UploadStore uploads{shared_};
  ArticleStore articles{shared_};
  ArticleClassStore article_classes{shared_};
  AnnexStore annexes{shared_};
  ArticleShareStore article_shares{shared_};
  RtcCallStore rtc_calls{shared_};
};

}  // namespace quoril
