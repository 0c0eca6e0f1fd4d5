// The session rows. Values are encoded one per line as "<type letter> <name>\t<value>", with
// "%", tab and line breaks in names and values written as %25, %09, %0A and %0D.
#include "host/session_db.h"

#include <charconv>
#include <cstdio>

#include "platform/ado/ado.h"
#include "platform/vb/functions.h"

namespace qv::host {

namespace {

// Wall-clock time, because the rows are shared between processes and outlive them; a steady
// clock's readings mean nothing in another process or after a restart.
int64_t NowSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Appends to `out`. The percent sign is escaped too, so a literal "%09" in a value is written
// "%2509" and comes back as typed instead of as a tab.
void Escape(std::string& out, std::string_view s) {
  for (char c : s) {
    const char* code = c == '%' ? "25" : c == '\t' ? "09" : c == '\n' ? "0A" : c == '\r' ? "0D" : nullptr;
    if (!code) {
      out.push_back(c);
      continue;
    }
    out.push_back('%');
    out.push_back(code[0]);
    out.push_back(code[1]);
  }
}

// Reverses Escape and accepts just the four codes it writes, in upper case: "%0a" or "%41" gives
// nullopt.
std::optional<std::string> Unescape(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') {
      out += s[i];
      continue;
    }
    // Two characters must follow the percent sign: "%25" has i = 0 and 2 < 3, so it passes, while
    // "a%2" has i = 1 and 3 >= 3, so it is refused.
    if (i + 2 >= s.size()) return std::nullopt;
    const std::string_view code = s.substr(i + 1, 2);
    if (code == "25")
      out += '%';
    else if (code == "09")
      out += '\t';
    else if (code == "0A")
      out += '\n';
    else if (code == "0D")
      out += '\r';
    else
      return std::nullopt;
    // Steps over the two code characters, and the loop's own increment over the percent sign.
    // "%2509" therefore becomes "%09" and is not decoded a second time.
    i += 2;
  }
  return out;
}

// Without a precision, to_chars writes the shortest text that reads back as the same double,
// whatever the locale. That text is far shorter than 64 characters, so the result needs no error
// check.
std::string DoubleText(double d) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, d);
  return std::string(buf, r.ptr);
}

// The number must fill the whole text: "1.5x" and an empty text both give nullopt.
std::optional<double> ParseDouble(std::string_view s) {
  double d = 0;
  auto r = std::from_chars(s.data(), s.data() + s.size(), d);
  if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return std::nullopt;
  return d;
}

ado::ConnectionRef Open(const std::string& connstr) {
  auto conn = std::make_shared<ado::Connection>();
  conn->Open(connstr);
  return conn;
}

}  // namespace

std::string EncodeSessionValues(const SessionValues& values) {
  std::string out;
  for (const auto& [name, value] : values) {
    char type = 0;
    std::string text;
    switch (value.type()) {
      // Empty and Null carry no text, but the tab after the name is still written, because
      // decoding refuses a line without one.
      case vb::VarType::Empty: type = 'E'; break;
      case vb::VarType::Null: type = 'N'; break;
      case vb::VarType::Boolean:
        type = 'B';
        text.assign(1, value.as_bool() ? '1' : '0');
        break;
      case vb::VarType::Integer:
        type = 'I';
        text = std::to_string(value.as_integer());
        break;
      case vb::VarType::Long:
        type = 'L';
        text = std::to_string(value.as_long());
        break;
      case vb::VarType::Double:
        type = 'D';
        text = DoubleText(value.as_double());
        break;
      case vb::VarType::Date:
        type = 'T';
        // A date travels as its serial number, so no date format has to be parsed on the way back.
        text = DoubleText(value.as_date().serial);
        break;
      case vb::VarType::String:
        type = 'S';
        text = value.as_string();
        break;
      // `continue` goes on with the next value of the loop, so a skipped value leaves no line at
      // all.
      default: continue;  // objects and arrays live only as long as the request
    }
    out += type;
    out += ' ';
    Escape(out, name);
    out += '\t';
    Escape(out, text);
    out += '\n';
  }
  return out;
}

