// The PostgreSQL driver: one libpq connection per Connection, statements prepared once per
// connection and run with text parameters whose types the server infers. Timestamps are read in
// ISO form (DateStyle ISO); identifiers are the schema's unquoted lower-case names. A text
// parameter holding a NUL character is refused (the library would send it cut at the NUL).
// A repeated count, or a repeated read (of one row or of a few, as a list's window), is answered
// from memory while the server's snapshot shows no transaction ended since it was run (see
// TakeSnapshot).
// What must stay true: an error description never carries a bound value or the password (data
// errors get fixed texts; the connection error is scrubbed of the password).
#include <libpq-fe.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <unordered_map>

#include "platform/ado/ado.h"
#include "platform/ado/count_cache.h"
#include "platform/ado/dialect.h"
#include "platform/ado/driver.h"
#include "platform/ado/pool.h"
#include "platform/ado/server_reading.h"
#include "platform/regexp/utf8.h"

namespace qv::ado::detail {

namespace {

// Type OIDs of the built-in types the pages meet.
enum : Oid {
  kBool = 16,
  kInt8 = 20,
  kInt2 = 21,
  kInt4 = 23,
  kText = 25,
  kOid = 26,
  kFloat4 = 700,
  kFloat8 = 701,
  kBpchar = 1042,
  kVarchar = 1043,
  kDate = 1082,
  kTime = 1083,
  kTimestamp = 1114,
  kTimestamptz = 1184,
  kNumeric = 1700,
};

ColumnType TypeOf(Oid oid, int typmod) {
  ColumnType t;
  switch (oid) {
    case kInt2:
      t.kind = ColKind::Integer;
      t.min_int = INT16_MIN;
      t.max_int = INT16_MAX;
      break;
    case kInt4:
      t.kind = ColKind::Integer;
      t.min_int = INT32_MIN;
      t.max_int = INT32_MAX;
      break;
    case kInt8:
    case kOid: t.kind = ColKind::Integer; break;
    case kFloat4:
    case kFloat8:
    case kNumeric: t.kind = ColKind::Real; break;
    case kBool: t.kind = ColKind::Bool; break;
    case kDate:
    case kTimestamp:
    case kTimestamptz: t.kind = ColKind::DateTime; break;
    case kText: t.kind = ColKind::Text; break;
    case kVarchar:
    case kBpchar:
      t.kind = ColKind::Text;
      t.max_chars = typmod > 4 ? typmod - 4 : -1;
      break;
    default: break;
  }
  return t;
}

// True when a parameter of type `type` surely takes `cell` as its value; false also where the
// answer would take the server's own input rules.
bool Accepts(Oid type, const Cell& cell) {
  if (cell.kind == Cell::Null) return true;
  const std::string& s = cell.s;
  switch (type) {
    case kText:
    case kVarchar:
    case kBpchar: return rx::ValidUtf8(s);
    case kInt2:
    case kInt4:
    case kInt8: {
      int64_t v = 0;
      const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
      if (ec != std::errc() || end != s.data() + s.size() || s.empty()) return false;
      if (type == kInt2) return v >= INT16_MIN && v <= INT16_MAX;
      if (type == kInt4) return v >= INT32_MIN && v <= INT32_MAX;
      return true;
    }
    case kFloat8:
    case kNumeric: {
      double v = 0;
      const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
      return ec == std::errc() && end == s.data() + s.size() && !s.empty() && std::isfinite(v);
    }
    case kBool: return s == "0" || s == "1" || s == "t" || s == "f" || s == "true" || s == "false";
    case kTimestamp:
    case kTimestamptz: {
      const std::optional<vb::DateValue> d = ParseIsoDate(s);
      return d && IsoDateText(*d) == s;
    }
    default: return false;
  }
}

std::string Trimmed(const char* msg) {
  std::string s = msg ? msg : "";
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

[[noreturn]] void RaiseResult(const PGresult* res, PGconn* conn) {
  const char* state = res ? PQresultErrorField(res, PG_DIAG_SQLSTATE) : nullptr;
  const std::string code = state ? state : "";
  std::string primary = Trimmed(res ? PQresultErrorField(res, PG_DIAG_MESSAGE_PRIMARY) : nullptr);
  if (primary.empty()) primary = Trimmed(PQerrorMessage(conn));
  const char* colname = res ? PQresultErrorField(res, PG_DIAG_COLUMN_NAME) : nullptr;
  const std::string col = colname ? std::string(" (column '") + colname + "')" : "";
  if (code.rfind("22", 0) == 0) {
    // Data exceptions quote the offending value in their message: describe them in fixed words.
    std::string what;
    if (code == "22001")
      what = primary;  // "value too long for type character varying(50)"
    else if (code == "22003")
      what = "numeric value out of range";
    else if (code == "22P02")
      what = "invalid input syntax for the column's type";
    else if (code == "22007" || code == "22008")
      what = "invalid date or time";
    else if (code == "22021")
      what = "invalid character encoding";
    else if (code == "22012")
      what = "division by zero";
    else
      what = "invalid value (SQLSTATE " + code + ")";
    throw vb::ScriptError(err::kBadValue, what + col);
  }
  if (code.rfind("23", 0) == 0) throw vb::ScriptError(err::kBadValue, primary);
  if (code == "57014") throw vb::ScriptError(err::kProvider, "Query timeout expired.");
  if (code.rfind("08", 0) == 0 || code.rfind("57", 0) == 0 || PQstatus(conn) != CONNECTION_OK)
    throw vb::ScriptError(err::kProvider, primary.empty() ? "The connection to the database was lost." : primary);
  throw vb::ScriptError(err::kStatementFailed, primary);
}

// Statements that may write, run or running through any connection of this process: each moves
// it before it is sent and again once it is done, so that a count that finds it where it was
// when its connection's snapshot was taken knows that no write of this process ended since.
std::atomic<uint64_t> g_process_writes{0};

// Marks a statement that may write, on the connection's count and the process's.
class WriteMark {
 public:
  explicit WriteMark(uint64_t* writes) : writes_(writes) {
    if (!writes_) return;
    ++*writes_;
    g_process_writes.fetch_add(1, std::memory_order_acq_rel);
  }
  ~WriteMark() {
    if (writes_) g_process_writes.fetch_add(1, std::memory_order_acq_rel);
  }
  WriteMark(const WriteMark&) = delete;
  WriteMark& operator=(const WriteMark&) = delete;

 private:
  uint64_t* writes_;
};

// The snapshot a connection of this thread last took within a request (RequestScope), for the
// request's next connection to the same server, which then needs no snapshot of its own: a
// snapshot is the cluster's, so any connection to it may answer under it. The next request
// takes its own, and so sees every commit made before it began.
struct RequestSnapshot {
  uint64_t request = 0;
  std::string server;  // the server's host and port (PgDriver::server_)
  std::string snapshot;
  uint64_t epoch = 0;
  std::chrono::steady_clock::time_point at;
};
thread_local RequestSnapshot t_request_snapshot;

}  // namespace

std::string PgServerOf(PGconn* conn) {
  const char* host = PQhost(conn);
  const char* port = PQport(conn);
  return std::string(host ? host : "") + ":" + (port ? port : "");
}

const char* PgSnapshotFunction(PGconn* conn) {
  return PQserverVersion(conn) >= 130000 ? "pg_current_snapshot()::text" : "txid_current_snapshot()::text";
}

uint64_t ProcessWrites() { return g_process_writes.load(std::memory_order_acquire); }

namespace {

class PgDriver final : public Driver {
  // What a statement's text allows: whether its answer may be kept under a snapshot (as a count,
  // or as a read) and whether it may write.
  struct Traits {
    bool count = false;
    bool read = false;
    bool may_write = false;
  };
  // A statement prepared on this connection, with what was read from its text when it was
  // prepared, the columns its last result or description named (shared by the results read
  // through it) and its parameter types once a description was asked for.
  // The answer this connection's store last gave for a statement, with the values and the stamp
  // it was asked under: the same values again under the same stamp find it without a key being
  // made and looked up. Held weakly: the store alone decides how long an answer lives.
  struct LastAnswer {
    std::vector<Cell> cells;
    CountStamp stamp;
    std::weak_ptr<const Result> result;
  };
  struct Statement {
    std::string name;
    Traits traits;
    Columns columns;
    bool described = false;
    std::vector<Oid> param_types;
    LastAnswer last;
  };

