// The connections of the host. Each I/O thread runs an event loop (an I/O context) of its own,
// and the acceptor gives the connections to them in turn; a connection lives on its loop alone,
// so its handlers never run at the same time. It reads a request head under the header deadline,
// checks it, reads the body under a deadline in proportion to its length, then hands the whole
// request to the worker pool's shard of its loop; the worker's answer comes back to the loop to
// be written, head and body in one write. A refused request is answered, then the connection is
// closed after draining what the client still sends (so the client reads the answer instead of
// a reset).
#include "host/http_transport.h"

#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/sendfile.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <deque>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

#include "platform/web/codec.h"

namespace qv::host {

using namespace std::string_view_literals;
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
// A connection's socket and timers, bound to their loop's own executor type (no type-erased
// executor around each operation and its completion).
using Socket = asio::basic_stream_socket<tcp, asio::io_context::executor_type>;
using Timer = asio::basic_waitable_timer<std::chrono::steady_clock, asio::wait_traits<std::chrono::steady_clock>,
                                         asio::io_context::executor_type>;

namespace {

// What a refused connection still reads from its client before closing, at most.
constexpr std::chrono::seconds kDrainTime{5};
constexpr std::uint64_t kDrainBytes = 64u << 20;

// The CPUs the process may run on (all of the machine's when the kernel does not say; 0 when
// nothing says).
int AllowedCpus() {
  int cpus = 0;
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) cpus = CPU_COUNT(&set);
  if (cpus <= 0) cpus = static_cast<int>(std::thread::hardware_concurrency());
  return cpus;
}

// The I/O threads: as configured, or one for each CPU the process may run on, at least 2.
std::size_t IoThreadCount(int configured) {
  if (configured > 0) return static_cast<std::size_t>(configured);
  return static_cast<std::size_t>(std::max(2, AllowedCpus()));
}

constexpr int kWorkersPerCpu = 8;
constexpr int kMaxWorkers = 64;

// The Date header's text for now; made once a second on each thread that writes answers.
const std::string& DateNow() {
  thread_local std::time_t second = -1;
  thread_local std::string text;
  const std::time_t now = std::time(nullptr);
  if (now != second) {
    text = web::HttpDate(now);
    second = now;
  }
  return text;
}

// `value` without the spaces and tabs around it (as a header field's value is sent).
std::string_view TrimmedValue(std::string_view value) {
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
  return value;
}

// The threads that run requests, in shards: one for each I/O thread (fewer when there are fewer
// workers), each with its own lock, queue and workers, so that the I/O threads do not meet on one
// lock to hand requests over. As with one queue, no request waits while a worker sleeps: a
// request handed to a shard whose workers are all busy wakes a sleeping worker of another shard,
// and a worker takes from the other shards' queues before it sleeps.
class WorkerPool {
 public:
  using Task = std::function<void()>;

  WorkerPool(std::size_t threads, std::size_t shards)
      : count_(std::max<std::size_t>(1, std::min(shards, threads))), shards_(new Shard[count_]) {
    for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this, i] { Run(shards_[i % count_]); });
  }
  ~WorkerPool() { Join(); }
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Runs `task` on a worker, preferably one of shard `shard` (taken modulo the shards).
  void Post(std::size_t shard, Task task) {
    Shard& own = shards_[shard % count_];
    Sleeper* woken;
    {
      std::lock_guard<std::mutex> lock(own.mu);
      own.tasks.push_back(std::move(task));
      own.queued.store(own.tasks.size(), std::memory_order_relaxed);
      woken = Claim(own);
    }
    // Woken after the lock is let go, so that the worker does not wake only to wait for it.
    if (woken) return woken->cv.notify_one();
    // Every worker of the shard is busy. A worker about to sleep sees this count change and looks
    // again; one asleep already is woken here.
    pushes_.fetch_add(1);
    for (std::size_t k = 1; k < count_; ++k) {
      Shard& other = shards_[(shard + k) % count_];
      if (other.idle_hint.load() == 0) continue;
      {
        std::lock_guard<std::mutex> lock(other.mu);
        woken = Claim(other);
      }
      if (woken) return woken->cv.notify_one();
    }
  }

  // Once nothing more is posted: lets the workers run out what is queued, and ends them.
  void Join() {
    for (std::size_t i = 0; i < count_; ++i) {
      std::lock_guard<std::mutex> lock(shards_[i].mu);
      shards_[i].stopping = true;
      for (Sleeper* s : shards_[i].sleepers) s->cv.notify_one();
    }
    for (auto& t : threads_) t.join();
    threads_.clear();
  }

 private:
  // A worker's own wake-up, which lives as long as its thread: a worker is woken by name, so a
  // wake-up meant for it cannot be taken by another worker that has just begun to wait.
  struct Sleeper {
    std::condition_variable cv;
    bool woken = false;  // under its shard's lock
  };
  struct alignas(64) Shard {
    std::mutex mu;
    std::deque<Task> tasks;                 // under mu
    std::vector<Sleeper*> sleepers;         // under mu: the workers asleep, the last to sleep last
    bool stopping = false;                  // under mu
    std::atomic<std::size_t> queued{0};     // tasks.size(), read without the lock
    std::atomic<std::size_t> idle_hint{0};  // sleepers.size(), read without the lock
  };

  // Takes a sleeping worker of `s` (its lock held), for the caller to notify once it has let
  // the lock go; null when none sleeps.
  static Sleeper* Claim(Shard& s) {
    if (s.sleepers.empty()) return nullptr;
    Sleeper* w = s.sleepers.back();
    s.sleepers.pop_back();
    s.idle_hint.store(s.sleepers.size());
    w->woken = true;
    return w;
  }

  static bool TakeFrom(Shard& s, Task& task) {
    if (s.tasks.empty()) return false;
    task = std::move(s.tasks.front());
    s.tasks.pop_front();
    s.queued.store(s.tasks.size(), std::memory_order_relaxed);
    return true;
  }

  void Run(Shard& own) {
    // The workers run as batch threads: one that is woken does not take the CPU from the thread
    // that woke it. An I/O thread wakes a worker for every request it hands over; as an ordinary
    // thread, the woken worker took the I/O thread's CPU at once, and the I/O thread, with the
    // answers and requests of all its connections, waited behind the workers of that CPU for
    // their time slices (which also cut a handler's run into slices). A batch thread keeps its
    // weight, so the workers get as much of the CPUs as before; they run when the I/O thread
    // waits, and a handler mostly runs to its end. Refused (a kernel without the policy): as
    // before.
    sched_param normal{};
    pthread_setschedparam(pthread_self(), SCHED_BATCH, &normal);
    Sleeper me;
    Task task;
    while (Take(own, me, task)) {
      task();
      task = nullptr;
    }
  }

  // The next task for worker `me` of `own`: its own shard's first, else another's; sleeps until
  // there is one. False once the pool is stopping and nothing is queued.
  bool Take(Shard& own, Sleeper& me, Task& task) {
    for (;;) {
      const auto seen = pushes_.load();
      {
        std::lock_guard<std::mutex> lock(own.mu);
        if (TakeFrom(own, task)) return true;
      }
      for (std::size_t k = 0; k < count_; ++k) {
        Shard& other = shards_[k];
        if (&other == &own || other.queued.load(std::memory_order_relaxed) == 0) continue;
        std::lock_guard<std::mutex> lock(other.mu);
        if (TakeFrom(other, task)) return true;
      }
      std::unique_lock<std::mutex> lock(own.mu);
      if (TakeFrom(own, task)) return true;
      if (own.stopping) return false;
      me.woken = false;
      own.sleepers.push_back(&me);
      own.idle_hint.store(own.sleepers.size());
      if (pushes_.load() != seen) {
        // A request went to a busy shard while this worker looked: look again.
        own.sleepers.pop_back();
        own.idle_hint.store(own.sleepers.size());
        continue;
      }
      me.cv.wait(lock, [&] { return me.woken || own.stopping; });
      if (!me.woken) {  // stopping: no longer asleep
        std::erase(own.sleepers, &me);
        own.idle_hint.store(own.sleepers.size());
      }
    }
  }

  std::size_t count_;
  std::unique_ptr<Shard[]> shards_;
  std::atomic<std::uint64_t> pushes_{0};  // requests posted to a shard with no worker asleep
  std::vector<std::thread> threads_;
};

}  // namespace

