/*
 * Tests the command router end to end with the real installed plugins and commands, but with fake
 * process, desktop and event sink objects that record or throw instead of acting. Every command
 * goes through the same access control the app uses, so refusals, malformed arguments, handler
 * exceptions and replies appear as the page would see them. call() collects the single reply a
 * dispatch produces.
 */
#include "command_router.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

#include "event_hub.h"
#include "plugins/plugins.h"

namespace quoril {
namespace {

// FakeProcess::exit throws this, so a test can catch the exit status instead of ending the test
// binary.
struct ExitCalled {
  int status;
};

class FakeProcess final : public ProcessControl {
 public:
  // Throwing keeps the noreturn promise while letting control reach the test's catch block.
  [[noreturn]] void exit(int status) override { throw ExitCalled{status}; }
  Error restart() override { return Error{"cannot restart"}; }
  void set_restart_fallback(std::function<void()>) override {}
};

class FakeDesktop final : public Desktop {
 public:
  Result<bool> open_uri(std::string_view uri) override {
    opened.emplace_back(uri);
    return true;
  }
  std::vector<std::string> opened;
};

class FakeSink final : public EventSink {
 public:
  void emit(std::string_view event, const Json& payload) override {
    events.emplace_back(std::string(event), payload);
  }
  std::vector<std::pair<std::string, Json>> events;
};

class RouterTest : public ::testing::Test {
 protected:
  // config_ is declared before router_, so it is parsed before the access control is built from
  // it; the fakes exist before this body hands them to the plugins.
  RouterTest()
      : config_(parse_app_config(embedded_app_config()).value()), router_(AccessControl(config_)) {
    PluginHost host{events_, resources_};
    for (auto p : {opener_plugin(desktop_), process_plugin(process_),
                   updater_plugin(UpdaterSetup{}, process_)}) {
      p.install(router_, config_, host);
    }
    install_app_commands(router_, config_);
    events_.attach(sink_);
    install_event_commands(router_, events_);
    install_own_commands(router_, process_);
    install_path_commands(router_, {{"Resource", "/opt/quoril/resources"}});
  }

  // Relies on dispatch answering synchronously: the lambda fills out before dispatch returns, and
  // a missing reply is reported and becomes a no reply error.
  Result<Json> call(const char* command, Json args = Json::object(), const char* window = "main") {
    std::optional<Result<Json>> out;
    router_.dispatch(window, command, args, [&](Result<Json> r) { out.emplace(std::move(r)); });
    EXPECT_TRUE(out.has_value()) << command << " never replied";
    return out ? *out : Result<Json>(Error{"no reply"});
  }

