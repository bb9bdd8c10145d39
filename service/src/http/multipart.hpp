#pragma once

#include <cstdint>
#include <functional>
#include <istream>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace quoril {

// The file part of a form: where its bytes lie in the body, so they can be copied straight
// from the stored body to their destination without another temporary copy.
struct FormFile {
  std::string filename;  // as the client named it; never used to decide anything
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
};

struct FormData {
  std::map<std::string, std::string, std::less<>> fields;
  std::optional<FormFile> file;  // the part named `file_field`
};

struct FormLimits {
  std::size_t max_header_bytes = 8 * 1024;  // one part's header block
  std::size_t max_fields = 16;
  std::size_t max_field_bytes = 4 * 1024;
};

// Either the form or a message for the user saying what is wrong with it.
struct FormResult {
  std::optional<FormData> form;
  std::string error;
};

// The boundary of a multipart/form-data Content-Type value; nothing for any other type or a
// boundary outside the 1 to 70 characters multipart allows.
std::optional<std::string> form_boundary(std::string_view content_type);

// Reads a multipart/form-data body from `in` once, front to back, in fixed-size pieces: a
// body of any size costs the same memory. Text parts become fields (bounded in count and
// size); the one part named `file_field` with a filename becomes the file.
FormResult parse_form(std::istream& in, std::string_view boundary,
                      std::string_view file_field = "file", const FormLimits& limits = {});

}  // namespace quoril
