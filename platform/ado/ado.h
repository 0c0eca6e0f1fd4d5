// Data access objects as the pages use them: a Connection to the site database, Recordsets over
// queries (forward-only results of Execute, keyset and static cursors, updatable single-table
// sets) and the Fields of the current row. Two drivers sit behind one interface: SQLite (the
// embedded default, also used for the Jet provider string) and PostgreSQL (libpq). Page SQL is
// written in the site's dialect (SQL Server style); the driver translates it for its engine.
//
// Threading: a Connection and every Recordset and Field opened on it belong to one thread at a
// time. Separate connections may be used on separate threads at once (one per page object).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/vb/script_error.h"
#include "platform/vb/variant.h"

namespace qv::ado {

// Cursor types (CursorTypeEnum).
inline constexpr int32_t adOpenForwardOnly = 0;
inline constexpr int32_t adOpenKeyset = 1;
inline constexpr int32_t adOpenDynamic = 2;  // opened as keyset
inline constexpr int32_t adOpenStatic = 3;

// Lock types (LockTypeEnum).
inline constexpr int32_t adLockReadOnly = 1;
inline constexpr int32_t adLockPessimistic = 2;  // handled as optimistic
inline constexpr int32_t adLockOptimistic = 3;
inline constexpr int32_t adLockBatchOptimistic = 4;  // handled as optimistic

// Object states (ObjectStateEnum).
inline constexpr int32_t adStateClosed = 0;
inline constexpr int32_t adStateOpen = 1;

// AbsolutePage / AbsolutePosition when there is no current record.
inline constexpr int32_t adPosUnknown = -1;
inline constexpr int32_t adPosBOF = -2;
inline constexpr int32_t adPosEOF = -3;

// Error numbers raised (as vb::ScriptError) by the data access objects.
namespace err {
// "Either BOF or EOF is True, or the current record has been deleted. Requested operation
// requires a current record."
inline constexpr int32_t kNoCurrentRecord = 3021;
// "Arguments are of the wrong type, are out of acceptable range, or are in conflict with one
// another."
inline constexpr int32_t kBadArgument = 3001;
// "Current Recordset does not support updating. This may be a limitation of the provider, or of
// the selected locktype."
inline constexpr int32_t kNotUpdatable = 3251;
// "Item cannot be found in the collection corresponding to the requested name or ordinal."
inline constexpr int32_t kItemNotFound = 3265;
// "Operation is not allowed when the object is closed."
inline constexpr int32_t kObjectClosed = 3704;
// "Operation is not allowed when the object is open."
inline constexpr int32_t kObjectOpen = 3705;
// "The connection cannot be used to perform this operation. It is either closed or invalid in
// this context."
inline constexpr int32_t kConnectionUnusable = 3709;
// "Rowset does not support fetching backward." (forward-only record sets)
inline constexpr int32_t kNoBackwardFetch = static_cast<int32_t>(0x80040E24u);
// "Row cannot be located for updating. Some values may have been changed since it was last
// read." (optimistic check failed)
inline constexpr int32_t kRowChanged = static_cast<int32_t>(0x80040E38u);
// A value the column cannot take (too long, not a number, out of range, NULL into NOT NULL,
// duplicate key); the description names the column, never the value.
inline constexpr int32_t kBadValue = static_cast<int32_t>(0x80040E21u);
// CommitTrans or RollbackTrans without an open transaction: "No transaction is active."
inline constexpr int32_t kNoTransaction = static_cast<int32_t>(0x8004D00Eu);
// BeginTrans while a transaction is open (transactions do not nest): "Only one transaction can
// be active on this session."
inline constexpr int32_t kTransactionOpen = static_cast<int32_t>(0x8004D013u);
// The engine refused a statement (syntax, unknown table or column); the description carries the
// engine's message without bound values.
inline constexpr int32_t kStatementFailed = static_cast<int32_t>(0x80040E14u);
// Connection problems: unknown provider, missing file, refused login, server down, time-out.
// The description names the problem and never echoes a password.
inline constexpr int32_t kProvider = static_cast<int32_t>(0x80004005u);
}  // namespace err

// Bound values for the `?` placeholders of a statement, in order. Empty and Null bind NULL,
// Boolean binds 0/1, Date binds a timestamp, numbers and strings bind as themselves.
using Params = std::vector<vb::Variant>;

class Recordset;
class Field;
namespace detail {
class Driver;        // one engine session (SQLite handle or libpq connection)
struct CursorState;  // rows, position and edit buffer of one open record set
struct Result;       // the outcome of one statement
}  // namespace detail

// The first row of a read as the engine kept it (Connection::KeptFirstRow): its values by the
// names of its columns, as the read's set gives them on its first row. Holds the kept answer,
// which never changes.
class KeptRow {
 public:
  explicit KeptRow(std::shared_ptr<const detail::Result> answer);
  // True when the read finds no row (its set opens at EOF).
  bool Eof() const;
  // The column `name` as the read's set finds it (case-insensitive; with two columns of one name
  // the first); -1 where the set raises err::kItemNotFound.
  int32_t ColumnIndex(std::string_view name) const;
  // The first row's value of column `index` (from ColumnIndex, not Eof), as the set's Get gives it.
  vb::Variant Get(int32_t index) const;

