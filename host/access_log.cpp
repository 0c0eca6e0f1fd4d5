// Access log lines. The path is written as requested, without the query string, so values such
// as passwords in a query never reach the log; control characters are replaced. The lines of the
// requests answered at the same time go out in one write: a flush per line (a system call each,
// under one lock that every request thread takes) cost more than the rest of a static answer, and
// so did waking the writer for each line. So a request wakes the writer only when it sleeps for
// want of lines; after a write the writer gathers the lines of the next few milliseconds (or
// until a batch is full) before it writes again.
#include "host/access_log.h"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <system_error>

namespace qv::host {

namespace {

// A request waits for the writer only when this much is queued (a stream that takes nothing).
constexpr std::size_t kMaxQueued = 1u << 20;
// After a write, the writer waits this long for more lines, or until this much is queued.
constexpr std::chrono::milliseconds kGather{10};
constexpr std::size_t kBatch = 64u << 10;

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
  // " <status> <ms, one decimal>ms", as printf's " %d %.1fms" writes it (to_chars rounds the
  // same, correctly), without the cost of a format string.
  char tail[48];
  char* at = tail;
  *at++ = ' ';
  at = std::to_chars(at, tail + sizeof tail, status).ptr;
  *at++ = ' ';
  const std::to_chars_result written = std::to_chars(at, tail + sizeof tail - 2, ms, std::chars_format::fixed, 1);
  if (written.ec != std::errc()) {  // a time of more digits than any request takes
    char wide[400];
    std::snprintf(wide, sizeof wide, " %d %.1fms", status, ms);
    return line.append(wide);
  }
  at = written.ptr;
  *at++ = 'm';
  *at++ = 's';
  line.append(tail, static_cast<std::size_t>(at - tail));
  return line;
}

void AccessLog::Write(std::string_view address, std::string_view method, std::string_view path, int status,
                      double ms) {
  if (!enabled_) return;
  std::string line = Line(address, method, path, status, ms);
  line.push_back('\n');
  bool wake = false;
  {
    std::unique_lock<std::mutex> lock(mu_);
    room_.wait(lock, [&] { return queue_.size() < kMaxQueued || stopping_; });
    queue_ += line;
    // The writer is woken once: from its sleep without lines, or from gathering a full batch.
    wake = idle_ || (queue_.size() >= kBatch && queue_.size() - line.size() < kBatch);
    idle_ = false;
  }
  if (wake) queued_.notify_one();
}

void AccessLog::WriteQueued() {
  std::string lines;
  std::unique_lock<std::mutex> lock(mu_);
  for (;;) {
    if (queue_.empty()) {
      if (stopping_) return;  // everything written
      idle_ = true;
      queued_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
      idle_ = false;
      continue;
    }
    lines.swap(queue_);
    lock.unlock();
    room_.notify_all();
    out_ << lines;
    out_.flush();
    lines.clear();
    lock.lock();
    queued_.wait_for(lock, kGather, [&] { return stopping_ || queue_.size() >= kBatch; });
  }
}

}  // namespace qv::host