int DefaultWorkersFor(int cpus) {
  if (cpus <= 0) return kMaxWorkers;  // nothing tells: as many as ever
  return std::min(cpus, kMaxWorkers / kWorkersPerCpu) * kWorkersPerCpu;
}

int DefaultWorkers() { return DefaultWorkersFor(AllowedCpus()); }

std::string HttpRequest::Header(std::string_view name) const {
  for (const auto& [n, v] : headers) {
    if (web::EqualsIgnoreCase(n, name)) return v;
  }
  return "";
}

bool HttpRequest::HasHeader(std::string_view name) const {
  for (const auto& h : headers) {
    if (web::EqualsIgnoreCase(h.first, name)) return true;
  }
  return false;
}

void HttpResponse::Set(std::string_view name, std::string value) {
  std::erase_if(headers, [&](const auto& h) { return web::EqualsIgnoreCase(h.first, name); });
  headers.emplace_back(std::string(name), std::move(value));
}

void HttpResponse::Add(std::string name, std::string value) {
  headers.emplace_back(std::move(name), std::move(value));
}

std::string HttpResponse::Header(std::string_view name) const {
  for (const auto& [n, v] : headers) {
    if (web::EqualsIgnoreCase(n, name)) return v;
  }
  return "";
}

void HttpResponse::SetContent(int status_code, std::string content, std::string content_type) {
  status = status_code;
  body = std::move(content);
  file_body.reset();
  Set("Content-Type", std::move(content_type));
}

class Connection;

// The snapshot readings of one I/O thread's requests (HttpTransport::TakeReadings), driven on
// that thread alone: a request that arrives while no reading is in flight has one sent for it
// (at the end of the loop's turn, so that the requests that arrived in the same turn share it);
// one that arrives while a reading is in flight waits for the next, sent as soon as that one
// answers. An answer hands over every request it was sent for, with it. Nothing here waits on
// the server: the connection is libpq's non-blocking one, its socket watched by the loop (and
// never closed by it).
//
// A failure never holds a page back: a reading not answered within kAnswerWithin (a round trip
// takes a tenth of a millisecond; a server that has not answered in this long is stalled or
// gone, and the page's own snapshot costs less than waiting on), a connection that fails or is
// lost, hands the waiting requests over without one. A connection being made (an address
// looked up, a secure session, a password checked) is waited for up to kConnectWithin, but
// requests wait on it only for the first kAnswerWithin: then those waiting are handed over
// without a reading, and so is every request until it is made. A lost connection that
// had worked is made again at the next request; one that cannot be made is tried again only
// after a back-off (doubled at each failure, up to kLastBackOff), and until then requests are
// handed over at once. One line on the standard error tells a failure, once until readings work again.
class Readings {
 public:
  Readings(asio::io_context& io, std::string_view connstr) : reader_(connstr), socket_(io), timer_(io) {}
  ~Readings() { Forget(); }
  Readings(const Readings&) = delete;
  Readings& operator=(const Readings&) = delete;

  // A request that arrived whole, to be handed over with a reading.
  void Join(std::shared_ptr<Connection> c);
  // On the server's stop: closes the connection and hands every waiting request over.
  void Stop();

 private:
  using Clock = std::chrono::steady_clock;
  using Batch = std::vector<std::shared_ptr<Connection>>;
  using Wait = ado::ServerReader::Wait;
  using State = ado::ServerReader::State;
  static constexpr Clock::time_point kNever = Clock::time_point::max();
  static constexpr std::chrono::milliseconds kAnswerWithin{20};
  static constexpr std::chrono::milliseconds kConnectWithin{10000};
  static constexpr std::chrono::milliseconds kFirstBackOff{250};
  static constexpr std::chrono::milliseconds kLastBackOff{10000};

