// Static files of the site folder: maps a decoded request path to a file under the site root,
// refusing anything outside the root (".." segments, symbolic links that leave it) and every
// file the site must keep private (databases, the configuration file, the data folder).
// Functions over the file system and a root that keeps its folder open; safe from any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "host/open_file.h"

namespace qv::host {

// True when `url_path` (decoded, starting with "/") names something never served: a ".."
// or "." segment, a segment starting with ".", a backslash or NUL, the data folder, the
// configuration file, or a database file (*.db* such as *.db-wal or a copy *.db.bak, *.sqlite*,
// *.mdb, *.ldb, *.conf, *.log).
bool IsForbiddenStaticPath(std::string_view url_path);

// The site root the static files are looked up under, for the life of a server: the folder is
// opened once (a descriptor that keeps reaching it) with its canonical path, and opened again only
// when its name comes to lead to another folder (replaced, or moved away and back). A file is then
// found with one openat2 call beneath that descriptor that follows no link; whatever that call
// leaves (a link anywhere in the path, a kernel without openat2, a refusal it cannot explain) is
// looked up step by step from the root's name as given, checking the file's canonical path, so
// both ways serve and refuse the same files. Safe from any thread.
class StaticRoot {
 public:
  enum class Lookup {
    kBeneath,   // openat2 beneath the root's descriptor first
    kStepwise,  // always step by step (one lookup by the root's name, and the tests of that way)
  };
  explicit StaticRoot(std::filesystem::path root, Lookup lookup = Lookup::kBeneath);
  ~StaticRoot();
  StaticRoot(const StaticRoot&) = delete;
  StaticRoot& operator=(const StaticRoot&) = delete;

  // The root as given.
  const std::filesystem::path& path() const { return root_; }

  // The open root whose name is still `path()`, opened (again) when that name now leads
  // elsewhere; null when the name leads to no folder.
  struct Opened;
  std::shared_ptr<const Opened> Current() const;
  // How its files are found.
  Lookup lookup() const { return lookup_; }

 private:
  std::filesystem::path root_;
  Lookup lookup_;
  mutable std::atomic<std::shared_ptr<const Opened>> opened_;
};

// The regular file that `url_path` names under `root` ("/" and folders serve their
// index.html), or nullopt when it is forbidden, missing, or resolves outside the root. Each
// function also takes the root by its name, for one lookup step by step.
std::optional<std::filesystem::path> ResolveStaticFile(const StaticRoot& root, std::string_view url_path);
std::optional<std::filesystem::path> ResolveStaticFile(const std::filesystem::path& root,
                                                       std::string_view url_path);

// A static file that is served: its canonical path, its Content-Type, its size and time, and the
// file that was checked, open for reading (its bytes are read from it, or sent from it).
struct StaticFile {
  std::string path;
  std::string type;
  std::string body;              // the bytes, when read (ReadStaticFile)
  std::int64_t modified_ns = 0;  // the file's modification time, in nanoseconds since 1970
  std::uint64_t size = 0;        // its size when it was opened
  std::shared_ptr<const OpenFile> file;
};
// The file ResolveStaticFile finds, when its type is served (ServedContentTypeAt), opened for
// reading from the file that was checked, its bytes not read; nullopt when it is not found or
// not served; throws when it cannot be opened. A file that is not regular (a device, a pipe) and a
// file whose type is not served are never opened for reading.
std::optional<StaticFile> OpenStaticFile(const StaticRoot& root, std::string_view url_path);
std::optional<StaticFile> OpenStaticFile(const std::filesystem::path& root, std::string_view url_path);
// OpenStaticFile with the file's bytes read whole into `body`; throws when they cannot be read.
std::optional<StaticFile> ReadStaticFile(const StaticRoot& root, std::string_view url_path);
std::optional<StaticFile> ReadStaticFile(const std::filesystem::path& root, std::string_view url_path);
// The strong entity tag of a file's current copy: its size and modification time in hexadecimal,
// quoted ("\"1f4-17a2b3c4d5e6f708\"").
std::string EntityTag(const StaticFile& file);
// The file's Last-Modified text: its modification time (whole seconds) as an HTTP date; the text
// last made on the calling thread is kept, so a file asked again costs a copy.
std::string LastModifiedText(const StaticFile& file);

// `length` bytes of `file` from `offset` (fewer when the file has shrunk since); throws when
// they cannot be read.
std::string ReadFileBytes(const OpenFile& file, std::uint64_t offset, std::uint64_t length, std::string_view path);

// The Content-Type of a file that may be served, by its extension: the types of a web site
// (pages, styles, scripts, images, fonts, and the archives of template packages); nullopt for
// every other file, which is never served whatever its name.
std::optional<std::string> ServedContentType(const std::filesystem::path& file);
// The Content-Type of the file `file` that the address `url_path` resolved to, when it is
// served: ServedContentType, and plain text for a ".txt" file at the top of the document root
// (robots.txt, a search engine's verification file).
std::optional<std::string> ServedContentTypeAt(std::string_view url_path, const std::filesystem::path& file);
// ServedContentType, or "application/octet-stream" for a file that is not served.
std::string ContentTypeFor(const std::filesystem::path& file);

// The answer to a Range header over a file of `size` bytes: one range of bytes [first, last],
// the whole file (no range asked for, several ranges, or a header that is not a byte range), or
// nothing the file holds.
struct ByteRange {
  enum class Kind { Whole, One, Unsatisfiable };
  Kind kind = Kind::Whole;
  std::size_t first = 0;
  std::size_t last = 0;
};
ByteRange ParseByteRange(std::string_view header, std::size_t size);

}  // namespace qv::host
