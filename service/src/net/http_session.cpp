#include "net/http_session.hpp"

#include <array>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket/rfc6455.hpp>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>

#include "app.hpp"
#include "http/body_limits.hpp"
#include "http/replies.hpp"
#include "http/request_target.hpp"
#include "net/ws_session.hpp"
#include "security/random.hpp"

namespace quoril {
namespace {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;

constexpr std::uint32_t kMaxHeaderBytes = 16 * 1024;
constexpr std::string_view kSocketPath = "/wss/default.io";

// Tokens are base64url, so they never need percent-decoding; anything else fails verification.
std::optional<SocketOwner> socket_owner(App& app, std::string_view query) {
  auto token = query_value(query, "token");
  if (token.empty()) {
    return std::nullopt;
  }
  auto claims = app.auth.authenticate(token, App::now_seconds());
  if (!claims) {
    return std::nullopt;
  }
  return SocketOwner{claims->uid, claims->expires_at};
}

template <typename Fields>
HttpRequest to_plain(const http::request_header<Fields>& req) {
  HttpRequest plain;
  plain.method = std::string(req.method_string());
  auto [path, query] = split_target(std::string_view(req.target().data(), req.target().size()));
  plain.path = std::move(path);
  plain.query = std::move(query);
  plain.authorization = std::string(req[http::field::authorization]);
  plain.content_type = std::string(req[http::field::content_type]);
  plain.range = std::string(req[http::field::range]);
  plain.origin = std::string(req[http::field::origin]);
  plain.access_control_request_headers =
      std::string(req[http::field::access_control_request_headers]);
  // Repeated headers count as one list; the right-most entries are the trusted proxies' own.
  for (const auto& field : req) {
    if (beast::iequals(field.name_string(), "X-Forwarded-For")) {
      plain.forwarded_for += (plain.forwarded_for.empty() ? "" : ",") + std::string(field.value());
    }
  }
  return plain;
}

// An uploaded body on disk; removed when the request is done with it.
class TempFile {
 public:
  explicit TempFile(std::filesystem::path path) : path_(std::move(path)) {}
  TempFile(TempFile&& other) noexcept : path_(std::exchange(other.path_, {})) {}
  TempFile& operator=(TempFile&&) = delete;
  ~TempFile() {
    std::error_code ec;
    if (!path_.empty()) {
      std::filesystem::remove(path_, ec);
    }
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A reply and its serializer, which must stay in one place while it is written.
template <typename Body>
struct Outgoing {
  explicit Outgoing(http::response<Body> response) : res(std::move(response)) {}
  http::response<Body> res;
  http::response_serializer<Body> serializer{res};
};

class HttpSession : public std::enable_shared_from_this<HttpSession> {
 public:
  HttpSession(tcp::socket socket, App& app, net::thread_pool& workers, ConnectionLimit::Slot slot)
      : stream_(std::move(socket)), app_(app), workers_(workers), slot_(std::move(slot)) {}

  void start() {
    net::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->read_header(); });
  }

 private:
  // The header comes first, alone: the path decides how large the body may be and where it
  // goes, before any of it is read.
  void read_header() {
    header_.emplace();
    header_->header_limit(kMaxHeaderBytes);
    // The route's limit is applied once the path is known, not this parser's default.
    header_->body_limit(std::numeric_limits<std::uint64_t>::max());
    stream_.expires_after(app_.config.http_timeout);
    http::async_read_header(
        stream_, buffer_, *header_,
        [self = shared_from_this()](beast::error_code ec, std::size_t) { self->on_header(ec); });
  }

  void on_header(beast::error_code ec) {
    if (ec) {
      return on_read_error(ec);
    }
    const auto& header = header_->get();
    request_ = to_plain(header);
    beast::error_code peer_error;
    request_.remote_address =
        client_address(stream_.socket().remote_endpoint(peer_error).address().to_string(),
                       request_.forwarded_for, app_.config.trusted_proxies);
    version_ = header.version();
    keep_alive_ = header.keep_alive();
    if (beast::websocket::is_upgrade(header)) {
      return upgrade();
    }
    auto limit = body_limit_for(request_.method, request_.path, app_.config.max_json_body);
    body_limit_ = limit.max_bytes;
    if (auto length = header_->content_length(); length && *length > limit.max_bytes) {
      return refuse_oversized();
    }
    if (limit.to_file) {
      return admit_upload(limit);
    }
    text_body_.emplace(std::move(*header_));
    text_body_->body_limit(limit.max_bytes);
    read_body(*text_body_);
  }

  // Whoever may not store the file is refused before a byte of it is read, and the connection
  // closed: judging the token and the quota asks the database, so it runs on the workers
  // (like the socket upgrade's check) while this connection reads nothing.
  void admit_upload(BodyLimit limit) {
    std::optional<std::uint64_t> declared;
    if (auto length = header_->content_length()) {
      declared = *length;
    }
    net::post(workers_, [self = shared_from_this(), limit, declared] {
      auto refusal = self->app_.http.refuse_before_body(self->request_, limit, declared);
      net::post(self->stream_.get_executor(), [self, refusal = std::move(refusal)] {
        if (refusal) {
          return self->reply_and_close(*refusal);
        }
        self->read_body_to_file();
      });
    });
  }

  void read_body_to_file() {
    auto dir = app_.config.data_dir / "tmp";
    std::error_code made;
    std::filesystem::create_directories(dir, made);
    upload_.emplace(dir / ("upload-" + random_hex(12)));
    file_body_.emplace(std::move(*header_));
    file_body_->body_limit(body_limit_);
    beast::error_code ec;
    file_body_->get().body().open(upload_->path().c_str(), beast::file_mode::write_new, ec);
    if (ec) {
      app_.log("error: cannot store an upload: " + ec.message());
      upload_.reset();
      return reply_and_close(json_error(500, 500, "服务器内部错误，请稍后再试"));
    }
    read_body(*file_body_);
  }