  void SendNow();
  void After(Wait wait);
  void Watch(Wait wait);
  void Failed(const char* why);
  void Forget();
  void SetTimer();
  // Whether requests wait for the connection being made (until hold_).
  bool Holding() const { return reader_.state() == State::kConnecting && !waiting_.empty(); }
  static void HandOver(Batch& batch, const std::shared_ptr<const ado::ServerReading>& reading);

  ado::ServerReader reader_;
  asio::posix::basic_stream_descriptor<asio::io_context::executor_type> socket_;
  Timer timer_;
  Batch waiting_;  // the requests for the next reading
  Batch sent_;     // the requests the reading in flight was sent for
  bool send_posted_ = false;
  int watched_ = -1;                 // the socket socket_ stands for, -1 for none
  std::uint64_t waits_ = 0;          // socket waits set; the handler of one replaced does nothing
  Clock::time_point due_ = kNever;   // what is awaited (a connection, an answer) is given up then
  Clock::time_point hold_ = kNever;  // while connecting: the waiting requests go on without then
  bool timer_set_ = false;
  std::uint64_t timer_waits_ = 0;
  Clock::time_point retry_at_{};  // while closed, no connection is tried before this
  Clock::duration back_off_ = kFirstBackOff;
  bool worked_ = false;  // a reading was answered on the connection
  bool told_ = false;    // a failure was told since readings last worked
  bool stopped_ = false;
};

struct HttpTransport::Impl {
  TransportLimits limits;
  Handler handler;
  Refusal refusal;
  QuickHandler quick;
  std::mutex mu;
  std::map<std::string, int> per_address;                 // open connections of each address
  std::map<Connection*, std::weak_ptr<Connection>> live;  // every open connection
  std::atomic<bool> running{false};
  std::atomic<bool> stopping{false};
  // Declared after what connections use in their destructors: destroying a context destroys
  // the connections its pending handlers hold. One for each I/O thread, each run by that thread
  // alone; the first is run by Serve's own thread and holds the acceptor.
  std::vector<std::unique_ptr<asio::io_context>> contexts;
  // Keep every context running while serving, also when a context's connections all wait for
  // their workers; let go (under mu) once a stop has closed every connection.
  std::vector<asio::executor_work_guard<asio::io_context::executor_type>> serving;
  bool released = false;          // under mu: `serving` let go
  std::size_t next_context = 0;   // the context of the next connection accepted (on the acceptor's)
  tcp::acceptor acceptor;         // used on the first context's thread only, once serving
  asio::steady_timer stop_timer;  // the bound of a stop, on the same thread
  std::optional<WorkerPool> workers;
  // One for each context when the requests are handed over with readings, else none.
  std::vector<std::unique_ptr<Readings>> readings;

  Impl(TransportLimits l, Handler h, Refusal r, QuickHandler q)
      : limits(l),
        handler(std::move(h)),
        refusal(std::move(r)),
        quick(std::move(q)),
        contexts(MakeContexts(IoThreadCount(l.io_threads))),
        acceptor(contexts[0]->get_executor()),
        stop_timer(contexts[0]->get_executor()) {}

  static std::vector<std::unique_ptr<asio::io_context>> MakeContexts(std::size_t n) {
    std::vector<std::unique_ptr<asio::io_context>> out;
    for (std::size_t i = 0; i < n; ++i) out.push_back(std::make_unique<asio::io_context>(1));
    return out;
  }

  // Lets the contexts end once their last handlers ran (mu held).
  void Release() {
    if (released) return;
    released = true;
    for (auto& guard : serving) guard.reset();
  }

  bool Admit(const std::string& address) {
    std::lock_guard<std::mutex> lock(mu);
    int& n = per_address[address];
    if (n >= limits.max_connections_per_address) {
      if (n == 0) per_address.erase(address);
      return false;
    }
    ++n;
    return true;
  }
  // A connection `c` closed (null: a proxied request ended); `address` is no longer counted
  // for it ("" when it was not counted).
  void Leave(Connection* c, const std::string& address) {
    std::lock_guard<std::mutex> lock(mu);
    if (c) live.erase(c);
    if (!address.empty()) {
      auto it = per_address.find(address);
      if (it != per_address.end() && --it->second <= 0) per_address.erase(it);
    }
    // The last connection of a stop: its bound has nothing left to wait for.
    if (stopping && running && live.empty()) {
      asio::post(stop_timer.get_executor(), [this] { stop_timer.cancel(); });
      Release();
    }
  }

  void Accept();
  void CloseAll();
  void ForceCloseAll();
};

class Connection : public std::enable_shared_from_this<Connection> {
 public:
  // `address`: the peer's address, counted against the cap unless `proxy` (a trusted proxy,
  // whose clients are counted per request instead).
  // `shard`: the worker shard of the connection's I/O context.
  Connection(HttpTransport::Impl* owner, Socket socket, std::string address, bool proxy, std::size_t shard)
      : owner_(owner), socket_(std::move(socket)), address_(std::move(address)), proxy_(proxy), shard_(shard) {}
  ~Connection() {
    LeaveRequest();
    owner_->Leave(this, proxy_ ? std::string() : address_);
  }

  void Start() { ReadHead(); }

  // On the server's stop: a connection waiting for a request closes now; one that has begun to
  // receive a request (its bytes have arrived, read or not), or whose request a worker runs or
  // whose answer is being written, closes once that answer is written. The wait for a head is
  // cancelled rather than closed under it: bytes that its read took from the socket a moment ago
  // show once it returns (OnHead).
  void StopNow() {
    if (busy_ || RequestArrived()) return;
    beast::error_code e;
    socket_.cancel(e);
  }
  // At the end of a stop's bound: closes whatever it is doing.
  void CloseNow() { Close(); }
  auto executor() { return socket_.get_executor(); }

