/*
 * Tests parse_ip_network and client_address, which picks the client's address from the peer
 * address and a forwarded-for list. The list is believed only when the peer lies in a trusted
 * network. Entries are then read from the right, trusted ones are skipped, and the first untrusted
 * one is the client. Results come back in canonical form, with IPv4-mapped IPv6 written as IPv4.
 */
#include "http/client_address.hpp"

#include <gtest/gtest.h>

namespace quoril {
namespace {

// Builds the trusted list, failing the test for any text that does not parse while keeping the
// rest.
std::vector<IpNetwork> networks(std::initializer_list<const char*> texts) {
  std::vector<IpNetwork> out;
  for (const char* text : texts) {
    auto network = parse_ip_network(text);
    EXPECT_TRUE(network) << text;
    if (network) {
      out.push_back(*network);
    }
  }
  return out;
}

TEST(ClientAddress, ParsesNetworksAndRefusesMalformedOnes) {
  auto proxies = networks({"10.0.0.0/8", "192.0.2.7", "fd00::/8", "::1", "172.16.0.0/12"});
  EXPECT_EQ(client_address("10.200.3.4", "", proxies), "10.200.3.4");
  // Refused inputs include an empty string, a missing or out-of-range prefix, host bits set under
  // the prefix, a short address, trailing text, a name and a surrounding space.
  for (const char* bad : {"", "10.0.0.0/", "10.0.0.0/33", "10.0.0.1/8", "fd00::/129", "fd00::1/8",
                          "10.0.0/8", "10.0.0.0/8x", "10.0.0.0/-1", "example.org", "1.2.3.4 ",
                          "::ffff:10.0.0.0/96x", "10.0.0.0/08/8"}) {
    EXPECT_FALSE(parse_ip_network(bad)) << bad;
  }
  // A zero-length prefix is accepted for both families.
  EXPECT_TRUE(parse_ip_network("0.0.0.0/0"));
  EXPECT_TRUE(parse_ip_network("::/0"));
}

TEST(ClientAddress, TakesTheRightMostUntrustedEntryOnlyFromTrustedProxies) {
  auto proxies = networks({"10.0.0.0/8", "fd00::/8", "192.0.2.7"});
  struct Case {
    const char* peer;
    const char* forwarded_for;
    const char* client;
    const char* why;
  };
  for (const auto& c : std::initializer_list<Case>{
           {"203.0.113.5", "", "203.0.113.5", "no proxy"},
           {"203.0.113.5", "198.51.100.1", "203.0.113.5", "the header from a stranger is ignored"},
           {"10.1.1.1", "", "10.1.1.1", "a proxy's own request"},
           {"10.1.1.1", "198.51.100.1", "198.51.100.1", "one proxy"},
           {"10.1.1.1", "198.51.100.1, 10.2.2.2", "198.51.100.1", "two proxies"},
           {"10.1.1.1", "1.1.1.1, 2.2.2.2, 198.51.100.1", "198.51.100.1",
            "spoofed entries left of the client"},
           {"10.1.1.1", "10.9.9.9, 1.1.1.1, 198.51.100.1, 10.2.2.2", "198.51.100.1",
            "a trusted-looking entry further left does not help"},
           {"10.1.1.1", "10.3.3.3, 10.2.2.2", "10.3.3.3", "only proxies: the farthest one"},
           {"10.1.1.1", "198.51.100.1,10.2.2.2", "198.51.100.1", "no spaces"},
           {"10.1.1.1", "  198.51.100.1 ,\t10.2.2.2  ", "198.51.100.1", "odd spacing"},
           {"10.1.1.1", "garbage", "10.1.1.1", "garbage: the proxy that passed it on"},
           {"10.1.1.1", "198.51.100.1, garbage, 10.2.2.2", "10.2.2.2",
            "nothing left of garbage is believed"},
           {"10.1.1.1", "198.51.100.1, ", "10.1.1.1", "an empty entry is garbage"},
           {"10.1.1.1", "198.51.100.1:5123", "198.51.100.1", "IPv4 with a port"},
           {"10.1.1.1", "198.51.100.1:99999", "10.1.1.1", "a port out of range"},
           {"10.1.1.1", "2001:db8::1", "2001:db8::1", "IPv6 client"},
           {"10.1.1.1", "[2001:db8::1]:443", "2001:db8::1", "bracketed IPv6 with a port"},
           {"10.1.1.1", "2001:DB8:0::1", "2001:db8::1", "written canonically"},
           {"fd00::5", "198.51.100.1, fd12::1", "198.51.100.1", "IPv6 proxies"},
           {"::ffff:10.1.1.1", "198.51.100.1", "198.51.100.1", "a mapped peer is an IPv4 proxy"},
           {"::ffff:203.0.113.5", "198.51.100.1", "203.0.113.5",
            "a mapped stranger, written as IPv4"},
           {"10.1.1.1", "::ffff:198.51.100.1", "198.51.100.1", "a mapped client"},
           {"10.1.1.1", "::ffff:10.2.2.2, 10.3.3.3", "10.2.2.2", "a mapped proxy in the chain"},
           {"192.0.2.7", "198.51.100.1", "198.51.100.1", "a single trusted address"},
           {"192.0.2.8", "198.51.100.1", "192.0.2.8", "its neighbour is not trusted"},
           {"fe80::1%eth0", "198.51.100.1", "fe80::1%eth0", "a scoped peer vouches for nothing"},
       }) {
    EXPECT_EQ(client_address(c.peer, c.forwarded_for, proxies), c.client)
        << c.why << ": " << c.peer << " / " << c.forwarded_for;
  }
}

TEST(ClientAddress, WithoutTrustedProxiesThePeerIsTheClient) {
  // With no trusted networks the forwarded list is never read. A mapped loopback peer still comes
  // back written as IPv4.
  EXPECT_EQ(client_address("10.1.1.1", "198.51.100.1", {}), "10.1.1.1");
  EXPECT_EQ(client_address("::ffff:127.0.0.1", "198.51.100.1", {}), "127.0.0.1");
}

}  // namespace
}  // namespace quoril
