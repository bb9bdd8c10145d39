// The updater against a loopback release host, with builds signed by the real minisign CLI.
// Every refusal must leave the executable on disk as it was.
#include "update/updater.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>

#include "http_stub.h"
#include "update/version.h"

namespace quoril {
namespace {

namespace fs = std::filesystem;
using test::HttpStub;
using Json = nlohmann::json;

// Shared by the whole suite; each test works in a subdirectory named after itself.
const fs::path kWork = fs::path(QUORIL_ARTIFACT_DIR) / "updater-test";
constexpr const char* kPlatform = "linux-x86_64";
// The contents of the installed executable before any update; expect_untouched compares against
// it.
constexpr const char* kOld = "old build\n";

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void spit(const fs::path& p, std::string_view bytes) {
  std::ofstream(p, std::ios::binary) << bytes;
}

// Deterministic for a given seed, so each test gets the same build on every run and different
// seeds give different builds.
std::string random_bytes(std::size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::string s(n, '\0');
  for (auto& c : s)
    c = static_cast<char>(gen());
  return s;
}

// Fails the current test, showing the command, when the command exits nonzero.
void shell(const std::string& command) {
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// The secret key's path, and the public key file's text as the updater takes it.
struct KeyPair {
  fs::path secret;
  std::string public_file;
};

// -W makes a key without a password and -f overwrites keys left by an earlier run.
KeyPair make_keys(const std::string& name) {
  const fs::path pub = kWork / (name + ".pub"), sec = kWork / (name + ".sec");
  shell("minisign -G -W -f -p '" + pub.string() + "' -s '" + sec.string() + "' >/dev/null");
  return {sec, slurp(pub)};
}

// Signs `bytes` as the file `name` would be, with `comment` as the trusted comment.
std::string sign(const KeyPair& key, const std::string& name, std::string_view bytes,
                 const std::string& comment) {
  // Each name gets its own file under "signing", so signing one name never overwrites the bytes of
  // another.
  const fs::path file = kWork / "signing" / name;
  fs::create_directories(file.parent_path());
  spit(file, bytes);
  const fs::path sig = fs::path(file).concat(".minisig");
  shell("minisign -S -s '" + key.secret.string() + "' -m '" + file.string() + "' -x '" +
        sig.string() + "' -t '" + comment + "' >/dev/null");
  return slurp(sig);
}

// For example, ("0.2.0", "QuorilIM_0.2.0_linux-x86_64") gives
// "version:0.2.0\tfile:QuorilIM_0.2.0_linux-x86_64". The refusal cases show the updater checks
// both fields against the manifest and the downloaded file.
std::string comment_for(const std::string& version, const std::string& file) {
  return "version:" + version + "\tfile:" + file;
}

// Keys are made once per suite; the app directory and routes are per test. server_ serves whatever
// handlers the test has put into routes_.
class UpdaterTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    fs::remove_all(kWork);
    fs::create_directories(kWork);
    // Held through raw pointers because the static members must outlive every test and are freed
    // in TearDownTestSuite.
    trusted_ = new KeyPair(make_keys("trusted"));
    stranger_ = new KeyPair(make_keys("stranger"));
  }
  static void TearDownTestSuite() {
    delete trusted_;
    delete stranger_;
  }

  void SetUp() override {
    // Named after the current test, so leftovers from one test never show up in another's
    // expect_untouched.
    app_ = kWork / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(app_);
    fs::create_directories(app_);
    spit(app_ / "QuorilIM", kOld);
    // 0755, so the permission check after an install shows the new file keeps the old file's mode.
    fs::permissions(app_ / "QuorilIM", fs::perms(0755));
  }

  // Takes mutex_ because server_'s handler looks routes up under the same lock while tests replace
  // them between cases.
  void route(const std::string& path, std::function<void(int)> f) {
    std::lock_guard lock(mutex_);
    routes_[path] = std::move(f);
  }
  // The bytes are captured by value, so the route keeps serving them after the caller's string is
  // gone.
  void serve_bytes(const std::string& path, std::string bytes) {
    route(path, [bytes](int fd) { HttpStub::reply(fd, 200, bytes); });
  }
  void serve_manifest(const Json& manifest) { serve_bytes("/latest.json", manifest.dump()); }

