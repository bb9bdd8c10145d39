// The page's notifications in the real shell under Xvfb: they reach the desktop's notification
// service on the session bus (a stand-in here), a click on one brings the hidden window back and
// reaches the page, and the page's title is the window's.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>

#include "notification_service.h"
#include "webdriver.h"

namespace quoril::test {
namespace {

namespace fs = std::filesystem;

const fs::path kWork = fs::path(QUORIL_ARTIFACT_DIR) / "shell-notifications";

// The fixture's session is static, so every test in this suite drives the same shell, page and
// notification service, and anything one test leaves behind is still there for the next.
class ShellNotifications : public ::testing::Test {
 protected:
  // Runs once for the suite: the XDG variables point the shell's data, cache and config into this
  // suite's own directory. The settings file is written here instead of being fetched, so no
  // service needs to be running.
  static void SetUpTestSuite() {
    fs::remove_all(kWork);
    fs::create_directories(kWork / "data");
    setenv("XDG_DATA_HOME", (kWork / "data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (kWork / "cache").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (kWork / "config").c_str(), 1);
    setenv("NO_AT_BRIDGE", "1", 1);
    std::ofstream(kWork / "settings.js")
        << "window.__QUORIL_SETTINGS__ = { apiBaseUrl: 'http://127.0.0.1:9', rsaPublicKey: "
           "'PEM' };\n";
    setenv("QUORIL_SETTINGS_JS", (kWork / "settings.js").c_str(), 1);
    // The notification service is created before the shell starts, so it is already listening when
    // the shell sends its first notification.
    service_ = std::make_unique<NotificationService>();
    driver_ = std::make_unique<WebDriver>();
    driver_->start_session(QUORIL_SHELL_BIN, {"--automation"});
    ASSERT_TRUE(eventually(
        [] { return driver_->execute("return document.readyState === 'complete';").get<bool>(); }));
  }
  // The shell is stopped before the notification service it talks to is torn down.
  static void TearDownTestSuite() {
    driver_.reset();
    service_.reset();
  }

  static Json invoke(const std::string& cmd, const Json& args = Json::object()) {
    return driver_->invoke_command(cmd, args);
  }

  static std::unique_ptr<NotificationService> service_;
  static std::unique_ptr<WebDriver> driver_;
};

std::unique_ptr<NotificationService> ShellNotifications::service_;
std::unique_ptr<WebDriver> ShellNotifications::driver_;

TEST_F(ShellNotifications, ShownOnTheDesktopAndAClickBringsTheWindowAndThePageBack) {
  // Granted from the first load on: the page never has to ask.
  EXPECT_EQ(driver_->execute("return Notification.permission;"), "granted");
  // The body carries markup characters on purpose: the check on the body below shows that they
  // reach the desktop escaped as entities, not as markup.
  driver_->execute(R"js(
    window.__events = [];
    const n = new Notification('QuorilIM 在线聊天', { body: '您有新的聊天消息请注意查收! <b>&</b>', tag: '1_2' });
    n.onclick = () => window.__events.push('click');
    n.onclose = () => window.__events.push('close');
    return true;
  )js");
  ASSERT_TRUE(eventually([] { return service_->shown().size() == 1; }));
  const auto shown = service_->shown().front();
  EXPECT_EQ(shown.app, "Quoril IM");
  EXPECT_EQ(shown.title, "QuorilIM 在线聊天");
  EXPECT_EQ(shown.body, "您有新的聊天消息请注意查收! &lt;b&gt;&amp;&lt;/b&gt;");
  // "default" is the action key a desktop notification service invokes when the notification's
  // body is clicked.
  EXPECT_EQ(shown.actions.at(0), "default");

  // Hiding the window first lets the check below see that the click itself made the window visible
  // again.
  ASSERT_EQ(invoke("plugin:window|hide"), Json({{"ok", nullptr}}));
  ASSERT_EQ(invoke("plugin:window|is_visible"), Json({{"ok", false}}));
  service_->click(shown.id);
  EXPECT_TRUE(eventually([] {
    return invoke("plugin:window|is_visible") == Json({{"ok", true}});
  }));
  // The click reaches the page, and so does the notification's end on the desktop.
  EXPECT_TRUE(eventually([] {
    // Order matters: the page must see the click before the close.
    return driver_->execute("return window.__events;") == Json::array({"click", "close"});
  }));
}

// This test can run after the first one, and that notification is still in shown(), so the id is
// found by body and not by position. An id of 0 means not found yet.
TEST_F(ShellNotifications, ClosedByThePageIsTakenOffTheDesktop) {
  driver_->execute(R"js(
    window.__second = new Notification('QuorilIM 在线聊天', { body: 'x', tag: '2_7' });
    return true;
  )js");
  std::uint32_t id = 0;
  ASSERT_TRUE(eventually([&] {
    for (const auto& shown : service_->shown()) {
      if (shown.body == "x")
        id = shown.id;
    }
    return id != 0;
  }));
  // Closing from the page must reach the service's closed() list under the same id it was shown
  // with.
  driver_->execute("window.__second.close(); return true;");
  EXPECT_TRUE(eventually([&] {
    const auto closed = service_->closed();
    return std::find(closed.begin(), closed.end(), id) != closed.end();
  }));
}

TEST_F(ShellNotifications, TheWindowTitleFollowsThePage) {
  driver_->execute("document.title = '您有新的消息未读(3)'; return true;");
  EXPECT_TRUE(eventually([] {
    return invoke("plugin:window|title") == Json({{"ok", "您有新的消息未读(3)"}});
  }));
  // An empty page title falls back to the application name, the same "Quoril IM" the notification
  // reports as its app.
  driver_->execute("document.title = ''; return true;");
  EXPECT_TRUE(eventually([] {
    return invoke("plugin:window|title") == Json({{"ok", "Quoril IM"}});
  }));
}

}  // namespace
}  // namespace quoril::test
