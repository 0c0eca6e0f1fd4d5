// Who a request really comes from when the host stands behind a proxy. The proxies that the
// operator trusts (`TrustedProxies` in quelvarin.conf: addresses and CIDR ranges) are the only
// peers whose X-Forwarded-For, X-Forwarded-Proto and X-Forwarded-Host (or Forwarded, RFC 7239)
// are believed; from any other peer those headers are ignored, since a client can write them.
// Pure functions and plain data; any thread.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qv::host {

// A list of addresses and CIDR ranges, IPv4 and IPv6.
class ProxyList {
 public:
  // The entries of `text`, separated by commas or blanks ("127.0.0.1, 10.0.0.0/8 ::1").
  // Entries that are not an address or a range are left out and listed in `rejected`.
  static ProxyList Parse(std::string_view text, std::vector<std::string>* rejected = nullptr);

  bool empty() const { return ranges_.empty(); }
  // True when `address` (as text; an IPv4-mapped IPv6 address counts as its IPv4 address) lies
  // in one of the ranges.
  bool Contains(std::string_view address) const;

 private:
  // An address as 16 bytes (IPv4 as IPv4-mapped IPv6) and the number of leading bits that count.
  struct Range {
    std::array<std::uint8_t, 16> bytes{};
    int bits = 0;
  };
  std::vector<Range> ranges_;
};

// The address `text` in its usual written form ("::ffff:10.0.0.1" is "10.0.0.1"); nullopt when
// `text` is not an address.
std::optional<std::string> NormalAddress(std::string_view text);

// The client as the request tells it.
struct ForwardedClient {
  std::string address;  // the client's address
  std::string scheme;   // "http" or "https" as a trusted proxy forwarded it; "" when none did
  std::string host;     // the Host the client addressed, as a trusted proxy forwarded it; "" if none
};

// The client of a request from `peer` with `headers`. From a peer outside `trusted`, the peer
// itself. From a trusted peer, the rightmost forwarded address that is not a trusted proxy (or the
// leftmost one when all are), with the forwarded scheme and host; `Forwarded` wins over the
// X-Forwarded-* headers when both are sent. A forwarded value that is not an address ends the
// walk at the proxy that forwarded it.
ForwardedClient ClientOf(const ProxyList& trusted, std::string_view peer,
                         const std::vector<std::pair<std::string, std::string>>& headers);

}  // namespace qv::host