 private:
  std::shared_ptr<const detail::Result> answer_;
};

// A connection to one database, chosen by the connection string:
//   "Provider=SQLite;Data Source=PATH"                 (the embedded default; also no Provider)
//   "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=PATH" (the file is opened as SQLite)
//   "Provider=PostgreSQL;Host=H;Port=P;Database=D;User ID=U;Password=W", or a postgresql:// URI
// Releasing the last reference closes it. Make it with std::make_shared (Execute hands the record
// sets it returns a reference to their connection).
class Connection : public vb::Object {
 public:
  Connection();
  ~Connection() override;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  std::string TypeName() const override { return "Connection"; }

  // Seconds a statement may run (and, on SQLite, wait for a lock) before it fails; default 30.
  int32_t CommandTimeout() const { return command_timeout_; }
  // Sets CommandTimeout (0 = no limit); takes effect for the next statement.
  void SetCommandTimeout(int32_t seconds);
  void SetCommandTimeout(const vb::Variant& seconds);

  // Opens the database named by `connstr`; raises err::kProvider for an unknown provider, a
  // missing file, a refused login, and err::kObjectOpen when already open.
  void Open(std::string_view connstr);
  // adStateOpen or adStateClosed.
  int32_t State() const;
  // Closes the connection and every record set still open on it; closing a closed one is a no-op.
  void Close();

  // Runs one statement with `?` placeholders bound to `params`. A statement that yields columns
  // returns a forward-only, read-only record set on its rows; any other returns nullptr (which a
  // page stores as Nothing). RecordsAffected() then tells the rows it changed.
  std::shared_ptr<Recordset> Execute(std::string_view sql, const Params& params = {});
  // Rows inserted, updated or deleted by the last Execute (or the last record-set Update).
  int64_t RecordsAffected() const { return records_affected_; }

  // How a one-value read would read its statement: as Execute, or as a read-only keyset
  // Recordset::Open on this connection.
  enum class FirstValueRead { Execute, KeysetOpen };
  // The first column of the first row of select `sql` with `params`, as that read followed by
  // Get(0) gives it, when the engine answers it from what it keeps in memory for the very same
  // statement, values and state of the database, without running it; the connection is then as
  // that read and a Close would leave it. Nothing (and nothing changed) wherever the read would
  // run the statement, raise or find no row: the caller then reads it as it would have.
  std::optional<vb::Variant> KeptFirstValue(std::string_view sql, const Params& params, FirstValueRead read);
  // The first row of the same read, with its columns' names, kept under the same rules as
  // KeptFirstValue; a read that finds no row is answered too (an Eof row). Nothing (and nothing
  // changed) wherever the read would run, prepare or describe its statement, or raise.
  std::optional<KeptRow> KeptFirstRow(std::string_view sql, const Params& params, FirstValueRead read);

