// The login throttle's records. What must stay true: the name's record alone never refuses a
// login; a lock starts at the `lock_from`-th failure of a key; memory stays bounded whatever
// names and addresses are made up.
#include "host/login_throttle.h"

#include <algorithm>
#include <cstdint>

#include "platform/vb/functions.h"

namespace qv::host {

// Keeps the counts of all three kinds of key in one map, so that one set of rules serves them. A
// caller asks Before, checks the password, then reports to Failed or Succeeded with the same keys.
// Live and Count take no lock themselves: they expect mu_ to be held.
LoginKeys LoginKeysOf(std::string_view kind, std::string_view user, std::string_view address) {
  const std::string name = std::string(kind) + "\x1f" + vb::LCase(user);
  return {name + "\x1f" + std::string(address), std::string(kind) + "\x1f@" + std::string(address),
          name + "\x1f*"};
}

LoginThrottle::LoginThrottle() : LoginThrottle(Limits{}, Clock::now) {}

LoginThrottle::LoginThrottle(Limits limits, std::function<Clock::time_point()> now)
    : limits_(limits), now_(std::move(now)) {}

const LoginThrottle::Record* LoginThrottle::Live(const std::string& key, Clock::time_point now) {
  auto it = records_.find(key);
  if (it == records_.end()) return nullptr;
  // The record's lock goes with it, so `forget` must not be shorter than `max_lock` (900 s against
  // 300 s by default).
  if (now - it->second.last > limits_.forget) {
    records_.erase(it);
    return nullptr;
  }
  return &it->second;
}

LoginThrottle::Gate LoginThrottle::Before(const LoginKeys& keys) {
  const auto now = now_();
  std::lock_guard<std::mutex> lock(mu_);
  Gate gate;
  for (const std::string* k : {&keys.pair, &keys.address}) {
    const Record* r = Live(*k, now);
    gate.locked = gate.locked || (r && r->until > now);
  }
  const Record* name = Live(keys.name, now);
  gate.ask_code = name && name->failures >= limits_.lock_from;
  return gate;
}

void LoginThrottle::Count(const std::string& key, Clock::time_point now) {
  // Live comes first: a stale record is dropped, so its key starts again at 1, and a key that
  // still counts evicts nothing. The empty() test keeps erase from end() when `max_keys` is 0.
  if (!Live(key, now) && !records_.empty() && records_.size() >= limits_.max_keys) {
    auto oldest = std::min_element(records_.begin(), records_.end(),
                                   [](const auto& a, const auto& b) { return a.second.last < b.second.last; });
    records_.erase(oldest);
  }
  Record& r = records_[key];
  ++r.failures;
  r.last = now;
  const int over = r.failures - limits_.lock_from;
  if (over >= 0) {
    // With the defaults, failure 5 locks for 1 s, 6 for 2 s, 13 for 256 s, and 14 (512 s) is cut
    // to 300 s. The bound of 20 keeps the shift in range.
    const auto lock_for = std::chrono::seconds(int64_t{1} << std::min(over, 20));
    r.until = now + std::min<std::chrono::seconds>(lock_for, limits_.max_lock);
  }
}

void LoginThrottle::Failed(const LoginKeys& keys) {
  const auto now = now_();
  std::lock_guard<std::mutex> lock(mu_);
  for (const std::string* k : {&keys.pair, &keys.address, &keys.name}) Count(*k, now);
}

void LoginThrottle::Succeeded(const LoginKeys& keys) {
  std::lock_guard<std::mutex> lock(mu_);
  records_.erase(keys.pair);
}

}  // namespace qv::host
