// The conversation insight answered by a chat-completion endpoint: a stand-in endpoint on
// loopback checks the key and the request and answers what each test sets; the service passes
// its texts on, refuses strangers before calling it, turns its failures into 502, and holds
// calls to one per user and two in all without keeping a request worker waiting.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <thread>

#include "client.hpp"
#include "conversations.hpp"
#include "service_process.hpp"

namespace quoril::test {
namespace {

using json = nlohmann::json;

// Written to the key file the service reads; tests expect it in the Bearer header and in no
// service log line.
constexpr const char* kKey = "sk-insight-stand-in-7f3a9c";

// A chat-completion endpoint in a thread: one request per connection, each on a thread of its
// own so that held requests can pile up.
class StandInEndpoint {
 public:
  // The zeroed address leaves port 0, so the kernel picks a free loopback port, read back with
  // getsockname; the acceptor starts only once port_ is known.
  StandInEndpoint() {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ::listen(listener_, 16) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
      throw std::runtime_error("stand-in endpoint: cannot listen");
    }
    port_ = ntohs(address.sin_port);
    acceptor_ = std::thread([this] { accept_all(); });
  }

  // release() comes first so held workers can answer and end; shutdown makes accept fail and end
  // accept_all, and the acceptor is joined before the workers so workers_ no longer grows while it
  // is walked.
  ~StandInEndpoint() {
    release();
    ::shutdown(listener_, SHUT_RDWR);
    ::close(listener_);
    acceptor_.join();
    for (auto& worker : workers_) {
      worker.join();
    }
  }

  std::string url() const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/v1/chat/completions";
  }

  // What the next requests get.
  void answer(int status, std::string body) {
    std::lock_guard lock(mutex_);
    status_ = status;
    body_ = std::move(body);
  }
  // Wraps content as choices[0].message.content of a chat-completion reply.
  void answer_content(const std::string& content) {
    answer(
        200,
        json{{"choices", {{{"message", {{"role", "assistant"}, {"content", content}}}}}}}.dump());
  }

  // Requests wait unanswered until release().
  void hold() {
    std::lock_guard lock(mutex_);
    holding_ = true;
  }
  void release() {
    std::lock_guard lock(mutex_);
    holding_ = false;
    changed_.notify_all();
  }
  // Blocks until at least n requests have arrived and are held; serve notifies on each arrival.
  void wait_for_waiting(std::size_t n) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return waiting_ >= n; });
  }

  // Counts every request parsed since construction, held or not.
  std::size_t received() {
    std::lock_guard lock(mutex_);
    return requests_.size();
  }
  // The last request's authorization header and body.
  std::pair<std::string, json> last() {
    std::lock_guard lock(mutex_);
    return requests_.back();
  }

 private:
  // Runs until accept fails, which the destructor's shutdown causes; each connection gets its own
  // thread, so held requests do not block later ones.
  void accept_all() {
    for (;;) {
      int fd = ::accept(listener_, nullptr, nullptr);
      if (fd < 0) {
        return;
      }
      std::lock_guard lock(mutex_);
      workers_.emplace_back([this, fd] { serve(fd); });
    }
  }

  // Reads until the blank line after the headers, then until Content-Length body bytes are in;
  // with head_end 120 and length 50, 174 bytes are needed. A connection closed early is dropped
  // unrecorded.
  void serve(int fd) {
    std::string data;
    char buffer[4096];
    std::size_t head_end = std::string::npos;
    std::size_t length = 0;
    for (;;) {
      if (head_end == std::string::npos &&
          (head_end = data.find("\r\n\r\n")) != std::string::npos) {
        length = content_length(data.substr(0, head_end));
      }
      if (head_end != std::string::npos && data.size() >= head_end + 4 + length) {
        break;
      }
      auto n = ::read(fd, buffer, sizeof buffer);
      if (n <= 0) {
        ::close(fd);
        return;
      }
      data.append(buffer, static_cast<std::size_t>(n));
    }
    std::string reply;
    {
      std::unique_lock lock(mutex_);
      // The body is parsed with exceptions off, so a body that is not JSON is stored as a
      // discarded value instead of throwing.
      requests_.emplace_back(header(data.substr(0, head_end), "authorization"),
                             json::parse(data.substr(head_end + 4, length), nullptr, false));
      ++waiting_;
      changed_.notify_all();
      // waiting_ counts requests held here; the wait ends when release clears holding_.
      changed_.wait(lock, [&] { return !holding_; });
      --waiting_;
      // Connection: close, so each connection carries one request, matching one thread per
      // connection.
      reply = "HTTP/1.1 " + std::to_string(status_) +
              " X\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: " +
              std::to_string(body_.size()) + "\r\n\r\n" + body_;
    }
    // Loops because write may send only part of the reply.
    for (std::size_t sent = 0; sent < reply.size();) {
      auto n = ::write(fd, reply.data() + sent, reply.size() - sent);
      if (n <= 0) {
        break;
      }
      sent += static_cast<std::size_t>(n);
    }
    ::close(fd);
  }

  // Matches the name case-insensitively on a lowercased copy of equal length, so offsets fit the
  // original; the leading \r\n keeps the request line from matching, and +3 skips \r\n and the
  // colon. A missing header gives an empty string.
  static std::string header(const std::string& head, const std::string& name) {
    std::string lower = head;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    auto at = lower.find("\r\n" + name + ":");
    if (at == std::string::npos) {
      return {};
    }
    auto start = head.find_first_not_of(' ', at + name.size() + 3);
    return head.substr(start, head.find("\r\n", start) - start);
  }
  static std::size_t content_length(const std::string& head) {
    auto text = header(head, "content-length");
    // No Content-Length means no body is awaited.
    return text.empty() ? 0 : std::stoul(text);
  }

  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::thread acceptor_;
  std::vector<std::thread> workers_;
  // mutex_ guards every field below it and workers_; changed_ signals arrivals, departures and
  // release.
  std::mutex mutex_;
  std::condition_variable changed_;
  int status_ = 200;
  std::string body_;
  bool holding_ = false;
  std::size_t waiting_ = 0;
  std::vector<std::pair<std::string, json>> requests_;
};

