// Random bytes and the constant-time comparison, both on OpenSSL (libcrypto).
#include "platform/web/secrets.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <algorithm>
#include <climits>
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
  if (a.empty()) return true;
  return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace qv::web
