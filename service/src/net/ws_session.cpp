#include "net/ws_session.hpp"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <deque>
#include <memory>

#include "app.hpp"
#include "realtime/ack_tracker.hpp"
#include "realtime/frame.hpp"
#include "realtime/liveness.hpp"
#include "realtime/rate_limit.hpp"

namespace quoril {
namespace {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace net = boost::asio;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kMaxFrameBytes = 64 * 1024;
constexpr double kBurstSeconds = 4;  // a socket may send this many seconds' worth at once
// What the kernel may hold for one socket that its client has not taken yet. Left to itself it
// grows to megabytes, which a client that stops reading fills only after minutes of small
// events: until then every write completes and the write deadline never runs out. Events are
// small; this is thousands of them.
constexpr int kSendBufferBytes = 128 * 1024;

Clock::time_point steady_from_unix(std::int64_t unix_seconds) {
  return Clock::now() + std::chrono::seconds(unix_seconds - App::now_seconds());
}

class WsSession : public Connection, public std::enable_shared_from_this<WsSession> {
 public:
  WsSession(net::ip::tcp::socket socket, App& app, SocketOwner owner, ConnectionLimit::Slot slot)
      : ws_(std::move(socket)),
        timer_(ws_.get_executor()),
        app_(app),
        uid_(owner.uid),
        token_expires_(steady_from_unix(owner.token_expires_at)),
        slot_(std::move(slot)),
        acks_(app.config.ack_retry, app.config.ack_retry_max),
        liveness_(app.config.ws_ping_after, app.config.ws_idle_timeout, Clock::now()),
        limiter_(app.config.ws_frame_rate, app.config.ws_frame_rate * kBurstSeconds, Clock::now()) {
  }

  ~WsSession() override { leave_hub(); }

  void start(http::request<http::string_body> upgrade) {
    net::dispatch(ws_.get_executor(),
                  [self = shared_from_this(), upgrade = std::move(upgrade)]() mutable {
                    self->accept(std::move(upgrade));
                  });
  }

  std::int64_t uid() const override { return uid_; }

  void send(SharedText frame) override {
    net::dispatch(ws_.get_executor(),
                  [self = shared_from_this(), frame = std::move(frame)]() mutable {
                    self->enqueue(std::move(frame));
                  });
  }

