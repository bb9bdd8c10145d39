// The real shell under Xvfb against the real service: a message from a friend that arrives while
// the window is hidden raises one desktop notification (on a stand-in notification service on a
// private session bus) and puts the unread total in the window title.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>

#include "accounts.hpp"
#include "notification_service.h"
#include "shared_demo.hpp"
#include "webdriver.h"

namespace quoril::test {
namespace {

namespace fs = std::filesystem;

// The sign-in and the first socket take longer than a page command.
bool eventually_slow(const std::function<bool()>& condition) {
  return quoril::test::eventually(condition, std::chrono::seconds(30));
}

const fs::path kWork = fs::path(QUORIL_ARTIFACT_DIR) / "shell-live-message";

class ShellLiveMessage : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::remove_all(kWork);
    fs::create_directories(kWork / "data");
    setenv("XDG_DATA_HOME", (kWork / "data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (kWork / "cache").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (kWork / "config").c_str(), 1);
    setenv("NO_AT_BRIDGE", "1", 1);
    // The shell reads the same settings a browser would get from the service.
    const auto settings = http_request(P(), "GET", "/settings.js");
    ASSERT_EQ(settings.status, 200);
    std::ofstream(kWork / "settings.js") << settings.body;
    setenv("QUORIL_SETTINGS_JS", (kWork / "settings.js").c_str(), 1);
    notifications_ = std::make_unique<NotificationService>();
    driver_ = std::make_unique<WebDriver>();
    driver_->start_session(QUORIL_SHELL_BIN, {"--automation"});
    ASSERT_TRUE(eventually_slow(
        [this] { return driver_->execute("return document.readyState === 'complete';") == true; }));
  }
  void TearDown() override {
    driver_.reset();
    notifications_.reset();
  }

  Json invoke(const std::string& cmd, const Json& args = Json::object()) {
    return driver_->invoke_command(cmd, args);
  }

  // Signed in the way the login form leaves it: the token in the page's storage.
  void open_messages_as(const Signed& user) {
    driver_->execute(R"js(
      const entry = { value: arguments[0], expire: Date.now() + 3600000 };
      localStorage.setItem('IM_AUTH_TOKEN', JSON.stringify(entry));
      location.replace('/message');
      return true;
    )js",
                     {user.token});
  }

  std::unique_ptr<NotificationService> notifications_;
  std::unique_ptr<WebDriver> driver_;
};

TEST_F(ShellLiveMessage, AMessageToTheHiddenWindowIsNotifiedAndCountedInTheTitle) {
  const auto me = demo_user(1);
  const auto friend_ = demo_user(2);
  // The demo data leaves a few messages unread; start from none so the title counts only ours.
  for (const auto& session : sessions(P(), me)) {
    if (session["unread_num"].get<int>() > 0) {
      ASSERT_EQ(api("talk/session-clear-unread-num", me,
                    {{"talk_mode", session["talk_mode"]}, {"to_from_id", session["to_from_id"]}})
                    .status,
                200);
    }
  }

  open_messages_as(me);
  // The conversation list is shown and the socket is open: a message now arrives live.
  ASSERT_TRUE(eventually_slow([this] {
    return driver_->execute(R"js(
      return document.querySelector('.talk-item') !== null &&
        document.querySelector('.menu-rail__status--online') !== null;
    )js") == true;
  }));
  ASSERT_EQ(invoke("plugin:window|hide"), Json({{"ok", nullptr}}));
  ASSERT_EQ(invoke("plugin:window|is_visible"), Json({{"ok", false}}));

  const auto sent =
      api("message/send", friend_,
          {{"type", "text"},
           {"talk_mode", 1},
           {"to_from_id", me.uid},
           {"msg_id", "5e1f0c2a9b7d4e36a8c1f0d2b3e4a5c6"},
           {"quote_id", ""},
           {"body", {{"content", "在吗？"}, {"text", "在吗？"}, {"mentions", Json::array()}}}});
  ASSERT_EQ(sent.status, 200) << sent.body;

  EXPECT_TRUE(eventually_slow([this] {
    return invoke("plugin:window|title") == Json({{"ok", "您有新的消息未读(1)"}});
  }));
  ASSERT_TRUE(eventually_slow([this] { return !notifications_->shown().empty(); }));
  // The notification and the title come from the same message event: by now a second one would
  // have shown up as well.
  const auto shown = notifications_->shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown.front().title, "QuorilIM 在线聊天");
  EXPECT_EQ(shown.front().body, "您有新的聊天消息请注意查收!");
}

}  // namespace
}  // namespace quoril::test
