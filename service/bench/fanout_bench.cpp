// Message fan-out under load: 2,000 users, each with one open socket, in groups of 50. Senders
// post group messages at a fixed offered rate over keep-alive connections; every socket
// acknowledges what it receives, as the interface does. Prints deliveries per second and the
// send-to-receive latency (p50/p99) per offered rate, against a baseline measured first in
// the same run: one message into a quiet private conversation. Also the service's memory per
// idle socket. Figures only, no pass/fail; the client shares the machine with the service.
//
// Three setups side by side: one instance on SQLite, one on PostgreSQL, and two instances on
// PostgreSQL sharing events through Redis (sockets and senders spread over both, so most
// deliveries cross). PostgreSQL is the server named by QUORIL_TEST_POSTGRES (bench.sh starts
// one); the CPU each part used while a rate ran shows where each setup is bound.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <stdexcept>
#include <thread>
#include <vector>

#include "bench_figures.hpp"
#include "redis_server.hpp"
#include "security/keys.hpp"
#include "security/tokens.hpp"
#include "service_process.hpp"
#include "store/store.hpp"

namespace {
using quoril::bench::percentile;
using quoril::bench::rss_kib;
namespace fs = std::filesystem;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace net = boost::asio;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;
using namespace quoril;

constexpr int kUsers = 2000;
constexpr int kGroupSize = 50;
constexpr int kSenderThreads = 4;
constexpr auto kMeasure = std::chrono::seconds(8);

std::int64_t now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
      .count();
}

// The text between `"key":"` and the next quote, searched from `from`.
std::string_view field(std::string_view frame, std::string_view key) {
  auto at = frame.find(key);
  if (at == std::string_view::npos) {
    return {};
  }
  auto start = at + key.size();
  auto end = frame.find('"', start);
  return end == std::string_view::npos ? std::string_view() : frame.substr(start, end - start);
}

// Receivers: one socket per user on one client thread. The send time travels in the message
// id (its first 16 hex digits), so no shared table is needed.
struct Receivers {
  net::io_context ioc{1};
  std::vector<double> latency_ms;
  std::atomic<long> delivered{0};
  bool recording = false;
  int open = 0;
};

class Receiver : public std::enable_shared_from_this<Receiver> {
 public:
  Receiver(Receivers& all) : ws_(all.ioc), all_(all) {}

  void start(std::uint16_t port, const std::string& token) {
    beast::get_lowest_layer(ws_).connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), port));
    ws_.handshake("127.0.0.1", "/wss/default.io?token=" + token);
    ++all_.open;
    read();
  }

 private:
  void read() {
    ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
      if (!ec) {
        self->on_frame();
      }
    });
  }

  void on_frame() {
    auto now = now_ns();
    auto text = beast::buffers_to_string(buffer_.data());
    buffer_.consume(buffer_.size());
    std::string_view frame(text);
    if (auto ackid = field(frame, R"("ackid":")"); !ackid.empty()) {
      send(R"({"event":"ack","ackid":")" + std::string(ackid) + "\"}");
    }
    if (frame.find(R"("event":"im.message")") != std::string_view::npos) {
      auto msg_id = field(frame, R"("msg_id":")");
      if (msg_id.size() == 32 && all_.recording) {
        auto sent =
            static_cast<std::int64_t>(std::stoull(std::string(msg_id.substr(0, 16)), nullptr, 16));
        all_.latency_ms.push_back(static_cast<double>(now - sent) / 1e6);
        ++all_.delivered;
      }
    }
    read();
  }

  void send(std::string text) {
    outbox_.push_back(std::move(text));
    if (outbox_.size() == 1) {
      write();
    }
  }

  void write() {
    ws_.async_write(net::buffer(outbox_.front()),
                    [self = shared_from_this()](beast::error_code ec, std::size_t) {
                      self->outbox_.pop_front();
                      if (!ec && !self->outbox_.empty()) {
                        self->write();
                      }
                    });
  }

  websocket::stream<beast::tcp_stream> ws_;
  beast::flat_buffer buffer_;
  std::deque<std::string> outbox_;
  Receivers& all_;
};

