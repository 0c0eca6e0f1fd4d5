// HostPageTemplate: a host page file parsed into the pieces the host plays in order: literal
// HTML, a block call `<% VelmartoN %>` and a field write `<%= name %>`. A parsed template is
// immutable and may be shared by every worker thread; the cache loads each file once and again
// when it changes.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace qv::host {

struct HostPagePiece {
  enum class Kind { Text, Block, Field };
  Kind kind = Kind::Text;
  std::string text;  // Text: the HTML; Field: the field name
  int block = 0;     // Block: the block number N of VelmartoN
};

class HostPageTemplate {
 public:
  // Parses `source`; throws std::runtime_error with the line number on a directive that is
  // neither "VelmartoN" nor "= name", or on an unclosed "<%".
  static HostPageTemplate Parse(std::string_view source);

  // The pieces in file order.
  const std::vector<HostPagePiece>& pieces() const { return pieces_; }
  // The bytes of its text pieces together.
  std::size_t text_size() const { return text_size_; }

 private:
  std::vector<HostPagePiece> pieces_;
  std::size_t text_size_ = 0;
};

// Finds and caches the host page files under one folder. Thread-safe. A file is read once and
// then looked at (its status, not its text) at most once per kCheckInterval, or on its first use
// after LookAgain: a changed file is read again, a removed one is no longer found, a new one is
// found. Between the checks a request costs no file system call.
class HostPageCache {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr Clock::duration kCheckInterval = std::chrono::seconds(1);

  explicit HostPageCache(std::filesystem::path folder, std::function<Clock::time_point()> now = Clock::now)
      : folder_(std::move(folder)), now_(std::move(now)) {}

  // The template for a page path ("/admin/about/index.asp", any letter case: the file is found
  // case-insensitively), or null when the folder has no file for it. Throws
  // std::runtime_error when the file exists but does not parse.
  std::shared_ptr<const HostPageTemplate> Find(std::string_view page_path);

  // Every path remembered is looked at again on its next use, whatever the interval says (the
  // host calls it on SIGHUP).
  void LookAgain();

  // The folder searched.
  const std::filesystem::path& folder() const { return folder_; }

  // Number of page paths remembered (found files and misses).
  std::size_t size() const;

  // At most this many misses are remembered: request paths are chosen by visitors, so an
  // unbounded list of misses would grow with every made-up path.
  static constexpr std::size_t kMaxMisses = 1024;

  // What tells a file's version apart: a file written again, or another file put in its place.
  struct Stamp {
    std::uint64_t device = 0, inode = 0;
    std::int64_t size = 0, modified_ns = 0, changed_ns = 0;
    bool operator==(const Stamp&) const = default;
  };

 private:
  struct Entry {
    std::shared_ptr<const HostPageTemplate> tmpl;  // null: no file for the path
    std::filesystem::path file;                    // the file read; empty for a miss
    Stamp stamp;
    Clock::time_point checked;
    std::uint64_t generation = 0;  // generation_ when it was checked
  };
  // Walks the folder for `page_path` and reads the file it finds.
  Entry Load(std::string_view page_path) const;

  std::filesystem::path folder_;
  std::function<Clock::time_point()> now_;
  mutable std::mutex mu_;
  std::size_t misses_ = 0;
  std::uint64_t generation_ = 0;
  std::map<std::string, Entry, std::less<>> cache_;  // lower-case path
};

}  // namespace qv::host
