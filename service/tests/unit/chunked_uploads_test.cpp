/*
 * Tests ChunkedUploads against a real Store in a temporary directory. Uploads are announced with
 * start, filled chunk by chunk with put, turned into file messages, and swept when idle. Each
 * chunk is a request-body file with four bytes of framing before and after, so the tests also
 * check that only the declared range is copied. content_ is a patterned byte string two shards and
 * 1000 bytes long, and piece cuts it into three chunks. status_of turns an ApiError into its
 * status and a normal return into 200.
 */
#include "files/chunked_uploads.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <memory>

#include "api/upload_api.hpp"
#include "api_error.hpp"
#include "files/file_io.hpp"
#include "files/storage_quota.hpp"
#include "store/message_kinds.hpp"
#include "store/store.hpp"

namespace quoril {
namespace {
namespace fs = std::filesystem;

constexpr std::int64_t kShard = ChunkedUploads::kShardSize;
// A fixed time in seconds. The tests' times are offsets from it, with kIdleSeconds added directly.
constexpr std::int64_t kT0 = 1'700'000'000;

class ChunkedUploadsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "quoril-uploads-XXXXXX").string();
    ASSERT_TRUE(::mkdtemp(pattern.data()));
    dir_ = pattern;
    store_ = std::make_unique<Store>(dir_ / "db");
    owner_ = *store_->accounts.create_user(NewUser{"13900000001", "甲", "h"}, kT0);
    other_ = *store_->accounts.create_user(NewUser{"13900000002", "乙", "h"}, kT0);
    uploads_ = std::make_shared<ChunkedUploads>(store_->uploads, dir_ / "uploads");
    for (std::size_t i = 0; i < content_.size(); ++i) {
      // i*31 mod 251 gives varying bytes, so a misplaced or truncated shard changes the assembled
      // file.
      content_[i] = static_cast<char>(i * 31 % 251);
    }
  }
  void TearDown() override {
    uploads_.reset();
    store_.reset();
    fs::remove_all(dir_);
  }

  // A request body holding `bytes` after a few bytes of form framing.
  Chunk chunk(const std::string& id, std::int64_t index, std::int64_t count, std::string bytes) {
    auto source = dir_ / ("body-" + std::to_string(++bodies_));
    write_file(source, "head" + bytes + "tail");
    // Offset 4 skips the "head" prefix, and the length leaves out the "tail" suffix.
    return Chunk{id, index, count, source, 4, bytes.size()};
  }
  // Chunk `index` (1-based) of `content_` cut into shards.
  Chunk piece(const std::string& id, std::int64_t index) {
    // Index 1 starts at byte 0. For index 3, substr stops at the end, which leaves the 1000-byte
    // remainder.
    auto from = static_cast<std::size_t>((index - 1) * kShard);
    return chunk(id, index, 3, content_.substr(from, static_cast<std::size_t>(kShard)));
  }

  static int status_of(const std::function<void()>& call) {
    try {
      call();
    } catch (const ApiError& error) {
      return error.status;
    }
    return 200;
  }

  fs::path dir_;
  std::unique_ptr<Store> store_;
  std::shared_ptr<ChunkedUploads> uploads_;
  std::int64_t owner_ = 0, other_ = 0;
  int bodies_ = 0;
  std::string content_ = std::string(static_cast<std::size_t>(2 * kShard + 1000), '\0');
};

