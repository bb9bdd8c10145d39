#include "desktop.h"

#include <gio/gio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gobject_ptr.h"

namespace quoril {

Result<bool> GioDesktop::open_uri(std::string_view uri) {
  GError* raw = nullptr;
  const std::string u(uri);
  if (!g_app_info_launch_default_for_uri(u.c_str(), nullptr, &raw)) {
    GErrorPtr err(raw);
    return Error{std::string("cannot open ") + u + ": " + (err ? err->message : "unknown error")};
  }
  return true;
}

void PosixProcess::exit(int status) {
  // Ending at once is the contract: nothing pending is awaited. WebKit's helper processes
  // notice the closed connection and end themselves.
  std::fflush(nullptr);
  std::_Exit(status);
}

Error PosixProcess::restart() {
  std::fflush(nullptr);
  std::vector<char*> args = argv_;
  args.push_back(nullptr);
  // exec keeps the process id and drops our single-instance name with the old connection,
  // so the new image can claim it.
  execv("/proc/self/exe", args.data());
  return Error{std::string("restart failed: ") + std::strerror(errno)};
}

}  // namespace quoril
