// Access log lines. The path is written as requested, without the query string, so values such
// as passwords in a query never reach the log; control characters are replaced. The lines of the
// requests answered at the same time go out in one write: a flush per line (a system call each,
// under one lock that every request thread takes) cost more than the rest of a static answer.
#include "host/access_log.h"

#include <cstdio>

namespace qv::host {

namespace {

// A request waits for the writer only when this much is queued (a stream that takes nothing).
constexpr std::size_t kMaxQueued = 1u << 20;

}  // namespace

AccessLog::AccessLog(std::ostream& out, bool enabled) : out_(out), enabled_(enabled) {
  if (enabled_) writer_ = std::thread([this] { WriteQueued(); });
}

AccessLog::~AccessLog() {
  if (!writer_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mu_);
    stopping_ = true;
  }
  queued_.notify_one();
  writer_.join();
}

std::string AccessLog::Line(std::string_view address, std::string_view method, std::string_view path, int status,
                            double ms) {
  std::string line;
  line.reserve(address.size() + method.size() + path.size() + 24);
  line.append(address);
  line.push_back(' ');
  line.append(method);
  line.push_back(' ');
  for (char c : path) line.push_back(static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? '?' : c);
  char tail[40];
  std::snprintf(tail, sizeof tail, " %d %.1fms", status, ms);
  line.append(tail);
  return line;
}

void AccessLog::Write(std::string_view address, std::string_view method, std::string_view path, int status,
                      double ms) {
  if (!enabled_) return;
  std::string line = Line(address, method, path, status, ms);
  line.push_back('\n');
  bool was_empty = false;
  {
    std::unique_lock<std::mutex> lock(mu_);
    room_.wait(lock, [&] { return queue_.size() < kMaxQueued || stopping_; });
    was_empty = queue_.empty();
    queue_ += line;
  }
  // A writer that found the queue empty sleeps; one that has not taken these lines yet will.
  if (was_empty) queued_.notify_one();
}

void AccessLog::WriteQueued() {
  std::string lines;
  std::unique_lock<std::mutex> lock(mu_);
  for (;;) {
    queued_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
    if (queue_.empty()) return;  // stopping, and everything written
    lines.swap(queue_);
    lock.unlock();
    room_.notify_all();
    out_ << lines;
    out_.flush();
    lines.clear();
    lock.lock();
  }
}

}  // namespace qv::host
