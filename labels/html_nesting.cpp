// The nesting bound ahead of the HTML parser. What must stay true: one pass over the text, with
// constant work per byte (every search below walks at most kMaxOpenElements entries); the model
// of open elements never counts fewer than the parser would hold for the shapes it knows (an
// end tag pops only what the parser pops; formatting elements that the parser closes implicitly
// stay counted, since the parser reopens them before the next text); a fragment that never
// reaches a bound keeps every tag and attribute.
#include "labels/html_nesting.h"

#include <gumbo.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace qv::labels {

namespace {

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// What the model needs to know of an element, by name.
enum Flag : uint16_t {
  kVoid = 1 << 0,
  kFormatting = 1 << 1,
  kSpecial = 1 << 2,        // an ordinary end tag does not close past it
  kScopeBoundary = 1 << 3,  // a scope search does not look past it
  kMarker = 1 << 4,         // formatting elements opened inside it are not reopened outside
  kClosesP = 1 << 5,        // its start tag first closes an open p
  kRawText = 1 << 6,        // the tokenizer reads its content as text up to its end tag
  kHeading = 1 << 7,
};

using Names = std::initializer_list<const char*>;

const std::array<uint16_t, GUMBO_TAG_LAST + 1>& FlagTable() {
  static const std::array<uint16_t, GUMBO_TAG_LAST + 1> table = [] {
    std::array<uint16_t, GUMBO_TAG_LAST + 1> t{};
    const auto mark = [&](Names names, uint16_t flag) {
      for (const char* n : names) t[gumbo_tag_enum(n)] |= flag;
    };
    mark({"area", "base", "basefont", "bgsound", "br", "col", "embed", "frame", "hr", "image", "img", "input",
          "keygen", "link", "meta", "param", "source", "track", "wbr"},
         kVoid);
    mark({"a", "b", "big", "code", "em", "font", "i", "nobr", "s", "small", "strike", "strong", "tt", "u"},
         kFormatting);
    mark({"address",    "applet",  "area",   "article", "aside",     "base",     "basefont", "bgsound",
          "blockquote", "body",    "br",     "button",  "caption",   "center",   "col",      "colgroup",
          "dd",         "details", "dir",    "div",     "dl",        "dt",       "embed",    "fieldset",
          "figcaption", "figure",  "footer", "form",    "frame",     "frameset", "h1",       "h2",
          "h3",         "h4",      "h5",     "h6",      "head",      "header",   "hgroup",   "hr",
          "html",       "iframe",  "img",    "input",   "keygen",    "li",       "link",     "listing",
          "main",       "marquee", "menu",   "meta",    "nav",       "noembed",  "noframes", "noscript",
          "object",     "ol",      "p",      "param",   "plaintext", "pre",      "script",   "section",
          "select",     "source",  "style",  "summary", "table",     "tbody",    "td",       "template",
          "textarea",   "tfoot",   "th",     "thead",   "title",     "tr",       "track",    "ul",
          "wbr",        "xmp"},
         kSpecial);
    mark({"applet", "caption", "html", "table", "td", "th", "marquee", "object", "template"}, kScopeBoundary);
    mark({"applet", "caption", "marquee", "object", "td", "th", "template"}, kMarker);
    mark(
        {"address",  "article",    "aside",   "blockquote", "center", "details", "dialog",    "dir",  "div", "dl",
         "fieldset", "figcaption", "figure",  "footer",     "header", "hgroup",  "main",      "menu", "nav", "ol",
         "p",        "section",    "summary", "ul",         "h1",     "h2",      "h3",        "h4",   "h5",  "h6",
         "pre",      "listing",    "form",    "table",      "hr",     "xmp",     "plaintext", "li",   "dd",  "dt"},
        kClosesP);
    mark({"script", "style", "textarea", "title", "xmp", "iframe", "noembed", "noframes"}, kRawText);
    mark({"h1", "h2", "h3", "h4", "h5", "h6"}, kHeading);
    t[GUMBO_TAG_UNKNOWN] = 0;
    return t;
  }();
  return table;
}

// A tag's name as the model compares it: its known element, or its name when it is none.
struct TagName {
  GumboTag tag;
  std::string name;  // lower case
  uint16_t flags;

