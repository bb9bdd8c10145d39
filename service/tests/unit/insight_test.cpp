// The conversation insight's own reading of text: sentences, terms, ranking, the to-do rules,
// what the two texts look like and how much it reads at most; and the day bound of the
// history dialog.
#include "talk/insight.hpp"

#include <gtest/gtest.h>

#include <ctime>

#include "store/message_text.hpp"
#include "talk/action_items.hpp"
#include "talk/local_time.hpp"
#include "talk/summarizer.hpp"
#include "talk/text_units.hpp"
#include "utf8.hpp"

namespace quoril {
namespace {

using Strings = std::vector<std::string>;

// A repeated mark stays with its sentence, the dot inside "v1.2" does not split, surrounding
// spaces and newlines are trimmed, and whitespace alone gives no sentences.
TEST(InsightText, SentencesKeepTheirMarksAndDecimalsStayWhole) {
  EXPECT_EQ(split_sentences("好的。明天见！你来吗？？"),
            (Strings{"好的。", "明天见！", "你来吗？？"}));
  EXPECT_EQ(split_sentences("v1.2 is out. Ready?\n  next line  "),
            (Strings{"v1.2 is out.", "Ready?", "next line"}));
  EXPECT_TRUE(split_sentences(" \n ").empty());
}

TEST(InsightText, TermsArePairsOfChineseCharactersAndLatinWords) {
  // A run of four Chinese characters gives its three overlapping pairs.
  EXPECT_EQ(sentence_terms("发布窗口"), (Strings{"发布", "布窗", "窗口"}));
  // Latin words are lowercased, and "The" and "of" do not become terms.
  EXPECT_EQ(sentence_terms("The Build 失败 of v2"), (Strings{"build", "失败", "v2"}));
  EXPECT_EQ(sentence_terms("好，行"), (Strings{"好", "行"}));
  // Named and numeric entities are decoded; an entity it does not know stays as written.
  EXPECT_EQ(html_unescape("a &lt; b &amp;&amp; c &#39;d&#34; &unknown;"),
            "a < b && c 'd\" &unknown;");
}

TEST(InsightText, RankingPicksWhatTheConversationKeepsComingBackTo) {
  // Three sentences share the pairs of 发布 and 新版本, the lunch sentence shares none of them, and 好
  // is a single character.
  Strings sentences{"周四晚上发布新版本", "中午大家想吃什么呢", "发布新版本之前要完成测试",
                    "新版本发布后观察监控", "好"};
  std::vector<Strings> terms;
  for (const auto& s : sentences) {
    terms.push_back(sentence_terms(s));
  }
  // The three release sentences are chosen; the lunch sentence and 好 are left out.
  EXPECT_EQ(rank_sentences(terms, 3), (std::vector<std::size_t>{0, 2, 3}));
  auto one = rank_sentences(terms, 1);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_NE(one[0], 1u);
  // Asking for ten returns only the four eligible sentences.
  EXPECT_EQ(rank_sentences(terms, 10).size(), 4u) << "a one-character sentence is never picked";
  EXPECT_TRUE(rank_sentences({}, 3).empty());
}

// The worst a member can store: 100 messages of 65,535 characters, either tens of thousands of
// distinct one-word lines or long sentences. The insight reads only the newest part of it.
TEST(InsightLimits, TheWorstStoredTextIsReadOnlyUpToTheLimits) {
  // Builds 100 messages of almost 65,535 characters each from the given line maker, each prefixed
  // with its own index so no two are equal; senders cycle through seven names.
  auto filled = [](auto line) {
    std::string body;
    // The loop stops once the count reaches 65535 - 64, leaving room for the prefix.
    for (std::size_t i = 0, chars = 0; chars < 65535 - 64; ++i) {
      auto next = line(i);
      chars += utf8_length(next);
      body += next;
    }
    std::vector<SaidText> newest_first;
    for (int m = 0; m < 100; ++m) {
      newest_first.push_back({"成员" + std::to_string(m % 7), "消息" + std::to_string(m) + body});
    }
    return newest_first;
  };
  const std::vector<SaidText> inputs[] = {
      filled([](std::size_t i) { return "词" + std::to_string(i) + "\n"; }),
      filled([](std::size_t i) {
        return "第" + std::to_string(i) +
               "句话讲发布窗口、测试环境和值班安排，需要大家确认后回复。";
      }),
  };
  for (const auto& newest_first : inputs) {
    RecentSaid recent;
    // add_older takes messages newest first and returns false once the reading limit is reached,
    // which ends the loop.
    for (const auto& message : newest_first) {
      if (!recent.add_older(message.sender, message.text)) {
        break;
      }
    }
    auto said = std::move(recent).oldest_first();
    std::size_t chars = 0;
    for (const auto& message : said) {
      chars += utf8_length(message.text);
    }
    // The total kept equals kInsightMaxChars exactly, so the oldest message taken was cut to fit.
    EXPECT_EQ(chars, kInsightMaxChars);
    // The newest text is what is kept: the end of the newest message, cut between characters.
    ASSERT_FALSE(said.empty());
    const auto& newest = newest_first.front().text;
    EXPECT_TRUE(newest.ends_with(said.back().text));
    // The first kept byte is not a UTF-8 continuation byte (10xxxxxx), so the cut fell on a
    // character boundary.
    EXPECT_NE(static_cast<unsigned char>(said.front().text[0]) & 0xC0, 0x80);

    InsightWork work;
    auto insight = extract_insight(said, &work);
    EXPECT_LE(work.sentences, kInsightMaxSentences);
    EXPECT_GT(work.sentences, 0u);
    // 200 steps per character read is the linear bound the ranking must stay under.
    EXPECT_LE(work.rank_steps, 200 * kInsightMaxChars) << "the ranking is linear in what it reads";
    EXPECT_NE(insight.summary.find("要点："), std::string::npos);
  }
}

// Every sentence shares a word with every other one, the densest a graph of sentences gets:
// compared pair by pair that is quadratic work, through the term index it stays linear.
TEST(InsightLimits, RankingWorkGrowsInProportionToTheSentences) {
  auto steps_for = [](int n) {
    std::vector<Strings> terms;
    for (int i = 0; i < n; ++i) {
      auto own = std::to_string(i);
      // Every sentence holds "release", two in three also hold "notes", and the w and x words are
      // its own, so every pair shares a term.
      terms.push_back(sentence_terms("release w" + own + " x" + own + (i % 3 ? " notes" : "")));
    }
    std::size_t steps = 0;
    EXPECT_EQ(rank_sentences(terms, 5, &steps).size(), 5u);
    return static_cast<double>(steps);
  };
  // Work for 250 sentences is the baseline: four times the sentences may take 4.5 times the steps,
  // sixteen times may take 18, where pairwise comparison would need 16 and 256.
  auto small = steps_for(250);
  EXPECT_LE(steps_for(1000) / small, 4.5);
  EXPECT_LE(steps_for(4000) / small, 18.0);
}

TEST(InsightText, ToDoRules) {
  struct Case {
    const char* sentence;
    bool action_item;
    bool question;
    bool has_time;  // a deadline or a date
  };
  const Case cases[] = {
      {"请王芳周五前提交周报", true, false, true},
      {"@张伟 明天下午三点评审", true, false, true},
      {"方案评审定在几点？", true, true, false},
      {"你看过了吗", true, true, false},
      {"Please send the report by Friday.", true, false, true},
      {"the deadline is 2024-05-20", true, false, true},
      {"明天天气不错", false, false, true},
      {"15:30 开会", false, false, true},
      {"mail li@example.com tomorrow", false, false, true},
      {"收到", false, false, false},
      {"辛苦了！", false, false, false},
  };
  for (const auto& c : cases) {
    auto cues = action_cues(c.sentence);
    EXPECT_EQ(cues.action_item(), c.action_item) << c.sentence;
    EXPECT_EQ(cues.question, c.question) << c.sentence;
    // A sentence has a time when either the deadline or the date cue is set.
    EXPECT_EQ(cues.deadline || cues.date, c.has_time) << c.sentence;
  }
}

TEST(InsightText, BothTextsAttributeEachLineToItsSender) {
  auto insight = extract_insight({
      {"李明", "周四晚上发布新版本。发布新版本之前要完成测试"},
      {"王芳", "新版本发布后观察监控，谁来值班？"},
      {"张伟", "@刘洋 请明天中午前把测试报告发到群里"},
      {"刘洋", "好的"},
  });
  // rfind with position 0 returns 0 only when the summary starts with that header and the first
  // user's first sentence.
  EXPECT_EQ(
      insight.summary.rfind("最近 4 条消息，4 人参与。要点：\n· 李明：周四晚上发布新版本。", 0), 0u)
      << insight.summary;
  EXPECT_NE(insight.summary.find("· 王芳："), std::string::npos) << insight.summary;
  // Items are numbered, name their sender and carry a tag for a deadline or an awaited reply; the
  // short reply 好的 is not listed.
  EXPECT_EQ(insight.action_items,
            "1. 李明：发布新版本之前要完成测试（有时限）\n"
            "2. 王芳：新版本发布后观察监控，谁来值班？（待回复）\n"
            "3. 张伟：@刘洋 请明天中午前把测试报告发到群里（有时限）");

  // Four identical messages: the repeated sentence may appear at most once in each text.
  std::vector<SaidText> repeated(4, {"李明", "今天的构建失败了，请张伟明天上午修复。"});
  repeated.push_back({"王芳", "发布窗口改到周五，测试需要再跑一轮。"});
  repeated.push_back({"张伟", "构建脚本的缓存目录要清理，测试环境也要重启。"});
  auto once = extract_insight(repeated);
  // find equals rfind only when the sentence occurs at most once.
  EXPECT_EQ(once.summary.find("今天的构建失败"), once.summary.rfind("今天的构建失败"))
      << once.summary;
  EXPECT_EQ(once.action_items.find("今天的构建失败"), once.action_items.rfind("今天的构建失败"))
      << once.action_items;

  // No messages give two empty texts.
  auto nothing = extract_insight({});
  EXPECT_TRUE(nothing.summary.empty());
  EXPECT_TRUE(nothing.action_items.empty());
}

TEST(LocalDay, EndsAtTheNextMidnightAndRefusesDaysThatDoNotExist) {
  // Local noon on 29 February 2024; tm_isdst -1 lets mktime decide whether daylight saving
  // applies.
  std::tm leap{};
  leap.tm_year = 2024 - 1900;
  leap.tm_mon = 1;
  leap.tm_mday = 29;
  leap.tm_hour = 12;
  leap.tm_isdst = -1;
  auto noon = std::mktime(&leap);
  auto end = local_day_end("2024-02-29");
  ASSERT_TRUE(end);
  EXPECT_GT(*end, noon);
  // The day's end lies after noon and at most 13 hours later, leaving an hour for a clock change.
  EXPECT_LE(*end - noon, 12 * 3600 + 3600);
  for (const char* bad :
       {"2023-02-29", "2024-13-01", "2024-1-01", "2024-01-0x", "", "1969-12-31"}) {
    EXPECT_FALSE(local_day_end(bad)) << bad;
  }
}

}  // namespace
}  // namespace quoril
