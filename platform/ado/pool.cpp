// The connection pool. Per connection string: the idle drivers (most recently given back last)
// and the count of drivers open; each driver opened gets the string's kept counts (SharedCounts),
// which outlive it. A sweeper thread, started with the first lease, closes drivers
// idle past the limit; drivers are opened and closed outside the pool's lock.
#include "platform/ado/pool.h"

#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <mutex>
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
};

struct PerString {
  std::vector<Idle> idle;
  int32_t open = 0;
  uint64_t generation = 0;
};

// Drivers this thread holds now: a holder never waits for another. (Trivially destructible: a
// page object held by a thread_local may give its driver back while the thread ends.)
thread_local int32_t t_held = 0;

class Pool {
 public:
  ~Pool() {
    std::vector<std::unique_ptr<Driver>> closing;
    {
      std::lock_guard<std::mutex> lock(mu_);
      alive_ = false;
      for (auto& [key, s] : strings_)
        for (auto& i : s.idle) closing.push_back(std::move(i.driver));
      strings_.clear();
    }
    sweep_cv_.notify_all();
    if (sweeper_.joinable()) sweeper_.join();
  }

  Lease Acquire(std::string_view connstr, int32_t timeout_seconds) {
    ParseConnectionString(connstr);  // a bad string fails before any wait
    std::string key(connstr);
    const auto deadline =
        timeout_seconds <= 0 ? Clock::time_point::max() : Clock::now() + std::chrono::seconds(timeout_seconds);
    std::unique_lock<std::mutex> lock(mu_);
    StartSweeperLocked();
    for (;;) {
      PerString& s = strings_[key];
      if (!s.idle.empty()) {
        Lease lease{std::move(s.idle.back().driver), key, s.generation};
        s.idle.pop_back();
        lock.unlock();
        bool usable = false;
        try {
          usable = lease.driver->ResetForReuse();
          if (usable) lease.driver->SetTimeout(timeout_seconds);
        } catch (...) {
          usable = false;
        }
        if (usable) {
          ++t_held;
          return lease;
        }
        lease.driver.reset();
        lock.lock();
        --strings_[key].open;
        continue;
      }
      if (s.open < limits_.max_per_string || t_held > 0) {
        ++s.open;
        const uint64_t generation = s.generation;
        lock.unlock();
        try {
          Lease lease{Open(key, timeout_seconds), key, generation};
          ++t_held;
          return lease;
        } catch (...) {
          lock.lock();
          --strings_[key].open;
          lock.unlock();
          cv_.notify_one();
          throw;
        }
      }
      if (cv_.wait_until(lock, deadline) == std::cv_status::timeout && Clock::now() >= deadline) {
        throw vb::ScriptError(err::kProvider, "Timeout expired: no connection to the database became free.");
      }
    }
  }

  void GiveBack(Lease lease) {
    if (t_held > 0) --t_held;
    bool reusable = false;
    try {
      reusable = lease.driver->ResetForReuse();
    } catch (...) {
      reusable = false;
    }
    std::unique_ptr<Driver> closing;
    {
      std::lock_guard<std::mutex> lock(mu_);
      auto it = strings_.find(lease.key);
      if (!alive_ || it == strings_.end()) {
        closing = std::move(lease.driver);
      } else if (!reusable || it->second.generation != lease.generation) {
        --it->second.open;
        closing = std::move(lease.driver);
      } else {
        it->second.idle.push_back({std::move(lease.driver), Clock::now()});
      }
    }
    cv_.notify_one();
    closing.reset();
  }

  void SetLimits(const PoolLimits& limits) {
    std::lock_guard<std::mutex> lock(mu_);
    limits_.max_per_string = std::max(1, limits.max_per_string);
    limits_.idle_seconds = std::max(1, limits.idle_seconds);
    cv_.notify_all();
    sweep_cv_.notify_all();
  }

  PoolLimits Limits() {
    std::lock_guard<std::mutex> lock(mu_);
    return limits_;
  }