 private:
  using Clock = std::chrono::steady_clock;
  static constexpr Clock::time_point kNever = Clock::time_point::max();

  // The deadline of what the connection waits for now (a request, an answer's write, a drain):
  // when it passes before the wait ends, the connection is closed and the wait ends as timed
  // out. One timer stands for it, set for the deadline or before it; a deadline moved later
  // (the next request's) leaves the timer as it is, and the timer, once it fires, is set again
  // for the deadline it finds. So a request costs no timer operations on the loop, only a
  // clock read for each deadline.
  void SetDeadline(Clock::duration within) {
    deadline_ = Clock::now() + within;
    if (timer_set_ && deadline_timer_.expiry() <= deadline_) return;
    SetTimer();
  }
  // No deadline (a worker runs the request; an answer sent from a file has its own timer).
  void ClearDeadline() { deadline_ = kNever; }

  void SetTimer() {
    deadline_timer_.expires_at(deadline_);  // a wait set for later ends as cancelled
    timer_set_ = true;
    deadline_timer_.async_wait(
        [self = shared_from_this(), wait = ++timer_waits_](beast::error_code ec) { self->OnTimer(ec, wait); });
  }

  void OnTimer(beast::error_code ec, std::uint64_t wait) {
    if (wait != timer_waits_) return;  // replaced by a wait for an earlier deadline
    timer_set_ = false;
    if (ec || !socket_.is_open() || deadline_ == kNever) return;  // closed, or nothing is due
    if (Clock::now() < deadline_) return SetTimer();
    timed_out_ = true;
    Close();  // the wait in progress ends with an error, taken as the time-out
  }
  void ReadHead() {
    parser_.emplace();
    parser_->header_limit(owner_->limits.max_header_bytes);
    parser_->body_limit(owner_->limits.max_body);
    SetDeadline(owner_->limits.header_deadline);
    http::async_read_header(socket_, buffer_, *parser_,
                            [self = shared_from_this()](beast::error_code ec, std::size_t) { self->OnHead(ec); });
  }

  void OnHead(beast::error_code ec) {
    if (timed_out_) return Close();
    if (ec == asio::error::operation_aborted && owner_->stopping) {
      if (!RequestArrived()) return Close();
      return ReadHead();  // a request had begun: read it whole and answer it
    }
    if (ec == http::error::header_limit) return Refuse(431);
    if (ec == http::error::body_limit) return Refuse(413);  // its Content-Length is over the cap
    if (ec) {
      // A closed or timed-out connection, or a request that does not parse.
      if (ec == http::error::end_of_stream || ec == asio::error::operation_aborted ||
          ec == asio::error::connection_reset || ec == asio::error::eof) {
        return Close();
      }
      return Refuse(400);
    }
    auto& msg = parser_->get();
    const std::size_t fields = FillHead(msg);
    if (proxy_) {
      // The client behind the proxy holds one of its connections while its request runs.
      if (!owner_->Admit(request_.remote_addr)) return Refuse(503);
      counted_ = request_.remote_addr;
    }
    if (fields > owner_->limits.max_header_fields) return Refuse(431);
    const auto length = parser_->content_length();
    if (length && *length > owner_->limits.max_body) return Refuse(413);
    if (parser_->is_done()) return Dispatch();
    const std::uint64_t expected = length ? *length : owner_->limits.max_body;
    SetDeadline(owner_->limits.body_deadline_base +
                std::chrono::milliseconds(expected * 1000 / owner_->limits.body_min_rate));
    if (web::EqualsIgnoreCase(std::string(msg[http::field::expect]), "100-continue")) {
      static const std::string kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
      asio::async_write(socket_, asio::buffer(kContinue),
                        [self = shared_from_this()](beast::error_code e, std::size_t) {
                          if (e) return self->Close();
                          self->ReadBody();
                        });
      return;
    }
    ReadBody();
  }

