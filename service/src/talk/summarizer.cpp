#include "talk/summarizer.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <string_view>
#include <unordered_map>

namespace quoril {
namespace {

constexpr double kDamping = 0.85;
constexpr int kMaxRounds = 50;
constexpr double kSettled = 1e-6;

// Each sentence's distinct terms as numbers, so sentences meet through a term's list of
// sentences instead of through every other sentence.
std::vector<std::vector<std::uint32_t>> term_ids(const std::vector<std::vector<std::string>>& terms,
                                                 std::size_t& terms_seen, std::size_t& steps) {
  std::unordered_map<std::string_view, std::uint32_t> ids;
  std::vector<std::vector<std::uint32_t>> sentences;
  sentences.reserve(terms.size());
  for (const auto& list : terms) {
    auto& own = sentences.emplace_back();
    for (const auto& term : list) {
      own.push_back(ids.try_emplace(term, static_cast<std::uint32_t>(ids.size())).first->second);
    }
    std::sort(own.begin(), own.end());
    own.erase(std::unique(own.begin(), own.end()), own.end());
    steps += list.size();
  }
  terms_seen = ids.size();
  return sentences;
}

}  // namespace

std::vector<std::size_t> rank_sentences(const std::vector<std::vector<std::string>>& terms,
                                        std::size_t keep, std::size_t* steps_taken) {
  std::size_t steps = 0;
  std::size_t term_count = 0;
  auto sentences = term_ids(terms, term_count, steps);
  auto n = sentences.size();

  // Two sentences are linked by the terms they share, weighed down by both lengths:
  // w(i, j) = shared(i, j) · f(i) · f(j), f = 1 / sqrt(2 ln |terms|). Being a product, every
  // sum over the links of a sentence comes from per-term sums, in time linear in the terms.
  // Sentences of fewer than two terms have no links (a word or two says nothing to compare).
  std::vector<double> factor(n, 0);
  for (std::size_t i = 0; i < n; ++i) {
    if (sentences[i].size() >= 2) {
      factor[i] = 1 / std::sqrt(2 * std::log(static_cast<double>(sentences[i].size())));
    }
  }
  // Over the sentences holding term t, minus the sentence's own share: the links never
  // include a sentence with itself.
  std::vector<double> per_term(term_count);
  auto spread = [&](const std::vector<double>& value) {
    std::fill(per_term.begin(), per_term.end(), 0);
    for (std::size_t i = 0; i < n; ++i) {
      for (auto t : sentences[i]) {
        per_term[t] += value[i];
      }
      steps += sentences[i].size();
    }
  };
  auto gather = [&](std::size_t i, double own) {
    double sum = 0;
    for (auto t : sentences[i]) {
      sum += per_term[t] - own;
    }
    steps += sentences[i].size();
    return factor[i] * sum;
  };

  std::vector<double> out(n, 0);  // each sentence's total link weight
  spread(factor);
  for (std::size_t i = 0; i < n; ++i) {
    out[i] = gather(i, factor[i]);
  }

  // TextRank: a sentence scores high when it resembles many other well-scored ones, i.e. when
  // it states what the conversation keeps coming back to.
  std::vector<double> score(n, 1);
  std::vector<double> passed(n, 0);  // what each sentence hands on along one unit of link
  for (int round = 0; round < kMaxRounds; ++round) {
    for (std::size_t j = 0; j < n; ++j) {
      passed[j] = out[j] > 0 ? factor[j] * score[j] / out[j] : 0;
    }
    spread(passed);
    double change = 0;
    for (std::size_t i = 0; i < n; ++i) {
      auto next = (1 - kDamping) + kDamping * gather(i, passed[i]);
      change = std::max(change, std::abs(next - score[i]));
      score[i] = next;
    }
    if (change < kSettled) {
      break;
    }
  }
  if (steps_taken != nullptr) {
    *steps_taken = steps;
  }

  std::vector<std::size_t> order(n);
  std::iota(order.begin(), order.end(), 0);
  // Sentences too short to compare are never picked.
  order.erase(
      std::remove_if(order.begin(), order.end(), [&](auto i) { return sentences[i].size() < 2; }),
      order.end());
  std::stable_sort(order.begin(), order.end(), [&](auto a, auto b) { return score[a] > score[b]; });
  order.resize(std::min(keep, order.size()));
  std::sort(order.begin(), order.end());
  return order;
}

}  // namespace quoril
