// Internal interface of the data access layer: the engine drivers (SQLite, PostgreSQL) behind a
// Connection, the raw cells they return, and the column and table facts that record sets need
// for typed reads and updates. Not for page code.
// A Driver belongs to the thread that uses its Connection; drivers share nothing with each other.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/vb/variant.h"

struct pg_conn;  // libpq's PGconn

namespace qv::ado::detail {

enum class Engine { SQLite, PostgreSQL };

class SharedCounts;  // count_cache.h

// One value as the engine returned it. PostgreSQL cells keep the engine's text in `s` (also for
// numbers and timestamps) so that an optimistic check can bind back exactly what was read.
struct Cell {
  enum Kind : uint8_t { Null, Int, Real, Text, Blob, Bool };
  Kind kind = Null;
  int64_t i = 0;
  double d = 0.0;
  std::string s;
};
using Row = std::vector<Cell>;

// What a column can hold, as far as reads and value checks care.
enum class ColKind : uint8_t { Other, Integer, Real, Text, DateTime, Bool };
struct ColumnType {
  ColKind kind = ColKind::Other;
  int32_t max_chars = -1;       // Text: the declared length in characters, -1 for none
  int64_t min_int = INT64_MIN;  // Integer: the range the column accepts
  int64_t max_int = INT64_MAX;
};

// One result column.
struct ColumnInfo {
  std::string name;        // as the engine reports it
  ColumnType type;         // from the declared type (SQLite) or the type OID (PostgreSQL)
  std::string origin;      // the table column it comes from, "" for an expression
  uint32_t table_oid = 0;  // PostgreSQL: the table and column number it comes from (0: none)
  int32_t attnum = 0;
};

// The result columns of a statement, made once per description and shared, never changed, by
// the prepared statement that keeps it and by every result and record set read through it. A
// changed description (the table was altered) is a new Columns; the old one stays as it was.
class Columns {
 public:
  Columns() = default;
  explicit Columns(std::vector<ColumnInfo> list)
      : list_(std::make_shared<const std::vector<ColumnInfo>>(std::move(list))) {}
  size_t size() const { return list_ ? list_->size() : 0; }
  bool empty() const { return size() == 0; }
  const ColumnInfo& operator[](size_t i) const { return (*list_)[i]; }
  const ColumnInfo* begin() const { return list_ ? list_->data() : nullptr; }
  const ColumnInfo* end() const { return list_ ? list_->data() + list_->size() : nullptr; }
  // A copy to change (then made into a Columns of its own).
  std::vector<ColumnInfo> Copy() const { return list_ ? *list_ : std::vector<ColumnInfo>(); }
  // The very same description (not merely equal).
  bool SameAs(const Columns& other) const { return list_ == other.list_; }
  // What tells this description from every other while it is held (null for none).
  const void* identity() const { return list_.get(); }

