// A real update of the real shell under Xvfb: the running build checks a loopback release host,
// downloads a newer build of itself signed with the minisign CLI, installs it over its own
// executable and restarts into it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sodium.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <thread>

#include "http_stub.h"
#include "webdriver.h"

namespace quoril::test {
namespace {

namespace fs = std::filesystem;

// A separate work directory, so this test's app copy, keys and pid file are cleared by its own
// remove_all.
const fs::path kWork = fs::path(QUORIL_ARTIFACT_DIR) / "update-e2e";
// Chosen higher than the running build's version so the check offers it as an update.
constexpr const char* kNextVersion = "99.0.0";

// Reads the whole file as bytes; a missing file gives an empty string.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs the command through the shell and collects its stdout. Trailing newlines are stripped so
// that output like "99.0.0\n" compares equal to "99.0.0". If popen fails the result is empty.
std::string output_of(const std::string& command) {
  std::unique_ptr<FILE, decltype(&pclose)> pipe(popen(command.c_str(), "r"), pclose);
  std::string out;
  char buf[256];
  while (pipe && fgets(buf, sizeof buf, pipe.get()) != nullptr)
    out += buf;
  while (!out.empty() && out.back() == '\n')
    out.pop_back();
  return out;
}

// Polls every 100 ms for up to 30 s and returns true on the first success.
bool eventually(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition())
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

// sodium_base64_ENCODED_LEN counts a terminating NUL, which the resize removes. For example, 3
// input bytes need 4 characters plus 1, so the buffer is 5 and the result is 4.
std::string base64(const std::string& bytes) {
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);
  return out;
}

// Run asynchronously: arguments[0] is the driver's completion callback. The script records every
// updater-progress event, checks, downloads and installs, then reports a summary. A rejection is
// reported as { error } rather than lost.
constexpr const char* kUpdate = R"js(
  const done = arguments[0];
  const q = window.__QUORIL__;
  (async () => {
    const events = [];
    const unlisten = await q.listen('updater-progress', (e) => events.push(e.payload));
    const update = await q.invoke('plugin:updater|check', { timeout: 45000 });
    if (!update) return { none: true };
    await q.invoke('plugin:updater|download_and_install', { rid: update.rid });
    unlisten();
    const progress = events.filter((e) => e.event === 'Progress');
    return {
      version: update.version,
      current: update.currentVersion,
      first: events[0].event,
      last: events[events.length - 1].event,
      announced: events[0].data.contentLength,
      received: progress.reduce((sum, e) => sum + e.data.chunkLength, 0),
    };
  })().then(done, (e) => done({ error: String(e) }));
)js";