  // The answer that read of select `sql` with `params` would take its first rows from, when the
  // engine answers it from memory now, as for KeptFirstValue (nothing is read, run or changed);
  // null wherever the read would run a statement or raise. It is the very same object for as long
  // as the engine keeps that answer, so that a caller that saw it before and finds it again knows
  // the read would give the rows and description it gave then, without running anything. Hold it
  // weakly: a strong hold keeps an answer the engine let go (it may then be found again).
  std::shared_ptr<const void> KeptFirstAnswer(std::string_view sql, const Params& params, FirstValueRead read);

  // Transactions. BeginTrans starts one and returns its level (always 1: transactions do not
  // nest, a second BeginTrans raises err::kTransactionOpen). Until CommitTrans or RollbackTrans
  // every statement and record-set update on this connection belongs to it: CommitTrans makes
  // them all durable, RollbackTrans undoes them all. Both raise err::kNoTransaction when none is
  // open. A commit the engine refuses (a statement of the transaction failed, on PostgreSQL) rolls
  // the whole transaction back and raises; either way no transaction is open afterwards. On
  // SQLite BeginTrans takes the database's write lock at once (waiting up to CommandTimeout), so
  // a transaction that reads and then writes never meets a writer that came in between; readers
  // on other connections go on and see none of its changes before the commit. Closing the
  // connection (or releasing it) with a transaction open rolls it back.
  int32_t BeginTrans();
  void CommitTrans();
  void RollbackTrans();
  // True between BeginTrans and the CommitTrans, RollbackTrans or Close that ends it.
  bool InTransaction() const { return in_transaction_; }

  // From now until Close, the statements that only read share one snapshot of the database,
  // taken at the first of them, so that they cost one read transaction in all rather than one
  // each (SQLite; on PostgreSQL each statement keeps its own, as without it). A
  // statement that writes, BeginTrans and ExecuteScript end it before they run, and run as they
  // would without it; so does a read once this process committed to the database through
  // another connection. For a page's own connection: what it reads is consistent, and no older
  // than the page.
  void ShareReadSnapshot();

  // Runs a script of several statements separated by ";" (schema and demo files); no params.
  void ExecuteScript(std::string_view script);

  // "SQLite" or "PostgreSQL" once open; "" when closed.
  std::string Engine() const;

  // The open driver; raises err::kConnectionUnusable when closed. For the data access layer.
  detail::Driver& driver();

 private:
  friend struct detail::CursorState;
  void set_records_affected(int64_t n) { records_affected_ = n; }
  // The answer KeptFirstValue and KeptFirstRow read (with or without rows), or null wherever the
  // read would run, prepare, describe or raise; changes nothing.
  std::shared_ptr<const detail::Result> KeptAnswerOf(std::string_view sql, const Params& params,
                                                     FirstValueRead read);
  // The record sets open on this connection, closed with it: each links itself in as it opens
  // and out as it closes or goes (CursorState::Close and its destructor).
  void track(detail::CursorState* state);
  void untrack(detail::CursorState* state);

  std::unique_ptr<detail::Driver> driver_;
  std::string pool_key_;  // the connection string the driver was taken for
  uint64_t pool_generation_ = 0;
  detail::CursorState* cursors_ = nullptr;  // the first of the open sets' list
  int32_t command_timeout_ = 30;
  int64_t records_affected_ = 0;
  bool in_transaction_ = false;
};

using ConnectionRef = std::shared_ptr<Connection>;

// Transaction: one unit of writes on a connection, as a scope. Made on a connection without an
// open transaction it begins one; Commit makes its work durable, and leaving the scope without
// Commit (a return, an exception) rolls back what it began. Made inside a transaction that its
// caller opened, it joins it: neither Commit nor the destructor ends the caller's transaction,
// whose owner decides what of it stays. Belongs to the thread of its connection.
class Transaction {
 public:
  // Begins a transaction on `conn` unless one is open there already (raises as BeginTrans does).
  explicit Transaction(Connection& conn);
  // Rolls back what this guard began and did not commit; a failing rollback is passed over
  // (the engine session undoes the transaction when the connection goes).
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  // Commits the transaction this guard began (raising as CommitTrans does); joined to the
  // caller's transaction, it leaves the commit to the caller.
  void Commit();
  // True when this guard began the transaction (false when it joined the caller's).
  bool Began() const { return began_; }

