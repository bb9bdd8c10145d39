// The one tokenisation of message search: what a text becomes in the index, what a keyword
// asks for, and where the final check finds it.
#include <gtest/gtest.h>

#include <algorithm>

#include "search/matching.hpp"
#include "search/pieces.hpp"

namespace quoril::search {
namespace {

// Takes its argument by value and sorts the copy, so comparisons ignore the order in which pieces
// come back.
std::vector<std::string> sorted(std::vector<std::string> items) {
  std::sort(items.begin(), items.end());
  return items;
}

// Ideographs give each single character plus each adjacent pair. A run of letters and digits
// becomes one lowercased word, with full-width forms folded. Punctuation and search-operator
// characters only separate pieces. An emoji with its modifiers or joiners stays whole, and a
// variation selector is dropped.
TEST(SearchPieces, TextBecomesTheIndexPieces) {
  struct Case {
    const char* text;
    std::vector<std::string> pieces;
  };
  const Case cases[] = {
      {"上海", {"上", "上海", "海"}},
      {"我在上海", {"我", "我在", "在", "在上", "上", "上海", "海"}},
      {"Hello, WORLD!", {"hello", "world"}},
      {"Q3报表", {"q3", "报", "报表", "表"}},
      {"ＡＢＣ１２３", {"abc123"}},  // full-width letters and digits
      {"déjà Ｖu", {"déjà", "vu"}},
      {"会议，明天。", {"会", "会议", "议", "明", "明天", "天"}},  // CJK punctuation separates
      {"ok👍🏽go", {"ok", "👍🏽", "go"}},                  // an emoji keeps its skin tone
      {"❤️❤", {"❤", "❤"}},                                   // with or without its selector
      {"👨‍👩‍👧 家", {"👨‍👩‍👧", "家"}},    // a family is one emoji
      {"\"a\" OR b* NEAR(c) -d ^e:f \\g", {"a", "or", "b", "near", "c", "d", "e", "f", "g"}},
      {"   ", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sorted(pieces(c.text)), sorted(c.pieces)) << c.text;
  }
  // A 40-character word is cut to its first kMaxWordPiece characters.
  std::string long_word(40, 'x');
  EXPECT_EQ(pieces(long_word), std::vector<std::string>{std::string(kMaxWordPiece, 'x')});
}

// begin and end are byte offsets into the UTF-8 text: the space sits at byte 1, and each ideograph
// takes three bytes.
TEST(SearchPieces, PiecesCarryTheirPlaceInTheText) {
  std::vector<std::tuple<std::string, std::size_t, std::size_t>> seen;
  for_each_piece("a 上海", [&](const std::string& piece, std::size_t begin, std::size_t end) {
    seen.emplace_back(piece, begin, end);
    return true;
  });
  std::vector<std::tuple<std::string, std::size_t, std::size_t>> expected{
      {"a", 0, 1}, {"上", 2, 5}, {"上海", 2, 8}, {"海", 5, 8}};
  EXPECT_EQ(seen, expected);
}

// A keyword asks only for adjacent ideograph pairs, or for the ideograph alone when it stands by
// itself. Latin words are asked for as prefixes, marked *. A repeated term is asked for once, and
// a keyword made only of operator characters asks for nothing.
TEST(SearchPieces, KeywordsAskForWordPrefixesAndIdeographPairs) {
  auto asked = [](const char* keyword) {
    std::vector<std::string> out;
    for (const auto& term : query_terms(keyword)) {
      for (const auto& piece : index_pieces(term)) {
        out.push_back(piece.text + (piece.prefix ? "*" : ""));
      }
    }
    return out;
  };
  EXPECT_EQ(asked("上海东边"), (std::vector<std::string>{"上海", "海东", "东边"}));
  EXPECT_EQ(asked("海"), (std::vector<std::string>{"海"}));
  EXPECT_EQ(asked("FRI 会议"), (std::vector<std::string>{"fri*", "会议"}));
  EXPECT_EQ(asked("Q3报表"), (std::vector<std::string>{"q3*", "报表"}));
  EXPECT_EQ(asked("哈哈 哈哈"), (std::vector<std::string>{"哈哈"}));
  EXPECT_TRUE(asked("\"*()-^:\\").empty());
}

// Hits are begin/end positions in UTF-16 units, so 😀, a surrogate pair, spans two units: 1-3 and
// 4-6 in "a😀b😀". Every term must match. A Latin term matches only at the start of a word.
// Overlapping occurrences, as with 哈哈 in 哈哈哈, come back as one span, 0-3.
TEST(SearchMatching, DecidesAndPlacesHitsInUtf16Units) {
  struct Case {
    const char* keyword;
    const char* text;
    std::optional<std::vector<Hit>> hits;
  };
  const Case cases[] = {
      {"上海", "我家在上海东边", std::vector<Hit>{{3, 5}}},
      {"fri", "See you on Friday", std::vector<Hit>{{11, 14}}},
      {"iday", "See you on Friday", std::nullopt},  // not the start of a word
      {"ＦＲＩ", "friday", std::vector<Hit>{{0, 3}}},
      {"会议 三点", "明天下午的会议改到三点", std::vector<Hit>{{5, 7}, {9, 11}}},
      {"会议 四点", "明天下午的会议改到三点", std::nullopt},
      {"上海东", "上海和海东", std::nullopt},  // the pairs are there, the word is not
      {"😀", "a😀b😀", std::vector<Hit>{{1, 3}, {4, 6}}},
      {"哈哈", "哈哈哈", std::vector<Hit>{{0, 3}}},
      {"!!!", "!!!", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(match(query_terms(c.keyword), c.text), c.hits) << c.keyword << " in " << c.text;
  }
  // The third argument is matched too. "py" finds "Python" there but adds no hit, so only 排序 is
  // placed, at 12-14, after the twelve units of "def sort(): ".
  EXPECT_EQ(match(query_terms("py 排序"), "def sort(): 排序", "Python"),
            (std::vector<Hit>{{12, 14}}))
      << "the language matches without a place in the text";
}

}  // namespace
}  // namespace quoril::search
