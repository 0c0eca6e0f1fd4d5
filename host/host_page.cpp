// Host page files: static HTML around `<% VelmartoN %>` and `<%= name %>`. Parsing happens once
// per file; the host then walks the pieces for every request.
#include "host/host_page.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>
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

std::shared_ptr<const HostPageTemplate> HostPageCache::Find(std::string_view page_path) {
  const std::string key = vb::LCase(page_path);
  {
    std::lock_guard<std::mutex> lock(mu_);
    auto it = cache_.find(key);
    if (it != cache_.end()) return it->second;
  }
  // Walk the folders matching each segment without regard to case.
  std::shared_ptr<const HostPageTemplate> found;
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
  if (ok && std::filesystem::is_regular_file(dir, ec)) {
    std::ifstream in(dir, std::ios::binary);
    std::stringstream buf;
    if (in) buf << in.rdbuf();
    if (!in || in.bad()) throw std::runtime_error(dir.string() + ": cannot be read");
    try {
      found = std::make_shared<HostPageTemplate>(HostPageTemplate::Parse(buf.str()));
    } catch (const std::runtime_error& e) {
      throw std::runtime_error(dir.string() + ": " + e.what());
    }
  }
  std::lock_guard<std::mutex> lock(mu_);
  if (!found) {
    if (misses_ >= kMaxMisses) return nullptr;
    if (cache_.emplace(key, nullptr).second) ++misses_;
    return nullptr;
  }
  return cache_.emplace(key, found).first->second;
}

std::size_t HostPageCache::size() const {
  std::lock_guard<std::mutex> lock(mu_);
  return cache_.size();
}

}  // namespace qv::host