  Json manifest(const std::string& version, const std::string& file, const std::string& signature,
                std::size_t size) {
    return {{"version", version},
            {"pub_date", "2026-02-01T00:00:00Z"},
            {"notes", "修复一些问题"},
            {"platforms",
             {{kPlatform,
               {{"url", server_.url("/b/" + file)}, {"signature", signature}, {"size", size}}}}}};
  }

  // Always the current version "0.1.0" with app_/QuorilIM as the executable. Pace is the default
  // unless a test passes its own.
  Updater updater(Pace pace = Pace{}) {
    return Updater({server_.url("/latest.json"), kPlatform, trusted_->public_file, "0.1.0",
                    app_ / "QuorilIM", std::move(pace)});
  }

  // Runs a check and, when it offers an update, its download and installation.
  Result<bool> update(const Updater& u, std::vector<DownloadEvent>* events = nullptr) {
    // The result is an error, an empty value (no update), or the update on offer.
    auto checked = u.check(std::chrono::milliseconds(45000));
    if (!checked)
      return checked.error();
    // Treated as a failure here, so a refusal test cannot pass just because nothing was offered.
    if (!checked.value())
      return Error{"no update"};
    auto staged = u.download(*checked.value(), [events](const DownloadEvent& e) {
      if (events)
        events->push_back(e);
    });
    if (!staged)
      return staged.error();
    // The executable is replaced only here, after the download has been staged and has passed its
    // checks.
    return std::move(staged).value().commit();
  }

  // The executable must still hold kOld and be the only entry: no staged file and no .previous may
  // remain.
  void expect_untouched() {
    EXPECT_EQ(slurp(app_ / "QuorilIM"), kOld);
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(app_))
      left.push_back(e.path().filename());
    EXPECT_EQ(left, std::vector<std::string>{"QuorilIM"});
  }

  static KeyPair* trusted_;
  static KeyPair* stranger_;
  fs::path app_;
  std::mutex mutex_;
  std::map<std::string, std::function<void(int)>> routes_;
  // Declared after mutex_ and routes_, so it is built after them and destroyed before them, and
  // its handler never sees them missing.
  HttpStub server_{[this](int fd, const std::string& path) {
    std::function<void(int)> f;
    {
      std::lock_guard lock(mutex_);
      auto it = routes_.find(path);
      if (it != routes_.end())
        f = it->second;
    }
    // Any path with no route gets a 404.
    f ? f(fd) : HttpStub::reply(fd, 404, "not found");
  }};
};

KeyPair* UpdaterTest::trusted_ = nullptr;
KeyPair* UpdaterTest::stranger_ = nullptr;

TEST_F(UpdaterTest, InstallsASignedNewerBuildAndKeepsThePreviousOne) {
  const std::string file = "QuorilIM_0.2.0_linux-x86_64";
  const std::string build = random_bytes(700 * 1024, 1);
  // A 700 KiB build, so the download arrives as more than one piece.
  serve_manifest(manifest("0.2.0", file, sign(*trusted_, file, build, comment_for("0.2.0", file)),
                          build.size()));
  // The release host may move the file within itself.
  route("/b/" + file, [this, file](int fd) {
    // A redirect that stays on the same host is followed, unlike the redirect to another host name
    // in the refusal cases.
    HttpStub::reply(fd, 302, "", "Location: " + server_.url("/files/" + file) + "\r\n");
  });
  serve_bytes("/files/" + file, build);

  std::vector<DownloadEvent> events;
  auto done = update(updater(), &events);
  ASSERT_TRUE(done.ok()) << done.error().message;
  EXPECT_EQ(slurp(app_ / "QuorilIM"), build);
  EXPECT_EQ(slurp(app_ / "QuorilIM.previous"), kOld);
  EXPECT_EQ(fs::status(app_ / "QuorilIM").permissions(), fs::perms(0755));

  // At least Started, one chunk and Finished.
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(events.front().kind, DownloadEvent::Kind::Started);
  EXPECT_EQ(events.front().content_length, build.size());
  EXPECT_EQ(events.back().kind, DownloadEvent::Kind::Finished);
  std::uint64_t sum = 0;
  // Summing over every event, Started and Finished included, matches the size only if those two
  // carry a chunk_length of 0.
  for (const auto& e : events)
    sum += e.chunk_length;
  EXPECT_EQ(sum, build.size());

  // Rolling back puts QuorilIM.previous back in place.
  ASSERT_TRUE(roll_back_executable(app_ / "QuorilIM").ok());
  EXPECT_EQ(slurp(app_ / "QuorilIM"), kOld);
}

