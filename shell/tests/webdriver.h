#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace quoril::test {

using Json = nlohmann::json;

// Minimal W3C WebDriver client over libcurl, enough to drive the shell through
// WebKitWebDriver: one session, scripts, screenshots.
class WebDriver {
 public:
  // Starts WebKitWebDriver on a free port and waits until it accepts sessions.
  WebDriver();
  ~WebDriver();
  WebDriver(const WebDriver&) = delete;
  WebDriver& operator=(const WebDriver&) = delete;

  // Launches `binary args...` under automation; the driver adds --automation itself.
  void start_session(const std::string& binary, const std::vector<std::string>& args);
  void end_session();

  // Runs an async script; the script calls its last argument with the result.
  Json execute_async(const std::string& script, const Json& args = Json::array());
  Json execute(const std::string& script, const Json& args = Json::array());
  std::string screenshot_png();
  // Calls a shell command from the page: {ok: value} or {err: message}.
  Json invoke_command(const std::string& cmd, const Json& args = Json::object());

 private:
  Json request(const char* method, const std::string& path, const Json& body);

  pid_t pid_ = -1;
  std::string base_;
  std::string session_;
};

// Polls `condition` until it holds or `limit` has passed.
bool eventually(const std::function<bool()>& condition,
                std::chrono::seconds limit = std::chrono::seconds(20));

}  // namespace quoril::test