TEST_F(ChunkedUploadsTest, ChunksInOrderAssembleTheAnnouncedFile) {
  auto plan = uploads_->start(owner_, "报告.pdf", static_cast<std::int64_t>(content_.size()), kT0);
  EXPECT_EQ(plan.shard_size, kShard);
  const auto& id = plan.upload_id;

  uploads_->put(owner_, piece(id, 1), kT0);
  // The reply to chunk 1 was lost and it comes again: accepted, stored once.
  uploads_->put(owner_, piece(id, 1), kT0);
  EXPECT_EQ(
      status_of([&] { uploads_->put(owner_, chunk(id, 1, 3, std::string(kShard, 'x')), kT0); }),
      409)
      << "a different chunk under a stored index is not a repeat";
  EXPECT_EQ(status_of([&] { uploads_->put(owner_, piece(id, 3), kT0); }), 409) << "skips chunk 2";
  // The announced size needs three shards, so a count of 2 contradicts it.
  EXPECT_EQ(status_of([&] {
              uploads_->put(owner_, chunk(id, 2, 2, content_.substr(kShard, kShard)), kT0);
            }),
            400)
      << "wrong chunk count";
  EXPECT_EQ(status_of([&] { uploads_->put(other_, piece(id, 2), kT0); }), 403);
  EXPECT_EQ(status_of([&] { uploads_->take_for_message(owner_, id, kT0); }), 400) << "not complete";
  uploads_->put(owner_, piece(id, 2), kT0);

  // The final chunk must be exactly what is left of the announced size.
  auto rest = content_.substr(2 * kShard);
  // A chunk one byte short of the 1000-byte remainder and one a byte over it are both refused.
  EXPECT_EQ(status_of([&] { uploads_->put(owner_, chunk(id, 3, 3, rest.substr(1)), kT0); }), 400);
  EXPECT_EQ(status_of([&] { uploads_->put(owner_, chunk(id, 3, 3, rest + "x"), kT0); }), 400);
  uploads_->put(owner_, piece(id, 3), kT0);
  uploads_->put(owner_, piece(id, 3), kT0);  // a lost reply to the last chunk

  // Asking for 10 bytes past the end shows that nothing trails the assembled file.
  auto assembled = read_range(dir_ / "uploads" / id, 0, content_.size() + 10);
  EXPECT_EQ(assembled, content_);
  EXPECT_FALSE(fs::exists(dir_ / "uploads" / (id + ".part")));
}

TEST_F(ChunkedUploadsTest, OnlyTheUploadersCompleteUploadBecomesAFileMessage) {
  auto kind = file_send_kind(uploads_);
  auto id = uploads_->start(owner_, "a.txt", 5, kT0).upload_id;
  nlohmann::json body{{"upload_id", id}};
  auto send = [&](std::int64_t uid, const nlohmann::json& b) {
    return kind(SendRequest{uid, 1, uid == owner_ ? other_ : owner_, b, kT0});
  };
  EXPECT_EQ(status_of([&] { send(owner_, body); }), 400) << "no bytes yet";
  uploads_->put(owner_, chunk(id, 1, 1, "hello"), kT0);
  EXPECT_EQ(status_of([&] { send(other_, body); }), 403);
  // A path-like id names no upload and gets 404.
  EXPECT_EQ(status_of([&] { send(owner_, {{"upload_id", "../../etc/passwd"}}); }), 404);
  EXPECT_EQ(status_of([&] { send(owner_, nlohmann::json::object()); }), 400);

  auto content = send(owner_, body);
  EXPECT_EQ(content.msg_type, kFile);
  EXPECT_EQ(content.extra, (nlohmann::json{{"name", "a.txt"}, {"size", 5}, {"upload_id", id}}));

  // An empty file has no chunk and is complete as announced.
  auto empty = uploads_->start(owner_, "empty.txt", 0, kT0).upload_id;
  EXPECT_EQ(send(owner_, {{"upload_id", empty}}).extra["size"], 0);
}

TEST_F(ChunkedUploadsTest, AbandonedUploadsAreSweptAndSentOnesKept) {
  // idle receives one of its two chunks at kT0 and nothing more. late is completed halfway through
  // the idle period, so it outlives the first two sweeps.
  auto idle = uploads_->start(owner_, "idle.bin", kShard + 1, kT0).upload_id;
  uploads_->put(owner_, chunk(idle, 1, 2, std::string(kShard, 'i')), kT0);
  auto sent = uploads_->start(owner_, "sent.bin", 3, kT0).upload_id;
  uploads_->put(owner_, chunk(sent, 1, 1, "abc"), kT0);
  uploads_->take_for_message(owner_, sent, kT0);
  auto late = uploads_->start(owner_, "late.bin", 3, kT0).upload_id;
  const auto later = kT0 + ChunkedUploads::kIdleSeconds / 2;
  uploads_->put(owner_, chunk(late, 1, 1, "xyz"), later);  // complete, not yet sent

  // One second before kIdleSeconds the idle upload is kept. One second after, its record and .part
  // file are gone.
  uploads_->sweep(kT0 + ChunkedUploads::kIdleSeconds - 1);
  EXPECT_TRUE(store_->uploads.find(idle));

  uploads_->sweep(kT0 + ChunkedUploads::kIdleSeconds + 1);
  EXPECT_FALSE(store_->uploads.find(idle));
  EXPECT_FALSE(fs::exists(dir_ / "uploads" / (idle + ".part")));
  EXPECT_EQ(status_of([&] { uploads_->put(owner_, chunk(idle, 2, 2, "i"), later); }), 404);
  // late was last touched at kIdleSeconds/2, so it is not yet idle long enough. sent keeps its
  // file because it was taken for a message.
  EXPECT_TRUE(store_->uploads.find(late));
  EXPECT_TRUE(fs::exists(dir_ / "uploads" / sent));

  // Starting an upload sweeps too, at most every few minutes.
  auto next = kT0 + 10 * ChunkedUploads::kIdleSeconds;
  // Ten idle periods on, start runs a sweep that removes late but keeps sent.
  uploads_->start(other_, "new.bin", 1, next);
  EXPECT_FALSE(store_->uploads.find(late));
  EXPECT_FALSE(fs::exists(dir_ / "uploads" / late));
  EXPECT_TRUE(store_->uploads.find(sent));
}