TEST_F(UpdaterTest, RefusesEveryBuildThatIsNotTheSignedNewerOne) {
  const std::string file = "QuorilIM_0.2.0_linux-x86_64";
  const std::string build = random_bytes(200 * 1024, 2);
  const std::string good_sig = sign(*trusted_, file, build, comment_for("0.2.0", file));
  const std::string old_file = "QuorilIM_0.0.9_linux-x86_64";
  const std::string old_build = random_bytes(150 * 1024, 3);
  const std::string notes = "release notes\n";
  std::string tampered = build;
  // Flips one bit of byte 1000: the size stays the same, but the signature no longer matches.
  tampered[1000] ^= 0x40;

  // Each case republishes the routes and runs a full update with the same Updater. The refusal is
  // a substring expected in the error message.
  const struct {
    const char* name;
    std::function<void()> publish;
    const char* refusal;
  } cases[] = {
      {"tampered bytes",
       [&] {
         serve_manifest(manifest("0.2.0", file, good_sig, build.size()));
         serve_bytes("/b/" + file, tampered);
       },
       "更新包签名校验失败"},
      {"another key's signature",
       [&] {
         // Validly signed, but with a key other than the one the updater trusts.
         serve_manifest(manifest("0.2.0", file,
                                 sign(*stranger_, file, build, comment_for("0.2.0", file)),
                                 build.size()));
         serve_bytes("/b/" + file, build);
       },
       "更新包不是用受信任的密钥签名的"},
      {"an older signed build announced as new",
       [&] {
         // A real signature whose trusted comment says 0.0.9, served under a manifest that says
         // 0.2.0.
         serve_manifest(
             manifest("0.2.0", old_file,
                      sign(*trusted_, old_file, old_build, comment_for("0.0.9", old_file)),
                      old_build.size()));
         serve_bytes("/b/" + old_file, old_build);
       },
       "签名所属的版本（0.0.9）与清单中的版本（0.2.0）不符"},
      {"the signature of another file",
       [&] {
         // The signature and bytes belong to notes.txt, so the file named in the signature differs
         // from the one downloaded.
         serve_manifest(manifest(
             "0.2.0", file, sign(*trusted_, "notes.txt", notes, comment_for("0.2.0", "notes.txt")),
             notes.size()));
         serve_bytes("/b/" + file, notes);
       },
       "签名所属的文件（notes.txt）与下载的文件（"},
      {"a truncated download",
       [&] {
         serve_manifest(manifest("0.2.0", file, good_sig, build.size()));
         // Half of the build.
         serve_bytes("/b/" + file, build.substr(0, build.size() / 2));
       },
       "下载不完整"},
      {"more bytes than announced",
       [&] {
         serve_manifest(manifest("0.2.0", file, good_sig, build.size()));
         // Five bytes beyond the size the manifest announces.
         serve_bytes("/b/" + file, build + "extra");
       },
       "下载的文件超过允许的大小"},
      {"an endless download",
       [&] {
         serve_manifest(manifest("0.2.0", file, good_sig, build.size()));
         // No Content-Length; 64 KiB blocks go out until a send fails because the client has hung
         // up. The size limit has to stop it.
         route("/b/" + file, [](int fd) {
           HttpStub::send(fd, "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n");
           const std::string block(64 * 1024, 'x');
           while (HttpStub::send(fd, block)) {
           }
         });
       },
       "下载的文件超过允许的大小"},
      {"a redirect to a foreign host",
       [&] {
         serve_manifest(manifest("0.2.0", file, good_sig, build.size()));
         // Same port, but the host name is "localhost"; the expected refusal shows this counts as
         // an untrusted address.
         route("/b/" + file, [&](int fd) {
           HttpStub::reply(
               fd, 302, "",
               "Location: http://localhost:" + std::to_string(server_.port()) + "/b/elsewhere\r\n");
         });
       },
       "拒绝从不受信任的地址下载：http://localhost:"},
      {"a malformed manifest", [&] { serve_bytes("/latest.json", "{\"version\": \"0.2.0\", "); },
       "更新清单格式错误"},
      {"a manifest without signature",
       [&] {
         Json m = manifest("0.2.0", file, good_sig, build.size());
         // Everything else in the manifest is valid; only the signature field is removed.
         m["platforms"][kPlatform].erase("signature");
         serve_manifest(m);
       },
       "更新清单格式错误：linux-x86_64 缺少签名"},
  };
  const Updater u = updater();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.publish();
    auto done = update(u);
    ASSERT_FALSE(done.ok());
    // A substring match, because messages may carry more after the shared part, such as the
    // downloaded file's name in the fourth case.
    EXPECT_NE(done.error().message.find(c.refusal), std::string::npos) << done.error().message;
    expect_untouched();
  }
}