 private:
  Connection& conn_;
  bool began_ = false;  // ours to commit or undo; false once committed or when joined
};

// One column of a record set. Its default value is Value, so a Variant holding a Field converts
// like the field's value (rs("name") used as a value). A Field reads the record set's current
// row at the time of the read.
class Field : public vb::Object {
 public:
  std::string TypeName() const override { return "Field"; }
  bool HasDefaultValue() const override { return true; }
  vb::Variant DefaultValue() const override { return Value(); }

  // The column name as the query returned it.
  const std::string& Name() const;
  // The value in the current row (or the pending value during AddNew/edit); raises
  // err::kNoCurrentRecord at BOF or EOF.
  vb::Variant Value() const;
  // Assigns a new value to the current row (updatable record sets); written by Update.
  void SetValue(const vb::Variant& v);
  // Position of the column, from 0.
  int32_t Index() const { return index_; }

  // Made by Recordset::Fields.
  Field(std::shared_ptr<detail::CursorState> state, int32_t index);

 private:
  std::shared_ptr<detail::CursorState> state_;
  int32_t index_;
};

using FieldRef = std::shared_ptr<Field>;

// A set of rows from a query, with a current position. Keyset and static record sets know their
// exact RecordCount and can be paged (PageSize, AbsolutePage) and moved both ways.
// A read-only keyset set reads the rows it shows in windows (the statement with LIMIT/OFFSET) and
// counts (one COUNT(*)) only when RecordCount, PageCount or MoveLast asks, so opening a large
// table and reading one page costs about the page, not the table; a row changed by another
// statement shows its new values once its window is read again. Static sets and updatable sets
// read all their rows at open (a snapshot). Record sets opened with an optimistic lock on a
// single-table select can add and change rows (AddNew, field assignment, Update).
// Make them with std::make_shared (Fields keep the set's state alive).
class ColumnIndexes;

class Recordset : public vb::Object {
 public:
  Recordset();
  ~Recordset() override;
  Recordset(const Recordset&) = delete;
  Recordset& operator=(const Recordset&) = delete;

  std::string TypeName() const override { return "Recordset"; }
  // rs("name") as a value: a record set has no default value of its own; use Fields/Get.

  // Opens `source` (a select statement, or a bare table name) on `conn`, with `?` placeholders
  // bound to `params`. Cursor: adOpenForwardOnly, adOpenKeyset, adOpenStatic (dynamic opens as
  // keyset). Lock: adLockReadOnly, or adLockOptimistic for an updatable set.
  void Open(std::string_view source, const ConnectionRef& conn, int32_t cursor_type = adOpenForwardOnly,
            int32_t lock_type = adLockReadOnly, const Params& params = {});
  // As above, the connection given as a page value: a Connection object or a connection string.
  void Open(const vb::Variant& source, const vb::Variant& active_connection,
            const vb::Variant& cursor_type = vb::Variant(), const vb::Variant& lock_type = vb::Variant(),
            const Params& params = {});
  // Closes the set; a pending AddNew or edit is dropped. Closing a closed set is a no-op.
  void Close();
  // adStateOpen or adStateClosed.
  int32_t State() const;

  // BOF: true before the first row (also when there are no rows). Spelled Bof/Eof because
  // <cstdio> defines EOF as a macro.
  bool Bof() const;
  // EOF: true after the last row (also when there are no rows).
  bool Eof() const;

  void MoveFirst();
  void MoveNext();      // raises err::kNoCurrentRecord when already at EOF
  void MovePrevious();  // raises err::kNoCurrentRecord when already at BOF
  void MoveLast();
  // Moves `n` rows from the current one (negative: backwards); past either end stops at BOF/EOF.
  void Move(int64_t n);
  // As above, n converted like CLng (fractions half to even).
  void Move(const vb::Variant& n);

