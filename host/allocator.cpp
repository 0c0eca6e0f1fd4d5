#include "host/allocator.h"

#include <sys/auxv.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <string_view>

namespace qv::host {

namespace {

constexpr std::string_view kCacheCountName = "glibc.malloc.tcache_count";
constexpr std::string_view kServingCacheCount = "glibc.malloc.tcache_count=0";

}  // namespace

std::optional<std::string> ServingAllocatorTunables(const char* current) {
  const std::string_view now = current ? current : "";
  // Settings are "name=value" separated by colons.
  std::size_t i = 0;
  while (i <= now.size()) {
    std::size_t j = now.find(':', i);
    if (j == std::string_view::npos) j = now.size();
    const std::string_view item = now.substr(i, j - i);
    if (item.substr(0, item.find('=')) == kCacheCountName) return std::nullopt;
    i = j + 1;
  }
  std::string value(now);
  if (!value.empty()) value += ':';
  value += kServingCacheCount;
  return value;
}

void ServeWithAllocatorTunables(char** argv) {
  // A program with raised rights (set-user-ID, file capabilities to bind a low port) has glibc
  // drop the setting from the environment it starts with: it would start itself again forever.
  if (getauxval(AT_SECURE) != 0) return;
  const std::optional<std::string> value = ServingAllocatorTunables(std::getenv(kAllocatorTunablesVariable));
  if (!value) return;
  // The program's own path, not /proc/self/exe: the process is named after the file it was
  // started from, and stays "quelvarin-host" for ps, top and pgrep.
  char self[4096];
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return;
  self[n] = '\0';
  if (setenv(kAllocatorTunablesVariable, value->c_str(), 1) != 0) return;
  execv(self, argv);
  // Not started again: serve with the allocator as it is.
  std::cerr << "warning: could not restart with " << kAllocatorTunablesVariable << "=" << *value
            << "; serving with the allocator's default thread caches\n";
}

}  // namespace qv::host
