#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace quoril {

class App;

// What the benchmark seeds share: a run of numbered test users made in bulk, and the account a
// benchmark signs in with, made once per data directory and printed at every start.

// `format` (printf style, one int) filled with n: "139%08d" and 7 make "13900000007".
std::string numbered(const char* format, int n);

// The users 0 … count-1, each the mobile and nickname `who(i)` gives, all with one password
// hash. Returns {i, user id} of each one made (a mobile already taken makes none).
std::vector<std::pair<int, std::int64_t>> create_users(
    App& app, int count, const std::function<std::pair<std::string, std::string>(int)>& who,
    const std::string& hash, std::int64_t now);

struct BenchAccount {
  const char* seeded_key;  // the meta key that marks the data as made
  const char* mobile;
  const char* nickname;
  const char* what;  // the log line's name of the benchmark and, in brackets, its data
  const char* data;
};

// Runs `seed(hash, now)` once per data directory, with the hash of --demo-password or of a
// password generated then and printed. On later starts --demo-password, when given, becomes the
// account's password again. Logs the account either way.
void seed_bench_once(App& app, const BenchAccount& account,
                     const std::function<void(const std::string& hash, std::int64_t now)>& seed);

}  // namespace quoril
