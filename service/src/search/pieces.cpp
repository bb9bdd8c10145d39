/*
 * Turns UTF-8 text into what search works with. scan decodes and folds each character and records
 * its byte and UTF-16 offsets. It then groups the characters into word, Han and emoji runs.
 * for_each_piece turns runs into indexed pieces, query_terms turns a keyword into distinct terms,
 * and index_pieces gives the pieces a term is looked up by, mirroring the indexing.
 */
#include "search/pieces.hpp"

#include <algorithm>

namespace quoril::search {
namespace {

enum class Class { Separator, Word, Han, Emoji, Regional, Modifier, Joiner };

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one UTF-8 sequence at `at`; a malformed byte reads as U+FFFD and is skipped alone.
char32_t decode(std::string_view text, std::size_t& at) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char lead = byte(at);
  // The lead byte fixes the length. A stray continuation byte, an invalid lead or a sequence cut
  // off at the end gives one U+FFFD and advances one byte.
  std::size_t length = lead < 0x80           ? 1
                       : (lead >> 5) == 0x6  ? 2
                       : (lead >> 4) == 0xE  ? 3
                       : (lead >> 3) == 0x1E ? 4
                                             : 0;
  if (length == 0 || at + length > text.size()) {
    ++at;
    return kReplacement;
  }
  // The mask keeps the lead's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for four. For
  // C3 A9, 0x03 shifted by 6 and ORed with 0x29 gives U+00E9.
  char32_t value = length == 1 ? lead : lead & (0x3F >> (length - 1));
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) {
      ++at;
      return kReplacement;
    }
    value = (value << 6) | (byte(at + i) & 0x3F);
  }
  at += length;
  return value;
}