  explicit TagName(std::string n)
      : tag(gumbo_tagn_enum(n.data(), static_cast<unsigned>(n.size()))),
        name(std::move(n)),
        flags(FlagTable()[tag]) {}
  bool Is(GumboTag t) const { return tag == t; }
  bool Same(const TagName& other) const {
    return tag == other.tag && (tag != GUMBO_TAG_UNKNOWN || name == other.name);
  }
};

// The open elements as the parser would hold them, roughly, with the formatting elements it
// closed implicitly and will reopen.
class Model {
 public:
  size_t size() const { return open_.size() + pending_.size(); }

  // The parser reopens the closed formatting elements of the current marker's scope before
  // text and before most start tags.
  void Reopen() {
    if (pending_.empty()) return;
    const size_t marker = InnermostMarker();
    auto at = std::stable_partition(pending_.begin(), pending_.end(),
                                    [&](const Entry& e) { return e.marker != marker; });
    for (auto it = at; it != pending_.end(); ++it) Push(std::move(*it));
    pending_.erase(at, pending_.end());
  }

  // What a start tag closes first, then the tag itself; false when it would pass the bound.
  bool Start(const TagName& t, std::string_view key) {
    if (!(t.flags & kSpecial)) Reopen();
    if (t.Is(GUMBO_TAG_LI) || t.Is(GUMBO_TAG_DD) || t.Is(GUMBO_TAG_DT)) {
      for (size_t i = open_.size(); i-- > 0;) {
        const TagName& n = open_[i].name;
        if (n.Same(t) || (!t.Is(GUMBO_TAG_LI) && (n.Is(GUMBO_TAG_DD) || n.Is(GUMBO_TAG_DT)))) {
          PopTo(i);
          break;
        }
        if ((n.flags & kSpecial) && !n.Is(GUMBO_TAG_ADDRESS) && !n.Is(GUMBO_TAG_DIV) && !n.Is(GUMBO_TAG_P)) break;
      }
    }
    if (t.flags & kClosesP) {
      if (auto p = Find(GUMBO_TAG_P, Scope::Button)) PopTo(*p);
    }
    if ((t.flags & kHeading) && !open_.empty() && (open_.back().name.flags & kHeading)) PopTo(open_.size() - 1);
    if (t.Is(GUMBO_TAG_TD) || t.Is(GUMBO_TAG_TH)) {
      if (auto cell = InTable(GUMBO_TAG_TD, GUMBO_TAG_TH)) PopTo(*cell);
    } else if (t.Is(GUMBO_TAG_TR)) {
      if (auto row = InTable(GUMBO_TAG_TR, GUMBO_TAG_TR)) PopTo(*row);
    } else if (t.Is(GUMBO_TAG_TBODY) || t.Is(GUMBO_TAG_THEAD) || t.Is(GUMBO_TAG_TFOOT)) {
      for (GumboTag section : {GUMBO_TAG_TBODY, GUMBO_TAG_THEAD, GUMBO_TAG_TFOOT})
        if (auto s = InTable(section, section)) PopTo(*s);
    } else if (t.Is(GUMBO_TAG_OPTION) || t.Is(GUMBO_TAG_OPTGROUP)) {
      if (!open_.empty() && open_.back().name.Is(GUMBO_TAG_OPTION)) PopTo(open_.size() - 1);
      if (t.Is(GUMBO_TAG_OPTGROUP) && !open_.empty() && open_.back().name.Is(GUMBO_TAG_OPTGROUP))
        PopTo(open_.size() - 1);
    } else if (t.Is(GUMBO_TAG_A)) {
      CloseOpenLink();
    } else if (t.Is(GUMBO_TAG_BUTTON)) {
      if (auto b = Find(GUMBO_TAG_BUTTON, Scope::Plain)) PopTo(*b);
    }
    if (t.flags & kVoid) return true;
    if (size() >= kMaxOpenElements) return false;
    const bool formatting = (t.flags & kFormatting) != 0;
    if (formatting) ForgetFourthCopy(key);
    Push({t, formatting ? std::string(key) : std::string(), formatting, InnermostMarker()});
    if (formatting) ++copies_[open_.back().key];
    return true;
  }