// 64 KiB sent one byte every 2 ms, with a correct Content-Length, so only the pace can stop it.
TEST_F(UpdaterTest, GivesUpOnADownloadThatDripsTooSlowly) {
  const std::string file = "QuorilIM_0.2.0_linux-x86_64";
  const std::string build = random_bytes(64 * 1024, 4);
  serve_manifest(manifest("0.2.0", file, sign(*trusted_, file, build, comment_for("0.2.0", file)),
                          build.size()));
  route("/b/" + file, [&](int fd) {
    HttpStub::send(fd, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(build.size()) +
                           "\r\nConnection: close\r\n\r\n");
    for (char c : build) {
      if (!HttpStub::send(fd, std::string_view(&c, 1)))
        break;
      usleep(2000);
    }
  });
  // Each look at the clock moves it 10 s on: the drip brings a few bytes per look, far below
  // 16 KiB per 30 s, whatever the real speed of this machine.
  auto now = std::make_shared<std::chrono::steady_clock::time_point>();
  Pace pace{16 * 1024, std::chrono::seconds(30),
            [now] { return *now += std::chrono::seconds(10); }};
  // Only the download gets the fake clock; the check runs with the default Pace.
  auto checked = updater().check(std::chrono::milliseconds(45000));
  ASSERT_TRUE(checked.ok() && checked.value());
  auto staged = updater(pace).download(*checked.value(), [](const DownloadEvent&) {});
  ASSERT_FALSE(staged.ok());
  EXPECT_NE(staged.error().message.find("下载停滞"), std::string::npos) << staged.error().message;
  expect_untouched();
}

TEST_F(UpdaterTest, APublishedVersionNotNewerIsNoUpdateAndIsNeverDownloaded) {
  // Equal, an older one with a "v" prefix, and a pre-release of the same version; the
  // version-order test below puts each at or below 0.1.0.
  for (const char* version : {"0.1.0", "v0.0.9", "0.1.0-rc.1"}) {
    const std::string file = std::string("QuorilIM_") + version;
    const std::string build = random_bytes(1024, 5);
    const Json m = manifest(version, file, sign(*trusted_, file, build, comment_for(version, file)),
                            build.size());
    serve_manifest(m);
    serve_bytes("/b/" + file, build);
    auto checked = updater().check(std::chrono::milliseconds(45000));
    ASSERT_TRUE(checked.ok()) << checked.error().message;
    EXPECT_FALSE(checked.value().has_value()) << version;
    // Even handed a correctly signed manifest directly, the download refuses it.
    auto parsed = parse_update_manifest(m.dump(), kPlatform);
    auto staged = updater().download(parsed.value(), [](const DownloadEvent&) {});
    ASSERT_FALSE(staged.ok());
    EXPECT_NE(staged.error().message.find("不比当前版本 0.1.0 新"), std::string::npos);
  }
  // Only the manifest was ever fetched; no request reached a /b/ download path.
  for (const auto& path : server_.requested())
    EXPECT_EQ(path, "/latest.json");
  expect_untouched();
}

