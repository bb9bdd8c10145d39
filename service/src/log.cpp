/*
 * Holds the lock through the write and flush, so lines never interleave.
 */
#include "log.hpp"

#include <iostream>

namespace quoril {

void Logger::operator()(const std::string& line) {
  std::lock_guard lock(mutex_);
  std::cout << line << std::endl;
}

}  // namespace quoril
