#include "net/http_server.hpp"

#include <array>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket/rfc6455.hpp>
#include <memory>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "app.hpp"
#include "net/ws_session.hpp"

namespace quoril {
namespace {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;

constexpr std::uint32_t kMaxHeaderBytes = 16 * 1024;
constexpr std::string_view kSocketPath = "/wss/default.io";

std::string query_value(std::string_view query, std::string_view key) {
  while (!query.empty()) {
    auto amp = query.find('&');
    auto pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
    auto eq = pair.find('=');
    if (pair.substr(0, eq) == key) {
      return eq == std::string_view::npos ? std::string() : std::string(pair.substr(eq + 1));
    }
  }
  return {};
}

// Tokens are base64url, so they never need percent-decoding; anything else fails verification.
std::optional<std::int64_t> socket_user(App& app, std::string_view query) {
  auto token = query_value(query, "token");
  if (token.empty()) {
    return std::nullopt;
  }
  auto claims = app.auth.authenticate(token, App::now_seconds());
  if (!claims) {
    return std::nullopt;
  }
  return claims->uid;
}

HttpRequest to_plain(const http::request<http::string_body>& req) {
  HttpRequest plain;
  plain.method = std::string(req.method_string());
  std::string_view target(req.target().data(), req.target().size());
  auto question = target.find('?');
  plain.path = std::string(target.substr(0, question));
  if (question != std::string_view::npos) {
    plain.query = std::string(target.substr(question + 1));
  }
  plain.body = req.body();
  plain.authorization = std::string(req[http::field::authorization]);
  plain.origin = std::string(req[http::field::origin]);
  plain.access_control_request_headers =
      std::string(req[http::field::access_control_request_headers]);
  return plain;
}

class HttpSession : public std::enable_shared_from_this<HttpSession> {
 public:
  HttpSession(tcp::socket socket, App& app, net::thread_pool& workers)
      : stream_(std::move(socket)), app_(app), workers_(workers) {}

  void start() {
    net::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->read(); });
  }

 private:
  void read() {
    parser_.emplace();
    parser_->header_limit(kMaxHeaderBytes);
    parser_->body_limit(app_.config.max_json_body);
    stream_.expires_after(app_.config.http_timeout);
    http::async_read(
        stream_, buffer_, *parser_,
        [self = shared_from_this()](beast::error_code ec, std::size_t) { self->on_read(ec); });
  }

  void on_read(beast::error_code ec) {
    if (ec == http::error::end_of_stream || ec == beast::error::timeout ||
        ec == net::error::operation_aborted || ec == net::error::connection_reset ||
        ec == net::error::eof) {
      return close();
    }
    if (ec == http::error::body_limit) {
      return reply_and_close(json_error(413, 413, "请求体过大"), 11);
    }
    if (ec == http::error::header_limit) {
      return reply_and_close(json_error(431, 431, "请求头过大"), 11);
    }
    if (ec) {
      return reply_and_close(json_error(400, 400, "无法解析的 HTTP 请求"), 11);
    }

    auto request = parser_->release();
    auto plain = to_plain(request);
    beast::error_code peer_error;
    plain.remote_address = stream_.socket().remote_endpoint(peer_error).address().to_string();
    if (beast::websocket::is_upgrade(request)) {
      if (plain.path != kSocketPath) {
        return reply_and_close(json_error(404, 404, "接口不存在"), request.version());
      }
      auto uid = socket_user(app_, plain.query);
      if (!uid) {
        return reply_and_close(json_error(401, 401, "登录已过期，请重新登录"), request.version());
      }
      stream_.expires_never();
      start_ws_session(stream_.release_socket(), std::move(request), app_, *uid);
      return;
    }
    // Handlers hash passwords and wait on the database; the I/O threads stay free for sockets.
    net::post(workers_, [self = shared_from_this(), plain = std::move(plain),
                         version = request.version(), keep_alive = request.keep_alive()] {
      self->app_.http.handle(plain, [self, version, keep_alive](HttpResponse reply) {
        net::post(self->stream_.get_executor(),
                  [self, reply = std::move(reply), version, keep_alive] {
                    self->send(reply, version, keep_alive);
                  });
      });
    });
  }

  void reply_and_close(const HttpResponse& reply, unsigned version) { send(reply, version, false); }

  void send(const HttpResponse& reply, unsigned version, bool keep_alive) {
    if (reply.file) {
      http::response<http::file_body> res{static_cast<http::status>(reply.status), version};
      beast::error_code ec;
      res.body().open(reply.file->c_str(), beast::file_mode::scan, ec);
      if (ec) {
        return send(json_error(404, 404, "文件不存在"), version, keep_alive);
      }
      fill(res, reply, keep_alive);
      write(std::move(res));
    } else {
      http::response<http::string_body> res{static_cast<http::status>(reply.status), version};
      res.body() = reply.body;
      fill(res, reply, keep_alive);
      write(std::move(res));
    }
  }