TEST(ShellUpdate, InstallsANewerSignedBuildAndRestartsIntoIt) {
  fs::remove_all(kWork);
  fs::create_directories(kWork / "app");
  setenv("XDG_DATA_HOME", (kWork / "data").c_str(), 1);
  setenv("XDG_CACHE_HOME", (kWork / "cache").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (kWork / "config").c_str(), 1);
  setenv("NO_AT_BRIDGE", "1", 1);

  // The installed build A, and the newer build B published with a signature.
  const fs::path exe = kWork / "app" / "QuorilIM";
  // A copy in a writable directory, so the install can replace it and leave a .previous beside it.
  fs::copy_file(QUORIL_SHELL_BIN, exe);
  const std::string file = std::string("QuorilIM_") + kNextVersion + "_linux-x86_64";
  fs::copy_file(QUORIL_NEXT_BIN, kWork / file);
  const std::string build = slurp(kWork / file);
  // Makes a key pair without a password (-W) and signs with a trusted comment of the form
  // "version:99.0.0\tfile:<name>", which ties the signature to this version and file name.
  ASSERT_EQ(std::system(("cd '" + kWork.string() +
                         "' && minisign -G -W -p key.pub -s key.sec >/dev/null && minisign -S "
                         "-s key.sec -m " +
                         file + " -t 'version:" + kNextVersion + "\tfile:" + file + "' >/dev/null")
                            .c_str()),
            0);
  const std::string signature = slurp(kWork / (file + ".minisig"));

  std::unique_ptr<HttpStub> host;
  // host is declared before it is assigned because the handler refers to it for the download URL.
  // It reads host only when a request arrives, which is after the assignment.
  host = std::make_unique<HttpStub>([&](int fd, const std::string& path) {
    // This is the endpoint template below with target and arch filled in as linux and x86_64. The
    // signature is the .minisig file's text in base64.
    if (path == "/downloads/linux-x86_64/latest.json") {
      const nlohmann::json manifest{{"version", kNextVersion},
                                    {"pub_date", "2026-03-01T00:00:00Z"},
                                    {"notes", "新版本"},
                                    {"platforms",
                                     {{"linux-x86_64",
                                       {{"url", host->url("/downloads/linux-x86_64/" + file)},
                                        {"signature", base64(signature)},
                                        {"size", build.size()}}}}}};
      HttpStub::reply(fd, 200, manifest.dump());
    } else if (path == "/downloads/linux-x86_64/" + file) {
      HttpStub::reply(fd, 200, build);
    } else {
      HttpStub::reply(fd, 404, "");
    }
  });

  setenv("QUORIL_E2E_BIN", exe.c_str(), 1);
  setenv("QUORIL_E2E_PID", (kWork / "pid").c_str(), 1);
  WebDriver driver;
  // The shell writes its own pid and then execs the app, so the pid file names the app's process.
  // "sh" becomes $0 and the remaining arguments pass through "$@".
  driver.start_session(
      "/bin/sh", {"-c", R"(echo $$ > "$QUORIL_E2E_PID"; exec "$QUORIL_E2E_BIN" "$@")", "sh",
                  "--updater-endpoint", host->url("/downloads/{{target}}-{{arch}}/latest.json"),
                  "--updater-pubkey", base64(slurp(kWork / "key.pub")), "--automation"});
  const pid_t pid = std::stoi(slurp(kWork / "pid"));

  const nlohmann::json result = driver.execute_async(kUpdate);
  // Started must come first and Finished last. The announced length and the sum of all Progress
  // chunks must both equal the build's size.
  EXPECT_EQ(result, nlohmann::json({{"version", kNextVersion},
                                    {"current", QUORIL_VERSION},
                                    {"first", "Started"},
                                    {"last", "Finished"},
                                    {"announced", build.size()},
                                    {"received", build.size()}}));
  EXPECT_EQ(slurp(exe), build);
  EXPECT_EQ(output_of("'" + exe.string() + "' --version"), kNextVersion);
  // The replaced build survives beside the new one as QuorilIM.previous.
  EXPECT_EQ(output_of("'" + exe.string() + ".previous' --version"), QUORIL_VERSION);

  try {
    driver.execute("window.__QUORIL__.invoke('plugin:process|restart'); return true;");
  } catch (const std::exception&) {
    // The page may go before the driver hears back.
  }
  // The same process now runs the installed file, not the replaced one.
  const fs::path proc_exe = "/proc/" + std::to_string(pid) + "/exe";
  std::string running;
  // On Linux, /proc/<pid>/exe of a process whose file was replaced reads as the path with "
  // (deleted)" appended. The link equals the plain path only once the same pid has re-executed the
  // installed file.
  EXPECT_TRUE(eventually([&] {
    std::error_code ec;
    running = fs::read_symlink(proc_exe, ec).string();
    return running == exe.string();
  })) << running;
  // The one-second wait lets a build that starts and then exits be caught by the kill(pid, 0)
  // liveness check.
  std::this_thread::sleep_for(std::chrono::seconds(1));
  EXPECT_EQ(kill(pid, 0), 0) << "the new build did not stay up";
  // Ends the restarted app so it does not outlive the test.
  kill(pid, SIGTERM);
}

}  // namespace
}  // namespace quoril::test
