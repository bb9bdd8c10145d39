// The real shell under Xvfb, driven through WebKitWebDriver against the real built interface.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tray_host.h"
#include "webdriver.h"
#include "x_window.h"

extern char** environ;

namespace quoril::test {
namespace {

namespace fs = std::filesystem;

const fs::path kWork = fs::path(QUORIL_ARTIFACT_DIR) / "shell-e2e";

constexpr const char* kServiceSettings =
    "window.__QUORIL_SETTINGS__ = { apiBaseUrl: 'http://127.0.0.1:9', rsaPublicKey: 'PEM' };\n";

std::string read_file(const fs::path& p) {
  std::ifstream in(p);
  std::string s;
  std::getline(in, s);
  return s;
}

pid_t parent_of(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto name_end = stat.rfind(')');
  if (name_end == std::string::npos)
    return 0;
  std::istringstream rest(stat.substr(name_end + 1));
  std::string state;
  pid_t parent = 0;
  rest >> state >> parent;
  return parent;
}

// Processes started (through the driver) by this test that run the given executable.
std::vector<pid_t> own_processes_running(const fs::path& exe) {
  std::vector<pid_t> found;
  const fs::path wanted = fs::canonical(exe);
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    std::error_code ec;
    if (name.find_first_not_of("0123456789") != std::string::npos ||
        fs::read_symlink(entry.path() / "exe", ec) != wanted)
      continue;
    for (pid_t p = std::stoi(name); p > 1; p = parent_of(p)) {
      if (p == getpid()) {
        found.push_back(std::stoi(name));
        break;
      }
    }
  }
  return found;
}

class ShellE2E : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    fs::remove_all(kWork);
    fs::create_directories(kWork / "data");
    // Fresh profile and a deployment settings file the page must pick up.
    setenv("XDG_DATA_HOME", (kWork / "data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (kWork / "cache").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (kWork / "config").c_str(), 1);
    setenv("NO_AT_BRIDGE", "1", 1);  // no accessibility bus to start in the test session
    std::ofstream(kWork / "settings.js") << kServiceSettings;
    setenv("QUORIL_SETTINGS_JS", (kWork / "settings.js").c_str(), 1);
    setenv("QUORIL_E2E_STATUS", (kWork / "status").c_str(), 1);
    setenv("QUORIL_E2E_BIN", QUORIL_SHELL_BIN, 1);
    driver_ = std::make_unique<WebDriver>();
    // The wrapper records the shell's exit status, which the driver does not report.
    driver_->start_session(
        "/bin/sh",
        {"-c", R"("$QUORIL_E2E_BIN" "$@"; echo $? > "$QUORIL_E2E_STATUS")", "sh", "--automation"});
  }
  static void TearDownTestSuite() { driver_.reset(); }

  static Json invoke(const std::string& cmd, const Json& args = Json::object()) {
    return driver_->invoke_command(cmd, args);
  }

  static std::unique_ptr<WebDriver> driver_;

  static bool window_visible_is(bool visible) {
    return eventually([visible] {
      return invoke("plugin:window|is_visible") == Json({{"ok", visible}});
    });
  }

  // Exactly one title bar, the page's: GTK adds no bar of its own above the web view, with or
  // without a window manager. Without a compositor (as under Xvfb) GTK's frame around the web
  // view is the same resize border on every side, so the window is as much taller than the view
  // as it is wider; a bar on top breaks that.
  static bool web_view_fills_the_window() {
    Json view;
    std::optional<XSize> window;
    const bool same = eventually([&] {
      view = invoke("plugin:window|inner_size")["ok"];
      window = mapped_window_size("QuorilIM");
      return window && view.is_object() &&
             window->height - view["height"].get<int>() == window->width - view["width"].get<int>();
    });
    if (!same) {
      ADD_FAILURE() << "web view " << view.dump() << ", window "
                    << (window
                            ? std::to_string(window->width) + "x" + std::to_string(window->height)
                            : "not mapped");
    }
    return same;
  }

  static void remember_close_choice(const char* action) {
    driver_->execute(
        "localStorage.setItem('quoril-im-desktop-close-confirm', JSON.stringify("
        "{ remember: true, action: arguments[0] })); return true;",
        {action});
  }
};

std::unique_ptr<WebDriver> ShellE2E::driver_;

TEST_F(ShellE2E, RendersTheEmbeddedInterfaceWithTheBridge) {
  ASSERT_TRUE(eventually([] {
    return driver_
        ->execute(
            "return document.readyState === 'complete' && "
            "document.querySelector('#app') !== null && "
            "document.querySelector('#app').children.length > 0 && "
            "document.querySelector('#app > .app-loading') === null;")
        .get<bool>();
  })) << "interface never mounted";
  const Json page = driver_->execute(
      "return { href: location.href, desktop: window.__QUORIL_DESKTOP__ === true,"
      " frozen: Object.isFrozen(window.__QUORIL__), api: "
      "(window.__QUORIL_SETTINGS__||{}).apiBaseUrl };");
  EXPECT_EQ(page["href"].get<std::string>().rfind("quoril://app/", 0), 0u) << page.dump();
  EXPECT_TRUE(page["desktop"].get<bool>());
  EXPECT_TRUE(page["frozen"].get<bool>());
  EXPECT_EQ(page["api"], "http://127.0.0.1:9");

  // A history-mode route reloads into the interface, an unknown asset does not exist.
  const Json fetched = driver_->execute_async(R"js(
    const done = arguments[0];
    Promise.all([fetch('/contact/friend'), fetch('/assets/nope.js')])
      .then(([a, b]) => a.text().then((t) => done({ route: a.status, html: t.includes('<div id="app"'), missing: b.status })))
      .catch((e) => done({ error: String(e) }));
  )js");
  EXPECT_EQ(fetched, Json({{"route", 200}, {"html", true}, {"missing", 404}}));

  // The view fades in after mounting; a plain background compresses to a few bytes.
  std::string png;
  EXPECT_TRUE(eventually([&] { return (png = driver_->screenshot_png()).size() > 4000u; }))
      << "screenshot looks blank";
  std::ofstream(kWork / "main-window.png", std::ios::binary) << png;
  EXPECT_EQ(png.substr(1, 3), "PNG");
}

TEST_F(ShellE2E, PaintsWithoutLoadingAGlDriverIntoTheShellProcess) {
  // Under Xvfb there is no direct rendering, so the web view paints in software (the test above
  // saw it paint) and the shell's own process never needs Mesa's driver or its LLVM.
  ASSERT_TRUE(eventually(
      [] { return driver_->execute("return document.readyState === 'complete';").get<bool>(); }));
  const auto shells = own_processes_running(QUORIL_SHELL_BIN);
  ASSERT_EQ(shells.size(), 1u);
  std::ifstream maps("/proc/" + std::to_string(shells.front()) + "/maps");
  for (std::string line; std::getline(maps, line);) {
    for (const char* library : {"_dri.so", "libLLVM", "libEGL_mesa", "libGLX_mesa"})
      EXPECT_EQ(line.find(library), std::string::npos) << line;
  }
}

TEST_F(ShellE2E, GrantedCommandsAnswer) {
  EXPECT_EQ(invoke("plugin:app|version"), Json({{"ok", QUORIL_VERSION}}));
  const Json greeting = invoke("greet", {{"name", "Ada"}});
  ASSERT_TRUE(greeting.contains("ok")) << greeting.dump();
  EXPECT_NE(greeting["ok"].get<std::string>().find("Ada"), std::string::npos);
  EXPECT_EQ(invoke("plugin:window|is_maximized"), Json({{"ok", false}}));
  // The interface draws the title bar; the system draws none.
  EXPECT_EQ(invoke("plugin:window|is_decorated"), Json({{"ok", false}}));
  EXPECT_TRUE(web_view_fills_the_window());
}

TEST_F(ShellE2E, WrongTypedArgumentsAreRefusedAndTheShellLives) {
  const std::pair<const char*, Json> cases[] = {
      {"plugin:window|close", {{"force", "yes"}}},
      {"plugin:menu|new", {{"items", {{{"id", "a"}, {"text", "A"}, {"enabled", "no"}}}}}},
      {"plugin:menu|new", {{"items", "a"}}},
      {"plugin:tray|new", {{"id", 7}}},
      {"plugin:resources|close", {{"rid", "1"}}},
  };
  for (const auto& [cmd, args] : cases) {
    const Json r = invoke(cmd, args);
    EXPECT_TRUE(r.contains("err") && !r.contains("ok")) << cmd << " -> " << r.dump();
  }
  EXPECT_EQ(invoke("plugin:window|is_visible"), Json({{"ok", true}}));
}

TEST_F(ShellE2E, RefusesWhatIsNotGranted) {
  const std::pair<const char*, Json> refused[] = {
      {"plugin:window|maximize", Json::object()},
      {"plugin:window|unminimize", Json::object()},
      {"plugin:app|default_window_icon", Json::object()},
      {"no_such_command", Json::object()},
      {"plugin:opener|open_url", {{"url", "file:///etc/passwd"}}},
  };
  for (const auto& [cmd, args] : refused) {
    const Json r = invoke(cmd, args);
    EXPECT_TRUE(r.contains("err") && !r.contains("ok")) << cmd << " -> " << r.dump();
  }
  EXPECT_EQ(invoke("plugin:window|is_maximized"), Json({{"ok", false}}));

  // Posting to the handler without the bridge's token (as a foreign frame would) is refused.
  const Json forged = driver_->execute_async(R"js(
    const done = arguments[0];
    window.webkit.messageHandlers.quoril.postMessage({ token: 'guess', cmd: 'plugin:app|version', args: {} })
      .then((v) => done('answered ' + v), (e) => done('refused'));
  )js");
  EXPECT_EQ(forged, "refused");
}

TEST_F(ShellE2E, NeverLeavesTheAppOrigin) {
  const Json opened = driver_->execute("return window.open('https://example.com/') === null;");
  EXPECT_TRUE(opened.get<bool>());
  try {
    driver_->execute("location.href = 'https://example.com/'; return true;");
  } catch (const std::exception&) {
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const Json href = driver_->execute("return location.href;");
  EXPECT_EQ(href.get<std::string>().rfind("quoril://app/", 0), 0u) << href;
  EXPECT_EQ(invoke("plugin:app|version"), Json({{"ok", QUORIL_VERSION}}));
}

TEST_F(ShellE2E, TrayIsBuiltFromTheBundledIcon) {
  test::TrayHost panel;
  const Json r = driver_->execute_async(R"js(
    const done = arguments[0];
    const q = window.__QUORIL__;
    (async () => {
      const path = await q.invoke('plugin:path|resolve_directory', { directory: 'Resource', path: 'icons/32x32.png' });
      const icon = await q.invoke('plugin:image|from_path', { path });
      const size = await q.invoke('plugin:image|size', { rid: icon });
      const menu = await q.invoke('plugin:menu|new', { items: [{ id: 'show_main', text: '打开主界面' }, { id: 'quit_app', text: '退出' }] });
      const tray = await q.invoke('plugin:tray|new', { id: 'quoril-im-tray', icon, menu, tooltip: 'Quoril IM' });
      const again = await q.invoke('plugin:tray|new', { id: 'quoril-im-tray', icon, menu });
      const found = await q.invoke('plugin:tray|get_by_id', { id: 'quoril-im-tray' });
      const missing = await q.invoke('plugin:image|from_path', { path: '/etc/passwd' }).then(() => 'loaded', (e) => 'refused');
      return { size, id: tray.id, replaced: found === again.rid && found !== tray.rid, missing };
    })().then(done, (e) => done({ error: String(e) }));
  )js");
  EXPECT_EQ(r, Json({{"size", {{"width", 32}, {"height", 32}}},
                     {"id", "quoril-im-tray"},
                     {"replaced", true},
                     {"missing", "refused"}}));
}

TEST_F(ShellE2E, PageCanCancelTheCloseRequest) {
  const Json r = driver_->execute_async(R"js(
    const done = arguments[0];
    let seen = 0;
    window.__QUORIL__.listen('close-requested', (e) => { seen += 1; e.preventDefault(); })
      .then((unlisten) => window.__QUORIL__.invoke('plugin:window|close').then(() => {
        setTimeout(() => { unlisten(); done(seen); }, 300);
      }))
      .catch((e) => done(String(e)));
  )js");
  EXPECT_EQ(r, 1);
  EXPECT_EQ(invoke("plugin:window|is_visible"), Json({{"ok", true}}));
}

TEST_F(ShellE2E, SaysWhenTheServiceSettingsAreMissing) {
  const auto notice = [] {
    return driver_->execute(R"js(
      const n = document.getElementById('quoril-settings-notice');
      return { ready: document.readyState === 'complete', text: n ? n.textContent : null };
    )js");
  };
  const auto reload_with = [](const std::string& settings) {
    std::ofstream(kWork / "settings.js") << settings;
    driver_->execute("location.reload(); return true;");
  };
  EXPECT_EQ(notice(), Json({{"ready", true}, {"text", nullptr}}));

  // A settings file with an address but no key, as an old or hand-made one might be.
  reload_with("window.__QUORIL_SETTINGS__ = { apiBaseUrl: 'http://127.0.0.1:9' };\n");
  Json text;
  EXPECT_TRUE(eventually([&] {
    const Json n = notice();
    text = n["text"];
    return n["ready"].get<bool>() && text.is_string();
  }));
  EXPECT_NE(text.get<std::string>().find("未配置服务地址"), std::string::npos) << text;
  EXPECT_NE(text.get<std::string>().find("config/QuorilIM/settings.js"), std::string::npos) << text;

  reload_with(kServiceSettings);
  EXPECT_TRUE(eventually([&] { return notice() == Json({{"ready", true}, {"text", nullptr}}); }));
}

TEST_F(ShellE2E, SecondLaunchShowsTheHiddenWindow) {
  ASSERT_EQ(invoke("plugin:window|hide"), Json({{"ok", nullptr}}));
  ASSERT_EQ(invoke("plugin:window|is_visible"), Json({{"ok", false}}));

  pid_t pid = -1;
  char* argv[] = {const_cast<char*>(QUORIL_SHELL_BIN), nullptr};
  ASSERT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ), 0);
  int status = -1;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "second launch status " << status;

