// Notes, categories, tags, attachments, sharing and comments against the running service.
#include <gtest/gtest.h>

#include "forms.hpp"
#include "shared_demo.hpp"

namespace quoril::test {
namespace {
using json = nlohmann::json;

// Exercises the note service end to end through HTTP and checks its replies: saving, listing,
// filtering and sorting notes, categories and tags, the note and attachment recycle bins,
// isolation between users, share tokens between friends, comments and the seeded demo library.
// Small helpers build request bodies and unwrap replies. ok posts to an API path, records a
// failure unless the status is 200, and then returns either the parsed body or an empty object,
// whose missing fields read as null. Most tests start from a fresh outsider account, so their
// lists hold only what they create. The share and comment tests use demo accounts instead.
json ok(const std::string& path, const Signed& user, const json& body) {
  auto reply = api(path, user, body);
  EXPECT_EQ(reply.status, 200) << path << ": " << reply.body;
  return reply.status == 200 ? reply.json() : json::object();
}

// Calling classify/edit without a classify_id creates a category. The reply carries the new id.
// The same call with an id renames an existing category, as the categories test shows.
std::int64_t new_class(const Signed& user, const std::string& name) {
  return ok("article/classify/edit", user, {{"name", name}})["classify_id"].get<std::int64_t>();
}

// A tag_id of 0 asks for a new tag rather than an edit.
std::int64_t new_tag(const Signed& user, const std::string& name) {
  return ok("article/tag/edit", user, {{"tag_id", 0}, {"tag_name", name}})["tag_id"]
      .get<std::int64_t>();
}

// An article_id of 0 creates a note. A classify_id of 0, the default, files it in the user's
// default category, as the first test checks.
std::int64_t new_note(const Signed& user, const std::string& title, const std::string& text,
                      std::int64_t classify_id = 0) {
  return ok("article/editor", user,
            {{"article_id", 0},
             {"classify_id", classify_id},
             {"title", title},
             {"md_content", text}})["article_id"]
      .get<std::int64_t>();
}

// The defaults list every note in sort order 1 with no filters. update overrides only the keys the
// caller gives. A caller passing {} gets JSON null, which is not an object, so the defaults go
// through untouched.
json list(const Signed& user, json query) {
  json body = {
      {"keyword", ""}, {"find_type", 1}, {"classify_id", 0}, {"tag_id", 0}, {"sort_type", 1}};
  if (query.is_object()) {
    body.update(query);
  }
  return ok("article/list", user, body)["items"];
}

// Values keep the reply's order, so comparing the result against an expected vector also checks
// the sort.
std::vector<std::int64_t> ids_of(const json& items, const char* field = "article_id") {
  std::vector<std::int64_t> ids;
  for (const auto& item : items) {
    ids.push_back(item[field].get<std::int64_t>());
  }
  return ids;
}

// Returns the first matching item, or JSON null. Indexing that null with a field name yields null,
// so a missing item mostly shows up as a failed expectation.
json find_by(const json& items, const char* field, std::int64_t id) {
  for (const auto& item : items) {
    if (item[field] == id) {
      return item;
    }
  }
  return nullptr;
}

// This goes through a multipart form with the article id as a field and the file as the "annex"
// part, not through api, because the service takes the file bytes raw.
HttpReply upload_annex(const Signed& user, std::int64_t article_id, const std::string& name,
                       const std::string& bytes) {
  return post_form(P(), "/api/v1/article-annex/upload", user.token,
                   Form{{{"article_id", std::to_string(article_id)}}, name, bytes, "annex"});
}

// The token travels in the query string because this GET returns the raw file rather than a JSON
// reply.
HttpReply download(const Signed& user, std::int64_t annex_id) {
  return http_request(P(), "GET",
                      "/api/v1/article-annex/download?annex_id=" + std::to_string(annex_id) +
                          "&token=" + user.token);
}

// Note a is put in the new category, tagged, and given markdown with an image. Note b stays
// uncategorised and is starred with action 1, so each filter below separates the two.
TEST(Notes, SavedNotesAreFiledFilteredAndSorted) {
  auto user = outsider(P());
  auto work = new_class(user, "工作");
  auto tag = new_tag(user, "周报");
  auto a = new_note(user, "Beta 计划", "# 计划\n\n上线 **周五**。\n\n![图](/files/x.png)", work);
  auto b = new_note(user, "Alpha 复盘", "复盘 100%_done");
  ok("article/tags", user, {{"article_id", a}, {"tag_ids", {tag}}});
  ok("article/asterisk", user, {{"article_id", b}, {"action", 1}});

  // Each case overrides some of list's defaults and gives the ids expected, in order. An empty
  // vector means the list must come back empty.
  struct Case {
    json query;
    std::vector<std::int64_t> expected;
  } cases[] = {
      {{{"find_type", 1}}, {b, a}},
      {{{"find_type", 1}, {"sort_type", 2}}, {a, b}},
      {{{"find_type", 1}, {"sort_type", 3}}, {b, a}},
      {{{"find_type", 1}, {"sort_type", 4}}, {a, b}},
      {{{"find_type", 2}}, {b}},
      {{{"find_type", 3}, {"classify_id", work}}, {a}},
      {{{"find_type", 4}, {"tag_id", tag}}, {a}},
      {{{"keyword", "周五"}}, {a}},
      {{{"keyword", "%_"}}, {b}},  // LIKE wildcards are plain text
      {{{"keyword", "无此内容"}}, {}},
  };
  // The dumped query labels any failing case.
  for (const auto& c : cases) {
    EXPECT_EQ(ids_of(list(user, c.query)), c.expected) << c.query.dump();
  }

  // List items carry summaries derived from the markdown. For example, "# 计划\n\n上线 **周五**。"
  // becomes the abstract "计划 上线 周五。": the heading mark and bold markers are dropped and the lines
  // are joined with spaces. The first image URL becomes image, and tags_id holds the tag ids as
  // text.
  auto item = find_by(list(user, {}), "article_id", a);
  EXPECT_EQ(item["class_name"], "工作");
  EXPECT_EQ(item["tags_id"], std::to_string(tag));
  EXPECT_EQ(item["image"], "/files/x.png");
  EXPECT_EQ(item["abstract"], "计划 上线 周五。");
  EXPECT_TRUE(is_datetime(item["updated_at"]));

  // Unlike the list summary, detail returns the markdown exactly as saved, the tags as id objects,
  // and an empty attachment list.
  auto detail = ok("article/detail", user, {{"article_id", a}});
  EXPECT_EQ(detail["md_content"], "# 计划\n\n上线 **周五**。\n\n![图](/files/x.png)");
  EXPECT_EQ(detail["tag_ids"], json::array({{{"id", tag}}}));
  EXPECT_EQ(detail["annex_list"], json::array());

  // A note saved without a category goes to the default one, which counts it.
  auto classes = ok("article/classify/list", user, json::object())["items"];
  // b was saved with classify_id 0. Its actual category id is read from the list and matched
  // against the category list.
  auto fallback = find_by(list(user, {}), "article_id", b)["classify_id"].get<std::int64_t>();
  auto default_class = find_by(classes, "id", fallback);
  EXPECT_EQ(default_class["is_default"], 1);
  // Each category's count holds only its own notes: the default holds b and the new category holds
  // a.
  EXPECT_EQ(default_class["count"], 1);
  EXPECT_EQ(find_by(classes, "id", work)["count"], 1);
  EXPECT_EQ(ok("article/tag/list", user, json::object())["tags"],
            json::array({{{"id", tag}, {"tag_name", "周报"}, {"count", 1}}}));

  // Saving again with an existing article_id updates that note in place. The reply carries the
  // same id and an abstract recomputed from the new text.
  auto saved = ok("article/editor", user,
                  {{"article_id", a},
                   {"classify_id", work},
                   {"title", "Beta 计划 v2"},
                   {"md_content", "新内容"}});
  EXPECT_EQ(saved["article_id"], a);
  EXPECT_EQ(saved["abstract"], "新内容");
  // A title of only spaces is refused with 400, so the title is checked after trimming.
  EXPECT_EQ(api("article/editor", user,
                {{"article_id", 0}, {"classify_id", 0}, {"title", "  "}, {"md_content", "x"}})
                .status,
            400);
}

// The tag is attached to a note before the refusals, so that deleting it meets the in-use rule.
TEST(Notes, CategoriesAndTagsKeepNotesSafe) {
  auto user = outsider(P());
  auto trip = new_class(user, "出差");
  auto tag = new_tag(user, "待办");
  auto note = new_note(user, "行程", "周一出发", trip);
  ok("article/tags", user, {{"article_id", note}, {"tag_ids", {tag}}});

  // A second tag with an existing name is a 409 conflict.
  EXPECT_EQ(api("article/tag/edit", user, {{"tag_id", 0}, {"tag_name", "待办"}}).status, 409);
  EXPECT_EQ(api("article/tag/delete", user, {{"tag_id", tag}}).status, 409);  // still in use
  // An empty tag_ids array clears every tag from the note. After that the tag is no longer in use
  // and can be deleted.
  ok("article/tags", user, {{"article_id", note}, {"tag_ids", json::array()}});
  ok("article/tag/delete", user, {{"tag_id", tag}});

  // Deleting a category keeps its notes, in the default category.
  ok("article/classify/delete", user, {{"classify_id", trip}});
  // Only the default category is left, and it now counts the note moved out of the deleted one.
  auto classes = ok("article/classify/list", user, json::object())["items"];
  ASSERT_EQ(classes.size(), 1u);
  EXPECT_EQ(classes[0]["is_default"], 1);
  EXPECT_EQ(classes[0]["count"], 1);
  // The default category itself cannot be deleted.
  EXPECT_EQ(api("article/classify/delete", user, {{"classify_id", classes[0]["id"]}}).status, 400);

  auto other = new_class(user, "其他");
  // Calling classify/edit with an id renames the category and creates nothing.
  ok("article/classify/edit", user, {{"classify_id", other}, {"name", "杂项"}});
  auto default_id = classes[0]["id"].get<std::int64_t>();
  // sort takes the full list of the user's category ids in the wanted order. The list call then
  // returns them in that order.
  ok("article/classify/sort", user, {{"classify_ids", {default_id, other}}});
  EXPECT_EQ(ids_of(ok("article/classify/list", user, json::object())["items"], "id"),
            (std::vector<std::int64_t>{default_id, other}));
  // A list that leaves out one of the user's categories is refused with 400.
  EXPECT_EQ(api("article/classify/sort", user, {{"classify_ids", {other}}}).status, 400);
}

// Deleting a note moves it to the bin. It then disappears from the list, and detail answers 404 as
// if the note did not exist.
TEST(Notes, RecycleBinKeepsDeletedNotesUntilRestoredOrRemoved) {
  auto user = outsider(P());
  auto kept = new_note(user, "留着", "内容");
  auto gone = new_note(user, "不要了", "内容");
  ok("article/delete", user, {{"article_id", kept}});
  ok("article/delete", user, {{"article_id", gone}});
  EXPECT_EQ(list(user, {}), json::array());
  EXPECT_EQ(api("article/detail", user, {{"article_id", kept}}).status, 404);

  auto bin = ok("article/recover-list", user, json::object())["items"];
  // The bin shows the most recently deleted note first: gone was deleted after kept, so gone
  // leads. Each entry reports 30 remaining days and the name of its category.
  EXPECT_EQ(ids_of(bin), (std::vector<std::int64_t>{gone, kept}));
  EXPECT_EQ(bin[0]["day"], 30);
  EXPECT_EQ(bin[0]["classify_name"], "默认分类");

  // recover returns a note to the live list. forever-delete removes a note from the bin for good.
  ok("article/recover", user, {{"article_id", kept}});
  ok("article/forever-delete", user, {{"article_id", gone}});
  EXPECT_EQ(ids_of(list(user, {})), std::vector<std::int64_t>{kept});
  EXPECT_EQ(ok("article/recover-list", user, json::object())["items"], json::array());
  // Only what is in the bin can be removed for good.
  EXPECT_EQ(api("article/forever-delete", user, {{"article_id", kept}}).status, 404);
}

// The owner creates a category, a tag, a note and an attachment. The intruder gets a note of their
// own, so the cases can also try to attach the owner's category or tag to the intruder's note.
TEST(Notes, AnotherUsersIdsFindNothing) {
  auto owner = outsider(P());
  auto intruder = outsider(P());
  auto cls = new_class(owner, "私密");
  auto tag = new_tag(owner, "机密");
  auto note = new_note(owner, "工资单", "秘密", cls);
  auto annex = upload_annex(owner, note, "a.txt", "secret").json()["annex_id"];
  auto mine = new_note(intruder, "我的", "x");

  // Each case is an intruder request that names one of the owner's ids somewhere.
  struct Case {
    const char* path;
    json body;
  } cases[] = {
      {"article/detail", {{"article_id", note}}},
      {"article/editor",
       {{"article_id", note}, {"classify_id", 0}, {"title", "x"}, {"md_content", "x"}}},
      {"article/delete", {{"article_id", note}}},
      {"article/move", {{"article_id", note}, {"classify_id", cls}}},
      {"article/move", {{"article_id", mine}, {"classify_id", cls}}},
      {"article/asterisk", {{"article_id", note}, {"action", 1}}},
      {"article/tags", {{"article_id", note}, {"tag_ids", json::array()}}},
      {"article/tags", {{"article_id", mine}, {"tag_ids", {tag}}}},
      {"article/list", {{"find_type", 3}, {"classify_id", cls}}},
      {"article/classify/edit", {{"classify_id", cls}, {"name", "x"}}},
      {"article/classify/delete", {{"classify_id", cls}}},
      {"article/tag/delete", {{"tag_id", tag}}},
      {"article/comment/list", {{"article_id", note}}},
      {"article/comment/create", {{"article_id", note}, {"parent_id", 0}, {"content", "x"}}},
      {"article/share-token", {{"article_id", note}, {"to_user_id", intruder.uid}}},
      {"article-annex/delete", {{"annex_id", annex}}},
      {"article-annex/recover", {{"annex_id", annex}}},
      {"article-annex/forever-delete", {{"annex_id", annex}}},
  };
  // Listing by another user's category is not refused: it returns an empty list. Every other
  // request must fail with 403 or 404.
  for (const auto& c : cases) {
    auto reply = api(c.path, intruder, c.body);
    if (std::string(c.path) == "article/list") {
      EXPECT_EQ(reply.json()["items"], json::array());
    } else {
      EXPECT_TRUE(reply.status == 403 || reply.status == 404) << c.path << ": " << reply.body;
    }
  }
  // Uploading to, or downloading from, another user's note answers 404 rather than revealing that
  // the note exists.
  EXPECT_EQ(upload_annex(intruder, note, "b.txt", "x").status, 404);
  EXPECT_EQ(download(intruder, annex).status, 404);
  // Nothing of the owner's changed.
  auto detail = ok("article/detail", owner, {{"article_id", note}});
  EXPECT_EQ(detail["title"], "工资单");
  EXPECT_EQ(detail["annex_list"].size(), 1u);
}

// About 300000 bytes plus an HTML script tag, under a file name with angle brackets. This checks
// that name and content are kept verbatim and never served as a page.
TEST(Notes, AttachmentsDownloadByteForByteAndGoThroughTheBin) {
  auto user = outsider(P());
  auto note = new_note(user, "附件", "见附件");
  auto bytes = some_bytes(300000, 5) + std::string("<script>alert(1)</script>");
  auto reply = upload_annex(user, note, "report <1>.html", bytes);
  ASSERT_EQ(reply.status, 200) << reply.body;
  auto record = reply.json();
  EXPECT_EQ(record["annex_name"], "report <1>.html");
  // annex_size is the exact byte count of what was sent.
  EXPECT_EQ(record["annex_size"], bytes.size());
  auto id = record["annex_id"].get<std::int64_t>();

  // The file comes back byte for byte. It is sent as an octet-stream attachment with nosniff, so a
  // browser saves the HTML rather than rendering it.
  auto file = download(user, id);
  ASSERT_EQ(file.status, 200);
  EXPECT_EQ(file.body, bytes);
  EXPECT_EQ(file.header("content-type"), "application/octet-stream");
  EXPECT_EQ(file.header("x-content-type-options"), "nosniff");
  EXPECT_TRUE(file.header("content-disposition").starts_with("attachment"));
  // A token the service did not issue gets 401. A valid token with an unknown attachment id gets
  // 404.
  EXPECT_EQ(http_request(
                P(), "GET",
                "/api/v1/article-annex/download?annex_id=" + std::to_string(id) + "&token=forged")
                .status,
            401);
  EXPECT_EQ(download(user, id + 100000).status, 404);

  // A deleted attachment leaves the note's detail. It shows up in the attachment bin with its
  // note's title and 30 days, and recover brings it back.
  ok("article-annex/delete", user, {{"annex_id", id}});
  EXPECT_EQ(ok("article/detail", user, {{"article_id", note}})["annex_list"], json::array());
  auto bin = ok("article-annex/recover-list", user, json::object())["items"];
  ASSERT_EQ(bin.size(), 1u);
  EXPECT_EQ(bin[0]["article_title"], "附件");
  EXPECT_EQ(bin[0]["day"], 30);
  ok("article-annex/recover", user, {{"annex_id", id}});
  EXPECT_EQ(ok("article/detail", user, {{"article_id", note}})["annex_list"].size(), 1u);

  // forever-delete needs the attachment to be in the bin first, so it is deleted again. Afterwards
  // the download answers 404.
  ok("article-annex/delete", user, {{"annex_id", id}});
  ok("article-annex/forever-delete", user, {{"annex_id", id}});
  EXPECT_EQ(download(user, id).status, 404);

  // Ten live attachments per note; an empty file is refused.
  for (int i = 0; i < 10; ++i) {
    // The permanently removed attachment no longer counts, so ten fresh uploads fit and the
    // eleventh is refused.
    ASSERT_EQ(upload_annex(user, note, "f" + std::to_string(i), "x").status, 200);
  }
  EXPECT_EQ(upload_annex(user, note, "f10", "x").status, 400);
  // The empty file goes to a new note, so it is refused for being empty, not for hitting the
  // ten-attachment limit.
  EXPECT_EQ(upload_annex(user, new_note(user, "空", "x"), "empty", "").status, 400);
}

// Demo users 1, 2 and 3 are used as the friends here. The outsider is nobody's friend, so sharing
// with them is refused with 403.
TEST(Notes, ShareTokenOpensOneNoteForOneFriend) {
  auto owner = demo_user(1);
  auto reader = demo_user(2);
  auto other_friend = demo_user(3);
  auto stranger = outsider(P());
  auto note = new_note(owner, "分享的笔记", "正文");
  auto secret = new_note(owner, "另一篇", "不分享");
  auto annex = upload_annex(owner, note, "a.bin", "abc").json()["annex_id"].get<std::int64_t>();

  EXPECT_EQ(api("article/share-token", owner, {{"article_id", note}, {"to_user_id", stranger.uid}})
                .status,
            403);
  // Each request issues a new token of at least 32 characters. The first token is still used below
  // after the second was issued, so a new token does not revoke earlier ones.
  auto token = ok("article/share-token", owner,
                  {{"article_id", note}, {"to_user_id", reader.uid}})["share_token"]
                   .get<std::string>();
  auto again = ok("article/share-token", owner,
                  {{"article_id", note}, {"to_user_id", reader.uid}})["share_token"]
                   .get<std::string>();
  EXPECT_GE(token.size(), 32u);
  EXPECT_NE(token, again);

  // A valid share shows the owner's note with the owner's id and nickname. It also lets the reader
  // download that note's attachment.
  auto shared_note =
      ok("article/share-detail", reader, {{"article_id", note}, {"share_token", token}});
  EXPECT_EQ(shared_note["md_content"], "正文");
  EXPECT_EQ(shared_note["user_id"], owner.uid);
  EXPECT_FALSE(shared_note["owner_nickname"].get<std::string>().empty());
  EXPECT_EQ(download(reader, annex).status, 200);

  // A token is bound to one reader and one note. Any other reader, any other note, a forged token
  // or a missing token gets 404.
  struct Case {
    const char* why;
    const Signed* who;
    std::int64_t article;
    std::string token;
  } refused[] = {
      {"another friend with the token", &other_friend, note, token},
      {"another note with the token", &reader, secret, token},
      {"a forged token", &reader, note, std::string(48, 'a')},
      {"no token", &reader, note, ""},
  };
  for (const auto& c : refused) {
    EXPECT_EQ(
        api("article/share-detail", *c.who, {{"article_id", c.article}, {"share_token", c.token}})
            .status,
        404)
        << c.why;
  }
  // Without a token, detail stays closed to the reader, and another friend cannot reach the
  // attachment.
  EXPECT_EQ(download(other_friend, annex).status, 404);
  EXPECT_EQ(api("article/detail", reader, {{"article_id", note}}).status, 404);

  // Deleting the note ends the share.
  ok("article/delete", owner, {{"article_id", note}});
  // Once the note is in the bin, the old token opens neither the note nor its attachment.
  EXPECT_EQ(
      api("article/share-detail", reader, {{"article_id", note}, {"share_token", token}}).status,
      404);
  EXPECT_EQ(download(reader, annex).status, 404);
}

// b takes the first item of their pending applications, which assumes a's application is the only
// one or comes first.
void befriend(const Signed& a, const Signed& b) {
  ok("contact-apply/create", a, {{"user_id", b.uid}, {"remark", "加个好友"}});
  auto apply = ok("contact-apply/list", b, json::object())["items"][0]["id"];
  ok("contact-apply/accept", b, {{"apply_id", apply}, {"remark", ""}});
}

// Two fresh outsiders are befriended here, so that ending and renewing the friendship touches no
// shared demo account.
TEST(Notes, AShareOpensNothingWhileTheTwoAreNotFriends) {
  auto owner = outsider(P());
  auto reader = outsider(P());
  befriend(owner, reader);
  auto note = new_note(owner, "朋友之间", "正文");
  auto annex = upload_annex(owner, note, "a.bin", "abc").json()["annex_id"].get<std::int64_t>();
  auto token = ok("article/share-token", owner,
                  {{"article_id", note}, {"to_user_id", reader.uid}})["share_token"]
                   .get<std::string>();
  // with_share opens the note for the reader. comment adds a top-level comment body to the same
  // fields.
  json with_share = {{"article_id", note}, {"share_token", token}};
  auto comment = with_share;
  comment.update({{"parent_id", 0}, {"content", "读过了"}});
  // Returns four statuses in a fixed order: share detail, comment list, comment creation and
  // attachment download.
  auto reads = [&] {
    std::vector<int> statuses;
    for (const auto* path : {"article/share-detail", "article/comment/list"}) {
      statuses.push_back(api(path, reader, with_share).status);
    }
    statuses.push_back(api("article/comment/create", reader, comment).status);
    statuses.push_back(download(reader, annex).status);
    return statuses;
  };
  ASSERT_EQ(reads(), std::vector<int>(4, 200));

  // Removing the contact closes all four reads, including posting a comment. The comment from the
  // first round stays, which is why the owner still sees exactly one.
  ok("contact/delete", owner, {{"user_id", reader.uid}});
  EXPECT_EQ(reads(), std::vector<int>(4, 404));
  // The owner's own note and attachment are his as before.
  EXPECT_EQ(ok("article/detail", owner, {{"article_id", note}})["md_content"], "正文");
  EXPECT_EQ(ok("article/comment/list", owner, {{"article_id", note}})["items"].size(), 1u);
  EXPECT_EQ(download(owner, annex).status, 200);

  // Friends again: the share, still within its days, opens the note again.
  befriend(reader, owner);
  EXPECT_EQ(reads(), std::vector<int>(4, 200));
}

// The reader holds a share token but, without it, cannot read the comments. Another friend using
// the reader's token cannot post.
TEST(Notes, CommentsNeedOwnershipOrAValidShare) {
  auto owner = demo_user(1);
  auto reader = demo_user(4);
  auto other_friend = demo_user(5);
  auto note = new_note(owner, "讨论稿", "请评论");
  auto token = ok("article/share-token", owner,
                  {{"article_id", note}, {"to_user_id", reader.uid}})["share_token"];
  json with_share = {{"article_id", note}, {"share_token", token}};

  EXPECT_EQ(api("article/comment/list", reader, {{"article_id", note}}).status, 404);
  EXPECT_EQ(api("article/comment/create", other_friend,
                {{"article_id", note}, {"share_token", token}, {"parent_id", 0}, {"content", "x"}})
                .status,
            404);

  // The owner comments without a token. The reader replies through the share, and the owner
  // replies to that reply using the same body, share token included.
  auto top = ok("article/comment/create", owner,
                {{"article_id", note}, {"parent_id", 0}, {"content", "第一条"}})["id"];
  auto body = with_share;
  body.update({{"parent_id", top}, {"content", "  回复一下  "}});
  auto reply = ok("article/comment/create", reader, body)["id"];
  body.update({{"parent_id", reply}, {"content", "再回复"}});
  ok("article/comment/create", owner, body);
  // A comment of only spaces is refused, so content is trimmed before checking.
  EXPECT_EQ(api("article/comment/create", reader,
                {{"article_id", note}, {"share_token", token}, {"parent_id", 0}, {"content", " "}})
                .status,
            400);

  // The three comments come back in creation order. The reply's padded text is stored trimmed, and
  // parent_user_nickname names the author of the comment it answers.
  auto items = ok("article/comment/list", reader, with_share)["items"];
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[1]["content"], "回复一下");
  EXPECT_EQ(items[1]["user_id"], reader.uid);
  EXPECT_EQ(items[1]["parent_user_nickname"], items[0]["nickname"]);

