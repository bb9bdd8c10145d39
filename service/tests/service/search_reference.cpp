/*
 * Computes, without the service, the expected search result for one keyword against one message.
 * The keyword and both texts are decoded from UTF-8 into code points, each with a class and a
 * UTF-16 offset. The keyword is cut into runs of one class, and each run must be found in the
 * shown text or the extra text. Only hits in the shown text are returned, sorted and merged.
 */
#include "search_reference.hpp"

#include <algorithm>

namespace quoril::test {
namespace {

struct Letter {
  char32_t c;
  char kind;  // 'w' Latin or digit, 'h' ideograph, 'e' emoji, ' ' anything else
  std::size_t unit;
};

// The lead byte alone sets the sequence length, and continuation bytes are read unchecked.
// Full-width forms fold onto ASCII and capitals onto lower case before classing, so "ＦＲＩ" and
// "FRI" both become "fri".
std::vector<Letter> letters(const std::string& text) {
  std::vector<Letter> out;
  std::size_t unit = 0;
  for (std::size_t i = 0; i < text.size();) {
    auto lead = static_cast<unsigned char>(text[i]);
    int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t c = length == 1 ? lead : lead & (0xFF >> (length + 1));
    for (int k = 1; k < length; ++k) {
      c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    }
    i += length;
    if (c >= 0xFF01 && c <= 0xFF5E) {
      c -= 0xFEE0;
    }
    if (c >= 'A' && c <= 'Z') {
      c += 'a' - 'A';
    }
    char kind = ' ';
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      kind = 'w';
    } else if (c >= 0x4E00 && c <= 0x9FFF) {
      kind = 'h';
    } else if (c >= 0x1F300) {
      kind = 'e';
    }
    // 0xFE0F is left out of matching but still advances the offset below, so later offsets keep
    // matching the original text.
    if (c != 0xFE0F) {
      out.push_back({c, kind, unit});
    }
    // Code points at or above 0x10000 take two UTF-16 units: in "a🎂b", a is at 0, the cake at 1
    // and b at 3.
    unit += c >= 0x10000 ? 2 : 1;
  }
  return out;
}

std::size_t end_unit(const std::vector<Letter>& text, std::size_t last) {
  return text[last].unit + (text[last].c >= 0x10000 ? 2 : 1);
}

using Hits = std::vector<std::pair<std::size_t, std::size_t>>;

// A Latin part may begin only where a Latin run begins: "fri" hits "friday", but "iday" hits
// nothing in it.
bool starts_word(const std::vector<Letter>& text, std::size_t at) {
  return text[at].kind == 'w' && (at == 0 || text[at - 1].kind != 'w');
}

// Where `part` (one kind throughout) is found in `text`, by the rule of its kind.
Hits find_part(const std::vector<Letter>& part, const std::vector<Letter>& text) {
  Hits hits;
  for (std::size_t at = 0; at + part.size() <= text.size(); ++at) {
    if (part[0].kind == 'w' && !starts_word(text, at)) {
      continue;
    }
    bool same = std::equal(part.begin(), part.end(), text.begin() + static_cast<long>(at),
                           [](const Letter& a, const Letter& b) { return a.c == b.c; });
    if (same) {
      hits.emplace_back(text[at].unit, end_unit(text, at + part.size() - 1));
    }
  }
  return hits;
}

}  // namespace

std::optional<Hits> reference_match(const std::string& keyword, const SearchText& text) {
  auto asked = letters(keyword);
  auto plain = letters(text.plain);
  auto also = letters(text.also);
  std::vector<std::vector<Letter>> parts;
  for (std::size_t i = 0; i < asked.size();) {
    if (asked[i].kind == ' ') {
      ++i;
      continue;
    }
    std::size_t end = i + 1;
    // An emoji stays a part of its own, so "🎂🎉" gives two parts. Other runs take every following
    // code point of their class, so "Q3报表" gives "q3" and "报表".
    while (asked[i].kind != 'e' && end < asked.size() && asked[end].kind == asked[i].kind) {
      ++end;
    }
    parts.emplace_back(asked.begin() + static_cast<long>(i),
                       asked.begin() + static_cast<long>(end));
    i = end;
  }
  if (parts.empty()) {
    return std::nullopt;
  }
  Hits hits;
  for (const auto& part : parts) {
    auto here = find_part(part, plain);
    // A part found only in the extra text keeps the message but adds no range, so a hit on a code
    // message's language yields an empty list rather than nothing.
    if (here.empty() && find_part(part, also).empty()) {
      return std::nullopt;
    }
    hits.insert(hits.end(), here.begin(), here.end());
  }
  std::sort(hits.begin(), hits.end());
  Hits merged;
  for (const auto& hit : hits) {
    // Touching ranges merge as well: [0,2) and [2,4) become [0,4).
    if (!merged.empty() && hit.first <= merged.back().second) {
      merged.back().second = std::max(merged.back().second, hit.second);
    } else {
      merged.push_back(hit);
    }
  }
  return merged;
}

}  // namespace quoril::test
