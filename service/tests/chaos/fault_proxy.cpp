#include "fault_proxy.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <list>
#include <stdexcept>
#include <string>
#include <vector>

namespace quoril::test {
namespace {

using Clock = std::chrono::steady_clock;

sockaddr_in loopback(std::uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

void set_nonblocking(int fd) {
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

struct Chunk {
  Clock::time_point due;
  std::string bytes;
};

// One direction of a connection: what was read from `from` and waits to be written to `to`.
struct Flow {
  std::deque<Chunk> queue;
  bool ended = false;  // `from` has no more to say
  bool shut = false;   // ... and that was passed on
  Clock::time_point last{};
};

struct Link {
  int client = -1;
  int upstream = -1;  // -1 while the connection waits for the link to come back
  Flow up;            // client → service
  Flow down;          // service → client
  bool broken = false;

  ~Link() {
    if (client >= 0)
      ::close(client);
    if (upstream >= 0)
      ::close(upstream);
  }
  bool finished() const { return broken || (up.shut && down.shut); }
};

// Reads what `from` has into `flow`, each chunk due after a delay that keeps the flow's order.
void pull(int from, Flow& flow, Clock::time_point due, bool& broken) {
  char buffer[16384];
  auto n = ::recv(from, buffer, sizeof buffer, 0);
  if (n > 0) {
    due = std::max(due, flow.last);
    flow.last = due;
    flow.queue.push_back({due, std::string(buffer, static_cast<std::size_t>(n))});
  } else if (n == 0) {
    flow.ended = true;
  } else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
    broken = true;
  }
}

// Writes the flow's due chunks to `to`; passes an end on once everything before it went out.
void push(int to, Flow& flow, Clock::time_point now, bool& broken) {
  while (!flow.queue.empty() && flow.queue.front().due <= now) {
    auto& bytes = flow.queue.front().bytes;
    auto n = ::send(to, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0) {
      if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
        broken = true;
      return;
    }
    bytes.erase(0, static_cast<std::size_t>(n));
    if (!bytes.empty())
      return;
    flow.queue.pop_front();
  }
  if (flow.ended && !flow.shut && flow.queue.empty()) {
    ::shutdown(to, SHUT_WR);
    flow.shut = true;
  }
}

}  // namespace

FaultProxy::FaultProxy(std::uint16_t upstream) : upstream_(upstream) {
  listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  auto address = loopback(0);
  socklen_t length = sizeof address;
  if (listen_fd_ < 0 || ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      ::listen(listen_fd_, 128) != 0 ||
      ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
      ::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) {
    throw std::runtime_error("fault proxy: cannot listen on loopback");
  }
  set_nonblocking(listen_fd_);
  port_ = ntohs(address.sin_port);
  loop_ = std::thread([this] { run(); });
}

FaultProxy::~FaultProxy() {
  stopping_ = true;
  char byte = 0;
  [[maybe_unused]] auto written = ::write(wake_[1], &byte, 1);
  loop_.join();
  ::close(listen_fd_);
  ::close(wake_[0]);
  ::close(wake_[1]);
}

void FaultProxy::set_delay(std::chrono::milliseconds low, std::chrono::milliseconds high) {
  std::lock_guard lock(delay_mutex_);
  delay_low_ = low;
  delay_high_ = std::max(low, high);
}

void FaultProxy::run() {
  std::list<Link> links;
  std::mt19937 random(port_);
  auto delay = [&] {
    std::lock_guard lock(delay_mutex_);
    std::uniform_int_distribution<long> pick(delay_low_.count(), delay_high_.count());
    return std::chrono::milliseconds(pick(random));
  };
  while (!stopping_) {
    bool dead = cut_;
    auto now = Clock::now();
    if (!dead) {
      for (auto& link : links) {
        if (link.upstream < 0 && !link.broken) {
          link.upstream = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
          auto address = loopback(upstream_);
          // A refused connection (the service is down) is passed on as a closed one.
          if (::connect(link.upstream, reinterpret_cast<sockaddr*>(&address), sizeof address)) {
            link.broken = true;
          } else {
            set_nonblocking(link.upstream);
          }
        }
      }
    }
    links.remove_if([](const Link& link) { return link.finished(); });

    std::vector<pollfd> fds{{wake_[0], POLLIN, 0}, {listen_fd_, POLLIN, 0}};
    bool waiting = false;  // a delayed chunk falls due soon
    if (!dead) {
      for (auto& link : links) {
        auto watch = [&](int fd, Flow& in, Flow& out) {
          short events = in.ended ? 0 : POLLIN;
          if (!out.queue.empty()) {
            if (out.queue.front().due <= now)
              events |= POLLOUT;
            else
              waiting = true;
          }
          fds.push_back({fd, events, 0});
        };
        watch(link.client, link.up, link.down);
        watch(link.upstream, link.down, link.up);
      }
    }
    ::poll(fds.data(), fds.size(), waiting || dead ? 5 : 100);
    if (fds[1].revents & POLLIN) {
      int client;
      while ((client = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC)) >= 0) {
        set_nonblocking(client);
        links.emplace_back().client = client;
      }
    }
    if (fds[0].revents & POLLIN) {
      char drain[64];
      while (::read(wake_[0], drain, sizeof drain) > 0) {
      }
    }
    if (cut_) {
      continue;  // the state read before polling may be stale: a cut forwards nothing
    }
    now = Clock::now();
    for (auto& link : links) {
      if (link.upstream < 0 || link.broken)
        continue;
      if (!link.up.ended)
        pull(link.client, link.up, now + delay(), link.broken);
      if (!link.down.ended)
        pull(link.upstream, link.down, now + delay(), link.broken);
      push(link.upstream, link.up, now, link.broken);
      push(link.client, link.down, now, link.broken);
    }
  }
}

}  // namespace quoril::test
