// The web-server objects a page object reaches through its page context: Request, Response,
// Server, Session and Application, and the Collection type of the request's parts. Each is a
// vb::Object, so it can sit in a Variant. These classes are interfaces; platform/web/objects.h
// holds the concrete ones that the host and the tests use. A Request, Response and Server belong
// to the one thread serving their request; a Session or Application may be shared between
// requests, so their implementations must allow concurrent calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/com/com.h"
#include "platform/vb/functions.h"
#include "platform/vb/variant.h"

namespace qv::web {

// A map from names to `T` in which a name of any ASCII letter case finds its entry, by a
// string_view, without a lower-case copy. The key keeps the spelling it was added with.
template <typename T>
using NoCaseMap = std::unordered_map<std::string, T, vb::NoCaseHash, vb::NoCaseEqual>;

// An ordered, multi-valued map of text keys to text values: the query string, the form, the
// server variables. Keys match without regard to ASCII letter case; a key keeps the spelling
// and the place of its first appearance. A key given several times keeps every value in order;
// reading it joins them with ", ". Its default value (in a Variant) is the whole text it was
// read from. Not synchronised: it belongs to its request.
class Collection : public vb::Object {
 public:
  Collection() = default;

  // Appends `value` to the values of `key` (adding the key at the end when it is new).
  void Add(std::string_view key, std::string value);
  // Makes `value` the only value of `key` (adding the key at the end when it is new).
  void Set(std::string_view key, std::string value);
  // True when `key` is present (also with an empty value).
  bool Has(std::string_view key) const;
  // The values of `key` joined by ", "; Empty when the key is absent.
  vb::Variant Item(std::string_view key) const;
  // As Item, as text: "" when the key is absent.
  std::string ItemText(std::string_view key) const;
  // Every value of `key` in the order given; none when absent.
  std::vector<std::string> Values(std::string_view key) const;
  // Makes room for `keys` distinct keys in all (a builder that knows their number).
  void Reserve(size_t keys) {
    entries_.reserve(keys);
    if (keys > kLinearKeys) index_.reserve(keys);
  }
  // The number of distinct keys.
  int32_t Count() const { return static_cast<int32_t>(entries_.size()); }
  // The keys in order of first appearance, each in the spelling it first came with.
  std::vector<std::string> Keys() const;

  // The whole text the collection was read from ("" when built by hand).
  const std::string& WholeText() const { return whole_text_; }
  // Sets the whole text (the parsers do this).
  void SetWholeText(std::string text) { whole_text_ = std::move(text); }

  std::string TypeName() const override { return "Collection"; }
  bool HasDefaultValue() const override { return true; }
  vb::Variant DefaultValue() const override { return vb::Variant(whole_text_); }

 private:
  struct Entry {
    std::string key;                  // first spelling
    std::vector<std::string> values;  // in order given
  };
  const Entry* Find(std::string_view key) const;
  // The entry of `key`, added at the end (with no value) when it is new.
  Entry& FindOrAdd(std::string_view key);
  static std::string Joined(const Entry& e);

  // Up to this many keys (a query string's, a small form's) are found by looking at each; the
  // index is built once there are more.
  static constexpr size_t kLinearKeys = 8;

  std::vector<Entry> entries_;  // in order of first appearance
  NoCaseMap<size_t> index_;     // key (first spelling) -> its entry; empty up to kLinearKeys keys
  std::string whole_text_;
};

// The request's cookies, by name. A cookie's value is kept as the browser sent it; a keyed
// cookie ("name=k1=v1&k2=v2") is read by key, each key and value URL-decoded. A missing cookie
// or key reads "". Names match without regard to ASCII letter case; the first cookie of a name
// wins. Not synchronised: it belongs to its request.
class CookieCollection : public vb::Object {
 public:
  CookieCollection() = default;

  // Adds a cookie with its value as sent; a later cookie of the same name is ignored.
  void Add(std::string_view name, std::string raw_value);
  // True when a cookie of that name was sent.
  bool Has(std::string_view name) const;
  // The cookie's whole value: URL-decoded when it has no keys, as sent when it has keys; "".
  std::string Value(std::string_view name) const;
  // The value of `key` within a keyed cookie, URL-decoded; "" when the cookie or key is missing.
  std::string Value(std::string_view name, std::string_view key) const;
  // True when the cookie's value holds keys ("k=v" pairs).
  bool HasKeys(std::string_view name) const;
  // The cookie names in the order sent.
  std::vector<std::string> Names() const;
  // The number of cookies.
  int32_t Count() const { return static_cast<int32_t>(cookies_.size()); }

  std::string TypeName() const override { return "Cookies"; }

 private:
  const std::string* Find(std::string_view name) const;  // the raw value, or nullptr

  std::vector<std::pair<std::string, std::string>> cookies_;  // name (URL-decoded), raw value
  NoCaseMap<size_t> index_;                                   // name (first spelling) -> first cookie
};

// The request of one page: query string, posted form, cookies and server variables.
// Implementations supply the four parts; the default lookup is built on them.
class Request : public vb::Object {
 public:
  // The query-string collection (URL-decoded keys and values).
  virtual const Collection& QueryString() const = 0;
  // The query string as a whole, as received (not decoded, without the "?").
  virtual std::string QueryStringText() const = 0;
  // The posted-form collection. A form body that cannot be parsed raises a ScriptError here,
  // at every read.
  virtual const Collection& Form() const = 0;
  // The form body as a whole, as received; raises like Form when the body cannot be parsed.
  virtual std::string FormText() const = 0;
  // The cookies sent with the request.
  virtual const CookieCollection& Cookies() const = 0;
  // The server variables ("URL", "REMOTE_ADDR", "SERVER_NAME", "SERVER_PORT", "HTTPS",
  // "HTTP_REFERER", "HTTP_HOST", "SCRIPT_NAME", "LOCAL_ADDR", and HTTP_<HEADER> for every
  // request header).
  virtual const Collection& ServerVariables() const = 0;

