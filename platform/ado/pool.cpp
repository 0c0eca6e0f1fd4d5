// The connection pool. Per connection string an entry of its own, with its own lock: the idle
// drivers (most recently given back last), the count of drivers open and of threads waiting for
// one. The map from string to entry is read under a shared lock and written only when a string
// is seen for the first time; entries stay until the pool goes, so a reference to one stays
// valid. Each driver opened gets the string's kept counts (SharedCounts), which outlive it. A
// sweeper thread, started with the first lease, closes drivers idle past the limit; drivers are
// opened, reset and closed outside every lock.
#include "platform/ado/pool.h"

#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/ado/ado.h"
#include "platform/ado/connstr.h"
#include "platform/ado/count_cache.h"

namespace qv::ado {
namespace detail {

namespace {

using Clock = std::chrono::steady_clock;

struct Idle {
  std::unique_ptr<Driver> driver;
  Clock::time_point since;
  const void* by = nullptr;  // the thread that gave it back (ThreadMark)
};

// This thread, as the drivers it gives back remember it: a thread takes back the driver it gave
// back last before any other, as its statements and kept answers are likely still in the
// caches of the CPU the thread runs on, where another thread's driver's are not.
thread_local const char t_mark = 0;
const void* ThreadMark() { return &t_mark; }

struct PerString {
  std::mutex mu;               // guards the rest
  std::condition_variable cv;  // a driver of the string came back or a slot came free
  std::vector<Idle> idle;
  int32_t open = 0;
  int32_t waiting = 0;  // threads in Acquire waiting on cv
  // Moved on under mu; read without it where a stale reading only delays a close (TakeParked).
  std::atomic<uint64_t> generation{0};
};

// Drivers this thread holds now: a holder never waits for another. (Trivially destructible: a
// page object held by a thread_local may give its driver back while the thread ends.)
thread_local int32_t t_held = 0;

// The entry of the connection string this thread looked up last, and that string as the pool's
// map holds it (Pool::Find). Trivially destructible, as t_held.
struct FoundEntry {
  const std::string* key = nullptr;
  PerString* entry = nullptr;
};
thread_local FoundEntry t_found;

// The request (RequestScope) this thread works for, 0 outside one; numbers are never reused.
thread_local uint64_t t_request = 0;
std::atomic<uint64_t> g_requests{0};

// A driver given back within the request it was taken for with its shared read open
// (Driver::SharedReadOpen), kept aside for that request's next Open of its string, which takes it
// with the read still open: the request reads in one snapshot and pays one read transaction, not
// one for each connection. No other request and no sweep sees it: it goes back to the idle
// drivers, reset as any other, once the request ends or before another request takes one.
// (Trivially destructible, as t_held: it is empty outside a request.)
struct Parked {
  Driver* driver = nullptr;  // owned while set
  PerString* entry = nullptr;
  const std::string* key = nullptr;  // the string as the pool's map holds it
  uint64_t generation = 0;
  uint64_t request = 0;
};
thread_local Parked t_parked;

class Pool {
 public:
  ~Pool() {
    std::vector<std::unique_ptr<Driver>> closing;
    {
      std::lock_guard<std::mutex> lock(sweep_mu_);
      alive_ = false;
    }
    {
      std::shared_lock<std::shared_mutex> map(map_mu_);
      for (auto& [key, s] : strings_) {
        std::lock_guard<std::mutex> lock(s->mu);
        for (auto& i : s->idle) closing.push_back(std::move(i.driver));
        s->open -= static_cast<int32_t>(s->idle.size());
        s->idle.clear();
      }
    }
    sweep_cv_.notify_all();
    if (sweeper_.joinable()) sweeper_.join();
  }