class InsightEndpointTest : public ::testing::Test {
 protected:
  // One service and one endpoint serve the whole suite; the key file is named by process id, and
  // the service gets a single request thread, which the last test relies on.
  static void SetUpTestSuite() {
    endpoint_ = std::make_unique<StandInEndpoint>();
    key_file_ = std::filesystem::temp_directory_path() /
                ("quoril-insight-key-" + std::to_string(::getpid()));
    std::ofstream(key_file_) << kKey << "\n";
    service_ = std::make_unique<ServiceProcess>(
        test_args({"--threads", "1", "--insight-endpoint", endpoint_->url(), "--insight-model",
                   "im-insight", "--insight-key-file", key_file_.string()}));
    group_ = group_named(port(), demo_user(port(), 1), "发布筹备组");
  }
  // The service stops, expected with exit code 0, before the endpoint goes, and the key file is
  // removed last.
  static void TearDownTestSuite() {
    EXPECT_EQ(service_->stop(), 0);
    service_.reset();
    endpoint_.reset();
    std::filesystem::remove(key_file_);
  }

  static std::uint16_t port() { return service_->port(); }
  static HttpReply insight(const Signed& user, const std::string& task = "both") {
    return api(port(), "ai/talk-insight", user,
               {{"talk_mode", 2}, {"to_from_id", group_}, {"task", task}});
  }

  static inline std::unique_ptr<StandInEndpoint> endpoint_;
  static inline std::filesystem::path key_file_;
  static inline std::unique_ptr<ServiceProcess> service_;
  static inline std::int64_t group_ = 0;
};

TEST_F(InsightEndpointTest, AnswersWithTheEndpointsTextsForTheConversation) {
  // The endpoint's content is itself a JSON object; its action_items array comes back joined with
  // newlines.
  endpoint_->answer_content(
      R"({"summary": "· 李明：周五前交发布说明初稿", "action_items": ["· 王芳：写初稿", "· 陈静：确认发布窗口"]})");
  auto reply = insight(demo_user(port(), 2));
  ASSERT_EQ(reply.status, 200) << reply.body;
  EXPECT_EQ(reply.json(), (json{{"summary", "· 李明：周五前交发布说明初稿"},
                                {"action_items", "· 王芳：写初稿\n· 陈静：确认发布窗口"}}));

  // The request carries the key as a Bearer token, the configured model, a system message naming
  // action_items, and a user message of sender：text lines.
  auto [authorization, request] = endpoint_->last();
  EXPECT_EQ(authorization, std::string("Bearer ") + kKey);
  EXPECT_EQ(request["model"], "im-insight");
  ASSERT_EQ(request["messages"].size(), 2u) << request.dump();
  EXPECT_EQ(request["messages"][0]["role"], "system");
  EXPECT_NE(request["messages"][0]["content"].get<std::string>().find("action_items"),
            std::string::npos);
  EXPECT_EQ(request["messages"][1]["role"], "user");
  auto lines = request["messages"][1]["content"].get<std::string>();
  EXPECT_NE(lines.find("李明：@王芳 请你周五前把发布说明初稿发到群里。\n"), std::string::npos)
      << lines;

  // One text asked for; the other stays empty, as with the built-in extraction.
  EXPECT_EQ(insight(demo_user(port(), 2), "summary").json()["action_items"], "");
  EXPECT_EQ(insight(demo_user(port(), 2), "action_items").json()["summary"], "");
}

