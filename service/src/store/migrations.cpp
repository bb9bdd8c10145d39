// The schema's history, one numbered migration after another. It stays one list, however
// long it grows: its order is what it means, and a new migration is one more entry at its end.
#include "store/migrations.hpp"

namespace quoril {
namespace {

constexpr Migration kMigrations[] = {
    {1, R"sql(
CREATE TABLE users (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  mobile TEXT NOT NULL UNIQUE,
  nickname TEXT NOT NULL,
  password_hash TEXT NOT NULL,
  avatar TEXT NOT NULL DEFAULT '',
  gender INTEGER NOT NULL DEFAULT 0,
  motto TEXT NOT NULL DEFAULT '',
  email TEXT NOT NULL DEFAULT '',
  is_qiye INTEGER NOT NULL DEFAULT 0,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL
);
CREATE TABLE user_settings (
  user_id INTEGER PRIMARY KEY REFERENCES users(id) ON DELETE CASCADE,
  theme_bag_img TEXT NOT NULL DEFAULT '',
  card_bag_img TEXT NOT NULL DEFAULT ''
);
CREATE TABLE contacts (
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  friend_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  remark TEXT NOT NULL DEFAULT '',
  group_id INTEGER NOT NULL DEFAULT 0,
  created_at INTEGER NOT NULL,
  PRIMARY KEY (user_id, friend_id)
);
CREATE TABLE contact_applies (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  friend_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  remark TEXT NOT NULL DEFAULT '',
  status INTEGER NOT NULL DEFAULT 0,
  is_read INTEGER NOT NULL DEFAULT 0,
  created_at INTEGER NOT NULL
);
CREATE INDEX contact_applies_friend ON contact_applies(friend_id, is_read);
CREATE TABLE chat_groups (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  name TEXT NOT NULL,
  avatar TEXT NOT NULL DEFAULT '',
  profile TEXT NOT NULL DEFAULT '',
  creator_id INTEGER NOT NULL REFERENCES users(id),
  is_dismiss INTEGER NOT NULL DEFAULT 0,
  created_at INTEGER NOT NULL
);
CREATE TABLE group_members (
  group_id INTEGER NOT NULL REFERENCES chat_groups(id) ON DELETE CASCADE,
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  leader INTEGER NOT NULL DEFAULT 3,
  is_mute INTEGER NOT NULL DEFAULT 0,
  created_at INTEGER NOT NULL,
  PRIMARY KEY (group_id, user_id)
);
CREATE INDEX group_members_user ON group_members(user_id);
CREATE TABLE group_applies (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  group_id INTEGER NOT NULL REFERENCES chat_groups(id) ON DELETE CASCADE,
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  remark TEXT NOT NULL DEFAULT '',
  status INTEGER NOT NULL DEFAULT 0,
  is_read INTEGER NOT NULL DEFAULT 0,
  created_at INTEGER NOT NULL
);
CREATE INDEX group_applies_group ON group_applies(group_id, is_read);
CREATE TABLE meta (
  key TEXT PRIMARY KEY,
  value TEXT NOT NULL
);
)sql"},
    // Raised on every password change or reset; tokens carry it, so older ones stop working.
    {2, "ALTER TABLE users ADD COLUMN token_generation INTEGER NOT NULL DEFAULT 0;"},
    // Conversations: messages, each user's session list with its unread count, per-user
    // deletions, and the group settings that group detail shows.
    {3, R"sql(
ALTER TABLE chat_groups ADD COLUMN is_mute INTEGER NOT NULL DEFAULT 0;
ALTER TABLE chat_groups ADD COLUMN is_overt INTEGER NOT NULL DEFAULT 0;
ALTER TABLE group_members ADD COLUMN visit_card TEXT NOT NULL DEFAULT '';
CREATE TABLE group_notices (
  group_id INTEGER PRIMARY KEY REFERENCES chat_groups(id) ON DELETE CASCADE,
  content TEXT NOT NULL,
  modify_user_id INTEGER NOT NULL REFERENCES users(id),
  updated_at INTEGER NOT NULL
);
-- A private conversation is stored once under its two user ids in ascending order
-- (low_id, high_id); a group's under (group id, 0). The id is the message's sequence and
-- the history cursor.
CREATE TABLE messages (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  talk_mode INTEGER NOT NULL,
  low_id INTEGER NOT NULL,
  high_id INTEGER NOT NULL,
  msg_id TEXT NOT NULL,
  from_id INTEGER NOT NULL,
  msg_type INTEGER NOT NULL,
  extra TEXT NOT NULL,
  quote TEXT NOT NULL,
  is_revoked INTEGER NOT NULL DEFAULT 0,
  created_at INTEGER NOT NULL
);
CREATE UNIQUE INDEX messages_msg_id ON messages(talk_mode, low_id, high_id, msg_id);
CREATE INDEX messages_history ON messages(talk_mode, low_id, high_id, id);
CREATE TABLE message_deletions (
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  message_id INTEGER NOT NULL REFERENCES messages(id) ON DELETE CASCADE,
  PRIMARY KEY (user_id, message_id)
);
-- One row per user and conversation: the session list, pins, do-not-disturb and the unread
-- count. A removed session keeps its row (and its do-not-disturb) and comes back with the
-- next message.
CREATE TABLE talk_sessions (
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  talk_mode INTEGER NOT NULL,
  to_from_id INTEGER NOT NULL,
  is_top INTEGER NOT NULL DEFAULT 2,
  is_disturb INTEGER NOT NULL DEFAULT 2,
  is_robot INTEGER NOT NULL DEFAULT 2,
  is_delete INTEGER NOT NULL DEFAULT 0,
  unread_num INTEGER NOT NULL DEFAULT 0,
  msg_text TEXT NOT NULL DEFAULT '',
  updated_at INTEGER NOT NULL,
  PRIMARY KEY (user_id, talk_mode, to_from_id)
);
CREATE INDEX talk_sessions_list ON talk_sessions(user_id, is_delete, updated_at);
CREATE INDEX talk_sessions_conversation ON talk_sessions(talk_mode, to_from_id);
)sql"},
    // Chunked uploads of file messages, and file downloads, which name a message by its id
    // alone.
    {5, R"sql(
CREATE TABLE uploads (
  upload_id TEXT PRIMARY KEY,
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  file_name TEXT NOT NULL,
  file_size INTEGER NOT NULL,
  shard_size INTEGER NOT NULL,
  split_num INTEGER NOT NULL,
  received INTEGER NOT NULL DEFAULT 0,
  state INTEGER NOT NULL DEFAULT 0,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL
);
CREATE INDEX uploads_user ON uploads(user_id, state);
CREATE INDEX uploads_idle ON uploads(state, updated_at);
CREATE INDEX messages_by_msg_id ON messages(msg_id);
)sql"},
    // Notes: categories, tags, attachments, shares with one friend each, comments. A note or
    // attachment in the recycle bin carries the time it was deleted (0 while it is not).
    {6, R"sql(
CREATE TABLE article_classes (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  class_name TEXT NOT NULL,
  is_default INTEGER NOT NULL DEFAULT 2,
  sort INTEGER NOT NULL DEFAULT 0,
  created_at INTEGER NOT NULL
);
CREATE INDEX article_classes_user ON article_classes(user_id, sort);
CREATE TABLE articles (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  classify_id INTEGER NOT NULL REFERENCES article_classes(id),
  title TEXT NOT NULL,
  md_content TEXT NOT NULL,
  abstract TEXT NOT NULL DEFAULT '',
  image TEXT NOT NULL DEFAULT '',
  is_asterisk INTEGER NOT NULL DEFAULT 2,
  deleted_at INTEGER NOT NULL DEFAULT 0,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL
);
CREATE INDEX articles_user ON articles(user_id, deleted_at, updated_at);
CREATE INDEX articles_bin ON articles(deleted_at);
CREATE TABLE article_tags (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  tag_name TEXT NOT NULL,
  created_at INTEGER NOT NULL,
  UNIQUE (user_id, tag_name)
);
CREATE TABLE article_tag_links (
  article_id INTEGER NOT NULL REFERENCES articles(id) ON DELETE CASCADE,
  tag_id INTEGER NOT NULL REFERENCES article_tags(id),
  PRIMARY KEY (article_id, tag_id)
);
CREATE INDEX article_tag_links_tag ON article_tag_links(tag_id);
CREATE TABLE article_annexes (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  article_id INTEGER NOT NULL REFERENCES articles(id) ON DELETE CASCADE,
  annex_name TEXT NOT NULL,
  annex_size INTEGER NOT NULL,
  stored_name TEXT NOT NULL UNIQUE,
  deleted_at INTEGER NOT NULL DEFAULT 0,
  created_at INTEGER NOT NULL
);
CREATE INDEX article_annexes_article ON article_annexes(article_id, deleted_at);
CREATE INDEX article_annexes_bin ON article_annexes(deleted_at);
CREATE TABLE article_shares (
  token TEXT PRIMARY KEY,
  article_id INTEGER NOT NULL REFERENCES articles(id) ON DELETE CASCADE,
  to_user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  expires_at INTEGER NOT NULL
);
CREATE INDEX article_shares_reader ON article_shares(article_id, to_user_id);
CREATE TABLE article_comments (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  article_id INTEGER NOT NULL REFERENCES articles(id) ON DELETE CASCADE,
  parent_id INTEGER NOT NULL DEFAULT 0,
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  content TEXT NOT NULL,
  created_at INTEGER NOT NULL
);
CREATE INDEX article_comments_article ON article_comments(article_id, id);
)sql"},
    // Friend groups of each user's contact book (contacts.group_id points here, 0 = none),
    // the answer to a declined application, and the look-ups that find a pending one.
    {7, R"sql(
CREATE TABLE contact_groups (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  name TEXT NOT NULL,
  sort INTEGER NOT NULL DEFAULT 0,
  created_at INTEGER NOT NULL
);
CREATE INDEX contact_groups_user ON contact_groups(user_id, sort);
ALTER TABLE contact_applies ADD COLUMN reply TEXT NOT NULL DEFAULT '';
ALTER TABLE group_applies ADD COLUMN reply TEXT NOT NULL DEFAULT '';
CREATE INDEX contact_applies_pair ON contact_applies(user_id, friend_id, status);
CREATE INDEX group_applies_user ON group_applies(user_id, group_id, status);
CREATE INDEX chat_groups_overt ON chat_groups(is_overt, is_dismiss);
)sql"},
    // Profile birthdays (empty: not set), and e-mail addresses bound to one account at most.
    {8, R"sql(
ALTER TABLE users ADD COLUMN birthday TEXT NOT NULL DEFAULT '';
CREATE UNIQUE INDEX users_email ON users(email) WHERE email <> '';
)sql"},
    // The organization directory: organizations, their department trees and positions, and
    // where each enterprise user sits. Belonging to an organization is what makes a user an
    // enterprise user, so the flag on the account goes. Then group votes: the vote, its
    // options, and one row per voter holding the keys he chose.
    {9, R"sql(
CREATE TABLE organizations (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  name TEXT NOT NULL,
  created_at INTEGER NOT NULL
);
-- parent_id -1 is the top; ancestors are the ids above, from the top, joined by commas.
CREATE TABLE org_departments (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  org_id INTEGER NOT NULL REFERENCES organizations(id) ON DELETE CASCADE,
  parent_id INTEGER NOT NULL,
  name TEXT NOT NULL,
  ancestors TEXT NOT NULL,
  sort INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX org_departments_org ON org_departments(org_id, sort, id);
CREATE TABLE org_positions (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  org_id INTEGER NOT NULL REFERENCES organizations(id) ON DELETE CASCADE,
  name TEXT NOT NULL,
  sort INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE org_members (
  user_id INTEGER PRIMARY KEY REFERENCES users(id) ON DELETE CASCADE,
  org_id INTEGER NOT NULL REFERENCES organizations(id) ON DELETE CASCADE,
  dept_id INTEGER NOT NULL REFERENCES org_departments(id),
  created_at INTEGER NOT NULL
);
CREATE INDEX org_members_org ON org_members(org_id, dept_id);
CREATE TABLE org_member_positions (
  user_id INTEGER NOT NULL REFERENCES org_members(user_id) ON DELETE CASCADE,
  position_id INTEGER NOT NULL REFERENCES org_positions(id) ON DELETE CASCADE,
  PRIMARY KEY (user_id, position_id)
);
ALTER TABLE users DROP COLUMN is_qiye;
CREATE TABLE group_votes (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  group_id INTEGER NOT NULL REFERENCES chat_groups(id) ON DELETE CASCADE,
  user_id INTEGER NOT NULL REFERENCES users(id),
  title TEXT NOT NULL,
  answer_mode INTEGER NOT NULL,
  is_anonymous INTEGER NOT NULL,
  answer_num INTEGER NOT NULL,
  created_at INTEGER NOT NULL
);
CREATE INDEX group_votes_group ON group_votes(group_id);
CREATE TABLE group_vote_options (
  vote_id INTEGER NOT NULL REFERENCES group_votes(id) ON DELETE CASCADE,
  option_key TEXT NOT NULL,
  option_value TEXT NOT NULL,
  PRIMARY KEY (vote_id, option_key)
);
CREATE TABLE group_vote_answers (
  vote_id INTEGER NOT NULL REFERENCES group_votes(id) ON DELETE CASCADE,
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  options TEXT NOT NULL,
  created_at INTEGER NOT NULL,
  PRIMARY KEY (vote_id, user_id)
);
)sql"},
    // Calls placed through the service, by media room, and how each ended (result empty until
    // the first report).
    {10, R"sql(
CREATE TABLE rtc_calls (
  room_name TEXT PRIMARY KEY,
  talk_mode INTEGER NOT NULL,
  caller_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  to_from_id INTEGER NOT NULL,
  media TEXT NOT NULL,
  result TEXT NOT NULL DEFAULT '',
  duration_sec INTEGER NOT NULL DEFAULT 0,
  reported_by INTEGER NOT NULL DEFAULT 0,
  created_at INTEGER NOT NULL,
  ended_at INTEGER NOT NULL DEFAULT 0
);
)sql"},
    // What each merged forward carries, so its readers can open the messages it names; and
    // the pictures each user keeps as his own emoticons.
    {11, R"sql(
CREATE TABLE forward_items (
  forward_id INTEGER NOT NULL REFERENCES messages(id) ON DELETE CASCADE,
  item_order INTEGER NOT NULL,
  message_id INTEGER NOT NULL REFERENCES messages(id) ON DELETE CASCADE,
  PRIMARY KEY (forward_id, item_order)
);
CREATE INDEX forward_items_message ON forward_items (message_id);
CREATE INDEX messages_kind ON messages (talk_mode, low_id, high_id, msg_type, id);
CREATE TABLE user_emoticons (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  url TEXT NOT NULL,
  created_at INTEGER NOT NULL
);
CREATE UNIQUE INDEX user_emoticons_url ON user_emoticons (user_id, url);
)sql"},
    // Who stored each media file, and how large it is, for the storage quota. Files stored
    // before this have no owner on record and count for nobody.
    {15, R"sql(
CREATE TABLE media_files (
  name TEXT PRIMARY KEY,
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  size INTEGER NOT NULL,
  created_at INTEGER NOT NULL
);
CREATE INDEX media_files_user ON media_files (user_id);
CREATE INDEX article_annexes_user ON article_annexes (user_id);
)sql"},
    // Message search (store/search_index.cpp): on SQLite an FTS5 table whose tokenizer the
    // service registers, on PostgreSQL the same pieces as a tsvector under a GIN index; `conv`
    // names the conversation so a search looks only at the user's. Messages stored before are
    // indexed afterwards, newest first, a batch per transaction: search_backfill holds where
    // that work stands.
    {30, R"sql(
CREATE VIRTUAL TABLE message_index USING fts5(conv, body, tokenize = 'quoril', detail = column,
                                             columnsize = 0);
CREATE TABLE search_backfill (id INTEGER PRIMARY KEY, below INTEGER NOT NULL);
INSERT INTO search_backfill (id, below) SELECT 1, COALESCE(MAX(id), 0) + 1 FROM messages;
)sql",
     R"sql(
CREATE TABLE message_search (message_id BIGINT PRIMARY KEY, terms tsvector NOT NULL);
CREATE INDEX message_search_terms ON message_search USING GIN (terms);
CREATE TABLE search_backfill (id BIGINT PRIMARY KEY, below BIGINT NOT NULL);
INSERT INTO search_backfill (id, below) SELECT 1, COALESCE(MAX(id), 0) + 1 FROM messages;
)sql"},
};

}  // namespace

std::span<const Migration> schema_migrations() {
  return kMigrations;
}

}  // namespace quoril