  // Number of rows; exact for keyset and static sets, -1 for forward-only ones.
  int32_t RecordCount() const;
  // Rows per page for PageCount and AbsolutePage; default 10.
  int32_t PageSize() const;
  // Sets PageSize; raises err::kBadArgument below 1.
  void SetPageSize(int32_t rows);
  void SetPageSize(const vb::Variant& rows);
  // Pages of PageSize rows, the last one partial; 0 for an empty set.
  int32_t PageCount() const;
  // Page of the current row, from 1; adPosBOF/adPosEOF when there is none.
  int32_t AbsolutePage() const;
  // Moves to the first row of `page`; a page past the last one goes to EOF; below 1 raises
  // err::kBadArgument.
  void SetAbsolutePage(int32_t page);
  void SetAbsolutePage(const vb::Variant& page);
  // Position of the current row, from 1; adPosBOF/adPosEOF when there is none.
  int32_t AbsolutePosition() const;

  // Number of columns.
  int32_t FieldCount() const;
  // The field of column `name` (case-insensitive; with two columns of one name the first wins);
  // raises err::kItemNotFound for an unknown name.
  FieldRef Fields(std::string_view name) const;
  // The field of column `index`, from 0; raises err::kItemNotFound out of range.
  FieldRef Fields(int32_t index) const;
  // The field named or numbered by a page value (text: name; number: index).
  FieldRef Fields(const vb::Variant& key) const;
  FieldRef Fields(const char* name) const { return Fields(std::string_view(name)); }
  FieldRef Fields(const std::string& name) const { return Fields(std::string_view(name)); }
  // Fields(name)->Index() without making the Field: the same errors.
  int32_t ColumnIndex(std::string_view name) const;
  // The current row's value of column `name`/`index` (Field::Value without making a Field).
  vb::Variant Get(std::string_view name) const;
  vb::Variant Get(int32_t index) const;
  vb::Variant Get(const vb::Variant& key) const;
  vb::Variant Get(const char* name) const { return Get(std::string_view(name)); }
  vb::Variant Get(const std::string& name) const { return Get(std::string_view(name)); }
  // rs("name") as C++: the current row's value of a column.
  vb::Variant operator()(std::string_view name) const { return Get(name); }
  // Assigns a value to column `name` of the current row or of the row being added; raises
  // err::kNotUpdatable on a read-only set and err::kNoCurrentRecord without a current row.
  void Set(std::string_view name, const vb::Variant& value);
  void Set(int32_t index, const vb::Variant& value);
  void Set(const char* name, const vb::Variant& value) { Set(std::string_view(name), value); }
  void Set(const std::string& name, const vb::Variant& value) { Set(std::string_view(name), value); }

  // Starts a new row; its fields read Null (or what has been assigned) until Update.
  void AddNew();
  // Writes the row being added (INSERT: defaults and identity apply, the new key and defaults are
  // readable afterwards) or the assigned fields of the current row (UPDATE on the key, checked
  // against the values read: err::kRowChanged when the row changed meanwhile). A value the column
  // cannot take raises err::kBadValue. With nothing pending, does nothing.
  void Update();
  // Drops the pending AddNew or field assignments.
  void CancelUpdate();
  // True while an AddNew or field assignment waits for Update.
  bool EditPending() const;

  // The connection the set was opened on (nullptr when closed).
  ConnectionRef ActiveConnection() const;

  // Made by Connection::Execute: a forward-only, read-only set over an executed statement.
  void AttachForwardOnly(const ConnectionRef& conn, std::shared_ptr<detail::CursorState> state);

 private:
  friend class Connection;
  friend class ColumnIndexes;
  detail::CursorState& open_state() const;  // raises err::kObjectClosed when closed
  // The state of the last open, shared (as the Fields hold it).
  std::shared_ptr<detail::CursorState> shared_state() const;
  // Takes `state`, made in one block with this set (Execute's sets), as the state of its open.
  void AttachInBlock(detail::CursorState* state);

