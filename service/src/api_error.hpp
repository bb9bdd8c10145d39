#pragma once

#include <stdexcept>
#include <string>

namespace quoril {

// A refusal the client shows: HTTP status plus {code, message}; messages are for the user.
struct ApiError : std::runtime_error {
  ApiError(int status, const std::string& message, int code = 0)
      : std::runtime_error(message), status(status), code(code != 0 ? code : status) {}

  int status;
  int code;
};

}  // namespace quoril
