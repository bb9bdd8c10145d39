/*
 * Checks the markdown scans of a note: note_text::abstract and note_text::first_image must do
 * linear work on notes full of picture and link openings that never close or close far away, and
 * note_abstract and first_image must still give the expected abstract and first picture address on
 * such notes. Work is counted through CountingTraits on a counted string view.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "counting_traits.hpp"
#include "notes/article_text.hpp"
#include "notes/article_text_scan.hpp"

namespace quoril {
namespace {

using CountedView = std::basic_string_view<char, CountingTraits>;

// The piece times times, then the tail once.
std::string repeated(std::string_view piece, std::size_t times, std::string_view tail = "") {
  std::string text;
  for (std::size_t i = 0; i < times; ++i) {
    text += piece;
  }
  return text + std::string(tail);
}

// Resets the shared counter, runs one scan and returns the steps it took.
std::size_t steps_of(const std::function<void(CountedView)>& scan, const std::string& note) {
  CountingTraits::steps = 0;
  scan(CountedView(note.data(), note.size()));
  return CountingTraits::steps;
}

// Openings whose closing mark is missing or far away: a scan that searches the rest of the note
// again at each of them does work quadratic in the note's length.
TEST(NoteTextScan, WorkGrowsLinearlyWithTheNote) {
  struct Case {
    const char* what;
    std::function<std::string(std::size_t)> note;
  } cases[] = {
      {"pictures never closed", [](auto n) { return repeated("![", n); }},
      {"pictures closed at the very end", [](auto n) { return repeated("![", n, "](x)"); }},
      {"picture addresses never closed", [](auto n) { return repeated("![a](", n); }},
      {"links never closed", [](auto n) { return repeated("](", n); }},
      {"unsafe pictures sharing one address",
       [](auto n) { return repeated("![", n, "](javascript:x)"); }},
  };
  const std::function<void(CountedView)> scans[] = {
      [](CountedView note) { note_text::abstract(note, 120); },
      [](CountedView note) { note_text::first_image(note); },
  };
  // Notes of 2,000 and 8,000 repeats; the larger may take at most 4.5 times the steps of the
  // smaller.
  constexpr std::size_t kSmall = 2000;
  for (const auto& c : cases) {
    for (std::size_t s = 0; s < std::size(scans); ++s) {
      auto small = steps_of(scans[s], c.note(kSmall));
      auto large = steps_of(scans[s], c.note(4 * kSmall));
      EXPECT_LE(static_cast<double>(large), 4.5 * static_cast<double>(small))
          << c.what << (s == 0 ? " (abstract)" : " (first image)") << ": " << small << " → "
          << large << " steps";
    }
  }
}

// What the fast scans find on notes full of openings that lead nowhere.
TEST(NoteTextScan, OpeningsThatLeadNowhereKeepTheirMeaning) {
  struct Case {
    const char* markdown;
    const char* abstract;
    const char* image;
  } cases[] = {
      {"![a ![b](/files/media/p.png) 后", "后", "/files/media/p.png"},
      {"![a](javascript:x ![b](https://i.example/q.png)", "", "https://i.example/q.png"},
      {"![x] ![y](/files/media/p.png)", "!x", "/files/media/p.png"},
      {"[a](b [c](d) e", "a e", ""},
      {"![未完 ![也未完", "!未完 !也未完", ""},
      {"![a](/p.png\n![b](https://i.example/q.png)", "", "/p.png"},
      {"](", "(", ""},
  };
  for (const auto& c : cases) {
    // "](" with nothing before it leaves only "(".
    EXPECT_EQ(note_abstract(c.markdown), c.abstract) << c.markdown;
    EXPECT_EQ(first_image(c.markdown), c.image) << c.markdown;
  }
}

}  // namespace
}  // namespace quoril
