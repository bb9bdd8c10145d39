#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace quoril {

// What somebody said in one message, as plain text.
struct SaidText {
  std::string sender;
  std::string text;
};

struct InsightText {
  std::string summary;       // the key sentences, each with who said it
  std::string action_items;  // to-dos and open questions, each with who raised it
};

// The most of a conversation the insight reads, newest first. A member may store 100
// messages of 65,535 characters, or one of tens of thousands of one-word lines; read whole,
// that is seconds of work and megabytes of text for one question. The newest text is what a
// reader catching up wants anyway.
inline constexpr std::size_t kInsightMaxChars = 20000;
inline constexpr std::size_t kInsightMaxSentences = 1000;

// Gathers what was said, newest message first, up to kInsightMaxChars characters; the message
// that reaches the limit keeps its newest (last) part.
class RecentSaid {
 public:
  // False once the limit is reached: older messages need not be read.
  bool add_older(std::string sender, std::string text);
  // Oldest first, as extract_insight and the endpoint read them.
  std::vector<SaidText> oldest_first() &&;

 private:
  std::vector<SaidText> newest_first_;
  std::size_t chars_ = 0;
};

// How much the built-in insight worked through, for tests and figures.
struct InsightWork {
  std::size_t sentences = 0;   // ranked, at most kInsightMaxSentences
  std::size_t rank_steps = 0;  // rank_sentences' term visits
};

// The insight the service works out itself: an extractive summary (the best-ranked sentences,
// rank_sentences) and the sentences the to-do rules pick (action_cues), over the newest
// kInsightMaxSentences distinct sentences. `messages` oldest first, as RecentSaid gathers
// them; both texts are empty when there is nothing to read.
InsightText extract_insight(const std::vector<SaidText>& messages, InsightWork* work = nullptr);

}  // namespace quoril
