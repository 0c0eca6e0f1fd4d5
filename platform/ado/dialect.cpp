// Dialect translation: the site's statements (SQL Server style) rewritten token by token for
// SQLite or PostgreSQL. What must stay true here: text inside string literals is never touched;
// every value reaches the engine as a bound parameter (getdate() included, so that "now" is the
// web server's clock, the same clock that stamps the rows); one statement in, one statement out.
#include "platform/ado/dialect.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <string_view>
#include <unordered_map>

#include "platform/ado/ado.h"

namespace qv::ado::detail {

namespace {

// EngineParam is a "$n" placeholder as PostgreSQL reads it: the site's statements mark their
// values with "?" only.
enum class T { Space, Word, Number, String, QIdent, Bracket, DateLit, Param, EngineParam, Punct };

struct Tok {
  T kind;
  std::string_view text;
};

[[noreturn]] void Fail(const std::string& what) { throw vb::ScriptError(err::kStatementFailed, what); }

bool IsWordStart(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 0x80;
}
bool IsWordChar(unsigned char c) { return IsWordStart(c) || (c >= '0' && c <= '9') || c == '$'; }
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// The length of the dollar-quote tag ("$$" or "$name$", the name without "$" and not starting
// with a digit) that opens at `i`, or 0.
size_t DollarTagLength(std::string_view s, size_t i) {
  if (s[i] != '$') return 0;
  size_t j = i + 1;
  if (j < s.size() && IsWordStart(static_cast<unsigned char>(s[j])))
    while (j < s.size() && IsWordChar(static_cast<unsigned char>(s[j])) && s[j] != '$') ++j;
  return j < s.size() && s[j] == '$' ? j - i + 1 : 0;
}

std::vector<Tok> Tokenize(std::string_view s) {
  std::vector<Tok> out;
  size_t i = 0;
  while (i < s.size()) {
    const size_t b = i;
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\r' || s[i] == '\n')) ++i;
      out.push_back({T::Space, s.substr(b, i - b)});
    } else if (c == '-' && i + 1 < s.size() && s[i + 1] == '-') {
      while (i < s.size() && s[i] != '\n') ++i;
      out.push_back({T::Space, " "});
    } else if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
      // Comments nest, as the site's dialect and PostgreSQL read them.
      int nested = 1;
      i += 2;
      while (nested > 0) {
        if (i + 1 >= s.size()) Fail("Unclosed comment in the statement.");
        if (s[i] == '*' && s[i + 1] == '/') {
          --nested;
          i += 2;
        } else if (s[i] == '/' && s[i + 1] == '*') {
          ++nested;
          i += 2;
        } else {
          ++i;
        }
      }
      out.push_back({T::Space, " "});
    } else if (IsWordStart(c)) {
      while (i < s.size() && IsWordChar(static_cast<unsigned char>(s[i]))) ++i;
      out.push_back({T::Word, s.substr(b, i - b)});
    } else if (IsDigit(c) || (c == '.' && i + 1 < s.size() && IsDigit(static_cast<unsigned char>(s[i + 1])))) {
      while (i < s.size() && IsDigit(static_cast<unsigned char>(s[i]))) ++i;
      if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && IsDigit(static_cast<unsigned char>(s[i]))) ++i;
      }
      if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
        if (j < s.size() && IsDigit(static_cast<unsigned char>(s[j]))) {
          i = j;
          while (i < s.size() && IsDigit(static_cast<unsigned char>(s[i]))) ++i;
        }
      }
      out.push_back({T::Number, s.substr(b, i - b)});
    } else if (c == '\'' || c == '"' || c == '[') {
      const char close = c == '[' ? ']' : static_cast<char>(c);
      ++i;
      for (;;) {
        if (i >= s.size())
          Fail(c == '[' ? "Unclosed bracket in the statement." : "Unclosed quotation mark in the statement.");
        if (s[i] == close) {
          if (i + 1 < s.size() && s[i + 1] == close) {
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        ++i;
      }
      out.push_back({c == '\'' ? T::String : c == '"' ? T::QIdent : T::Bracket, s.substr(b, i - b)});
    } else if (c == '#') {
      size_t e = s.find('#', i + 1);
      if (e != std::string_view::npos && e - i <= 40 && i + 1 < s.size() &&
          IsDigit(static_cast<unsigned char>(s[i + 1])) &&
          s.substr(i, e - i).find('\n') == std::string_view::npos) {
        i = e + 1;
        out.push_back({T::DateLit, s.substr(b, i - b)});
      } else {
        ++i;
        out.push_back({T::Punct, s.substr(b, 1)});
      }
    } else if (c == '?') {
      ++i;
      out.push_back({T::Param, s.substr(b, 1)});
    } else if (c == '$' && i + 1 < s.size() && IsDigit(static_cast<unsigned char>(s[i + 1]))) {
      for (++i; i < s.size() && IsDigit(static_cast<unsigned char>(s[i]));) ++i;
      out.push_back({T::EngineParam, s.substr(b, i - b)});
    } else if (const size_t tag = DollarTagLength(s, i)) {
      // A dollar-quoted string: $$text$$ or $tag$text$tag$, nothing inside it escaped.
      const size_t close = s.find(s.substr(i, tag), i + tag);
      if (close == std::string_view::npos) Fail("Unclosed quotation mark in the statement.");
      i = close + tag;
      out.push_back({T::String, s.substr(b, i - b)});
    } else {
      static const char* kTwo[] = {"<>", "<=", ">=", "!=", "||", "::"};
      size_t len = 1;
      for (const char* two : kTwo)
        if (s.substr(i, 2) == two) len = 2;
      i += len;
      out.push_back({T::Punct, s.substr(b, len)});
    }
  }
  return out;
}