 public:
  PgDriver(PGconn* conn, int32_t timeout)
      : conn_(conn),
        timeout_(timeout),
        server_(PgServerOf(conn)),
        snapshot_sql_(std::string("SELECT ") + PgSnapshotFunction(conn)) {}
  ~PgDriver() override { PQfinish(conn_); }

  Engine engine() const override { return Engine::PostgreSQL; }

  bool ResetForReuse() override {
    tables_.clear();
    attnames_.clear();
    snapshot_.clear();  // the next user's first count takes its own
    if (PQstatus(conn_) != CONNECTION_OK) return false;
    const PGTransactionStatusType ts = PQtransactionStatus(conn_);
    if (ts == PQTRANS_IDLE) return true;
    if (ts != PQTRANS_INTRANS && ts != PQTRANS_INERROR) return false;
    Rollback();  // also sets again a time-out the transaction had changed
    return PQstatus(conn_) == CONNECTION_OK && PQtransactionStatus(conn_) == PQTRANS_IDLE;
  }

  void SetTimeout(int32_t seconds) override {
    if (seconds == timeout_) return;
    timeout_ = seconds;
    const std::string set =
        "SET statement_timeout = " + std::to_string(seconds <= 0 ? 0 : int64_t{seconds} * 1000);
    ++statements_run_;
    PGresult* res = PQexec(conn_, set.c_str());
    const bool ok = PQresultStatus(res) == PGRES_COMMAND_OK;
    if (!ok) {
      struct Guard {
        PGresult* r;
        ~Guard() { PQclear(r); }
      } g{res};
      RaiseResult(res, conn_);
    }
    PQclear(res);
  }

