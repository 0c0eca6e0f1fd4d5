// The collection types of the request and the parts of the interfaces that every
// implementation shares: the default request lookup and the server's encoders.
#include "platform/web/web.h"

#include "platform/vb/functions.h"
#include "platform/web/codec.h"

namespace qv::web {

// ---- Collection ----------------------------------------------------------------------------

const Collection::Entry* Collection::Find(std::string_view key) const {
  // The index holds nothing until a ninth key arrives, so a small collection has to be scanned; a
  // lookup through the index at this size would miss keys that are present.
  if (entries_.size() <= kLinearKeys) {
    for (const Entry& e : entries_) {
      if (vb::EqualsIgnoreCase(e.key, key)) return &e;
    }
    return nullptr;
  }
  auto it = index_.find(key);
  // The index stores positions, not pointers, so it stays right when entries_ reallocates. The
  // returned pointer does not: it holds only until the next key is added.
  return it == index_.end() ? nullptr : &entries_[it->second];
}

Collection::Entry& Collection::FindOrAdd(std::string_view key) {
  // Casting const away is sound because this method is non-const, so the entry belongs to a
  // collection that may be changed.
  if (const Entry* found = Find(key)) return const_cast<Entry&>(*found);
  entries_.push_back(Entry{std::string(key), {}});
  if (entries_.size() == kLinearKeys + 1) {
    // From here on the keys are found through the index: every key so far goes into it.
    for (size_t i = 0; i < entries_.size(); ++i) index_.emplace(entries_[i].key, i);
  } else if (entries_.size() > kLinearKeys) {
    // With kLinearKeys at 8, the ninth key triggers the loop above, which indexes positions 0 to
    // 8; the tenth comes here and adds only itself, at position 9.
    index_.emplace(entries_.back().key, entries_.size() - 1);
  }
  return entries_.back();
}

std::string Collection::Joined(const Entry& e) {
  if (e.values.size() == 1) return e.values.front();
  size_t size = 0;
  // Counts a separator for each value, one more than is used: "1", "2", "3" reserve 9 characters
  // for the 7 of "1, 2, 3".
  for (const std::string& v : e.values) size += v.size() + 2;
  std::string out;
  out.reserve(size);
  for (size_t i = 0; i < e.values.size(); ++i) {
    if (i > 0) out += ", ";
    out += e.values[i];
  }
  return out;
}

void Collection::Add(std::string_view key, std::string value) {
  FindOrAdd(key).values.push_back(std::move(value));
}

void Collection::Set(std::string_view key, std::string value) {
  // An existing key keeps its place and first spelling; only its values are replaced.
  FindOrAdd(key).values.assign(1, std::move(value));
}

bool Collection::Has(std::string_view key) const { return Find(key) != nullptr; }

vb::Variant Collection::Item(std::string_view key) const {
  const Entry* e = Find(key);
  // A key present with an empty value gives a text Variant, not an Empty one; Request::Item relies
  // on this to tell present from absent.
  return e ? vb::Variant(Joined(*e)) : vb::Variant();
}

std::string Collection::ItemText(std::string_view key) const {
  const Entry* e = Find(key);
  return e ? Joined(*e) : std::string();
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
  if (index_.find(name) != index_.end()) return;
  // The index entry must come first: cookies_.size() is the new cookie's position only until the
  // cookie is appended.
  index_.emplace(std::string(name), cookies_.size());
  cookies_.emplace_back(std::string(name), std::move(raw_value));
}

const std::string* CookieCollection::Find(std::string_view name) const {
  auto it = index_.find(name);
  return it == index_.end() ? nullptr : &cookies_[it->second].second;
}

bool CookieCollection::Has(std::string_view name) const { return Find(name) != nullptr; }

std::string CookieCollection::Value(std::string_view name) const {
  const std::string* v = Find(name);
  if (!v) return std::string();
  // The test reads the raw text, so an encoded "=" does not make a cookie keyed: "a%3Db" is
  // decoded to "a=b", while "a=b%20c" is returned unchanged for its keys to be decoded one by one.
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

std::string Request::ServerVariable(std::string_view name) const {
  return FindServerVariable(name).value_or(std::string());
}

std::optional<std::string> Request::FindServerVariable(std::string_view name) const {
  const Collection& c = ServerVariables();
  // Has separates a variable that is absent from one that is present but empty, which ItemText
  // alone would both give as "".
  if (!c.Has(name)) return std::nullopt;
  return c.ItemText(name);
}

vb::Variant Request::Item(std::string_view name) const {
  // A collection's Item is Empty only for a key it does not hold (a present key reads as text).
  if (vb::Variant v = QueryString().Item(name); !v.is_empty()) return v;
  // Reached only when the query string lacks the name, so a bad form body raises here even if a
  // cookie holds the name, but not when the query string does.
  if (vb::Variant v = Form().Item(name); !v.is_empty()) return v;
  // Has is asked first because Value gives "" for a missing cookie too; a cookie sent empty still
  // ends the search.
  if (const CookieCollection& c = Cookies(); c.Has(name)) return vb::Variant(c.Value(name));
  if (std::optional<std::string> v = FindServerVariable(name)) return vb::Variant(std::move(*v));
  return vb::Variant();
}

// ---- Server --------------------------------------------------------------------------------

std::string Server::HTMLEncode(std::string_view text) const { return HtmlEncode(text); }

std::string Server::URLEncode(std::string_view text) const { return UrlEncode(text); }

}  // namespace qv::web
