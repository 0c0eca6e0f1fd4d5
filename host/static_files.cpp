// Static file lookup. Two independent guards: the path text is checked segment by segment, and
// the file found must lie under the site root, so a symbolic link inside the site cannot lead out
// of it either. Two ways to find it, with the same answers:
//   - beneath the root's open descriptor, with one openat2 that follows no link and climbs no
//     "..": what opens is the file the checked path names inside the root, so that path is its
//     real name and the private names were checked on it already;
//   - step by step, for a path with a link in it (and where the kernel lacks openat2): the file
//     opened by name with its links followed, its canonical path asked of the kernel and checked
//     against the canonical root, and against the private names again (a link may lead to one).
// Neither opens for reading anything but a regular file: a pipe would block, a device may act
// on being opened.
#include "host/static_files.h"

#include <fcntl.h>
#include <limits.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "platform/vb/functions.h"
#include "platform/web/codec.h"
#include "platform/web/paths.h"

namespace qv::host {

namespace {

// The non-empty segments of a path, in order, without a copy: `each(segment)` for each; stops and
// returns false when `each` does.
template <typename Each>
bool EachSegment(std::string_view path, Each each) {
  std::size_t i = 0;
  while (i < path.size()) {
    std::size_t j = path.find('/', i);
    if (j == std::string_view::npos) j = path.size();
    if (j > i && !each(path.substr(i, j - i))) return false;
    i = j + 1;
  }
  return true;
}

// The Content-Type served for the file at `path` that `url_path` resolved to (ServedContentTypeAt).
std::optional<std::string_view> ServedTypeAt(std::string_view url_path, std::string_view path);

// Database names count wherever ".db" or ".sqlite" stands in them, so a copy such as
// "quelvarin.db.bak" or "site.db1" is as private as the database itself. Any letter case.
bool IsPrivateFileName(std::string_view name) {
  static constexpr std::string_view kSuffixes[] = {".mdb", ".ldb", ".conf", ".conf.tmp", ".log"};
  for (auto s : kSuffixes) {
    if (vb::EndsWithIgnoreCase(name, s)) return true;
  }
  // Only a "." starts either name, so only what follows each "." is compared.
  for (std::size_t dot = name.find('.'); dot != std::string_view::npos; dot = name.find('.', dot + 1)) {
    const std::string_view after = name.substr(dot + 1);
    if (vb::StartsWithIgnoreCase(after, "db") || vb::StartsWithIgnoreCase(after, "sqlite")) return true;
  }
  return false;
}

}  // namespace

bool IsForbiddenStaticPath(std::string_view url_path) {
  if (url_path.empty() || url_path.front() != '/') return true;
  if (url_path.find('\\') != std::string_view::npos || url_path.find('\0') != std::string_view::npos) {
    return true;
  }
  bool first = true;
  return !EachSegment(url_path, [&](std::string_view seg) {
    const bool top = first;
    first = false;
    if (seg.front() == '.') return false;  // ".", "..", and hidden files
    if (top && vb::EqualsIgnoreCase(seg, "data")) return false;
    return !IsPrivateFileName(seg);
  });
}

namespace {

// The canonical path of what `fd` (opened with O_PATH) names: the kernel's own name for it,
// read in one call, with the disk's links resolved as the open followed them. Where /proc is not
// mounted, the path as the file system reaches it.
std::optional<std::string> PathOf(const OpenFile& fd, std::string_view opened) {
  char buf[PATH_MAX + 1];
  const std::string link = "/proc/self/fd/" + std::to_string(fd.fd());
  const ssize_t n = ::readlink(link.c_str(), buf, PATH_MAX);
  if (n > 0 && n < PATH_MAX && buf[0] == '/') return std::string(buf, static_cast<std::size_t>(n));
  std::optional<std::filesystem::path> real = web::RealPath(std::filesystem::path(opened));
  if (!real) return std::nullopt;
  return real->native();
}

// The site path of `real` below the root `base` ("/a/b.html"), for the private names: the text
// after the root's own when both are normal absolute paths, else as the paths library relates them.
std::string SitePathBelow(std::string_view real, std::string_view base) {
  if (web::IsNormalAbsolute(real) && web::IsNormalAbsolute(base) && real.size() > base.size()) {
    return std::string(base.size() == 1 ? real : real.substr(base.size()));
  }
  return "/" + std::filesystem::path(real).lexically_relative(std::filesystem::path(base)).generic_string();
}

// `name` (one segment, no "/") added to the path `path` as std::filesystem::path's "/=" adds it.
void AppendSegment(std::string& path, std::string_view name) {
  if (!path.empty() && path.back() != '/') path += '/';
  path.append(name);
}

// The file `url_path` names under `root`, opened without reading (O_PATH: a device or a pipe is
// not touched), with its canonical path; nullopt as ResolveStaticFile says. The step-by-step
// way: the root opened by its name, the file by the canonical root's name and the path's
// segments with every link followed, then its canonical name checked against the root's.
struct Found {
  std::unique_ptr<OpenFile> fd;
  std::string path;
};
std::optional<Found> FindStepwise(const std::filesystem::path& root, std::string_view url_path) {
  const OpenFile root_fd(::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (root_fd.fd() < 0) return std::nullopt;
  const std::optional<std::string> base = PathOf(root_fd, root.native());
  if (!base) return std::nullopt;
  std::string candidate = *base;
  candidate.reserve(base->size() + url_path.size() + 11);
  EachSegment(url_path, [&](std::string_view seg) {
    AppendSegment(candidate, seg);
    return true;
  });
  struct stat st {};
  auto fd = std::make_unique<OpenFile>(::open(candidate.c_str(), O_PATH | O_CLOEXEC));
  if (fd->fd() < 0 || ::fstat(fd->fd(), &st) != 0) return std::nullopt;
  if (S_ISDIR(st.st_mode)) {
    AppendSegment(candidate, "index.html");
    fd = std::make_unique<OpenFile>(::openat(fd->fd(), "index.html", O_PATH | O_CLOEXEC));
    if (fd->fd() < 0 || ::fstat(fd->fd(), &st) != 0) return std::nullopt;
  }
  if (!S_ISREG(st.st_mode)) return std::nullopt;
  std::optional<std::string> real = PathOf(*fd, candidate);
  if (!real) return std::nullopt;
  // The canonical file must lie below the canonical root (the root itself is no file).
  if (!web::IsInsideAsWritten(*real, *base)) return std::nullopt;
  // A link inside the site may point at a private file under another name.
  if (IsForbiddenStaticPath(SitePathBelow(*real, *base))) return std::nullopt;
  return Found{std::move(fd), std::move(*real)};
}

// The file FindStepwise found, opened for reading: the file that was checked, not whatever its
// name leads to now.
StaticFile OpenFound(Found found, std::string type) {
  const std::string opened = "/proc/self/fd/" + std::to_string(found.fd->fd());
  int raw = ::open(opened.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (raw < 0 && errno == ENOENT) raw = ::open(found.path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  auto file = std::make_shared<const OpenFile>(raw);
  struct stat st {};
  if (file->fd() < 0 || ::fstat(file->fd(), &st) != 0 || !S_ISREG(st.st_mode)) {
    throw std::runtime_error("cannot read " + found.path);
  }
  return StaticFile{std::move(found.path),
                    std::move(type),
                    std::string(),
                    static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
                    static_cast<std::uint64_t>(st.st_size),
                    std::move(file)};
}

// False once openat2 answered that the kernel does not have it, or that the process may not
// call it (a sandbox's filter): every lookup is then stepwise.
std::atomic<bool> kernel_has_openat2{true};

int OpenBeneath(int dir, const char* relative, std::uint64_t flags) {
  // No link is followed, so the file opened is the one its path names inside the folder, and
  // that path (already checked) is its real name; ".." is refused before.
  open_how how{};
  how.flags = flags;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS;
  const long fd = ::syscall(SYS_openat2, dir, relative, &how, sizeof how);
  if (fd < 0 && (errno == ENOSYS || errno == EPERM)) kernel_has_openat2.store(false, std::memory_order_relaxed);
  return static_cast<int>(fd);
}

}  // namespace

// The root's folder, open (O_PATH), with what tells it: its device and inode, and its canonical
// path (the kernel's name for it when it was opened).
struct StaticRoot::Opened {
  OpenFile fd;
  dev_t device = 0;
  ino_t inode = 0;
  std::string canonical;
  explicit Opened(int descriptor) : fd(descriptor) {}
};

StaticRoot::StaticRoot(std::filesystem::path root, Lookup lookup) : root_(std::move(root)), lookup_(lookup) {}

StaticRoot::~StaticRoot() = default;

std::shared_ptr<const StaticRoot::Opened> StaticRoot::Current() const {
  // The descriptor held keeps its folder's inode in use, so equal numbers are the same folder.
  struct stat st {};
  if (::stat(root_.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return nullptr;
  std::shared_ptr<const Opened> current = opened_.load(std::memory_order_acquire);
  if (current && current->device == st.st_dev && current->inode == st.st_ino) return current;
  auto fresh = std::make_shared<Opened>(::open(root_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (fresh->fd.fd() < 0 || ::fstat(fresh->fd.fd(), &st) != 0) return nullptr;
  std::optional<std::string> canonical = PathOf(fresh->fd, root_.native());
  if (!canonical) return nullptr;
  fresh->device = st.st_dev;
  fresh->inode = st.st_ino;
  fresh->canonical = std::move(*canonical);
  opened_.store(fresh, std::memory_order_release);
  return fresh;
}

namespace {

// What the one-call lookup beneath the root's descriptor says of a path: the file, found (and
// opened for reading when it is read); nothing served there (missing, not a regular file, or of a
// type not served); or the lookup goes step by step (a link in the path, the kernel refused the
// call for a reason that may not hold for the step-by-step way).
enum class Beneath { kFound, kNothing, kStepwise };

struct Located {
  std::string path;   // the canonical path
  std::string type;   // when it is read
  OpenFile file{-1};  // opened for reading, when it is read
  struct stat st {};
};

// `read`: the file is opened for reading and its type must be served; otherwise it is only
// found. A file is never opened for reading before its status (taken without following a link)
// says it is regular: a device or a pipe is not opened, and the open refuses to block on a pipe
// that took the file's place since. After the open, the opened file must be the one whose
// status was taken.
Beneath FindBeneath(const StaticRoot::Opened& root, std::string_view url_path, bool read, Located& out) {
  std::string relative;
  relative.reserve(url_path.size() + 11);
  EachSegment(url_path, [&](std::string_view seg) {
    if (!relative.empty()) relative += '/';
    relative.append(seg);
    return true;
  });
  const int dir = root.fd.fd();
  const auto status = [&](const char* name) {
    return ::fstatat(dir, name, &out.st, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
  };
  int err = status(relative.empty() ? "." : relative.c_str());
  if (err == 0 && S_ISDIR(out.st.st_mode)) {  // a folder serves its index.html
    relative += relative.empty() ? "index.html" : "/index.html";
    err = status(relative.c_str());
    if (err == 0 && S_ISDIR(out.st.st_mode)) return Beneath::kNothing;
  }
  if (err == ENOENT || err == ENOTDIR) return Beneath::kNothing;
  if (err != 0 || S_ISLNK(out.st.st_mode)) return Beneath::kStepwise;
  if (!S_ISREG(out.st.st_mode)) return Beneath::kNothing;
  out.path.reserve(root.canonical.size() + 1 + relative.size());
  out.path.append(root.canonical).append("/").append(relative);
  if (read) {
    const std::optional<std::string_view> type = ServedTypeAt(url_path, out.path);
    if (!type) return Beneath::kNothing;
    out.type = *type;
  }
  const dev_t device = out.st.st_dev;
  const ino_t inode = out.st.st_ino;
  const std::uint64_t flags = read ? O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK : O_PATH | O_CLOEXEC;
  OpenFile file(OpenBeneath(dir, relative.c_str(), flags));
  if (file.fd() < 0) return Beneath::kStepwise;  // a link on the way, or the kernel refused
  if (::fstat(file.fd(), &out.st) != 0 || !S_ISREG(out.st.st_mode) || out.st.st_dev != device ||
      out.st.st_ino != inode) {
    return Beneath::kStepwise;  // replaced meanwhile: looked up again
  }
  if (read) out.file = std::move(file);
  return Beneath::kFound;
}

bool TriesBeneath(const StaticRoot& root) {
  return root.lookup() == StaticRoot::Lookup::kBeneath && kernel_has_openat2.load(std::memory_order_relaxed);
}

}  // namespace

std::optional<std::filesystem::path> ResolveStaticFile(const StaticRoot& root, std::string_view url_path) {
  if (IsForbiddenStaticPath(url_path)) return std::nullopt;
  if (TriesBeneath(root)) {
    const std::shared_ptr<const StaticRoot::Opened> opened = root.Current();
    if (!opened) return std::nullopt;
    Located found;
    switch (FindBeneath(*opened, url_path, false, found)) {
      case Beneath::kFound: return std::filesystem::path(std::move(found.path));
      case Beneath::kNothing: return std::nullopt;
      case Beneath::kStepwise: break;
    }
  }
  auto found = FindStepwise(root.path(), url_path);
  if (!found) return std::nullopt;
  return std::filesystem::path(std::move(found->path));
}

std::optional<std::filesystem::path> ResolveStaticFile(const std::filesystem::path& root,
                                                       std::string_view url_path) {
  return ResolveStaticFile(StaticRoot(root, StaticRoot::Lookup::kStepwise), url_path);
}

std::optional<StaticFile> OpenStaticFile(const StaticRoot& root, std::string_view url_path) {
  if (IsForbiddenStaticPath(url_path)) return std::nullopt;
  if (TriesBeneath(root)) {
    const std::shared_ptr<const StaticRoot::Opened> opened = root.Current();
    if (!opened) return std::nullopt;
    Located found;
    switch (FindBeneath(*opened, url_path, true, found)) {
      case Beneath::kFound:
        return StaticFile{
            std::move(found.path),
            std::move(found.type),
            std::string(),
            static_cast<std::int64_t>(found.st.st_mtim.tv_sec) * 1000000000 + found.st.st_mtim.tv_nsec,
            static_cast<std::uint64_t>(found.st.st_size),
            std::make_shared<const OpenFile>(found.file.Release())};
      case Beneath::kNothing: return std::nullopt;
      case Beneath::kStepwise: break;
    }
  }
  auto found = FindStepwise(root.path(), url_path);
  if (!found) return std::nullopt;
  const std::optional<std::string_view> type = ServedTypeAt(url_path, found->path);
  if (!type) return std::nullopt;
  return OpenFound(std::move(*found), std::string(*type));
}

std::optional<StaticFile> OpenStaticFile(const std::filesystem::path& root, std::string_view url_path) {
  return OpenStaticFile(StaticRoot(root, StaticRoot::Lookup::kStepwise), url_path);
}

namespace {

void AppendHex(std::string& out, std::uint64_t value) {
  char digits[16];
  int n = 0;
  do {
    digits[n++] = "0123456789abcdef"[value & 0xf];
    value >>= 4;
  } while (value != 0);
  while (n > 0) out.push_back(digits[--n]);
}

}  // namespace

std::string EntityTag(const StaticFile& file) {
  std::string tag;
  tag.reserve(36);
  tag.push_back('"');
  AppendHex(tag, file.size);
  tag.push_back('-');
  AppendHex(tag, static_cast<std::uint64_t>(file.modified_ns));
  tag.push_back('"');
  return tag;
}

std::string LastModifiedText(const StaticFile& file) {
  const std::time_t seconds = static_cast<std::time_t>(file.modified_ns / 1000000000);
  thread_local std::time_t made_for = 0;
  thread_local std::string made;
  if (made.empty() || made_for != seconds) {
    made = web::HttpDate(seconds);
    made_for = seconds;
  }
  return made;
}

std::string ReadFileBytes(const OpenFile& file, std::uint64_t offset, std::uint64_t length,
                          std::string_view path) {
  std::string bytes;
  bytes.resize(static_cast<std::size_t>(length));
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n =
        ::pread(file.fd(), bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw std::runtime_error("cannot read " + std::string(path));
    if (n == 0) break;  // shrank meanwhile
    done += static_cast<std::size_t>(n);
  }
  bytes.resize(done);
  return bytes;
}

std::optional<StaticFile> ReadStaticFile(const StaticRoot& root, std::string_view url_path) {
  auto file = OpenStaticFile(root, url_path);
  // The size read when it was opened, the file being read whole; a file that grows meanwhile is
  // read as it was.
  if (file) file->body = ReadFileBytes(*file->file, 0, file->size, file->path);
  return file;
}

std::optional<StaticFile> ReadStaticFile(const std::filesystem::path& root, std::string_view url_path) {
  return ReadStaticFile(StaticRoot(root, StaticRoot::Lookup::kStepwise), url_path);
}

namespace {

// The last part of a path as std::filesystem::path names it (the text after the last "/").
std::string_view FileNameOf(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The extension of a file name as std::filesystem::path names it: from its last ".", none for
// "." and "..", nor for a name whose only "." is its first character.
std::string_view ExtensionOf(std::string_view name) {
  if (name == "." || name == "..") return {};
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  return name.substr(dot);
}

std::optional<std::string_view> ServedType(std::string_view path) {
  const std::string_view ext = ExtensionOf(FileNameOf(path));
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
    if (vb::EqualsIgnoreCase(ext, e.ext)) return e.type;
  }
  return std::nullopt;
}

std::optional<std::string_view> ServedTypeAt(std::string_view url_path, std::string_view path) {
  if (auto type = ServedType(path)) return type;
  // The one segment of an address at the top of the document root.
  std::string_view only;
  int segments = 0;
  EachSegment(url_path, [&](std::string_view seg) {
    only = seg;
    return ++segments < 2;
  });
  const bool top = segments == 1 && url_path.size() > 1 && url_path.back() != '/';
  const std::string_view name = FileNameOf(path);
  if (top && vb::EqualsIgnoreCase(ExtensionOf(name), ".txt") && vb::EqualsIgnoreCase(name, only)) {
    return "text/plain; charset=utf-8";
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> ServedContentType(const std::filesystem::path& file) {
  if (auto type = ServedType(file.native())) return std::string(*type);
  return std::nullopt;
}

std::optional<std::string> ServedContentTypeAt(std::string_view url_path, const std::filesystem::path& file) {
  if (auto type = ServedTypeAt(url_path, file.native())) return std::string(*type);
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
  if (header.size() < 6 || !vb::EqualsIgnoreCase(header.substr(0, 6), "bytes=")) return whole;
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
