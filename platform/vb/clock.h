// Clock: the source of Now, Date, Time and Timer. Production reads the system clock in local
// time; tests set a fixed time. The override is per thread, so parallel tests do not meet.
#pragma once

#include <optional>
#include <vector>

#include "platform/vb/variant.h"

namespace qv::vb {

class Clock {
 public:
  // The current local date and time.
  static DateValue Now();
  // Fixes Now for the calling thread (tests); nullopt returns to the system clock.
  static void SetForThread(std::optional<DateValue> fixed);
  // The time fixed for the calling thread, if any.
  static std::optional<DateValue> FixedForThread();
  // Makes the calling thread's next calls of Timer return `seconds`, one reading per call and
  // in order (tests of timed work); once they are used up, Timer reads the clock again.
  static void QueueTimerReadingsForThread(std::vector<double> seconds);
};

// Sets a fixed time for the calling thread while in scope; on leaving, the thread's previous
// setting (an outer ScopedClock or the system clock) holds again.
class ScopedClock {
 public:
  explicit ScopedClock(DateValue fixed) : previous_(Clock::FixedForThread()) { Clock::SetForThread(fixed); }
  ~ScopedClock() { Clock::SetForThread(previous_); }
  ScopedClock(const ScopedClock&) = delete;
  ScopedClock& operator=(const ScopedClock&) = delete;

 private:
  std::optional<DateValue> previous_;
};

}  // namespace qv::vb