// The inner text of a quoted token with its doubled closing marks undone.
std::string Unquote(std::string_view tok) {
  const char close = tok[0] == '[' ? ']' : tok[0];
  std::string out;
  for (size_t i = 1; i + 1 < tok.size(); ++i) {
    out += tok[i];
    if (tok[i] == close) ++i;
  }
  return out;
}

std::string QuoteIdent(std::string_view name) {
  std::string out = "\"";
  for (char c : name) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

// "2008-5-1", "2008/5/1 9:05:00", "5/1/2008" (month first, as Access writes it).
std::optional<vb::DateValue> ParseDateLiteral(std::string_view body) {
  if (auto d = ParseIsoDate(body)) return d;
  // m/d/yyyy [time]
  size_t p1 = body.find('/');
  size_t p2 = p1 == std::string_view::npos ? p1 : body.find('/', p1 + 1);
  if (p1 == std::string_view::npos || p2 == std::string_view::npos) return std::nullopt;
  size_t end = body.find(' ', p2);
  std::string_view year =
      body.substr(p2 + 1, end == std::string_view::npos ? std::string_view::npos : end - p2 - 1);
  std::string iso = std::string(year) + "-" + std::string(body.substr(0, p1)) + "-" +
                    std::string(body.substr(p1 + 1, p2 - p1 - 1));
  if (end != std::string_view::npos) iso += std::string(body.substr(end));
  if (year.size() != 4) return std::nullopt;
  return ParseIsoDate(iso);
}

// The value of a number token; one the engine could not hold as a finite, non-vanishing double
// (1e400, 1e-400) is refused.
double NumberValue(std::string_view tok) {
  const std::string text(tok);
  errno = 0;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (errno == ERANGE || !std::isfinite(v) || end != text.c_str() + text.size())
    Fail("Number out of range in the statement: " + text + ".");
  return v;
}

bool IsIdentChar(unsigned char c) { return IsWordChar(c) || c == '$'; }

// Where the quoted run that opens at `i` ends (one past its closing mark, whose doubling stays
// inside); `backslash` makes "\x" one character. An unclosed run ends with the text.
size_t SkipQuoted(std::string_view s, size_t i, char close, bool backslash) {
  for (++i; i < s.size(); ++i) {
    if (backslash && s[i] == '\\') {
      ++i;
      continue;
    }
    if (s[i] == close) {
      if (i + 1 < s.size() && s[i + 1] == close) {
        ++i;
        continue;
      }
      return i + 1;
    }
  }
  return s.size();
}

// A name: a word, a "quoted" or a [bracketed] one; and its text without the quotes.
bool IsName(const Tok& k) { return k.kind == T::Word || k.kind == T::QIdent || k.kind == T::Bracket; }
std::string NameOf(const Tok& k) { return k.kind == T::Word ? std::string(k.text) : Unquote(k.text); }

// Column names that the engines reject or misread when written bare (PostgreSQL reads a bare
// `user` as the session user): the site's schema uses them as plain column names.
bool IsReservedColumnName(const std::string& lower) { return lower == "add" || lower == "user"; }

// Whether an item of the select list `items` (its tokens outside parentheses) is named `name`
// by an alias ("expr AS name", "expr name"), as the engine compares names.
bool HasOutputAlias(const std::vector<Tok>& items, const std::string& name, bool pg) {
  size_t begin = 0;
  for (size_t k = 0; k <= items.size(); ++k) {
    if (k < items.size() && !(items[k].kind == T::Punct && items[k].text == ",")) continue;
    if (k - begin >= 2 && IsName(items[k - 1]) && !(items[k - 2].kind == T::Punct && items[k - 2].text == ".")) {
      const std::string alias = NameOf(items[k - 1]);
      if (pg ? Lower(alias) == name : IEquals(alias, name)) return true;
    }
    begin = k + 1;
  }
  return false;
}

bool ClauseWord(const std::string& w) {
  return w == "where" || w == "group" || w == "order" || w == "having" || w == "union" || w == "limit" ||
         w == "except" || w == "intersect";
}

// The number that the digits `digits` of a parameter give, at most kTooMany (beyond what
// either engine takes).
constexpr size_t kTooMany = 1000000;
size_t Numbered(std::string_view digits) {
  size_t n = 0;
  for (char c : digits) n = std::min(kTooMany, n * 10 + static_cast<size_t>(c - '0'));
  return n;
}

}  // namespace

