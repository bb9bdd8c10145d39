#pragma once

namespace quoril {

class App;

// Benchmark data for the contact views, made once per data directory: the user 13900000000
// (压测用户) with 5000 friends filed over eight friend groups and the group "压测大群" of
// 2000 members that he owns. The password is --demo-password, else one generated at first
// seed; the account is printed at every start.
void seed_bench_contacts(App& app);

}  // namespace quoril
