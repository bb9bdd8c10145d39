/*
 * Checks a message against query terms. Each term is looked for among the scanned runs of its own
 * kind, first in the plain text and then in the extra text. The plain-text hits are sorted and
 * merged into display ranges.
 */
#include "search/matching.hpp"

#include <algorithm>

namespace quoril::search {
namespace {

// Adds the matches of `term` in `text` to `hits`; false when there are none.
bool find_term(const Term& term, const ScannedText& text, std::vector<Hit>* hits) {
  bool found = false;
  for (const auto& run : text.runs) {
    if (run.kind != term.kind) {
      continue;
    }
    auto hit = [&](std::size_t first, std::size_t last) {
      found = true;
      if (hits != nullptr) {
        // Character indices are turned into UTF-16 offsets through the scanned chars.
        hits->push_back({text.chars[first].unit_begin, text.chars[last - 1].unit_end});
      }
    };
    switch (term.kind) {
      case RunKind::Word:
        // A word term matches only at the start of a word run, so "cat" finds "cats" but not
        // "scat".
        if (run.text.starts_with(term.text)) {
          hit(run.first, run.first + term.text.size());
        }
        break;
      case RunKind::Emoji:
        if (run.text == term.text) {
          hit(run.first, run.last);
        }
        break;
      case RunKind::Han:
        // Each search restarts one character after the last find, so overlapping occurrences in
        // Han runs are all reported.
        for (auto at = run.text.find(term.text); at != std::u32string::npos;
             at = run.text.find(term.text, at + 1)) {
          hit(run.first + at, run.first + at + term.text.size());
        }
        break;
    }
  }
  return found;
}

}  // namespace

std::optional<std::vector<Hit>> match(const std::vector<Term>& terms, std::string_view plain,
                                      std::string_view also) {
  if (terms.empty()) {
    return std::nullopt;
  }
  auto text = scan(plain);
  std::optional<ScannedText> other;
  std::vector<Hit> hits;
  for (const auto& term : terms) {
    if (find_term(term, text, &hits)) {
      continue;
    }
    // The extra text is scanned at most once, only when a term is missing from the plain text.
    // Finds there add no hits.
    if (!other) {
      other = scan(also);
    }
    if (!find_term(term, *other, nullptr)) {
      return std::nullopt;
    }
  }
  std::sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) { return a.begin < b.begin; });
  std::vector<Hit> merged;
  for (const auto& hit : hits) {
    // Touching ranges merge too: [0,3), [2,5) and [5,6) become [0,6).
    if (!merged.empty() && hit.begin <= merged.back().end) {
      merged.back().end = std::max(merged.back().end, hit.end);
    } else {
      merged.push_back(hit);
    }
  }
  return merged;
}

}  // namespace quoril::search