std::vector<size_t> EngineParameters(std::string_view s, Engine engine) {
  const bool pg = engine == Engine::PostgreSQL;
  std::vector<size_t> numbers;
  std::vector<std::string_view> names;  // SQLite's named parameters, by number - 1 (empty for "?")
  size_t highest = 0;
  // SQLite: "?NNN" is number NNN, a name the number it first had, "?" one past the highest so far.
  auto sqlite_parameter = [&](std::string_view text) {
    size_t number = 0;
    if (text.size() > 1 && text[0] == '?') {
      number = Numbered(text.substr(1));
    } else if (text.size() > 1) {
      for (size_t k = 0; k < names.size() && !number; ++k)
        if (names[k] == text) number = k + 1;
    }
    if (number == 0) number = highest + 1;
    highest = std::max(highest, number);
    if (number <= 4096) {
      if (names.size() < number) names.resize(number);
      if (text.size() > 1 && text[0] != '?') names[number - 1] = text;
    }
    numbers.push_back(number);
  };
  size_t i = 0;
  auto prev_ident = [&](size_t at) { return at > 0 && IsIdentChar(static_cast<unsigned char>(s[at - 1])); };
  while (i < s.size()) {
    const char c = s[i];
    if (c == '-' && i + 1 < s.size() && s[i + 1] == '-') {
      while (i < s.size() && s[i] != '\n') ++i;
    } else if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
      int depth = 1;
      i += 2;
      while (i < s.size() && depth > 0) {
        if (s[i] == '*' && i + 1 < s.size() && s[i + 1] == '/') {
          --depth;
          i += 2;
        } else if (pg && s[i] == '/' && i + 1 < s.size() && s[i + 1] == '*') {
          ++depth;
          i += 2;
        } else {
          ++i;
        }
      }
    } else if (c == '\'') {
      const bool escapes = pg && i > 0 && (s[i - 1] == 'E' || s[i - 1] == 'e') && !prev_ident(i - 1);
      i = SkipQuoted(s, i, '\'', escapes);
    } else if (c == '"' || (!pg && c == '`')) {
      i = SkipQuoted(s, i, c, false);
    } else if (!pg && c == '[') {
      size_t e = s.find(']', i);
      i = e == std::string_view::npos ? s.size() : e + 1;
    } else if (IsWordStart(static_cast<unsigned char>(c))) {
      while (i < s.size() && IsIdentChar(static_cast<unsigned char>(s[i]))) ++i;
    } else if (IsDigit(static_cast<unsigned char>(c)) && pg) {
      // PostgreSQL ends a number at the first character that cannot continue it: "1$1" is the
      // number 1 and the parameter $1.
      while (i < s.size() && IsDigit(static_cast<unsigned char>(s[i]))) ++i;
      if (i < s.size() && s[i] == '.')
        for (++i; i < s.size() && IsDigit(static_cast<unsigned char>(s[i]));) ++i;
      if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
        if (j < s.size() && IsDigit(static_cast<unsigned char>(s[j])))
          for (i = j; i < s.size() && IsDigit(static_cast<unsigned char>(s[i]));) ++i;
      }
    } else if (IsDigit(static_cast<unsigned char>(c))) {
      while (i < s.size() && IsIdentChar(static_cast<unsigned char>(s[i]))) ++i;
    } else if (pg && c == '$') {
      size_t j = i + 1;
      if (j < s.size() && IsDigit(static_cast<unsigned char>(s[j]))) {
        while (j < s.size() && IsDigit(static_cast<unsigned char>(s[j]))) ++j;
        numbers.push_back(Numbered(s.substr(i + 1, j - i - 1)));
        i = j;
        continue;
      }
      while (j < s.size() && IsWordChar(static_cast<unsigned char>(s[j])) && s[j] != '$') ++j;
      if (j < s.size() && s[j] == '$') {
        const std::string_view tag = s.substr(i, j - i + 1);
        size_t e = s.find(tag, j + 1);
        i = e == std::string_view::npos ? s.size() : e + tag.size();
      } else {
        ++i;
      }
    } else if (!pg && c == '?') {
      const size_t b = i++;
      while (i < s.size() && IsDigit(static_cast<unsigned char>(s[i]))) ++i;
      sqlite_parameter(s.substr(b, i - b));
    } else if (!pg && (c == ':' || c == '@' || c == '$' || c == '#') && i + 1 < s.size() &&
               IsIdentChar(static_cast<unsigned char>(s[i + 1]))) {
      const size_t b = i;
      i += 2;
      while (i < s.size() && IsIdentChar(static_cast<unsigned char>(s[i]))) ++i;
      sqlite_parameter(s.substr(b, i - b));
    } else {
      ++i;
    }
  }
  return numbers;
}

std::string Placeholder(Engine engine, size_t n) {
  return engine == Engine::SQLite ? std::string("?") : "$" + std::to_string(n);
}

