#include "net/ws_session.hpp"

#include <boost/asio/bind_executor.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <deque>
#include <memory>

#include "app.hpp"
#include "realtime/ack_tracker.hpp"
#include "realtime/frame.hpp"
#include "realtime/liveness.hpp"

namespace quoril {
namespace {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace net = boost::asio;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kMaxFrameBytes = 64 * 1024;

class WsSession : public Connection, public std::enable_shared_from_this<WsSession> {
 public:
  WsSession(net::ip::tcp::socket socket, App& app, std::int64_t uid)
      : ws_(std::move(socket)),
        timer_(ws_.get_executor()),
        app_(app),
        uid_(uid),
        acks_(app.config.ack_retry, app.config.ack_retry_max),
        liveness_(app.config.ws_ping_after, app.config.ws_idle_timeout, Clock::now()) {}

  ~WsSession() override { app_.hub.leave(this); }

  void start(http::request<http::string_body> upgrade) {
    net::dispatch(ws_.get_executor(),
                  [self = shared_from_this(), upgrade = std::move(upgrade)]() mutable {
                    self->accept(std::move(upgrade));
                  });
  }

  std::int64_t uid() const override { return uid_; }

  void send(std::string frame) override {
    net::dispatch(ws_.get_executor(),
                  [self = shared_from_this(), frame = std::move(frame)]() mutable {
                    self->enqueue(std::move(frame));
                  });
  }

  void deliver(std::string ackid, std::string frame) override {
    net::dispatch(ws_.get_executor(), [self = shared_from_this(), ackid = std::move(ackid),
                                       frame = std::move(frame)]() mutable {
      if (self->closing_) {
        return;
      }
      self->acks_.add(ackid, frame, Clock::now());
      self->enqueue(std::move(frame));
      self->arm_timer();
    });
  }

  void acknowledge(std::string ackid) override {
    net::dispatch(ws_.get_executor(), [self = shared_from_this(), ackid = std::move(ackid)] {
      self->acks_.acknowledge(ackid);
    });
  }

  void close_going_away() override {
    net::dispatch(ws_.get_executor(), [self = shared_from_this()] {
      self->begin_close(websocket::close_code::going_away);
    });
  }

 private:
  void accept(http::request<http::string_body> upgrade) {
    ws_.set_option(websocket::stream_base::timeout{std::chrono::seconds(30),
                                                   websocket::stream_base::none(), false});
    ws_.read_message_max(kMaxFrameBytes);
    ws_.async_accept(upgrade,
                     [self = shared_from_this()](beast::error_code ec) { self->on_accept(ec); });
  }

  void on_accept(beast::error_code ec) {
    if (ec) {
      return;
    }
    liveness_.on_receive(Clock::now());
    app_.hub.join(shared_from_this());
    app_.realtime.on_open(*this);
    arm_timer();
    read();
  }

  void read() {
    ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
      self->on_read(ec);
    });
  }

  void on_read(beast::error_code ec) {
    if (ec) {
      return finish();
    }
    liveness_.on_receive(Clock::now());
    arm_timer();
    if (ws_.got_text()) {
      auto text = beast::buffers_to_string(buffer_.data());
      buffer_.consume(buffer_.size());
      app_.realtime.on_text(*this, text);
    } else {
      buffer_.consume(buffer_.size());
      app_.realtime.on_binary(*this);
    }
    read();
  }

  void enqueue(std::string frame) {
    if (closing_) {
      return;
    }
    if (queue_.size() >= app_.config.ws_queue_max) {
      // A client that does not read its frames would grow this queue without bound.
      begin_close(websocket::close_code::try_again_later);
      return;
    }
    queue_.push_back(std::move(frame));
    if (queue_.size() == 1) {
      write();
    }
  }

  void write() {
    ws_.text(true);
    ws_.async_write(
        net::buffer(queue_.front()),
        [self = shared_from_this()](beast::error_code ec, std::size_t) { self->on_write(ec); });
  }

  void on_write(beast::error_code ec) {
    if (ec) {
      return finish();
    }
    queue_.pop_front();
    if (!queue_.empty()) {
      return write();
    }
    if (close_code_) {
      send_close();
    }
  }

  void begin_close(websocket::close_code code) {
    if (closing_) {
      return;
    }
    closing_ = true;
    close_code_ = code;
    timer_.cancel();
    // Only one write may be in flight; the close frame follows the frame being written.
    if (!queue_.empty()) {
      queue_.erase(queue_.begin() + 1, queue_.end());
      return;
    }
    send_close();
  }

  void send_close() {
    ws_.async_close(*close_code_,
                    [self = shared_from_this()](beast::error_code) { self->finish(); });
  }

  void finish() {
    closing_ = true;
    timer_.cancel();
    app_.hub.leave(this);
  }

  void arm_timer() {
    if (closing_) {
      return;
    }
    auto deadline = liveness_.next_deadline();
    if (auto due = acks_.next_due(); due && *due < deadline) {
      deadline = *due;
    }
    // A timer due earlier just wakes up, finds nothing to do and re-arms; only an earlier
    // deadline needs the pending wait replaced.
    if (armed_ && deadline >= armed_for_) {
      return;
    }
    armed_ = true;
    armed_for_ = deadline;
    timer_.expires_at(deadline);
    timer_.async_wait([self = shared_from_this()](beast::error_code ec) {
      if (ec == net::error::operation_aborted) {
        return;
      }
      self->armed_ = false;
      self->on_timer();
    });
  }

  void on_timer() {
    if (closing_) {
      return;
    }
    auto now = Clock::now();
    switch (liveness_.poll(now)) {
      case Liveness::Action::Close:
        return begin_close(websocket::close_code::going_away);
      case Liveness::Action::Ping:
        enqueue(frame_text("ping", nullptr));
        break;
      case Liveness::Action::None:
        break;
    }
    for (auto& frame : acks_.take_due(now)) {
      enqueue(std::move(frame));
    }
    arm_timer();
  }

  websocket::stream<beast::tcp_stream> ws_;
  beast::flat_buffer buffer_;
  net::steady_timer timer_;
  App& app_;
  std::int64_t uid_;
  AckTracker acks_;
  Liveness liveness_;
  std::deque<std::string> queue_;
  bool closing_ = false;
  bool armed_ = false;
  Clock::time_point armed_for_{};
  std::optional<websocket::close_code> close_code_;
};

}  // namespace

void start_ws_session(net::ip::tcp::socket socket, http::request<http::string_body> upgrade,
                      App& app, std::int64_t uid) {
  std::make_shared<WsSession>(std::move(socket), app, uid)->start(std::move(upgrade));
}

}  // namespace quoril
