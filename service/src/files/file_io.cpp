/*
 * POSIX file helpers that copy byte ranges between files through descriptors, retrying interrupted
 * calls and reporting failures as std::system_error carrying errno and the file name. Fd closes
 * its descriptor when it leaves scope. copy is shared by the append and create-new paths and syncs
 * the destination before returning.
 */
#include "files/file_io.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <vector>

namespace quoril {
namespace fs = std::filesystem;
namespace {

constexpr std::size_t kPiece = 256 * 1024;

[[noreturn]] void fail(const std::string& what, const fs::path& file) {
  throw std::system_error(errno, std::generic_category(), what + " " + file.string());
}

class Fd {
 public:
  // Descriptors are not inherited by child processes, and files created here get mode 0600.
  Fd(const fs::path& file, int flags) : fd_(::open(file.c_str(), flags | O_CLOEXEC, 0600)) {
    if (fd_ < 0) {
      fail("cannot open", file);
    }
  }
  ~Fd() { ::close(fd_); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

void write_all(int fd, const char* data, std::size_t size, const fs::path& file) {
  while (size > 0) {
    auto n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    // Partial writes continue from where they stopped, and only EINTR is retried.
    if (n <= 0) {
      fail("cannot write", file);
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

void copy(const fs::path& from, std::uint64_t offset, std::uint64_t length, int to_fd,
          const fs::path& to) {
  Fd in(from, O_RDONLY);
  std::vector<char> buffer(kPiece);
  while (length > 0) {
    auto want = static_cast<std::size_t>(std::min<std::uint64_t>(length, buffer.size()));
    // pread leaves the descriptor's offset alone. The source is read in 256 KiB pieces, so a 2 MiB
    // chunk takes eight reads.
    auto n = ::pread(in.get(), buffer.data(), want, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n < 0) {
      fail("cannot read", from);
    }
    // Unlike read_range, copy treats a source shorter than offset + length as an error.
    if (n == 0) {
      errno = EIO;
      fail("unexpected end of", from);
    }
    write_all(to_fd, buffer.data(), static_cast<std::size_t>(n), to);
    offset += static_cast<std::uint64_t>(n);
    length -= static_cast<std::uint64_t>(n);
  }
  if (::fsync(to_fd) != 0) {
    fail("cannot sync", to);
  }
}

}  // namespace

std::string read_range(const fs::path& file, std::uint64_t offset, std::uint64_t length) {
  Fd in(file, O_RDONLY);
  std::string bytes(static_cast<std::size_t>(length), '\0');
  std::size_t got = 0;
  while (got < bytes.size()) {
    auto n =
        ::pread(in.get(), bytes.data() + got, bytes.size() - got, static_cast<off_t>(offset + got));
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n < 0) {
      fail("cannot read", file);
    }
    // At end of file the result is simply shorter than length.
    if (n == 0) {
      break;
    }
    got += static_cast<std::size_t>(n);
  }
  bytes.resize(got);
  return bytes;
}

void append_range(const fs::path& from, std::uint64_t offset, std::uint64_t length,
                  const fs::path& to, std::uint64_t keep_size) {
  Fd out(to, O_WRONLY | O_CREAT);
  // Cutting the file to keep_size first lets a retried append overwrite whatever a failed one left
  // past that point.
  if (::ftruncate(out.get(), static_cast<off_t>(keep_size)) != 0 ||
      ::lseek(out.get(), 0, SEEK_END) < 0) {
    fail("cannot prepare", to);
  }
  copy(from, offset, length, out.get(), to);
}

void copy_range_new(const fs::path& from, std::uint64_t offset, std::uint64_t length,
                    const fs::path& to) {
  // O_EXCL makes this fail if the destination already exists.
  Fd out(to, O_WRONLY | O_CREAT | O_EXCL);
  copy(from, offset, length, out.get(), to);
}

void write_file(const fs::path& to, std::string_view bytes) {
  // The bytes are written to a sibling file and renamed only after fsync, so the target name only
  // ever shows a whole file.
  auto temporary = to;
  temporary += ".partial";
  {
    Fd out(temporary, O_WRONLY | O_CREAT | O_TRUNC);
    write_all(out.get(), bytes.data(), bytes.size(), temporary);
    if (::fsync(out.get()) != 0) {
      fail("cannot sync", temporary);
    }
  }
  fs::rename(temporary, to);
}

}  // namespace quoril