  AppConfig config_;
  CommandRouter router_;
  FakeProcess process_;
  FakeDesktop desktop_;
  FakeSink sink_;
  EventHub events_;
  ResourceIds resources_;
};

TEST_F(RouterTest, RefusedCommandsNeverReachAHandler) {
  bool reached = false;
  // A handler is added for an ungranted command to show the refusal happens before any handler
  // runs.
  router_.add("plugin:window|maximize", [&](const Call&, Reply r) {
    reached = true;
    r(Json(nullptr));
  });
  auto refused = call("plugin:window|maximize");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message, "plugin:window|maximize not allowed");
  EXPECT_FALSE(reached);
  EXPECT_FALSE(call("no_such_command").ok());
  EXPECT_FALSE(call("plugin:app|version", {}, "other").ok());
}

TEST_F(RouterTest, GrantedButUnbuiltFacilitiesSayNotAvailable) {
  // The tray command is granted to main, but this fixture installs no tray facility, so the reply
  // says not available.
  auto tray = call("plugin:tray|new");
  ASSERT_FALSE(tray.ok());
  EXPECT_NE(tray.error().message.find("not available"), std::string::npos);
}

TEST_F(RouterTest, AppFacilityAndOwnCommands) {
  EXPECT_EQ(call("plugin:app|version").value(), QUORIL_VERSION);
  EXPECT_EQ(call("plugin:app|name").value(), "Quoril IM");
  auto greeting = call("greet", {{"name", "小明"}});
  ASSERT_TRUE(greeting.ok());
  EXPECT_NE(greeting.value().get<std::string>().find("小明"), std::string::npos);
  EXPECT_FALSE(call("greet", {{"name", 3}}).ok());
  EXPECT_FALSE(call("greet").ok());
}

TEST_F(RouterTest, QuitAndExitEndTheProcessWithTheirStatus) {
  try {
    // Neither call returns normally because the fake's throw unwinds through dispatch; reaching
    // FAIL means exit was never requested.
    call("app_quit");
    FAIL() << "app_quit returned";
  } catch (const ExitCalled& e) {
    EXPECT_EQ(e.status, 0);
  }
  try {
    call("plugin:process|exit", {{"code", 3}});
    FAIL() << "exit returned";
  } catch (const ExitCalled& e) {
    EXPECT_EQ(e.status, 3);
  }
  auto restart = call("plugin:process|restart");
  ASSERT_FALSE(restart.ok());
  EXPECT_EQ(restart.error().message, "cannot restart");
}

TEST_F(RouterTest, WrongTypedArgumentsGetAnErrorReply) {
  // Each case has the right key with a wrong type or range: a string or fractional id, an id of
  // 4294967297 that exceeds 32 bits, a string exit code, a bare string where a path list belongs.
  const std::pair<const char*, Json> cases[] = {
      {"greet", {{"name", 3}}},
      {"plugin:event|listen", {{"event", Json::array()}}},
      {"plugin:event|unlisten", {{"event", "ping"}, {"id", "1"}}},
      {"plugin:event|unlisten", {{"event", "ping"}, {"id", 1.5}}},
      {"plugin:event|unlisten", {{"event", "ping"}, {"id", 4294967297LL}}},
      {"plugin:process|exit", {{"code", "3"}}},
      {"plugin:path|resolve_directory", {{"directory", "Resource"}, {"path", 5}}},
      {"plugin:path|join", {{"paths", "a/b"}}},
      {"plugin:opener|reveal_item_in_dir", {{"path", true}}},
  };
  for (const auto& [command, args] : cases) {
    auto r = call(command, args);
    ASSERT_FALSE(r.ok()) << command << " " << args.dump();
    EXPECT_NE(r.error().message.find("argument"), std::string::npos) << r.error().message;
  }
  // The reveal case with a boolean path must not reach the desktop.
  EXPECT_TRUE(desktop_.opened.empty());
}

TEST_F(RouterTest, AHandlerTrippingOverItsArgumentsAnswersOnce) {
  int replies = 0;
  router_.add("greet", [](const Call& c, Reply reply) {
    reply(Json(nullptr));
    // value() throws on the string, after a reply was already sent; the router must swallow it and
    // deliver only the first reply.
    reply(Json(c.args.value("force", false)));  // throws on {"force": "yes"}
  });
  router_.dispatch("main", "greet", {{"force", "yes"}}, [&](Result<Json> r) {
    ++replies;
    EXPECT_TRUE(r.ok());
  });
  EXPECT_EQ(replies, 1);
  // Re-adding greet replaces the handler; this one throws before replying, so the router itself
  // answers with an error naming the command.
  router_.add("greet", [](const Call& c, Reply reply) { reply(Json(c.args.at("missing"))); });
  auto r = call("greet");
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.error().message.find("greet"), std::string::npos);
}

TEST_F(RouterTest, OpenerLaunchesOnlyAllowedUrls) {
  EXPECT_FALSE(call("plugin:opener|open_url", {{"url", "file:///etc/passwd"}}).ok());
  EXPECT_FALSE(call("plugin:opener|open_url", {{"url", "javascript:alert(1)"}}).ok());
  EXPECT_FALSE(call("plugin:opener|open_url").ok());
  EXPECT_TRUE(desktop_.opened.empty());
  EXPECT_TRUE(call("plugin:opener|open_url", {{"url", "https://example.com/x"}}).ok());
  EXPECT_EQ(desktop_.opened, std::vector<std::string>{"https://example.com/x"});
}