  void ReadBody() {
    http::async_read(socket_, buffer_, *parser_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
      if (self->timed_out_) return self->Close();
      if (ec == http::error::body_limit) return self->Refuse(413);
      if (ec == asio::error::eof || ec == http::error::end_of_stream || ec == http::error::partial_message ||
          ec == asio::error::connection_reset) {
        return self->Close();
      }
      if (ec) return self->Refuse(400);
      self->Dispatch();
    });
  }

  // The request's head into request_ (empty: Written left it so, or the connection is new);
  // returns the number of its header fields.
  std::size_t FillHead(const http::request<http::string_body>& msg) {
    std::size_t fields = 0;
    for (auto it = msg.begin(); it != msg.end(); ++it) ++fields;
    request_.method = std::string(msg.method_string());
    request_.target = std::string(msg.target());
    const auto q = request_.target.find('?');
    request_.path = web::PercentDecode(std::string_view(request_.target).substr(0, q), web::Plus::kLiteral);
    if (q != std::string::npos) request_.query = request_.target.substr(q + 1);
    if (msg.version() == 11) {
      request_.version = "HTTP/1.1";
    } else {
      request_.version = "HTTP/" + std::to_string(msg.version() / 10) + "." + std::to_string(msg.version() % 10);
    }
    request_.headers.reserve(std::min(fields, owner_->limits.max_header_fields + 1));
    for (const auto& f : msg) {
      request_.headers.emplace_back(std::string(f.name_string()), std::string(f.value()));
      if (request_.headers.size() > owner_->limits.max_header_fields) break;
    }
    request_.peer_addr = address_;
    if (proxy_) {
      ForwardedClient client = ClientOf(owner_->limits.trusted_proxies, address_, request_.headers);
      request_.remote_addr = std::move(client.address);
      request_.forwarded_scheme = std::move(client.scheme);
      request_.forwarded_host = std::move(client.host);
    } else {
      request_.remote_addr = address_;
    }
    // The connection's own end, asked of the socket once.
    if (!local_known_) {
      beast::error_code e;
      const auto local = socket_.local_endpoint(e);
      if (!e) {
        local_addr_ = local.address().to_string();
        local_port_ = local.port();
      }
      local_known_ = true;
    }
    request_.local_addr = local_addr_;
    request_.local_port = local_port_;
    return fields;
  }

  void Dispatch() {
    request_.body = std::move(parser_->get().body());
    keep_alive_ = parser_->get().keep_alive();
    head_ = parser_->get().method() == http::verb::head;
    ClearDeadline();
    busy_ = true;
    if (owner_->quick) {
      HttpResponse quick;
      bool answered = false;
      try {
        answered = owner_->quick(request_, quick);
      } catch (...) {
        answered = false;  // the worker answers it, and tells what went wrong
      }
      if (answered) return Write(quick, false);
    }
    if (!owner_->readings.empty()) return owner_->readings[shard_]->Join(shared_from_this());
    HandOver(nullptr);
  }

 public:
  // Hands the request that arrived (Dispatch) to a worker, with `reading` when there is one.
  void HandOver(const std::shared_ptr<const ado::ServerReading>& reading) {
    request_.reading = reading;
    // The worker owns request_ and answer_ until its answer is posted back; the connection's
    // own thread touches neither meanwhile (busy_).
    owner_->workers->Post(shard_, [self = shared_from_this()] {
      HttpResponse& response = self->answer_;
      response = HttpResponse();
      auto failed = [&](const std::string& what) {
        std::cerr << "error serving " << self->request_.path << " to " << self->request_.remote_addr << ": "
                  << what << "\n";
        response = HttpResponse();
        self->owner_->refusal(500, self->request_, response);
      };
      try {
        self->owner_->handler(self->request_, response);
      } catch (const std::exception& e) {
        failed(e.what());
      } catch (...) {
        failed("an exception that is not a std::exception");
      }
      auto executor = self->socket_.get_executor();
      asio::post(executor, [self = std::move(self)] { self->Write(self->answer_, false); });
    });
  }

 private:
  // Answers `status` from the transport itself, then closes the connection.
  void Refuse(int status) {
    if (request_.method.empty() && parser_) {
      // The head did not parse as a whole: take what is known of it.
      request_.method = std::string(parser_->get().method_string());
      const std::string target(parser_->get().target());
      request_.path =
          web::PercentDecode(std::string_view(target).substr(0, target.find('?')), web::Plus::kLiteral);
    }
    if (request_.remote_addr.empty()) request_.remote_addr = request_.peer_addr = address_;
    HttpResponse response;
    owner_->refusal(status, request_, response);
    keep_alive_ = false;
    head_ = false;
    Write(response, true);
  }

  // Writes `answer` (taking its body and file): its head and body in one write, or the head and
  // then the file.
  void Write(HttpResponse& answer, bool drain) {
    busy_ = true;    // until the answer is written
    LeaveRequest();  // before the answer goes out, so the client's next request finds it counted out
    const bool from_file = answer.file_body.has_value();
    const std::size_t size = from_file ? static_cast<std::size_t>(answer.file_body->length) : answer.body.size();
    keep_alive_ = keep_alive_ && !owner_->stopping;
    WriteHead(answer, size);
    const auto deadline =
        owner_->limits.body_deadline_base + std::chrono::milliseconds(size * 1000 / owner_->limits.body_min_rate);
    if (from_file && !head_) {
      HttpResponse::FileBody file = std::move(*answer.file_body);
      answer = HttpResponse();
      return WriteFromFile(std::move(file), deadline, drain);
    }
    if (!head_ && !from_file) body_ = std::move(answer.body);
    answer = HttpResponse();
    SetDeadline(deadline);
    const std::array<asio::const_buffer, 2> buffers{asio::buffer(head_text_), asio::buffer(body_)};
    asio::async_write(socket_, buffers, [self = shared_from_this(), drain](beast::error_code ec, std::size_t) {
      self->body_ = std::string();
      if (self->timed_out_) ec = beast::error::timeout;
      self->Written(ec, drain);
    });
  }

  // The status line and header of `answer` into head_text_, with the fields the transport adds:
  // the Date when the answer has none, the Content-Length of `size` bytes (none for a 304, which
  // has no body), and "Connection: close" when the connection closes after it. A value is sent
  // without the spaces and tabs around it.
  void WriteHead(const HttpResponse& answer, std::size_t size) {
    std::string& h = head_text_;
    h.clear();
    const unsigned code = static_cast<unsigned>(answer.status);
    if (code > 999) throw std::invalid_argument("invalid status-code");
    const auto reason = http::obsolete_reason(static_cast<http::status>(code));
    const std::string& date = DateNow();
    // The status line, the answer's fields, the Date and the Content-Length are copied into room
    // made for them at once: the status line takes 15 bytes and the reason's, the Date 8 and the
    // date's, the Content-Length at most 38, every field of the answer its name and value and 4.
    std::size_t room = 15 + reason.size() + 8 + date.size() + 38;
    for (const auto& [name, value] : answer.headers) room += name.size() + value.size() + 4;
    h.resize(room);
    char* at = h.data();
    const auto put = [&at](std::string_view piece) {
      std::memcpy(at, piece.data(), piece.size());
      at += piece.size();
    };
    put("HTTP/1.1 "sv);
    *at++ = static_cast<char>('0' + code / 100);
    *at++ = static_cast<char>('0' + code / 10 % 10);
    *at++ = static_cast<char>('0' + code % 10);
    *at++ = ' ';
    put(std::string_view(reason.data(), reason.size()));
    put("\r\n"sv);
    const bool sized = answer.status != 304;
    bool dated = false;
    const std::string* connection = nullptr;  // the answer's own Connection field, if any
    for (const auto& [name, value] : answer.headers) {
      if (sized && web::EqualsIgnoreCase(name, "Content-Length")) continue;  // the transport's own
      if (web::EqualsIgnoreCase(name, "Connection")) {
        if (!connection) connection = &value;
        continue;
      }
      if (!dated && web::EqualsIgnoreCase(name, "Date")) dated = true;
      put(name);
      put(": "sv);
      put(TrimmedValue(value));
      put("\r\n"sv);
    }
    if (!dated) {
      put("Date: "sv);
      put(date);
      put("\r\n"sv);
    }
    if (sized) {
      put("Content-Length: "sv);
      at = std::to_chars(at, at + 20, size).ptr;  // at most 20 digits
      put("\r\n"sv);
    }
    h.resize(static_cast<std::size_t>(at - h.data()));
    if (connection) {
      // The answer's own tokens, with "close" or "keep-alive" made to say what happens.
      http::response<http::empty_body> fields;
      fields.version(11);
      fields.set(http::field::connection, std::string(TrimmedValue(*connection)));
      fields.keep_alive(keep_alive_);
      const auto tokens = fields[http::field::connection];
      if (!tokens.empty()) {
        h += "Connection: "sv;
        h.append(tokens.data(), tokens.size());
        h += "\r\n"sv;
      }
    } else if (!keep_alive_) {
      h += "Connection: close\r\n"sv;
    }
    h += "\r\n"sv;
  }

  // An answer is written (or could not be): the connection reads its next request, drains or
  // closes.
  void Written(beast::error_code ec, bool drain) {
    busy_ = false;
    if (ec) return Close();
    if (drain) return Drain();
    if (!keep_alive_) return Close();
    // The answered request's parser no longer tells whether a next request has begun.
    parser_.reset();
    // Stopping: the next request is answered only when it is here already.
    if (owner_->stopping && !RequestArrived()) return Close();
    request_ = HttpRequest();
    ReadHead();
  }

  // The head in head_text_, then the file's bytes from its descriptor to the socket (sendfile), as
  // fast as the client takes them, within `deadline`.
  void WriteFromFile(HttpResponse::FileBody body, std::chrono::steady_clock::duration deadline, bool drain) {
    sending_ = Sending{0, std::move(body)};
    if (!non_blocking_) {  // once for the connection (an ioctl)
      beast::error_code e;
      socket_.native_non_blocking(true, e);
      if (e) return Written(e, drain);
      non_blocking_ = true;
    }
    ClearDeadline();
    send_timer_.expires_after(deadline);
    send_timer_.async_wait([self = shared_from_this()](beast::error_code ec) {
      if (!ec && self->sending_) self->Close();  // the client did not take the file in time
    });
    SendSome(drain);
  }

  // Sends what the socket takes now; waits for room for the rest.
  void SendSome(bool drain) {
    Sending& s = *sending_;
    const int socket = socket_.native_handle();
    auto failed = [&](int error) {
      sending_.reset();
      send_timer_.cancel();
      Written(beast::error_code(error, beast::system_category()), drain);
    };
    const std::string& head = head_text_;
    while (s.head_sent < head.size()) {
      const ssize_t n =
          ::send(socket, head.data() + s.head_sent, head.size() - s.head_sent, MSG_NOSIGNAL | MSG_MORE);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return WaitToSend(drain);
      if (n < 0) return failed(errno);
      s.head_sent += static_cast<std::size_t>(n);
    }
    while (s.body.length > 0) {
      off_t offset = static_cast<off_t>(s.body.offset);
      const ssize_t n = ::sendfile(socket, s.body.file->fd(), &offset,
                                   static_cast<std::size_t>(std::min<std::uint64_t>(s.body.length, 1u << 30)));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return WaitToSend(drain);
      if (n < 0) return failed(errno);
      if (n == 0) return failed(EIO);  // the file shrank: the length told cannot be kept
      s.body.offset += static_cast<std::uint64_t>(n);
      s.body.length -= static_cast<std::uint64_t>(n);
    }
    sending_.reset();
    send_timer_.cancel();
    Written(beast::error_code(), drain);
  }

  void WaitToSend(bool drain) {
    socket_.async_wait(tcp::socket::wait_write, [self = shared_from_this(), drain](beast::error_code ec) {
      if (!self->sending_) return;
      if (ec) {
        self->sending_.reset();
        self->send_timer_.cancel();
        return self->Written(ec, drain);
      }
      self->SendSome(drain);
    });
  }

  // True when bytes of a request have come: read into the buffer or the parser, or waiting in
  // the socket.
  bool RequestArrived() {
    beast::error_code e;
    return buffer_.size() > 0 || (parser_ && parser_->got_some()) || socket_.available(e) > 0;
  }

  // Reads and drops what the client still sends, for a short while, then closes.
  void Drain() {
    beast::error_code e;
    socket_.shutdown(tcp::socket::shutdown_send, e);
    SetDeadline(kDrainTime);
    drain_buffer_.resize(64 * 1024);
    DrainSome();
  }
  void DrainSome() {
    socket_.async_read_some(asio::buffer(drain_buffer_),
                            [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                              self->drained_ += n;
                              if (ec || self->drained_ > kDrainBytes) return self->Close();
                              self->DrainSome();
                            });
  }

  // The request's client no longer holds a connection.
  void LeaveRequest() {
    if (counted_.empty()) return;
    owner_->Leave(nullptr, counted_);
    counted_.clear();
  }

  void Close() {
    beast::error_code e;
    socket_.shutdown(tcp::socket::shutdown_both, e);
    socket_.close(e);
    deadline_timer_.cancel();
  }

  HttpTransport::Impl* owner_;
  Socket socket_;
  Timer deadline_timer_{socket_.get_executor()};
  Clock::time_point deadline_ = kNever;
  bool timer_set_ = false;         // a wait of deadline_timer_ is pending
  std::uint64_t timer_waits_ = 0;  // the waits begun: the last one is the pending one
  bool timed_out_ = false;         // closed at its deadline
  std::string address_;
  bool proxy_ = false;
  std::size_t shard_ = 0;
  std::string counted_;  // the client counted for the request in progress ("" when none)
  bool local_known_ = false;
  std::string local_addr_;
  int local_port_ = 0;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  HttpRequest request_;
  HttpResponse answer_;    // a worker's answer, posted back to be written
  std::string head_text_;  // the status line and header of the answer being written
  std::string body_;       // its body, unless it comes from a file
  bool keep_alive_ = false;
  bool head_ = false;
  std::vector<char> drain_buffer_;
  std::uint64_t drained_ = 0;
  bool busy_ = false;  // a worker runs this connection's request, or its answer is being written
  // An answer being sent from a file: how much of its head went, and the file's bytes to go.
  struct Sending {
    std::size_t head_sent = 0;
    HttpResponse::FileBody body;
  };
  std::optional<Sending> sending_;
  bool non_blocking_ = false;  // the socket's sends return at once when it is full
  Timer send_timer_{socket_.get_executor()};
};

