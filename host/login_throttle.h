// LoginThrottle: the limit on guessing passwords. Failed logins are counted per (name, address)
// and per address; either count locks its key from the fifth failure on, for one second, then
// twice as long after each further failure, at most 5 minutes. Failures of one name are counted
// across addresses too, but never lock: past the same threshold the login form for that name
// asks for the verification code, so that nobody can keep an account's owner out by guessing at
// its name. A key forgets its failures a while after the last one. The clock comes from the
// caller, so the rules can be followed without waiting. Thread-safe.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace qv::host {

// The keys one login attempt is counted under.
struct LoginKeys {
  std::string pair;     // the name (letter case ignored) from the address
  std::string address;  // the client's address, whatever the name
  std::string name;     // the name from any address
};
// The keys of a login of `kind` ("admin", "member": the two logins count apart) for `user`
// from `address`.
LoginKeys LoginKeysOf(std::string_view kind, std::string_view user, std::string_view address);

class LoginThrottle {
 public:
  using Clock = std::chrono::steady_clock;
  struct Limits {
    int lock_from = 5;                   // the failure that locks first
    std::chrono::seconds max_lock{300};  // the longest lock
    std::chrono::seconds forget{900};    // a key forgets this long after its last failure
    std::size_t max_keys = 100000;       // the oldest keys beyond this are dropped
  };
  // What the throttle says of an attempt before its password is checked.
  struct Gate {
    bool locked = false;    // the pair or the address is locked: refuse without a check
    bool ask_code = false;  // the name is past the threshold: the verification code is asked
  };

  // The limits above on the steady clock.
  LoginThrottle();
  // `now` tells the time (tests step it by hand).
  LoginThrottle(Limits limits, std::function<Clock::time_point()> now);

  Gate Before(const LoginKeys& keys);
  // Counts a failed attempt under all three keys.
  void Failed(const LoginKeys& keys);
  // A successful login clears its own (name, address) record only: the address and the name
  // keep what other attempts earned them.
  void Succeeded(const LoginKeys& keys);

 private:
  struct Record {
    int failures = 0;
    Clock::time_point last;
    Clock::time_point until;  // locked while now is before this
  };
  // The record of `key` if it still counts at `now` (forgotten records are dropped).
  const Record* Live(const std::string& key, Clock::time_point now);
  void Count(const std::string& key, Clock::time_point now);

  Limits limits_;
  std::function<Clock::time_point()> now_;
  std::mutex mu_;
  std::map<std::string, Record> records_;
};

}  // namespace qv::host
