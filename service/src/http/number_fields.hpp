#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace quoril {

// Numeric and list readers for request fields; each throws ApiError(400) naming the field.

// The largest integer a browser keeps exact (2^53 - 1): the ceiling of ids and cursors.
inline constexpr std::int64_t kMaxSafeInteger = 9007199254740991;

// An id: a whole number from 1 up to kMaxSafeInteger.
std::int64_t require_id(const nlohmann::json& body, const char* name);
// A whole number within [min, max].
std::int64_t require_int(const nlohmann::json& body, const char* name, std::int64_t min,
                         std::int64_t max);
// As require_int, with `fallback` when the field is absent or null.
std::int64_t optional_int(const nlohmann::json& body, const char* name, std::int64_t min,
                          std::int64_t max, std::int64_t fallback);
// A list of 1 to `max_items` non-empty texts of at most `max_length` bytes each.
std::vector<std::string> require_text_list(const nlohmann::json& body, const char* name,
                                           std::size_t max_items, std::size_t max_length);

// A list of at most `max_items` distinct ids (it may be empty), in the order given.
std::vector<std::int64_t> require_id_list(const nlohmann::json& body, const char* name,
                                          std::size_t max_items);

}  // namespace quoril
