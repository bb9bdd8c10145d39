#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace quoril {

// Graph-based ranking of sentences (TextRank): sentences are nodes, linked by how many terms
// they share relative to their lengths; a sentence scores high when it resembles many other
// well-scored ones, i.e. when it states what the conversation keeps coming back to. The links
// are never laid out pair by pair: each round costs time in proportion to the terms, however
// many sentences share them.
// `terms` holds each sentence's terms (sentence_terms). Returns the positions of the `keep`
// best, in their original order; ties go to the earlier sentence. `steps`, when given, gets
// the number of term visits the ranking took, the measure of its work.
std::vector<std::size_t> rank_sentences(const std::vector<std::vector<std::string>>& terms,
                                        std::size_t keep, std::size_t* steps = nullptr);

}  // namespace quoril
