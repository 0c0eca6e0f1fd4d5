// The forwarded headers of trusted proxies. What must stay true: nothing a client writes is
// believed unless a trusted proxy stands between it and the host; a proxy appends the address it
// saw on the right, so the walk goes from the right and stops at the first address that is not a
// trusted proxy's; a value that does not parse is never taken as an address, a scheme or a host.
#include "host/forwarded.h"

#include <arpa/inet.h>

#include <cstring>

#include "platform/vb/functions.h"
#include "platform/web/codec.h"

namespace qv::host {

namespace {

// `text` as 16 bytes, IPv4 as IPv4-mapped IPv6; nullopt when it is not an address.
std::optional<std::array<std::uint8_t, 16>> AddressBytes(std::string_view text) {
  if (text.empty() || text.size() >= INET6_ADDRSTRLEN) return std::nullopt;
  const std::string s(text);
  std::array<std::uint8_t, 16> out{};
  in_addr v4{};
  if (::inet_pton(AF_INET, s.c_str(), &v4) == 1) {
    out[10] = out[11] = 0xff;
    std::memcpy(out.data() + 12, &v4, 4);
    return out;
  }
  in6_addr v6{};
  if (::inet_pton(AF_INET6, s.c_str(), &v6) == 1) {
    std::memcpy(out.data(), &v6, 16);
    return out;
  }
  return std::nullopt;
}

bool IsMappedV4(const std::array<std::uint8_t, 16>& b) {
  for (int i = 0; i < 10; ++i) {
    if (b[i] != 0) return false;
  }
  return b[10] == 0xff && b[11] == 0xff;
}

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// `s` split at `sep` outside double quotes, each piece trimmed.
std::vector<std::string_view> SplitOutsideQuotes(std::string_view s, char sep) {
  std::vector<std::string_view> out;
  bool quoted = false;
  std::size_t start = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (quoted && s[i] == '\\') {
      ++i;  // the escaped character, whatever it is
    } else if (s[i] == '"') {
      quoted = !quoted;
    } else if (!quoted && s[i] == sep) {
      out.push_back(Trimmed(s.substr(start, i - start)));
      start = i + 1;
    }
  }
  out.push_back(Trimmed(s.substr(start)));
  return out;
}

// The address of a forwarded node: "192.0.2.1", "192.0.2.1:4711", "[2001:db8::1]:4711",
// "2001:db8::1"; nullopt for "unknown", an obfuscated name or anything else.
std::optional<std::string> NodeAddress(std::string_view node) {
  if (node.size() >= 2 && node.front() == '"' && node.back() == '"') node = node.substr(1, node.size() - 2);
  if (!node.empty() && node.front() == '[') {
    const std::size_t close = node.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    const std::string_view rest = node.substr(close + 1);
    if (!rest.empty() && rest.front() != ':') return std::nullopt;
    node = node.substr(1, close - 1);
  } else if (const std::size_t colon = node.find(':');
             colon != std::string_view::npos && node.find(':', colon + 1) == std::string_view::npos) {
    node = node.substr(0, colon);
  }
  return NormalAddress(node);
}

// A forwarded scheme as believed: "http" or "https", else "".
std::string SchemeValue(std::string_view v) {
  const std::string s = vb::LCase(Trimmed(v));
  return s == "http" || s == "https" ? s : "";
}

// A forwarded host as believed: a host name or address with an optional port, else "".
std::string HostValue(std::string_view v) {
  v = Trimmed(v);
  if (v.empty() || v.size() > 255) return "";
  for (char c : v) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                    c == '-' || c == ':' || c == '[' || c == ']' || c == '_';
    if (!ok) return "";
  }
  return std::string(v);
}

std::string Unquoted(std::string_view v) {
  if (v.size() < 2 || v.front() != '"' || v.back() != '"') return std::string(v);
  std::string out;
  for (std::size_t i = 1; i + 1 < v.size(); ++i) {
    if (v[i] == '\\' && i + 2 < v.size()) ++i;
    out.push_back(v[i]);
  }
  return out;
}

// One hop as a proxy reported it.
struct Hop {
  std::optional<std::string> address;
  std::string scheme;
  std::string host;
};

// Every value of the headers named `name`, joined as one list, split at commas.
std::vector<std::string_view> ListOf(const std::vector<std::pair<std::string, std::string>>& headers,
                                     std::string_view name) {
  std::vector<std::string_view> out;
  for (const auto& [n, v] : headers) {
    if (!web::EqualsIgnoreCase(n, name)) continue;
    for (std::string_view piece : SplitOutsideQuotes(v, ',')) {
      if (!piece.empty()) out.push_back(piece);
    }
  }
  return out;
}

