#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/thread_pool.hpp>

#include "net/connection_limit.hpp"

namespace quoril {

class App;

// Serves HTTP requests on one accepted connection until it closes or upgrades to a socket.
void start_http_session(boost::asio::ip::tcp::socket socket, App& app,
                        boost::asio::thread_pool& workers, ConnectionLimit::Slot slot);

}  // namespace quoril
