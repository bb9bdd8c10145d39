/*
 * Fills each demo user's notes library with the same content: two named classes beside the default
 * one, two tags, and four notes, three of them Markdown with code blocks or a table. Some notes
 * get tags and a star. Notes are dated a few hours before `now`, so their order follows the
 * offsets. A checklist file is also written to the annex directory under a random name and
 * registered as an attachment of the deploy note.
 */
#include "seed/notes.hpp"

#include <string>

#include "files/file_io.hpp"
#include "notes/article_text.hpp"
#include "security/random.hpp"

namespace quoril {
namespace {

constexpr std::int64_t kHour = 3600;

constexpr const char* kDeployNote = R"md(# 发布脚本备忘

发布前先在预发环境跑一遍：

```bash
./scripts/build release
./scripts/deploy --env staging --tag "$(git describe --tags)"
```

回滚只需要指定上一个标签：

```bash
./scripts/deploy --env production --tag v2.3.1
```

> 发布窗口：周四 20:00 之后。
)md";

constexpr const char* kPlanNote = R"md(# 第二季度计划

| 模块 | 负责人 | 截止日期 | 状态 |
|---|---|---|---|
| 消息同步 | 张 | 04-30 | 进行中 |
| 笔记分享 | 李 | 05-15 | 未开始 |
| 音视频通话 | 王 | 06-10 | 设计中 |

- [x] 需求评审
- [ ] 接口联调
- [ ] 灰度发布
)md";

constexpr const char* kReadingNote = R"md(# 读书笔记：《代码整洁之道》

1. 函数只做一件事。
2. 名字要说明意图。
3. 注释解释 **为什么**，而不是做了什么。

```cpp
// 好的名字胜过注释
bool is_expired(std::int64_t deleted_at, std::int64_t now);
```
)md";

constexpr const char* kChecklist =
    "上线检查清单\n"
    "==========\n"
    "1. 数据库迁移已在预发环境执行\n"
    "2. 配置文件已更新并复核\n"
    "3. 监控告警已开启\n"
    "4. 回滚方案已演练\n";

// Derives the abstract and the first image from the Markdown at creation, so the stored summary
// fields match the body; returns the new article id.
std::int64_t add_note(Store& store, std::int64_t user, std::int64_t class_id,
                      const std::string& title, const std::string& markdown, std::int64_t when) {
  return store.articles.create(
      user, ArticleText{class_id, title, markdown, note_abstract(markdown), first_image(markdown)},
      when);
}

}  // namespace

void seed_demo_notes(Store& store, const std::filesystem::path& annex_dir,
                     const std::array<std::int64_t, 5>& users, std::int64_t now) {
  // Must exist before any checklist file is written; an existing directory is left as is.
  std::filesystem::create_directories(annex_dir);
  for (auto user : users) {
    auto general = store.article_classes.default_class(user, now);
    auto work = store.article_classes.create_class(user, "工作", now);
    auto study = store.article_classes.create_class(user, "学习", now);
    // When no tag comes back, 0 is used in its place in the set_tags calls below.
    auto todo = store.article_classes.create_tag(user, "待办", now).value_or(0);
    auto reference = store.article_classes.create_tag(user, "参考", now).value_or(0);

    auto deploy = add_note(store, user, work, "发布脚本备忘", kDeployNote, now - 5 * kHour);
    auto plan = add_note(store, user, work, "第二季度计划", kPlanNote, now - 3 * kHour);
    auto reading = add_note(store, user, study, "读书笔记", kReadingNote, now - 2 * kHour);
    add_note(store, user, general, "随手记", "下周一上午 10 点部门例会，记得带周报。", now - kHour);
    store.articles.set_tags(user, deploy, {reference});
    store.articles.set_tags(user, plan, {todo, reference});
    store.articles.set_tags(user, reading, {reference});
    // Stars only the plan note.
    store.articles.set_asterisk(user, plan, 1);

    // The file on disk gets a random 32-character hex name; the readable name lives only in the
    // attachment row.
    auto stored = random_hex(16);
    write_file(annex_dir / stored, kChecklist);
    // The id, deleted_at and created_at passed here are placeholders; the store sets the id and
    // the creation time. The size is the checklist's byte length, and 10 is the per-note limit
    // checked against live attachments.
    store.annexes.create(Annex{0,
                               user,
                               deploy,
                               "上线检查清单.txt",
                               static_cast<std::int64_t>(std::string(kChecklist).size()),
                               stored,
                               0,
                               0,
                               {}},
                         10, now - 5 * kHour);
  }
}

}  // namespace quoril