std::vector<Hop> HopsOf(const std::vector<std::pair<std::string, std::string>>& headers) {
  std::vector<Hop> hops;
  const auto forwarded = ListOf(headers, "Forwarded");
  if (!forwarded.empty()) {
    for (std::string_view element : forwarded) {
      Hop hop;
      for (std::string_view pair : SplitOutsideQuotes(element, ';')) {
        const std::size_t eq = pair.find('=');
        if (eq == std::string_view::npos) continue;
        const std::string key = vb::LCase(Trimmed(pair.substr(0, eq)));
        const std::string_view value = Trimmed(pair.substr(eq + 1));
        if (key == "for")
          hop.address = NodeAddress(value);
        else if (key == "proto")
          hop.scheme = SchemeValue(Unquoted(value));
        else if (key == "host")
          hop.host = HostValue(Unquoted(value));
      }
      hops.push_back(std::move(hop));
    }
    return hops;
  }
  for (std::string_view node : ListOf(headers, "X-Forwarded-For")) hops.push_back({NodeAddress(node), "", ""});
  // A proxy sets or appends its scheme and host: the rightmost one is the nearest proxy's.
  if (!hops.empty()) {
    const auto proto = ListOf(headers, "X-Forwarded-Proto");
    const auto host = ListOf(headers, "X-Forwarded-Host");
    if (!proto.empty()) hops.back().scheme = SchemeValue(proto.back());
    if (!host.empty()) hops.back().host = HostValue(host.back());
  }
  return hops;
}

}  // namespace

std::optional<std::string> NormalAddress(std::string_view text) {
  const auto bytes = AddressBytes(text);
  if (!bytes) return std::nullopt;
  char buf[INET6_ADDRSTRLEN];
  if (IsMappedV4(*bytes)) {
    if (!::inet_ntop(AF_INET, bytes->data() + 12, buf, sizeof buf)) return std::nullopt;
  } else if (!::inet_ntop(AF_INET6, bytes->data(), buf, sizeof buf)) {
    return std::nullopt;
  }
  return std::string(buf);
}

ProxyList ProxyList::Parse(std::string_view text, std::vector<std::string>* rejected) {
  ProxyList list;
  std::string normal(text);
  for (char& c : normal) {
    if (c == ',' || c == '\t') c = ' ';
  }
  for (const std::string& entry : vb::Split(normal, " ")) {
    if (entry.empty()) continue;
    const std::size_t slash = entry.find('/');
    const auto bytes = AddressBytes(std::string_view(entry).substr(0, slash));
    Range r;
    bool ok = bytes.has_value();
    if (ok) {
      r.bytes = *bytes;
      const bool v4 = IsMappedV4(*bytes) && entry.find(':') == std::string::npos;
      const int max_bits = v4 ? 32 : 128;
      int bits = max_bits;
      if (slash != std::string::npos) {
        const std::string digits = entry.substr(slash + 1);
        ok = !digits.empty() && digits.size() <= 3 &&
             digits.find_first_not_of("0123456789") == std::string::npos && std::stoi(digits) <= max_bits;
        if (ok) bits = std::stoi(digits);
      }
      r.bits = v4 ? bits + 96 : bits;
    }
    if (ok)
      list.ranges_.push_back(r);
    else if (rejected)
      rejected->push_back(entry);
  }
  return list;
}

bool ProxyList::Contains(std::string_view address) const {
  const auto bytes = AddressBytes(address);
  if (!bytes) return false;
  for (const Range& r : ranges_) {
    bool inside = true;
    for (int bit = 0; bit < r.bits && inside; bit += 8) {
      const int n = std::min(8, r.bits - bit);
      const auto mask = static_cast<std::uint8_t>(0xff << (8 - n));
      inside = ((*bytes)[bit / 8] & mask) == (r.bytes[bit / 8] & mask);
    }
    if (inside) return true;
  }
  return false;
}

ForwardedClient ClientOf(const ProxyList& trusted, std::string_view peer,
                         const std::vector<std::pair<std::string, std::string>>& headers) {
  ForwardedClient client;
  client.address = NormalAddress(peer).value_or(std::string(peer));
  if (trusted.empty() || !trusted.Contains(client.address)) return client;
  const std::vector<Hop> hops = HopsOf(headers);
  // From the right: each hop is what the proxy right of it saw, believed while that proxy is trusted.
  for (auto hop = hops.rbegin(); hop != hops.rend(); ++hop) {
    if (!hop->address) break;
    client.address = *hop->address;
    if (!hop->scheme.empty()) client.scheme = hop->scheme;
    if (!hop->host.empty()) client.host = hop->host;
    if (!trusted.Contains(client.address)) break;
  }
  return client;
}

}  // namespace qv::host