  Result RunCells(const std::string& sql, const std::vector<Cell>& cells) override {
    return RunSharing(sql, cells, false);
  }
  Result RunKept(const std::string& sql, const std::vector<Cell>& cells) override {
    return RunSharing(sql, cells, true);
  }

  // With `share`, an answer this connection kept comes shared (RunKept).
  Result RunSharing(const std::string& sql, const std::vector<Cell>& cells, bool share) {
    Statement& st = Prepared(sql, static_cast<int>(cells.size()));
    const bool count = st.traits.count;
    if ((!count && !st.traits.read) || PQtransactionStatus(conn_) != PQTRANS_IDLE) return Execute(st, sql, cells);
    const uint64_t epoch = g_process_writes.load(std::memory_order_acquire);
    const auto now = std::chrono::steady_clock::now();
    // The statement found above, unless taking a snapshot may have let it go (prepared anew).
    Statement* found = &st;
    if (snapshot_.empty() && !RequestsSnapshot(epoch, now)) {
      if (!snapshot_statement_) found = nullptr;  // preparing the snapshot's statement may let it go
      TakeSnapshot(epoch, now);
    } else if (epoch != snapshot_epoch_ || now - snapshot_at_ > kSnapshotAge) {
      if (count) return CountWithSnapshot(sql, cells, epoch, now);
      // Another read: run as it is; the page's next count takes the new snapshot with it.
      snapshot_.clear();
      return Execute(st, sql, cells);
    }
    if (snapshot_.empty()) return found ? Execute(*found, sql, cells) : Execute(sql, cells);
    return AnswerUnderSnapshot(found, sql, cells, share);
  }

  // What RunSharing answers from memory now with nothing to run: a count or another read of a
  // statement prepared here, the connection idle, under a snapshot that still serves (this
  // connection's, else the one an earlier connection of the request took, as RequestsSnapshot
  // takes it up), with this connection's own answer for the same values and no write through
  // here since. The request's snapshot becomes this connection's only with an answer, as
  // RunSharing takes it up before it answers; else nothing changes and RunSharing goes on as it
  // would have.
  std::shared_ptr<const Result> KeptAnswer(const std::string& sql, const std::vector<Cell>& cells) override {
    const auto it = prepared_.find(sql);
    if (it == prepared_.end()) return nullptr;
    Statement& st = it->second;
    if ((!st.traits.count && !st.traits.read) || PQtransactionStatus(conn_) != PQTRANS_IDLE) return nullptr;
    const uint64_t epoch = g_process_writes.load(std::memory_order_acquire);
    const auto now = std::chrono::steady_clock::now();
    if (!snapshot_.empty()) {
      if (epoch != snapshot_epoch_ || now - snapshot_at_ > kSnapshotAge) return nullptr;
      return OwnAnswer(&st, sql, cells, snapshot_);
    }
    if (!RequestSnapshotServes(epoch, now)) return nullptr;
    const RequestSnapshot& kept = t_request_snapshot;
    std::shared_ptr<const Result> answer = OwnAnswer(&st, sql, cells, kept.snapshot);
    if (answer) RequestsSnapshot(epoch, now);
    return answer;
  }
  bool KeepsAnswers() const override { return true; }

  // A statement prepared and described on this connection whose parameters surely take the values.
  bool DescribedFromMemory(const std::string& sql, const std::vector<Cell>& cells) const override {
    if (PQtransactionStatus(conn_) == PQTRANS_INERROR) return false;
    const auto it = prepared_.find(sql);
    if (it == prepared_.end() || !it->second.described) return false;
    const Statement& st = it->second;
    if (st.param_types.size() != cells.size()) return false;
    for (size_t k = 0; k < cells.size(); ++k)
      if (!Accepts(st.param_types[k], cells[k])) return false;
    return true;
  }

  // The answer this connection kept for `sql` with `cells` under `snapshot` and its writes now,
  // else null, with key_ then made for it; `found`, the statement prepared for `sql` where it is
  // known, remembers the answer for the next look.
  std::shared_ptr<const Result> OwnAnswer(Statement* found, const std::string& sql, const std::vector<Cell>& cells,
                                          const std::string& snapshot) {
    if (found && found->last.stamp.writes == writes_ && found->last.stamp.state == snapshot &&
        SameCells(found->last.cells, cells)) {
      if (std::shared_ptr<const Result> kept = found->last.result.lock()) return kept;
    }
    const CountStamp stamp{snapshot, writes_};
    CountCache::KeyInto(key_, sql, cells);
    std::shared_ptr<const Result> kept = counts_.KnownShared(key_, stamp);
    if (kept && found) {
      found->last.cells = cells;
      found->last.stamp = stamp;
      found->last.result = kept;
    }
    return kept;
  }