// One sender: a keep-alive connection posting message/send.
class Sender {
 public:
  explicit Sender(std::uint16_t port) : stream_(ioc_) {
    stream_.connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), port));
  }

  bool send(const std::string& token, int talk_mode, std::int64_t to, std::uint64_t serial) {
    char msg_id[33];
    std::snprintf(msg_id, sizeof msg_id, "%016llx%016llx",
                  static_cast<unsigned long long>(now_ns()),
                  static_cast<unsigned long long>(serial));
    http::request<http::string_body> req{http::verb::post, "/api/v1/message/send", 11};
    req.set(http::field::host, "127.0.0.1");
    req.set(http::field::authorization, "Bearer " + token);
    req.set(http::field::content_type, "application/json");
    req.keep_alive(true);
    req.body() = R"({"type":"text","talk_mode":)" + std::to_string(talk_mode) +
                 R"(,"to_from_id":)" + std::to_string(to) + R"(,"msg_id":")" + msg_id +
                 R"(","body":{"content":"压测消息：今天的站会十点开始","mentions":[]}})";
    req.prepare_payload();
    http::write(stream_, req);
    http::response<http::string_body> res;
    http::read(stream_, buffer_, res);
    return res.result_int() == 200;
  }

 private:
  net::io_context ioc_;
  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
};

struct Population {
  std::vector<std::int64_t> users;
  std::vector<std::string> tokens;
  std::vector<std::int64_t> groups;
};

Population populate(const std::string& database, const fs::path& dir) {
  Population p;
  Store store(database);
  auto now = static_cast<std::int64_t>(std::time(nullptr));
  for (int i = 0; i < kUsers; ++i) {
    auto id = store.accounts.create_user(
        NewUser{"139" + std::to_string(10000000 + i), "用户" + std::to_string(i), "unused"}, now);
    p.users.push_back(id.value());
  }
  for (int g = 0; g < kUsers / kGroupSize; ++g) {
    NewGroup group{"压测群" + std::to_string(g), "", p.users[g * kGroupSize], {}};
    for (int m = 1; m < kGroupSize; ++m) {
      group.others.emplace_back(p.users[g * kGroupSize + m], kMember);
    }
    p.groups.push_back(store.groups.create(group, now));
  }
  // A friendship for the baseline's private conversation.
  store.contacts.add_friendship(p.users[0], p.users[1], now);
  auto keys = ServiceKeys::load_or_create(dir / "keys");
  TokenService tokens(keys.token_secret(), std::chrono::hours(2), std::chrono::minutes(30),
                      std::chrono::hours(24));
  for (auto uid : p.users) {
    p.tokens.push_back(tokens.sign_in(uid, 0, now));
  }
  return p;
}

struct Figures {
  double sends_per_s;
  double deliveries_per_s;
  double p50_ms;
  double p99_ms;
  long failed;
};

// Where the CPU went while a rate ran, in cores (CPU seconds per second).
struct CpuSplit {
  double service = 0, database = 0, redis = 0, client = 0;
};

struct Processes {
  std::vector<int> services;
  int database = 0;  // the PostgreSQL server, whose backends are its children
  int redis = 0;

  CpuSplit now() const {
    CpuSplit used;
    for (int pid : services) {
      used.service += quoril::bench::cpu_seconds(pid);
    }
    used.database = database ? quoril::bench::tree_cpu_seconds(database) : 0;
    used.redis = redis ? quoril::bench::cpu_seconds(redis) : 0;
    used.client = quoril::bench::cpu_seconds(::getpid());
    return used;
  }
};

