#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quoril::search {

// The one tokenisation behind message search, shared by both storage engines and by the check
// that decides what finally matches. Chinese has no spaces between words, so ideographs are
// indexed as overlapping two-character pieces plus each character alone: any substring of a
// run can then be found without a dictionary. Latin letters and digits form lower-cased words;
// each emoji is a piece of its own; everything else only separates.

enum class RunKind { Word, Han, Emoji };

// One character as search sees it: folded (full-width forms to half-width, upper case to lower
// case), with where it stands in the original text.
struct Char {
  char32_t folded = 0;
  std::size_t byte_begin = 0;
  std::size_t byte_end = 0;
  std::size_t unit_begin = 0;  // UTF-16 code units, as clients count
  std::size_t unit_end = 0;
};

// A stretch of one kind: a word of letters and digits, a run of ideographs (kana and Hangul
// included), or one emoji with its modifiers and joined parts.
struct Run {
  RunKind kind = RunKind::Word;
  std::size_t first = 0;  // chars [first, last)
  std::size_t last = 0;
  std::u32string text;  // folded; an emoji without its presentation selectors
};

struct ScannedText {
  std::vector<Char> chars;
  std::vector<Run> runs;
};

ScannedText scan(std::string_view utf8);

// Longer words are indexed by their start: prefix matching still finds them, and the final
// check compares the whole word.
inline constexpr std::size_t kMaxWordPiece = 32;
inline constexpr std::size_t kMaxEmojiPiece = 16;
// A document stops adding pieces here, so the largest message stays within what PostgreSQL
// takes in one tsvector (1 MB).
inline constexpr std::size_t kMaxPieces = 60000;

// Calls `sink` with each index piece of the text and its byte range; stops early when it
// returns false.
using PieceSink = std::function<bool(const std::string& piece, std::size_t begin, std::size_t end)>;
void for_each_piece(std::string_view utf8, const PieceSink& sink);
std::vector<std::string> pieces(std::string_view utf8);

std::string to_utf8(std::u32string_view text);

// What a keyword asks for: every run of it must be found in the message. A word matches the
// start of a word; ideographs match as a substring of a run; an emoji matches that emoji.
struct Term {
  RunKind kind = RunKind::Word;
  std::u32string text;
};
std::vector<Term> query_terms(std::string_view keyword);

// The index pieces that every message matching `term` holds. Words are looked up by prefix.
struct IndexPiece {
  std::string text;
  bool prefix = false;
};
std::vector<IndexPiece> index_pieces(const Term& term);

}  // namespace quoril::search