  EXPECT_TRUE(eventually([] {
    return invoke("plugin:window|is_visible") == Json({{"ok", true}});
  }));
}

TEST_F(ShellE2E, TitleBarButtonsActOnTheRealWindow) {
  // Maximising and minimising are the window manager's: run one for this test.
  // Stopped however the test ends: a window manager left running would hold the test's output
  // open and stall the run until its time-out.
  struct WindowManager {
    pid_t pid = -1;
    ~WindowManager() {
      if (pid > 0) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
      }
    }
  } wm;
  char* wm_argv[] = {const_cast<char*>("openbox"), nullptr};
  ASSERT_EQ(posix_spawnp(&wm.pid, "openbox", nullptr, nullptr, wm_argv, environ), 0);
  std::this_thread::sleep_for(std::chrono::seconds(1));
  EXPECT_TRUE(web_view_fills_the_window());
  const auto click = [](const char* label) {
    driver_->execute(
        "document.querySelector(`.desktop-titlebar__btn[aria-label=\"${arguments[0]}\"]`)"
        ".click(); return true;",
        {label});
  };
  const auto label_shown = [](const char* label) {
    return eventually([label] {
      return driver_
          ->execute(
              "return document.querySelector(`.desktop-titlebar__btn[aria-label=\"${"
              "arguments[0]}\"]`) !== null;",
              {label})
          .get<bool>();
    });
  };
  ASSERT_TRUE(label_shown("最大化"));
  click("最大化");
  EXPECT_TRUE(eventually([] {
    return invoke("plugin:window|is_maximized") == Json({{"ok", true}});
  }));
  EXPECT_TRUE(label_shown("还原"));
  click("还原");
  EXPECT_TRUE(eventually([] {
    return invoke("plugin:window|is_maximized") == Json({{"ok", false}});
  }));
  EXPECT_TRUE(label_shown("最大化"));
  click("最小化");
  EXPECT_TRUE(eventually([] {
    return invoke("plugin:window|is_minimized") == Json({{"ok", true}});
  }));

  invoke("plugin:window|set_focus");
  EXPECT_TRUE(eventually([] {
    return invoke("plugin:window|is_minimized") == Json({{"ok", false}});
  }));
}