namespace {

using Slot = ValueSource;

// `clock` is read at the first getdate(), once.
Translation Rewrite(std::string_view sql, const std::vector<vb::Variant>& params, Engine engine,
                    const std::function<vb::DateValue()>& clock, std::vector<Slot>& slots) {
  // The engines end a statement's text at a NUL: what follows it would go unread.
  if (sql.find('\0') != std::string_view::npos) Fail("The statement holds a NUL character.");
  const std::vector<Tok> toks = Tokenize(sql);
  const bool pg = engine == Engine::PostgreSQL;
  Translation tr;
  std::string& out = tr.sql;
  out.reserve(sql.size() + 16);
  std::optional<vb::DateValue> now;

  auto next_solid = [&](size_t i) {
    ++i;
    while (i < toks.size() && toks[i].kind == T::Space) ++i;
    return i;
  };
  auto is_punct = [&](size_t i, std::string_view p) {
    return i < toks.size() && toks[i].kind == T::Punct && toks[i].text == p;
  };
  auto add_param = [&](vb::Variant v, bool timestamp) {
    // Set apart from a word or number before it ("a?" must not become the name "a$1").
    if (!out.empty() && IsIdentChar(static_cast<unsigned char>(out.back()))) out += ' ';
    tr.params.push_back(std::move(v));
    std::string ph = Placeholder(engine, tr.params.size());
    out += pg && timestamp ? "CAST(" + ph + " AS timestamp)" : ph;
  };

  size_t user_params = 0;
  int depth = 0;
  std::vector<std::optional<int64_t>> top_at(1);  // pending "top n" per parenthesis depth
  bool after_select = false;                      // just emitted SELECT (or SELECT DISTINCT/ALL) at this depth
  bool first_word = true;
  // Top-level clause tracking for single-table selects.
  enum class Clause { None, List, From, Rest } clause = Clause::None;
  bool simple = true;  // no DISTINCT, GROUP BY, UNION, ... at the top level
  std::vector<Tok> from_items;
  std::vector<Tok> list_items;                  // the top-level select list's tokens at its own depth
  size_t order_terms_from = std::string::npos;  // the token after the top-level ORDER BY
  std::vector<Tok> order_term;                  // the tokens of its last term so far

  size_t escape_after = static_cast<size_t>(-1);  // the pattern operand of a LIKE, on PostgreSQL
  for (size_t i = 0; i < toks.size(); ++i) {
    const Tok& t = toks[i];
    if (t.kind != T::Space && t.kind != T::Word) after_select = false;
    switch (t.kind) {
      case T::Space: out += t.text; continue;
      case T::String: out += t.text; break;
      case T::Number: out += t.text; break;
      case T::QIdent:
      case T::Bracket: {
        std::string name = Unquote(t.text);
        out += QuoteIdent(pg ? Lower(name) : name);
        break;
      }
      case T::DateLit: {
        std::string_view body = t.text.substr(1, t.text.size() - 2);
        auto d = ParseDateLiteral(body);
        if (!d) Fail("Invalid date literal in the statement.");
        out += (pg ? "TIMESTAMP '" : "'") + IsoDateText(*d) + "'";
        break;
      }
      case T::EngineParam: Fail("The statement's parameters do not match the values given.");
      case T::Param:
        if (user_params >= params.size()) Fail("No value given for one or more required parameters.");
        slots.push_back({static_cast<int32_t>(user_params), 0});
        add_param(params[user_params++], false);
        // ... and from one after it ("?1" must not become "$11" nor SQLite's "?1").
        if (i + 1 < toks.size() && (toks[i + 1].kind == T::Word || toks[i + 1].kind == T::Number)) out += ' ';
        if (clause == Clause::List && depth == 0) tr.list_has_params = true;
        break;
      case T::Punct:
        if (t.text == "(") {
          ++depth;
          top_at.resize(depth + 1);
          top_at[depth].reset();
          out += "(";
        } else if (t.text == ")") {
          if (depth > 0) {
            if (top_at[depth]) out += " LIMIT " + std::to_string(*top_at[depth]);
            top_at[depth].reset();
            --depth;
          }
          out += ")";
        } else if (t.text == ";") {
          if (depth == 0 && next_solid(i) >= toks.size()) continue;  // a final ";" is dropped
          Fail("Only one statement can be run at a time.");
        } else {
          if (t.text == "," && clause == Clause::From && depth == 0) simple = false;
          out += t.text;
        }
        break;
      case T::Word: {
        const std::string w = Lower(t.text);
        const size_t n = next_solid(i);
        if (first_word) {
          tr.is_select = w == "select";
          first_word = false;
        }
        // N'text': a national string literal is a plain literal here.
        if ((w == "n") && i + 1 < toks.size() && toks[i + 1].kind == T::String) break;
        if (after_select && (w == "distinct" || w == "all")) {
          if (depth == 0 && w == "distinct") simple = false;
          out += t.text;
          if (depth == 0) tr.list_begin = out.size();
          break;
        }
        if (after_select && w == "top") {
          // top n, or top (n)
          size_t k = n;
          bool paren = is_punct(k, "(");
          if (paren) k = next_solid(k);
          if (k < toks.size() && toks[k].kind == T::Number) {
            const double wanted = NumberValue(toks[k].text);
            if (!(std::fabs(wanted) < 9e18)) Fail("Number out of range in the statement.");
            int64_t cap = static_cast<int64_t>(std::llround(wanted));
            if (paren) {
              k = next_solid(k);
              if (!is_punct(k, ")")) Fail("Syntax error near TOP.");
            }
            if (depth == 0)
              tr.top = cap;
            else
              top_at[depth] = cap;
            i = k;
            if (i + 1 < toks.size() && toks[i + 1].kind == T::Space) ++i;  // one blank is enough
            after_select = false;
            if (depth == 0) tr.list_begin = out.size();
            continue;
          }
        }
        after_select = false;
        if (w == "select") {
          out += t.text;
          after_select = true;
          if (depth == 0) {
            if (clause != Clause::None) simple = false;  // a second top-level select (UNION)
            clause = Clause::List;
            tr.list_begin = out.size();
          }
          continue;
        }
        if (depth == 0 && tr.is_select) {
          if (w == "from" && clause == Clause::List) {
            tr.list_end = out.size();
            clause = Clause::From;
            out += t.text;
            break;
          }
          if (ClauseWord(w) && (clause == Clause::From || clause == Clause::Rest)) {
            if (w != "where" && w != "order") simple = false;
            if (clause == Clause::From) tr.from_end = out.size();
            order_terms_from = std::string::npos;
            if (w == "order" && n < toks.size() && Lower(toks[n].text) == "by" &&
                tr.order_by == std::string::npos) {
              tr.order_by = out.size();
              tr.params_before_order_by = tr.params.size();
              order_terms_from = n + 1;
            }
            clause = Clause::Rest;
            out += t.text;
            break;
          }
          if (clause == Clause::From && (w == "join" || w == "inner" || w == "left" || w == "right" ||
                                         w == "outer" || w == "cross" || w == "full" || w == "on"))
            simple = false;
        }
        if (w == "getdate" && is_punct(n, "(") && is_punct(next_solid(n), ")")) {
          size_t close = next_solid(n);
          if (!now) now = clock();
          vb::DateValue value = *now;
          double moved = 0;
          // getdate()-N / getdate()+N: N whole or fractional days.
          size_t op = next_solid(close);
          if (op < toks.size() && toks[op].kind == T::Punct && (toks[op].text == "-" || toks[op].text == "+")) {
            size_t num = next_solid(op);
            size_t after = next_solid(num);
            bool binds_tighter = after < toks.size() && toks[after].kind == T::Punct &&
                                 (toks[after].text == "*" || toks[after].text == "/" || toks[after].text == "(" ||
                                  toks[after].text == ".");
            if (num < toks.size() && toks[num].kind == T::Number && !binds_tighter) {
              double days = NumberValue(toks[num].text);
              moved = toks[op].text == "-" ? -days : days;
              value.serial += moved;
              close = num;
            }
          }
          slots.push_back({-1, moved});
          add_param(vb::Variant(value), true);
          i = close;
          break;
        }
        if (w == "isnull" && is_punct(n, "(")) {
          out += "coalesce";
          break;
        }
        if (w == "len" && is_punct(n, "(")) {
          out += "length";
          break;
        }
        if (w == "like" && pg) {
          // PostgreSQL takes "\" as the pattern's escape by default; the site's patterns have none.
          out += "ILIKE";
          if (n < toks.size() && (toks[n].kind == T::Param || toks[n].kind == T::String)) escape_after = n;
          break;
        }
        if (IsReservedColumnName(w) && !is_punct(n, "(")) {
          out += QuoteIdent(pg ? w : std::string(t.text));
          if (clause == Clause::From && depth == 0) from_items.push_back({T::Word, t.text});
          if (clause == Clause::List && depth == 0) list_items.push_back({T::Word, t.text});
          if (i >= order_terms_from && depth == 0) order_term.push_back({T::Word, t.text});
          continue;
        }
        out += t.text;
        break;
      }
    }
    if (i == escape_after) out += " ESCAPE ''";
    if (clause == Clause::From && depth == 0 && t.kind != T::Space &&
        !(t.kind == T::Word && Lower(t.text) == "from"))
      from_items.push_back(t);
    if (clause == Clause::List && depth == 0 && t.kind != T::Space) list_items.push_back(t);
    if (i >= order_terms_from && depth == 0 && t.kind != T::Space) {
      if (t.kind == T::Punct && t.text == ",")
        order_term.clear();
      else
        order_term.push_back(t);
    }
  }
  if (user_params != params.size()) Fail("The statement has fewer parameter marks than values given.");
  // What the engine will read must ask for exactly the values bound, each once and in order.
  const std::vector<size_t> numbers = EngineParameters(out, engine);
  bool in_order = numbers.size() == tr.params.size();
  for (size_t k = 0; in_order && k < numbers.size(); ++k) in_order = numbers[k] == k + 1;
  if (!in_order) Fail("The statement's parameters do not match the values given.");
  if (clause == Clause::List) tr.list_end = out.size();
  // Trim the trailing blanks that a dropped ";" may leave.
  while (!out.empty() && (out.back() == ' ' || out.back() == '\n' || out.back() == '\t' || out.back() == '\r'))
    out.pop_back();
  if (clause == Clause::From) tr.from_end = out.size();

  // The ORDER BY's last term when it is a column: name [ . name ] [ asc | desc ].
  size_t term = order_term.size();
  if (term > 0 && order_term.back().kind == T::Word) {
    const std::string w = Lower(order_term.back().text);
    if (w == "asc" || w == "desc") --term;
  }
  if ((term == 1 ||
       (term == 3 && order_term[1].kind == T::Punct && order_term[1].text == "." && IsName(order_term[0]))) &&
      IsName(order_term[term - 1])) {
    const std::string name = NameOf(order_term[term - 1]);
    tr.order_last_column = pg ? Lower(name) : name;
    // A bare name in the ORDER BY is an output column's alias before it is a table's column.
    if (term == 1 && HasOutputAlias(list_items, tr.order_last_column, pg)) tr.order_last_column.clear();
  }

  // One table, optionally qualified and aliased: name [ . name ] [ [as] alias ].
  if (tr.is_select && simple && clause != Clause::List && !from_items.empty()) {
    size_t k = 0;
    std::string schema, table;
    if (IsName(from_items[k])) {
      table = NameOf(from_items[k++]);
      if (k + 1 < from_items.size() && from_items[k].kind == T::Punct && from_items[k].text == "." &&
          IsName(from_items[k + 1])) {
        schema = std::move(table);
        table = NameOf(from_items[k + 1]);
        k += 2;
      }
      if (k < from_items.size() && from_items[k].kind == T::Word && Lower(from_items[k].text) == "as") ++k;
      if (k < from_items.size() && IsName(from_items[k])) ++k;
      if (k == from_items.size()) {
        tr.single_table = true;
        tr.schema = schema;
        tr.table = table;
      }
    }
  }
  return tr;
}

// A statement's translation without its values, and where each value comes from.
struct Shape {
  std::vector<Slot> slots;
  size_t user_params = 0;
  // The translation with as many Empty values as it binds, as TranslateShared hands it out.
  std::shared_ptr<const Translation> shared;
  // It binds the call's values as given, one for one (no clock moment among them).
  bool own_values = false;
};

bool OwnValues(const std::vector<Slot>& slots, size_t user_params) {
  if (slots.size() != user_params) return false;
  for (size_t k = 0; k < slots.size(); ++k)
    if (slots[k].user != static_cast<int32_t>(k)) return false;
  return true;
}

constexpr size_t kShapesPerThread = 1024;

// The values of one call of `shape`, in the order its placeholders take them.
template <typename Now>
std::vector<vb::Variant> Values(const std::vector<Slot>& slots, const std::vector<vb::Variant>& params,
                                const Now& clock) {
  std::vector<vb::Variant> values;
  values.reserve(slots.size());
  std::optional<vb::DateValue> now;
  for (const Slot& slot : slots) {
    if (slot.user >= 0) {
      values.push_back(params[static_cast<size_t>(slot.user)]);
    } else {
      if (!now) now = clock();
      vb::DateValue value = *now;
      value.serial += slot.days;
      values.emplace_back(value);
    }
  }
  return values;
}

// Pages send the same statements over and over: each thread keeps the shapes of the statements
// it has translated, so that a repeat only fills in the values (and getdate()'s moment, the
// clock read only for a statement that names it). The shape of `sql` for these `params`, with
// the translation of this call when it was made now.
template <typename Now>
const Shape& ShapeOf(std::string_view sql, const std::vector<vb::Variant>& params, Engine engine, const Now& clock,
                     std::optional<Translation>& made) {
  using Shapes = std::unordered_map<std::string, Shape, TextHash, std::equal_to<>>;
  // A call site mostly passes its statement from the same place each time (a literal, a string
  // it keeps): the entry found last for the text's address is compared before the text is hashed.
  struct Seen {
    const char* at = nullptr;
    const Shapes::value_type* entry = nullptr;
  };
  constexpr int kSeenBits = 7;
  thread_local Shapes shapes[2];
  thread_local std::array<Seen, size_t{1} << kSeenBits> seen_by_engine[2];
  const size_t e = engine == Engine::PostgreSQL ? 1 : 0;
  auto& cache = shapes[e];
  // (Texts on the heap lie at addresses of like low bits: the address is mixed, its high bits taken.)
  Seen& seen = seen_by_engine[e][static_cast<size_t>(
      (reinterpret_cast<uintptr_t>(sql.data()) * 0x9E3779B97F4A7C15ull) >> (64 - kSeenBits))];
  if (seen.at == sql.data() && seen.entry && seen.entry->first == sql &&
      seen.entry->second.user_params == params.size())
    return seen.entry->second;
  auto it = cache.find(sql);
  if (it == cache.end() || it->second.user_params != params.size()) {
    std::vector<Slot> slots;
    Translation tr = Rewrite(sql, params, engine, clock, slots);  // raises for a statement it refuses
    if (cache.size() >= kShapesPerThread) {
      cache.clear();
      seen_by_engine[e].fill({});
    }
    if (tr.is_select) tr.bound_window = std::make_shared<const std::string>(WindowText(engine, tr, false, 0));
    auto shared = std::make_shared<Translation>(tr);
    shared->params.assign(tr.params.size(), vb::Variant());
    shared->sources = slots;
    const bool own = OwnValues(slots, params.size());
    Shape shape{std::move(slots), params.size(), std::move(shared), own};
    made = std::move(tr);
    auto kept = cache.insert_or_assign(std::string(sql), std::move(shape)).first;
    seen = {sql.data(), &*kept};
    return kept->second;
  }
  seen = {sql.data(), &*it};
  return it->second;
}

template <typename Now>
Translation TranslateWith(std::string_view sql, const std::vector<vb::Variant>& params, Engine engine,
                          const Now& clock) {
  std::optional<Translation> made;
  const Shape& shape = ShapeOf(sql, params, engine, clock, made);
  if (made) return std::move(*made);
  Translation tr = *shape.shared;
  tr.params = Values(shape.slots, params, clock);
  return tr;
}

}  // namespace

