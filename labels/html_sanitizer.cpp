// The member-HTML sanitizer. The fragment is parsed as the HTML5 parser of a browser would parse
// it inside a <div> (libgumbo), so what we judge is what a browser would build; the tree is then
// written out again with only allowed elements and attributes.
//
// What must stay true: nothing that runs script or loads active content leaves here. Elements
// off the allow-list lose their tags (their text stays), except the active ones, which go with
// their content. Attributes are kept only from the allow-list, addresses only with a safe
// scheme, style only with the declarations of text and box appearance, without expressions,
// addresses or escapes. Every text and attribute value is written escaped, so the output parses
// back to the same tree, and braces as character references, so member text never reaches the
// label engine as a label. Sanitizing the output again gives the same output: a tree the parser
// would rebuild differently (misnested links and tables, and the like) is sanitized again until
// it stands.
#include "labels/html_sanitizer.h"

#include <gumbo.h>

#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "labels/escape.h"
#include "labels/html_nesting.h"
#include "platform/vb/functions.h"

namespace qv::labels {

namespace {

// Elements written with their allowed attributes.
bool IsAllowed(GumboTag t) {
  switch (t) {
    case GUMBO_TAG_A:
    case GUMBO_TAG_ABBR:
    case GUMBO_TAG_ACRONYM:
    case GUMBO_TAG_ADDRESS:
    case GUMBO_TAG_B:
    case GUMBO_TAG_BIG:
    case GUMBO_TAG_BLOCKQUOTE:
    case GUMBO_TAG_BR:
    case GUMBO_TAG_CAPTION:
    case GUMBO_TAG_CENTER:
    case GUMBO_TAG_CITE:
    case GUMBO_TAG_CODE:
    case GUMBO_TAG_COL:
    case GUMBO_TAG_COLGROUP:
    case GUMBO_TAG_DD:
    case GUMBO_TAG_DEL:
    case GUMBO_TAG_DFN:
    case GUMBO_TAG_DIV:
    case GUMBO_TAG_DL:
    case GUMBO_TAG_DT:
    case GUMBO_TAG_EM:
    case GUMBO_TAG_FONT:
    case GUMBO_TAG_H1:
    case GUMBO_TAG_H2:
    case GUMBO_TAG_H3:
    case GUMBO_TAG_H4:
    case GUMBO_TAG_H5:
    case GUMBO_TAG_H6:
    case GUMBO_TAG_HR:
    case GUMBO_TAG_I:
    case GUMBO_TAG_IMG:
    case GUMBO_TAG_INS:
    case GUMBO_TAG_KBD:
    case GUMBO_TAG_LI:
    case GUMBO_TAG_OL:
    case GUMBO_TAG_P:
    case GUMBO_TAG_PRE:
    case GUMBO_TAG_Q:
    case GUMBO_TAG_S:
    case GUMBO_TAG_SAMP:
    case GUMBO_TAG_SMALL:
    case GUMBO_TAG_SPAN:
    case GUMBO_TAG_STRIKE:
    case GUMBO_TAG_STRONG:
    case GUMBO_TAG_SUB:
    case GUMBO_TAG_SUP:
    case GUMBO_TAG_TABLE:
    case GUMBO_TAG_TBODY:
    case GUMBO_TAG_TD:
    case GUMBO_TAG_TFOOT:
    case GUMBO_TAG_TH:
    case GUMBO_TAG_THEAD:
    case GUMBO_TAG_TR:
    case GUMBO_TAG_TT:
    case GUMBO_TAG_U:
    case GUMBO_TAG_UL:
    case GUMBO_TAG_VAR: return true;
    default: return false;
  }
}

// Elements dropped together with everything inside them.
bool IsDroppedWithContent(GumboTag t) {
  switch (t) {
    case GUMBO_TAG_SCRIPT:
    case GUMBO_TAG_STYLE:
    case GUMBO_TAG_IFRAME:
    case GUMBO_TAG_FRAME:
    case GUMBO_TAG_FRAMESET:
    case GUMBO_TAG_NOFRAMES:
    case GUMBO_TAG_OBJECT:
    case GUMBO_TAG_EMBED:
    case GUMBO_TAG_APPLET:
    case GUMBO_TAG_PARAM:
    case GUMBO_TAG_NOSCRIPT:
    case GUMBO_TAG_NOEMBED:
    case GUMBO_TAG_TEMPLATE:
    case GUMBO_TAG_HEAD:
    case GUMBO_TAG_TITLE:
    case GUMBO_TAG_META:
    case GUMBO_TAG_LINK:
    case GUMBO_TAG_BASE:
    case GUMBO_TAG_FORM:
    case GUMBO_TAG_INPUT:
    case GUMBO_TAG_BUTTON:
    case GUMBO_TAG_SELECT:
    case GUMBO_TAG_TEXTAREA:
    case GUMBO_TAG_OPTION:
    case GUMBO_TAG_OPTGROUP:
    case GUMBO_TAG_ISINDEX:
    case GUMBO_TAG_KEYGEN:
    case GUMBO_TAG_SVG:
    case GUMBO_TAG_MATH:
    case GUMBO_TAG_AUDIO:
    case GUMBO_TAG_VIDEO:
    case GUMBO_TAG_SOURCE:
    case GUMBO_TAG_TRACK:
    case GUMBO_TAG_CANVAS:
    case GUMBO_TAG_BGSOUND: return true;
    default: return false;
  }
}

bool IsVoid(GumboTag t) {
  return t == GUMBO_TAG_BR || t == GUMBO_TAG_HR || t == GUMBO_TAG_IMG || t == GUMBO_TAG_COL;
}

// Presentational attributes every allowed element may keep.
bool IsPlainAttribute(std::string_view name) {
  static constexpr std::string_view kNames[] = {
      "align",   "valign", "width",   "height",      "border",  "cellpadding", "cellspacing", "bgcolor",
      "color",   "face",   "size",    "colspan",     "rowspan", "nowrap",      "title",       "alt",
      "class",   "dir",    "lang",    "hspace",      "vspace",  "start",       "type",        "span",
      "summary", "clear",  "noshade", "bordercolor", "frame",   "rules",
  };
  for (std::string_view n : kNames)
    if (n == name) return true;
  return false;
}

// A style value without anything that can run or load: no expression(), no url(), no
// behaviours or bindings, no escapes or comments that could hide them.
bool IsSafeStyle(std::string_view value) {
  std::string v;
  for (char c : value)
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\f')
      v.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
  static constexpr std::string_view kBad[] = {
      "expression", "javascript", "vbscript", "url(", "behavior", "binding", "import", "\\", "/*", "<", "&"};
  for (std::string_view b : kBad)
    if (v.find(b) != std::string::npos) return false;
  return true;
}

// The style properties member HTML may set: the look of its text and of its boxes in the flow
// of the page. Anything that takes a box out of the flow or over the page (position, z-index,
// float, transforms ...) is not here.
bool IsAllowedStyleProperty(std::string_view name) {
  static constexpr std::string_view kNames[] = {
      "color",
      "background-color",
      "font",
      "font-family",
      "font-size",
      "font-style",
      "font-weight",
      "font-variant",
      "line-height",
      "letter-spacing",
      "word-spacing",
      "text-align",
      "text-decoration",
      "text-indent",
      "text-transform",
      "vertical-align",
      "white-space",
      "direction",
      "margin",
      "margin-top",
      "margin-right",
      "margin-bottom",
      "margin-left",
      "padding",
      "padding-top",
      "padding-right",
      "padding-bottom",
      "padding-left",
      "border",
      "border-top",
      "border-right",
      "border-bottom",
      "border-left",
      "border-color",
      "border-style",
      "border-width",
      "border-top-color",
      "border-right-color",
      "border-bottom-color",
      "border-left-color",
      "border-top-style",
      "border-right-style",
      "border-bottom-style",
      "border-left-style",
      "border-top-width",
      "border-right-width",
      "border-bottom-width",
      "border-left-width",
      "border-collapse",
      "border-spacing",
      "width",
      "height",
      "min-width",
      "max-width",
      "min-height",
      "max-height",
      "list-style-type",
  };
  for (std::string_view n : kNames)
    if (n == name) return true;
  return false;
}

std::string_view TrimCss(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// One declaration ("name: value") that may stay: an allowed property with a safe value, and a
// margin that does not pull the box over what stands before it.
bool IsAllowedDeclaration(std::string_view declaration) {
  const size_t colon = declaration.find(':');
  if (colon == std::string_view::npos) return false;
  const std::string name = vb::LCase(TrimCss(declaration.substr(0, colon)));
  const std::string_view value = TrimCss(declaration.substr(colon + 1));
  if (!IsAllowedStyleProperty(name) || value.empty() || !IsSafeStyle(value)) return false;
  if (name.rfind("margin", 0) == 0) {
    for (size_t i = 0; i + 1 < value.size(); ++i) {
      const char next = value[i + 1];
      if (value[i] == '-' && ((next >= '0' && next <= '9') || next == '.')) return false;
    }
  }
  return true;
}

// The style attribute as it may stay: its allowed declarations. Unchanged when all are allowed;
// otherwise the allowed ones joined by "; "; nullopt when none is left or the value is not one
// a browser would split as we do (a string left open or running over a line or a ";").
std::optional<std::string> KeptStyle(std::string_view value) {
  // Escapes and comments could hide a declaration from the split below: the whole value goes.
  for (std::string_view hiding : {"\\", "/*", "<", "&"})
    if (value.find(hiding) != std::string_view::npos) return std::nullopt;
  std::vector<std::string_view> declarations;
  char quote = 0;
  size_t start = 0;
  for (size_t i = 0; i <= value.size(); ++i) {
    const char c = i < value.size() ? value[i] : ';';
    if (quote) {
      if (i == value.size() || c == ';' || c == '\n' || c == '\r' || c == '\f') return std::nullopt;
      if (c == quote) quote = 0;
      continue;
    }
    if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == ';') {
      declarations.push_back(value.substr(start, i - start));
      start = i + 1;
    }
  }
  std::string kept;
  bool all = true;
  for (std::string_view d : declarations) {
    if (TrimCss(d).empty()) continue;
    if (!IsAllowedDeclaration(d)) {
      all = false;
      continue;
    }
    if (!kept.empty()) kept += "; ";
    kept += TrimCss(d);
  }
  if (kept.empty()) return std::nullopt;
  return all ? std::string(value) : kept;
}

// Elements written inside one another at most. Deeper ones lose their tags (their text stays),
// as elements off the allow-list do. Half the nesting bound ahead of the parser, so that our own
// output, sanitized again, never reaches that bound.
constexpr size_t kMaxWrittenDepth = kMaxOpenElements / 2;

// Text as the parser reads it back: markup characters as entities, braces and a carriage return
// (which the parser would turn into a line feed) as character references.
void WriteText(std::string& out, std::string_view text) {
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '{': out += "&#123;"; break;
      case '}': out += "&#125;"; break;
      case '\r': out += "&#13;"; break;
      default: out.push_back(c);
    }
  }
}