TEST_F(ShellE2E, ClosingToTheTrayHidesAndTheTrayBringsTheWindowBack) {
  // No panel on this desktop: no tray icon, so even a remembered "tray" asks again, offering
  // only to quit and saying why; the window stays.
  const Json refused = invoke("plugin:tray|new", {{"id", "probe"}});
  ASSERT_TRUE(refused.contains("err")) << refused.dump();
  EXPECT_NE(refused["err"].get<std::string>().find("no status notifier host"), std::string::npos);
  remember_close_choice("tray");
  driver_->execute("document.querySelector('.desktop-titlebar__btn--close').click(); return true;");
  Json dialog;
  EXPECT_TRUE(eventually([&] {
    dialog = driver_->execute(R"js(
      const note = document.querySelector('.close-confirm__no-tray');
      return note && {
        note: note.textContent,
        choices: [...document.querySelectorAll('.n-radio')].map((r) => r.textContent.trim()),
      };
    )js");
    return dialog.is_object();
  }));
  EXPECT_EQ(dialog, Json({{"note", "未检测到系统托盘，无法最小化到托盘"},
                          {"choices", Json::array({"直接退出程序"})}}));
  EXPECT_EQ(invoke("plugin:window|is_visible"), Json({{"ok", true}}));
  driver_->execute(
      "[...document.querySelectorAll('.n-card button')].find((b) => b.textContent.trim() === "
      "'取消').click(); return true;");

  test::TrayHost host;
  // The title bar's close button hides the window into the tray.
  driver_->execute("document.querySelector('.desktop-titlebar__btn--close').click(); return true;");
  ASSERT_TRUE(window_visible_is(false));
  ASSERT_TRUE(eventually([&] { return !host.item().empty(); }));
  // A primary click on the icon shows it; the menu is not what answers it.
  ASSERT_TRUE(host.activate());
  EXPECT_TRUE(window_visible_is(true));

  // The window's own close request goes the same way; the menu's first entry brings it back.
  invoke("plugin:window|close");
  ASSERT_TRUE(window_visible_is(false));
  ASSERT_TRUE(host.pick_menu_entry("打开主界面"));
  EXPECT_TRUE(window_visible_is(true));
}

TEST_F(ShellE2E, TheOpenerRefusesWhatIsNotAWebMailOrPhoneLink) {
  for (const char* url :
       {"javascript:alert(1)", "file:///etc/passwd", "quoril://app/", "data:,x"}) {
    const Json r = invoke("plugin:opener|open_url", {{"url", url}});
    EXPECT_TRUE(r.contains("err")) << url << " -> " << r.dump();
  }
}

TEST_F(ShellE2E, ClosingWithTheRememberedQuitEndsTheProcessWithStatusZero) {
  remember_close_choice("quit");
  try {
    invoke("plugin:window|close");
  } catch (const std::exception&) {
    // The page may vanish before the driver hears back.
  }
  EXPECT_TRUE(eventually(
      [] { return fs::exists(kWork / "status") && !read_file(kWork / "status").empty(); }));
  EXPECT_EQ(read_file(kWork / "status"), "0");
}

}  // namespace
}  // namespace quoril::test