  // One server variable; "" when unknown.
  std::string ServerVariable(std::string_view name) const;
  // A cookie's whole value; "" when missing.
  std::string Cookie(std::string_view name) const { return Cookies().Value(name); }
  // A key of a keyed cookie; "" when the cookie or key is missing.
  std::string Cookie(std::string_view name, std::string_view key) const { return Cookies().Value(name, key); }

  // The default lookup Request(name): the value from the first of query string, form,
  // cookies and server variables that holds `name` (several values joined by ", ");
  // Empty when none does. A form body that cannot be parsed raises its ScriptError.
  vb::Variant Item(std::string_view name) const;
  vb::Variant operator()(std::string_view name) const { return Item(name); }

  std::string TypeName() const override { return "Request"; }

 protected:
  // The value of one server variable; nullopt when there is none of that name. This reads it
  // from ServerVariables(); an implementation may find it without building the collection.
  virtual std::optional<std::string> FindServerVariable(std::string_view name) const;
};

// The response of one page. Output is buffered; once the response has been ended or redirected,
// later writes, redirects and header changes do nothing.
class Response : public vb::Object {
 public:
  // Appends the text form of `value` (Null and Empty write nothing; an array or an object
  // without a default value raises Type mismatch).
  virtual void Write(const vb::Variant& value) = 0;
  // Ends the response: nothing more is written.
  virtual void End() = 0;
  // Discards the buffered body, sets status 302 with Location `url` as given, and ends.
  virtual void Redirect(std::string_view url) = 0;

  // Whether output is buffered (always buffered here; the flag is kept for pages that set it).
  virtual bool Buffer() const = 0;
  virtual void SetBuffer(bool on) = 0;
  // Expires: the response may be cached for `minutes` (0 or less: already expired).
  virtual void SetExpires(int32_t minutes) = 0;
  // ExpiresAbsolute: the response may be cached until `when` (local time).
  virtual void SetExpiresAbsolute(vb::DateValue when) = 0;
  // CacheControl: "public", "private", "no-cache", ...
  virtual void SetCacheControl(std::string_view value) = 0;
  // Adds a response header; a name or value holding CR or LF raises ScriptError 5.
  virtual void AddHeader(std::string_view name, std::string_view value) = 0;
  // Status line text such as "404 Not Found"; text not starting with a 3-digit code raises
  // ScriptError 5.
  virtual void SetStatus(std::string_view status) = 0;

  // True once End or Redirect has been called.
  virtual bool IsEnded() const = 0;
  // The location of the redirect; nullopt when not redirected.
  virtual std::optional<std::string> RedirectedTo() const = 0;

  std::string TypeName() const override { return "Response"; }
};

// The server utilities: object creation, path mapping and encodings.
class Server : public vb::Object {
 public:
  // Creates an object by programmatic identifier ("ADODB.Connection"); an unknown identifier
  // raises ScriptError 0x800401F3 "Invalid class string".
  virtual vb::ObjectRef CreateObject(std::string_view progid) const = 0;
  // What the registry keeps about `progid` without creating an object: its version and about
  // texts; nullopt when the identifier is not registered.
  virtual std::optional<com::ComponentTexts> DescribeObject(std::string_view progid) const { return std::nullopt; }
  // Maps a site path to an absolute file path: "/x" from the site root, "x" and "../x" from the current
  // page's folder, "/" or "\" is the root; "\" also separates; "#" and every other character
  // are literal. A path that would leave the site root raises a ScriptError.
  virtual std::string MapPath(std::string_view path) const = 0;
  // The site root folder every mapped path lies in.
  virtual std::filesystem::path SiteRoot() const = 0;

  // & < > and the double quote as entities; everything else (non-ASCII too) unchanged.
  std::string HTMLEncode(std::string_view text) const;
  // UTF-8 bytes as %XX, space as "+", letters, digits and "-_.~" kept.
  std::string URLEncode(std::string_view text) const;

  std::string TypeName() const override { return "Server"; }
};

// The session store of one visitor: values by key, keys matched without regard to case.
// Implementations must allow concurrent calls (two requests of one visitor).
class Session : public vb::Object {
 public:
  // The value stored under `key`; Empty when none.
  virtual vb::Variant Get(std::string_view key) const = 0;
  // Stores `value` under `key` (an Empty value is stored as such).
  virtual void Set(std::string_view key, vb::Variant value) = 0;
  // Removes the value of `key`, if any.
  virtual void Remove(std::string_view key) = 0;

  vb::Variant operator()(std::string_view key) const { return Get(key); }
  std::string TypeName() const override { return "Session"; }
};

// The application store: site-wide values by key ("connstr", "ProgramLb", "db"), keys matched
// without regard to case. Implementations must allow concurrent reads.
class Application : public vb::Object {
 public:
  // The value stored under `key`; Empty when none.
  virtual vb::Variant Get(std::string_view key) const = 0;

  vb::Variant operator()(std::string_view key) const { return Get(key); }
  std::string TypeName() const override { return "Application"; }
};

}  // namespace qv::web
