// Load client for the reference service: many idle sockets (memory per socket), ping→pong
// round trips across them, and sign-in throughput. Prints figures; bench.sh starts the service.
#include <algorithm>
#include <atomic>
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "accounts.hpp"
#include "bench_figures.hpp"

namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace net = boost::asio;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;

namespace {
using quoril::bench::percentile;
using quoril::bench::rss_kib;

// Filled from flag/value pairs in main. A zero sockets or logins count skips that phase, and
// concurrency is the number of sign-in threads.
struct Options {
  std::uint16_t port = 0;
  int service_pid = 0;
  int sockets = 0;
  int ping_rounds = 0;
  int logins = 0;
  int concurrency = 4;
  std::string password;
};

struct Load;

// One WebSocket client: start connects and handshakes, then read loops until an error. Each
// pending handler holds a shared_ptr to the socket, and Load::open holds it once the handshake
// succeeds.
class Socket : public std::enable_shared_from_this<Socket> {
 public:
  Socket(net::io_context& ioc, Load& load) : ws_(ioc), load_(load) {}
  void start(const std::string& target);
  void ping();

 private:
  void read();

  websocket::stream<beast::tcp_stream> ws_;
  beast::flat_buffer buffer_;
  Load& load_;
  Clock::time_point sent_;
  // A member rather than a local, so the buffer outlives the pending async_write.
  std::string ping_text_ = R"({"event":"ping"})";
};

// State shared by every socket. The io_context is driven only from run_sockets' thread, so these
// plain counters are touched from one thread.
struct Load {
  net::io_context ioc{1};
  std::uint16_t port = 0;
  std::vector<std::shared_ptr<Socket>> open;
  int failed = 0;
  std::map<std::string, int> failures;
  // Starts whose connect or handshake has not finished. Each start decrements it exactly once, on
  // failure or on success.
  int in_flight = 0;
  // Pings sent and not yet answered, counted across all sockets.
  int pending_pongs = 0;
  std::vector<double> rtt_ms;
};

void Socket::start(const std::string& target) {
  auto self = shared_from_this();
  beast::get_lowest_layer(ws_).async_connect(
      tcp::endpoint(net::ip::make_address("127.0.0.1"), load_.port),
      [self, target](beast::error_code ec) {
        // Failures are grouped by error message so the report shows how many failed for each
        // reason.
        auto fail = [self](const beast::error_code& error) {
          ++self->load_.failed;
          ++self->load_.failures[error.message()];
          --self->load_.in_flight;
        };
        if (ec) {
          return fail(ec);
        }
        self->ws_.async_handshake("127.0.0.1", target, [self, fail](beast::error_code ec2) {
          if (ec2) {
            return fail(ec2);
          }
          // On success the socket is kept alive by open, and its read loop begins.
          --self->load_.in_flight;
          self->load_.open.push_back(self);
          self->read();
        });
      });
}

void Socket::read() {
  ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
    if (ec) {
      // An error, such as the server closing, ends the loop. The socket then lives on only in
      // open, if it got there.
      return;
    }
    auto text = beast::buffers_to_string(self->buffer_.data());
    self->buffer_.consume(self->buffer_.size());
    // Any pong is timed from this socket's last ping. A pong that arrives once pending_pongs is
    // zero is not recorded.
    if (text.find(R"("event":"pong")") != std::string::npos && self->load_.pending_pongs > 0) {
      self->load_.rtt_ms.push_back(
          std::chrono::duration<double, std::milli>(Clock::now() - self->sent_).count());
      --self->load_.pending_pongs;
    }
    self->read();
  });
}

void Socket::ping() {
  // A second ping before the pong would overwrite this stamp and time from the later send.
  sent_ = Clock::now();
  ++load_.pending_pongs;
  // Write errors are ignored; a lost ping keeps pending_pongs raised until the round's 30-second
  // deadline.
  ws_.async_write(net::buffer(ping_text_), [](beast::error_code, std::size_t) {});
}