 private:
  std::shared_ptr<const std::vector<ColumnInfo>> list_;
};

// The outcome of one statement.
struct Result {
  bool has_rows = false;  // the statement yields columns (a query)
  Columns columns;
  std::vector<Row> rows;
  int64_t affected = 0;  // rows changed by INSERT/UPDATE/DELETE
  // Driver::RunKept only: the answer the driver kept, shared as it is (the fields above then
  // stay empty). It never changes.
  std::shared_ptr<const Result> kept;
};

// Facts about one table, for generated INSERT/UPDATE statements.
struct TableColumn {
  std::string name;  // as declared
  ColumnType type;
  bool not_null = false;
  bool has_default = false;  // a default or an identity supplies the value on INSERT
};
struct TableInfo {
  std::string quoted;  // the table's name, quoted for the engine
  std::vector<TableColumn> columns;
  std::vector<std::string> key;                          // primary-key columns; empty: SQLite's rowid serves
  const TableColumn* Find(std::string_view name) const;  // case-insensitive
};

// A caller's note of where a driver keeps what it answers from memory for one statement text,
// for a caller that holds that text at one address, unchanged, for as long as it keeps the note
// (a translation's window text): its next look-up of the same text from the same driver finds
// the driver's entry from the note, without comparing or hashing the text again. What decides
// whether an answer serves is checked as on any look-up. The driver fills in the rest.
struct KeptNote {
  const char* at = nullptr;  // the text, set by the caller
  uint64_t driver = 0;       // the rest by the driver that filled it (Driver::serial)
  uint64_t epoch = 0;
  void* entry = nullptr;
};

class Driver {
 public:
  virtual ~Driver() = default;
  virtual Engine engine() const = 0;
  // Seconds a statement may take (and wait for locks); 0 = no limit.
  virtual void SetTimeout(int32_t seconds) = 0;
  // Runs one statement in the engine's own SQL ("?" placeholders for SQLite, "$n" for
  // PostgreSQL) with `params` bound. Raises vb::ScriptError on failure, never echoing a value.
  virtual Result RunCells(const std::string& sql, const std::vector<Cell>& params) = 0;
  // As RunCells; an answer the driver kept from before may come shared in Result::kept rather
  // than copied (the default always copies).
  virtual Result RunKept(const std::string& sql, const std::vector<Cell>& params) { return RunCells(sql, params); }
  // The answer RunKept would give for `sql` with `params` from memory now, without running,
  // preparing or reading anything for it; null wherever RunKept would run a statement (the
  // default: always). Whatever a look-up touches is what RunKept's own look-up touches.
  virtual std::shared_ptr<const Result> KeptAnswer(const std::string& sql, const std::vector<Cell>& params) {
    return nullptr;
  }
  // While set (by the caller of a look-up that ends in KeptAnswer, for that look-up alone),
  // KeptAnswer reads and fills `note` where it is asked for the note's text; null for none.
  void set_kept_note(KeptNote* note) { kept_note_ = note; }
  // Whether KeptAnswer can ever give an answer.
  virtual bool KeepsAnswers() const { return false; }
  // Whether DescribeQuery would give `sql`'s description with `params` from what the driver keeps,
  // with nothing to prepare, describe or run (the default: never known).
  virtual bool DescribedFromMemory(const std::string& sql, const std::vector<Cell>& params) const { return false; }
  // The columns `sql` would return, checking the statement without reading rows (the default
  // runs it; SQLite only prepares it; PostgreSQL describes it once per prepared statement).
  virtual Result DescribeQuery(const std::string& sql, const std::vector<Cell>& params) {
    return RunCells(sql, params);
  }
  // As RunCells, each Variant bound as BindCell makes it.
  Result Run(const std::string& sql, const std::vector<vb::Variant>& params);
  // Runs a script of several statements without parameters.
  virtual void RunScript(const std::string& script) = 0;
  // Describes a table, in `schema` when that is not empty (cached); raises when it does not exist.
  virtual const TableInfo& DescribeTable(const std::string& table, const std::string& schema) = 0;
  // Fills ColumnInfo::origin where the engine reports origins lazily (PostgreSQL).
  virtual void ResolveOrigins(std::vector<ColumnInfo>& columns) {}
  // Transactions on the engine session: Begin starts one (SQLite: BEGIN IMMEDIATE), Commit ends
  // it, Rollback undoes it and does nothing when the engine holds no transaction any more. A
  // transaction in which a statement failed commits nothing on either engine: Commit rolls it
  // back and raises err::kStatementFailed with kFailedTransaction (PostgreSQL refuses every later
  // statement of it as well; SQLite runs them, and they are undone with the rest). A commit the
  // engine refuses is rolled back too and raises.
  virtual void Begin() = 0;
  virtual void Commit() = 0;
  virtual void Rollback() = 0;
  // SQLite: the rowid of the last INSERT on this connection.
  virtual int64_t LastInsertRowid() { return 0; }
  // How many statements the engine has run for this driver so far (preparing or describing one
  // is not running it), for tests that count the work behind a read.
  virtual uint64_t statements_run() const = 0;
  // SQLite: how many transactions the engine has begun for this driver so far, for the same
  // tests: each statement run outside one (in its own), each shared read (ShareReads). 0 elsewhere.
  virtual uint64_t transactions_begun() const { return 0; }
  // Makes the driver fit for its next user, as a fresh one would be: rolls back an open
  // transaction and forgets cached table facts. False when it cannot be used again (lost
  // connection, database file replaced): the pool then closes it.
  virtual bool ResetForReuse() = 0;
  // As ResetForReuse, for a driver given back to the pool: what ResetForReuse checks again before
  // the driver's next use anyway (SQLite: that the file is still the one it opened) may be left
  // to that check. False when it cannot be used again.
  virtual bool ResetOnGiveBack() { return ResetForReuse(); }
  // Quotes an identifier for the engine.
  virtual std::string Quote(std::string_view name) const;
  // From now until ResetForReuse, the statements that only read share one read transaction
  // where the engine would give each its own (SQLite); see Connection::ShareReadSnapshot. The
  // default keeps one per statement (PostgreSQL).
  virtual void ShareReads() {}
  // Whether the shared read transaction (ShareReads) is open and no other: a driver given back
  // so within the request it was taken for goes to that request's next Open with the read still
  // open (the pool keeps it aside until then, and resets it when the request ends first).
  virtual bool SharedReadOpen() { return false; }

