// The notes recycle bin's 30 days, with the clock in the test's hand; and what the library
// derives from a note's Markdown.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "api/article_annex_api.hpp"
#include "api/article_api.hpp"
#include "api_error.hpp"
#include "files/file_io.hpp"
#include "notes/article_text.hpp"
#include "store/store.hpp"

namespace quoril {
namespace {
namespace fs = std::filesystem;
using json = nlohmann::json;

// All times are epoch seconds counted from kT0, so each test moves the clock only by the now it
// passes. kQuota is 1 GiB.
constexpr std::int64_t kT0 = 1'700'000'000;
constexpr std::int64_t kDay = 24 * 3600;
constexpr std::int64_t kQuota = std::int64_t{1} << 30;
const std::string kAddress = "127.0.0.1";

class NotesBinTest : public ::testing::Test {
 protected:
  // mkdtemp fills in the XXXXXX of the buffer in place, which is why pattern.data() is passed and
  // then copied into dir_. The store, both APIs and one user are then set up, and every call acts
  // as that user.
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "quoril-notes-XXXXXX").string();
    ASSERT_TRUE(::mkdtemp(pattern.data()));
    dir_ = pattern;
    store_ = std::make_unique<Store>(dir_ / "db");
    NoteServices services{store_->articles,  store_->article_classes,
                          store_->annexes,   store_->article_shares,
                          store_->accounts,  store_->contacts,
                          annexes_dir(dir_), StorageQuota{store_->storage, kQuota}};
    register_article_api(router_, services);
    register_article_annex_api(router_, services);
    uid_ = *store_->accounts.create_user(NewUser{"13900000000", "甲", "hash"}, kT0);
  }
  // The store is released before its directory is removed.
  void TearDown() override {
    store_.reset();
    fs::remove_all(dir_);
  }

  // The path must be registered, because the result of find is used without a check. Each call
  // carries the test's user, its own now, the body and a loopback address.
  json call(const std::string& path, std::int64_t now, const json& body) {
    return router_.find("/api/v1/" + path)->handler(ApiCall{uid_, now, body, kAddress});
  }

  // Sends article_id 0 with the given title and body "x" to the editor at kT0, and returns the
  // article_id from the answer.
  std::int64_t note(const std::string& title) {
    return call("article/editor", kT0,
                {{"article_id", 0}, {"title", title}, {"md_content", "x"}})["article_id"]
        .get<std::int64_t>();
  }

  // An attachment of the note, with its bytes on disk.
  std::pair<std::int64_t, fs::path> annex(std::int64_t article_id, const std::string& stored) {
    // The annexes directory has to exist before write_file can put the stored bytes in it. Its
    // size, 5, is the length of "bytes".
    fs::create_directories(annexes_dir(dir_));
    write_file(annexes_dir(dir_) / stored, "bytes");
    auto made =
        store_->annexes.create(Annex{0, uid_, article_id, "a.txt", 5, stored, 0, 0, {}}, 10, kT0);
    return {made->id, annexes_dir(dir_) / stored};
  }

  // Returns the items array of the area's recover-list as seen at now.
  json bin(const char* area, std::int64_t now) {
    return call(std::string(area) + "/recover-list", now, json::object())["items"];
  }

  fs::path dir_;
  std::unique_ptr<Store> store_;
  Router router_;
  std::int64_t uid_ = 0;
};

// The note goes to the bin at kT0 and the attachment at kT0+kDay. At kT0+kDay+1 the note has 29
// days minus one second left, shown as 29. The attachment has 30 days minus one second left, shown
// as 30. At exactly 30 days after its deletion each one is gone.
TEST_F(NotesBinTest, DeletedThingsLeaveTheBinWithTheirFilesAfterThirtyDays) {
  auto doomed = note("旧笔记");
  auto [note_annex, note_file] = annex(doomed, "aaaa");
  auto [loose_annex, loose_file] = annex(note("留下的笔记"), "bbbb");
  call("article/delete", kT0, {{"article_id", doomed}});
  // This attachment belongs to the note that is kept, so it is the only thing of that note in the
  // bin.
  call("article-annex/delete", kT0 + kDay, {{"annex_id", loose_annex}});

  struct Step {
    std::int64_t now;
    std::size_t notes;
    std::int64_t note_days;
    std::size_t annexes;
    std::int64_t annex_days;
  } steps[] = {
      {kT0 + kDay + 1, 1, 29, 1, 30},  // days left are rounded up
      {kT0 + 29 * kDay, 1, 1, 1, 2},   // the last day
      {kT0 + 30 * kDay, 0, 0, 1, 1},   // the note is purged, the later attachment is not
      {kT0 + 31 * kDay, 0, 0, 0, 0},   // and now the attachment too
  };
  // Both bins are listed at each step's time. The streamed value in each failure message is the
  // offset from kT0 in seconds.
  for (const auto& step : steps) {
    auto notes = bin("article", step.now);
    auto annexes = bin("article-annex", step.now);
    ASSERT_EQ(notes.size(), step.notes) << step.now - kT0;
    ASSERT_EQ(annexes.size(), step.annexes) << step.now - kT0;
    if (step.notes > 0) {
      EXPECT_EQ(notes[0]["day"], step.note_days);
    }
    if (step.annexes > 0) {
      EXPECT_EQ(annexes[0]["day"], step.annex_days);
    }
  }
  // The doomed note's attachment was never deleted on its own, yet its file goes with the note.
  EXPECT_FALSE(fs::exists(note_file));
  EXPECT_FALSE(fs::exists(loose_file));
  EXPECT_FALSE(store_->annexes.find(note_annex));
  // A purged note cannot come back.
  EXPECT_THROW(call("article/recover", kT0 + 31 * kDay, {{"article_id", doomed}}), ApiError);
}

// The deadline is exact: at 30 days the recovery is refused, and one second before it is accepted.
TEST_F(NotesBinTest, RecoverAfterTheDeadlineIsRefused) {
  auto id = note("过期");
  call("article/delete", kT0, {{"article_id", id}});
  EXPECT_THROW(call("article/recover", kT0 + 30 * kDay, {{"article_id", id}}), ApiError);
  auto kept = note("未过期");
  call("article/delete", kT0, {{"article_id", kept}});
  EXPECT_NO_THROW(call("article/recover", kT0 + 30 * kDay - 1, {{"article_id", kept}}));
}

// The abstract drops Markdown marks, link targets and images, but keeps link text and table cells,
// including the --- separator row. first_image skips a javascript: target and a protocol-relative
// // address, and takes the next image that qualifies.
TEST(NoteText, AbstractAndFirstImage) {
  struct Case {
    const char* markdown;
    const char* abstract;
    const char* image;
  } cases[] = {
      {"# 标题\n\n正文 **加粗** `代码`", "标题 正文 加粗 代码", ""},
      {"见[文档](https://a.example/x)。", "见文档。", ""},
      {"![图](javascript:alert) ![b](https://img.example/p.png)", "", "https://img.example/p.png"},
      {"![a](/files/media/x.png)\n文字", "文字", "/files/media/x.png"},
      {"![a](//evil.example/x.png)", "", ""},
      {"| a | b |\n|---|---|\n| 1 | 2 |", "a b --- --- 1 2", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(note_abstract(c.markdown), c.abstract) << c.markdown;
    EXPECT_EQ(first_image(c.markdown), c.image) << c.markdown;
  }
  // The limit counts characters, not bytes: three ideographs are nine bytes in UTF-8.
  EXPECT_EQ(note_abstract("一二三四五", 3), "一二三");
}

}  // namespace
}  // namespace quoril