  Lease Acquire(std::string_view connstr, int32_t timeout_seconds) {
    // A bad string fails before any wait. A string with an entry was read once already: its
    // text alone decides what it names, so it is not read again for every request.
    PerString* known = Find(connstr);
    if (known == nullptr) ParseConnectionString(connstr);
    const auto deadline =
        timeout_seconds <= 0 ? Clock::time_point::max() : Clock::now() + std::chrono::seconds(timeout_seconds);
    StartSweeper();
    PerString& s = known != nullptr ? *known : Entry(connstr);
    if (t_parked.driver != nullptr) {
      if (t_parked.request != t_request) {
        ReleaseParked();
      } else if (t_parked.entry == &s) {
        if (std::optional<Lease> lease = TakeParked(timeout_seconds)) return std::move(*lease);
      }
    }
    std::string key(connstr);  // allocated before the lock is taken
    std::unique_lock<std::mutex> lock(s.mu);
    for (;;) {
      if (!s.idle.empty()) {
        // The one this thread gave back last, else the last given back. (The sweeper finds the
        // drivers in the order they came back: the rest stay in it.)
        auto pick = s.idle.end() - 1;
        for (auto it = s.idle.end(); it != s.idle.begin();) {
          if ((--it)->by == ThreadMark()) {
            pick = it;
            break;
          }
        }
        Lease lease{std::move(pick->driver), std::move(key), s.generation.load(std::memory_order_relaxed)};
        s.idle.erase(pick);
        lock.unlock();
        bool usable = false;
        try {
          lease.driver->set_request(t_request);
          usable = lease.driver->ResetForReuse();
          if (usable) lease.driver->SetTimeout(timeout_seconds);
        } catch (...) {
          usable = false;
        }
        if (usable) {
          ++t_held;
          return lease;
        }
        key = std::move(lease.key);
        lease.driver.reset();
        lock.lock();
        --s.open;
        continue;
      }
      if (s.open < max_per_string_.load(std::memory_order_relaxed) || t_held > 0) {
        ++s.open;
        const uint64_t generation = s.generation.load(std::memory_order_relaxed);
        lock.unlock();
        try {
          Lease lease{Open(connstr, timeout_seconds), std::move(key), generation};
          ++t_held;
          return lease;
        } catch (...) {
          lock.lock();
          --s.open;
          const bool wake = s.waiting > 0;
          lock.unlock();
          if (wake) s.cv.notify_one();
          throw;
        }
      }
      ++s.waiting;
      const bool timed_out = s.cv.wait_until(lock, deadline) == std::cv_status::timeout;
      --s.waiting;
      if (timed_out && Clock::now() >= deadline) {
        throw vb::ScriptError(err::kProvider, "Timeout expired: no connection to the database became free.");
      }
    }
  }

  void GiveBack(Lease lease) {
    if (t_held > 0) --t_held;
    if (t_request != 0 && t_parked.driver == nullptr && lease.driver->taken_for_request() == t_request &&
        lease.driver->SharedReadOpen()) {
      PerString* s = Find(lease.key);
      if (s != nullptr) {
        t_parked = {lease.driver.release(), s, t_found.key, lease.generation, t_request};
        return;
      }
    }
    Return(std::move(lease));
  }

  // Gives the parked driver, if any, back to its string's idle drivers (reset as any other).
  void ReleaseParked() noexcept {
    if (t_parked.driver == nullptr) return;
    const Parked parked = t_parked;
    t_parked = {};
    std::unique_ptr<Driver> driver(parked.driver);
    try {
      Return({std::move(driver), *parked.key, parked.generation});
    } catch (...) {
      // (Only the key's copy can fail: the driver then went with the lease, closed.)
    }
  }

 private:
  // The parked driver for this request's Open of its string, unless the string was closed since
  // (then it is closed, and null returned). Taken without the string's lock: a string closed
  // just now closes the driver when it is given back, as it does a driver in use.
  std::optional<Lease> TakeParked(int32_t timeout_seconds) {
    if (!alive_.load(std::memory_order_relaxed) ||
        t_parked.entry->generation.load(std::memory_order_relaxed) != t_parked.generation) {
      ReleaseParked();
      return std::nullopt;
    }
    Lease lease{std::unique_ptr<Driver>(t_parked.driver), *t_parked.key, t_parked.generation};
    t_parked = {};
    lease.driver->SetTimeout(timeout_seconds);
    ++t_held;
    return lease;
  }

  // Resets a driver given back and keeps it idle, or closes it.
  void Return(Lease lease) {
    bool reusable = false;
    try {
      reusable = lease.driver->ResetOnGiveBack();
    } catch (...) {
      reusable = false;
    }
    const Clock::time_point now = Clock::now();
    PerString* s = Find(lease.key);
    std::unique_ptr<Driver> closing;
    bool wake = false;
    if (s == nullptr) {
      closing = std::move(lease.driver);
    } else {
      std::lock_guard<std::mutex> lock(s->mu);
      if (!alive_.load(std::memory_order_relaxed)) {
        closing = std::move(lease.driver);
      } else if (!reusable || s->generation.load(std::memory_order_relaxed) != lease.generation) {
        --s->open;
        closing = std::move(lease.driver);
      } else {
        s->idle.push_back({std::move(lease.driver), now, ThreadMark()});
      }
      wake = s->waiting > 0;
    }
    if (wake) s->cv.notify_one();
    closing.reset();
  }

