#include "talk/insight.hpp"

#include <algorithm>
#include <set>

#include "talk/action_items.hpp"
#include "talk/summarizer.hpp"
#include "talk/text_units.hpp"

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

InsightText extract_insight(const std::vector<SaidText>& messages) {
  // A sentence said again (a reminder, a resent message) counts once: otherwise its copies rank
  // alike and fill the summary with the same line.
  std::vector<Sentence> sentences;
  std::set<std::string> said;
  for (const auto& message : messages) {
    for (auto& text : split_sentences(message.text)) {
      if (said.insert(text).second) {
        sentences.push_back({&message.sender, std::move(text)});
      }
    }
  }
  InsightText insight;
  if (sentences.empty()) {
    return insight;
  }

  std::vector<std::vector<std::string>> terms;
  for (const auto& sentence : sentences) {
    terms.push_back(sentence_terms(sentence.text));
  }
  std::set<std::string> people;
  for (const auto& message : messages) {
    people.insert(message.sender);
  }
  auto picked = rank_sentences(terms, summary_length(sentences.size()));
  if (!picked.empty()) {
    insight.summary = "最近 " + std::to_string(messages.size()) + " 条消息，" +
                      std::to_string(people.size()) + " 人参与。要点：";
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
