/*
 * Exercises the running service's file routes over HTTP. Media uploads are checked by their
 * content, named after their stated size and served back with range support. Chunked uploads are
 * opened by upload/init-multipart and filled in order, and some uploads are refused from their
 * headers alone. Stored files under /files are never rendered as pages, and file messages download
 * only for conversation members. The helpers chain: uploaded() opens an upload and sends every
 * chunk, file_message() turns the upload id into a message, and download_link() puts that msg_id
 * and a token into the query. All tests use the service reached through P() and the demo users, so
 * each one builds the uploads it reads.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "forms.hpp"
#include "raw_socket.hpp"
#include "security/random.hpp"
#include "shared_demo.hpp"
#include "store/message_kinds.hpp"
#include "store/store.hpp"

namespace quoril::test {
namespace {
namespace fs = std::filesystem;

// The eight-byte PNG signature followed by 5000 bytes from some_bytes, so the whole value is 5008
// bytes long; the range checks below rely on that total.
const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + some_bytes(5000, 7);

HttpReply get(const std::string& target, const Headers& headers = {}) {
  return http_request(P(), "GET", target, {}, headers);
}

HttpReply upload_media(const Signed& user, const Form& form) {
  return post_form(P(), "/api/v1/upload/media-file", user.token, form);
}

// Opens a chunked upload of the declared size and returns its upload_id.
std::string start_upload(const Signed& user, const std::string& name, std::int64_t size) {
  auto reply = api("upload/init-multipart", user, {{"file_name", name}, {"file_size", size}});
  EXPECT_EQ(reply.status, 200) << reply.body;
  // On a refused init this returns an empty id instead of reading upload_id from an error body, so
  // later calls still run and fail with their own status.
  return reply.status == 200 ? reply.json()["upload_id"].get<std::string>() : std::string();
}

// Sends one chunk as a multipart form; split_index counts from 1 and split_num is the total number
// of chunks.
HttpReply put_chunk(const Signed& user, const std::string& id, int index, int count,
                    const std::string& bytes) {
  Form form{{{"upload_id", id},
             {"split_index", std::to_string(index)},
             {"split_num", std::to_string(count)}},
            "blob",
            bytes};
  return post_form(P(), "/api/v1/upload/multipart", user.token, form);
}

// A complete upload of `bytes` (in chunks of the service's size) by `user`.
std::string uploaded(const Signed& user, const std::string& name, const std::string& bytes) {
  auto reply = api("upload/init-multipart", user,
                   {{"file_name", name}, {"file_size", static_cast<std::int64_t>(bytes.size())}});
  EXPECT_EQ(reply.status, 200) << reply.body;
  auto id = reply.json()["upload_id"].get<std::string>();
  // The chunk size comes from the service, so the split below follows whatever shard_size init
  // reports rather than a size fixed in the test.
  auto shard = reply.json()["shard_size"].get<std::size_t>();
  // Rounds up: with a shard of 1000 bytes, 2500 bytes give (2500 + 999) / 1000 = 3 chunks.
  int count = static_cast<int>((bytes.size() + shard - 1) / shard);
  for (int i = 0; i < count; ++i) {
    // substr clamps at the end, so the last chunk carries only the remainder (500 bytes in the
    // example above); chunks go out strictly in index order.
    auto chunk = put_chunk(user, id, i + 1, count, bytes.substr(i * shard, shard));
    EXPECT_EQ(chunk.status, 200) << chunk.body;
  }
  return id;
}

// Sends a file message whose body names only the upload; the service supplies the name and size
// from the upload itself.
HttpReply send_file(const Signed& from, int talk_mode, std::int64_t to,
                    const std::string& upload_id) {
  return api("message/send", from,
             {{"type", "file"},
              {"talk_mode", talk_mode},
              {"to_from_id", to},
              {"body", {{"upload_id", upload_id}}}});
}

// The file message of a complete upload, as the upload drawer sends it; its msg_id.
std::string file_message(const Signed& from, int talk_mode, std::int64_t to,
                         const std::string& upload_id) {
  auto reply = send_file(from, talk_mode, to, upload_id);
  EXPECT_EQ(reply.status, 200) << reply.body;
  return reply.status == 200 ? reply.json()["msg_id"].get<std::string>() : std::string();
}

std::string download_link(const std::string& msg_id, const std::string& token) {
  // talk_mode is always 1 here, even for the group messages below, and those still download, so
  // the tests expect msg_id alone to decide the conversation.
  return "/api/v1/talk/file-download?msg_id=" + msg_id + "&talk_mode=1&token=" + token;
}

TEST(FilesTest, PicturesAreStoredUnderTheirSizeAndServedAsPictures) {
  auto user = demo_user(1);
  auto reply = upload_media(user, Form{{{"width", "640"}, {"height", "480"}}, "a.png", kPng});
  ASSERT_EQ(reply.status, 200) << reply.body;
  auto src = reply.json()["src"].get<std::string>();
  // The name is 32 lowercase hex characters, then _640x480 taken from the width and height form
  // fields, then an extension taken from the content.
  EXPECT_TRUE(std::regex_match(src, std::regex("/files/media/[0-9a-f]{32}_640x480\\.png"))) << src;

  // Serving must return the stored bytes unchanged, with the type recognised at upload and with no
  // attachment disposition, so pictures show inline.
  auto served = get(src);
  EXPECT_EQ(served.status, 200);
  EXPECT_EQ(served.body, kPng);
  EXPECT_EQ(served.header("content-type"), "image/png");
  EXPECT_EQ(served.header("x-content-type-options"), "nosniff");
  EXPECT_EQ(served.header("content-disposition"), "");
  // Browsers keep pictures; shared caches must not, they may come from private conversations.
  EXPECT_EQ(served.header("cache-control"), "private, max-age=31536000, immutable");

  // Seeking: a part of the file, and a range past its end.
  auto part = get(src, {{"Range", "bytes=100-199"}});
  // bytes=100-199 is inclusive, which is 100 bytes answered with 206.
  EXPECT_EQ(part.status, 206);
  EXPECT_EQ(part.body, kPng.substr(100, 100));
  // The total after the slash is the whole file, 8 + 5000 = 5008.
  EXPECT_EQ(part.header("content-range"), "bytes 100-199/" + std::to_string(kPng.size()));
  // 999999 starts beyond the 5008-byte file, so the range cannot be met and the answer is 416.
  EXPECT_EQ(get(src, {{"Range", "bytes=999999-"}}).status, 416);

  // Sound and video keep their own types; a name without a size stays without one.
  auto video = upload_media(user, Form{{},
                                       "clip.bin",
                                       std::string("\0\0\0\x18"
                                                   "ftypmp42",
                                                   12) +
                                           some_bytes(100)});
  ASSERT_EQ(video.status, 200) << video.body;
  auto video_src = video.json()["src"].get<std::string>();
  EXPECT_TRUE(std::regex_match(video_src, std::regex("/files/media/[0-9a-f]{32}\\.mp4")));
  EXPECT_EQ(get(video_src).header("content-type"), "video/mp4");
}

TEST(FilesTest, MediaUploadRefusesWhatIsNotMedia) {
  auto user = demo_user(2);
  // Each case pairs a form with the status it must get; a refusal must come with a non-empty
  // message.
  struct Case {
    const char* what;
    Form form;
    int status;
  } cases[] = {
      {"HTML named .png", {{}, "pic.png", "<html><script>alert(1)</script></html>"}, 415},
      {"SVG", {{}, "pic.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"><script/></svg>"}, 415},
      {"empty file", {{}, "pic.png", ""}, 400},
      {"no file part", {{{"width", "1"}}, "", ""}, 400},
      {"bad width", {{{"width", "0"}, {"height", "10"}}, "pic.png", kPng}, 400},
      {"width without height", {{{"width", "10"}}, "pic.png", kPng}, 400},
  };
  for (const auto& c : cases) {
    auto reply = upload_media(user, c.form);
    EXPECT_EQ(reply.status, c.status) << c.what << ": " << reply.body;
    EXPECT_FALSE(reply.json()["message"].get<std::string>().empty()) << c.what;
  }
  // A JSON body instead of a multipart form is refused with 400.
  auto json = post_json(P(), "/api/v1/upload/media-file", {{"file", "x"}}, user.token);
  EXPECT_EQ(json.status, 400) << json.body;
  // The same valid PNG without a token gets 401.
  EXPECT_EQ(post_form(P(), "/api/v1/upload/media-file", "", Form{{}, "a.png", kPng}).status, 401);
}

TEST(FilesTest, ChunkedUploadChecksOrderSizeAndOwner) {
  auto owner = demo_user(1);
  auto other = demo_user(2);
  // 104857601 is 100 MiB + 1 and is refused; exactly 100 MiB is accepted, so the limit includes
  // its own value.
  auto over =
      api("upload/init-multipart", owner, {{"file_name", "big.iso"}, {"file_size", 104857601}});
  EXPECT_EQ(over.status, 400) << over.body;
  auto at_limit =
      api("upload/init-multipart", owner, {{"file_name", "big.iso"}, {"file_size", 104857600}});
  ASSERT_EQ(at_limit.status, 200) << at_limit.body;
  auto shard = at_limit.json()["shard_size"].get<std::size_t>();
  EXPECT_GT(shard, 0u);
  // A shard above 4 MiB would come close to the chunk route's own body limit (16 MiB in the header
  // test below).
  EXPECT_LE(shard, 4u * 1024 * 1024) << "well under the chunk route's body limit";
  // A name made only of spaces is refused.
  EXPECT_EQ(api("upload/init-multipart", owner, {{"file_name", "  "}, {"file_size", 1}}).status,
            400);

  // shard + 10 bytes give exactly two chunks: a full shard and a 10-byte tail.
  auto bytes = some_bytes(shard + 10, 3);
  auto id = start_upload(owner, "x.bin", static_cast<std::int64_t>(bytes.size()));
  // Chunk 2 before chunk 1 is an ordering conflict (409); another user's chunk is 403; an unknown
  // 32-hex id is 404.
  EXPECT_EQ(put_chunk(owner, id, 2, 2, bytes.substr(shard)).status, 409) << "out of order";
  EXPECT_EQ(put_chunk(other, id, 1, 2, bytes.substr(0, shard)).status, 403);
  ASSERT_EQ(put_chunk(owner, id, 1, 2, bytes.substr(0, shard)).status, 200);
  // Resending a chunk already stored is accepted, so a client may retry one.
  EXPECT_EQ(put_chunk(owner, id, 1, 2, bytes.substr(0, shard)).status, 200) << "repeat";
  // 9 bytes where 10 are still owed makes a short final chunk, refused with 400. The full tail
  // then completes the upload.
  EXPECT_EQ(put_chunk(owner, id, 2, 2, bytes.substr(shard, 9)).status, 400) << "short final";
  EXPECT_EQ(put_chunk(owner, id, 2, 2, bytes.substr(shard)).status, 200);
  EXPECT_EQ(put_chunk(owner, "0123456789abcdef0123456789abcdef", 1, 1, "x").status, 404);
}

TEST(FilesTest, UploadsAreRefusedFromTheirHeaderBeforeAnyOfTheBody) {
  auto owner = demo_user(1);
  auto other = demo_user(2);
  auto id = start_upload(owner, "x.bin", 100);
  // 100 MiB, the media route's limit; one byte more is the 413 case.
  const std::uint64_t large = 100 * 1024 * 1024;
  // Swaps the last two characters of a valid token for "xx", so its shape is right but it does not
  // verify.
  const std::string forged = owner.token.substr(0, owner.token.size() - 2) + "xx";
  struct Case {
    const char* what;
    std::string target;
    std::string authorization;
    std::uint64_t declared;
    int status;
  } cases[] = {
      {"no token", "/api/v1/upload/media-file", "", large, 401},
      {"forged token", "/api/v1/upload/media-file", "Bearer " + forged, large, 401},
      {"not a bearer", "/api/v1/article-annex/upload", owner.token, large, 401},
      {"chunk without token", "/api/v1/upload/multipart?upload_id=" + id, "", 1024, 401},
      {"over the route's limit", "/api/v1/upload/media-file", "Bearer " + owner.token, large + 1,
       413},
      {"chunk over the route's limit", "/api/v1/upload/multipart?upload_id=" + id,
       "Bearer " + owner.token, 16 * 1024 * 1024 + 1, 413},
      {"someone else's upload", "/api/v1/upload/multipart?upload_id=" + id, "Bearer " + other.token,
       1024, 403},
      {"no such upload", "/api/v1/upload/multipart?upload_id=" + std::string(32, 'a'),
       "Bearer " + owner.token, 1024, 404},
  };
  for (const auto& c : cases) {
    // Sends only a request head declaring c.declared bytes, then reports the reply, whether the
    // connection was closed and whether anything was stored.
    auto answer = answer_to_upload_header(P(), shared.process().data_dir(), c.target,
                                          c.authorization, c.declared);
    EXPECT_EQ(answer.status(), c.status) << c.what << ": " << answer.reply;
    // The JSON body must follow right after the blank line that ends the headers, and its code
    // must equal the HTTP status.
    EXPECT_NE(answer.reply.find("\r\n\r\n{\"code\":" + std::to_string(c.status)), std::string::npos)
        << c.what;
    if (c.status == 413) {
      EXPECT_NE(answer.reply.find("请求体过大"), std::string::npos) << c.what;
    }
    // Each refusal closes the connection, because the declared body was never read and the stream
    // cannot carry another request.
    EXPECT_NE(answer.reply.find("Connection: close\r\n"), std::string::npos) << c.what;
    EXPECT_TRUE(answer.closed) << c.what;
    EXPECT_TRUE(answer.stored_nothing) << c.what;
  }
  // The owner naming his own upload goes on to send the chunk.
  ASSERT_EQ(post_form(P(), "/api/v1/upload/multipart?upload_id=" + id, owner.token,
                      Form{{{"upload_id", id}, {"split_index", "1"}, {"split_num", "1"}},
                           "blob",
                           some_bytes(100)})
                .status,
            200);
  // A browser's preflight of an upload carries no token and no file.
  auto preflight =
      http_request(P(), "OPTIONS", "/api/v1/upload/media-file", "",
                   {{"Origin", "http://example.test"}, {"Access-Control-Request-Method", "POST"}});
  EXPECT_EQ(preflight.status, 204);
}

TEST(FilesTest, StoredFilesNeverRunInThePage) {
  // Writes files straight into the data directory, without any upload check, so the test covers
  // how /files serves whatever is found there.
  auto dir = shared.process().data_dir() / "files" / "other";
  fs::create_directories(dir);
  std::ofstream(dir / "page.html") << "<script>alert(1)</script>";
  std::ofstream(dir / "vector.svg") << "<svg xmlns='http://www.w3.org/2000/svg'/>";
  for (const char* target : {"/files/other/page.html", "/files/other/vector.svg"}) {
    auto reply = get(target);
    EXPECT_EQ(reply.status, 200) << target;
    // HTML and SVG are served as attachments with nosniff, so the browser saves them instead of
    // rendering them.
    EXPECT_EQ(reply.header("content-disposition"), "attachment") << target;
    EXPECT_EQ(reply.header("x-content-type-options"), "nosniff") << target;
  }
  // Literal or percent-encoded '..' segments, a bare directory, a missing file and anything under
  // uploads all get 404.
  for (const char* target :
       {"/files/../quoril.db", "/files/%2e%2e/quoril.db", "/files/../keys/x",
        "/files/media/..%2f..%2fquoril.db", "/files/", "/files/nothing.png", "/files/uploads/x"}) {
    EXPECT_EQ(get(target).status, 404) << target;
  }
}

TEST(FilesTest, DemoPictureIsARealPictureOfItsAnnouncedSize) {
  auto reply = get("/files/demo/release-board_1280x720.png");
  ASSERT_EQ(reply.status, 200);
  EXPECT_EQ(reply.header("content-type"), "image/png");
  // Checks the length first so the substr calls below read real bytes.
  ASSERT_GT(reply.body.size(), 24u);
  EXPECT_EQ(reply.body.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  // In a PNG the first chunk is IHDR; its type sits at bytes 12–15, and width and height follow as
  // 32-bit big-endian numbers.
  EXPECT_EQ(reply.body.substr(12, 4), "IHDR");
  // 0x00000500 = 1280 and 0x000002D0 = 720, the size the file name announces.
  EXPECT_EQ(reply.body.substr(16, 8), std::string("\0\0\x05\x00\0\0\x02\xd0", 8));
}

TEST(FilesTest, DownloadIsForMembersOnlyAndByteIdentical) {
  auto sender = demo_user(1);
  auto peer = demo_user(2);
  // 3 MiB + 17 bytes, so the upload spans several chunks whenever the shard is smaller than the
  // file, and the last chunk is partial.
  auto bytes = some_bytes(3 * 1024 * 1024 + 17, 9);
  // A name with non-ASCII characters and quotes tests both filename forms in the disposition
  // header.
  auto id = uploaded(sender, "季度 \"报告\".pdf", bytes);
  auto msg_id = file_message(sender, 1, peer.uid, id);
  auto link = [&](const std::string& token) { return download_link(msg_id, token); };

  for (const auto* user : {&sender, &peer}) {
    auto reply = get(link(user->token));
    ASSERT_EQ(reply.status, 200) << reply.body.substr(0, 200);
    // Compares with == rather than EXPECT_EQ so a mismatch does not print megabytes of bytes.
    EXPECT_TRUE(reply.body == bytes) << "download differs from the upload";
    EXPECT_EQ(reply.header("content-type"), "application/octet-stream");
    EXPECT_EQ(reply.header("content-disposition"),
              "attachment; filename=\"__ ____.pdf\"; filename*=UTF-8''"
              "%E5%AD%A3%E5%BA%A6%20%22%E6%8A%A5%E5%91%8A%22.pdf");
    EXPECT_EQ(reply.header("cache-control"), "private, no-store");
  }
  // A user outside the conversation gets 404, the same answer as a missing message, not 403.
  EXPECT_EQ(get(link(outsider(P()).token)).status, 404);
  // Demo user 3 is a friend of both but not part of the one-to-one conversation between users 1
  // and 2.
  EXPECT_EQ(get(link(demo_user(3).token)).status, 404) << "a friend outside the conversation";
  // A missing, malformed or forged token gets 401.
  EXPECT_EQ(get(link("")).status, 401);
  EXPECT_EQ(get(link("not-a-token")).status, 401);
  EXPECT_EQ(get(link(sender.token.substr(0, sender.token.size() - 2) + "xx")).status, 401);
  // A missing msg_id is a bad request (400); an unknown msg_id is not found (404).
  EXPECT_EQ(get("/api/v1/talk/file-download?talk_mode=1&token=" + sender.token).status, 400);
  EXPECT_EQ(get("/api/v1/talk/file-download?msg_id=nope&token=" + sender.token).status, 404);
  // The header works as well as the query.
  EXPECT_EQ(http_request(P(), "GET", "/api/v1/talk/file-download?msg_id=" + msg_id, {},
                         {{"Authorization", "Bearer " + peer.token}})
                .status,
            200);
}

TEST(FilesTest, GroupFilesAreForCurrentMembers) {
  auto sender = demo_user(1);
  auto id = uploaded(sender, "plan.txt", "group plan");
  auto msg_id = file_message(sender, 2, product_group(), id);
  auto link = [&](const Signed& user) { return download_link(msg_id, user.token); };
  // Demo user 4 is expected to belong to product_group and so gets the bytes.
  auto member = get(link(demo_user(4)));
  EXPECT_EQ(member.status, 200);
  EXPECT_EQ(member.body, "group plan");
  EXPECT_EQ(get(link(outsider(P()))).status, 404);
}

TEST(FilesTest, UploadedFileBecomesAFileMessageInTheRecords) {
  auto sender = demo_user(3);
  auto peer = demo_user(4);
  auto bytes = some_bytes(2 * 1024 * 1024 + 5, 11);
  auto id = uploaded(sender, "设计稿.zip", bytes);

  // Only the uploader may send an upload as a message.
  EXPECT_EQ(send_file(peer, 1, sender.uid, id).status, 403) << "someone else's upload";
  // Declares 10 bytes but sends a single 5-byte chunk, which is refused, so the upload stays
  // incomplete and cannot be sent.
  auto half = start_upload(sender, "half.bin", 10);
  ASSERT_EQ(put_chunk(sender, half, 1, 1, "12345").status, 400);
  EXPECT_EQ(send_file(sender, 1, peer.uid, half).status, 400) << "not complete";
  // Sending into a group the sender is not in is refused with 403.
  EXPECT_EQ(send_file(sender, 2, product_group() + 999, id).status, 403) << "not his group";

  auto msg_id = file_message(sender, 1, peer.uid, id);
  // The records page lists newest first, so item 0 is the message just sent.
  auto page = records(P(), peer, 1, sender.uid, 0, 5);
  ASSERT_FALSE(page["items"].empty());
  auto record = page["items"][0];
  EXPECT_EQ(record["msg_id"], msg_id);
  EXPECT_EQ(record["msg_type"], kFile);
  EXPECT_EQ(record["from_id"], sender.uid);
  // extra arrives as a JSON string and has to be parsed before its name and size can be compared.
  auto extra = nlohmann::json::parse(record["extra"].get<std::string>());
  EXPECT_EQ(extra["name"], "设计稿.zip");
  EXPECT_EQ(extra["size"], bytes.size());
  // The conversation list shows a file message as a fixed label, not the file name.
  EXPECT_EQ(find_session(sessions(P(), peer), 1, sender.uid)["msg_text"], "[文件消息]");

  auto download = get(download_link(msg_id, peer.token));
  ASSERT_EQ(download.status, 200);
  EXPECT_TRUE(download.body == bytes) << "download differs from the upload";

  // Sending the same upload again is a second message of the same file.
  auto again = file_message(sender, 1, peer.uid, id);
  EXPECT_NE(again, msg_id);
  EXPECT_EQ(get(download_link(again, sender.token)).status, 200);
}

TEST(FilesTest, DemoFileMessagesCanBeDownloaded) {
  auto member = demo_user(2);
  // Scans every page of the demo group's history for one known file message; it stops at the first
  // match and fails only if none is found.
  for (const auto& record : all_pages(P(), member, 2, product_group(), 100)) {
    auto extra = nlohmann::json::parse(record["extra"].get<std::string>());
    if (record["msg_type"] != kFile || extra["name"] != "迭代计划-第1周.csv") {
      continue;
    }
    auto reply =
        get("/api/v1/talk/file-download?talk_mode=1&msg_id=" + record["msg_id"].get<std::string>() +
            "&token=" + member.token);
    ASSERT_EQ(reply.status, 200) << reply.body;
    EXPECT_EQ(reply.body.size(), extra["size"].get<std::size_t>());
    // rfind(prefix, 0) == 0 is a starts-with test, here for the CSV's header row.
    EXPECT_EQ(reply.body.rfind("任务,负责人,状态\n", 0), 0u);
    return;
  }
  ADD_FAILURE() << "the demo group has no file message";
}

}  // namespace
}  // namespace quoril::test
