#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "http/types.hpp"

namespace quoril {

// A refusal in the API's form, {code, message}, with `status`; the message is for the user.
HttpResponse json_error(int status, int code, const std::string& message);

// A stored file sent as a download under `name` (never shown inline, whatever it holds), and
// never kept by anything on the way: the address carries the token.
HttpResponse attachment_reply(const std::filesystem::path& file, std::string_view name);

}  // namespace quoril