  // The reader may not delete the owner's comment; the owner may delete the reader's, and
  // its replies go with it.
  EXPECT_EQ(api("article/comment/delete", reader, {{"id", top}, {"share_token", token}}).status,
            403);
  // Deleting the reader's reply also removes the owner's reply below it, leaving only the top
  // comment.
  ok("article/comment/delete", owner, {{"id", reply}});
  items = ok("article/comment/list", owner, {{"article_id", note}})["items"];
  EXPECT_EQ(ids_of(items, "id"), std::vector<std::int64_t>{top.get<std::int64_t>()});
}

// Demo user 5 starts with seeded notes: a work-category note with a bash code block and one
// attachment, whose download begins with its title line and matches its recorded size.
TEST(Notes, DemoUsersStartWithALibrary) {
  auto user = demo_user(5);
  auto items = list(user, {{"keyword", "发布脚本"}});
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0]["class_name"], "工作");
  auto detail = ok("article/detail", user, {{"article_id", items[0]["article_id"]}});
  EXPECT_NE(detail["md_content"].get<std::string>().find("```bash"), std::string::npos);
  ASSERT_EQ(detail["annex_list"].size(), 1u);
  auto file = download(user, detail["annex_list"][0]["annex_id"].get<std::int64_t>());
  ASSERT_EQ(file.status, 200);
  EXPECT_TRUE(file.body.starts_with("上线检查清单"));
  EXPECT_EQ(file.body.size(), detail["annex_list"][0]["annex_size"]);

  // The pipes and spaces of a markdown table row are matched literally as a keyword.
  EXPECT_EQ(list(user, {{"keyword", "| 模块 |"}}).size(), 1u);  // the table note
  // The seed includes one starred note, three categories and two tags.
  EXPECT_EQ(list(user, {{"find_type", 2}}).size(), 1u);
  auto classes = ok("article/classify/list", user, json::object())["items"];
  EXPECT_EQ(classes.size(), 3u);
  EXPECT_EQ(ok("article/tag/list", user, json::object())["tags"].size(), 2u);
}

// Runs a separate service on its own port. Demo user 2 sees four notes before and after a stop and
// start, so the seed is applied once rather than on every start.
TEST(Notes, RestartingDoesNotSeedNotesAgain) {
  ServiceProcess own(test_args());
  auto count = [&] {
    auto me = demo_user(own.port(), 2);
    return api(own.port(), "article/list", me, {{"find_type", 1}}).json()["items"].size();
  };
  EXPECT_EQ(count(), 4u);
  own.stop();
  own.start();
  EXPECT_EQ(count(), 4u);
}

}  // namespace
}  // namespace quoril::test