// Offers `rate` group messages per second for kMeasure, from random members; sender thread t
// posts to instance t % ports.size().
Figures run_rate(const std::vector<std::uint16_t>& ports, const Population& p, Receivers& receivers,
                 int rate) {
  receivers.latency_ms.clear();
  receivers.delivered = 0;
  receivers.recording = true;
  std::atomic<long> sent{0}, failed{0};
  std::atomic<std::uint64_t> serial{0};
  auto start = Clock::now();
  std::vector<std::thread> senders;
  for (int t = 0; t < kSenderThreads; ++t) {
    senders.emplace_back([&, t] {
      Sender sender(ports[static_cast<std::size_t>(t) % ports.size()]);
      std::mt19937 random(static_cast<unsigned>(t + 1));
      auto interval = std::chrono::duration<double>(kSenderThreads / static_cast<double>(rate));
      auto next = start;
      while (Clock::now() - start < kMeasure) {
        next += std::chrono::duration_cast<Clock::duration>(interval);
        std::this_thread::sleep_until(next);
        auto member = random() % kUsers;
        auto group = p.groups[member / kGroupSize];
        (sender.send(p.tokens[member], 2, group, serial++) ? sent : failed)++;
      }
    });
  }
  // The receivers run on this thread while the senders work, then drain what is in flight.
  while (Clock::now() - start < kMeasure + std::chrono::seconds(2)) {
    receivers.ioc.run_for(std::chrono::milliseconds(100));
  }
  for (auto& s : senders) {
    s.join();
  }
  // Whatever is still on its way belongs to this round, not the next one's latencies.
  for (auto last = receivers.delivered.load();; last = receivers.delivered.load()) {
    receivers.ioc.run_for(std::chrono::milliseconds(500));
    if (receivers.delivered.load() == last) {
      break;
    }
  }
  receivers.recording = false;
  auto seconds = std::chrono::duration<double>(kMeasure).count();
  return {static_cast<double>(sent) / seconds, static_cast<double>(receivers.delivered) / seconds,
          percentile(receivers.latency_ms, 0.50), percentile(receivers.latency_ms, 0.99), failed};
}

// The PostgreSQL server's main process, from the socket directory in its address.
int postgres_pid(const std::string& server) {
  auto host = server.find("host=");
  if (host == std::string::npos) {
    return 0;
  }
  auto dir = server.substr(host + 5, server.find('&', host) - host - 5);
  std::ifstream pid_file(fs::path(dir) / "data" / "postmaster.pid");
  int pid = 0;
  pid_file >> pid;
  return pid;
}

struct Setup {
  const char* name;
  bool postgres;
  int instances;
};

struct Row {
  const Setup* setup;
  int rate;
  Figures figures;
  double baseline_ms;
  CpuSplit cores;
};