  // An answer under the connection's snapshot: this connection's, else the one kept for every
  // connection of the database (the snapshot is the cluster's: under the same one all of them
  // count alike), else run, and kept in both when nothing was written through here meanwhile.
  // Any number of rows is kept (a list's window as a template's row): the stores bound what one
  // answer may take (CountCache), and a larger one runs each time.
  Result AnswerUnderSnapshot(Statement* found, const std::string& sql, const std::vector<Cell>& cells,
                             bool share) {
    const auto answer = [share](std::shared_ptr<const Result> kept) {
      if (!share) return *kept;
      Result r;
      r.kept = std::move(kept);
      return r;
    };
    if (std::shared_ptr<const Result> kept = OwnAnswer(found, sql, cells, snapshot_))
      return answer(std::move(kept));
    const CountStamp stamp{snapshot_, writes_};
    const CountKey& key = key_;
    SharedCounts* shared = shared_counts();
    if (auto known = shared ? shared->Find(key, snapshot_) : std::nullopt) {
      counts_.Keep(key, stamp, *known);
      return std::move(*known);
    }
    Result r = found ? Execute(*found, sql, cells) : Execute(sql, cells);
    if (writes_ == stamp.writes) {
      counts_.Keep(key, stamp, r);
      if (shared) shared->Keep(key, snapshot_, r);
    }
    return r;
  }

  // Runs one statement, prepared once per connection; `own` for the driver's reads of the catalog
  // and of snapshots, which change nothing.
  Result Execute(const std::string& sql, const std::vector<Cell>& cells, bool own = false) {
    return Execute(Prepared(sql, static_cast<int>(cells.size())), sql, cells, own);
  }

  // As above with `sql` prepared as `prepared`.
  Result Execute(Statement& prepared, const std::string& sql, const std::vector<Cell>& cells, bool own = false) {
    const WriteMark mark(!own && prepared.traits.may_write ? &writes_ : nullptr);
    // The values' texts, in place for the few values that statements mostly have.
    constexpr size_t kInPlace = 8;
    const char* in_place[kInPlace];
    std::vector<const char*> more(cells.size() > kInPlace ? cells.size() : 0);
    const char** values = cells.size() > kInPlace ? more.data() : in_place;
    for (size_t k = 0; k < cells.size(); ++k) {
      const Cell& c = cells[k];
      if ((c.kind == Cell::Text || c.kind == Cell::Blob) && c.s.find('\0') != std::string::npos) RefuseNul();
      values[k] = c.kind == Cell::Null ? nullptr : c.s.c_str();
    }
    Statement* st = &prepared;
    for (int attempt = 0;; ++attempt) {
      if (!st) st = &Prepared(sql, static_cast<int>(cells.size()));
      ++statements_run_;
      PGresult* res =
          PQexecPrepared(conn_, st->name.c_str(), static_cast<int>(cells.size()), values, nullptr, nullptr, 0);
      struct Guard {
        PGresult* r;
        ~Guard() { PQclear(r); }
      } guard{res};
      const ExecStatusType status = PQresultStatus(res);
      if (status == PGRES_TUPLES_OK) return Collect(res, *st);
      if (status == PGRES_COMMAND_OK) {
        Result r;
        const char* n = PQcmdTuples(res);
        r.affected = n && *n ? std::atoll(n) : 0;
        return r;
      }
      const char* state = PQresultErrorField(res, PG_DIAG_SQLSTATE);
      if (attempt == 0 && state && std::strcmp(state, "0A000") == 0) {
        // "cached plan must not change result type": the table changed since it was prepared.
        // Prepared again, the statement describes its new columns with its next result.
        Forget(sql);
        st = nullptr;
        continue;
      }
      RaiseResult(res, conn_);
    }
  }

  // A value holding a NUL character: libpq sends text up to its first NUL, so "admin\0x" would
  // arrive as "admin". It is refused as the server refuses a NUL in text, and the server fails a
  // transaction it was to be part of, as it does for any failed statement, so that it cannot
  // commit.
  [[noreturn]] void RefuseNul() {
    if (PQtransactionStatus(conn_) == PQTRANS_INTRANS) {
      ++statements_run_;
      PQclear(PQexec(conn_, "SELECT convert_from(decode('00', 'hex'), 'UTF8')"));
    }
    throw vb::ScriptError(err::kBadValue, "A text value holds a NUL character, which the database cannot store.");
  }

