// The per-process connection pool behind Connection.Open and Close. Internal to the data access
// layer. A driver handed out belongs to the calling thread until it is given back; each connection
// string's drivers are guarded by a lock of their own. Thread-safe.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/ado/driver.h"

namespace qv::ado::detail {

// A driver taken from the pool, and what it must be given back under.
struct Lease {
  std::unique_ptr<Driver> driver;
  std::string key;      // the connection string as given to Open
  uint64_t generation;  // the string's generation when taken (ClosePooledConnections moves it on)
};

// An idle driver of `connstr` (checked and set to `timeout_seconds`), or a new one while the
// string has fewer than its bound open. At the bound it waits for one to come back; a thread that
// already holds a driver of the string never waits (a page with two connections cannot lock
// itself out). Raises err::kProvider as opening does, or when none comes free in time.
Lease Acquire(std::string_view connstr, int32_t timeout_seconds);
// Gives a driver back: reset (open transaction rolled back) and kept idle, or closed when it cannot
// be reset or its string was closed since.
void GiveBack(Lease lease);
// The request (RequestScope) the calling thread works for now, 0 outside one. A driver handed out
// is told the request it was taken for (Driver::set_request).
uint64_t CurrentRequest();

}  // namespace qv::ado::detail
