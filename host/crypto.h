// Secrets of the host: the salted slow password hash the host keeps for administrators and
// members (PBKDF2-HMAC-SHA256) and the SHA-256 of a text. Random bytes, hex text and the
// constant-time comparison are the web layer's (platform/web/secrets.h), named here too.
// Every function is pure or reads only the random generator, and is safe from any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/web/secrets.h"

namespace qv::host {

using web::ConstantTimeEquals;
using web::RandomBytes;
using web::RandomHex;
using web::ToHex;

// The SHA-256 of `bytes` as lower-case hex text.
std::string Sha256Hex(std::string_view bytes);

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