// Writes the allowed part of a parsed tree. The walk keeps its own stack instead of recursing,
// so a deeply nested fragment cannot exhaust the thread's stack.
class Writer {
 public:
  std::string out;

  void Children(const GumboVector& children) {
    struct Open {
      const GumboVector* children;
      unsigned next;
      const char* close;  // the end tag to write after the children, or nullptr
    };
    std::vector<Open> stack{{&children, 0, nullptr}};
    size_t depth = 0;  // written elements open
    while (!stack.empty()) {
      Open& top = stack.back();
      if (top.next == top.children->length) {
        if (top.close) {
          out += "</";
          out += top.close;
          out.push_back('>');
          --depth;
        }
        stack.pop_back();
        continue;
      }
      const GumboNode* node = static_cast<const GumboNode*>(top.children->data[top.next++]);
      switch (node->type) {
        case GUMBO_NODE_TEXT:
        case GUMBO_NODE_WHITESPACE:
        case GUMBO_NODE_CDATA: Text(node->v.text.text); break;
        case GUMBO_NODE_ELEMENT: {
          const GumboElement& el = node->v.element;
          // Foreign content (SVG, MathML) can carry scripts of its own: dropped whole.
          if (el.tag_namespace != GUMBO_NAMESPACE_HTML || IsDroppedWithContent(el.tag)) break;
          if (!IsAllowed(el.tag) || (!IsVoid(el.tag) && depth >= kMaxWrittenDepth)) {
            stack.push_back({&el.children, 0, nullptr});
            break;
          }
          const char* name = StartTag(el);
          // The parser drops one line feed right after <pre>: one more keeps the text's own.
          if (el.tag == GUMBO_TAG_PRE) out.push_back('\n');
          if (!IsVoid(el.tag)) {
            stack.push_back({&el.children, 0, name});
            ++depth;
          }
          break;
        }
        default:  // comments, documents, templates
          break;
      }
    }
  }

