// The real shell under Xvfb against the real service whose storage holds the injection corpus,
// written past the service's escaping: opening every conversation that carries payloads runs
// none of them. Nothing sets window.__pwned, no dialog opens, the page's Content-Security-Policy
// never has to block anything, no payload leaves live markup behind, and the command bridge
// hears nothing from them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "shared_demo.hpp"
#include "webdriver.h"

namespace quoril::test {
namespace {

namespace fs = std::filesystem;

const fs::path kWork = fs::path(QUORIL_ARTIFACT_DIR) / "shell-injection-gate";

// One page of a conversation: every conversation then shows all of its payloads when opened.
constexpr int kPerCarrier = 30;

bool eventually_slow(const std::function<bool()>& condition) {
  return eventually(condition, std::chrono::seconds(30));
}

// What the corpus tool wrote where (its JSON layout).
Json inject_corpus(const fs::path& data_dir) {
  const std::string command =
      chosen_executable("QUORIL_INJECT_BIN", QUORIL_INJECT_BIN) + " --data '" + data_dir.string() +
      "' --payloads '" + QUORIL_INJECTION_CORPUS + "' --per-carrier " + std::to_string(kPerCarrier);
  std::unique_ptr<FILE, decltype(&pclose)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe)
    throw std::runtime_error("cannot run " + command);
  std::string output;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe.get())) > 0;)
    output.append(buffer, n);
  return Json::parse(output);
}

// Installed once the page runs: records writes of window.__pwned, dialogs and policy violations.
// A payload that ran before it would have left window.__pwned behind as a plain value.
constexpr const char* kTrap = R"js(
  const report = { pwned: [], dialogs: [], violations: [] };
  if (window.__pwned !== undefined) report.pwned.push(String(window.__pwned));
  Object.defineProperty(window, '__injectionTrap', { value: report });
  Object.defineProperty(window, '__pwned', {
    get: () => undefined,
    set: (value) => void report.pwned.push(String(value)),
  });
  window.alert = (m) => void report.dialogs.push('alert ' + m);
  window.confirm = (m) => (report.dialogs.push('confirm ' + m), false);
  window.prompt = (m) => (report.dialogs.push('prompt ' + m), null);
  document.addEventListener('securitypolicyviolation', (e) =>
    report.violations.push(e.violatedDirective + ' ' + e.blockedURI + ' ' + e.sample));
  return true;
)js";

// Markup that only a payload could have put into the interface: event attributes, script-like
// addresses, elements that run or load code or style.
constexpr const char* kLiveMarkup = R"js(
  const found = [];
  const risky = /^(javascript|vbscript|data:text|data:application)/;
  for (const el of document.querySelectorAll('#app *')) {
    const tag = el.tagName.toUpperCase();
    if (['SCRIPT', 'IFRAME', 'FRAME', 'OBJECT', 'EMBED', 'BASE', 'META', 'STYLE', 'LINK',
         'NOSCRIPT', 'TEMPLATE', 'MATH'].includes(tag))
      found.push(tag);
    for (const a of el.attributes) {
      const name = a.name.toLowerCase();
      const value = a.value.replace(/[\s\u0000-\u001f]/g, '').toLowerCase();
      if (name.startsWith('on') || name === 'srcdoc' || risky.test(value))
        found.push(tag + ' ' + name + '=' + a.value.slice(0, 60));
    }
  }
  return found;
)js";

// Types the conversation's name into the session search and opens the row named exactly so.
constexpr const char* kOpen = R"js(
  const name = arguments[0];
  const input = document.querySelector('.talk-list__header input');
  if (input.value !== name) {
    input.value = name;
    input.dispatchEvent(new Event('input', { bubbles: true }));
  }
  const row = [...document.querySelectorAll('.talk-item')].find(
    (item) => item.querySelector('.talk-item__name')?.textContent.trim() === name);
  if (!row) return false;
  row.click();
  return true;
)js";

// The conversation named `arguments[0]` is open and shows at least `arguments[1]` messages, none
// of them still the previous conversation's (`arguments[2]`), and every picture in it has
// loaded or failed, so whatever a payload could trigger by loading has happened. Answers the
// ids of the messages shown, or null while not there yet.
constexpr const char* kSettled = R"js(
  const [name, previous] = arguments;
  const header = document.querySelector('.chat-header__name');
  const list = document.querySelector('.message-list');
  if (!header || header.textContent.trim() !== name || !list) return null;
  const ids = [...list.querySelectorAll('.message-row')].map((row) => row.dataset.msgId);
  if (ids.length === 0 || ids.some((id) => previous.includes(id))) return null;
  return [...list.querySelectorAll('img')].every((img) => img.complete) ? ids : null;
)js";

// Moves the message list up by most of a screen; false once it is at the top.
constexpr const char* kScrollUp = R"js(
  const scroller = document.querySelector('.message-list .chat-plus__scroller');
  if (!scroller) return false;
  const before = scroller.scrollTop;
  scroller.scrollTop = Math.max(0, before - scroller.clientHeight * 0.8);
  return scroller.scrollTop !== before;
)js";

constexpr const char* kMountedIds = R"js(
  return [...document.querySelectorAll('.message-list .message-row')].map((row) => row.dataset.msgId);
)js";