TEST_F(ChunkedUploadsTest, ExpiredUploadsNoLongerCountAgainstTheQuotaNorGoOn) {
  // A quota of ten shards. The owner has announced 2 shards, 3 bytes and 5 bytes.
  StorageQuota quota(store_->storage, 10 * kShard);
  auto idle = uploads_->start(owner_, "idle.bin", 2 * kShard, kT0).upload_id;
  uploads_->put(owner_, chunk(idle, 1, 2, std::string(kShard, 'i')), kT0);
  auto complete = uploads_->start(owner_, "done.bin", 3, kT0).upload_id;
  uploads_->put(owner_, chunk(complete, 1, 1, "abc"), kT0);
  auto sent = uploads_->start(owner_, "sent.bin", 5, kT0).upload_id;
  uploads_->put(owner_, chunk(sent, 1, 1, "12345"), kT0);
  uploads_->take_for_message(owner_, sent, kT0);

  // Announced sizes count from the start, sent or not, for a day after the last chunk.
  const auto last_counted = kT0 + ChunkedUploads::kIdleSeconds;
  // The room is 10 shards less 2 shards, 3 and 5 bytes, which is 8 shards less 8.
  EXPECT_EQ(quota.room(owner_, last_counted), 8 * kShard - 8);
  EXPECT_EQ(quota.room(other_, last_counted), 10 * kShard);
  // Then only what became a message does, before any sweep ran.
  const auto expired = last_counted + 1;
  // After expiry only the 5 sent bytes count, so the room is 10 shards less 5, and asking for one
  // byte more gives 413.
  EXPECT_EQ(quota.room(owner_, expired), 10 * kShard - 5);
  EXPECT_EQ(status_of([&] { quota.require_room(owner_, 10 * kShard - 4, expired); }), 413);
  quota.require_room(owner_, 10 * kShard - 5, expired);

  // An expired upload is gone for its owner too, and its bytes with it.
  EXPECT_EQ(status_of([&] { uploads_->put(owner_, chunk(idle, 2, 2, "i"), expired); }), 404);
  EXPECT_FALSE(store_->uploads.find(idle));
  EXPECT_FALSE(fs::exists(dir_ / "uploads" / (idle + ".part")));
  EXPECT_EQ(status_of([&] { uploads_->take_for_message(owner_, complete, expired); }), 404);
  EXPECT_FALSE(fs::exists(dir_ / "uploads" / complete));
  // The sent upload still gives its 5 bytes at the expired time.
  EXPECT_EQ(uploads_->take_for_message(owner_, sent, expired).file_size, 5);
}

TEST_F(ChunkedUploadsTest, UnsentUploadsPerUserAreBounded) {
  // kMaxUnsentPerUser starts fill the owner's allowance. The next one gets 429, while another user
  // is unaffected.
  for (int i = 0; i < ChunkedUploads::kMaxUnsentPerUser; ++i) {
    uploads_->start(owner_, "f", 10, kT0);
  }
  EXPECT_EQ(status_of([&] { uploads_->start(owner_, "f", 10, kT0); }), 429);
  EXPECT_EQ(status_of([&] { uploads_->start(other_, "f", 10, kT0); }), 200);
}

}  // namespace
}  // namespace quoril
