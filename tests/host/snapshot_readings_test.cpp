// The transport's snapshot readings, on a real PostgreSQL server and real HTTP on loopback: the
// requests a worker runs come with a reading of the server's snapshot taken after they arrived;
// the requests that arrive together share one; a reading connection that is lost is made again;
// a server that cannot be reached never holds a request back, and costs one short line.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <libpq-fe.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host/http_transport.h"
#include "platform/ado/driver.h"
#include "platform/ado/server_reading.h"
#include "platform/ado/testing.h"

namespace {

using qv::ado::ServerReading;
using qv::ado::testing::Engine;
using qv::host::HttpRequest;
using qv::host::HttpResponse;
using qv::host::HttpTransport;
using Clock = std::chrono::steady_clock;

// A transport on a free port of 127.0.0.1 with one I/O thread, taking readings of `connstr`,
// whose handler keeps the reading each request came with.
class ReadingHost {
 public:
  struct Seen {
    std::shared_ptr<const ServerReading> reading;
    Clock::time_point handled;
  };

  explicit ReadingHost(const std::string& connstr) {
    qv::host::TransportLimits limits;
    limits.io_threads = 1;
    limits.workers = 8;
    transport_ = std::make_unique<HttpTransport>(
        limits,
        [this](const HttpRequest& req, HttpResponse& res) {
          {
            std::lock_guard<std::mutex> lock(mu_);
            seen_.push_back({req.reading, Clock::now()});
          }
          res.SetContent(200, "ok", "text/plain");
        },
        [](int status, const HttpRequest&, HttpResponse& res) {
          res.SetContent(status, "refused", "text/plain");
        });
    transport_->TakeReadings(connstr);
    port_ = transport_->Bind("127.0.0.1", 0);
    thread_ = std::thread([this] { transport_->Serve(); });
    for (int i = 0; i < 500 && !transport_->IsRunning(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ~ReadingHost() {
    transport_->Stop();
    thread_.join();
  }

  int port() const { return port_; }
  httplib::Client Client() const {
    httplib::Client c("127.0.0.1", port_);
    c.set_read_timeout(30, 0);
    return c;
  }
  // One GET on `c`; what the handler saw of it (a null reading when the answer was not 200).
  Seen Get(httplib::Client& c) {
    auto r = c.Get("/page");
    EXPECT_TRUE(r && r->status == 200 && r->body == "ok");
    std::lock_guard<std::mutex> lock(mu_);
    return seen_.empty() ? Seen{} : seen_.back();
  }
  // GETs until one comes with a reading (the connection is made on the first request, and may
  // take longer than a reading waits); null when none did.
  std::shared_ptr<const ServerReading> FirstReading(httplib::Client& c) {
    for (int i = 0; i < 300; ++i) {
      if (auto seen = Get(c); seen.reading) return seen.reading;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return nullptr;
  }
  std::vector<Seen> TakeSeen() {
    std::lock_guard<std::mutex> lock(mu_);
    return std::exchange(seen_, {});
  }

 private:
  std::unique_ptr<HttpTransport> transport_;
  int port_ = -1;
  std::thread thread_;
  std::mutex mu_;
  std::vector<Seen> seen_;
};

// Runs `sql` through a session of its own; the first value of its answer ("" when none).
std::string Outside(const std::string& connstr, const std::string& sql) {
  PGconn* session = qv::ado::testing::ConnectOutside(connstr);
  PGresult* res = PQexec(session, sql.c_str());
  const ExecStatusType status = PQresultStatus(res);
  EXPECT_TRUE(status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK) << PQerrorMessage(session);
  std::string value = status == PGRES_TUPLES_OK && PQntuples(res) > 0 ? PQgetvalue(res, 0, 0) : "";
  PQclear(res);
  PQfinish(session);
  return value;
}

// The reading connection's backends on the test's database.
constexpr const char* kReadingBackends =
    "select string_agg(pid::text, ',') from pg_stat_activity where datname = current_database() and "
    "application_name = 'quelvarin-readings'";

// Binds the TCP socket `fd` to a free port of 127.0.0.1; that port.
int BindToAFreePort(int fd) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  return ntohs(addr.sin_port);
}

// A TCP port on 127.0.0.1 that passes each connection on to the server `connstr` names, holding
// the server's first answer on each connection back for `delay`: a server slow to connect to.
class SlowServer {
 public:
  SlowServer(const std::string& connstr, std::chrono::milliseconds delay) : connstr_(connstr), delay_(delay) {
    PGconn* session = qv::ado::testing::ConnectOutside(connstr);
    host_ = PQhost(session);
    port_ = PQport(session);
    PQfinish(session);
    listen_port_ = BindToAFreePort(listener_);
    ::listen(listener_, 16);
    acceptor_ = std::thread([this] {
      while (!done_) {
        pollfd p{listener_, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0) continue;
        const int client = ::accept(listener_, nullptr, nullptr);
        if (client < 0) continue;
        std::lock_guard<std::mutex> lock(mu_);
        pumps_.emplace_back([this, client] { Pump(client); });
      }
    });
  }
  ~SlowServer() {
    done_ = true;
    acceptor_.join();
    std::lock_guard<std::mutex> lock(mu_);
    for (auto& t : pumps_) t.join();
    ::close(listener_);
  }

  // `connstr` with this port in place of the server's.
  std::string connstr() const {
    std::stringstream in(connstr_);
    std::string part, out;
    while (std::getline(in, part, ';')) {
      std::string key = part.substr(0, part.find('='));
      std::transform(key.begin(), key.end(), key.begin(), [](unsigned char ch) { return std::tolower(ch); });
      if (key == "host" || key == "server" || key == "hostaddr" || key == "port") continue;
      out += part + ";";
    }
    return out + "Host=127.0.0.1;Port=" + std::to_string(listen_port_);
  }

 private:
  int Upstream() const {
    if (!host_.empty() && host_[0] == '/') {
      const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un addr{};
      addr.sun_family = AF_UNIX;
      const std::string path = host_ + "/.s.PGSQL." + port_;
      path.copy(addr.sun_path, sizeof addr.sun_path - 1);
      if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) return fd;
      ::close(fd);
      return -1;
    }
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host_.c_str(), port_.c_str(), &hints, &found) != 0) return -1;
    const int fd = ::socket(found->ai_family, SOCK_STREAM, 0);
    const bool ok = ::connect(fd, found->ai_addr, found->ai_addrlen) == 0;
    ::freeaddrinfo(found);
    if (ok) return fd;
    ::close(fd);
    return -1;
  }
  void Pump(int client) {
    const int server = Upstream();
    bool held = false;
    char buf[16384];
    while (server >= 0 && !done_) {
      pollfd p[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
      if (::poll(p, 2, 20) <= 0) continue;
      if (p[0].revents) {
        const ssize_t n = ::recv(client, buf, sizeof buf, 0);
        if (n <= 0 || ::send(server, buf, static_cast<size_t>(n), MSG_NOSIGNAL) != n) break;
      }
      if (p[1].revents) {
        const ssize_t n = ::recv(server, buf, sizeof buf, 0);
        if (n <= 0) break;
        if (!held) std::this_thread::sleep_for(delay_);
        held = true;
        if (::send(client, buf, static_cast<size_t>(n), MSG_NOSIGNAL) != n) break;
      }
    }
    if (server >= 0) ::close(server);
    ::close(client);
  }

  std::string connstr_;
  std::chrono::milliseconds delay_;
  std::string host_, port_;
  int listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
  int listen_port_ = 0;
  std::atomic<bool> done_{false};
  std::thread acceptor_;
  std::mutex mu_;
  std::vector<std::thread> pumps_;
};

class SnapshotReadings : public ::testing::Test {
 protected:
  void SetUp() override {
    QV_REQUIRE_ENGINE(Engine::PostgreSQL);
    db_ = std::make_unique<qv::ado::testing::TestDatabase>(Engine::PostgreSQL);
    Outside(db_->connstr(), "create table t (n integer)");
  }
  std::unique_ptr<qv::ado::testing::TestDatabase> db_;
};

// Each request's reading shows every commit made before the request was sent, names the server
// as the drivers do and carries this process's write count.
TEST_F(SnapshotReadings, AReadingShowsEveryCommitMadeBeforeItsRequest) {
  ReadingHost host(db_->connstr());
  auto c = host.Client();
  ASSERT_TRUE(host.FirstReading(c));
  PGconn* session = qv::ado::testing::ConnectOutside(db_->connstr());
  const std::string server = qv::ado::detail::PgServerOf(session);
  int with_reading = 0;
  for (int round = 0; round < 30; ++round) {
    SCOPED_TRACE(round);
    PGresult* res = PQexec(session, "begin; insert into t values (1); select txid_current(); ");
    ASSERT_EQ(PQresultStatus(res), PGRES_TUPLES_OK) << PQerrorMessage(session);
    const std::string txid = PQgetvalue(res, 0, 0);
    PQclear(res);
    PQclear(PQexec(session, "commit"));
    const auto sent = Clock::now();
    const ReadingHost::Seen seen = host.Get(c);
    if (!seen.reading) continue;  // not answered in time: the page would take its own
    ++with_reading;
    EXPECT_EQ(seen.reading->server, server);
    EXPECT_EQ(seen.reading->epoch, qv::ado::detail::ProcessWrites());
    EXPECT_GE(seen.reading->at, sent);
    EXPECT_LE(seen.reading->at, seen.handled);
    const std::string sql =
        "select pg_visible_in_snapshot('" + txid + "'::xid8, '" + seen.reading->snapshot + "'::pg_snapshot)";
    res = PQexec(session, sql.c_str());
    ASSERT_EQ(PQresultStatus(res), PGRES_TUPLES_OK) << PQerrorMessage(session);
    EXPECT_STREQ(PQgetvalue(res, 0, 0), "t") << seen.reading->snapshot;
    PQclear(res);
  }
  PQfinish(session);
  EXPECT_GT(with_reading, 0);
}

// Requests that arrive at once are handed over with one reading: eight connections send theirs
// together, round after round; within a round no reading is older than its request, and some
// round hands several requests over with the same one.
TEST_F(SnapshotReadings, RequestsThatArriveTogetherShareOneReading) {
  ReadingHost host(db_->connstr());
  auto first = host.Client();
  ASSERT_TRUE(host.FirstReading(first));
  constexpr int kClients = 8;
  const std::string request = "GET /page HTTP/1.1\r\nHost: x\r\n\r\n";
  bool shared = false;
  for (int round = 0; round < 20 && !shared; ++round) {
    host.TakeSeen();
    std::vector<int> fds;
    for (int k = 0; k < kClients; ++k) {
      const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in addr{};
      addr.sin_family = AF_INET;
      addr.sin_port = htons(static_cast<uint16_t>(host.port()));
      addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
      fds.push_back(fd);
    }
    for (int fd : fds)
      ASSERT_EQ(::send(fd, request.data(), request.size(), 0), static_cast<ssize_t>(request.size()));
    for (int fd : fds) {
      std::string answer;
      char buf[1024];
      while (answer.find("\r\n\r\nok") == std::string::npos) {
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        answer.append(buf, static_cast<size_t>(n));
      }
      EXPECT_EQ(answer.rfind("HTTP/1.1 200", 0), 0u) << answer;
      ::close(fd);
    }
    std::set<const ServerReading*> readings;
    int with_reading = 0;
    for (const auto& seen : host.TakeSeen()) {
      if (!seen.reading) continue;
      ++with_reading;
      readings.insert(seen.reading.get());
    }
    shared = static_cast<int>(readings.size()) < with_reading;
  }
  EXPECT_TRUE(shared);
}

// The reading's backend is ended from outside: the requests go on being answered, and readings
// come again, on a new connection.
TEST_F(SnapshotReadings, ReadingsResumeOnANewConnectionAfterTheirsIsEnded) {
  ReadingHost host(db_->connstr());
  auto c = host.Client();
  ASSERT_TRUE(host.FirstReading(c));
  const std::string before = Outside(db_->connstr(), kReadingBackends);
  ASSERT_FALSE(before.empty());
  ASSERT_EQ(before.find(','), std::string::npos) << before;  // one I/O thread, one connection
  Outside(db_->connstr(), "select pg_terminate_backend(" + before + ")");
  ASSERT_TRUE(host.FirstReading(c));
  const std::string after = Outside(db_->connstr(), kReadingBackends);
  EXPECT_FALSE(after.empty());
  EXPECT_NE(after, before);
}

// A server that takes longer to connect to than a request waits for a reading (each answer of
// its first held back 60 ms): the request that began the connection goes on without one, and
// once the connection is made the next requests come with readings.
TEST_F(SnapshotReadings, AConnectionSlowerThanARequestWaitsServesTheNextRequests) {
  SlowServer slow(db_->connstr(), std::chrono::milliseconds(60));
  ReadingHost host(slow.connstr());
  auto c = host.Client();
  EXPECT_FALSE(host.Get(c).reading);
  const auto reading = host.FirstReading(c);
  ASSERT_TRUE(reading);
  PGconn* session = qv::ado::testing::ConnectOutside(slow.connstr());
  EXPECT_EQ(reading->server, qv::ado::detail::PgServerOf(session));
  PQfinish(session);
}

// A connection string whose server cannot be reached (nothing listens on its port; or something
// listens and never answers): every request is answered at once, without a reading, none waits
// for the connection; the server is tried again only after a back-off, not for each request; a
// failure is told in one line, which holds nothing of the connection string.
TEST(SnapshotReadingsUnreachable, RequestsAreHandedOverWithoutAReading) {
  struct Listener {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    int port = 0;
    Listener() : port(BindToAFreePort(fd)) {}
    ~Listener() { ::close(fd); }
  };
  for (const bool listening : {false, true}) {
    SCOPED_TRACE(listening ? "a server that never answers" : "nothing listening");
    Listener listener;
    std::atomic<int> accepted{0};
    std::atomic<bool> done{false};
    std::thread acceptor;
    std::vector<int> held;
    if (listening) {
      ASSERT_EQ(::listen(listener.fd, 64), 0);
      acceptor = std::thread([&] {
        while (!done) {
          timeval tv{0, 20000};
          fd_set set;
          FD_ZERO(&set);
          FD_SET(listener.fd, &set);
          if (::select(listener.fd + 1, &set, nullptr, nullptr, &tv) <= 0) continue;
          const int fd = ::accept(listener.fd, nullptr, nullptr);
          if (fd < 0) continue;
          held.push_back(fd);  // read from never, answered never
          ++accepted;
        }
      });
    }
    const std::string connstr = "Provider=PostgreSQL;Host=127.0.0.1;Port=" + std::to_string(listener.port) +
                                ";Database=nowhere;User ID=nobody;Password=hush-hush-word";
    ::testing::internal::CaptureStderr();
    {
      ReadingHost host(connstr);
      auto c = host.Client();
      const auto start = Clock::now();
      for (int i = 0; i < 30; ++i) EXPECT_FALSE(host.Get(c).reading) << i;
      // Thirty requests that never wait on the connection (a reading would give up after
      // 20 ms, a connection after seconds): far less than a second, but for a stalled machine.
      EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
    }
    const std::string told = ::testing::internal::GetCapturedStderr();
    done = true;
    if (acceptor.joinable()) acceptor.join();
    for (int fd : held) ::close(fd);
    // A back-off that doubles from a quarter of a second: a handful of tries, however slowly
    // the thirty requests went.
    EXPECT_LE(accepted.load(), 8);
    EXPECT_EQ(told.find("snapshot readings"), told.rfind("snapshot readings")) << told;
    // A refused connection is told at once; one that is still being made when the host stops
    // (it is given up only after seconds) has nothing to tell yet.
    if (!listening) {
      EXPECT_NE(told.find("snapshot readings"), std::string::npos) << told;
    }
    EXPECT_EQ(told.find("hush-hush-word"), std::string::npos) << told;
    EXPECT_EQ(told.find(std::to_string(listener.port)), std::string::npos) << told;
  }
}

}  // namespace