  void End(const TagName& t) {
    if (t.flags & kFormatting) {
      for (size_t i = open_.size(); i-- > 0;) {
        if (open_[i].name.Same(t)) {
          // With a block opened inside it the parser moves things rather than closing them:
          // the count stays as it is.
          for (size_t k = i + 1; k < open_.size(); ++k)
            if (open_[k].name.flags & kSpecial) return;
          Close(i);
          return;
        }
      }
      for (size_t i = pending_.size(); i-- > 0;) {
        if (pending_[i].name.Same(t)) {
          Forget(pending_[i]);
          pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(i));
          return;
        }
      }
      return;
    }
    if (t.flags & kSpecial) {
      const Scope scope = t.Is(GUMBO_TAG_P) ? Scope::Button : t.Is(GUMBO_TAG_LI) ? Scope::ListItem : Scope::Plain;
      if (auto at = Find(t, scope)) PopTo(*at);
      return;
    }
    for (size_t i = open_.size(); i-- > 0;) {
      if (open_[i].name.Same(t)) {
        PopTo(i);
        return;
      }
      if (open_[i].name.flags & kSpecial) return;
    }
  }

 private:
  struct Entry {
    TagName name;
    std::string key;  // formatting elements: name and attributes as written
    bool formatting;
    size_t marker;  // index + 1 of the innermost open marker when opened, 0 for none
  };

  // The scopes of the parser's searches: the plain one, and those that button (for an open p)
  // or a list (for an open li) also end.
  enum class Scope { Plain, Button, ListItem };

  void Push(Entry e) {
    if (e.name.flags & kMarker) markers_.push_back(open_.size());
    open_.push_back(std::move(e));
  }

  size_t InnermostMarker() const { return markers_.empty() ? 0 : markers_.back() + 1; }

  // The topmost open element that `is` accepts, within `scope`.
  template <typename Is>
  std::optional<size_t> FindIf(Is is, Scope scope) const {
    for (size_t i = open_.size(); i-- > 0;) {
      const TagName& n = open_[i].name;
      if (is(n)) return i;
      if ((n.flags & kScopeBoundary) || (scope == Scope::Button && n.Is(GUMBO_TAG_BUTTON)) ||
          (scope == Scope::ListItem && (n.Is(GUMBO_TAG_OL) || n.Is(GUMBO_TAG_UL))))
        return std::nullopt;
    }
    return std::nullopt;
  }
  std::optional<size_t> Find(const TagName& t, Scope scope) const {
    return FindIf([&](const TagName& n) { return n.Same(t); }, scope);
  }
  std::optional<size_t> Find(GumboTag tag, Scope scope) const {
    return FindIf([&](const TagName& n) { return n.Is(tag); }, scope);
  }

  // The topmost open `a` or `b` inside the current table.
  std::optional<size_t> InTable(GumboTag a, GumboTag b) const {
    for (size_t i = open_.size(); i-- > 0;) {
      const TagName& n = open_[i].name;
      if (n.Is(a) || n.Is(b)) return i;
      if (n.Is(GUMBO_TAG_TABLE) || n.Is(GUMBO_TAG_HTML) || n.Is(GUMBO_TAG_TEMPLATE)) return std::nullopt;
    }
    return std::nullopt;
  }