  void deliver(std::string ackid, SharedText frame) override {
    net::dispatch(ws_.get_executor(), [self = shared_from_this(), ackid = std::move(ackid),
                                       frame = std::move(frame)]() mutable {
      if (self->closing_) {
        return;
      }
      if (self->acks_.pending() >= self->app_.config.ws_queue_max) {
        // Frames the client reads but never acknowledges would pile up here instead.
        return self->overloaded();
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
    // Bounds the opening and the closing handshakes; silence while open is Liveness's job.
    ws_.set_option(websocket::stream_base::timeout{app_.config.ws_write_timeout,
                                                   websocket::stream_base::none(), false});
    ws_.read_message_max(kMaxFrameBytes);
    // Events are small and wanted at once: without this the tail of a frame can wait for the
    // client's delayed acknowledgement of the one before (tens of milliseconds).
    beast::error_code ignored;
    beast::get_lowest_layer(ws_).socket().set_option(net::ip::tcp::no_delay(true), ignored);
    beast::get_lowest_layer(ws_).socket().set_option(
        net::socket_base::send_buffer_size(kSendBufferBytes), ignored);
    ws_.async_accept(upgrade,
                     [self = shared_from_this()](beast::error_code ec) { self->on_accept(ec); });
  }

  void on_accept(beast::error_code ec) {
    if (ec) {
      return;
    }
    liveness_.on_receive(Clock::now());
    if (app_.hub.join(shared_from_this())) {
      app_.realtime.on_presence(uid_);
    }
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
    auto now = Clock::now();
    liveness_.on_receive(now);
    arm_timer();  // after a ping, the next one is due before the close deadline armed then
    // While closing, reading goes on only to take the client's close frame.
    if (!closing_) {
      dispatch_frame(now);
    }
    buffer_.consume(buffer_.size());
    read();
  }

  void dispatch_frame(Clock::time_point now) {
    switch (limiter_.admit(now)) {
      case FrameLimiter::Verdict::Close:
        return begin_close(websocket::close_code::policy_error);
      case FrameLimiter::Verdict::Refuse:
        return app_.realtime.on_refused(*this);
      case FrameLimiter::Verdict::Accept:
        break;
    }
    if (ws_.got_text()) {
      auto data = buffer_.data();
      app_.realtime.on_text(*this,
                            std::string_view(static_cast<const char*>(data.data()), data.size()));
    } else {
      app_.realtime.on_binary(*this);
    }
  }

  void enqueue(SharedText frame) {
    if (closing_) {
      return;
    }
    if (queue_.size() >= app_.config.ws_queue_max) {
      // A client that does not read its frames would grow this queue without bound.
      return overloaded();
    }
    queue_.push_back(std::move(frame));
    if (queue_.size() == 1) {
      write();
    }
  }

  void write() {
    // A client that stops reading blocks the write once the kernel buffers are full; the
    // deadline ends such a connection instead of keeping it, and its queue, forever.
    write_deadline_ = Clock::now() + app_.config.ws_write_timeout;
    arm_timer();
    ws_.text(true);
    ws_.async_write(
        net::buffer(*queue_.front()),
        [self = shared_from_this()](beast::error_code ec, std::size_t) { self->on_write(ec); });
  }

  void on_write(beast::error_code ec) {
    write_deadline_.reset();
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

  // The client cannot keep up. What it missed stays in the records, where it catches up
  // after reconnecting; holding more here would only grow memory without bound. No closing
  // handshake: a client this far behind would take its close frame (and answer it) only
  // after everything queued before it, so the connection ends here. The pending write and
  // read then fail and finish() follows; the client sees an abnormal close and reconnects.
  void overloaded() {
    closing_ = true;
    beast::get_lowest_layer(ws_).close();
  }

  void begin_close(websocket::close_code code) {
    if (closing_) {
      return;
    }
    closing_ = true;
    close_code_ = code;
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
    finished_ = true;
    timer_.cancel();
    leave_hub();
  }

  void leave_hub() {
    if (app_.hub.leave(this)) {
      app_.realtime.on_presence(uid_);
    }
  }

  std::optional<Clock::time_point> next_deadline() {
    if (finished_) {
      return std::nullopt;
    }
    if (closing_) {
      return write_deadline_;  // only a frame stuck ahead of the close frame still matters
    }
    auto deadline = std::min(liveness_.next_deadline(), token_expires_);
    for (auto other : {acks_.next_due(), write_deadline_}) {
      if (other && *other < deadline) {
        deadline = *other;
      }
    }
    return deadline;
  }

  void arm_timer() {
    auto deadline = next_deadline();
    // A timer due earlier just wakes up, finds nothing to do and re-arms; only an earlier
    // deadline needs the pending wait replaced.
    if (!deadline || (armed_ && *deadline >= armed_for_)) {
      return;
    }
    armed_ = true;
    armed_for_ = *deadline;
    timer_.expires_at(*deadline);
    timer_.async_wait([self = shared_from_this()](beast::error_code ec) {
      if (ec == net::error::operation_aborted) {
        return;
      }
      self->armed_ = false;
      self->on_timer();
    });
  }

  void on_timer() {
    auto now = Clock::now();
    if (write_deadline_ && now >= *write_deadline_) {
      // The pending write and read end with an error and finish() follows.
      beast::get_lowest_layer(ws_).close();
      return;
    }
    if (closing_) {
      return arm_timer();
    }
    if (now >= token_expires_) {
      return begin_close(websocket::close_code::policy_error);
    }
    switch (liveness_.poll(now)) {
      case Liveness::Action::Close:
        return begin_close(websocket::close_code::going_away);
      case Liveness::Action::Ping:
        enqueue(std::make_shared<const std::string>(frame_text("ping", nullptr)));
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
  Clock::time_point token_expires_;
  ConnectionLimit::Slot slot_;
  AckTracker acks_;
  Liveness liveness_;
  FrameLimiter limiter_;
  std::deque<SharedText> queue_;
  std::optional<Clock::time_point> write_deadline_;
  bool closing_ = false;
  bool finished_ = false;
  bool armed_ = false;
  Clock::time_point armed_for_{};
  std::optional<websocket::close_code> close_code_;
};

}  // namespace

void start_ws_session(net::ip::tcp::socket socket, http::request<http::string_body> upgrade,
                      App& app, SocketOwner owner, ConnectionLimit::Slot slot) {
  std::make_shared<WsSession>(std::move(socket), app, owner, std::move(slot))
      ->start(std::move(upgrade));
}

}  // namespace quoril