  // The columns from the statement's description, asked for once per prepared statement, so
  // that a repeated open costs no round trip. When the server could still refuse the values
  // (a text that is no number for a number parameter, say) or the transaction has failed, the
  // statement runs without rows instead, so that such errors surface here as before.
  Result DescribeQuery(const std::string& sql, const std::vector<Cell>& cells) override {
    if (PQtransactionStatus(conn_) == PQTRANS_INERROR) return RunCells(sql, cells);
    Statement& st = Prepared(sql, static_cast<int>(cells.size()));
    if (!st.described) {
      PGresult* res = PQdescribePrepared(conn_, st.name.c_str());
      struct Guard {
        PGresult* r;
        ~Guard() { PQclear(r); }
      } guard{res};
      if (PQresultStatus(res) != PGRES_COMMAND_OK) RaiseResult(res, conn_);
      st.columns = ColumnsFor(res);
      st.param_types.resize(static_cast<size_t>(PQnparams(res)));
      for (size_t k = 0; k < st.param_types.size(); ++k) st.param_types[k] = PQparamtype(res, static_cast<int>(k));
      st.described = true;
    }
    if (st.param_types.size() != cells.size()) return RunCells(sql, cells);
    for (size_t k = 0; k < cells.size(); ++k)
      if (!Accepts(st.param_types[k], cells[k])) return RunCells(sql, cells);
    Result r;
    r.has_rows = !st.columns.empty();
    r.columns = st.columns;
    return r;
  }

  uint64_t statements_run() const override { return statements_run_; }

  void Begin() override {
    Command("BEGIN");
    timeout_at_begin_ = timeout_;
  }

  void Commit() override {
    // A transaction in which a statement failed cannot commit: COMMIT would quietly roll it
    // back and report success, so it is rolled back here and reported as the failure it is.
    if (PQtransactionStatus(conn_) == PQTRANS_INERROR) {
      Rollback();
      throw vb::ScriptError(err::kStatementFailed, std::string(kFailedTransaction));
    }
    try {
      const WriteMark mark(&writes_);
      Command("COMMIT");
    } catch (...) {
      Rollback();
      throw;
    }
  }

  void Rollback() override {
    const PGTransactionStatusType status = PQtransactionStatus(conn_);
    if (status != PQTRANS_INTRANS && status != PQTRANS_INERROR) return;
    Command("ROLLBACK");
    // A statement time-out set inside the transaction was undone with it: set it again.
    if (timeout_ != timeout_at_begin_) {
      const int32_t wanted = timeout_;
      timeout_ = timeout_at_begin_;
      SetTimeout(wanted);
    }
  }

  void RunScript(const std::string& script) override {
    ++statements_run_;
    const WriteMark mark(&writes_);
    PGresult* res = PQexec(conn_, script.c_str());
    struct Guard {
      PGresult* r;
      ~Guard() { PQclear(r); }
    } guard{res};
    const ExecStatusType status = PQresultStatus(res);
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK || status == PGRES_EMPTY_QUERY) return;
    RaiseResult(res, conn_);
  }

  const TableInfo& DescribeTable(const std::string& table, const std::string& schema) override {
    const std::string key = (schema.empty() ? "" : Quote(Lower(schema)) + ".") + Quote(Lower(table));
    auto it = tables_.find(key);
    if (it != tables_.end()) return it->second;
    Cell name;
    name.kind = Cell::Text;
    name.s = key;
    Result r = Execute(
        "SELECT a.attname, a.atttypid, a.atttypmod, a.attnotnull, (a.atthasdef OR a.attidentity <> '') AS hasdef, "
        "COALESCE((SELECT k.n FROM pg_index i, unnest(i.indkey::int2[]) WITH ORDINALITY AS k(att, n) "
        "WHERE i.indrelid = a.attrelid AND i.indisprimary AND k.att = a.attnum), 0) AS pkpos "
        "FROM pg_attribute a WHERE a.attrelid = to_regclass($1) AND a.attnum > 0 AND NOT a.attisdropped "
        "ORDER BY a.attnum",
        {name}, true);
    if (r.rows.empty()) throw vb::ScriptError(err::kStatementFailed, "relation " + key + " does not exist");
    TableInfo info;
    info.quoted = key;
    std::vector<std::pair<int64_t, std::string>> pk;
    for (const Row& row : r.rows) {
      TableColumn col;
      col.name = row[0].s;
      col.type = TypeOf(static_cast<Oid>(row[1].i), static_cast<int>(row[2].i));
      col.not_null = row[3].i != 0;
      col.has_default = row[4].i != 0;
      if (row[5].i > 0) pk.emplace_back(row[5].i, col.name);
      info.columns.push_back(std::move(col));
    }
    std::sort(pk.begin(), pk.end());
    for (auto& [pos, n] : pk) info.key.push_back(n);
    return tables_.emplace(key, std::move(info)).first->second;
  }

  void ResolveOrigins(std::vector<ColumnInfo>& columns) override {
    for (ColumnInfo& c : columns) {
      if (c.table_oid == 0 || c.attnum <= 0 || !c.origin.empty()) continue;
      auto& names = attnames_[c.table_oid];
      if (names.empty()) {
        Cell oid;
        oid.kind = Cell::Int;
        oid.s = std::to_string(c.table_oid);
        Result r = Execute("SELECT attnum, attname FROM pg_attribute WHERE attrelid = $1::oid AND attnum > 0",
                           {oid}, true);
        for (const Row& row : r.rows) names[static_cast<int32_t>(row[0].i)] = row[1].s;
      }
      auto it = names.find(c.attnum);
      if (it != names.end()) c.origin = it->second;
    }
  }

