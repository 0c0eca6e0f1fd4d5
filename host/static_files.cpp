// Static file lookup. Two independent guards: the path text is checked segment by segment,
// and the resolved file's canonical path must lie under the canonical site root, so a symbolic
// link inside the site cannot lead out of it either.
#include "host/static_files.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "platform/vb/functions.h"
#include "platform/web/paths.h"

namespace qv::host {

namespace {

std::vector<std::string_view> Segments(std::string_view path) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < path.size()) {
    std::size_t j = path.find('/', i);
    if (j == std::string_view::npos) j = path.size();
    if (j > i) out.push_back(path.substr(i, j - i));
    i = j + 1;
  }
  return out;
}

// `name` is lower case. Database names count wherever ".db" or ".sqlite" stands in them, so a
// copy such as "quelvarin.db.bak" or "site.db1" is as private as the database itself.
bool IsPrivateFileName(const std::string& name) {
  static constexpr std::string_view kSuffixes[] = {".mdb", ".ldb", ".conf", ".conf.tmp", ".log"};
  for (auto s : kSuffixes) {
    if (name.ends_with(s)) return true;
  }
  return name.find(".db") != std::string::npos || name.find(".sqlite") != std::string::npos;
}

}  // namespace

bool IsForbiddenStaticPath(std::string_view url_path) {
  if (url_path.empty() || url_path.front() != '/') return true;
  if (url_path.find('\\') != std::string_view::npos || url_path.find('\0') != std::string_view::npos) {
    return true;
  }
  auto segments = Segments(url_path);
  for (std::size_t i = 0; i < segments.size(); ++i) {
    std::string seg = vb::LCase(segments[i]);
    if (seg.front() == '.') return true;  // ".", "..", and hidden files
    if (i == 0 && seg == "data") return true;
    if (IsPrivateFileName(seg)) return true;
  }
  return false;
}

