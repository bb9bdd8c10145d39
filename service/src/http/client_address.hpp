#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quoril {

// 16 bytes; an IPv4 address is held IPv4-mapped (::ffff:a.b.c.d), so one comparison serves
// both families and a dual-stack socket's mapped peer matches an IPv4 network.
using IpBytes = std::array<unsigned char, 16>;

struct IpNetwork {
  IpBytes bytes{};
  int prefix = 128;  // over the 16 bytes: an IPv4 /8 is held as /104

  bool contains(const IpBytes& address) const;
};

// "10.0.0.0/8", "2001:db8::/32", or one address ("192.0.2.7", "::1"). Nothing when malformed
// or when bits beyond the prefix are set: "10.0.0.1/8" is more likely a typo than meant.
std::optional<IpNetwork> parse_ip_network(std::string_view text);

// 127.0.0.0/8, ::1 (also IPv4-mapped) and "localhost": addresses only this machine can reach.
bool is_loopback_host(const std::string& host);

// The address a client's requests count against (throttles, code limits).
// `peer` is the TCP peer. Only when it is one of `trusted_proxies` is `forwarded_for` (the
// X-Forwarded-For values, in order) read: from the right, each trusted proxy appended the
// address it took the request from, so the client is the right-most entry that is not a
// trusted proxy. Entries further left came from the client itself and are never believed.
// An unreadable entry ends the walk at the proxy that passed it on. The result is in canonical
// form (IPv4-mapped addresses as plain IPv4), so one client has one key.
std::string client_address(std::string_view peer, std::string_view forwarded_for,
                           const std::vector<IpNetwork>& trusted_proxies);

}  // namespace quoril