 private:
  // The result columns a result (rows or a description) names.
  static std::vector<ColumnInfo> ColumnsOf(const PGresult* res) {
    const int ncol = PQnfields(res);
    std::vector<ColumnInfo> columns(ncol);
    for (int c = 0; c < ncol; ++c) {
      ColumnInfo& ci = columns[c];
      ci.name = PQfname(res, c);
      ci.type = TypeOf(PQftype(res, c), PQfmod(res, c));
      const Oid table = PQftable(res, c);
      ci.table_oid = table == InvalidOid ? 0 : table;
      ci.attnum = PQftablecol(res, c);
    }
    return columns;
  }

  // Whether `columns` are the columns `res` names. The server plans a prepared statement anew
  // when a table it reads changes, and may then name other columns (a renamed one) without
  // refusing the statement: every result is checked against the description kept.
  static bool Names(const Columns& columns, const PGresult* res) {
    const int ncol = PQnfields(res);
    if (columns.size() != static_cast<size_t>(ncol)) return false;
    for (int c = 0; c < ncol; ++c) {
      const ColumnInfo& ci = columns[static_cast<size_t>(c)];
      const ColumnType t = TypeOf(PQftype(res, c), PQfmod(res, c));
      const Oid table = PQftable(res, c);
      if (ci.name != PQfname(res, c) || ci.type.kind != t.kind || ci.type.max_chars != t.max_chars ||
          ci.type.min_int != t.min_int || ci.type.max_int != t.max_int ||
          ci.table_oid != (table == InvalidOid ? 0 : table) || ci.attnum != PQftablecol(res, c))
        return false;
    }
    return true;
  }

  // The columns `res` names for a statement that has none kept yet: the ones last made on this
  // connection when they are the same, else new ones. A record set describes its statement with
  // the window's values bound and reads its first window with the row count written in the text,
  // two statements naming one set of columns: sharing them lets the rows' columns be known as the
  // description's at once, without comparing them name by name on every read.
  Columns ColumnsFor(const PGresult* res) {
    if (!recent_columns_.identity() || !Names(recent_columns_, res)) recent_columns_ = Columns(ColumnsOf(res));
    return recent_columns_;
  }

  // The rows of `res`, a result of `st`, with the columns kept for `st` while they are the ones
  // the result names.
  Result Collect(const PGresult* res, Statement& st) {
    Result r;
    r.has_rows = true;
    const int ncol = PQnfields(res);
    const int nrow = PQntuples(res);
    if (!Names(st.columns, res)) st.columns = ColumnsFor(res);
    r.columns = st.columns;
    std::vector<Cell::Kind> kinds(ncol);
    for (int c = 0; c < ncol; ++c) {
      const ColumnInfo& ci = r.columns[c];
      switch (ci.type.kind) {
        case ColKind::Integer: kinds[c] = Cell::Int; break;
        case ColKind::Real: kinds[c] = Cell::Real; break;
        case ColKind::Bool: kinds[c] = Cell::Bool; break;
        default: kinds[c] = Cell::Text; break;
      }
    }
    r.rows.resize(nrow);
    for (int i = 0; i < nrow; ++i) {
      Row& row = r.rows[i];
      row.resize(ncol);
      for (int c = 0; c < ncol; ++c) {
        if (PQgetisnull(res, i, c)) continue;
        Cell& cell = row[c];
        cell.kind = kinds[c];
        cell.s.assign(PQgetvalue(res, i, c), static_cast<size_t>(PQgetlength(res, i, c)));
        if (cell.kind == Cell::Int) {
          // The server writes integers as plain digits; anything else is read as before.
          const char* end = cell.s.data() + cell.s.size();
          const auto [at, ec] = std::from_chars(cell.s.data(), end, cell.i);
          if (ec != std::errc() || at != end) cell.i = std::strtoll(cell.s.c_str(), nullptr, 10);
        } else if (cell.kind == Cell::Real)
          cell.d = std::strtod(cell.s.c_str(), nullptr);
        else if (cell.kind == Cell::Bool)
          cell.i = cell.s == "t";
      }
    }
    return r;
  }

  // Runs a command without parameters and result rows.
  void Command(const char* sql) {
    ++statements_run_;
    PGresult* res = PQexec(conn_, sql);
    struct Guard {
      PGresult* r;
      ~Guard() { PQclear(r); }
    } guard{res};
    if (PQresultStatus(res) != PGRES_COMMAND_OK) RaiseResult(res, conn_);
  }

