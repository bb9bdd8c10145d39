#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "accounts.hpp"
#include "client.hpp"
#include "raw_socket.hpp"
#include "service_process.hpp"

namespace quoril::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Seconds of CPU the process has used so far (user and system).
double cpu_seconds(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // Fields after the command name, which ends with the last ')': utime and stime are 14, 15.
  std::istringstream rest(text.substr(text.rfind(')') + 2));
  std::string field;
  double ticks = 0;
  for (int index = 3; index <= 15 && rest >> field; ++index) {
    if (index >= 14) {
      ticks += std::stod(field);
    }
  }
  return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// Retries a plain GET until it succeeds or `timeout` passes.
bool serves_again(std::uint16_t port, std::chrono::milliseconds timeout) {
  auto deadline = Clock::now() + timeout;
  while (Clock::now() < deadline) {
    try {
      if (http_request(port, "GET", "/settings.js").status == 200) {
        return true;
      }
    } catch (const std::exception&) {
      std::this_thread::sleep_for(50ms);
    }
  }
  return false;
}

// A socket, once the service has a place for it: the connections of the sign-in may still be
// closing on the service's side, holding theirs for a moment.
std::unique_ptr<WsClient> admitted_socket(std::uint16_t port, const std::string& token) {
  auto deadline = Clock::now() + 5s;
  while (Clock::now() < deadline) {
    try {
      if (auto [client, status] = WsClient::connect(port, "/wss/default.io?token=" + token);
          client) {
        return std::move(client);
      }
    } catch (const std::exception&) {
    }
    std::this_thread::sleep_for(50ms);
  }
  return nullptr;
}

TEST(Connections, OverTheCapNewConnectionsAreClosedAtOnce) {
  ServiceProcess capped(test_args({"--max-connections", "2"}));
  auto token = sign_in(capped.port(), "13800000001", kDemoPassword);
  auto first = admitted_socket(capped.port(), token);
  auto second = admitted_socket(capped.port(), token);
  ASSERT_TRUE(first && second);

  RawConnection refused(capped.port());
  EXPECT_TRUE(refused.closed_within(2s)) << "a third connection is not left waiting";
  first.reset();
  EXPECT_TRUE(serves_again(capped.port(), 3s)) << "a closed socket frees its place";
  EXPECT_FALSE(second->is_closed());
  EXPECT_EQ(capped.stop(), 0);
}

// Sets an environment variable until the end of the scope; children started meanwhile inherit it.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name))
      before_ = old;
    ::setenv(name, value, 1);
  }
  ~ScopedEnv() {
    if (before_)
      ::setenv(name_, before_->c_str(), 1);
    else
      ::unsetenv(name_);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> before_;
};

TEST(Connections, RunningOutOfDescriptorsPausesAcceptingInsteadOfSpinning) {
  // In a sanitizer build the dynamic-type check opens a pipe to look at an object; without
  // descriptors it cannot, and reports a fault where there is none. That check alone is built
  // recoverable, so the starved child is told to carry on past it.
  const ScopedEnv carry_on("UBSAN_OPTIONS", "halt_on_error=0");
  // The child inherits the lowered limit; this process gets its own back at once.
  rlimit original{};
  ::getrlimit(RLIMIT_NOFILE, &original);
  rlimit low = original;
  low.rlim_cur = 64;
  ::setrlimit(RLIMIT_NOFILE, &low);
  std::unique_ptr<ServiceProcess> starved;
  try {
    starved = std::make_unique<ServiceProcess>(test_args());
  } catch (...) {
    ::setrlimit(RLIMIT_NOFILE, &original);
    throw;
  }
  ::setrlimit(RLIMIT_NOFILE, &original);

  std::vector<std::unique_ptr<RawConnection>> crowd;
  for (int i = 0; i < 80; ++i) {
    crowd.push_back(std::make_unique<RawConnection>(starved->port()));
  }
  ASSERT_TRUE(starved->wait_for_line("accept failed", 5s));
  auto before = cpu_seconds(starved->pid());
  std::this_thread::sleep_for(1s);
  EXPECT_LT(cpu_seconds(starved->pid()) - before, 0.3) << "the accept loop keeps a core busy";

  crowd.clear();
  EXPECT_TRUE(serves_again(starved->port(), 5s));
  EXPECT_EQ(starved->stop(), 0);
}

// An instance with a short HTTP time-out and one large release file.
class SlowDownload : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    service_ = std::make_unique<ServiceProcess>(test_args({"--http-timeout-ms", "300"}));
    std::ofstream(service_->data_dir() / "downloads" / "big.bin", std::ios::binary)
        << std::string(kSize, 'x');
  }
  static void TearDownTestSuite() {
    EXPECT_EQ(service_->stop(), 0);
    service_.reset();
  }

  // Reads the reply to a download with a short pause after each piece and one long one after
  // `stall_after` bytes; the bytes that arrived.
  static std::size_t download(std::size_t stall_after) {
    RawConnection client(service_->port(), 16 * 1024);
    client.send_all("GET /downloads/big.bin HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    std::size_t received = 0;
    bool stalled = false;
    while (auto piece = client.receive(2s, 16 * 1024)) {
      if (piece->empty()) {
        break;
      }
      received += piece->size();
      if (!stalled && received > stall_after) {
        stalled = true;
        std::this_thread::sleep_for(1s);
      } else {
        std::this_thread::sleep_for(1ms);
      }
    }
    return received;
  }

  static constexpr std::size_t kSize = 8 * 1024 * 1024;
  static inline std::unique_ptr<ServiceProcess> service_;
};

TEST_F(SlowDownload, SlowReaderGetsTheWholeFileLongAfterTheTimeOut) {
  auto start = Clock::now();
  auto received = download(kSize * 2);
  EXPECT_GT(Clock::now() - start, 600ms) << "the download must outlast the time-out to show it";
  EXPECT_GT(received, kSize);  // the file and the header
}

TEST_F(SlowDownload, ReaderThatStopsIsCutOff) {
  EXPECT_LT(download(256 * 1024), kSize);
}

TEST(RequestBodies, LimitsFollowTheRouteAndUploadsGoToDiskNotMemory) {
  ServiceProcess service(test_args());
  const std::string big(3 * 1024 * 1024, 'x');
  auto json_route = http_request(service.port(), "POST", "/api/v1/auth/login", big);
  EXPECT_EQ(json_route.status, 413);
  EXPECT_NE(json_route.json()["message"].get<std::string>().find("1048576"), std::string::npos);

  // An upload route takes the same body from a signed-in user; it is read to the end, then
  // routed.
  auto token = sign_in(service.port(), "13800000001", kDemoPassword);
  auto upload = http_request(service.port(), "POST", "/api/v1/upload/multipart", big,
                             {{"Authorization", "Bearer " + token}});
  EXPECT_EQ(upload.status, 400) << upload.body;  // read, and found not to be a form
  EXPECT_TRUE(fs::is_empty(service.data_dir() / "tmp")) << "the temporary body is removed";

  // Over the route's own limit the answer comes from the header alone, before any body.
  RawConnection announced(service.port());
  announced.send_all(
      "POST /api/v1/upload/multipart HTTP/1.1\r\nHost: 127.0.0.1\r\n"
      "Content-Length: 1073741824\r\n\r\n");
  auto reply = announced.receive(2s);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->rfind("HTTP/1.1 413", 0), 0u) << *reply;
  EXPECT_EQ(service.stop(), 0);
}

}  // namespace
}  // namespace quoril::test
