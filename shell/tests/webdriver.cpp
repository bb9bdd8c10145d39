/*
 * Drives a spawned WebKitWebDriver over HTTP for shell tests. The constructor starts it on a
 * pid-derived port and polls /status until the driver is ready. start_session stores the session
 * id that the script, screenshot and invoke calls put into their URLs, so it must come first. All
 * traffic goes through request, which unwraps the reply's value field and throws on driver errors.
 * The destructor ends the session and then stops and reaps the driver.
 */
#include "webdriver.h"

#include <curl/curl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace quoril::test {
namespace {

// libcurl write callback: appends each chunk to the std::string given as WRITEDATA and returns the
// full byte count, since returning less makes libcurl abort the transfer.
size_t collect(char* data, size_t size, size_t n, void* out) {
  static_cast<std::string*>(out)->append(data, size * n);
  return size * n;
}

int free_port() {
  // Ports in a band the other suites do not use; pid-based so parallel ctest runs differ.
  return 24000 + static_cast<int>(getpid() % 4000);
}

// Skips any character outside the alphabet, including padding and line breaks. bits starts at -8
// so a byte is emitted only once 8 bits are held: indices 19 and 16 give val 1232 and bits 4, then
// byte (1232 >> 4) & 0xFF = 77.
std::string base64_decode(const std::string& in) {
  static const std::string chars =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  int val = 0, bits = -8;
  for (const unsigned char c : in) {
    const auto pos = chars.find(static_cast<char>(c));
    if (pos == std::string::npos)
      continue;
    val = (val << 6) + static_cast<int>(pos);
    bits += 6;
    if (bits >= 0) {
      out.push_back(static_cast<char>((val >> bits) & 0xFF));
      bits -= 8;
    }
  }
  return out;
}

}  // namespace

WebDriver::WebDriver() {
  const int port = free_port();
  base_ = "http://127.0.0.1:" + std::to_string(port);
  const std::string port_arg = "--port=" + std::to_string(port);
  char* argv[] = {const_cast<char*>("/usr/bin/WebKitWebDriver"),
                  const_cast<char*>(port_arg.c_str()), nullptr};
  if (posix_spawn(&pid_, argv[0], nullptr, nullptr, argv, environ) != 0) {
    throw std::runtime_error("cannot start WebKitWebDriver");
  }
  // Polls up to 100 times at 100 ms intervals, about ten seconds in all; failures while the driver
  // is still binding its port are swallowed and retried.
  for (int i = 0; i < 100; ++i) {
    try {
      if (request("GET", "/status", nullptr).value("ready", false))
        return;
    } catch (const std::exception&) {
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  throw std::runtime_error("WebKitWebDriver did not become ready");
}

WebDriver::~WebDriver() {
  // A destructor must not throw, so a failing DELETE is ignored, and the driver is still
  // terminated and waited for so no zombie remains.
  try {
    end_session();
  } catch (const std::exception&) {
  }
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
}

void WebDriver::start_session(const std::string& binary, const std::vector<std::string>& args) {
  const Json caps = {
      {"capabilities",
       {{"alwaysMatch", {{"webkitgtk:browserOptions", {{"binary", binary}, {"args", args}}}}}}}};
  const Json reply = request("POST", "/session", caps);
  session_ = reply.at("sessionId").get<std::string>();
}

void WebDriver::end_session() {
  if (session_.empty())
    return;
  // The id is cleared before the DELETE so that a failed request still leaves no session, and the
  // destructor's later call returns early.
  const std::string id = session_;
  session_.clear();
  request("DELETE", "/session/" + id, nullptr);
}

Json WebDriver::execute_async(const std::string& script, const Json& args) {
  return request("POST", "/session/" + session_ + "/execute/async",
                 {{"script", script}, {"args", args}});
}

Json WebDriver::execute(const std::string& script, const Json& args) {
  return request("POST", "/session/" + session_ + "/execute/sync",
                 {{"script", script}, {"args", args}});
}

std::string WebDriver::screenshot_png() {
  return base64_decode(request("GET", "/session/" + session_ + "/screenshot", nullptr));
}

Json WebDriver::request(const char* method, const std::string& path, const Json& body) {
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  std::string response;
  const std::string url = base_ + path;
  // For non-GET verbs even an empty payload is posted; payload must outlive curl_easy_perform
  // because libcurl keeps only the pointer.
  const std::string payload = body.is_null() ? "" : body.dump();
  curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> header_guard(headers,
                                                                           curl_slist_free_all);
  curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl.get(), CURLOPT_CUSTOMREQUEST, method);
  curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, 60L);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &response);
  if (std::string(method) != "GET") {
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, payload.c_str());
  }
  const CURLcode rc = curl_easy_perform(curl.get());
  if (rc != CURLE_OK)
    throw std::runtime_error(std::string("webdriver: ") + curl_easy_strerror(rc));
  // Parsing without exceptions yields a discarded value on malformed text; W3C replies wrap
  // results in value, and failures put an object with error and message there.
  const Json reply = Json::parse(response, nullptr, false);
  if (reply.is_discarded() || !reply.contains("value")) {
    throw std::runtime_error("webdriver: bad reply to " + path + ": " + response);
  }
  const Json& value = reply["value"];
  if (value.is_object() && value.contains("error")) {
    throw std::runtime_error("webdriver: " + value["error"].get<std::string>() + ": " +
                             value.value("message", ""));
  }
  return value;
}

// The script receives [cmd, args, done], done being the callback the driver appends; a rejected
// invoke comes back as {err: ...} rather than as an exception.
Json WebDriver::invoke_command(const std::string& cmd, const Json& args) {
  static constexpr const char* kInvoke = R"js(
    const [cmd, args, done] = arguments;
    window.__QUORIL__.invoke(cmd, args).then((v) => done({ ok: v }), (e) => done({ err: String(e) }));
  )js";
  return execute_async(kInvoke, {cmd, args});
}

// Checks the condition every 100 ms; with a zero limit it returns false without calling it.
bool eventually(const std::function<bool()>& condition, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition())
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

}  // namespace quoril::test
