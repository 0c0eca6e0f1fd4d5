// Secrets of the host: random bytes from the kernel's generator, hex text, and the salted slow
// password hash the host keeps for administrators and members (PBKDF2-HMAC-SHA256).
// Every function is pure or reads only the kernel's generator, and is safe from any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qv::host {

// `n` bytes from getrandom(); throws std::runtime_error when the kernel refuses.
std::string RandomBytes(std::size_t n);
// Lower-case hex text of `bytes`.
std::string ToHex(std::string_view bytes);
// `n` random bytes as lower-case hex text (2n characters).
std::string RandomHex(std::size_t n);
// The SHA-256 of `bytes` as lower-case hex text.
std::string Sha256Hex(std::string_view bytes);
// True when `a` and `b` are equal; the time taken does not depend on where they differ.
bool ConstantTimeEquals(std::string_view a, std::string_view b);

// Iterations of a new password hash (the count current guidance asks for PBKDF2-HMAC-SHA256).
inline constexpr int kPasswordIterations = 600000;

// A new stored form of `password`: "pbkdf2-sha256$<iterations>$<salt hex>$<hash hex>", with a
// fresh 16-byte salt.
std::string HashPassword(std::string_view password, int iterations = kPasswordIterations);
// True when `password` matches the stored form; a malformed stored form never matches.
bool VerifyPassword(std::string_view password, std::string_view stored);
// True when the stored form was made with fewer iterations than kPasswordIterations (or is not
// one this host reads): after a login that it confirmed, it is to be hashed anew.
bool NeedsRehash(std::string_view stored);

}  // namespace qv::host