  template <typename Response>
  static void fill(Response& res, const HttpResponse& reply, bool keep_alive) {
    res.set(http::field::server, "quoril-service");
    if (!reply.content_type.empty()) {
      res.set(http::field::content_type, reply.content_type);
    }
    res.set("X-Content-Type-Options", "nosniff");
    for (const auto& [name, value] : reply.headers) {
      res.insert(name, value);
    }
    res.keep_alive(keep_alive);
    res.prepare_payload();
  }

  template <typename Response>
  void write(Response&& res) {
    auto held = std::make_shared<std::decay_t<Response>>(std::forward<Response>(res));
    bool keep_alive = held->keep_alive();
    stream_.expires_after(app_.config.http_timeout);
    http::async_write(
        stream_, *held,
        [self = shared_from_this(), held, keep_alive](beast::error_code ec, std::size_t) {
          if (ec || !keep_alive) {
            return self->close();
          }
          self->read();
        });
  }

  // Closing with unread request bytes would reset the connection and could destroy the reply
  // before the client reads it (a refused oversized body), so the rest is read and dropped
  // for a moment first.
  void close() {
    beast::error_code ec;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
    if (ec) {
      return;
    }
    stream_.expires_after(std::chrono::seconds(1));
    drain();
  }

  void drain() {
    stream_.async_read_some(net::buffer(scratch_),
                            [self = shared_from_this()](beast::error_code ec, std::size_t) {
                              if (!ec) {
                                self->drain();
                              }
                            });
  }

  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  std::array<char, 4096> scratch_{};
  App& app_;
  net::thread_pool& workers_;
};

}  // namespace

struct HttpServer::Impl {
  explicit Impl(App& app)
      : app(app),
        ioc(static_cast<int>(app.config.threads)),
        acceptor(ioc),
        signals(ioc),
        workers(app.config.threads) {}

  void accept() {
    acceptor.async_accept(net::make_strand(ioc), [this](beast::error_code ec, tcp::socket socket) {
      if (ec == net::error::operation_aborted || !acceptor.is_open()) {
        return;
      }
      if (!ec) {
        std::make_shared<HttpSession>(std::move(socket), app, workers)->start();
      }
      accept();
    });
  }

  void shut_down() {
    app.log("shutting down");
    beast::error_code ec;
    acceptor.close(ec);
    app.hub.close_all();
    // Close frames and replies in flight get a moment to leave; then the loop stops.
    grace.emplace(ioc, std::chrono::milliseconds(500));
    grace->async_wait([this](beast::error_code) { ioc.stop(); });
  }

  App& app;
  net::io_context ioc;
  tcp::acceptor acceptor;
  net::signal_set signals;
  std::optional<net::steady_timer> grace;
  net::thread_pool workers;  // declared after ioc: joined before the loop's handlers go
};

HttpServer::HttpServer(App& app) : impl_(std::make_unique<Impl>(app)) {
  auto& acceptor = impl_->acceptor;
  try {
    tcp::resolver resolver(impl_->ioc);
    auto results = resolver.resolve(app.config.host, std::to_string(app.config.port),
                                    tcp::resolver::passive | tcp::resolver::numeric_service);
    tcp::endpoint endpoint = results.begin()->endpoint();
    acceptor.open(endpoint.protocol());
    acceptor.set_option(net::socket_base::reuse_address(true));
    acceptor.bind(endpoint);
    acceptor.listen(net::socket_base::max_listen_connections);
  } catch (const boost::system::system_error& error) {
    throw std::runtime_error("cannot listen on " + app.config.host + ":" +
                             std::to_string(app.config.port) + ": " + error.code().message());
  }
  auto bound = acceptor.local_endpoint();
  app.set_bound_address(bound.address().to_string(), bound.port());
}

HttpServer::~HttpServer() = default;

void HttpServer::run() {
  auto& impl = *impl_;
  impl.signals.add(SIGINT);
  impl.signals.add(SIGTERM);
  impl.signals.async_wait([&impl](beast::error_code ec, int) {
    if (!ec) {
      impl.shut_down();
    }
  });
  auto bound = impl.acceptor.local_endpoint();
  auto host = bound.address().to_string();
  if (bound.address().is_v6()) {
    host = "[" + host + "]";
  }
  impl.app.log("listening on http://" + host + ":" + std::to_string(bound.port()));
  impl.app.log("public url " + impl.app.public_url());
  impl.accept();

  std::vector<std::thread> threads;
  for (unsigned i = 1; i < impl.app.config.threads; ++i) {
    threads.emplace_back([&impl] { impl.ioc.run(); });
  }
  impl.ioc.run();
  for (auto& thread : threads) {
    thread.join();
  }
  impl.workers.join();  // requests being handled finish; their replies have nowhere to go
  impl.app.log("stopped");
}

}  // namespace quoril