TEST_F(RouterTest, RevealOpensTheFolderUnderAnEscapedFileUri) {
  const auto base =
      std::filesystem::temp_directory_path() /
      ("quoril-reveal-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  // Spaces, '#', a literal %20 and non-ASCII text must all be percent-escaped in the URI, turning
  // the literal %20 into %2520.
  const auto folder = base / "my files #1 %20 文件";
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "report 100%.txt") << "x";
  auto r =
      call("plugin:opener|reveal_item_in_dir", {{"path", (folder / "report 100%.txt").string()}});
  // Removed before the assertions so a failing ASSERT cannot leave the directory behind.
  std::filesystem::remove_all(base);
  ASSERT_TRUE(r.ok()) << r.error().message;
  // The desktop is asked to open the containing folder, not the file.
  EXPECT_EQ(desktop_.opened,
            std::vector<std::string>{"file://" + base.string() +
                                     "/my%20files%20%231%20%2520%20%E6%96%87%E4%BB%B6"});
  EXPECT_FALSE(call("plugin:opener|reveal_item_in_dir", {{"path", "relative/file.txt"}}).ok());
}

TEST_F(RouterTest, EventsReachThePageOnlyWhileListened) {
  // An emit with no listener is dropped, not queued: only payload 2 arrives later.
  call("plugin:event|emit", {{"event", "ping"}, {"payload", 1}});
  EXPECT_TRUE(sink_.events.empty());
  const int id = call("plugin:event|listen", {{"event", "ping"}}).value().get<int>();
  EXPECT_TRUE(events_.has_listeners("ping"));
  call("plugin:event|emit", {{"event", "ping"}, {"payload", 2}});
  // emit_to aimed at another target never reaches this page's sink.
  call("plugin:event|emit_to", {{"target", "elsewhere"}, {"event", "ping"}, {"payload", 3}});
  ASSERT_EQ(sink_.events.size(), 1u);
  EXPECT_EQ(sink_.events[0].second, 2);
  EXPECT_TRUE(call("plugin:event|unlisten", {{"event", "ping"}, {"id", id}}).ok());
  EXPECT_FALSE(events_.has_listeners("ping"));
  events_.listen(std::string(kCloseRequestedEvent));
  // clear drops every listener, including one registered directly on the hub.
  events_.clear();  // a new page starts without listeners
  EXPECT_FALSE(events_.has_listeners(kCloseRequestedEvent));
}

TEST_F(RouterTest, PathFacilityResolvesTheResourceDirectory) {
  EXPECT_EQ(call("plugin:path|resolve_directory", {{"directory", "Resource"}}).value(),
            "/opt/quoril/resources");
  EXPECT_EQ(call("plugin:path|resolve_directory",
                 {{"directory", "Resource"}, {"path", "icons/32x32.png"}})
                .value(),
            "/opt/quoril/resources/icons/32x32.png");
  EXPECT_FALSE(call("plugin:path|resolve_directory", {{"directory", "Nowhere"}}).ok());
  EXPECT_EQ(
      call("plugin:path|join", {{"paths", {"/opt/quoril/resources", "icons", "icon.png"}}}).value(),
      "/opt/quoril/resources/icons/icon.png");
  EXPECT_FALSE(call("plugin:path|join", {{"paths", {"a", 1}}}).ok());
  EXPECT_EQ(call("plugin:path|extname", {{"path", "icons/icon.ico"}}).value(), "ico");
  // A name with no dot is an error rather than an empty extension.
  EXPECT_FALSE(call("plugin:path|extname", {{"path", "icons/README"}}).ok());
  EXPECT_EQ(call("plugin:path|normalize", {{"path", "/a/./b/../c"}}).value(), "/a/c");
}

}  // namespace
}  // namespace quoril
