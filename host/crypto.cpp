// The PBKDF2 password hash of the host. The stored hash names its algorithm and iteration
// count, so the count can grow later without breaking stored rows.
#include "host/crypto.h"

#include <openssl/evp.h>

#include <charconv>
#include <stdexcept>
#include <vector>

namespace qv::host {

namespace {

constexpr std::string_view kScheme = "pbkdf2-sha256";
constexpr std::size_t kSaltBytes = 16;
constexpr std::size_t kHashBytes = 32;
constexpr int kMinIterations = 1000;
constexpr int kMaxIterations = 10000000;

bool FromHex(std::string_view hex, std::string& out) {
  if (hex.size() % 2 != 0) return false;
  out.clear();
  out.reserve(hex.size() / 2);
  auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    int hi = nibble(hex[i]), lo = nibble(hex[i + 1]);
    if (hi < 0 || lo < 0) return false;
    out.push_back(static_cast<char>(hi * 16 + lo));
  }
  return true;
}

std::string Derive(std::string_view password, std::string_view salt, int iterations) {
  std::string out(kHashBytes, '\0');
  if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                        reinterpret_cast<const unsigned char*>(salt.data()), static_cast<int>(salt.size()),
                        iterations, EVP_sha256(), static_cast<int>(out.size()),
                        reinterpret_cast<unsigned char*>(out.data())) != 1) {
    throw std::runtime_error("PBKDF2 failed");
  }
  return out;
}

}  // namespace

std::string Sha256Hex(std::string_view bytes) {
  // Fetched once for the process: a digest named at each call is looked up in the provider anew.
  static EVP_MD* const sha256 = EVP_MD_fetch(nullptr, "SHA256", nullptr);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (sha256 == nullptr || EVP_Digest(bytes.data(), bytes.size(), digest, &size, sha256, nullptr) != 1) {
    throw std::runtime_error("SHA-256 failed");
  }
  return ToHex(std::string_view(reinterpret_cast<const char*>(digest), size));
}

std::string HashPassword(std::string_view password, int iterations) {
  std::string salt = RandomBytes(kSaltBytes);
  return std::string(kScheme) + "$" + std::to_string(iterations) + "$" + ToHex(salt) + "$" +
         ToHex(Derive(password, salt, iterations));
}

namespace {

// The parts "scheme$iterations$salt$hash" of a stored form, and its count of iterations (0 when
// the form is not one of this scheme with a count in range).
int StoredIterations(std::string_view stored, std::vector<std::string_view>& parts) {
  std::size_t start = 0;
  for (;;) {
    std::size_t p = stored.find('$', start);
    parts.push_back(stored.substr(start, p == std::string_view::npos ? p : p - start));
    if (p == std::string_view::npos) break;
    start = p + 1;
  }
  if (parts.size() != 4 || parts[0] != kScheme) return 0;
  int iterations = 0;
  auto [ptr, ec] = std::from_chars(parts[1].data(), parts[1].data() + parts[1].size(), iterations);
  if (ec != std::errc() || ptr != parts[1].data() + parts[1].size()) return 0;
  if (iterations < kMinIterations || iterations > kMaxIterations) return 0;
  return iterations;
}

}  // namespace

bool NeedsRehash(std::string_view stored) {
  std::vector<std::string_view> parts;
  return StoredIterations(stored, parts) < kPasswordIterations;
}

bool VerifyPassword(std::string_view password, std::string_view stored) {
  std::vector<std::string_view> parts;
  const int iterations = StoredIterations(stored, parts);
  if (iterations == 0) return false;
  std::string salt, hash;
  if (!FromHex(parts[2], salt) || salt.empty() || !FromHex(parts[3], hash) || hash.size() != kHashBytes) {
    return false;
  }
  return ConstantTimeEquals(Derive(password, salt, iterations), hash);
}

}  // namespace qv::host
