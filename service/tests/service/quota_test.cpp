/*
 * Checks that a per-user storage quota is enforced across two service instances that share one
 * database and one data directory. Media files, emoticons, article annexes and multipart upload
 * reservations are all charged against the same total, whichever instance receives them. An upload
 * that does not fit gets a 413 reply whose message states the quota, the room left and the size
 * asked for. A user who is already full is refused from the request header alone. Unfinished
 * multipart uploads stop counting once their last chunk is more than a day old.
 */
#include <gtest/gtest.h>

#include "conversations.hpp"
#include "forms.hpp"
#include "raw_socket.hpp"
#include "service_process.hpp"
#include "store/shared_db.hpp"

namespace quoril::test {
namespace {
namespace fs = std::filesystem;

constexpr std::int64_t kKiB = 1024;
constexpr std::int64_t kMiB = 1024 * kKiB;
constexpr const char* kMediaPath = "/api/v1/upload/media-file";
constexpr const char* kAnnexPath = "/api/v1/article-annex/upload";
constexpr const char* kEmoticonPath = "/api/v1/emoticon/customize/upload";

// Prefixes eight bytes of header to filler, so the result is exactly `bytes` long; callers pass at
// least 8.
std::string picture(std::int64_t bytes) {
  return std::string("\x89PNG\r\n\x1a\n", 8) + some_bytes(static_cast<std::size_t>(bytes) - 8, 5);
}

// Returns an empty string when the reply's JSON has no "message" key, so a comparison fails
// instead of throwing.
std::string message_of(const HttpReply& reply) {
  return reply.json().value("message", std::string());
}

// Two instances on one database and one data directory, as a deployment runs them, each
// giving every user 3 MiB.
class StorageQuotaTest : public ::testing::Test {
 protected:
  std::uint16_t one() const { return first_.port(); }
  std::uint16_t two() const { return second_.port(); }

  // Only reserves room for a multipart upload of `size` bytes; no data is sent.
  static HttpReply start_upload(std::uint16_t port, const Signed& user, std::int64_t size) {
    return api(port, "upload/init-multipart", user, {{"file_name", "a.bin"}, {"file_size", size}});
  }
  // Every call creates a new article (article_id 0) through the editor, then attaches a
  // `bytes`-long file to it, so each annex is charged separately.
  static HttpReply upload_annex(std::uint16_t port, const Signed& user, std::int64_t bytes) {
    auto note =
        api(port, "article/editor", user,
            {{"article_id", 0}, {"classify_id", 0}, {"title", "附件"}, {"md_content", "x"}});
    EXPECT_EQ(note.status, 200) << note.body;
    auto id = std::to_string(note.json()["article_id"].get<std::int64_t>());
    return post_form(port, kAnnexPath, user.token,
                     Form{{{"article_id", id}}, "a.bin", some_bytes(bytes), "annex"});
  }