// Full-width ASCII as its half-width form, and upper case as lower case for the Latin, Greek
// and Cyrillic letters people type.
char32_t fold(char32_t c) {
  if (c >= 0xFF01 && c <= 0xFF5E) {
    // Subtracting 0xFEE0 maps U+FF01–FF5E onto U+0021–007E, so U+FF21 becomes 'A' and then 'a'
    // below.
    c -= 0xFEE0;
  } else if (c == 0x3000) {
    c = U' ';
  }
  // Each of these ranges sits 0x20 below its lower-case one. 0xD7 and 0x3A2 inside them are
  // excluded and left as they are.
  bool upper = (c >= U'A' && c <= U'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7) ||
               (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) || (c >= 0x410 && c <= 0x42F);
  if (upper) {
    return c + 0x20;
  }
  if (c >= 0x400 && c <= 0x40F) {
    // U+0400–040F sit 0x50 below their lower-case forms, so U+0401 becomes U+0451.
    return c + 0x50;
  }
  return c;
}

bool is_emoji(char32_t c) {
  return c == 0x203C || c == 0x2049 || (c >= 0x231A && c <= 0x231B) ||
         (c >= 0x23E9 && c <= 0x23FA) || (c >= 0x2600 && c <= 0x27BF) ||
         (c >= 0x2B05 && c <= 0x2B55) || (c >= 0x1F000 && c <= 0x1FAFF);
}

bool is_han(char32_t c) {
  return (c >= 0x2E80 && c <= 0x2FDF) || c == 0x3005 || c == 0x3006 || c == 0x3007 ||
         (c >= 0x3021 && c <= 0x3029) || (c >= 0x3041 && c <= 0x30FF && c != 0x30FB) ||
         (c >= 0x3100 && c <= 0x31FF) || (c >= 0x3400 && c <= 0x4DBF) ||
         (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) ||
         (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF66 && c <= 0xFFDC) ||
         (c >= 0x20000 && c <= 0x3FFFF);
}

Class classify(char32_t c) {
  if (c < 0x80) {
    bool alnum = (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9');
    return alnum ? Class::Word : Class::Separator;
  }
  if (c == 0x200D) {
    return Class::Joiner;
  }
  // Modifiers and regional indicators are tested before is_emoji because U+1F3FB–1F3FF and
  // U+1F1E6–1F1FF lie inside its U+1F000–1FAFF range.
  if (c == 0x20E3 || (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0x1F3FB && c <= 0x1F3FF) ||
      (c >= 0xE0020 && c <= 0xE007F) || (c >= 0xE0100 && c <= 0xE01EF)) {
    return Class::Modifier;
  }
  if (c >= 0x1F1E6 && c <= 0x1F1FF) {
    return Class::Regional;
  }
  if (is_emoji(c)) {
    return Class::Emoji;
  }
  if (is_han(c)) {
    return Class::Han;
  }
  if (c < 0xC0) {
    return c == 0xAA || c == 0xB5 || c == 0xBA ? Class::Word : Class::Separator;
  }
  if (c == 0xD7 || c == 0xF7) {
    return Class::Separator;
  }
  // Letters of the other alphabets join words; the blocks between are punctuation, symbols,
  // private use and the CJK and full-width punctuation.
  bool letters = c < 0x2000 || (c >= 0xA000 && c < 0xAC00) || (c >= 0xFB00 && c < 0xFE00) ||
                 (c >= 0xFE70 && c < 0xFEFF) || (c >= 0x10000 && c < 0x1F000);
  return letters ? Class::Word : Class::Separator;
}

std::size_t utf16_length(char32_t c) {
  // Code points from U+10000 take two UTF-16 units, which keeps offsets in the units Hit uses.
  return c >= 0x10000 ? 2 : 1;
}

void add_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// An emoji from `at`: a flag's two regional indicators, then modifiers (skin tones, tags,
// keycaps) and further emoji joined by ZWJ. Presentation selectors are left out of the text, so
// "❤" and "❤️" are the same piece. Returns the end.
std::size_t emoji_end(const std::vector<Char>& chars, const std::vector<Class>& classes,
                      std::size_t at, std::u32string& text) {
  text = chars[at].folded;
  std::size_t end = at + 1;
  // Only a pair of regional indicators joins. A third starts a new run, and a lone one forms a run
  // of its own.
  if (classes[at] == Class::Regional && end < chars.size() && classes[end] == Class::Regional) {
    text += chars[end++].folded;
  }
  while (true) {
    for (; end < chars.size() && classes[end] == Class::Modifier; ++end) {
      char32_t c = chars[end].folded;
      if (c != 0xFE0E && c != 0xFE0F) {
        text += c;
      }
    }
    // A joiner continues the emoji only when an Emoji-class character follows it. Otherwise it is
    // left for scan, which skips it.
    if (end + 1 < chars.size() && classes[end] == Class::Joiner &&
        classes[end + 1] == Class::Emoji) {
      text += chars[end].folded;
      text += chars[end + 1].folded;
      end += 2;
      continue;
    }
    return end;
  }
}

}  // namespace

std::string to_utf8(std::u32string_view text) {
  std::string out;
  out.reserve(text.size() * 3);
  for (char32_t c : text) {
    add_utf8(out, c);
  }
  return out;
}

ScannedText scan(std::string_view utf8) {
  ScannedText out;
  std::vector<Class> classes;
  std::size_t units = 0;
  for (std::size_t at = 0; at < utf8.size();) {
    auto begin = at;
    char32_t c = fold(decode(utf8, at));
    // Each Char keeps the folded code point, its byte range and its UTF-16 range, so runs can be
    // mapped back to either kind of offset.
    out.chars.push_back({c, begin, at, units, units + utf16_length(c)});
    units += utf16_length(c);
    // Classes are taken after folding, so full-width letters and digits join word runs.
    classes.push_back(classify(c));
  }
  const auto& chars = out.chars;
  for (std::size_t i = 0; i < chars.size();) {
    Run run;
    run.first = i;
    switch (classes[i]) {
      case Class::Word:
      case Class::Han: {
        run.kind = classes[i] == Class::Word ? RunKind::Word : RunKind::Han;
        // A run lasts only while the class stays the same, so "abc中文" yields a word run and a Han
        // run with nothing between them.
        for (; i < chars.size() && classes[i] == classes[run.first]; ++i) {
          run.text += chars[i].folded;
        }
        break;
      }
      case Class::Emoji:
      case Class::Regional:
        run.kind = RunKind::Emoji;
        i = emoji_end(chars, classes, i, run.text);
        break;
      default:  // separators, and modifiers or joiners without an emoji before them
        ++i;
        continue;
    }
    run.last = i;
    out.runs.push_back(std::move(run));
  }
  return out;
}

void for_each_piece(std::string_view utf8, const PieceSink& sink) {
  auto text = scan(utf8);
  const auto& chars = text.chars;
  std::size_t count = 0;
  auto emit = [&](std::u32string_view piece, std::size_t first, std::size_t last) {
    // After kMaxPieces pieces, emit returns false without calling the sink, which stops the walk
    // just as a false from the sink does.
    return ++count <= kMaxPieces &&
           sink(to_utf8(piece), chars[first].byte_begin, chars[last - 1].byte_end);
  };
  for (const auto& run : text.runs) {
    std::u32string_view body(run.text);
    if (run.kind == RunKind::Word) {
      // A word gives one piece, its first kMaxWordPiece characters, with byte offsets covering
      // only that prefix.
      auto length = std::min(body.size(), kMaxWordPiece);
      if (!emit(body.substr(0, length), run.first, run.first + length)) {
        return;
      }
    } else if (run.kind == RunKind::Emoji) {
      // An emoji piece is cut to kMaxEmojiPiece code points, but its byte range covers the whole
      // run.
      if (!emit(body.substr(0, kMaxEmojiPiece), run.first, run.last)) {
        return;
      }
    } else {
      // Han text gives every character and every adjacent pair: 中文字 yields 中, 中文, 文, 文字, 字.
      for (std::size_t i = 0; i < body.size(); ++i) {
        auto at = run.first + i;
        if (!emit(body.substr(i, 1), at, at + 1) ||
            (i + 1 < body.size() && !emit(body.substr(i, 2), at, at + 2))) {
          return;
        }
      }
    }
  }
}

std::vector<std::string> pieces(std::string_view utf8) {
  std::vector<std::string> out;
  for_each_piece(utf8, [&out](const std::string& piece, std::size_t, std::size_t) {
    out.push_back(piece);
    return true;
  });
  return out;
}

std::vector<Term> query_terms(std::string_view keyword) {
  std::vector<Term> terms;
  for (auto& run : scan(keyword).runs) {
    // A run repeating an earlier term's kind and text is dropped, so "cat dog cat" gives cat and
    // dog.
    bool repeated = std::any_of(terms.begin(), terms.end(), [&](const Term& term) {
      return term.kind == run.kind && term.text == run.text;
    });
    if (!repeated) {
      terms.push_back({run.kind, std::move(run.text)});
    }
  }
  return terms;
}

std::vector<IndexPiece> index_pieces(const Term& term) {
  std::u32string_view text(term.text);
  switch (term.kind) {
    case RunKind::Word:
      // Only word pieces carry true in the second field. Words and emoji are cut to the same
      // lengths for_each_piece uses, so a term finds the piece that was indexed.
      return {{to_utf8(text.substr(0, kMaxWordPiece)), true}};
    case RunKind::Emoji:
      return {{to_utf8(text.substr(0, kMaxEmojiPiece)), false}};
    case RunKind::Han:
      break;
  }
  // A single Han character is looked up as itself. Longer terms use their distinct pairs, so 中文中文
  // gives 中文 and 文中, the pairs for_each_piece indexes.
  if (text.size() == 1) {
    return {{to_utf8(text), false}};
  }
  std::vector<IndexPiece> out;
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    auto piece = to_utf8(text.substr(i, 2));
    if (std::none_of(out.begin(), out.end(), [&](const auto& p) { return p.text == piece; })) {
      out.push_back({std::move(piece), false});
    }
  }
  return out;
}

}  // namespace quoril::search
