#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <cstdint>

#include "net/connection_limit.hpp"

namespace quoril {

class App;

// Who opened a socket: the user, and when the token of the upgrade stops being valid (Unix
// seconds); the socket is closed then, as a request with that token would be refused.
struct SocketOwner {
  std::int64_t uid;
  std::int64_t token_expires_at;
};

// Takes over an accepted socket whose upgrade request carried a valid token.
void start_ws_session(boost::asio::ip::tcp::socket socket,
                      boost::beast::http::request<boost::beast::http::string_body> upgrade,
                      App& app, SocketOwner owner, ConnectionLimit::Slot slot);

}  // namespace quoril
