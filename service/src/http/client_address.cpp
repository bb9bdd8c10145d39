/*
 * Finds which IP address a request comes from, parses the networks of trusted proxies, and
 * recognises loopback hosts. parse_ip turns every address into 16 IpBytes, mapping IPv4 into
 * ::ffff:0:0/96, so networks of both families compare the same way. client_address walks
 * X-Forwarded-For from the right only while each hop is trusted, and text_of turns the chosen
 * bytes back into canonical text.
 */
#include "http/client_address.hpp"

#include <arpa/inet.h>

#include <algorithm>
#include <charconv>
#include <cstring>

namespace quoril {
namespace {

constexpr int kMappedPrefix = 96;  // ::ffff:0:0/96 holds the IPv4 addresses

std::string_view trimmed(std::string_view text) {
  auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) {
    return {};
  }
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool is_mapped_v4(const IpBytes& ip) {
  return std::all_of(ip.begin(), ip.begin() + 10, [](unsigned char b) { return b == 0; }) &&
         ip[10] == 0xff && ip[11] == 0xff;
}

std::optional<IpBytes> parse_ip(std::string_view text, bool* v4 = nullptr) {
  // Text too long for any address is refused before the copy that inet_pton needs for its NUL
  // terminator.
  if (text.empty() || text.size() >= INET6_ADDRSTRLEN) {
    return std::nullopt;
  }
  std::string copy(text);
  IpBytes out{};
  in_addr four{};
  if (inet_pton(AF_INET, copy.c_str(), &four) == 1) {
    out[10] = out[11] = 0xff;
    std::memcpy(&out[12], &four, sizeof four);
    if (v4) {
      *v4 = true;
    }
    return out;
  }
  in6_addr six{};
  if (inet_pton(AF_INET6, copy.c_str(), &six) == 1) {
    std::memcpy(out.data(), &six, sizeof six);
    if (v4) {
      *v4 = false;
    }
    return out;
  }
  return std::nullopt;
}

bool is_port(std::string_view text) {
  int port = 0;
  // The end check refuses trailing text such as "80x", and the range check refuses "-1", which
  // from_chars accepts.
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
  return !text.empty() && error == std::errc() && end == text.data() + text.size() && port >= 0 &&
         port <= 65535;
}

// One X-Forwarded-For entry: an address, and as some proxies write it, "[v6]:port" or
// "v4:port".
std::optional<IpBytes> parse_entry(std::string_view entry) {
  entry = trimmed(entry);
  if (entry.starts_with('[')) {
    auto close = entry.find(']');
    if (close == std::string_view::npos) {
      return std::nullopt;
    }
    auto rest = entry.substr(close + 1);
    if (!rest.empty() && !(rest.front() == ':' && is_port(rest.substr(1)))) {
      return std::nullopt;
    }
    return parse_ip(entry.substr(1, close - 1));
  }
  auto colon = entry.find(':');
  // Exactly one colon means "v4:port"; a bare IPv6 address has several colons and falls through to
  // parse_ip.
  if (colon != std::string_view::npos && entry.find(':', colon + 1) == std::string_view::npos) {
    bool v4 = false;
    auto ip = parse_ip(entry.substr(0, colon), &v4);
    return ip && v4 && is_port(entry.substr(colon + 1)) ? ip : std::nullopt;
  }
  return parse_ip(entry);
}

std::string text_of(const IpBytes& ip) {
  char text[INET6_ADDRSTRLEN] = {};
  if (is_mapped_v4(ip)) {
    inet_ntop(AF_INET, &ip[12], text, sizeof text);
  } else {
    inet_ntop(AF_INET6, ip.data(), text, sizeof text);
  }
  return text;
}

bool trusted(const IpBytes& ip, const std::vector<IpNetwork>& networks) {
  return std::any_of(networks.begin(), networks.end(),
                     [&](const IpNetwork& network) { return network.contains(ip); });
}

}  // namespace

bool IpNetwork::contains(const IpBytes& address) const {
  // E.g. prefix 104 (an IPv4 /8) compares 13 whole bytes and leaves no remainder. Prefix 108 also
  // masks byte 13 with 0xF0. Prefix 128 returns before reading past the array.
  int whole = prefix / 8;
  if (!std::equal(bytes.begin(), bytes.begin() + whole, address.begin())) {
    return false;
  }
  int rest = prefix % 8;
  if (rest == 0) {
    return true;
  }
  auto mask = static_cast<unsigned char>(0xff << (8 - rest));
  return (bytes[whole] & mask) == (address[whole] & mask);
}

std::optional<IpNetwork> parse_ip_network(std::string_view text) {
  auto slash = text.find('/');
  bool v4 = false;
  auto ip = parse_ip(text.substr(0, slash), &v4);
  if (!ip) {
    return std::nullopt;
  }
  IpNetwork network{*ip, 128};
  if (slash != std::string_view::npos) {
    auto digits = text.substr(slash + 1);
    int prefix = -1;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), prefix);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() ||
        prefix < 0 || prefix > (v4 ? 32 : 128)) {
      return std::nullopt;
    }
    // An IPv4 prefix is shifted past the 96 mapped bits: /8 becomes /104, and /32 becomes /128.
    network.prefix = v4 ? kMappedPrefix + prefix : prefix;
  }
  // The network itself must have no bits beyond its prefix.
  IpBytes masked{};
  for (int bit = 0; bit < network.prefix; ++bit) {
    masked[bit / 8] |= static_cast<unsigned char>(network.bytes[bit / 8] & (0x80 >> (bit % 8)));
  }
  return masked == network.bytes ? std::optional(network) : std::nullopt;
}

std::string client_address(std::string_view peer, std::string_view forwarded_for,
                           const std::vector<IpNetwork>& trusted_proxies) {
  auto peer_ip = parse_ip(peer);
  if (!peer_ip) {
    return std::string(peer);  // a scoped link-local peer, say: no proxy vouches for anything
  }
  auto client = *peer_ip;
  if (!trusted(client, trusted_proxies)) {
    return text_of(client);
  }
  auto rest = forwarded_for;
  while (!rest.empty()) {
    auto comma = rest.rfind(',');
    auto entry = comma == std::string_view::npos ? rest : rest.substr(comma + 1);
    rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(0, comma);
    auto ip = parse_entry(entry);
    if (!ip) {
      break;
    }
    client = *ip;
    if (!trusted(client, trusted_proxies)) {
      break;
    }
  }
  return text_of(client);
}

bool is_loopback_host(const std::string& host) {
  if (host == "localhost") {
    return true;
  }
  in_addr v4{};
  if (::inet_pton(AF_INET, host.c_str(), &v4) == 1) {
    return (ntohl(v4.s_addr) >> 24) == 127;
  }
  in6_addr v6{};
  if (::inet_pton(AF_INET6, host.c_str(), &v6) == 1) {
    // ::ffff:127.x.y.z also counts, because byte 12 holds the first IPv4 octet.
    if (IN6_IS_ADDR_V4MAPPED(&v6)) {
      return v6.s6_addr[12] == 127;
    }
    return IN6_IS_ADDR_LOOPBACK(&v6);
  }
  return false;
}

}  // namespace quoril