void Readings::Join(std::shared_ptr<Connection> c) {
  if (stopped_) return c->HandOver(nullptr);
  switch (reader_.state()) {
    case State::kClosed: {
      const auto now = Clock::now();
      if (now < retry_at_) return c->HandOver(nullptr);
      waiting_.push_back(std::move(c));
      hold_ = now + kAnswerWithin;
      due_ = now + kConnectWithin;
      const Wait wait = reader_.Connect();  // (the timer goes by hold_ only once it is connecting)
      SetTimer();
      return After(wait);
    }
    case State::kIdle:
      waiting_.push_back(std::move(c));
      if (send_posted_) return;
      send_posted_ = true;
      asio::post(socket_.get_executor(), [this] {
        send_posted_ = false;
        if (reader_.state() == State::kIdle && !waiting_.empty()) SendNow();
      });
      return;
    case State::kConnecting:
      if (!Holding()) return c->HandOver(nullptr);
      waiting_.push_back(std::move(c));
      return;
    case State::kReading: waiting_.push_back(std::move(c)); return;
  }
}

void Readings::Stop() {
  stopped_ = true;
  Forget();
  reader_.Close();
  due_ = kNever;
  ++timer_waits_;
  timer_.cancel();
  timer_set_ = false;
  HandOver(sent_, nullptr);
  HandOver(waiting_, nullptr);
}

