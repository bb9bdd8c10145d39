/*
 * Cuts text into sentences, and sentences into comparison terms, by walking UTF-8 one code point
 * at a time. split_sentences ends a sentence at a line break, a full-width or ASCII mark, or a '.'
 * that is followed by a space, a line break or the end, and it absorbs the marks that follow.
 * sentence_terms builds lowercase ASCII words without stop words, and turns runs of Chinese
 * characters into overlapping pairs.
 */
#include "talk/text_units.hpp"

#include <array>
#include <cctype>
#include <cstdint>

namespace quoril {
namespace {

// One code point at `at` (advanced past it); malformed bytes come out one by one as
// themselves, which treats them as neither Latin nor Chinese.
char32_t next_code_point(std::string_view text, std::size_t& at) {
  auto lead = static_cast<unsigned char>(text[at]);
  // The lead byte gives the length: 0xC3 gives 2 and 0xE4 gives 3, while a stray continuation byte
  // such as 0x80 gives 1.
  std::size_t length = lead < 0x80           ? 1
                       : (lead >> 5) == 0x6  ? 2
                       : (lead >> 4) == 0xE  ? 3
                       : (lead >> 3) == 0x1E ? 4
                                             : 1;
  // A sequence cut off by the end of the text falls back to one byte, so a read never passes the
  // end.
  if (at + length > text.size()) {
    length = 1;
  }
  // 0x7F >> length keeps the lead byte's payload bits; for length 3 the mask is 0x0F.
  char32_t value = length == 1 ? lead : lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    value = (value << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
  }
  at += length;
  return value;
}

bool is_chinese(char32_t c) {
  return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF);
}

bool is_stop_word(std::string_view word) {
  static constexpr std::array<std::string_view, 24> kWords{
      "a",  "an", "and", "are", "as", "at",  "be", "but", "for", "i",  "in",  "is",
      "it", "of", "on",  "or",  "so", "the", "to", "we",  "you", "me", "was", "this"};
  for (auto stop : kWords) {
    if (word == stop) {
      return true;
    }
  }
  return false;
}

std::string_view trimmed(std::string_view text) {
  auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) {
    return {};
  }
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

}  // namespace

std::vector<std::string> split_sentences(std::string_view text) {
  std::vector<std::string> sentences;
  std::size_t start = 0;
  auto cut = [&](std::size_t end) {
    auto sentence = trimmed(text.substr(start, end - start));
    if (!sentence.empty()) {
      sentences.emplace_back(sentence);
    }
    start = end;
  };
  auto is_mark = [](char32_t c) {
    return c == U'。' || c == U'！' || c == U'？' || c == U'；' || c == '!' || c == '?' ||
           c == ';' || c == '.';
  };
  std::size_t at = 0;
  while (at < text.size()) {
    auto c = next_code_point(text, at);
    // A '.' only ends a sentence before a space, a line break or the end, so "3.5" and "a.b" stay
    // whole.
    bool ends = c == '\n' || (is_mark(c) && c != '.') ||
                (c == '.' && (at == text.size() || text[at] == ' ' || text[at] == '\n'));
    if (ends) {
      // Runs of marks ("？？", "?!", "...") stay with their sentence.
      for (auto next = at; next < text.size() && is_mark(next_code_point(text, next));) {
        // at only moves forward while marks continue, so "?!" ends the sentence after the '!'.
        at = next;
      }
      cut(at);
    }
  }
  cut(text.size());
  return sentences;
}

std::vector<std::string> sentence_terms(std::string_view sentence) {
  std::vector<std::string> terms;
  std::string word;
  std::vector<std::string> run;  // Chinese characters in a row
  auto end_word = [&] {
    if (!word.empty() && !is_stop_word(word)) {
      terms.push_back(word);
    }
    word.clear();
  };
  auto end_run = [&] {
    // A lone character is kept as a term; a run of n characters gives n-1 pairs, so three
    // characters give two.
    if (run.size() == 1) {
      terms.push_back(run[0]);
    }
    for (std::size_t i = 0; i + 1 < run.size(); ++i) {
      terms.push_back(run[i] + run[i + 1]);
    }
    run.clear();
  };
  std::size_t at = 0;
  while (at < sentence.size()) {
    auto begin = at;
    auto c = next_code_point(sentence, at);
    // Only ASCII letters and digits form words. Any other code point that is not Chinese, accented
    // letters included, ends both the word and the run.
    if (c < 0x80 && std::isalnum(static_cast<unsigned char>(c))) {
      end_run();
      word.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    } else if (is_chinese(c)) {
      end_word();
      run.emplace_back(sentence.substr(begin, at - begin));
    } else {
      end_word();
      end_run();
    }
  }
  end_word();
  end_run();
  return terms;
}

}  // namespace quoril