void WindowTextInto(std::string& sql, Engine engine, const Translation& tr, bool tie_break, int64_t first_rows) {
  constexpr std::string_view kTie = ", ctid";
  sql.assign(tr.sql);
  if (tie_break) sql += kTie;
  sql += " LIMIT ";
  if (first_rows > 0) {
    char digits[24];
    sql.append(digits, std::to_chars(digits, digits + sizeof digits, first_rows).ptr);
    return;
  }
  sql += Placeholder(engine, tr.params.size() + 1);
  sql += " OFFSET ";
  sql += Placeholder(engine, tr.params.size() + 2);
}

std::string WindowText(Engine engine, const Translation& tr, bool tie_break, int64_t first_rows) {
  std::string sql;
  sql.reserve(tr.sql.size() + 32);
  WindowTextInto(sql, engine, tr, tie_break, first_rows);
  return sql;
}

Translation Translate(std::string_view sql, const std::vector<vb::Variant>& params, Engine engine,
                      vb::DateValue now) {
  return TranslateWith(sql, params, engine, [now] { return now; });
}

Translation Translate(std::string_view sql, const std::vector<vb::Variant>& params, Engine engine,
                      vb::DateValue (*clock)()) {
  return TranslateWith(sql, params, engine, clock);
}

SharedTranslation TranslateShared(std::string_view sql, const std::vector<vb::Variant>& params, Engine engine,
                                  vb::DateValue (*clock)()) {
  std::optional<Translation> made;
  const Shape& shape = ShapeOf(sql, params, engine, clock, made);
  if (made) return {shape.shared, std::move(made->params), shape.own_values};
  return {shape.shared, Values(shape.slots, params, clock), shape.own_values};
}

