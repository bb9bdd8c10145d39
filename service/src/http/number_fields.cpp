/*
 * Validates integer and list fields of a JSON request body, throwing ApiError 400 when a field is
 * absent, has the wrong type or is out of range. field treats null as absent, and missing throws
 * the shared message. whole_number does the type and range check that require_int, optional_int
 * and require_id_list all rely on.
 */
#include "http/number_fields.hpp"

#include <algorithm>

#include "api_error.hpp"

namespace quoril {
namespace {

const nlohmann::json* field(const nlohmann::json& body, const char* name) {
  auto it = body.find(name);
  return it == body.end() || it->is_null() ? nullptr : &*it;
}

[[noreturn]] void missing(const char* name) {
  throw ApiError(400, std::string("缺少参数：") + name);
}

std::int64_t whole_number(const nlohmann::json& value, const char* name, std::int64_t min,
                          std::int64_t max) {
  // Only JSON integers pass; a float such as 3.0 is refused.
  if (!value.is_number_integer()) {
    throw ApiError(400, std::string("参数 ") + name + " 必须是整数");
  }
  // A value stored as unsigned above INT64_MAX would wrap if read as int64_t, so it is compared as
  // unsigned first. For example, 18446744073709551615 with max 100 is refused without being
  // converted.
  bool too_big = value.is_number_unsigned() &&
                 value.get<std::uint64_t>() > static_cast<std::uint64_t>(max < 0 ? 0 : max);
  // When too_big is set, max only fills number; the range check below throws either way.
  auto number = too_big ? max : value.get<std::int64_t>();
  if (too_big || number < min || number > max) {
    throw ApiError(400, std::string("参数 ") + name + " 超出允许范围");
  }
  return number;
}

}  // namespace

std::int64_t require_id(const nlohmann::json& body, const char* name) {
  return require_int(body, name, 1, kMaxSafeInteger);
}

std::int64_t require_int(const nlohmann::json& body, const char* name, std::int64_t min,
                         std::int64_t max) {
  const auto* value = field(body, name);
  if (!value) {
    missing(name);
  }
  return whole_number(*value, name, min, max);
}

std::int64_t optional_int(const nlohmann::json& body, const char* name, std::int64_t min,
                          std::int64_t max, std::int64_t fallback) {
  const auto* value = field(body, name);
  // A present but invalid value still throws; only an absent or null field gives the fallback.
  return value ? whole_number(*value, name, min, max) : fallback;
}

std::vector<std::string> require_text_list(const nlohmann::json& body, const char* name,
                                           std::size_t max_items, std::size_t max_length) {
  const auto* value = field(body, name);
  if (!value) {
    missing(name);
  }
  // An empty list is refused here, unlike in require_id_list.
  if (!value->is_array() || value->empty() || value->size() > max_items) {
    throw ApiError(400, std::string("参数 ") + name + " 必须是 1 到 " + std::to_string(max_items) +
                            " 项的列表");
  }
  std::vector<std::string> items;
  for (const auto& item : *value) {
    // Each item's length is measured in bytes.
    if (!item.is_string() || item.get_ref<const std::string&>().empty() ||
        item.get_ref<const std::string&>().size() > max_length) {
      throw ApiError(400, std::string("参数 ") + name + " 含有无效的项");
    }
    items.push_back(item.get<std::string>());
  }
  return items;
}

std::vector<std::int64_t> require_id_list(const nlohmann::json& body, const char* name,
                                          std::size_t max_items) {
  const auto* value = field(body, name);
  if (!value) {
    missing(name);
  }
  if (!value->is_array() || value->size() > max_items) {
    throw ApiError(400, std::string("参数 ") + name + " 必须是至多 " + std::to_string(max_items) +
                            " 项的列表");
  }
  std::vector<std::int64_t> ids;
  for (const auto& item : *value) {
    auto id = whole_number(item, name, 1, kMaxSafeInteger);
    // Duplicates are found by scanning the ids read so far; max_items bounds that work.
    if (std::find(ids.begin(), ids.end(), id) != ids.end()) {
      throw ApiError(400, std::string("参数 ") + name + " 含有重复的项");
    }
    ids.push_back(id);
  }
  return ids;
}

}  // namespace quoril