  // The prepared statement for `sql`, preparing it on first use.
  Statement& Prepared(const std::string& sql, int nparams) {
    auto it = prepared_.find(sql);
    if (it != prepared_.end()) return it->second;
    if (prepared_.size() >= kMaxPrepared) {
      PQclear(PQexec(conn_, "DEALLOCATE ALL"));
      prepared_.clear();
      snapshot_statement_ = nullptr;
    }
    std::string name = "qv" + std::to_string(++counter_);
    PGresult* res = PQprepare(conn_, name.c_str(), sql.c_str(), nparams, nullptr);
    struct Guard {
      PGresult* r;
      ~Guard() { PQclear(r); }
    } guard{res};
    if (PQresultStatus(res) != PGRES_COMMAND_OK) RaiseResult(res, conn_);
    Statement st;
    st.name = std::move(name);
    const StatementTraits traits = TraitsOfStatement(sql);
    st.traits.count = traits.count;
    st.traits.read = traits.reusable && !traits.count;
    st.traits.may_write = traits.may_write;
    return prepared_.emplace(sql, std::move(st)).first->second;
  }

  void Forget(const std::string& sql) {
    auto it = prepared_.find(sql);
    if (it == prepared_.end()) return;
    PQclear(PQexec(conn_, ("DEALLOCATE " + it->second.name).c_str()));
    if (&it->second == snapshot_statement_) snapshot_statement_ = nullptr;
    prepared_.erase(it);
  }

  // Counts are stamped with a snapshot of the server: two equal snapshots (lowest running
  // transaction, next after the last ended one, and the list of those running) mean that no
  // transaction ended in between, so a count run at or after the first one sees what a count at
  // the second would see. One snapshot serves the counts of one user of the connection, or of
  // one request's users (RequestsSnapshot): it is taken at the first count after the pool handed
  // the connection out, so that a page's repeated counts cost one round trip in all, and again
  // once a statement that may write has run through any connection of this process since (which
  // it could not show) or once it is older than kSnapshotAge (for the commits of other
  // processes). (PgSnapshotFunction names the server's function for it.)

  // The snapshot's statement is prepared once per connection and its one value read straight
  // from the result: it runs once a request, and is the whole of what a warm page sends.
  void TakeSnapshot(uint64_t epoch, std::chrono::steady_clock::time_point now) {
    if (!snapshot_statement_) snapshot_statement_ = &Prepared(snapshot_sql_, 0);
    ++statements_run_;
    PGresult* res = PQexecPrepared(conn_, snapshot_statement_->name.c_str(), 0, nullptr, nullptr, nullptr, 0);
    struct Guard {
      PGresult* r;
      ~Guard() { PQclear(r); }
    } guard{res};
    const ExecStatusType status = PQresultStatus(res);
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) RaiseResult(res, conn_);
    if (status == PGRES_TUPLES_OK && PQntuples(res) == 1 && PQnfields(res) == 1 && !PQgetisnull(res, 0, 0))
      snapshot_.assign(PQgetvalue(res, 0, 0), static_cast<size_t>(PQgetlength(res, 0, 0)));
    else
      snapshot_.clear();
    SetSnapshot(epoch, now);
  }

  // Stamps the snapshot in snapshot_ as taken at `epoch` and `now`.
  void SetSnapshot(uint64_t epoch, std::chrono::steady_clock::time_point now) {
    snapshot_epoch_ = epoch;
    snapshot_at_ = now;
    // Kept only for a connection taken for the request the thread works for now, so never while
    // the thread ends (its thread-locals may be gone then). Assigned in place: the texts keep
    // their buffers from one request to the next.
    if (request() != 0 && request() == CurrentRequest() && !snapshot_.empty()) {
      RequestSnapshot& kept = t_request_snapshot;
      kept.request = request();
      kept.server = server_;
      kept.snapshot = snapshot_;
      kept.epoch = epoch;
      kept.at = now;
    }
  }

  // Takes the snapshot an earlier connection of the request took while it would still serve
  // that one (no write of this process since, not older than kSnapshotAge); false otherwise, and
  // the caller takes a new one. Only for a connection the pool handed out for the request the
  // thread works for now.
  bool RequestsSnapshot(uint64_t epoch, std::chrono::steady_clock::time_point now) {
    if (!RequestSnapshotServes(epoch, now)) return false;
    const RequestSnapshot& kept = t_request_snapshot;
    snapshot_ = kept.snapshot;
    snapshot_epoch_ = kept.epoch;
    snapshot_at_ = kept.at;
    return true;
  }

  // Whether RequestsSnapshot takes up the request's snapshot (and changes nothing).
  bool RequestSnapshotServes(uint64_t epoch, std::chrono::steady_clock::time_point now) const {
    if (request() == 0 || request() != CurrentRequest()) return false;
    const RequestSnapshot& kept = t_request_snapshot;
    return kept.request == request() && kept.server == server_ && kept.epoch == epoch &&
           now - kept.at <= kSnapshotAge;
  }