TEST_F(UpdaterTest, AnUnwritableLocationFailsBeforeDownloading) {
  const std::string file = "QuorilIM_0.2.0_linux-x86_64";
  const std::string build = random_bytes(1024, 6);
  serve_manifest(manifest("0.2.0", file, sign(*trusted_, file, build, comment_for("0.2.0", file)),
                          build.size()));
  serve_bytes("/b/" + file, build);
  // Root writes through permission bits; a pseudo file system refuses it too.
  const bool root = geteuid() == 0;
  const fs::path exe = root ? fs::path("/sys/kernel/QuorilIM") : app_ / "ro" / "QuorilIM";
  if (!root) {
    fs::create_directories(exe.parent_path());
    spit(exe, kOld);
    // With the directory at 0555 no file can be created in it. It is set back to 0755 below so the
    // next SetUp can delete it.
    fs::permissions(exe.parent_path(), fs::perms(0555));
  }
  const Updater u(
      {server_.url("/latest.json"), kPlatform, trusted_->public_file, "0.1.0", exe, Pace{}});
  auto checked = u.check(std::chrono::milliseconds(45000));
  ASSERT_TRUE(checked.ok() && checked.value());
  auto staged = u.download(*checked.value(), [](const DownloadEvent&) {});
  ASSERT_FALSE(staged.ok());
  // rfind with position 0 is a prefix test: the message must start with this text and the
  // directory's path.
  EXPECT_EQ(staged.error().message.rfind("无法写入程序所在的目录 " + exe.parent_path().string(), 0),
            0u)
      << staged.error().message;
  // Only the manifest was fetched, so the failure came before any download began.
  EXPECT_EQ(server_.requested(), std::vector<std::string>{"/latest.json"});
  if (!root) {
    EXPECT_EQ(slurp(exe), kOld);
    fs::permissions(exe.parent_path(), fs::perms(0755));
  }
}

TEST_F(UpdaterTest, StartUpClearsWhatAnInterruptedDownloadLeft) {
  // Named like a staged download for QuorilIM; notes.txt is there to show that other files are
  // kept.
  spit(app_ / ".QuorilIM.update-Ab12Cd", "half a build");
  spit(app_ / "notes.txt", "kept");
  remove_stale_staged_files(app_ / "QuorilIM");
  EXPECT_FALSE(fs::exists(app_ / ".QuorilIM.update-Ab12Cd"));
  EXPECT_TRUE(fs::exists(app_ / "notes.txt"));
  // Removed so expect_untouched sees only the executable.
  fs::remove(app_ / "notes.txt");
  expect_untouched();
}

// compare_versions returns the order as -1, 0 or 1 in an optional. Parts compare as numbers
// (0.1.10 > 0.1.9), a pre-release sorts below its release, numeric pre-release identifiers compare
// as numbers (rc.2 < rc.10), text sorts above a number, build metadata and a leading "v" are
// ignored.
TEST(UpdateVersions, OrderReleasesAndPreReleases) {
  const struct {
    const char *a, *b;
    int order;
  } cases[] = {
      {"0.2.0", "0.1.0", 1},
      {"v0.1.0", "0.1.0", 0},
      {"0.1.10", "0.1.9", 1},
      {"1.0.0-rc.1", "1.0.0", -1},
      {"1.0.0-rc.2", "1.0.0-rc.10", -1},
      {"1.0.0-alpha", "1.0.0-1", 1},
      {"1.0.0+build.5", "1.0.0", 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(compare_versions(c.a, c.b), c.order) << c.a << " vs " << c.b;
  // Empty, two or four parts, a non-number, an empty pre-release, and a leading zero with a
  // trailing space all give no value.
  for (const char* bad : {"", "1.0", "1.0.0.0", "1.x.0", "1.0.0-", "01.0.0 "})
    EXPECT_FALSE(compare_versions(bad, "1.0.0").has_value()) << bad;
}

}  // namespace
}  // namespace quoril