TEST_F(InsightEndpointTest, ContentThatIsNoJsonObjectIsTheWholeSummary) {
  struct Case {
    std::string content;
    json expected;
  };
  // Content that is plain text becomes the whole summary; a fenced json block is unwrapped and
  // read as the object inside.
  for (const auto& [content, expected] : std::vector<Case>{
           {"大家在筹备发布。", {{"summary", "大家在筹备发布。"}, {"action_items", ""}}},
           {"```json\n{\"summary\": \"要点\", \"action_items\": \"\"}\n```",
            {{"summary", "要点"}, {"action_items", ""}}},
       }) {
    endpoint_->answer_content(content);
    auto reply = insight(demo_user(port(), 1));
    ASSERT_EQ(reply.status, 200) << reply.body;
    EXPECT_EQ(reply.json(), expected) << content;
  }
}

TEST_F(InsightEndpointTest, StrangersAreRefusedBeforeTheEndpointIsAsked) {
  endpoint_->answer_content(R"({"summary": "秘密", "action_items": ""})");
  // received() must not change: membership is checked before the endpoint is called, and its text
  // never reaches the stranger.
  auto before = endpoint_->received();
  auto reply = insight(outsider(port()));
  EXPECT_EQ(reply.status, 403);
  EXPECT_EQ(reply.body.find("秘密"), std::string::npos);
  EXPECT_EQ(endpoint_->received(), before);
}

TEST_F(InsightEndpointTest, EndpointFailuresAre502AndTheKeyIsNeverLogged) {
  // An error status, a non-JSON body and a reply without choices all become 502 with the service's
  // own message.
  for (const auto& [status, body] : std::vector<std::pair<int, std::string>>{
           {500, R"({"error": "overloaded"})"},
           {401, R"({"error": "bad key"})"},
           {200, "not json"},
           {200, R"({"choices": []})"},
       }) {
    endpoint_->answer(status, body);
    auto reply = insight(demo_user(port(), 1));
    EXPECT_EQ(reply.status, 502) << status << " " << body;
    EXPECT_NE(reply.body.find("会话洞察"), std::string::npos) << reply.body;
  }
  for (const auto& line : service_->lines()) {
    EXPECT_EQ(line.find(kKey), std::string::npos) << line;
  }
}

// The reply to a call that must not wait for the held endpoint. A service that makes it wait
// fails here, and lets the held calls go, instead of hanging the suite.
std::optional<HttpReply> answered_soon(StandInEndpoint& endpoint,
                                       const std::function<HttpReply()>& call) {
  // Runs the call on its own thread; after 20 seconds without an answer it releases the endpoint
  // so held calls finish, records a failure, waits and returns nothing.
  auto reply = std::async(std::launch::async, call);
  if (reply.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    endpoint.release();
    ADD_FAILURE() << "no answer while insights were running";
    reply.wait();
    return std::nullopt;
  }
  return reply.get();
}

TEST_F(InsightEndpointTest, OneInsightPerUserTwoInAllAndNoneHoldsARequestWorker) {
  endpoint_->answer_content(R"({"summary": "要点", "action_items": ""})");
  // While held, each insight call stays at the endpoint until release.
  endpoint_->hold();
  auto ask = [](int user) {
    return std::async(std::launch::async, [user] { return insight(demo_user(port(), user)); });
  };
  auto first = ask(1);
  // User 1's insight is now held at the endpoint.
  endpoint_->wait_for_waiting(1);
  // Asking again, about the same conversation or another one, waits for the first answer.
  for (auto body : {json{{"talk_mode", 2}, {"to_from_id", group_}, {"task", "both"}},
                    json{{"talk_mode", 1}, {"to_from_id", demo_user(port(), 2).uid}}}) {
    auto again = answered_soon(
        *endpoint_, [&] { return api(port(), "ai/talk-insight", demo_user(port(), 1), body); });
    ASSERT_TRUE(again);
    EXPECT_EQ(again->status, 429) << body;
    EXPECT_NE(again->body.find("上一次会话洞察尚未完成，请稍后再试"), std::string::npos)
        << again->body;
  }
  // A different user takes the second slot; once both are held a third user is refused as busy.
  auto second = ask(2);
  endpoint_->wait_for_waiting(2);
  auto third = answered_soon(*endpoint_, [] { return insight(demo_user(port(), 3)); });
  ASSERT_TRUE(third);
  EXPECT_EQ(third->status, 429);
  EXPECT_NE(third->body.find("会话洞察繁忙，请稍后再试"), std::string::npos) << third->body;
  // The service runs a single request worker, and both insights are waiting on the endpoint:
  // another user's ordinary request is answered all the same.
  auto other = answered_soon(
      *endpoint_, [] { return api(port(), "user/setting", demo_user(port(), 4), json::object()); });
  ASSERT_TRUE(other);
  EXPECT_EQ(other->status, 200) << other->body;

  // Releasing lets both held insights finish with 200, after which user 1 may ask again.
  endpoint_->release();
  EXPECT_EQ(first.get().status, 200);
  EXPECT_EQ(second.get().status, 200);
  EXPECT_EQ(insight(demo_user(port(), 1)).status, 200);  // the slots are free again
}

}  // namespace
}  // namespace quoril::test
