#pragma once

#include <mutex>
#include <string>

namespace quoril {

// The service's log: one line on stdout per call, whole lines even from many threads.
// Never pass secrets here.
class Logger {
 public:
  void operator()(const std::string& line);

 private:
  std::mutex mutex_;
};

}  // namespace quoril