 public:
  void SetLimits(const PoolLimits& limits) {
    {
      std::lock_guard<std::mutex> lock(sweep_mu_);
      max_per_string_ = std::max(1, limits.max_per_string);
      idle_seconds_ = std::max(1, limits.idle_seconds);
    }
    // A higher bound may let waiting threads open one.
    ForEach([](PerString& s) {
      { std::lock_guard<std::mutex> lock(s.mu); }
      s.cv.notify_all();
    });
    sweep_cv_.notify_all();
  }

  PoolLimits Limits() {
    std::lock_guard<std::mutex> lock(sweep_mu_);
    return {max_per_string_.load(), idle_seconds_};
  }

  void CloseIdle(std::string_view connstr) {
    std::vector<std::unique_ptr<Driver>> closing;
    const auto close = [&closing](PerString& s) {
      {
        std::lock_guard<std::mutex> lock(s.mu);
        s.generation.fetch_add(1, std::memory_order_relaxed);
        for (auto& i : s.idle) closing.push_back(std::move(i.driver));
        s.open -= static_cast<int32_t>(s.idle.size());
        s.idle.clear();
      }
      s.cv.notify_all();
    };
    if (connstr.empty()) {
      ForEach(close);
    } else if (PerString* s = Find(connstr)) {
      close(*s);
    }
    closing.clear();
    // The counts kept for the string go too, with the handle that watches its file.
    SharedCounts::Release(connstr);
  }

  int32_t OpenCount(std::string_view connstr) {
    PerString* s = Find(connstr);
    if (s == nullptr) return 0;
    std::lock_guard<std::mutex> lock(s->mu);
    return s->open;
  }

  int32_t IdleCount(std::string_view connstr) {
    PerString* s = Find(connstr);
    if (s == nullptr) return 0;
    std::lock_guard<std::mutex> lock(s->mu);
    return static_cast<int32_t>(s->idle.size());
  }

  uint64_t IdleStatementsRun(std::string_view connstr) {
    PerString* s = Find(connstr);
    if (s == nullptr) return 0;
    std::lock_guard<std::mutex> lock(s->mu);
    uint64_t run = 0;
    for (const Idle& i : s->idle) run += i.driver->statements_run();
    return run;
  }

 private:
  static std::unique_ptr<Driver> Open(std::string_view connstr, int32_t timeout_seconds) {
    const ConnSpec spec = ParseConnectionString(connstr);
    std::unique_ptr<Driver> driver = spec.engine == Engine::SQLite ? OpenSqlite(spec.path, timeout_seconds, false)
                                                                   : OpenPostgres(spec.pg, timeout_seconds);
    driver->set_shared_counts(SharedCounts::Of(connstr));
    driver->set_request(t_request);
    return driver;
  }

  // The entry of `connstr`, made when the string is new.
  PerString& Entry(std::string_view connstr) {
    if (PerString* s = Find(connstr)) return *s;
    std::lock_guard<std::shared_mutex> map(map_mu_);
    auto& s = strings_[std::string(connstr)];
    if (!s) s = std::make_unique<PerString>();
    return *s;
  }

  // The entry of `connstr`, null while there is none. The entry this thread found last is
  // checked first, without the map's lock: entries and their keys stay put until the pool goes.
  PerString* Find(std::string_view connstr) {
    if (t_found.key != nullptr && *t_found.key == connstr) return t_found.entry;
    std::shared_lock<std::shared_mutex> map(map_mu_);
    auto it = strings_.find(connstr);
    if (it == strings_.end()) return nullptr;
    t_found = {&it->first, it->second.get()};
    return it->second.get();
  }

  template <class F>
  void ForEach(F&& f) {
    std::shared_lock<std::shared_mutex> map(map_mu_);
    for (auto& [key, s] : strings_) f(*s);
  }

  // The sweeper starts with the stop and reload signals blocked (it inherits the mask in force
  // here), so that a program's own signal handling gets them, whichever thread opened the pool.
  void StartSweeper() {
    if (sweeper_started_.load(std::memory_order_acquire)) return;
    std::lock_guard<std::mutex> lock(sweep_mu_);
    if (sweeper_.joinable() || !alive_) return;
    sigset_t blocked, before;
    sigemptyset(&blocked);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&blocked, sig);
    pthread_sigmask(SIG_BLOCK, &blocked, &before);
    sweeper_ = std::thread([this] { Sweep(); });
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    sweeper_started_.store(true, std::memory_order_release);
  }

