#pragma once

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

// The insight the service works out itself: an extractive summary (the best-ranked sentences,
// rank_sentences) and the sentences the to-do rules pick (action_cues). `messages` oldest
// first; both texts are empty when there is nothing to read.
InsightText extract_insight(const std::vector<SaidText>& messages);

}  // namespace quoril