  // Closes the element at `at` and everything opened after it. Formatting elements among them
  // wait to be reopened; closing a marker forgets those opened inside it.
  void PopTo(size_t at) {
    const size_t marker_index = at + 1;
    const bool marker = (open_[at].name.flags & kMarker) != 0;
    for (size_t i = at + 1; i < open_.size(); ++i)
      if (open_[i].formatting) pending_.push_back(std::move(open_[i]));
    open_.erase(open_.begin() + static_cast<std::ptrdiff_t>(at), open_.end());
    while (!markers_.empty() && markers_.back() >= at) markers_.pop_back();
    if (!marker) return;
    for (size_t i = pending_.size(); i-- > 0;) {
      if (pending_[i].marker >= marker_index) {
        Forget(pending_[i]);
        pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(i));
      }
    }
  }

  // Closes the formatting element at `at` as its end tag does: it is not reopened, the
  // formatting elements opened after it are.
  void Close(size_t at) {
    Forget(open_[at]);
    open_[at].formatting = false;
    PopTo(at);
  }

  void Forget(const Entry& e) {
    if (!e.formatting) return;
    auto it = copies_.find(e.key);
    if (it != copies_.end() && --it->second == 0) copies_.erase(it);
  }

  // The parser keeps at most three identical formatting elements to reopen: a fourth makes it
  // forget the earliest (which stays open where it is, but is not reopened).
  void ForgetFourthCopy(std::string_view key) {
    auto it = copies_.find(std::string(key));
    if (it == copies_.end() || it->second < 3) return;
    for (size_t i = 0; i < pending_.size(); ++i) {
      if (pending_[i].key == key) {
        Forget(pending_[i]);
        pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(i));
        return;
      }
    }
    for (Entry& e : open_) {
      if (e.formatting && e.key == key) {
        Forget(e);
        e.formatting = false;
        return;
      }
    }
  }

  // A link start tag closes the link still open in the current marker's scope (the parser
  // does not nest links).
  void CloseOpenLink() {
    const size_t marker = InnermostMarker();
    for (size_t i = pending_.size(); i-- > 0;) {
      if (pending_[i].name.Is(GUMBO_TAG_A) && pending_[i].marker == marker) {
        Forget(pending_[i]);
        pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(i));
        return;
      }
    }
    for (size_t i = open_.size(); i-- > marker;) {
      if (open_[i].name.Is(GUMBO_TAG_A) && open_[i].formatting) {
        for (size_t k = i + 1; k < open_.size(); ++k)
          if (open_[k].name.flags & kSpecial) return;
        Close(i);
        return;
      }
    }
  }

  std::vector<Entry> open_;
  std::vector<size_t> markers_;  // indexes in open_ of the open markers, innermost last
  std::vector<Entry> pending_;
  std::map<std::string, size_t, std::less<>> copies_;  // formatting keys to reopen, with their counts
};

// The end of the attributes of a tag whose name ends at `i`, as the tokenizer reads them: the
// position of its ">" (or the text's end), and where the kMaxAttributes-th attribute ends.
struct TagEnd {
  size_t close;      // index of ">", or html.size()
  size_t keep_upto;  // index after the last attribute kept (== close when all are kept)
};

TagEnd ScanAttributes(std::string_view html, size_t i) {
  size_t count = 0;
  size_t keep_upto = std::string_view::npos;
  const size_t n = html.size();
  while (i < n) {
    while (i < n && (IsBlank(html[i]) || html[i] == '/')) ++i;
    if (i >= n || html[i] == '>') break;
    // The attribute name (a leading "=" belongs to it).
    ++i;
    while (i < n && !IsBlank(html[i]) && html[i] != '/' && html[i] != '>' && html[i] != '=') ++i;
    size_t j = i;
    while (j < n && IsBlank(html[j])) ++j;
    if (j < n && html[j] == '=') {
      i = j + 1;
      while (i < n && IsBlank(html[i])) ++i;
      if (i < n && (html[i] == '"' || html[i] == '\'')) {
        const char quote = html[i];
        const size_t end = html.find(quote, i + 1);
        i = end == std::string_view::npos ? n : end + 1;
      } else {
        while (i < n && !IsBlank(html[i]) && html[i] != '>') ++i;
      }
    }
    if (++count == kMaxAttributes) keep_upto = i;
  }
  const size_t close = std::min(i, n);
  return {close, keep_upto == std::string_view::npos ? close : std::min(keep_upto, close)};
}

}  // namespace