std::vector<vb::Variant> ValuesOf(const Translation& statement, const std::vector<vb::Variant>& params,
                                  vb::DateValue (*clock)()) {
  return Values(statement.sources, params, clock);
}

namespace {

bool IsOneOf(std::string_view word, std::initializer_list<std::string_view> list) {
  for (std::string_view w : list)
    if (w == word) return true;
  return false;
}

// Functions whose value depends on their arguments and the rows alone.
bool ReadsRowsOnly(std::string_view f) {
  return IsOneOf(f, {"count",  "sum",     "avg",     "min",      "max",         "total",  "coalesce",  "ifnull",
                     "nullif", "lower",   "upper",   "length",   "char_length", "substr", "substring", "trim",
                     "ltrim",  "rtrim",   "replace", "instr",    "strpos",      "abs",    "round",     "floor",
                     "ceil",   "ceiling", "sign",    "greatest", "least",       "cast"});
}

// Functions (`call`) and bare words that read the clock, a random value or the session, and
// change nothing.
bool ReadsTheClock(std::string_view w, bool call) {
  if (w.rfind("current_", 0) == 0 || IsOneOf(w, {"localtime", "localtimestamp"})) return true;
  if (!call) return IsOneOf(w, {"user", "session_user", "system_user"});
  return IsOneOf(w, {"now", "clock_timestamp", "statement_timestamp", "transaction_timestamp", "timeofday", "age",
                     "random", "gen_random_uuid", "uuid_generate_v4", "date", "time", "datetime", "julianday",
                     "strftime", "unixepoch", "changes", "total_changes", "last_insert_rowid"});
}

// Words that the statement's grammar has ahead of a parenthesis without being a function.
bool KeywordBeforeParenthesis(std::string_view w) {
  return IsOneOf(w, {"select",    "distinct", "all",   "from",   "where",  "and",     "or",     "not",   "in",
                     "exists",    "any",      "some",  "on",     "as",     "by",      "having", "union", "except",
                     "intersect", "when",     "then",  "else",   "case",   "between", "like",   "ilike", "escape",
                     "is",        "join",     "limit", "offset", "values", "asc",     "desc"});
}

// Types a CAST may name: their input reads nothing but the text given.
bool PlainType(std::string_view t) {
  return IsOneOf(
      t, {"smallint",  "integer", "int",     "bigint",    "int2",      "int4",    "int8", "real",    "float",
          "float4",    "float8",  "double",  "precision", "numeric",   "decimal", "text", "varchar", "char",
          "character", "varying", "boolean", "bool",      "timestamp", "date",    "time", "interval"});
}

}  // namespace