void Readings::SendNow() {
  sent_.swap(waiting_);
  due_ = Clock::now() + kAnswerWithin;
  SetTimer();
  After(reader_.Send());
}

// Goes on from what the reader did: watches its socket while it waits, else hands over what
// was answered and sends the next reading.
void Readings::After(Wait wait) {
  if (reader_.state() == State::kClosed)
    return Failed(worked_ ? "the connection to the database server was lost"
                          : "the database server could not be reached");
  if (wait != Wait::kNothing) return Watch(wait);
  ado::ServerReading answer;
  if (reader_.TakeAnswer(answer)) {
    worked_ = true;
    told_ = false;
    back_off_ = kFirstBackOff;
    HandOver(sent_, std::make_shared<const ado::ServerReading>(std::move(answer)));
  }
  due_ = kNever;
  if (!waiting_.empty()) SendNow();
}

void Readings::Watch(Wait wait) {
  // While connecting, libpq may close its socket and open another (the next address), which
  // may get the same number: the loop is told of it each time.
  const int fd = reader_.socket();
  if (fd != watched_ || reader_.state() == State::kConnecting) {
    Forget();
    beast::error_code e;
    socket_.assign(fd, e);
    if (e) return Failed("the database connection's socket could not be watched");
    watched_ = fd;
  }
  const auto what =
      wait == Wait::kRead ? asio::posix::descriptor_base::wait_read : asio::posix::descriptor_base::wait_write;
  socket_.async_wait(what, [this, w = ++waits_](beast::error_code ec) {
    if (w != waits_ || ec == asio::error::operation_aborted) return;
    After(reader_.Step());
  });
}

void Readings::Failed(const char* why) {
  Forget();
  reader_.Close();
  due_ = kNever;
  if (!told_) {
    std::cerr << "snapshot readings: " << why << "; the pages take their own\n";
    told_ = true;
  }
  const auto now = Clock::now();
  if (worked_) {
    retry_at_ = now;  // a connection that had worked: made again for the next request
  } else {
    retry_at_ = now + back_off_;
    back_off_ = std::min<Clock::duration>(back_off_ * 2, kLastBackOff);
  }
  worked_ = false;
  HandOver(sent_, nullptr);
  HandOver(waiting_, nullptr);
}

// Lets go of the socket without closing it (libpq closes it) and ends the wait on it.
void Readings::Forget() {
  ++waits_;
  if (watched_ < 0) return;
  beast::error_code e;
  socket_.cancel(e);
  (void)socket_.release();
  watched_ = -1;
}

// As a connection's deadline timer (Connection::SetDeadline): set for the first of due_ and
// hold_ or before it, and set again when it fires early, so that a reading sent costs no timer
// operation.
void Readings::SetTimer() {
  const Clock::time_point next = Holding() ? std::min(due_, hold_) : due_;
  if (timer_set_ && timer_.expiry() <= next) return;
  timer_.expires_at(next);
  timer_set_ = true;
  timer_.async_wait([this, t = ++timer_waits_](beast::error_code ec) {
    if (t != timer_waits_) return;
    timer_set_ = false;
    if (ec) return;
    const auto now = Clock::now();
    if (Holding() && now >= hold_) {
      // The requests waiting on a connection being made go on without a reading.
      HandOver(waiting_, nullptr);
    }
    if (due_ == kNever) return;
    if (now < due_) return SetTimer();
    // The loop may have been held past due_ with the answer already on the socket.
    const bool connecting = reader_.state() == State::kConnecting;
    if (reader_.state() != State::kClosed) {
      ++waits_;  // the socket's wait, if it is still set, is this one's
      const Wait wait = reader_.Step();
      if (reader_.state() == State::kIdle) return After(wait);
    }
    Failed(connecting ? "the database server could not be reached in time"
                      : "the database server did not answer in time");
  });
}

