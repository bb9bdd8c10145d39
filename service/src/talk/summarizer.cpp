#include "talk/summarizer.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <set>

namespace quoril {
namespace {

constexpr double kDamping = 0.85;
constexpr int kMaxRounds = 50;
constexpr double kSettled = 1e-6;

// Shared terms over the sentences' log lengths, so long sentences do not win by length alone.
double similarity(const std::set<std::string>& a, const std::set<std::string>& b) {
  if (a.size() < 2 || b.size() < 2) {
    return 0;
  }
  std::size_t shared = 0;
  for (const auto& term : a) {
    shared += b.count(term);
  }
  return shared == 0 ? 0 : shared / (std::log(a.size()) + std::log(b.size()));
}

}  // namespace

std::vector<std::size_t> rank_sentences(const std::vector<std::vector<std::string>>& terms,
                                        std::size_t keep) {
  auto n = terms.size();
  std::vector<std::set<std::string>> sets;
  for (const auto& list : terms) {
    sets.emplace_back(list.begin(), list.end());
  }
  std::vector<std::vector<double>> weight(n, std::vector<double>(n, 0));
  std::vector<double> out(n, 0);  // each sentence's total link weight
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = i + 1; j < n; ++j) {
      weight[i][j] = weight[j][i] = similarity(sets[i], sets[j]);
      out[i] += weight[i][j];
      out[j] += weight[i][j];
    }
  }
  std::vector<double> score(n, 1);
  for (int round = 0; round < kMaxRounds; ++round) {
    std::vector<double> next(n, 1 - kDamping);
    double change = 0;
    for (std::size_t i = 0; i < n; ++i) {
      for (std::size_t j = 0; j < n; ++j) {
        if (weight[j][i] > 0) {
          next[i] += kDamping * weight[j][i] / out[j] * score[j];
        }
      }
      change = std::max(change, std::abs(next[i] - score[i]));
    }
    score = std::move(next);
    if (change < kSettled) {
      break;
    }
  }
  std::vector<std::size_t> order(n);
  std::iota(order.begin(), order.end(), 0);
  // Sentences too short to compare (a word or two) are never picked.
  order.erase(
      std::remove_if(order.begin(), order.end(), [&](auto i) { return sets[i].size() < 2; }),
      order.end());
  std::stable_sort(order.begin(), order.end(), [&](auto a, auto b) { return score[a] > score[b]; });
  order.resize(std::min(keep, order.size()));
  std::sort(order.begin(), order.end());
  return order;
}

}  // namespace quoril