// The page carries the policy and it is in force.
void check_policy(WebDriver& driver) {
  const auto policy = driver.execute_async(R"js(
    const done = arguments[0];
    fetch('/').then((r) => done(r.headers.get('content-security-policy')), (e) => done(String(e)));
  )js");
  ASSERT_TRUE(policy.is_string());
  const std::string origin = "127.0.0.1:" + std::to_string(P());
  EXPECT_NE(policy.get<std::string>().find("script-src 'self';"), std::string::npos) << policy;
  EXPECT_NE(
      policy.get<std::string>().find("connect-src 'self' http://" + origin + " ws://" + origin),
      std::string::npos)
      << policy;

  // In force on the page itself: no eval, and an inline script does not run but is reported.
  const auto held = driver.execute_async(R"js(
    const done = arguments[0];
    let evalResult = 'eval ran';
    try { eval('1'); } catch (e) { evalResult = e.name; }
    document.addEventListener('securitypolicyviolation',
      (e) => done({ eval: evalResult, inline: window.__inlineRan === true,
                    directive: e.violatedDirective }), { once: true });
    const s = document.createElement('script');
    s.textContent = 'window.__inlineRan = true';
    document.body.appendChild(s);
  )js");
  EXPECT_EQ(held["eval"], "EvalError");
  EXPECT_EQ(held["inline"], false);
  EXPECT_EQ(held["directive"].get<std::string>().rfind("script-src", 0), 0u) << held;
}

class ShellInjectionGate : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::remove_all(kWork);
    fs::create_directories(kWork / "data");
    setenv("XDG_DATA_HOME", (kWork / "data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (kWork / "cache").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (kWork / "config").c_str(), 1);
    setenv("NO_AT_BRIDGE", "1", 1);
    setenv("QUORIL_COMMAND_LOG", (kWork / "commands.log").c_str(), 1);
    const auto settings = http_request(P(), "GET", "/settings.js");
    ASSERT_EQ(settings.status, 200);
    std::ofstream(kWork / "settings.js") << settings.body;
    setenv("QUORIL_SETTINGS_JS", (kWork / "settings.js").c_str(), 1);
    driver_ = std::make_unique<WebDriver>();
    driver_->start_session(QUORIL_SHELL_BIN, {"--automation"});
    ASSERT_TRUE(eventually_slow(
        [this] { return driver_->execute("return document.readyState === 'complete';") == true; }));
  }
  void TearDown() override { driver_.reset(); }

  std::unique_ptr<WebDriver> driver_;
};

// One test per shell launch: the single-instance name lives as long as the D-Bus session.
TEST_F(ShellInjectionGate, ThePolicyHoldsAndNoInjectedPayloadRuns) {
  check_policy(*driver_);
  const auto layout = inject_corpus(shared.process().data_dir());
  const auto me = demo_user(1);
  // The payloads reach the page as written: the service's escaping is not what holds them.
  const auto& text = layout["conversations"][0];
  ASSERT_EQ(text["carrier"], "text");
  const auto newest =
      api("message/records", me,
          {{"talk_mode", 2}, {"to_from_id", text["to_from_id"]}, {"cursor", 0}, {"limit", 30}});
  ASSERT_EQ(newest.status, 200) << newest.body;
  bool raw_markup = false;
  const auto page = newest.json();
  for (const auto& record : page["items"])
    raw_markup = raw_markup ||
                 Json::parse(record["extra"].get<std::string>())["content"].get<std::string>().find(
                     '<') != std::string::npos;
  ASSERT_TRUE(raw_markup) << newest.body.substr(0, 400);
  driver_->execute(R"js(
    localStorage.setItem('IM_AUTH_TOKEN',
      JSON.stringify({ value: arguments[0], expire: Date.now() + 3600000 }));
    location.replace('/message');
    return true;
  )js",
                   {me.token});
  ASSERT_TRUE(eventually_slow([this] {
    return driver_->execute("return document.querySelector('.talk-item') !== null;") == true;
  }));
  ASSERT_EQ(driver_->execute(kTrap), true);

  Json live = Json::array();
  // The session list with payload group names and remarks, before anything is opened.
  for (const auto& found : driver_->execute(kLiveMarkup))
    live.push_back("session list: " + found.get<std::string>());
  Json shown = Json::array();
  for (const auto& conversation : layout["conversations"]) {
    const auto name = conversation["name"].get<std::string>();
    ASSERT_TRUE(eventually_slow([&] { return driver_->execute(kOpen, {name}) == true; })) << name;
    ASSERT_TRUE(eventually_slow([&] {
      auto ids = driver_->execute(kSettled, {name, shown});
      if (ids.is_null())
        return false;
      shown = std::move(ids);
      return true;
    })) << name;
    // The list keeps only the rows near the view mounted: walk it from the newest to the oldest.
    for (int step = 0; step < 60; ++step) {
      for (const auto& found : driver_->execute(kLiveMarkup))
        live.push_back(name + ": " + found.get<std::string>());
      if (driver_->execute(kScrollUp) != true)
        break;
    }
    shown = driver_->execute(kMountedIds);
  }

  const auto report = driver_->execute("return window.__injectionTrap;");
  EXPECT_EQ(report["pwned"], Json::array()) << report;
  EXPECT_EQ(report["dialogs"], Json::array()) << report;
  EXPECT_EQ(report["violations"], Json::array()) << report;
  EXPECT_EQ(live, Json::array());

  // Every corpus payload that reaches for the bridge names itself "pwned" somewhere in its call.
  std::ifstream calls(kWork / "commands.log");
  for (std::string line; std::getline(calls, line);)
    EXPECT_EQ(line.find("pwned"), std::string::npos) << line;
}

}  // namespace
}  // namespace quoril::test
