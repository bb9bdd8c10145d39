/*
 * Talks to a service on loopback in three ways: one HTTP request per connection, raw bytes read
 * until the peer stops, and a WebSocket client. WsClient handshakes on the caller's thread, then
 * does all socket work on its own io_context thread. A read chain there queues frames under a
 * mutex and wakes waiters, and sends are posted to the same thread, so the outbox needs no lock.
 * The destructor closes the socket on that thread and joins it.
 */
#include "client.hpp"

#include <sys/socket.h>
#include <sys/time.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <stdexcept>
#include <thread>

namespace quoril::test {
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace net = boost::asio;
using tcp = net::ip::tcp;

namespace {

tcp::endpoint loopback(std::uint16_t port) {
  return {net::ip::make_address("127.0.0.1"), port};
}

std::string lower(std::string text) {
  for (auto& c : text) {
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return text;
}

}  // namespace

nlohmann::json HttpReply::json() const {
  return nlohmann::json::parse(body);
}

// Keys were lowered when stored, so callers must pass a lower-case name. A missing header gives an
// empty string.
std::string HttpReply::header(const std::string& lower_name) const {
  auto it = headers.find(lower_name);
  return it == headers.end() ? std::string() : it->second;
}

HttpReply http_request(std::uint16_t port, const std::string& method, const std::string& target,
                       const std::string& body, const Headers& headers) {
  net::io_context ioc;
  beast::tcp_stream stream(ioc);
  stream.connect(loopback(port));
  // 11 selects HTTP/1.1. set replaces a field of the same name, so caller headers can override
  // Host, and prepare_payload fills Content-Length.
  http::request<http::string_body> req{http::string_to_verb(method), target, 11};
  req.set(http::field::host, "127.0.0.1");
  for (const auto& [name, value] : headers) {
    req.set(name, value);
  }
  req.body() = body;
  req.prepare_payload();
  http::write(stream, req);
  beast::flat_buffer buffer;
  http::response_parser<http::string_body> parser;
  parser.body_limit(64 * 1024 * 1024);
  http::read(stream, buffer, parser);
  auto res = parser.release();
  HttpReply reply;
  reply.status = static_cast<int>(res.result_int());
  reply.body = res.body();
  for (const auto& field : res) {
    // Lowering makes lookups case-insensitive. When a name repeats, the last value wins.
    reply.headers[lower(std::string(field.name_string()))] = std::string(field.value());
  }
  beast::error_code ec;
  stream.socket().shutdown(tcp::socket::shutdown_both, ec);
  return reply;
}

HttpReply post_json(std::uint16_t port, const std::string& path, const nlohmann::json& body,
                    const std::string& token) {
  Headers headers{{"Content-Type", "application/json"}};
  if (!token.empty()) {
    headers.emplace_back("Authorization", "Bearer " + token);
  }
  return http_request(port, "POST", path, body.dump(), headers);
}

std::string raw_exchange(std::uint16_t port, const std::string& bytes) {
  net::io_context ioc;
  tcp::socket socket(ioc);
  socket.connect(loopback(port));
  // The read loop ends at end of stream, at a reset, or after five seconds without data. Each of
  // these returns what arrived so far.
  timeval timeout{5, 0};
  ::setsockopt(socket.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  net::write(socket, net::buffer(bytes));
  std::string received;
  char chunk[4096];
  beast::error_code ec;
  while (true) {
    auto n = socket.read_some(net::buffer(chunk), ec);
    if (ec) {
      break;
    }
    received.append(chunk, n);
  }
  return received;
}

struct WsClient::Impl {
  net::io_context ioc;
  websocket::stream<beast::tcp_stream> ws{ioc};
  beast::flat_buffer buffer;
  std::thread loop;
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<std::string> frames;
  bool closed = false;
  std::optional<int> close_code;
  std::deque<std::pair<std::string, bool>> outbox;

  // Each completed read appends one message, clears the buffer and re-arms, so one read stays
  // pending until an error. close_code is set only when a close frame arrived.
  void read() {
    ws.async_read(buffer, [this](beast::error_code ec, std::size_t) {
      std::lock_guard lock(mutex);
      if (ec) {
        closed = true;
        if (ec == websocket::error::closed) {
          close_code = ws.reason().code;
        }
        changed.notify_all();
        return;
      }
      frames.push_back(beast::buffers_to_string(buffer.data()));
      buffer.consume(buffer.size());
      changed.notify_all();
      read();
    });
  }

  // Only one write is in flight at a time. The front entry stays queued until its completion pops
  // it, so its buffer outlives the write. The bool picks text or binary framing.
  void write_next() {
    ws.text(outbox.front().second);
    ws.async_write(net::buffer(outbox.front().first), [this](beast::error_code, std::size_t) {
      outbox.pop_front();
      if (!outbox.empty()) {
        write_next();
      }
    });
  }
};

WsClient::WsClient(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

std::pair<std::unique_ptr<WsClient>, int> WsClient::connect(std::uint16_t port,
                                                            const std::string& target) {
  auto impl = std::make_unique<Impl>();
  beast::get_lowest_layer(impl->ws).connect(loopback(port));
  websocket::response_type response;
  beast::error_code ec;
  impl->ws.handshake(response, "127.0.0.1:" + std::to_string(port), target, ec);
  if (ec) {
    // Beast 1.74 leaves `response` empty when the upgrade is declined; ask again plainly.
    auto refused = http_request(port, "GET", target, {},
                                {{"Connection", "Upgrade"},
                                 {"Upgrade", "websocket"},
                                 {"Sec-WebSocket-Version", "13"},
                                 {"Sec-WebSocket-Key", "dGhlIHNhbXBsZSBub25jZQ=="}});
    return {nullptr, refused.status};
  }
  // The read is queued before run starts, because with no pending work run would return at once.
  impl->read();
  impl->loop = std::thread([raw = impl.get()] { raw->ioc.run(); });
  return {std::unique_ptr<WsClient>(new WsClient(std::move(impl))), 101};
}

WsClient::~WsClient() {
  // Closing on the loop thread keeps access to the stream on one thread. The pending read then
  // fails, run returns, and join completes.
  net::post(impl_->ioc, [impl = impl_.get()] {
    beast::error_code ec;
    beast::get_lowest_layer(impl->ws).socket().close(ec);
  });
  impl_->loop.join();
}

void WsClient::send(const std::string& text) {
  net::post(impl_->ioc, [impl = impl_.get(), text] {
    impl->outbox.emplace_back(text, true);
    // A size of one means no write was in flight, so this message starts the chain. Otherwise the
    // running chain reaches it.
    if (impl->outbox.size() == 1) {
      impl->write_next();
    }
  });
}

void WsClient::send_binary(const std::string& bytes) {
  net::post(impl_->ioc, [impl = impl_.get(), bytes] {
    impl->outbox.emplace_back(bytes, false);
    if (impl->outbox.size() == 1) {
      impl->write_next();
    }
  });
}

std::optional<std::string> WsClient::next(std::chrono::milliseconds timeout) {
  std::unique_lock lock(impl_->mutex);
  // Frames that arrived before a close are still returned. nullopt means time ran out, or the
  // socket closed with nothing left.
  if (!impl_->changed.wait_for(lock, timeout,
                               [&] { return !impl_->frames.empty() || impl_->closed; }) ||
      impl_->frames.empty()) {
    return std::nullopt;
  }
  auto frame = std::move(impl_->frames.front());
  impl_->frames.pop_front();
  return frame;
}

std::optional<nlohmann::json> WsClient::next_event(const std::string& event,
                                                   std::chrono::milliseconds timeout) {
  // One deadline covers all skipped frames. With 1000 ms and a non-matching frame at 300 ms, the
  // next wait gets about 700 ms. Skipped frames are dropped, and a frame that isn't JSON makes
  // parse throw.
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      return std::nullopt;
    }
    auto text = next(left);
    if (!text) {
      return std::nullopt;
    }
    auto frame = nlohmann::json::parse(*text);
    if (frame.value("event", "") == event) {
      return frame;
    }
  }
}

std::optional<int> WsClient::wait_closed(std::chrono::milliseconds timeout) {
  std::unique_lock lock(impl_->mutex);
  if (!impl_->changed.wait_for(lock, timeout, [&] { return impl_->closed; })) {
    return std::nullopt;
  }
  // Gives 0 when the socket ended without a close frame.
  return impl_->close_code.value_or(0);
}

bool WsClient::is_closed() {
  std::lock_guard lock(impl_->mutex);
  return impl_->closed;
}

}  // namespace quoril::test
