// A Content-Type line, then a form body, through the upload routes' form parser. Whatever it
// accepts must describe bytes that are really there, within the limits.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "http/multipart.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string input(reinterpret_cast<const char*>(data), size);
  auto newline = input.find('\n');
  if (newline == std::string::npos) {
    return 0;
  }
  auto boundary = quoril::form_boundary(std::string_view(input).substr(0, newline));
  if (!boundary) {
    return 0;
  }
  const std::string body = input.substr(newline + 1);
  std::istringstream in(body);
  const quoril::FormLimits limits{256, 4, 64};
  auto result = quoril::parse_form(in, *boundary, "file", limits);
  if (result.form.has_value() == !result.error.empty()) {
    std::abort();  // exactly one of a form and an error
  }
  if (!result.form) {
    return 0;
  }
  if (result.form->fields.size() > limits.max_fields) {
    std::abort();
  }
  for (const auto& [name, value] : result.form->fields) {
    if (name.empty() || value.size() > limits.max_field_bytes ||
        body.find(value) == std::string::npos) {
      std::abort();
    }
  }
  if (const auto& file = result.form->file) {
    if (file->offset > body.size() || file->length > body.size() - file->offset) {
      std::abort();  // a file range outside the body
    }
  }
  return 0;
}
