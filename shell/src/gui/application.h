#pragma once

namespace quoril {

// Starts the shell and runs it to the end; returns the process exit status.
int run(int argc, char** argv);

}  // namespace quoril