std::string BoundNesting(std::string_view html) {
  std::string out;
  out.reserve(html.size() + html.size() / 8);
  Model model;
  std::map<std::string, size_t> dropped;  // start tags dropped by name, whose end tags go too
  const size_t n = html.size();
  size_t i = 0;
  while (i < n) {
    const char c = html[i];
    if (c != '<') {
      model.Reopen();
      const size_t next = html.find('<', i);
      const size_t end = next == std::string_view::npos ? n : next;
      out.append(html.substr(i, end - i));
      i = end;
      continue;
    }
    const char next = i + 1 < n ? html[i + 1] : '\0';
    if (next == '!' || next == '?') {
      // A comment up to its "-->", a declaration or processing instruction up to its ">".
      const bool comment = html.substr(i, 4) == "<!--";
      size_t end = comment ? html.find("-->", i + 4) : html.find('>', i + 2);
      end = end == std::string_view::npos ? n : end + (comment ? 3 : 1);
      out.append(html.substr(i, end - i));
      i = end;
      continue;
    }
    const bool closing = next == '/';
    const size_t name_at = i + (closing ? 2 : 1);
    if (name_at >= n || !IsLetter(html[name_at])) {
      if (closing && name_at < n) {
        // "</" followed by no letter: a bogus comment up to ">" (or "</>", which is nothing).
        size_t end = html.find('>', name_at);
        end = end == std::string_view::npos ? n : end + 1;
        out.append(html.substr(i, end - i));
        i = end;
        continue;
      }
      model.Reopen();
      out += "&lt;";
      ++i;
      continue;
    }
    size_t name_end = name_at;
    std::string lower;
    while (name_end < n && !IsBlank(html[name_end]) && html[name_end] != '/' && html[name_end] != '>') {
      lower.push_back(Lower(html[name_end]));
      ++name_end;
    }
    const TagName name(std::move(lower));
    const TagEnd tag = ScanAttributes(html, name_end);
    const size_t after = tag.close < n ? tag.close + 1 : n;
    if (tag.close >= n) {
      // A tag the text ends in: the tokenizer drops it.
      out.append(html.substr(i));
      break;
    }
    if (closing) {
      auto it = dropped.find(name.name);
      if (it != dropped.end()) {
        if (--it->second == 0) dropped.erase(it);
      } else {
        model.End(name);
        out.append(html.substr(i, after - i));
      }
      i = after;
      continue;
    }
    const std::string_view key = html.substr(name_at, tag.keep_upto - name_at);
    if (!model.Start(name, key)) {
      ++dropped[name.name];
      i = after;
      continue;
    }
    out.append(html.substr(i, tag.keep_upto - i));
    if (tag.keep_upto < tag.close) {
      // Attributes past the bound: the tag ends after the last one kept.
      out.push_back('>');
    } else {
      out.append(html.substr(tag.keep_upto, after - tag.keep_upto));
    }
    i = after;
    if (name.Is(GUMBO_TAG_PLAINTEXT)) {
      out.append(html.substr(i));
      break;
    }
    if (name.flags & kRawText) {
      // The content up to the element's end tag is text to the tokenizer: copied as it is.
      size_t end = i;
      for (;;) {
        end = html.find("</", end);
        if (end == std::string_view::npos) {
          end = n;
          break;
        }
        size_t k = 0;
        while (k < name.name.size() && end + 2 + k < n && Lower(html[end + 2 + k]) == name.name[k]) ++k;
        const size_t stop = end + 2 + k;
        if (k == name.name.size() && (stop >= n || IsBlank(html[stop]) || html[stop] == '/' || html[stop] == '>'))
          break;
        end += 2;
      }
      out.append(html.substr(i, end - i));
      i = end;
    }
  }
  return out;
}

}  // namespace qv::labels