  // Closes drivers idle past the limit, a few times per idle period.
  void Sweep() {
    std::unique_lock<std::mutex> lock(sweep_mu_);
    while (alive_) {
      const auto period = std::chrono::seconds(std::max(1, idle_seconds_ / 4));
      sweep_cv_.wait_for(lock, period);
      if (!alive_) break;
      const auto cutoff = Clock::now() - std::chrono::seconds(idle_seconds_);
      lock.unlock();
      std::vector<std::unique_ptr<Driver>> closing;
      ForEach([&](PerString& s) {
        size_t before = closing.size();
        {
          std::lock_guard<std::mutex> entry(s.mu);
          // The oldest idle drivers are at the front.
          auto stale = std::find_if(s.idle.begin(), s.idle.end(), [&](const Idle& i) { return i.since > cutoff; });
          for (auto it = s.idle.begin(); it != stale; ++it) closing.push_back(std::move(it->driver));
          s.open -= static_cast<int32_t>(stale - s.idle.begin());
          s.idle.erase(s.idle.begin(), stale);
        }
        if (closing.size() > before) s.cv.notify_all();  // a slot came free
      });
      closing.clear();
      lock.lock();
    }
  }

  std::shared_mutex map_mu_;  // guards strings_ (not the entries)
  std::unordered_map<std::string, std::unique_ptr<PerString>, TextHash, std::equal_to<>> strings_;
  std::atomic<int32_t> max_per_string_{PoolLimits{}.max_per_string};
  std::atomic<bool> alive_{true};
  std::atomic<bool> sweeper_started_{false};
  std::mutex sweep_mu_;               // guards idle_seconds_, the sweeper's start and its wake-ups
  std::condition_variable sweep_cv_;  // the sweeper's wake-up
  int32_t idle_seconds_ = PoolLimits{}.idle_seconds;
  std::thread sweeper_;
};

Pool& ThePool() {
  static Pool pool;
  return pool;
}

}  // namespace

Lease Acquire(std::string_view connstr, int32_t timeout_seconds) {
  return ThePool().Acquire(connstr, timeout_seconds);
}
void GiveBack(Lease lease) { ThePool().GiveBack(std::move(lease)); }
uint64_t CurrentRequest() { return t_request; }

}  // namespace detail

std::string EngineOf(std::string_view connstr) {
  return detail::ParseConnectionString(connstr).engine == detail::Engine::SQLite ? "SQLite" : "PostgreSQL";
}

std::string WithDataSourceUnder(std::string_view connstr, std::string_view folder) {
  detail::ConnSpec spec;
  try {
    spec = detail::ParseConnectionString(connstr);
  } catch (const vb::ScriptError&) {
    return std::string(connstr);
  }
  const std::string& file = spec.path;
  if (spec.engine != detail::Engine::SQLite || file.empty() || file.front() == '/' || file.front() == ':' ||
      file.rfind("file:", 0) == 0) {
    return std::string(connstr);
  }
  // The value as written: after its key's "=" (and blanks or an opening quote).
  std::string out(connstr);
  for (std::size_t at = out.find(file); at != std::string::npos; at = out.find(file, at + 1)) {
    std::size_t before = at;
    while (before > 0 && (out[before - 1] == ' ' || out[before - 1] == '"' || out[before - 1] == '\'')) --before;
    if (before == 0 || out[before - 1] != '=') continue;
    // ...of the key that names the file.
    const std::size_t key_start = out.rfind(';', before - 1);
    std::string key = out.substr(key_start == std::string::npos ? 0 : key_start + 1,
                                 before - 1 - (key_start == std::string::npos ? 0 : key_start + 1));
    std::erase(key, ' ');
    for (char& ch : key) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (key != "datasource" && key != "database" && key != "filename") continue;
    std::string absolute(folder);
    if (!absolute.empty() && absolute.back() != '/') absolute += '/';
    absolute += file;
    return out.replace(at, file.size(), absolute);
  }
  return out;
}

RequestScope::RequestScope() : outer_(detail::t_request) {
  detail::ThePool().ReleaseParked();
  detail::t_request = detail::g_requests.fetch_add(1, std::memory_order_relaxed) + 1;
}
RequestScope::~RequestScope() {
  // A read kept for this request's next Open ends with the request.
  detail::ThePool().ReleaseParked();
  detail::t_request = outer_;
}

void SetPoolLimits(const PoolLimits& limits) { detail::ThePool().SetLimits(limits); }
PoolLimits GetPoolLimits() { return detail::ThePool().Limits(); }
void ClosePooledConnections(std::string_view connstr) { detail::ThePool().CloseIdle(connstr); }
int32_t OpenConnectionCount(std::string_view connstr) { return detail::ThePool().OpenCount(connstr); }
int32_t IdleConnectionCount(std::string_view connstr) { return detail::ThePool().IdleCount(connstr); }
uint64_t IdleStatementsRun(std::string_view connstr) { return detail::ThePool().IdleStatementsRun(connstr); }

}  // namespace qv::ado