namespace {

uint64_t Load8(const char* p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

uint64_t Load4(const char* p) {
  uint32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// The two halves of a 128-bit product, folded.
__extension__ typedef unsigned __int128 Wide;  // GCC's and Clang's 128-bit integer
uint64_t Fold(uint64_t a, uint64_t b) {
  const Wide r = static_cast<Wide>(a) * b;
  return static_cast<uint64_t>(r) ^ static_cast<uint64_t>(r >> 64);
}

}  // namespace

// A multiply-and-fold over 16 bytes at a step (the scheme of wyhash), the last 16 bytes read
// whole, shorter texts in overlapping pieces.
size_t TextHash::operator()(std::string_view text) const {
  constexpr uint64_t k0 = 0xa0761d6478bd642full, k1 = 0xe7037ed1a0b428dbull, k2 = 0x8ebc6af09c88c6e3ull;
  const char* p = text.data();
  const size_t n = text.size();
  uint64_t seed = Fold(k0 ^ n, k1);
  uint64_t a = 0, b = 0;
  if (n <= 16) {
    if (n >= 4) {
      const size_t step = (n >> 3) << 2;
      a = (Load4(p) << 32) | Load4(p + step);
      b = (Load4(p + n - 4) << 32) | Load4(p + n - 4 - step);
    } else if (n > 0) {
      a = (uint64_t{static_cast<uint8_t>(p[0])} << 16) | (uint64_t{static_cast<uint8_t>(p[n >> 1])} << 8) |
          static_cast<uint8_t>(p[n - 1]);
    }
  } else {
    size_t left = n;
    for (; left > 16; left -= 16, p += 16) seed = Fold(Load8(p) ^ k1, Load8(p + 8) ^ seed);
    a = Load8(p + left - 16);
    b = Load8(p + left - 8);
  }
  return static_cast<size_t>(Fold(k1 ^ n, Fold(a ^ k1, b ^ seed ^ k2)));
}

bool NamesTheClock(std::string_view text) {
  std::string lower = Lower(text);
  for (std::string_view word : {"now", "today", "tomorrow", "yesterday"})
    if (lower.find(word) != std::string::npos) return true;
  return false;
}

StatementTraits TraitsOfStatement(std::string_view sql) {
  StatementTraits unknown;  // may write, kept never
  // SQLite ends a comment at its first "*/", PostgreSQL and the tokens here at the one that
  // matches: a comment inside a comment would show the two readings different text.
  for (size_t open = sql.find("/*"); open != std::string_view::npos;) {
    const size_t close = sql.find("*/", open + 2);
    if (close == std::string_view::npos || sql.find("/*", open + 2) < close) return unknown;
    open = sql.find("/*", close + 2);
  }
  std::vector<Tok> toks;
  try {
    toks = Tokenize(sql);
  } catch (const vb::ScriptError&) {
    return unknown;
  }
  std::erase_if(toks, [](const Tok& t) { return t.kind == T::Space; });
  size_t i = 0;
  while (i < toks.size() && toks[i].kind == T::Punct && toks[i].text == "(") ++i;
  if (i >= toks.size() || toks[i].kind != T::Word || Lower(toks[i].text) != "select") return unknown;
  const bool counts = i == 0 && toks.size() > 2 && toks[1].kind == T::Word && Lower(toks[1].text) == "count" &&
                      toks[2].kind == T::Punct && toks[2].text == "(";
  bool rows_only = true;
  int depth = 0;
  std::vector<int> casts;  // the depths inside the CASTs open here
  bool in_type = false;    // between a CAST's AS and its closing parenthesis
  const auto is_punct = [&](size_t k, std::string_view p) {
    return k < toks.size() && toks[k].kind == T::Punct && toks[k].text == p;
  };
  for (; i < toks.size(); ++i) {
    const Tok& t = toks[i];
    const bool call = is_punct(i + 1, "(");
    switch (t.kind) {
      case T::Space:
      case T::Number:
      case T::Param:
      case T::EngineParam: break;
      case T::String:
        // An E'' string reads its backslashes as escapes, which the tokens here do not follow.
        if (i > 0 && toks[i - 1].kind == T::Word && Lower(toks[i - 1].text) == "e" &&
            toks[i - 1].text.data() + 1 == t.text.data())
          return unknown;
        // PostgreSQL reads 'today' or 'now' compared with a date as the moment it runs.
        if (NamesTheClock(t.text)) rows_only = false;
        break;
      case T::QIdent:
      case T::Bracket:
        if (call) return unknown;  // a function under a quoted name
        break;
      case T::DateLit: return unknown;
      case T::Punct:
        if (t.text == "(") {
          ++depth;
        } else if (t.text == ")") {
          if (!casts.empty() && casts.back() == depth) {
            casts.pop_back();
            in_type = false;
          }
          --depth;
        } else if (!IsOneOf(t.text,
                            {",", ".", "*", "=", "<", ">", "<=", ">=", "<>", "!=", "+", "-", "/", "%", "||"})) {
          return unknown;
        }
        break;
      case T::Word: {
        const std::string w = Lower(t.text);
        if (in_type) {
          if (!PlainType(w)) return unknown;
          if (call) ++i, ++depth;  // varchar(50): the type's size
          break;
        }
        if (w == "into" || w == "with") return unknown;  // SELECT ... INTO makes a table; WITH may hold a write
        if (w == "for" || w == "tablesample") rows_only = false;  // a locking clause; a sample of random rows
        if (!casts.empty() && casts.back() == depth && w == "as") {
          in_type = true;
          break;
        }
        if (ReadsTheClock(w, call)) {
          rows_only = false;
          break;
        }
        // The catalogs and the engines' views of themselves change without a write of rows.
        if (w.rfind("pg_", 0) == 0 || w.rfind("sqlite_", 0) == 0 || w == "information_schema") rows_only = false;
        if (!call || KeywordBeforeParenthesis(w)) break;
        if (is_punct(i - 1, ".") || !ReadsRowsOnly(w)) return unknown;  // a function of a schema, or unknown
        if (w == "cast") casts.push_back(depth + 1);
        break;
      }
    }
  }
  StatementTraits traits;
  traits.may_write = false;
  traits.reusable = rows_only;
  traits.count = rows_only && counts;
  return traits;
}

}  // namespace qv::ado::detail