namespace {

// The canonical path of what `fd` (opened with O_PATH) names: the kernel's own name for it,
// read in one call, with the disk's links resolved as the open followed them. Where /proc is not
// mounted, the path as the file system reaches it.
std::optional<std::filesystem::path> PathOf(const OpenFile& fd, const std::filesystem::path& opened) {
  char buf[PATH_MAX + 1];
  const std::string link = "/proc/self/fd/" + std::to_string(fd.fd());
  const ssize_t n = ::readlink(link.c_str(), buf, PATH_MAX);
  if (n > 0 && n < PATH_MAX && buf[0] == '/')
    return std::filesystem::path(std::string(buf, static_cast<std::size_t>(n)));
  return web::RealPath(opened);
}

// The file `url_path` names under `root`, opened without reading (O_PATH: a device or a pipe is
// not touched), with its canonical path; nullopt as ResolveStaticFile says.
struct Found {
  std::unique_ptr<OpenFile> fd;
  std::filesystem::path path;
};
std::optional<Found> Find(const std::filesystem::path& root, std::string_view url_path) {
  if (IsForbiddenStaticPath(url_path)) return std::nullopt;
  const OpenFile root_fd(::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (root_fd.fd() < 0) return std::nullopt;
  const std::optional<std::filesystem::path> base = PathOf(root_fd, root);
  if (!base) return std::nullopt;
  std::filesystem::path candidate = *base;
  for (auto seg : Segments(url_path)) candidate /= std::string(seg);
  struct stat st {};
  auto fd = std::make_unique<OpenFile>(::open(candidate.c_str(), O_PATH | O_CLOEXEC));
  if (fd->fd() < 0 || ::fstat(fd->fd(), &st) != 0) return std::nullopt;
  if (S_ISDIR(st.st_mode)) {
    candidate /= "index.html";
    fd = std::make_unique<OpenFile>(::openat(fd->fd(), "index.html", O_PATH | O_CLOEXEC));
    if (fd->fd() < 0 || ::fstat(fd->fd(), &st) != 0) return std::nullopt;
  }
  if (!S_ISREG(st.st_mode)) return std::nullopt;
  std::optional<std::filesystem::path> real = PathOf(*fd, candidate);
  if (!real) return std::nullopt;
  // The canonical file must lie below the canonical root (the root itself is no file).
  if (!web::IsInside(*real, *base, web::Links::kIgnore)) return std::nullopt;
  // A link inside the site may point at a private file under another name.
  const std::string rel_text = "/" + real->lexically_relative(*base).generic_string();
  if (IsForbiddenStaticPath(rel_text)) return std::nullopt;
  return Found{std::move(fd), std::move(*real)};
}

}  // namespace

std::optional<std::filesystem::path> ResolveStaticFile(const std::filesystem::path& root,
                                                       std::string_view url_path) {
  auto found = Find(root, url_path);
  if (!found) return std::nullopt;
  return std::move(found->path);
}

std::optional<StaticFile> OpenStaticFile(const std::filesystem::path& root, std::string_view url_path) {
  auto found = Find(root, url_path);
  if (!found) return std::nullopt;
  auto type = ServedContentTypeAt(url_path, found->path);
  if (!type) return std::nullopt;
  // The file that was checked, not whatever its name leads to now.
  const std::string opened = "/proc/self/fd/" + std::to_string(found->fd->fd());
  int raw = ::open(opened.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (raw < 0 && errno == ENOENT) raw = ::open(found->path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  auto file = std::make_shared<const OpenFile>(raw);
  struct stat st {};
  if (file->fd() < 0 || ::fstat(file->fd(), &st) != 0 || !S_ISREG(st.st_mode)) {
    throw std::runtime_error("cannot read " + found->path.string());
  }
  return StaticFile{std::move(found->path),
                    std::move(*type),
                    std::string(),
                    static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
                    static_cast<std::uint64_t>(st.st_size),
                    std::move(file)};
}

std::string ReadFileBytes(const OpenFile& file, std::uint64_t offset, std::uint64_t length,
                          const std::filesystem::path& path) {
  std::string bytes;
  bytes.resize(static_cast<std::size_t>(length));
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n =
        ::pread(file.fd(), bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw std::runtime_error("cannot read " + path.string());
    if (n == 0) break;  // shrank meanwhile
    done += static_cast<std::size_t>(n);
  }
  bytes.resize(done);
  return bytes;
}

std::optional<StaticFile> ReadStaticFile(const std::filesystem::path& root, std::string_view url_path) {
  auto file = OpenStaticFile(root, url_path);
  // The size read when it was opened, the file being read whole; a file that grows meanwhile is
  // read as it was.
  if (file) file->body = ReadFileBytes(*file->file, 0, file->size, file->path);
  return file;
}

std::optional<std::string> ServedContentType(const std::filesystem::path& file) {
  std::string ext = vb::LCase(file.extension().string());
  struct Entry {
    std::string_view ext, type;
  };
  static constexpr Entry kTypes[] = {
      {".html", "text/html; charset=utf-8"},
      {".htm", "text/html; charset=utf-8"},
      {".shtml", "text/html; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".gif", "image/gif"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".png", "image/png"},
      {".bmp", "image/bmp"},
      {".svg", "image/svg+xml"},
      {".ico", "image/x-icon"},
      {".webp", "image/webp"},
      {".swf", "application/x-shockwave-flash"},
      {".woff", "font/woff"},
      {".woff2", "font/woff2"},
      {".ttf", "font/ttf"},
      {".otf", "font/otf"},
      {".eot", "application/vnd.ms-fontobject"},
      {".zip", "application/zip"},
      {".rar", "application/x-rar-compressed"},
  };
  for (const auto& e : kTypes) {
    if (ext == e.ext) return std::string(e.type);
  }
  return std::nullopt;
}

std::optional<std::string> ServedContentTypeAt(std::string_view url_path, const std::filesystem::path& file) {
  if (auto type = ServedContentType(file)) return type;
  const bool top = Segments(url_path).size() == 1 && url_path.size() > 1 && url_path.back() != '/';
  if (top && vb::LCase(file.extension().string()) == ".txt" &&
      vb::LCase(file.filename().string()) == vb::LCase(std::string(Segments(url_path)[0]))) {
    return std::string("text/plain; charset=utf-8");
  }
  return std::nullopt;
}

std::string ContentTypeFor(const std::filesystem::path& file) {
  return ServedContentType(file).value_or("application/octet-stream");
}

namespace {

// A decimal number of at most 18 digits; false otherwise.
bool ReadNumber(std::string_view s, std::size_t& out) {
  if (s.empty() || s.size() > 18) return false;
  out = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    out = out * 10 + static_cast<std::size_t>(c - '0');
  }
  return true;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

}  // namespace

ByteRange ParseByteRange(std::string_view header, std::size_t size) {
  ByteRange whole;
  header = Trim(header);
  if (header.size() < 6 || vb::LCase(header.substr(0, 6)) != "bytes=") return whole;
  std::string_view spec = Trim(header.substr(6));
  if (spec.find(',') != std::string_view::npos) return whole;  // several ranges: the whole file
  const std::size_t dash = spec.find('-');
  if (dash == std::string_view::npos) return whole;
  const std::string_view a = Trim(spec.substr(0, dash)), b = Trim(spec.substr(dash + 1));
  ByteRange r;
  r.kind = ByteRange::Kind::One;
  std::size_t x = 0, y = 0;
  if (a.empty()) {  // the last y bytes
    if (!ReadNumber(b, y)) return whole;
    if (y == 0 || size == 0) return {ByteRange::Kind::Unsatisfiable, 0, 0};
    r.first = y >= size ? 0 : size - y;
    r.last = size - 1;
    return r;
  }
  if (!ReadNumber(a, x)) return whole;
  if (b.empty()) {
    y = size == 0 ? 0 : size - 1;
  } else if (!ReadNumber(b, y) || y < x) {
    return whole;
  }
  if (x >= size) return {ByteRange::Kind::Unsatisfiable, 0, 0};
  r.first = x;
  r.last = std::min(y, size - 1);
  return r;
}

}  // namespace qv::host
