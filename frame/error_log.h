// The ErrorLog: PageErrorLog.Log in the folder of the library file, one line per swallowed
// error ("<date time>    <text>" and CRLF). Every line is one open(O_APPEND), one write and one
// close; a line that cannot be written is dropped. A log that a line would take past its size
// limit is first renamed to "PageErrorLog.Log.1" (replacing the older copy), so the log and its
// one older copy hold at most twice the limit. A line that cannot be written is counted for the
// failure report (SetErrorLogFailureReport). Safe to call from any thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace qv::frame {

inline constexpr std::string_view kErrorLogFileName = "PageErrorLog.Log";
inline constexpr std::uint64_t kDefaultErrorLogLimit = 10u << 20;

// Sets the size limit of the log in bytes (0: none); kDefaultErrorLogLimit until set.
void SetErrorLogLimit(std::uint64_t bytes);

// Appends one line: the current date and time in the regional format, four blanks, `text`, CRLF.
// Never fails.
void WriteErrorLog(std::string_view text) noexcept;

// The folder the log is written to: the calling thread's override, else the process-wide one,
// else the folder of the file that holds this library.
std::filesystem::path ErrorLogFolder();
// The log file's full path.
std::filesystem::path ErrorLogPath();
// Sets (or, with nullopt, clears) the process-wide folder override (the host's configuration).
void SetErrorLogFolder(std::optional<std::filesystem::path> folder);

// Sets what is told when a line cannot be written (the folder is gone or read-only, the disk is
// full): `report` gets one message naming the log, the reason and the lines lost since its last
// message, at most once a minute (by vb::Clock), called under the log's lock. Empty (the
// default) tells nobody. The host writes the message to its standard error.
void SetErrorLogFailureReport(std::function<void(const std::string& message)> report);

// Sets the calling thread's folder override while in scope (tests).
class ScopedErrorLogFolder {
 public:
  explicit ScopedErrorLogFolder(std::filesystem::path folder);
  ~ScopedErrorLogFolder();
  ScopedErrorLogFolder(const ScopedErrorLogFolder&) = delete;
  ScopedErrorLogFolder& operator=(const ScopedErrorLogFolder&) = delete;

 private:
  std::optional<std::filesystem::path> saved_;
};

}  // namespace qv::frame
