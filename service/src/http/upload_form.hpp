#pragma once

#include <cstdint>
#include <string>

#include "http/multipart.hpp"
#include "http/router.hpp"

namespace quoril {

// The multipart form of an upload route's request, its file in the part `file_field`; throws
// ApiError(400) with what is wrong when the request is not a well-formed form.
FormData require_form(const ApiCall& call, std::string_view file_field = "file");

// The file part; throws ApiError(400) when the form carries none.
const FormFile& require_form_file(const FormData& form);

// A whole-number text field within [min, max]; throws ApiError(400) naming the field.
std::int64_t require_form_int(const FormData& form, const char* name, std::int64_t min,
                              std::int64_t max);

// A text field; throws ApiError(400) naming the field when it is missing or empty.
const std::string& require_form_text(const FormData& form, const char* name);

}  // namespace quoril
