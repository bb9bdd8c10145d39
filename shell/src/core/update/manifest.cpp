/*
 * Parses the release host's update manifest and picks the entry for one platform. Any required
 * field that is missing, empty or out of range refuses the whole manifest with a message. The file
 * also takes the file name from a download URL.
 */
#include "manifest.h"

#include <nlohmann/json.hpp>

#include "version.h"

namespace quoril {
namespace {

using json = nlohmann::json;

Error malformed(const std::string& why) {
  return Error{"更新清单格式错误：" + why};
}

}  // namespace

Result<UpdateManifest> parse_update_manifest(std::string_view text, std::string_view platform) {
  // Parsing without exceptions yields a discarded value on bad JSON, which is then reported like
  // any non-object.
  const json j = json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object())
    return malformed("不是 JSON 对象");
  UpdateManifest m;
  // A version that compare_versions cannot compare with 0.0.0 counts as invalid.
  if (!j.contains("version") || !j["version"].is_string() ||
      !compare_versions(j["version"].get<std::string>(), "0.0.0")) {
    return malformed("缺少有效的版本号");
  }
  m.version = j["version"].get<std::string>();
  if (j.contains("pub_date") && j["pub_date"].is_string())
    m.date = j["pub_date"].get<std::string>();
  if (j.contains("notes") && j["notes"].is_string())
    m.notes = j["notes"].get<std::string>();
  const std::string key(platform);
  if (!j.contains("platforms") || !j["platforms"].is_object() || !j["platforms"].contains(key) ||
      !j["platforms"][key].is_object()) {
    return malformed("没有适用于 " + key + " 的版本");
  }
  const json& p = j["platforms"][key];
  if (!p.contains("url") || !p["url"].is_string() || p["url"].get<std::string>().empty())
    return malformed(key + " 缺少下载地址");
  m.url = p["url"].get<std::string>();
  if (!p.contains("signature") || !p["signature"].is_string() ||
      p["signature"].get<std::string>().empty()) {
    return malformed(key + " 缺少签名");
  }
  m.signature = p["signature"].get<std::string>();
  // Only a positive unsigned integer passes; a negative, fractional or string size fails here.
  if (!p.contains("size") || !p["size"].is_number_unsigned() || p["size"].get<std::uint64_t>() == 0)
    return malformed(key + " 缺少文件大小");
  m.size = p["size"].get<std::uint64_t>();
  if (m.size > kMaxUpdateSize)
    return malformed("文件大小超出上限");
  return m;
}

std::string url_file_name(std::string_view url) {
  url = url.substr(0, url.find_first_of("?#"));
  const auto slash = url.rfind('/');
  return std::string(slash == std::string_view::npos ? url : url.substr(slash + 1));
}

}  // namespace quoril
