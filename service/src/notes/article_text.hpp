#pragma once

#include <string>
#include <string_view>

namespace quoril {

// What the library shows of a note without opening it, derived from its Markdown on save. Both
// take time linear in the note (the scans are in article_text_scan.hpp).

// Plain text: Markdown marks, link targets and pictures left out, blanks collapsed, at most
// `max_characters` whole UTF-8 characters.
std::string note_abstract(std::string_view markdown, std::size_t max_characters = 120);

// The address of the first picture whose address is http(s) or a path on this service;
// empty when there is none. Other schemes never reach a thumbnail.
std::string first_image(std::string_view markdown);

}  // namespace quoril
