#pragma once

namespace quoril {

class App;

// Creates the demo organization once (users who are all friends of each other) and prints
// the accounts. A given --demo-password is applied to the demo accounts on every start.
void seed_demo(App& app);

}  // namespace quoril