  // The counts kept for every connection of the connection string this driver was opened for,
  // handed over by the pool; null for a driver opened outside it.
  void set_shared_counts(std::shared_ptr<SharedCounts> counts) { shared_counts_ = std::move(counts); }
  // The request (RequestScope) the driver's user took it for, set by the pool as it hands the
  // driver out; 0 outside one. What one user of a request saw may serve the request's next user
  // (PostgreSQL: the snapshot its kept answers are stamped with), never another request's.
  void set_request(uint64_t request) { request_ = request; }
  uint64_t taken_for_request() const { return request_; }

 protected:
  SharedCounts* shared_counts() const { return shared_counts_.get(); }
  uint64_t request() const { return request_; }
  KeptNote* kept_note() const { return kept_note_; }
  // This driver's number, given to no other driver of the process.
  uint64_t serial() const { return serial_; }

 private:
  static uint64_t NextSerial() {
    static std::atomic<uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
  }
  uint64_t serial_ = NextSerial();
  KeptNote* kept_note_ = nullptr;
  std::shared_ptr<SharedCounts> shared_counts_;
  uint64_t request_ = 0;
};

// PostgreSQL, for the drivers and the snapshot readings (server_reading.h) alike: the name of
// the server a connection reached (its host and port), which snapshots belong to; the function
// that reads the server's snapshot as text; this process's count of statements that may write,
// moved before each is sent and again once it is done.
std::string PgServerOf(pg_conn* conn);
const char* PgSnapshotFunction(pg_conn* conn);
uint64_t ProcessWrites();

// What a commit of a transaction in which a statement failed raises.
inline constexpr std::string_view kFailedTransaction =
    "The transaction was rolled back: one of its statements failed.";

// Opens a driver for a parsed connection string; raises err::kProvider.
std::unique_ptr<Driver> OpenSqlite(const std::string& path, int32_t timeout_seconds, bool create);
std::unique_ptr<Driver> OpenPostgres(const std::vector<std::pair<std::string, std::string>>& keywords,
                                     int32_t timeout_seconds);

// ---- Values ---------------------------------------------------------------------------------
// "YYYY-MM-DD HH:MM:SS" of a Date (rounded to the second).
std::string IsoDateText(vb::DateValue d);
// Parses "YYYY-MM-DD[ HH:MM[:SS[.fff]]]" (also "T" between, or a trailing zone, which is
// ignored); nullopt when the text is no such timestamp.
std::optional<vb::DateValue> ParseIsoDate(std::string_view text);
// The Date of a civil date and time.
vb::DateValue DateOf(int year, int month, int day, int hour, int minute, double second);
// A Variant for a cell of a column of `type`.
vb::Variant CellToVariant(const Cell& c, const ColumnType& type);
// The declared type of a SQLite column ("VARCHAR(50)", "INTEGER", "DATETIME", ...).
ColumnType SqliteDeclType(std::string_view decl);
// ASCII lower case.
std::string Lower(std::string_view s);
bool IEquals(std::string_view a, std::string_view b);
// Shortest text that reads back as the same double.
std::string DoubleText(double d);
// The value a Variant binds as: Empty/Null -> Null cell, Boolean -> 0/1, numbers, Date -> ISO
// text, String; objects with a default value bind that value; anything else is Type mismatch.
Cell BindCell(const vb::Variant& v);
// BindCell written over `c`, its text's buffer kept (a value that raises leaves it no value).
void BindCellInto(Cell& c, const vb::Variant& v);
// Converts a value for a column on Update; raises err::kBadValue naming `column` (never the value).
Cell ConvertForColumn(const vb::Variant& v, const TableColumn& column);

}  // namespace qv::ado::detail