  // The state of the last open (null before the first): `owned_`, or one made in one block with
  // this set, which the set's own owners then keep alive.
  detail::CursorState* state_ = nullptr;
  std::shared_ptr<detail::CursorState> owned_;
};

using RecordsetRef = std::shared_ptr<Recordset>;

// A fixed list of names a page reads from the sets of one statement on every request (a row of
// settings read name by name): the column of each, as Recordset::Get(name) finds it, kept for the
// description of the set it was asked for last and found again only for one whose names or
// hidden columns differ (each connection describes a statement on its own: a set of another
// connection with the same names keeps them; the descriptions held, so that no other takes the
// place of one while kept). Read a row's values by these
// indexes with Recordset::Get(int32_t): a name the set lacks has -1, which Get refuses as it
// refuses the name. Not shared between threads: keep one per thread.
class ColumnIndexes {
 public:
  explicit ColumnIndexes(std::span<const std::string_view> names);
  ~ColumnIndexes();
  ColumnIndexes(const ColumnIndexes&) = delete;
  ColumnIndexes& operator=(const ColumnIndexes&) = delete;

  // The column of each name in `rs` (open; raises err::kObjectClosed when closed), in the order
  // of the names. Valid until the next call.
  std::span<const int32_t> Of(const Recordset& rs);

 private:
  struct Kept;
  std::span<const std::string_view> names_;
  std::unique_ptr<Kept> kept_;
};

// Registers "ADODB.Connection" and "ADODB.Recordset" with the component registry.
void RegisterComponents();

// "SQLite" or "PostgreSQL": the engine a connection string names, without connecting. Raises
// err::kProvider for a string Open would refuse.
std::string EngineOf(std::string_view connstr);
// `connstr` with the database file of a SQLite string that names it by a relative path taken as
// relative to `folder` (made absolute); every other string (absolute path, PostgreSQL, a string
// Open would refuse) comes back as it is.
std::string WithDataSourceUnder(std::string_view connstr, std::string_view folder);

// ---- Connection pool ------------------------------------------------------------------------
// Open takes an idle connection of the same connection string from a per-process pool and Close
// (or releasing the last reference) gives it back reset: no open transaction, no open record
// set. A string has at most `max_per_string` connections open at once (Open waits for one to come
// back, up to the command timeout); connections idle for `idle_seconds` are closed.
struct PoolLimits {
  int32_t max_per_string = 16;
  int32_t idle_seconds = 60;
};
void SetPoolLimits(const PoolLimits& limits);
PoolLimits GetPoolLimits();
// Closes the idle connections of `connstr` (of every string when empty); connections in use are
// closed when given back. For a database about to be dropped or deleted.
void ClosePooledConnections(std::string_view connstr = {});
// Connections of `connstr` open now, idle and in use (tests and figures).
int32_t OpenConnectionCount(std::string_view connstr);
// Idle connections of `connstr` now.
int32_t IdleConnectionCount(std::string_view connstr);
// The statements the idle connections of `connstr` have run since each was opened (tests that
// count what a request sent, once its connections are back).
uint64_t IdleStatementsRun(std::string_view connstr);

// One request of the calling thread (the host's answer to one HTTP request), from construction
// to destruction: connections opened on this thread meanwhile serve that request. A PostgreSQL
// connection given back and opened again within it keeps the snapshot its repeated reads were
// answered under (as it would had it stayed open), so that the request's second Open costs no
// new snapshot; a SQLite connection given back with its shared read open (ShareReadSnapshot) is
// the request's next Open of the same string, the read still open, and that read ends when the
// request does if nothing opens again. The next request, and every Open outside a scope, takes
// its own, and so sees every commit made before it began. Scopes do not nest: an inner one is a
// request of its own until it ends.
class RequestScope {
 public:
  RequestScope();
  ~RequestScope();
  RequestScope(const RequestScope&) = delete;
  RequestScope& operator=(const RequestScope&) = delete;

 private:
  uint64_t outer_;  // the request this one interrupted, 0 for none
};

}  // namespace qv::ado
