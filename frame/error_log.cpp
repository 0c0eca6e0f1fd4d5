// The ErrorLog writer. Each line is built whole, then written by one open(O_APPEND), one write
// and one close, so lines of concurrent requests never interleave inside a line and no handle
// stays open between calls. A line that cannot be written is lost; the report, when one is set,
// says so at most once a minute.
#include "frame/error_log.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/vb/clock.h"
#include "platform/vb/functions.h"

namespace qv::frame {

namespace {

std::mutex g_folder_mu;
std::optional<std::filesystem::path> g_folder;               // process-wide override
thread_local std::optional<std::filesystem::path> t_folder;  // per-thread override (tests)
std::atomic<std::uint64_t> g_limit{kDefaultErrorLogLimit};
// Held from the size check to the write, so two threads never both rename the log; it also
// guards the report's state below.
std::mutex g_write_mu;

// The report of lines that could not be written, and what it has not said yet.
std::function<void(const std::string&)> g_report;
std::optional<double> g_reported_at;                // clock serial of the last report
std::uint64_t g_lost = 0;                           // lines lost since the last report
constexpr double kReportInterval = 60.0 / 86400.0;  // one minute, in days

// Counts a lost line and reports when no report was made in the last minute. Called with
// g_write_mu held.
void LineLost(const std::string& path, int error) {
  ++g_lost;
  if (!g_report) return;
  double now = 0;
  try {
    now = vb::Clock::Now().serial;
  } catch (...) {
  }
  if (g_reported_at && now - *g_reported_at < kReportInterval && now >= *g_reported_at) return;
  const std::string message = "the page error log " + path + " cannot be written (" + std::strerror(error) +
                              "): " + std::to_string(g_lost) + (g_lost == 1 ? " line" : " lines") + " lost";
  g_reported_at = now;
  g_lost = 0;
  g_report(message);
}

// The folder of the file (shared library or executable) that holds this code.
std::filesystem::path LibraryFolder() {
  static const std::filesystem::path folder = [] {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&LibraryFolder), &info) != 0 && info.dli_fname &&
        info.dli_fname[0] != '\0') {
      std::error_code ec;
      std::filesystem::path p = std::filesystem::absolute(info.dli_fname, ec);
      if (!ec) return p.parent_path();
    }
    return std::filesystem::path(".");
  }();
  return folder;
}

}  // namespace

std::filesystem::path ErrorLogFolder() {
  if (t_folder) return *t_folder;
  {
    std::lock_guard<std::mutex> lock(g_folder_mu);
    if (g_folder) return *g_folder;
  }
  return LibraryFolder();
}

std::filesystem::path ErrorLogPath() { return ErrorLogFolder() / std::string(kErrorLogFileName); }

void SetErrorLogFolder(std::optional<std::filesystem::path> folder) {
  std::lock_guard<std::mutex> lock(g_folder_mu);
  g_folder = std::move(folder);
}

ScopedErrorLogFolder::ScopedErrorLogFolder(std::filesystem::path folder) : saved_(t_folder) {
  t_folder = std::move(folder);
}

ScopedErrorLogFolder::~ScopedErrorLogFolder() { t_folder = std::move(saved_); }

void SetErrorLogLimit(std::uint64_t bytes) { g_limit = bytes; }

void WriteErrorLog(std::string_view text) noexcept {
  try {
    std::string line;
    try {
      line = vb::DateText(vb::Clock::Now());
    } catch (...) {
      // A clock that cannot be read leaves the date out; the line is still written.
    }
    line.append("    ").append(text).append("\r\n");
    std::string path = ErrorLogPath().string();
    std::lock_guard<std::mutex> lock(g_write_mu);
    const std::uint64_t limit = g_limit;
    struct stat st {};
    if (limit > 0 && ::stat(path.c_str(), &st) == 0 &&
        static_cast<std::uint64_t>(st.st_size) + line.size() > limit) {
      // A failed rename leaves the log growing rather than losing the line.
      (void)std::rename(path.c_str(), (path + ".1").c_str());
    }
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return LineLost(path, errno);
    const ssize_t written = ::write(fd, line.data(), line.size());
    const int write_error = written < 0 ? errno : ENOSPC;  // a short write: the disk is full
    const bool closed = ::close(fd) == 0;
    if (written != static_cast<ssize_t>(line.size())) return LineLost(path, write_error);
    if (!closed) LineLost(path, errno);
  } catch (...) {
  }
}

void SetErrorLogFailureReport(std::function<void(const std::string& message)> report) {
  std::lock_guard<std::mutex> lock(g_write_mu);
  g_report = std::move(report);
  g_reported_at.reset();
  g_lost = 0;
}

}  // namespace qv::frame