  // Piece by piece, each piece with its own time-out: a large body on a slow link is fine as
  // long as it keeps moving.
  template <typename Parser>
  void read_body(Parser& parser) {
    if (parser.is_done()) {
      return on_request();
    }
    stream_.expires_after(app_.config.http_timeout);
    http::async_read_some(stream_, buffer_, parser,
                          [self = shared_from_this(), &parser](beast::error_code ec, std::size_t) {
                            if (ec) {
                              return self->on_read_error(ec);
                            }
                            self->read_body(parser);
                          });
  }

  void on_read_error(beast::error_code ec) {
    if (ec == http::error::end_of_stream || ec == beast::error::timeout ||
        ec == net::error::operation_aborted || ec == net::error::connection_reset ||
        ec == net::error::eof) {
      return close();
    }
    if (ec == http::error::body_limit) {
      return refuse_oversized();
    }
    if (ec == http::error::header_limit) {
      return reply_and_close(json_error(431, 431, "请求头过大"));
    }
    reply_and_close(json_error(400, 400, "无法解析的 HTTP 请求"));
  }

  void refuse_oversized() {
    upload_.reset();
    reply_and_close(
        json_error(413, 413, "请求体过大（上限 " + std::to_string(body_limit_) + " 字节）"));
  }

  void upgrade() {
    if (request_.path != kSocketPath) {
      return reply_and_close(json_error(404, 404, "接口不存在"));
    }
    // Checking a token may ask the database; the I/O threads do not wait for it.
    net::post(workers_, [self = shared_from_this(), query = request_.query] {
      auto owner = socket_owner(self->app_, query);
      net::post(self->stream_.get_executor(), [self, owner] { self->open_socket(owner); });
    });
  }

  void open_socket(std::optional<SocketOwner> owner) {
    if (!owner) {
      return reply_and_close(json_error(401, 401, "登录已过期，请重新登录"));
    }
    stream_.expires_never();
    http::request<http::string_body> handshake(std::move(header_->release().base()));
    start_ws_session(stream_.release_socket(), std::move(handshake), app_, *owner,
                     std::move(slot_));
  }

  void on_request() {
    if (text_body_) {
      request_.body = text_body_->release().body();
      text_body_.reset();
    }
    std::optional<TempFile> upload;
    if (file_body_) {
      file_body_.reset();  // closes the file before a handler opens it
      request_.body_file = upload_->path();
      upload.emplace(std::move(*upload_));
      upload_.reset();
    }
    // Handlers hash passwords and wait on the database; the I/O threads stay free for sockets.
    // The upload's temporary file lives until the reply is ready, which may come from another
    // thread when the handler waits on the password-hashing queue or the route is a slow one.
    auto held = std::make_shared<std::optional<TempFile>>(std::move(upload));
    net::post(workers_, [self = shared_from_this(), request = std::move(request_), held] {
      self->app_.http.handle(request, [self, held](HttpResponse reply) {
        net::post(self->stream_.get_executor(),
                  [self, reply = std::move(reply)] { self->send(reply, self->keep_alive_); });
      });
    });
  }

  void reply_and_close(const HttpResponse& reply) { send(reply, false); }

  void send(const HttpResponse& reply, bool keep_alive) {
    if (reply.file) {
      http::response<http::file_body> res{static_cast<http::status>(reply.status), version_};
      beast::error_code ec;
      res.body().open(reply.file->c_str(), beast::file_mode::scan, ec);
      if (ec) {
        return send(json_error(404, 404, "文件不存在"), keep_alive);
      }
      fill(res, reply, keep_alive);
      write(std::make_shared<Outgoing<http::file_body>>(std::move(res)));
    } else {
      http::response<http::string_body> res{static_cast<http::status>(reply.status), version_};
      res.body() = reply.body;
      fill(res, reply, keep_alive);
      write(std::make_shared<Outgoing<http::string_body>>(std::move(res)));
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

  // Each piece gets the full time-out, so a large file reaches a slow reader as long as it
  // keeps reading, while one that stops is dropped.
  template <typename Body>
  void write(std::shared_ptr<Outgoing<Body>> out) {
    stream_.expires_after(app_.config.http_timeout);
    http::async_write_some(stream_, out->serializer,
                           [self = shared_from_this(), out](beast::error_code ec, std::size_t) {
                             if (ec) {
                               return self->close();
                             }
                             if (!out->serializer.is_done()) {
                               return self->write(out);
                             }
                             if (!out->res.keep_alive()) {
                               return self->close();
                             }
                             self->read_header();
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
  std::optional<http::request_parser<http::empty_body>> header_;
  std::optional<http::request_parser<http::string_body>> text_body_;
  std::optional<http::request_parser<http::file_body>> file_body_;
  std::optional<TempFile> upload_;
  HttpRequest request_;
  unsigned version_ = 11;
  bool keep_alive_ = false;
  std::size_t body_limit_ = 0;
  std::array<char, 4096> scratch_{};
  App& app_;
  net::thread_pool& workers_;
  ConnectionLimit::Slot slot_;
};

}  // namespace

void start_http_session(tcp::socket socket, App& app, net::thread_pool& workers,
                        ConnectionLimit::Slot slot) {
  std::make_shared<HttpSession>(std::move(socket), app, workers, std::move(slot))->start();
}

}  // namespace quoril
