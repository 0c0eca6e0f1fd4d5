// The allocator settings of a serving host. glibc keeps a cache of freed blocks in every thread
// (up to seven blocks of each small size, about 240 KB a thread); it is given back only when the
// thread ends. The host's worker threads live as long as the process, so under a varied load
// their caches fill slowly, block size after block size, and the process grows by megabytes over
// its first hours without holding more data. Serving runs with these caches off
// ("glibc.malloc.tcache_count=0"): freed blocks go straight back to their arena, and the page
// rates stay as they were (bench/README.md, "Memory under a mixed load"). The caches can only be
// set before the program starts, so `serve` starts itself again once with the setting (the
// systemd unit sets it in the environment, so that a service starts once).
#pragma once

#include <optional>
#include <string>

namespace qv::host {

// The environment variable glibc reads its allocator settings from.
inline constexpr const char* kAllocatorTunablesVariable = "GLIBC_TUNABLES";

// The value of GLIBC_TUNABLES to serve with, given its value now (null when unset); nullopt when
// it already says how large the per-thread caches are (the setting is in force, or the site's
// operator chose another).
std::optional<std::string> ServingAllocatorTunables(const char* current);

// Starts this program again with `argv` and the serving allocator settings, unless they are in
// force. Returns only when they are, or when the program runs with raised rights (glibc ignores
// the setting then) or cannot be started again, which leave the allocator as it is.
void ServeWithAllocatorTunables(char** argv);

}  // namespace qv::host
