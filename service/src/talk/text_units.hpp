#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quoril {

// The pieces the conversation insight reads text in.

// Sentences of a message: cut after 。！？!?；; and line breaks, and after a '.' that ends a
// word; each keeps its closing mark (a question stays recognisable), blanks trimmed, empty
// ones dropped.
std::vector<std::string> split_sentences(std::string_view text);

// The terms two sentences are compared by: Latin words and numbers in lower case, and each
// run of Chinese characters as its overlapping pairs (a single character on its own), which
// matches words without a dictionary. Common English function words are left out.
std::vector<std::string> sentence_terms(std::string_view sentence);

}  // namespace quoril
