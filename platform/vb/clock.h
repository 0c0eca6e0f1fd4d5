// Clock: the source of Now, Date, Time and Timer. Production reads the system clock in local
// time; tests set a fixed time. The override is per thread, so parallel tests do not meet.
#pragma once

#include <optional>

#include "platform/vb/variant.h"

namespace qv::vb {

class Clock {
 public:
  // The current local date and time.
  static DateValue Now();
  // Fixes Now for the calling thread (tests); nullopt returns to the system clock.
  static void SetForThread(std::optional<DateValue> fixed);
};

// Sets a fixed time for the calling thread while in scope.
class ScopedClock {
 public:
  explicit ScopedClock(DateValue fixed) { Clock::SetForThread(fixed); }
  ~ScopedClock() { Clock::SetForThread(std::nullopt); }
  ScopedClock(const ScopedClock&) = delete;
  ScopedClock& operator=(const ScopedClock&) = delete;
};

}  // namespace qv::vb
