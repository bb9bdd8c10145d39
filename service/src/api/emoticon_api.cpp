#include "api/emoticon_api.hpp"

#include <string>

#include "api_error.hpp"
#include "files/media_types.hpp"
#include "files/stored_names.hpp"
#include "http/fields.hpp"
#include "http/number_fields.hpp"
#include "store/message_kinds.hpp"
#include "talk/content_kinds.hpp"

namespace quoril {
namespace {

using json = nlohmann::json;

constexpr std::size_t kMaxAddressBytes = 2048;
constexpr std::string_view kFilesPrefix = "/files/";

json emoticon_json(const SavedEmoticon& emoticon) {
  return {{"emoticon_id", emoticon.id}, {"url", emoticon.url}};
}

SavedEmoticon keep(const EmoticonServices& services, const ApiCall& call, const std::string& url) {
  auto saved = services.emoticons.add(call.uid, url, call.now);
  if (!saved) {
    throw ApiError(400, "收藏的表情已达上限（" + std::to_string(EmoticonStore::kMaxPerUser) +
                            " 个），请先删除一些");
  }
  return *saved;
}

json list(const EmoticonServices& services, const ApiCall& call) {
  auto items = json::array();
  for (const auto& emoticon : services.emoticons.list(call.uid)) {
    items.push_back(emoticon_json(emoticon));
  }
  return {{"items", std::move(items)}};
}

json upload(const EmoticonServices& services, const ApiCall& call) {
  return emoticon_json(keep(services, call, store_media_upload(call, services.media, true)));
}

// A picture this service stores and serves under /files/, by its path or by its address under
// the service's public address (the interface shows stored paths that way). An image message
// may carry any web address, and one sent to himself would otherwise let anybody keep a
// foreign picture that then reaches his friends as an emoticon, fetched from somewhere we do
// not control.
bool stored_picture(std::string_view url, std::string_view public_url) {
  if (!public_url.empty() && url.starts_with(public_url)) {
    url.remove_prefix(public_url.size());
  }
  if (!url.starts_with(kFilesPrefix) || !is_stored_file_path(url.substr(kFilesPrefix.size()))) {
    return false;
  }
  auto type = media_type_for_extension(extension_of(url));
  return type && type->kind == MediaKind::Image;
}

// Collecting: only a picture of a message the user can read, so nobody can keep (and then
// send from his own account) an address he found elsewhere.
json create(const EmoticonServices& services, const ApiCall& call) {
  auto url = require_trimmed(call.body, "url");
  if (url.empty() || url.size() > kMaxAddressBytes || !is_media_address(url)) {
    throw ApiError(400, "参数 url 不是有效的地址");
  }
  if (!stored_picture(url, services.public_url)) {
    throw ApiError(400, "只能收藏保存在本站的图片");
  }
  if (!services.emoticons.picture_visible(call.uid, url)) {
    throw ApiError(403, "只能收藏你所在会话中的图片");
  }
  return emoticon_json(keep(services, call, url));
}

json remove(const EmoticonServices& services, const ApiCall& call) {
  if (!services.emoticons.remove(call.uid, require_id(call.body, "emoticon_id"))) {
    throw ApiError(404, "表情不存在");
  }
  return json::object();
}

// The sender's own emoticon, sent as an image message of its picture.
MessageContent emoticon_kind(EmoticonStore& emoticons, const SendRequest& request) {
  auto emoticon = emoticons.find(request.uid, require_id(request.body, "emoticon_id"));
  if (!emoticon) {
    throw ApiError(404, "表情不存在");
  }
  return {kImage, {{"url", emoticon->url}, {"width", 0}, {"height", 0}, {"size", 0}}};
}

}  // namespace

void register_emoticon_api(Router& router, SendKinds& kinds, const EmoticonServices& services) {
  router.add("/api/v1/emoticon/customize/list", Access::SignedIn,
             [services](const ApiCall& call) { return list(services, call); });
  router.add("/api/v1/emoticon/customize/upload", Access::SignedIn,
             [services](const ApiCall& call) { return upload(services, call); });
  router.add("/api/v1/emoticon/customize/create", Access::SignedIn,
             [services](const ApiCall& call) { return create(services, call); });
  router.add("/api/v1/emoticon/customize/delete", Access::SignedIn,
             [services](const ApiCall& call) { return remove(services, call); });
  kinds.add("emoticon", [&emoticons = services.emoticons](const SendRequest& request) {
    return emoticon_kind(emoticons, request);
  });
}

}  // namespace quoril