 private:
  void Text(std::string_view text) { WriteText(out, text); }

  // Writes the start tag of an allowed element with its allowed attributes; returns its name.
  const char* StartTag(const GumboElement& el) {
    const char* name = gumbo_normalized_tagname(el.tag);
    out.push_back('<');
    out += name;
    bool has_target = false;
    for (unsigned i = 0; i < el.attributes.length; ++i) {
      const GumboAttribute* a = static_cast<const GumboAttribute*>(el.attributes.data[i]);
      std::string attr = vb::LCase(a->name);
      std::string_view value = a->value;
      std::string kept;
      if (IsPlainAttribute(attr)) {
        kept = HtmlEscape(value);
      } else if (attr == "style") {
        const std::optional<std::string> style = KeptStyle(value);
        if (!style) continue;
        kept = HtmlEscape(*style);
      } else if (attr == "href" && el.tag == GUMBO_TAG_A) {
        kept = UrlAttribute(value);
        if (kept.empty()) continue;
      } else if (attr == "src" && el.tag == GUMBO_TAG_IMG) {
        kept = UrlAttribute(value);
        // Pictures come over the web or from the site; mail and messenger schemes do not.
        std::string lv = vb::LCase(kept);
        if (kept.empty() || lv.rfind("mailto:", 0) == 0 || lv.rfind("tencent:", 0) == 0) continue;
      } else if (attr == "target" && el.tag == GUMBO_TAG_A) {
        std::string lv = vb::LCase(value);
        if (lv != "_blank" && lv != "_self" && lv != "_top" && lv != "_parent") continue;
        kept = lv;
        has_target = has_target || lv == "_blank";
      } else {
        continue;  // event handlers and everything else
      }
      out.push_back(' ');
      out += attr;
      out += "=\"";
      out += kept;
      out.push_back('"');
    }
    // A link that opens a new window must not hand that window a handle on this page.
    if (has_target) out += " rel=\"noopener noreferrer\"";
    out.push_back('>');
    return name;
  }
};

