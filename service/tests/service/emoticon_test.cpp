// Saved emoticons against the real service: uploads checked like media, collecting only a
// picture the collector can see, sending only one's own, and deleting only one's own.
#include <gtest/gtest.h>

#include "accounts.hpp"
#include "forms.hpp"
#include "shared_demo.hpp"

namespace quoril::test {
namespace {

using json = nlohmann::json;

// PNG's eight-byte signature followed by 2000 bytes from some_bytes; uploads of it are accepted,
// so its content passes as a picture.
const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + some_bytes(2000, 3);
// Starts with an ID3 tag, the header of an MP3 file; the emoticon upload refuses it with 415.
const std::string kMp3 = "ID3" + some_bytes(2000, 4);

HttpReply upload(const Signed& user, const std::string& name, const std::string& bytes) {
  return post_form(P(), "/api/v1/emoticon/customize/upload", user.token, Form{{}, name, bytes});
}

// Fails the test on a non-200 list reply and returns only the items, newest first.
json saved(const Signed& user) {
  auto reply = api("emoticon/customize/list", user, json::object());
  EXPECT_EQ(reply.status, 200) << reply.body;
  return reply.json()["items"];
}

// A private message (talk_mode 1) that names a saved emoticon by id; the id only resolves for its
// owner.
HttpReply send_emoticon(const Signed& from, std::int64_t to, std::int64_t emoticon_id) {
  return api("message/send", from,
             {{"type", "emoticon"},
              {"talk_mode", 1},
              {"to_from_id", to},
              {"body", {{"emoticon_id", emoticon_id}}}});
}

// The same bytes uploaded twice make two entries; the second, newest, heads the list.
TEST(Emoticons, UploadSendAndDeleteOnlyOnesOwn) {
  auto owner = demo_user(3), other = demo_user(4);
  auto first = upload(owner, "a.png", kPng);
  ASSERT_EQ(first.status, 200) << first.body;
  auto second = upload(owner, "b.png", kPng).json();
  auto id = second["emoticon_id"].get<std::int64_t>();
  // rfind with position 0 only matches at the start, so this checks the url begins with
  // /files/media/.
  EXPECT_EQ(second["url"].get<std::string>().rfind("/files/media/", 0), 0u);
  auto list = saved(owner);
  ASSERT_GE(list.size(), 2u);
  EXPECT_EQ(list[0], second) << "newest first";
  EXPECT_EQ(list[1], first.json());

  auto sent = send_emoticon(owner, other.uid, id);
  ASSERT_EQ(sent.status, 200) << sent.body;
  EXPECT_EQ(sent.json()["msg_type"], 3);
  EXPECT_EQ(json::parse(sent.json()["extra"].get<std::string>())["url"], second["url"]);

  // Knowing another user's id is not enough: both send and delete give 404 and the owner's list is
  // unchanged.
  EXPECT_EQ(send_emoticon(other, owner.uid, id).status, 404) << "not his to send";
  EXPECT_EQ(api("emoticon/customize/delete", other, {{"emoticon_id", id}}).status, 404);
  EXPECT_EQ(saved(owner)[0], second) << "still there";
  // After the owner deletes it, the first upload is on top again and sending the old id gives 404.
  EXPECT_EQ(api("emoticon/customize/delete", owner, {{"emoticon_id", id}}).status, 200);
  EXPECT_EQ(saved(owner)[0], first.json());
  EXPECT_EQ(send_emoticon(owner, other.uid, id).status, 404) << "deleted";
}

TEST(Emoticons, UploadsAreCheckedLikeMedia) {
  auto user = demo_user(3);
  auto before = saved(user).size();
  struct Case {
    const char* what;
    std::string name;
    std::string bytes;
    int status;
  };
  // The content decides, not the name: markup called x.png is refused like the MP3 with 415, while
  // empty bytes give 400; the unchanged list size then shows none was stored.
  for (const auto& c : std::vector<Case>{
           {"markup named .png", "x.png", "<svg onload=alert(1)></svg>", 415},
           {"sound", "x.mp3", kMp3, 415},
           {"empty", "x.png", "", 400},
       }) {
    EXPECT_EQ(upload(user, c.name, c.bytes).status, c.status) << c.what;
  }
  EXPECT_EQ(saved(user).size(), before);
}

// A picture becomes collectable only for those who can see it: not for the uploader before
// sending, then for the receiver, never for the outsider.
TEST(Emoticons, CollectsOnlyAPictureTheUserCanSee) {
  auto sender = demo_user(1), receiver = demo_user(2);
  auto picture = post_form(P(), "/api/v1/upload/media-file", sender.token, Form{{}, "p.png", kPng})
                     .json()["src"]
                     .get<std::string>();
  // Before it is sent nobody but the uploader knows the address, and he cannot collect it yet.
  EXPECT_EQ(api("emoticon/customize/create", sender, {{"url", picture}}).status, 403);
  // Sending it to user 2 as an image message is what lets him collect it next.
  ASSERT_EQ(api("message/send", sender,
                {{"type", "image"},
                 {"talk_mode", 1},
                 {"to_from_id", receiver.uid},
                 {"body", {{"url", picture}}}})
                .status,
            200);
  auto collected = api("emoticon/customize/create", receiver, {{"url", picture}});
  ASSERT_EQ(collected.status, 200) << collected.body;
  EXPECT_EQ(saved(receiver)[0]["url"], picture);

  auto stranger = outsider(P());
  EXPECT_EQ(api("emoticon/customize/create", stranger, {{"url", picture}}).status, 403);
  EXPECT_EQ(api("emoticon/customize/create", stranger,
                {{"url", "/files/demo/release-board_1280x720.png"}})
                .status,
            403)
      << "a picture of a group he is not in";
  EXPECT_TRUE(saved(stranger).empty());
  // An address that is no path at all is refused with 400, not 403.
  EXPECT_EQ(api("emoticon/customize/create", receiver, {{"url", "javascript:alert(1)"}}).status,
            400);
}

TEST(Emoticons, CollectsOnlyPicturesStoredHere) {
  auto sender = demo_user(1), receiver = demo_user(2);
  // apiBaseUrl from the settings; base + picture is the stored path as a full address.
  auto base = fetch_settings(P())["apiBaseUrl"].get<std::string>();
  auto picture = post_form(P(), "/api/v1/upload/media-file", sender.token, Form{{}, "p.png", kPng})
                     .json()["src"]
                     .get<std::string>();
  auto send_picture = [&](const std::string& url) {
    return api("message/send", sender,
               {{"type", "image"},
                {"talk_mode", 1},
                {"to_from_id", receiver.uid},
                {"body", {{"url", url}}}})
        .status;
  };
  // The interface shows a stored path under the service's address, and collects it so.
  ASSERT_EQ(send_picture(base + picture), 200);
  auto collected = api("emoticon/customize/create", receiver, {{"url", base + picture}});
  ASSERT_EQ(collected.status, 200) << collected.body;

  // Each address is accepted as an image message, yet both sides are refused with 400 and the same
  // message: a foreign host, the stored path on another host, base with an extra "0" or
  // "@img.example" so the address no longer names this service, a path outside /files/media, and a
  // video inside it.
  auto before = saved(receiver).size();
  // Image messages may carry any web address; none of these is a picture this service keeps.
  for (const auto& url :
       {std::string("https://img.example/cat.png"), std::string("http://img.example") + picture,
        base + "0" + picture, base + "@img.example" + picture, std::string("/downloads/cat.png"),
        std::string("/files/media/clip.mp4")}) {
    ASSERT_EQ(send_picture(url), 200) << url;
    for (const auto& collector : {sender, receiver}) {
      auto refused = api("emoticon/customize/create", collector, {{"url", url}});
      EXPECT_EQ(refused.status, 400) << url;
      EXPECT_EQ(refused.json()["message"], "只能收藏保存在本站的图片") << url;
    }
  }
  EXPECT_EQ(saved(receiver).size(), before);
}

TEST(Emoticons, SystemPicturesAreServed) {
  auto settings = fetch_settings(P());
  auto base = settings["emoticonBaseUrl"].get<std::string>();
  auto path = base.substr(base.find("/emoticons"));
  for (int number : {0, 58, 60, 89}) {
    auto reply = http_request(P(), "GET", path + "/" + std::to_string(number) + ".gif");
    ASSERT_EQ(reply.status, 200) << number;
    EXPECT_EQ(reply.header("content-type"), "image/gif");
    EXPECT_EQ(reply.body.substr(0, 6), "GIF89a");
  }
  EXPECT_EQ(http_request(P(), "GET", path + "/59.gif").status, 404) << "a number the table skips";
  // A path that climbs out of the emoticon directory must not be served.
  EXPECT_NE(http_request(P(), "GET", path + "/../settings.js").status, 200);
}

}  // namespace
}  // namespace quoril::test
