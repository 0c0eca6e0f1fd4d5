// A PostgreSQL server's snapshot read ahead of a request, off the thread that runs it: the host
// reads it while the request waits to be handed to a worker, so that a warm page, whose reads
// are all answered from memory under the snapshot, sends nothing of its own. One reading serves
// every request that had arrived whole before it was sent: it shows every commit made before
// those requests began. The worker takes it for its request (TakeRequestReading); it then
// serves as the snapshot an earlier connection of the request took would, under the same checks
// (the same server, no write of this process since it was stamped, not too old), and is passed
// over otherwise, the page then taking its own.
//
// ServerReader is the reading's client: one libpq connection driven without ever blocking, for
// an event loop that watches its socket. Not thread-safe; one per loop.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct pg_conn;

namespace qv::ado {

struct ServerReading {
  std::string server;                        // the server's host and port, as the drivers name it
  std::string snapshot;                      // the server's snapshot, as text
  uint64_t epoch = 0;                        // this process's write count just before the reading was sent
  std::chrono::steady_clock::time_point at;  // just before it was sent
};

// Takes `reading` for the request the calling thread works for now (RequestScope); outside one
// it does nothing.
void TakeRequestReading(const ServerReading& reading);

class ServerReader {
 public:
  enum class State {
    kClosed,      // no connection (never made, failed, lost or closed)
    kConnecting,  // connecting, then preparing the reading's statement
    kIdle,        // connected, nothing sent
    kReading,     // a reading sent, not answered yet
  };
  // What the loop waits for on the socket before the next Step.
  enum class Wait { kNothing, kRead, kWrite };

  // For a PostgreSQL connection string; raises err::kProvider for another one, and as parsing
  // it does.
  explicit ServerReader(std::string_view connstr);
  ~ServerReader();
  ServerReader(const ServerReader&) = delete;
  ServerReader& operator=(const ServerReader&) = delete;

  State state() const { return state_; }
  // The connection's socket, -1 when closed. It may change while connecting.
  int socket() const;

  // Begins connecting (closed only): kClosed when that failed at once, else what to wait for.
  Wait Connect();
  // Sends a reading (idle only), stamped first; what to wait for, or kNothing when the
  // connection failed (closed then).
  Wait Send();
  // Goes on once the socket is ready as asked. After it: kIdle with a reading answered
  // (TakeAnswer), or just connected; kClosed when the connection failed or was lost; else what
  // to wait for next.
  Wait Step();
  // The reading answered by the last Step (true once for each), moved into `out`.
  bool TakeAnswer(ServerReading& out);
  // Closes the connection (the socket with it).
  void Close();

 private:
  Wait Flushed();
  Wait Fail();

  std::vector<std::pair<std::string, std::string>> keywords_;
  pg_conn* conn_ = nullptr;
  State state_ = State::kClosed;
  bool prepared_ = false;  // the reading's statement is prepared on this connection
  bool answered_ = false;
  ServerReading reading_;  // the one sent (its stamp), then its answer
};

}  // namespace qv::ado
