// AccessLog: one line per request on standard output (or another stream): the client's
// address, method, path, status and the time taken in milliseconds. Thread-safe: each line is written whole under a lock.
#pragma once

#include <mutex>
#include <ostream>
#include <string>
#include <string_view>

namespace qv::host {

class AccessLog {
 public:
  // Writes to `out`; `enabled` false writes nothing (tests).
  explicit AccessLog(std::ostream& out, bool enabled = true) : out_(out), enabled_(enabled) {}

  // The line for one request: "192.0.2.7 GET /admin/about/index.asp 200 3.2ms".
  static std::string Line(std::string_view address, std::string_view method, std::string_view path, int status,
                          double ms);
  // Writes the line of one request and flushes it.
  void Write(std::string_view address, std::string_view method, std::string_view path, int status, double ms);

 private:
  std::ostream& out_;
  bool enabled_;
  std::mutex mu_;
};

}  // namespace qv::host