// One sanitizing run: the nesting bound, the parse, the allowed part of the tree.
std::string SanitizeOnce(std::string_view input) {
  if (input.empty()) return "";
  const std::string html = BoundNesting(input);
  GumboOptions options = kGumboDefaultOptions;
  options.fragment_context = GUMBO_TAG_DIV;
  options.fragment_namespace = GUMBO_NAMESPACE_HTML;
  // Parse errors are of no use here, and each one copies the stack of open elements, which
  // makes a deeply nested fragment cost memory by the square of its depth.
  options.max_errors = 0;
  GumboOutput* output = gumbo_parse_with_options(&options, html.data(), html.size());
  if (!output) return HtmlEscape(html);
  Writer w;
  // A fragment parses into an <html> root whose children are the fragment's nodes.
  const GumboNode* root = output->root;
  if (root && root->type == GUMBO_NODE_ELEMENT) w.Children(root->v.element.children);
  gumbo_destroy_output(&options, output);
  return std::move(w.out);
}

// Sanitizing rounds after the first before the output is taken as plain text.
constexpr int kSettleRounds = 4;

}  // namespace

std::string SanitizeHtml(std::string_view html) {
  std::string out = SanitizeOnce(html);
  for (int round = 0; round < kSettleRounds; ++round) {
    std::string again = SanitizeOnce(out);
    if (again == out) return out;
    out = std::move(again);
  }
  // A tree that keeps changing shape: the last output shown as text, which reads back as itself.
  std::string text;
  WriteText(text, out);
  return text;
}

namespace {

// The store of SanitizeHtmlKept: texts with their results, most recently used first, and an
// index by text. A text is compared whole, so two texts never share a result.
class KeptResults {
 public:
  std::optional<std::string> Find(std::string_view html) {
    std::lock_guard<std::mutex> lock(mu_);
    auto it = index_.find(html);
    if (it == index_.end()) return std::nullopt;
    order_.splice(order_.begin(), order_, it->second);
    return it->second->clean;
  }

  void Keep(std::string_view html, const std::string& clean) {
    const std::size_t bytes = html.size() + clean.size();
    if (bytes > kKeptSanitizedBytes / 4) return;
    std::lock_guard<std::mutex> lock(mu_);
    if (index_.count(html)) return;
    order_.push_front({std::string(html), clean});
    index_.emplace(order_.front().html, order_.begin());
    bytes_ += bytes;
    while (bytes_ > kKeptSanitizedBytes) {
      const Entry& last = order_.back();
      bytes_ -= last.html.size() + last.clean.size();
      index_.erase(last.html);
      order_.pop_back();
    }
  }

  std::size_t bytes() {
    std::lock_guard<std::mutex> lock(mu_);
    return bytes_;
  }

 private:
  struct Entry {
    std::string html;
    std::string clean;
  };
  std::mutex mu_;
  std::list<Entry> order_;
  std::unordered_map<std::string_view, std::list<Entry>::iterator> index_;  // views into order_
  std::size_t bytes_ = 0;
};

KeptResults& Kept() {
  static KeptResults* kept = new KeptResults();
  return *kept;
}

}  // namespace

std::string SanitizeHtmlKept(std::string_view html) {
  if (std::optional<std::string> kept = Kept().Find(html)) return std::move(*kept);
  std::string clean = SanitizeHtml(html);
  Kept().Keep(html, clean);
  return clean;
}

std::size_t KeptSanitizedBytes() { return Kept().bytes(); }

}  // namespace qv::labels