  // A count when the snapshot is out of date, which most likely has changed: the count and the
  // snapshot it runs under in one statement, which then serves as the connection's snapshot.
  Result CountWithSnapshot(const std::string& sql, const std::vector<Cell>& cells, uint64_t epoch,
                           std::chrono::steady_clock::time_point now) {
    snapshot_.clear();
    if (sql.find(';') != std::string::npos) return Execute(sql, cells);
    Result r = Execute(std::string("SELECT ") + PgSnapshotFunction(conn_) +
                           " AS qv_snapshot, qv_counted.* FROM (" + sql + ") AS qv_counted",
                       cells, true);
    if (r.columns.empty()) return r;
    r.columns = Columns(std::vector<ColumnInfo>(r.columns.begin() + 1, r.columns.end()));
    std::string snapshot;
    for (Row& row : r.rows) {
      if (!row.empty()) {
        snapshot = std::move(row.front().s);
        row.erase(row.begin());
      }
    }
    if (r.rows.size() != 1 || snapshot.empty()) return r;
    snapshot_ = std::move(snapshot);
    SetSnapshot(epoch, now);
    const CountKey key = CountCache::KeyOf(sql, cells);
    counts_.Keep(key, {snapshot_, writes_}, r);
    if (SharedCounts* shared = shared_counts()) shared->Keep(key, snapshot_, r);
    return r;
  }

  // How long one snapshot serves a connection's counts: a page takes a few milliseconds, so this
  // holds only for a page that runs long, whose counts then trail the commits of other processes
  // by at most this much (what this process writes shows at once).
  static constexpr std::chrono::milliseconds kSnapshotAge{100};
  static constexpr size_t kMaxPrepared = 256;
  PGconn* conn_;
  int32_t timeout_ = -1;
  std::string server_;                       // host and port, which name the cluster that snapshots belong to
  std::string snapshot_sql_;                 // the statement that reads the server's snapshot
  Statement* snapshot_statement_ = nullptr;  // snapshot_sql_ prepared, once it is
  int32_t timeout_at_begin_ = -1;
  uint64_t counter_ = 0;
  uint64_t statements_run_ = 0;
  std::unordered_map<std::string, Statement, TextHash> prepared_;
  std::map<std::string, TableInfo> tables_;
  std::map<uint32_t, std::map<int32_t, std::string>> attnames_;
  uint64_t writes_ = 0;          // statements run through this connection that may write
  std::string snapshot_;         // "" until this user's first count
  uint64_t snapshot_epoch_ = 0;  // g_process_writes when it was taken
  std::chrono::steady_clock::time_point snapshot_at_;
  CountCache counts_;
  Columns recent_columns_;  // the columns ColumnsFor last made
  CountKey key_;            // AnswerUnderSnapshot's, made anew for each run (its text keeps its buffer)
};

// Replaces every occurrence of `secret` in `text`.
std::string Scrub(std::string text, const std::string& secret) {
  if (secret.empty()) return text;
  for (size_t p = text.find(secret); p != std::string::npos; p = text.find(secret, p + 3))
    text.replace(p, secret.size(), "***");
  return text;
}

}  // namespace

std::unique_ptr<Driver> OpenPostgres(const std::vector<std::pair<std::string, std::string>>& keywords,
                                     int32_t timeout_seconds) {
  std::vector<const char*> keys, values;
  std::string password;
  bool has_connect_timeout = false;
  for (const auto& [k, v] : keywords) {
    keys.push_back(k.c_str());
    values.push_back(v.c_str());
    if (k == "password") password = v;
    if (k == "connect_timeout") has_connect_timeout = true;
  }
  const std::string options = "-c DateStyle=ISO,MDY -c statement_timeout=" +
                              std::to_string(timeout_seconds <= 0 ? 0 : int64_t{timeout_seconds} * 1000);
  const char* fixed_keys[] = {"client_encoding", "options", "application_name", "connect_timeout"};
  const char* fixed_values[] = {"UTF8", options.c_str(), "quelvarin", "15"};
  for (int k = 0; k < 4; ++k) {
    if (k == 3 && has_connect_timeout) continue;
    keys.push_back(fixed_keys[k]);
    values.push_back(fixed_values[k]);
  }
  keys.push_back(nullptr);
  values.push_back(nullptr);
  PGconn* conn = PQconnectdbParams(keys.data(), values.data(), 1);
  if (!conn) throw vb::ScriptError(err::kProvider, "Could not connect to the database server: out of memory.");
  if (PQstatus(conn) != CONNECTION_OK) {
    std::string msg = Scrub(Trimmed(PQerrorMessage(conn)), password);
    PQfinish(conn);
    throw vb::ScriptError(err::kProvider, "Could not connect to the database server: " + msg);
  }
  return std::make_unique<PgDriver>(conn, timeout_seconds);
}

}  // namespace qv::ado::detail

namespace qv::ado {

void TakeRequestReading(const ServerReading& reading) {
  const uint64_t request = detail::CurrentRequest();
  if (request == 0 || reading.snapshot.empty()) return;
  detail::RequestSnapshot& kept = detail::t_request_snapshot;
  kept.request = request;
  kept.server = reading.server;
  kept.snapshot = reading.snapshot;
  kept.epoch = reading.epoch;
  kept.at = reading.at;
}

}  // namespace qv::ado
