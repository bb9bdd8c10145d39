#pragma once

namespace quoril {

class App;

// Benchmark data for the organization directory, made once per data directory: the user
// 13600000000 (组织压测) in an organization of 20000 members over 500 departments (20 at the
// top, 24 below each). The password is --demo-password, else one generated at first seed; the
// account is printed at every start.
void seed_bench_organize(App& app);

}  // namespace quoril
