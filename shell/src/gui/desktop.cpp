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

PosixProcess::PosixProcess(int argc, char** argv) : argv_(argv, argv + argc) {
  GCharPtr exe(g_file_read_link("/proc/self/exe", nullptr));
  executable_ = exe ? exe.get() : (argc > 0 ? argv[0] : "");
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
  // so the new image can claim it. The file by name, not /proc/self/exe: after an update that
  // link still leads to the replaced build.
  execv(executable_.c_str(), args.data());
  const std::string why = std::strerror(errno);
  if (fallback_)
    fallback_();
  return Error{"restart failed: " + why};
}

}  // namespace quoril
