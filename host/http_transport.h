// HttpTransport: the host's HTTP/1.1 connections, on Boost.Beast over Asio. Connections are
// read and written by event-driven I/O threads (one for each CPU, each with the connections it
// was given when they were accepted); only a request that has arrived whole is handed to a
// worker thread of the pool, so a client that sends slowly holds no worker, and is
// cut when its request has not arrived by its deadline (the header within `header_deadline`,
// the body within a time in proportion to its length). The transport refuses on its own, with
// the page that `refusal` writes: more header fields or header bytes than allowed (431), a body
// over the cap (413), a request that does not parse (400). Thread-safe; one per server.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/forwarded.h"
#include "host/open_file.h"
#include "platform/ado/server_reading.h"

namespace qv::host {

// The worker threads when none are chosen, for a process that may run on `cpus` CPUs: 8 for each
// CPU, at most 64 (64 when nothing tells). A worker that waits on the disk or a database answer
// holds no CPU, so there are more workers than CPUs; fewer than 8 a CPU made SQLite's pages wait
// longer (their p99), more only add threads.
int DefaultWorkersFor(int cpus);
// The same for the CPUs this process may run on now.
int DefaultWorkers();

// One request as it arrived whole.
struct HttpRequest {
  std::string method;                                        // "GET", "POST", ... as sent
  std::string target;                                        // the request target as sent ("/a/b.asp?x=1")
  std::string path;                                          // the target's path, percent-decoded ('+' stays)
  std::string query;                                         // the target's query string, not decoded ("" if none)
  std::string version;                                       // "HTTP/1.1"
  std::vector<std::pair<std::string, std::string>> headers;  // in the order sent
  std::string body;
  std::string remote_addr;       // the client: the peer, or what a trusted proxy forwarded
  std::string peer_addr;         // the socket's peer (the proxy, when there is one)
  std::string forwarded_scheme;  // "http"/"https" from a trusted proxy, "" when none forwarded one
  std::string forwarded_host;    // the Host the client addressed, from a trusted proxy ("" if none)
  std::string local_addr;
  int local_port = 0;
  // The database server's snapshot, read for this request before it was handed over (shared by
  // the requests handed over with it); null when none was (TakeReadings).
  std::shared_ptr<const ado::ServerReading> reading;

  // The first header named `name` (ASCII case ignored), "" when there is none.
  std::string Header(std::string_view name) const;
  bool HasHeader(std::string_view name) const;
};

// The answer to one request.
struct HttpResponse {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;  // sent in this order
  std::string body;
  // A body sent from an open file (with sendfile) instead of `body`: `length` bytes from
  // `offset`. Whoever changes the body reads it first (ReadFileBody).
  struct FileBody {
    std::shared_ptr<const OpenFile> file;
    std::uint64_t offset = 0, length = 0;
  };
  std::optional<FileBody> file_body;

  // Replaces every header named `name` by one with `value`.
  void Set(std::string_view name, std::string value);
  // Adds a header (a second Set-Cookie, say).
  void Add(std::string name, std::string value);
  // The first header named `name`, "" when there is none.
  std::string Header(std::string_view name) const;
  // Sets the status, the body and its Content-Type.
  void SetContent(int status_code, std::string content, std::string content_type);
};

struct TransportLimits {
  int workers = DefaultWorkers();  // threads that run requests
  // Threads that read and write the connections, each with its own event loop; 0: one for each
  // CPU the process may run on, at least 2.
  int io_threads = 0;
  std::chrono::milliseconds header_deadline{10000};     // for the whole header
  std::chrono::milliseconds body_deadline_base{10000};  // for a body, plus its length at...
  std::uint64_t body_min_rate = 16 * 1024;              // ...this many bytes a second
  std::size_t max_header_fields = 100;
  std::uint32_t max_header_bytes = 64 * 1024;
  std::uint64_t max_body = 2u << 20;
  // Open connections of one client address; behind a trusted proxy, the client's requests that
  // are being run (a proxy's own connections are not counted).
  int max_connections_per_address = 256;
  ProxyList trusted_proxies;                   // the peers whose forwarded headers are believed
  std::chrono::milliseconds stop_grace{5000};  // on Stop, for the requests in progress
};

class HttpTransport {
 public:
  using Handler = std::function<void(const HttpRequest&, HttpResponse&)>;
  // Writes the answer for a request the transport refused (`status` 400, 413, 431 or 503); the
  // request holds what was read of it (method and path, maybe nothing). 503: a client behind a
  // trusted proxy has more requests running than it may have connections.
  using Refusal = std::function<void(int status, const HttpRequest&, HttpResponse&)>;

  // Answers a request on the connection's own I/O thread, without the hand-over to a worker,
  // when it can be answered at once from the file system (a static file); false leaves it to
  // `handler` on a worker. It must not wait on anything but the local disk.
  using QuickHandler = std::function<bool(const HttpRequest&, HttpResponse&)>;
  HttpTransport(TransportLimits limits, Handler handler, Refusal refusal, QuickHandler quick = nullptr);
  ~HttpTransport();
  HttpTransport(const HttpTransport&) = delete;
  HttpTransport& operator=(const HttpTransport&) = delete;

  // Binds `host`:`port` (port 0: any free port). Returns the port bound, or -1 on failure, with
  // its reason in `error` when given ("address already in use").
  int Bind(const std::string& host, int port, std::string* error = nullptr);
  // Serves until Stop; false when nothing was bound.
  bool Serve();
  // Stops serving (from any thread): no new connection is accepted, a connection without a
  // request closes now, a request already sent (or being run or answered) gets its answer with
  // "Connection: close". What is still open after `stop_grace` is closed. Serve returns once
  // every connection is closed and the workers are done.
  void Stop();
  bool IsRunning() const;
  // Before Serve: the requests a worker runs (not those the quick handler answers) are handed
  // over with a reading of the snapshot of the PostgreSQL server `connstr` names, taken by each
  // I/O thread for the requests that arrived before it was sent (server_reading.h). A reading
  // that fails, or is not answered in a short while, hands its requests over without one.
  // Raises as ado::ServerReader does for a connection string that is not PostgreSQL's.
  void TakeReadings(const std::string& connstr);

  // The state the connections share (defined with them).
  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace qv::host