void Readings::HandOver(Batch& batch, const std::shared_ptr<const ado::ServerReading>& reading) {
  Batch out;
  out.swap(batch);
  for (auto& c : out) c->HandOver(reading);
}

void HttpTransport::Impl::Accept() {
  const std::size_t index = next_context;
  next_context = (next_context + 1) % contexts.size();
  acceptor.async_accept(contexts[index]->get_executor(), [this, index](beast::error_code ec, Socket socket) {
    if (ec) {
      if (!acceptor.is_open() || stopping) return;
      return Accept();
    }
    beast::error_code e;
    const auto remote = socket.remote_endpoint(e);
    const std::string address = e ? std::string() : NormalAddress(remote.address().to_string()).value_or("");
    const bool proxy = !address.empty() && limits.trusted_proxies.Contains(address);
    if (stopping || (!proxy && !address.empty() && !Admit(address))) {
      socket.close(e);
    } else {
      socket.set_option(tcp::no_delay(true), e);
      auto c = std::make_shared<Connection>(this, std::move(socket), address, proxy, index);
      {
        std::lock_guard<std::mutex> lock(mu);
        live.emplace(c.get(), c);
      }
      // On its own context's thread, before anything a stop posts there for it.
      asio::post(c->executor(), [c] { c->Start(); });
    }
    if (!stopping) Accept();
  });
}

void HttpTransport::Impl::CloseAll() {
  beast::error_code e;
  acceptor.close(e);
  std::vector<std::shared_ptr<Connection>> all;
  {
    std::lock_guard<std::mutex> lock(mu);
    for (auto& [p, w] : live) {
      if (auto c = w.lock()) all.push_back(std::move(c));
    }
    if (live.empty()) Release();  // else the last connection to close lets go
  }
  for (std::size_t i = 0; i < readings.size(); ++i)
    asio::post(contexts[i]->get_executor(), [r = readings[i].get()] { r->Stop(); });
  for (auto& c : all) asio::post(c->executor(), [c] { c->StopNow(); });
  if (all.empty()) return;
  stop_timer.expires_after(limits.stop_grace);
  stop_timer.async_wait([this](beast::error_code ec) {
    if (!ec) ForceCloseAll();
  });
}

void HttpTransport::Impl::ForceCloseAll() {
  std::vector<std::shared_ptr<Connection>> all;
  {
    std::lock_guard<std::mutex> lock(mu);
    for (auto& [p, w] : live) {
      if (auto c = w.lock()) all.push_back(std::move(c));
    }
  }
  if (!all.empty()) {
    std::cerr << "stopping: " << all.size() << " connection(s) still open after "
              << std::chrono::duration_cast<std::chrono::seconds>(limits.stop_grace).count() << " s; closed\n";
  }
  for (auto& c : all) asio::post(c->executor(), [c] { c->CloseNow(); });
}

HttpTransport::HttpTransport(TransportLimits limits, Handler handler, Refusal refusal, QuickHandler quick)
    : impl_(std::make_unique<Impl>(limits, std::move(handler), std::move(refusal), std::move(quick))) {}

HttpTransport::~HttpTransport() { Stop(); }

int HttpTransport::Bind(const std::string& host, int port, std::string* error) {
  beast::error_code ec;
  auto failed = [&](const std::string& why) {
    if (error) {
      *error = why;
      if (!error->empty()) (*error)[0] = static_cast<char>(std::tolower(static_cast<unsigned char>((*error)[0])));
    }
    return -1;
  };
  const auto address = asio::ip::make_address(host, ec);
  if (ec) return failed("not an IP address: " + host);
  tcp::endpoint endpoint(address, static_cast<unsigned short>(port));
  auto& acceptor = impl_->acceptor;
  acceptor.open(endpoint.protocol(), ec);
  if (ec) return failed(ec.message());
  acceptor.set_option(asio::socket_base::reuse_address(true), ec);
  acceptor.bind(endpoint, ec);
  if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) {
    const std::string why = ec.message();
    acceptor.close(ec);
    return failed(why);
  }
  return acceptor.local_endpoint().port();
}

bool HttpTransport::Serve() {
  if (!impl_->acceptor.is_open() || impl_->stopping) return false;
  // Stop before this point closes nothing yet: its close waits in the context and runs below.
  // The threads started here take the stop signals blocked (a thread inherits the mask of the
  // thread that starts it), so that the process's own signal handling gets them, never a worker.
  sigset_t stop_signals, before;
  sigemptyset(&stop_signals);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&stop_signals, sig);
  pthread_sigmask(SIG_BLOCK, &stop_signals, &before);
  auto& contexts = impl_->contexts;
  impl_->workers.emplace(static_cast<std::size_t>(std::max(1, impl_->limits.workers)), contexts.size());
  for (auto& context : contexts) impl_->serving.push_back(asio::make_work_guard(*context));
  impl_->Accept();
  impl_->running = true;
  // One I/O thread for each context carries its connections; the workers carry the requests.
  std::vector<std::thread> io_threads;
  for (std::size_t i = 1; i < contexts.size(); ++i) io_threads.emplace_back([c = contexts[i].get()] { c->run(); });
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  contexts[0]->run();  // returns once the acceptor and every connection are closed
  for (auto& t : io_threads) t.join();
  impl_->workers->Join();
  impl_->running = false;
  return true;
}

void HttpTransport::Stop() {
  if (!impl_ || impl_->stopping.exchange(true)) return;
  // On the acceptor's strand, so it never runs beside an accept; before Serve, it runs (or is
  // dropped) with the context.
  asio::post(impl_->acceptor.get_executor(), [impl = impl_.get()] { impl->CloseAll(); });
}

bool HttpTransport::IsRunning() const { return impl_->running; }

void HttpTransport::TakeReadings(const std::string& connstr) {
  if (impl_->running) return;
  impl_->readings.clear();
  for (auto& context : impl_->contexts) impl_->readings.push_back(std::make_unique<Readings>(*context, connstr));
}

}  // namespace qv::host