  // first_ is declared before second_ and so is built first; second_ reads first_'s database and
  // data directory while it is constructed.
  ServiceProcess first_{test_args({"--user-quota", "3M"})};
  ServiceProcess second_{test_args({"--user-quota", "3M", "--database", first_.database()}),
                         first_.data_dir()};
};

TEST_F(StorageQuotaTest, EverythingAUserKeepsCountsWhicheverInstanceHeAsks) {
  auto user = outsider(one());
  auto other = outsider(two());
  ASSERT_EQ(post_form(one(), kMediaPath, user.token, Form{{}, "a.png", picture(768 * kKiB)}).status,
            200);
  ASSERT_EQ(
      post_form(two(), kEmoticonPath, user.token, Form{{}, "e.png", picture(256 * kKiB)}).status,
      200);
  // Usage so far is 768 + 256 KiB, and this reservation adds 1536 KiB; with the 256 KiB annex the
  // total is 2816 KiB of the 3072 KiB quota, leaving the 256 KiB the message below reports.
  auto started = start_upload(two(), user, 1536 * kKiB);
  ASSERT_EQ(started.status, 200) << started.body;
  auto annex = upload_annex(two(), user, 256 * kKiB);
  ASSERT_EQ(annex.status, 200) << annex.body;

  // 256 KiB left, on either instance, for every kind of file.
  HttpReply over[] = {
      start_upload(one(), user, 300 * kKiB),
      post_form(two(), kMediaPath, user.token, Form{{}, "b.png", picture(300 * kKiB)}),
      upload_annex(one(), user, 300 * kKiB),
      post_form(one(), kEmoticonPath, user.token, Form{{}, "f.png", picture(300 * kKiB)}),
  };
  for (const auto& reply : over) {
    EXPECT_EQ(reply.status, 413) << reply.body;
    EXPECT_EQ(message_of(reply), "存储空间不足：每位用户可存储 3 MB，剩余 256 KB，本次需要 300 KB");
  }
  // What still fits is taken, to the byte; then nothing more is.
  EXPECT_EQ(start_upload(one(), user, 256 * kKiB).status, 200);
  // The 256 KiB reservation above leaves exactly zero bytes, so even one more byte is refused.
  EXPECT_EQ(start_upload(two(), user, 1).status, 413);
  EXPECT_EQ(start_upload(one(), user, 0).status, 200) << "an empty file takes no room";
  // Another user's room is his own.
  EXPECT_EQ(start_upload(two(), other, 3 * kMiB).status, 200);
}

TEST_F(StorageQuotaTest, AFullUserIsRefusedBeforeTheBody) {
  auto user = outsider(one());
  // A reservation alone fills the whole 3 MiB quota, without any chunk being uploaded.
  ASSERT_EQ(start_upload(two(), user, 3 * kMiB).status, 200);
  for (const char* target : {kMediaPath, kAnnexPath, kEmoticonPath}) {
    // Only the upload header is sent, with kMiB passed as the announced size. The reply must be a
    // 413, the connection must close, and nothing may be written to the shared data directory.
    auto answer =
        answer_to_upload_header(one(), first_.data_dir(), target, "Bearer " + user.token, kMiB);
    EXPECT_EQ(answer.status(), 413) << target << ": " << answer.reply;
    EXPECT_NE(answer.reply.find("存储空间不足"), std::string::npos) << target;
    EXPECT_TRUE(answer.closed) << target;
    EXPECT_TRUE(answer.stored_nothing) << target;
  }
  // A body small enough to be mostly a form's framing is read, and its file judged exactly.
  auto small = post_form(two(), kMediaPath, user.token, Form{{}, "a.png", picture(100)});
  EXPECT_EQ(small.status, 413) << small.body;
}

TEST_F(StorageQuotaTest, UnfinishedUploadsExpireAfterADayAndNoLongerCount) {
  auto user = outsider(one());
  auto started = start_upload(one(), user, 3 * kMiB);
  ASSERT_EQ(started.status, 200) << started.body;
  auto id = started.json()["upload_id"].get<std::string>();
  auto shard = started.json()["shard_size"].get<std::int64_t>();
  // Sends chunk `index` through the second instance for an upload started on the first. split_num
  // is the ceiling of 3 MiB over the shard size; for a 1 MiB shard it is (3145728 + 1048575) /
  // 1048576 = 3.
  auto chunk = [&](int index) {
    return post_form(two(), "/api/v1/upload/multipart", user.token,
                     Form{{{"upload_id", id},
                           {"split_index", std::to_string(index)},
                           {"split_num", std::to_string((3 * kMiB + shard - 1) / shard)}},
                          "blob",
                          some_bytes(static_cast<std::size_t>(shard))});
  };
  ASSERT_EQ(chunk(1).status, 200);
  // The reservation still holds the full 3 MiB after one chunk has arrived.
  EXPECT_EQ(start_upload(two(), user, 1).status, 413);

  // The last chunk came more than a day ago, as far as the database knows.
  open_database(first_.database())
      ->prepare("UPDATE uploads SET updated_at = updated_at - ? WHERE upload_id = ?")
      .bind(1, std::int64_t{24 * 3600 + 1})
      .bind(2, id)
      .run();
  // Moving updated_at back by a day plus one second makes the upload expire, so its 3 MiB
  // reservation no longer counts and a fresh one fits.
  EXPECT_EQ(start_upload(two(), user, 3 * kMiB).status, 200);
  auto late = chunk(2);
  // A chunk for the expired upload is refused with 404, and its partial file is gone from the
  // shared data directory.
  EXPECT_EQ(late.status, 404) << late.body;
  EXPECT_EQ(message_of(late), "上传任务不存在或已过期");
  EXPECT_FALSE(fs::exists(first_.data_dir() / "uploads" / (id + ".part")));
}

}  // namespace
}  // namespace quoril::test
