// The site's SQL dialect (SQL Server style, with Access date literals) translated for one engine:
// "top n", getdate() and getdate()-N / +N days, #date# literals, [bracketed] names, isnull, len,
// LIKE (case-insensitive on both engines), reserved-word column names, N'' literals and "?"
// placeholders. It is a token rewriter for the statements the pages send, not a SQL parser; it
// also notes what a record set needs to know about a select (its row cap, its ORDER BY, whether
// it reads a single table), and reads from the same tokens what an engine's statement may do
// (whether a driver may answer it from memory). Pure functions; safe on any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ado/driver.h"
#include "platform/vb/variant.h"

namespace qv::ado::detail {

// Where a bound value of a translation comes from: the caller's value `user`, or (user < 0)
// getdate() moved by `days`.
struct ValueSource {
  int32_t user = -1;
  double days = 0;
};

struct Translation {
  std::string sql;                      // the statement in the engine's SQL
  std::vector<vb::Variant> params;      // values for its placeholders, in order
  bool is_select = false;               // a query that yields rows
  std::optional<int64_t> top;           // "select top n" of the statement itself: the row cap
  size_t order_by = std::string::npos;  // offset in `sql` of the statement's own ORDER BY
  size_t params_before_order_by = 0;    // placeholders ahead of that ORDER BY
  // Its last term's column, when that term is a bare, quoted or qualified column name with at most
  // ASC or DESC after it (the name as the engine reads it); empty for an expression, a bare name
  // that an alias of the select list takes, or no ORDER BY.
  std::string order_last_column;
  // A plain select from one table (no join, grouping or DISTINCT): the record set may update it.
  bool single_table = false;
  std::string schema;     // the schema that qualifies its name, as written ("" for none)
  std::string table;      // that table's name as written (without brackets)
  size_t list_begin = 0;  // the select list: sql.substr(list_begin, list_end - list_begin)
  size_t list_end = 0;
  bool list_has_params = false;         // the select list holds placeholders
  size_t from_end = std::string::npos;  // offset where the FROM clause ends (WHERE, ORDER BY or end)
  // A select's window with LIMIT and OFFSET as the two values after its own and no tie-breaker
  // (WindowText(engine, *this, false, 0)), made once per statement text and shared by every
  // translation of it; null when not made, and whatever changes `sql` drops it.
  std::shared_ptr<const std::string> bound_window;
  // Where each bound value comes from, in order (made with the shared translation).
  std::vector<ValueSource> sources;
};

// Translates `sql` with `params` bound to its "?" marks; getdate() becomes the bound value `now`.
// Raises vb::ScriptError err::kStatementFailed for an unclosed quote, a bad #date#, more than one
// statement, a placeholder count that differs from the number of params, or a "$n" of its own.
Translation Translate(std::string_view sql, const std::vector<vb::Variant>& params, Engine engine,
                      vb::DateValue now);
// As above, reading getdate()'s moment from `clock` only when the statement names getdate().
Translation Translate(std::string_view sql, const std::vector<vb::Variant>& params, Engine engine,
                      vb::DateValue (*clock)());

// A translation whose statement is shared by every translation of its text on this thread (made
// once, never changed): `statement` holds as many values as the statement binds, all Empty (its
// window texts number their placeholders after them); `params` holds this call's values.
struct SharedTranslation {
  std::shared_ptr<const Translation> statement;
  std::vector<vb::Variant> params;
  // `params` are the call's own values as given, in order (the statement reads no clock moment):
  // another call of the same text with as many values binds its own values alike.
  bool own_values = false;
};
// As Translate, the statement shared rather than copied.
SharedTranslation TranslateShared(std::string_view sql, const std::vector<vb::Variant>& params, Engine engine,
                                  vb::DateValue (*clock)());

// The values of a call of `statement` (a shared translation) with `params`, as many as when it
// was made, as TranslateShared gives them: getdate()'s moment read from `clock` only when a value
// takes it.
std::vector<vb::Variant> ValuesOf(const Translation& statement, const std::vector<vb::Variant>& params,
                                  vb::DateValue (*clock)());

// The parameters that `engine` itself finds in `sql`, read by its own lexical rules: strings
// (PostgreSQL's E'' with backslash escapes and $tag$ quoting), quoted names, comments (nested on
// PostgreSQL), numbers; then "$n" on PostgreSQL, and "?", "?NNN", ":name", "@name", "$name" and
// "#name" on SQLite. Each as the number of the value it takes, in the order they stand.
// Translate refuses a translation in which these are not 1, 2, ... one for each of its values.
std::vector<size_t> EngineParameters(std::string_view sql, Engine engine);

// "?" for SQLite, "$n" for PostgreSQL.
std::string Placeholder(Engine engine, size_t number_from_1);

// The text that reads a window of `tr`'s rows: `tr.sql`, then PostgreSQL's tie-breaker (the
// row's address) when `tie_break`, then the first rows' LIMIT written in the text (`first_rows`
// > 0) or LIMIT and OFFSET as the two values after the statement's own.
std::string WindowText(Engine engine, const Translation& tr, bool tie_break, int64_t first_rows);
// WindowText written over `sql` (its buffer kept).
void WindowTextInto(std::string& sql, Engine engine, const Translation& tr, bool tie_break, int64_t first_rows);

// What a statement in the engine's SQL may do, read from its tokens against an allow-list: a
// select (no INTO, no WITH) whose functions are all known ones changes nothing; when it also
// reads no clock, random value or session value (a function, a bare word like current_date, a
// literal like 'today'), no catalog (pg_*, sqlite_*, information_schema), takes no lock (FOR ...
// in any spelling) and samples no rows, its answer depends on the rows alone. Anything the
// tokens do not show plainly (an unknown or quoted function, an E'' string, a cast operator, a
// comment inside a comment, text the tokenizer refuses) may write. Decide once per text: the
// drivers keep the verdicts of the texts they have seen.
struct StatementTraits {
  bool may_write = true;  // not known to change nothing
  bool reusable = false;  // its answer may be kept while the rows it read are unchanged
  bool count = false;     // reusable, and a select of count(...)
};
StatementTraits TraitsOfStatement(std::string_view sql);

// The hash of a statement's text for the caches keyed by it (translations, prepared statements,
// kept counts): every run of a statement looks its text up, so this reads it sixteen bytes at a
// step rather than byte by byte. Transparent: a std::string_view finds a std::string key. Not
// noexcept, so that the standard maps keep each key's hash with it instead of hashing the keys
// next to the one they look for again.
struct TextHash {
  using is_transparent = void;
  size_t operator()(std::string_view text) const;
};

// Whether `text` holds a word that PostgreSQL reads as a moment of the clock ('now', 'today',
// 'tomorrow', 'yesterday'), in a literal or a bound value compared with a date.
bool NamesTheClock(std::string_view text);

}  // namespace qv::ado::detail
