// AccessLog: one line per request on standard output (or another stream): the client's
// address, method, path, status and the time taken in milliseconds. Thread-safe: a request's
// line is queued whole under a lock, and the log's own thread writes what is queued, in the
// order it was queued, with one write and flush for all the lines that came meanwhile (at most
// some 10 ms of them while requests keep coming; a line after a quiet spell goes out at once); a
// request never waits for the stream unless the queue is full (the stream takes nothing).
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>

namespace qv::host {

class AccessLog {
 public:
  // Writes to `out`; `enabled` false writes nothing (tests) and starts no thread.
  explicit AccessLog(std::ostream& out, bool enabled = true);
  // Writes the lines still queued, then stops the log's thread.
  ~AccessLog();
  AccessLog(const AccessLog&) = delete;
  AccessLog& operator=(const AccessLog&) = delete;

  // The line for one request: "192.0.2.7 GET /admin/about/index.asp 200 3.2ms".
  static std::string Line(std::string_view address, std::string_view method, std::string_view path, int status,
                          double ms);
  // Queues the line of one request; it reaches the stream, flushed, as soon as the log's thread
  // gets to it.
  void Write(std::string_view address, std::string_view method, std::string_view path, int status, double ms);

 private:
  void WriteQueued();

  std::ostream& out_;
  bool enabled_;
  std::mutex mu_;
  std::condition_variable queued_;  // lines are waiting, or the log stops
  std::condition_variable room_;    // the queue was taken by the writer
  std::string queue_;               // whole lines, each with its '\n'
  bool idle_ = false;               // the writer sleeps until a line comes
  bool stopping_ = false;
  std::thread writer_;  // runs WriteQueued while enabled
};

}  // namespace qv::host
