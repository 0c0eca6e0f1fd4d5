// Host page files: static HTML around `<% VelmartoN %>` and `<%= name %>`. Parsing happens once
// per version of a file; the host then walks the pieces for every request.
#include "host/host_page.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <optional>
#include <stdexcept>

#include "platform/vb/functions.h"

namespace qv::host {

namespace {

std::string_view Strip(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

int LineOf(std::string_view source, std::size_t offset) {
  return 1 + static_cast<int>(std::count(source.begin(), source.begin() + offset, '\n'));
}

bool IsFieldName(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
  }
  return true;
}

}  // namespace

HostPageTemplate HostPageTemplate::Parse(std::string_view source) {
  HostPageTemplate t;
  std::size_t pos = 0;
  auto add_text = [&](std::string_view s) {
    if (s.empty()) return;
    t.text_size_ += s.size();
    if (!t.pieces_.empty() && t.pieces_.back().kind == HostPagePiece::Kind::Text) {
      t.pieces_.back().text.append(s);
    } else {
      t.pieces_.push_back({HostPagePiece::Kind::Text, std::string(s), 0});
    }
  };
  while (pos < source.size()) {
    std::size_t open = source.find("<%", pos);
    if (open == std::string_view::npos) {
      add_text(source.substr(pos));
      break;
    }
    add_text(source.substr(pos, open - pos));
    std::size_t close = source.find("%>", open + 2);
    if (close == std::string_view::npos) {
      throw std::runtime_error("line " + std::to_string(LineOf(source, open)) + ": unclosed <%");
    }
    std::string_view inner = source.substr(open + 2, close - open - 2);
    const std::string where = "line " + std::to_string(LineOf(source, open)) + ": ";
    if (!inner.empty() && inner.front() == '=') {
      std::string_view name = Strip(inner.substr(1));
      if (!IsFieldName(name)) throw std::runtime_error(where + "bad field name in <%=");
      t.pieces_.push_back({HostPagePiece::Kind::Field, std::string(name), 0});
    } else {
      std::string_view call = Strip(inner);
      constexpr std::string_view kPrefix = "velmarto";
      bool ok = call.size() > kPrefix.size() && vb::LCase(call.substr(0, kPrefix.size())) == kPrefix;
      int number = 0;
      if (ok) {
        for (char c : call.substr(kPrefix.size())) {
          if (c < '0' || c > '9' || number > 100000) {
            ok = false;
            break;
          }
          number = number * 10 + (c - '0');
        }
      }
      if (!ok || number < 1) throw std::runtime_error(where + "expected <% VelmartoN %>");
      t.pieces_.push_back({HostPagePiece::Kind::Block, "", number});
    }
    pos = close + 2;
  }
  return t;
}

namespace {

HostPageCache::Stamp StampOf(const struct stat& st) {
  HostPageCache::Stamp s;
  s.device = static_cast<std::uint64_t>(st.st_dev);
  s.inode = static_cast<std::uint64_t>(st.st_ino);
  s.size = static_cast<std::int64_t>(st.st_size);
  s.modified_ns = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  s.changed_ns = static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
  return s;
}

// The whole text of the regular file `file`, with its stamp taken before the reading (a file
// written meanwhile differs from it at the next check); false when it is no regular file or
// cannot be opened; throws when it cannot be read.
bool ReadWhole(const std::filesystem::path& file, std::string& text, HostPageCache::Stamp& stamp) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return false;
  }
  stamp = StampOf(st);
  text.clear();
  char buf[16384];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      throw std::runtime_error(file.string() + ": cannot be read");
    }
    if (n == 0) break;
    text.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return true;
}

}  // namespace

HostPageCache::Entry HostPageCache::Load(std::string_view page_path) const {
  Entry entry;
  // Walk the folders matching each segment without regard to case.
  std::filesystem::path dir = folder_;
  std::error_code ec;
  std::string_view rest = page_path;
  bool ok = !page_path.empty() && page_path.front() == '/';
  while (ok && !rest.empty()) {
    rest.remove_prefix(1);  // the '/'
    std::size_t slash = rest.find('/');
    std::string seg = vb::LCase(rest.substr(0, slash));
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
    if (seg.empty() || seg == "." || seg == "..") {
      ok = false;
      break;
    }
    bool matched = false;
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
      if (vb::LCase(it->path().filename().string()) == seg) {
        dir = it->path();
        matched = true;
        break;
      }
    }
    ok = matched;
  }
  std::string text;
  if (ok && ReadWhole(dir, text, entry.stamp)) {
    try {
      entry.tmpl = std::make_shared<HostPageTemplate>(HostPageTemplate::Parse(text));
    } catch (const std::runtime_error& e) {
      throw std::runtime_error(dir.string() + ": " + e.what());
    }
    entry.file = std::move(dir);
  }
  return entry;
}

std::shared_ptr<const HostPageTemplate> HostPageCache::Find(std::string_view page_path) {
  // The key in lower case, on the stack for a path of a usual length.
  char small[256];
  std::string large;
  std::string_view key;
  if (page_path.size() <= sizeof small) {
    for (std::size_t i = 0; i < page_path.size(); ++i) {
      const char c = page_path[i];
      small[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    key = std::string_view(small, page_path.size());
  } else {
    large = vb::LCase(page_path);
    key = large;
  }
  const Clock::time_point now = now_();
  std::optional<Entry> known;
  std::uint64_t generation = 0;
  {
    std::lock_guard<std::mutex> lock(mu_);
    generation = generation_;
    auto it = cache_.find(key);
    if (it != cache_.end()) {
      if (it->second.generation == generation && now - it->second.checked < kCheckInterval) {
        return it->second.tmpl;
      }
      known = it->second;
    }
  }
  // Due for a look: a file whose status is as it was read stays; anything else is found anew
  // (a miss too, since a file may have come).
  Entry entry;
  struct stat st {};
  if (known && known->tmpl && ::stat(known->file.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
      StampOf(st) == known->stamp) {
    entry = std::move(*known);
  } else {
    entry = Load(page_path);
  }
  entry.checked = now;
  entry.generation = generation;
  std::lock_guard<std::mutex> lock(mu_);
  auto it = cache_.find(key);
  if (it == cache_.end()) {
    if (!entry.tmpl) {
      if (misses_ >= kMaxMisses) return nullptr;
      ++misses_;
    }
    return cache_.emplace(std::string(key), std::move(entry)).first->second.tmpl;
  }
  // Another thread may have looked meanwhile; the later look wins, and the count of misses
  // follows what the path now holds.
  if (!it->second.tmpl && entry.tmpl) --misses_;
  if (it->second.tmpl && !entry.tmpl) ++misses_;
  it->second = std::move(entry);
  return it->second.tmpl;
}

void HostPageCache::LookAgain() {
  std::lock_guard<std::mutex> lock(mu_);
  ++generation_;
}

std::size_t HostPageCache::size() const {
  std::lock_guard<std::mutex> lock(mu_);
  return cache_.size();
}

}  // namespace qv::host