  void CloseIdle(std::string_view connstr) {
    std::vector<std::unique_ptr<Driver>> closing;
    {
      std::lock_guard<std::mutex> lock(mu_);
      for (auto& [key, s] : strings_) {
        if (!connstr.empty() && key != connstr) continue;
        ++s.generation;
        for (auto& i : s.idle) closing.push_back(std::move(i.driver));
        s.open -= static_cast<int32_t>(s.idle.size());
        s.idle.clear();
      }
    }
    cv_.notify_all();
    closing.clear();
    // The counts kept for the string go too, with the handle that watches its file.
    SharedCounts::Release(connstr);
  }

  int32_t OpenCount(std::string_view connstr) {
    std::lock_guard<std::mutex> lock(mu_);
    auto it = strings_.find(std::string(connstr));
    return it == strings_.end() ? 0 : it->second.open;
  }

  int32_t IdleCount(std::string_view connstr) {
    std::lock_guard<std::mutex> lock(mu_);
    auto it = strings_.find(std::string(connstr));
    return it == strings_.end() ? 0 : static_cast<int32_t>(it->second.idle.size());
  }

 private:
  static std::unique_ptr<Driver> Open(const std::string& connstr, int32_t timeout_seconds) {
    const ConnSpec spec = ParseConnectionString(connstr);
    std::unique_ptr<Driver> driver = spec.engine == Engine::SQLite ? OpenSqlite(spec.path, timeout_seconds, false)
                                                                   : OpenPostgres(spec.pg, timeout_seconds);
    driver->set_shared_counts(SharedCounts::Of(connstr));
    return driver;
  }

  // The sweeper starts with the stop and reload signals blocked (it inherits the mask in force
  // here), so that a program's own signal handling gets them, whichever thread opened the pool.
  void StartSweeperLocked() {
    if (sweeper_.joinable()) return;
    sigset_t blocked, before;
    sigemptyset(&blocked);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&blocked, sig);
    pthread_sigmask(SIG_BLOCK, &blocked, &before);
    sweeper_ = std::thread([this] { Sweep(); });
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
  }

  // Closes drivers idle past the limit, a few times per idle period.
  void Sweep() {
    std::unique_lock<std::mutex> lock(mu_);
    while (alive_) {
      const auto period = std::chrono::seconds(std::max(1, limits_.idle_seconds / 4));
      sweep_cv_.wait_for(lock, period);
      if (!alive_) break;
      const auto cutoff = Clock::now() - std::chrono::seconds(limits_.idle_seconds);
      std::vector<std::unique_ptr<Driver>> closing;
      for (auto& [key, s] : strings_) {
        // The oldest idle drivers are at the front.
        auto stale = std::find_if(s.idle.begin(), s.idle.end(), [&](const Idle& i) { return i.since > cutoff; });
        for (auto it = s.idle.begin(); it != stale; ++it) closing.push_back(std::move(it->driver));
        s.open -= static_cast<int32_t>(stale - s.idle.begin());
        s.idle.erase(s.idle.begin(), stale);
      }
      if (closing.empty()) continue;
      lock.unlock();
      closing.clear();
      cv_.notify_all();
      lock.lock();
    }
  }

  std::mutex mu_;
  std::condition_variable cv_;        // a driver came back or a slot came free
  std::condition_variable sweep_cv_;  // the sweeper's wake-up
  std::unordered_map<std::string, PerString> strings_;
  PoolLimits limits_;
  bool alive_ = true;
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

void SetPoolLimits(const PoolLimits& limits) { detail::ThePool().SetLimits(limits); }
PoolLimits GetPoolLimits() { return detail::ThePool().Limits(); }
void ClosePooledConnections(std::string_view connstr) { detail::ThePool().CloseIdle(connstr); }
int32_t OpenConnectionCount(std::string_view connstr) { return detail::ThePool().OpenCount(connstr); }
int32_t IdleConnectionCount(std::string_view connstr) { return detail::ThePool().IdleCount(connstr); }

}  // namespace qv::ado
