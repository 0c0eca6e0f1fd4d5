// The collection types of the request and the parts of the interfaces that every
// implementation shares: the default request lookup and the server's encoders.
#include "platform/web/web.h"

#include "platform/vb/functions.h"
#include "platform/web/codec.h"

namespace qv::web {

// ---- Collection ----------------------------------------------------------------------------

const Collection::Entry* Collection::Find(std::string_view key) const {
  auto it = index_.find(vb::LCase(key));
  return it == index_.end() ? nullptr : &entries_[it->second];
}

Collection::Entry* Collection::Find(std::string_view key) {
  return const_cast<Entry*>(static_cast<const Collection*>(this)->Find(key));
}

void Collection::Add(std::string_view key, std::string value) {
  auto [it, fresh] = index_.try_emplace(vb::LCase(key), entries_.size());
  if (!fresh) {
    entries_[it->second].values.push_back(std::move(value));
    return;
  }
  entries_.push_back(Entry{std::string(key), {std::move(value)}});
}

void Collection::Set(std::string_view key, std::string value) {
  auto [it, fresh] = index_.try_emplace(vb::LCase(key), entries_.size());
  if (!fresh) {
    entries_[it->second].values.assign(1, std::move(value));
    return;
  }
  entries_.push_back(Entry{std::string(key), {std::move(value)}});
}

bool Collection::Has(std::string_view key) const { return Find(key) != nullptr; }

vb::Variant Collection::Item(std::string_view key) const {
  if (!Has(key)) return vb::Variant();
  return vb::Variant(ItemText(key));
}

std::string Collection::ItemText(std::string_view key) const {
  const Entry* e = Find(key);
  if (!e) return std::string();
  std::string out;
  for (size_t i = 0; i < e->values.size(); ++i) {
    if (i > 0) out += ", ";
    out += e->values[i];
  }
  return out;
}

std::vector<std::string> Collection::Values(std::string_view key) const {
  const Entry* e = Find(key);
  return e ? e->values : std::vector<std::string>();
}

std::vector<std::string> Collection::Keys() const {
  std::vector<std::string> keys;
  keys.reserve(entries_.size());
  for (const Entry& e : entries_) keys.push_back(e.key);
  return keys;
}

// ---- CookieCollection ------------------------------------------------------------------------

void CookieCollection::Add(std::string_view name, std::string raw_value) {
  if (!index_.try_emplace(vb::LCase(name), cookies_.size()).second) return;
  cookies_.emplace_back(std::string(name), std::move(raw_value));
}

const std::string* CookieCollection::Find(std::string_view name) const {
  auto it = index_.find(vb::LCase(name));
  return it == index_.end() ? nullptr : &cookies_[it->second].second;
}

bool CookieCollection::Has(std::string_view name) const { return Find(name) != nullptr; }

std::string CookieCollection::Value(std::string_view name) const {
  const std::string* v = Find(name);
  if (!v) return std::string();
  if (v->find('=') != std::string::npos) return *v;
  return UrlDecode(*v);
}

std::string CookieCollection::Value(std::string_view name, std::string_view key) const {
  const std::string* v = Find(name);
  if (!v || v->find('=') == std::string::npos) return std::string();
  return KeyedCookieValue(*v, key).value_or(std::string());
}

bool CookieCollection::HasKeys(std::string_view name) const {
  const std::string* v = Find(name);
  return v && v->find('=') != std::string::npos;
}

std::vector<std::string> CookieCollection::Names() const {
  std::vector<std::string> names;
  names.reserve(cookies_.size());
  for (const auto& [n, v] : cookies_) names.push_back(n);
  return names;
}

// ---- Request -------------------------------------------------------------------------------

std::string Request::ServerVariable(std::string_view name) const { return ServerVariables().ItemText(name); }

vb::Variant Request::Item(std::string_view name) const {
  if (const Collection& q = QueryString(); q.Has(name)) return q.Item(name);
  if (const Collection& f = Form(); f.Has(name)) return f.Item(name);
  if (const CookieCollection& c = Cookies(); c.Has(name)) return vb::Variant(c.Value(name));
  if (const Collection& s = ServerVariables(); s.Has(name)) return s.Item(name);
  return vb::Variant();
}

// ---- Server --------------------------------------------------------------------------------

std::string Server::HTMLEncode(std::string_view text) const { return HtmlEncode(text); }

std::string Server::URLEncode(std::string_view text) const { return UrlEncode(text); }

}  // namespace qv::web