std::vector<Row> run_setup(const Setup& setup) {
  std::string pattern = (fs::temp_directory_path() / "quoril-fanout-bench-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) {
    throw std::runtime_error("mkdtemp failed");
  }
  fs::path dir = pattern;
  std::optional<test::TestDatabase> database;
  std::string address = (dir / "quoril.db").string();
  Processes processes;
  if (setup.postgres) {
    database.emplace();
    if (!database->on_postgres()) {
      throw std::runtime_error(
          "QUORIL_TEST_POSTGRES names no PostgreSQL server (bench.sh starts one)");
    }
    address = database->address();
    processes.database = postgres_pid(std::getenv("QUORIL_TEST_POSTGRES"));
  }
  std::unique_ptr<test::RedisServer> redis;
  std::vector<std::string> extra{"--database", address};
  if (setup.instances > 1) {
    redis = std::make_unique<test::RedisServer>();
    processes.redis = redis->pid();
    extra.insert(extra.end(), {"--bus", redis->address()});
  }
  { test::ServiceProcess schema(test::test_args(extra), dir); }  // schema, keys and demo data
  auto population = populate(address, dir);
  extra.insert(extra.end(), {"--ws-ping-after-ms", "600000", "--ws-idle-timeout-ms", "600000"});
  std::vector<std::unique_ptr<test::ServiceProcess>> services;
  std::vector<std::uint16_t> ports;
  for (int i = 0; i < setup.instances; ++i) {
    services.push_back(std::make_unique<test::ServiceProcess>(test::test_args(extra), dir));
    ports.push_back(services.back()->port());
    processes.services.push_back(services.back()->pid());
  }

  std::printf("\n== %s\n", setup.name);
  Receivers receivers;
  long before = rss_kib(services[0]->pid());
  std::vector<std::shared_ptr<Receiver>> sockets;
  for (int i = 0; i < kUsers; ++i) {
    sockets.push_back(std::make_shared<Receiver>(receivers));
    sockets.back()->start(ports[static_cast<std::size_t>(i) % ports.size()],
                          population.tokens[static_cast<std::size_t>(i)]);
  }
  receivers.ioc.run_for(std::chrono::seconds(2));  // connect frames, presence notices
  long after = rss_kib(services[0]->pid());
  std::printf("%d users, one socket each, in %zu groups of %d, over %d instance(s)\n",
              receivers.open, population.groups.size(), kGroupSize, setup.instances);
  std::printf("first instance RSS %ld MiB → %ld MiB: %ld bytes per idle socket\n", before / 1024,
              after / 1024,
              (after - before) * 1024 / std::max(1, receivers.open / setup.instances));

  // Baseline: one private message at a time between two quiet users, 200 times (on two
  // instances the receiver's socket is on the other one).
  {
    receivers.latency_ms.clear();
    receivers.recording = true;
    Sender sender(ports[0]);
    for (std::uint64_t i = 0; i < 200; ++i) {
      sender.send(population.tokens[0], 1, population.users[1], i);
      receivers.ioc.run_for(std::chrono::milliseconds(5));
    }
    receivers.ioc.run_for(std::chrono::milliseconds(200));
    receivers.recording = false;
  }
  auto baseline = percentile(receivers.latency_ms, 0.50);
  std::printf("baseline: private message to a quiet peer, send→receive p50 %.2f ms\n", baseline);

  std::vector<Row> rows;
  for (int rate : {100, 200, 300, 400}) {
    auto start = processes.now();
    auto f = run_rate(ports, population, receivers, rate);
    auto end = processes.now();
    auto seconds = std::chrono::duration<double>(kMeasure + std::chrono::seconds(2)).count();
    CpuSplit cores{(end.service - start.service) / seconds,
                   (end.database - start.database) / seconds, (end.redis - start.redis) / seconds,
                   (end.client - start.client) / seconds};
    rows.push_back({&setup, rate, f, baseline, cores});
    std::printf("  %d/s offered: %.0f deliveries/s, p99 %.2f ms\n", rate, f.deliveries_per_s,
                f.p99_ms);
  }
  sockets.clear();
  for (auto& service : services) {
    service->stop();
  }
  services.clear();
  fs::remove_all(dir);
  return rows;
}

}  // namespace

int main() {
  static const Setup setups[] = {{"one instance, SQLite", false, 1},
                                 {"one instance, PostgreSQL", true, 1},
                                 {"two instances, PostgreSQL + Redis", true, 2}};
  std::vector<Row> rows;
  try {
    for (const auto& setup : setups) {
      auto some = run_setup(setup);
      rows.insert(rows.end(), some.begin(), some.end());
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "fanout bench: %s\n", error.what());
    return 1;
  }
  std::printf("\n%-34s %9s %7s %12s %8s %8s %9s %6s   %s\n", "setup", "offered/s", "sent/s",
              "deliveries/s", "p50 ms", "p99 ms", "p99/base", "failed",
              "cores used: service db redis bench-client");
  for (const auto& row : rows) {
    const auto& f = row.figures;
    std::printf("%-34s %9d %7.0f %12.0f %8.2f %8.2f %9.1f %6ld   %7.2f %5.2f %5.2f %6.2f\n",
                row.setup->name, row.rate, f.sends_per_s, f.deliveries_per_s, f.p50_ms, f.p99_ms,
                f.p99_ms / row.baseline_ms, f.failed, row.cores.service, row.cores.database,
                row.cores.redis, row.cores.client);
  }
  return 0;
}