// All or nothing: one bad line discards the whole text. An empty text is valid and gives an empty
// set, which keeps a session without values distinct from an unreadable one.
std::optional<SessionValues> DecodeSessionValues(std::string_view text) {
  SessionValues values;
  while (!text.empty()) {
    const std::size_t eol = text.find('\n');
    // The last line needs its line feed too, so a text cut off in the middle of a line is refused.
    if (eol == std::string_view::npos) return std::nullopt;
    std::string_view line = text.substr(0, eol);
    text.remove_prefix(eol + 1);
    const std::size_t tab = line.find('\t');
    if (line.size() < 2 || line[1] != ' ' || tab == std::string_view::npos) return std::nullopt;
    // In "L n\t5" the tab is at 3, so the name is the one character from position 2.
    auto name = Unescape(line.substr(2, tab - 2));
    auto body = Unescape(line.substr(tab + 1));
    if (!name || !body) return std::nullopt;
    vb::Variant v;
    switch (line[0]) {
      case 'E': break;
      case 'N': v = vb::Variant::Null(); break;
      case 'B': v = vb::Variant(*body == "1"); break;
      case 'I':
      case 'L': {
        int32_t n = 0;
        auto r = std::from_chars(body->data(), body->data() + body->size(), n);
        if (r.ec != std::errc() || r.ptr != body->data() + body->size()) return std::nullopt;
        if (line[0] == 'I')
          v = vb::Variant(static_cast<int16_t>(n));
        else
          v = vb::Variant(n);
        break;
      }
      case 'D':
      case 'T': {
        auto d = ParseDouble(*body);
        if (!d) return std::nullopt;
        if (line[0] == 'D')
          v = vb::Variant(*d);
        else
          v = vb::Variant(vb::DateValue{*d});
        break;
      }
      case 'S': v = vb::Variant(std::move(*body)); break;
      default: return std::nullopt;
    }
    // The map ignores ASCII case, so if two lines name "User" and "user", the later value replaces
    // the earlier.
    values.insert_or_assign(std::move(*name), std::move(v));
  }
  return values;
}

// A connection string that EngineOf rejects with a ScriptError counts as not PostgreSQL.
bool IsPostgresConnstr(const std::string& connstr) {
  try {
    return ado::EngineOf(connstr) == "PostgreSQL";
  } catch (const vb::ScriptError&) {
    return false;
  }
}

SessionDatabase::SessionDatabase(std::string connstr, std::chrono::seconds idle)
    : connstr_(std::move(connstr)), idle_(idle) {}

// The query itself applies the timeout, so an expired row that no sweep has deleted yet is not
// found. With an idle time of 1200 and now = 10000, last_used must be at least 8800. Data that
// cannot be decoded is treated like a missing row.
std::optional<StoredSession> SessionDatabase::Load(std::string_view id) {
  auto conn = Open(connstr_);
  const int64_t now = NowSeconds();
  auto rs = conn->Execute("select data, last_used from qv_host_session where id=? and last_used>=?",
                          {vb::Variant(std::string(id)), vb::Variant(now - idle_.count())});
  if (!rs || rs->Eof()) return std::nullopt;
  const std::string data = rs->Get(0).Text();
  const double last_used = vb::CDbl(rs->Get(1));
  rs->Close();
  auto values = DecodeSessionValues(data);
  if (!values) return std::nullopt;
  return StoredSession{std::move(*values), std::chrono::seconds(now - static_cast<int64_t>(last_used))};
}

// Tries the update first and inserts only when no row was changed. Both statements set last_used,
// so a save with unchanged values still extends the session's life.
void SessionDatabase::Save(std::string_view id, const SessionValues& values) {
  auto conn = Open(connstr_);
  const vb::Variant key{std::string(id)};
  const vb::Variant data{EncodeSessionValues(values)};
  const vb::Variant now{NowSeconds()};
  conn->Execute("update qv_host_session set data=?, last_used=? where id=?", {data, now, key});
  if (conn->RecordsAffected() > 0) return;
  try {
    conn->Execute("insert into qv_host_session (id, data, last_used) values (?,?,?)", {key, data, now});
  } catch (const vb::ScriptError&) {
    // Another process inserted it first.
    conn->Execute("update qv_host_session set data=?, last_used=? where id=?", {data, now, key});
  }
}

void SessionDatabase::Remove(std::string_view id) {
  Open(connstr_)->Execute("delete from qv_host_session where id=?", {vb::Variant(std::string(id))});
}

// The strict "<" complements the ">=" in Load: a row exactly at the cutoff still loads and is not
// deleted.
void SessionDatabase::Sweep() {
  Open(connstr_)->Execute("delete from qv_host_session where last_used<?",
                          {vb::Variant(NowSeconds() - idle_.count())});
}

}  // namespace qv::host
