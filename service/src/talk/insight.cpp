#include "talk/insight.hpp"

#include <algorithm>
#include <set>
#include <unordered_set>

#include "talk/action_items.hpp"
#include "talk/summarizer.hpp"
#include "talk/text_units.hpp"
#include "utf8.hpp"

namespace quoril {
namespace {

constexpr std::size_t kMaxActionItems = 12;

struct Sentence {
  const std::string* sender;
  std::string text;
};

// A few sentences for a short exchange, up to five for a long one.
std::size_t summary_length(std::size_t sentences) {
  return std::clamp<std::size_t>(sentences / 6, 3, 5);
}

std::string tags_of(const ActionCues& cues) {
  std::string tags;
  if (cues.question) {
    tags += "待回复";
  }
  if (cues.deadline || cues.date) {
    tags += tags.empty() ? "有时限" : "，有时限";
  }
  return tags.empty() ? "" : "（" + tags + "）";
}

}  // namespace

bool RecentSaid::add_older(std::string sender, std::string text) {
  if (chars_ >= kInsightMaxChars) {
    return false;
  }
  auto room = kInsightMaxChars - chars_;
  auto length = utf8_length(text);
  if (length > room) {
    // Its last `room` characters, cut where a character starts.
    auto at = text.size();
    for (std::size_t kept = 0; at > 0 && kept < room;) {
      --at;
      kept += (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80;
    }
    text.erase(0, at);
    length = room;
  }
  chars_ += length;
  newest_first_.push_back({std::move(sender), std::move(text)});
  return chars_ < kInsightMaxChars;
}

std::vector<SaidText> RecentSaid::oldest_first() && {
  std::reverse(newest_first_.begin(), newest_first_.end());
  return std::move(newest_first_);
}

InsightText extract_insight(const std::vector<SaidText>& messages, InsightWork* work) {
  // The newest sentences, up to the limit. A sentence said again (a reminder, a resent
  // message) counts once, where it was last said: otherwise its copies rank alike and fill
  // the summary with the same line.
  std::vector<Sentence> sentences;  // newest first, until turned round below
  std::unordered_set<std::string> said;
  std::set<std::string> people;
  std::size_t read = 0;  // messages
  for (auto message = messages.rbegin();
       message != messages.rend() && sentences.size() < kInsightMaxSentences; ++message) {
    ++read;
    people.insert(message->sender);
    auto own = split_sentences(message->text);
    for (auto text = own.rbegin(); text != own.rend() && sentences.size() < kInsightMaxSentences;
         ++text) {
      if (said.insert(*text).second) {
        sentences.push_back({&message->sender, std::move(*text)});
      }
    }
  }
  std::reverse(sentences.begin(), sentences.end());
  InsightText insight;
  if (sentences.empty()) {
    return insight;
  }

  std::vector<std::vector<std::string>> terms;
  for (const auto& sentence : sentences) {
    terms.push_back(sentence_terms(sentence.text));
  }
  std::size_t steps = 0;
  auto picked = rank_sentences(terms, summary_length(sentences.size()), &steps);
  if (work != nullptr) {
    *work = {sentences.size(), steps};
  }
  if (!picked.empty()) {
    insight.summary = "最近 " + std::to_string(read) + " 条消息，" + std::to_string(people.size()) +
                      " 人参与。要点：";
    for (auto i : picked) {
      insight.summary += "\n· " + *sentences[i].sender + "：" + sentences[i].text;
    }
  }

  std::vector<std::string> items;
  for (const auto& sentence : sentences) {
    auto cues = action_cues(sentence.text);
    if (cues.action_item()) {
      items.push_back(*sentence.sender + "：" + sentence.text + tags_of(cues));
    }
  }
  // The latest ones matter most when there are many.
  auto first = items.size() > kMaxActionItems ? items.size() - kMaxActionItems : 0;
  for (auto i = first; i < items.size(); ++i) {
    insight.action_items +=
        (i == first ? "" : "\n") + std::to_string(i - first + 1) + ". " + items[i];
  }
  return insight;
}

}  // namespace quoril
