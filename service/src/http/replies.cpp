/*
 * Builds two kinds of HttpResponse: the API's JSON refusal and a stored file sent as a download.
 */
#include "http/replies.hpp"

#include <nlohmann/json.hpp>

#include "files/stored_names.hpp"

namespace quoril {

HttpResponse json_error(int status, int code, const std::string& message) {
  HttpResponse reply;
  reply.status = status;
  reply.body = nlohmann::json{{"code", code}, {"message", message}}.dump();
  return reply;
}

HttpResponse attachment_reply(const std::filesystem::path& file, std::string_view name) {
  HttpResponse reply;
  // Declaring raw bytes together with an attachment disposition keeps the browser from rendering
  // the file's contents.
  reply.content_type = "application/octet-stream";
  reply.file = file;
  reply.headers.emplace_back("Content-Disposition", attachment_disposition(name));
  reply.headers.emplace_back("Cache-Control", "private, no-store");
  return reply;
}

}  // namespace quoril