void run_sockets(const Options& options) {
  std::vector<std::string> tokens;
  // Signs in the five demo numbers ending 1 to 5. Sockets use these tokens in turn, so socket 7
  // uses the token for the number ending 3.
  for (int i = 1; i <= 5; ++i) {
    tokens.push_back(
        quoril::test::sign_in(options.port, "1380000000" + std::to_string(i), options.password));
    if (tokens.back().empty()) {
      throw std::runtime_error("demo sign-in failed; wrong --password?");
    }
  }
  Load load;
  load.port = options.port;
  long before = rss_kib(options.service_pid);
  auto started = Clock::now();
  int next = 0;
  // Open with a bounded number of handshakes in flight, like clients arriving in a burst.
  while (next < options.sockets || load.in_flight > 0) {
    // At most 256 handshakes are pending at once. With 1000 sockets, the first 256 start together
    // and one more starts as each finishes.
    while (next < options.sockets && load.in_flight < 256) {
      ++load.in_flight;
      std::make_shared<Socket>(load.ioc, load)
          ->start("/wss/default.io?token=" + tokens[static_cast<std::size_t>(next % 5)]);
      ++next;
    }
    // Runs at most one ready handler, or returns after 100 ms, so the outer loop can top up new
    // starts.
    load.ioc.run_one_for(std::chrono::milliseconds(100));
  }
  auto open_seconds = std::chrono::duration<double>(Clock::now() - started).count();
  load.ioc.run_for(std::chrono::milliseconds(1000));  // let connect frames and joins settle
  long after = rss_kib(options.service_pid);
  auto opened = static_cast<long>(load.open.size());
  std::cout << "sockets: " << opened << " of " << options.sockets << " open in " << open_seconds
            << " s\n";
  for (const auto& [reason, count] : load.failures) {
    std::cout << "  not opened: " << count << " × " << reason << "\n";
  }
  // RSS is in KiB. For example, 51200 → 153600 KiB over 10000 sockets gives 102400·1024/10000 =
  // 10485 bytes per socket.
  if (opened > 0 && before > 0 && after > 0) {
    std::cout << "service RSS: " << before / 1024 << " MiB idle → " << after / 1024 << " MiB, "
              << (after - before) * 1024 / opened << " bytes per socket\n";
  }
  if (options.ping_rounds > 0 && opened > 0) {
    for (int round = 0; round < options.ping_rounds; ++round) {
      for (auto& socket : load.open) {
        socket->ping();
      }
      // Each round waits until every pong is in or 30 s pass.
      auto deadline = Clock::now() + std::chrono::seconds(30);
      while (load.pending_pongs > 0 && Clock::now() < deadline) {
        load.ioc.run_one_for(std::chrono::milliseconds(100));
      }
    }
    std::cout << "ping→pong over " << opened << " sockets, " << load.rtt_ms.size()
              << " round trips: p50 " << percentile(load.rtt_ms, 0.50) << " ms, p99 "
              << percentile(load.rtt_ms, 0.99) << " ms\n";
  }
}

void run_logins(const Options& options) {
  // next++ claims a number atomically. With 10 logins across all threads, only the claims of 0
  // through 9 pass the test.
  std::atomic<int> next{0}, ok{0};
  auto started = Clock::now();
  std::vector<std::thread> workers;
  for (int w = 0; w < options.concurrency; ++w) {
    workers.emplace_back([&] {
      while (next++ < options.logins) {
        auto mobile = "1380000000" + std::to_string(1 + next % 5);
        if (!quoril::test::sign_in(options.port, mobile, options.password).empty()) {
          ++ok;
        }
      }
    });
  }
  for (auto& worker : workers) {
    worker.join();
  }
  auto seconds = std::chrono::duration<double>(Clock::now() - started).count();
  std::cout << "sign-in: " << ok << " of " << options.logins << " succeeded in " << seconds
            << " s with " << options.concurrency << " clients: " << ok / seconds << " per second\n";
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  std::vector<std::string> args(argv + 1, argv + argc);
  // Arguments are read in pairs; a trailing flag with no value is ignored.
  for (std::size_t i = 0; i + 1 < args.size(); i += 2) {
    const auto& flag = args[i];
    const auto& value = args[i + 1];
    if (flag == "--port") {
      options.port = static_cast<std::uint16_t>(std::stoi(value));
    } else if (flag == "--service-pid") {
      options.service_pid = std::stoi(value);
    } else if (flag == "--sockets") {
      options.sockets = std::stoi(value);
    } else if (flag == "--ping-rounds") {
      options.ping_rounds = std::stoi(value);
    } else if (flag == "--logins") {
      options.logins = std::stoi(value);
    } else if (flag == "--concurrency") {
      options.concurrency = std::stoi(value);
    } else if (flag == "--password") {
      options.password = value;
    } else {
      std::cerr << "unknown option " << flag << "\n";
      return 2;
    }
  }
  // Port and password are required. If sockets and logins are both zero, the program exits 0 with
  // no output.
  if (options.port == 0 || options.password.empty()) {
    std::cerr << "usage: quoril-service-load --port P --password PW [--service-pid PID] "
                 "[--sockets N [--ping-rounds R]] [--logins N [--concurrency C]]\n";
    return 2;
  }
  try {
    // The socket phase runs before the sign-in phase when both are asked for.
    if (options.sockets > 0) {
      run_sockets(options);
    }
    if (options.logins > 0) {
      run_logins(options);
    }
  } catch (const std::exception& error) {
    std::cerr << "load: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
