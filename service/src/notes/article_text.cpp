/*
 * Public entry points that forward to the note_text templates, instantiated here with the standard
 * character traits.
 */
#include "notes/article_text.hpp"

#include "notes/article_text_scan.hpp"

namespace quoril {

std::string note_abstract(std::string_view markdown, std::size_t max_characters) {
  return note_text::abstract(markdown, max_characters);
}

std::string first_image(std::string_view markdown) {
  return note_text::first_image(markdown);
}

}  // namespace quoril
