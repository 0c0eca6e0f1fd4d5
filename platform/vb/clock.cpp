// The clock behind Now, Date, Time and Timer: the system's local time, or a time fixed for the
// current thread. The override is thread_local so that tests running in parallel never meet.
#include "platform/vb/clock.h"

#include <ctime>
#include <deque>

#include "platform/vb/functions.h"

namespace qv::vb {
namespace {

thread_local std::optional<DateValue> fixed_now;
thread_local std::deque<double> queued_timer;  // readings Timer gives before the clock's own

// The last second this thread converted to local time, and its Date: a request reads the clock
// several times within one second, and the conversion costs far more than the reading. (A
// time-zone change made with tzset shows from the thread's next second on.)
thread_local time_t converted_second = -1;
thread_local DateValue converted_date{};

// Local time now, split into a whole-second Date and the fraction of the second.
DateValue SystemNow(double* fraction) {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  if (fraction) *fraction = ts.tv_nsec / 1e9;
  if (ts.tv_sec != converted_second) {
    tm local{};
    localtime_r(&ts.tv_sec, &local);
    converted_date =
        MakeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    converted_second = ts.tv_sec;
  }
  return converted_date;
}

}  // namespace

DateValue Clock::Now() {
  if (fixed_now) return *fixed_now;
  return SystemNow(nullptr);
}

void Clock::SetForThread(std::optional<DateValue> fixed) { fixed_now = fixed; }

std::optional<DateValue> Clock::FixedForThread() { return fixed_now; }

void Clock::QueueTimerReadingsForThread(std::vector<double> seconds) {
  queued_timer.assign(seconds.begin(), seconds.end());
}

double Timer() {
  if (!queued_timer.empty()) {
    const double reading = queued_timer.front();
    queued_timer.pop_front();
    return reading;
  }
  double fraction = 0;
  const DateValue now = fixed_now ? *fixed_now : SystemNow(&fraction);
  return Hour(Variant(now)) * 3600.0 + Minute(Variant(now)) * 60.0 + Second(Variant(now)) + fraction;
}

}  // namespace qv::vb
