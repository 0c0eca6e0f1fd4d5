// Random bytes (OpenSSL, libcrypto) and the constant-time comparison.
#include "platform/web/secrets.h"

#include <openssl/rand.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace qv::web {

std::string RandomBytes(std::size_t n) {
  std::string out(n, '\0');
  std::size_t got = 0;
  while (got < n) {
    const int chunk = static_cast<int>(std::min<std::size_t>(n - got, INT_MAX));
    if (RAND_bytes(reinterpret_cast<unsigned char*>(out.data() + got), chunk) != 1) {
      throw std::runtime_error("no random bytes");
    }
    got += static_cast<std::size_t>(chunk);
  }
  return out;
}

std::string ToHex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char c : bytes) {
    out.push_back(kDigits[c >> 4]);
    out.push_back(kDigits[c & 15]);
  }
  return out;
}

std::string RandomHex(std::size_t n) { return ToHex(RandomBytes(n)); }

bool ConstantTimeEquals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // Eight bytes a step: the differences are OR-ed together and tested once at the end, so no
  // branch depends on the bytes. The kept cookie texts run to a kilobyte or two per request,
  // which CRYPTO_memcmp walks a byte at a time.
  const std::size_t n = a.size();
  std::uint64_t diff = 0;
  std::size_t k = 0;
  for (; k + sizeof(std::uint64_t) <= n; k += sizeof(std::uint64_t)) {
    std::uint64_t x;
    std::uint64_t y;
    std::memcpy(&x, a.data() + k, sizeof x);
    std::memcpy(&y, b.data() + k, sizeof y);
    diff |= x ^ y;
  }
  for (; k < n; ++k) diff |= static_cast<unsigned char>(a[k]) ^ static_cast<unsigned char>(b[k]);
  // Through a volatile, so that the compiler cannot turn the OR-ing into an early exit.
  volatile std::uint64_t result = diff;
  return result == 0;
}

}  // namespace qv::web
