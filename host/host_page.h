// HostPageTemplate: a host page file parsed into the pieces the host plays in order: literal
// HTML, a block call `<% VelmartoN %>` and a field write `<%= name %>`. A parsed template is
// immutable and may be shared by every worker thread; the cache loads each file once.
#pragma once

#include <filesystem>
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

 private:
  std::vector<HostPagePiece> pieces_;
};

// Finds and caches the host page files under one folder. Thread-safe.
class HostPageCache {
 public:
  explicit HostPageCache(std::filesystem::path folder) : folder_(std::move(folder)) {}

  // The template for a page path ("/admin/about/index.asp", any letter case: the file is found
  // case-insensitively), or null when the folder has no file for it. Throws
  // std::runtime_error when the file exists but does not parse.
  std::shared_ptr<const HostPageTemplate> Find(std::string_view page_path);

  // The folder searched.
  const std::filesystem::path& folder() const { return folder_; }

  // Number of page paths remembered (found files and misses).
  std::size_t size() const;

  // At most this many misses are remembered: request paths are chosen by visitors, so an
  // unbounded list of misses would grow with every made-up path.
  static constexpr std::size_t kMaxMisses = 1024;

 private:
  std::filesystem::path folder_;
  mutable std::mutex mu_;
  std::size_t misses_ = 0;
  std::map<std::string, std::shared_ptr<const HostPageTemplate>> cache_;  // lower-case path
};

}  // namespace qv::host
