#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "result.h"

namespace quoril {

using SteadyClock = std::function<std::chrono::steady_clock::time_point()>;

// A download must bring at least `min_bytes` in every `window`, or it is given up: this ends
// both a server that went silent and one that drips a byte at a time to hold us forever.
struct Pace {
  std::uint64_t min_bytes = 16 * 1024;
  std::chrono::seconds window{30};
  SteadyClock clock = [] { return std::chrono::steady_clock::now(); };
};

struct HttpGetRequest {
  std::string url;
  // Redirects may lead to https addresses or back to this origin (the release host), never
  // to another plain-http host. The first address is held to the same rule.
  std::string trusted_origin;
  std::uint64_t max_bytes = 0;
  std::chrono::milliseconds timeout{0};  // whole transfer; 0 for none
  Pace pace;
  const std::atomic<bool>* cancel = nullptr;
};

struct HttpGetHandlers {
  // Once the final reply's headers are in: its Content-Length when it gave one.
  std::function<void(std::optional<std::uint64_t>)> started;
  // Each piece of the body; returning an error stops the transfer with it.
  std::function<Result<bool>(std::string_view)> chunk;
};

// GET with libcurl on the calling thread. Fails on any status other than 200, on a body
// longer than `max_bytes`, on a redirect the rule above refuses, on a stalled transfer and on
// cancellation, each with a message for the user.
Result<bool> http_get(const HttpGetRequest& request, const HttpGetHandlers& handlers);

// True when `url` may be fetched under `trusted_origin`'s rule.
bool update_url_allowed(std::string_view url, std::string_view trusted_origin);

}  // namespace quoril
