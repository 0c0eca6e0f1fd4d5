// The SQLite driver: one sqlite3 handle per pooled connection (its schema read once), in WAL
// mode with foreign keys on and a busy timeout taken from CommandTimeout; the writing statements
// of this process take turns on a lock per database file rather than polling the busy handler; a
// count statement, and a page's read, is answered again from memory while the database is
// unchanged. What must stay true: no statement is left pending
// between calls (a pending read would hold the connection's implicit transaction open and keep
// its writes uncommitted), and SQLITE_BUSY is retried until the timeout, never surfaced early.
// A database file that exists but cannot be written here is opened to read only.
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <climits>
#include <cstring>
#include <filesystem>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>

#include "platform/ado/ado.h"
#include "platform/ado/count_cache.h"
#include "platform/ado/dialect.h"
#include "platform/ado/driver.h"

namespace qv::ado::detail {

namespace {

using Clock = std::chrono::steady_clock;

bool IsBusy(int rc) {
  rc &= 0xFF;
  return rc == SQLITE_BUSY || rc == SQLITE_LOCKED;
}

[[noreturn]] void Raise(sqlite3* db, int rc) {
  const std::string msg = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  switch (rc & 0xFF) {
    case SQLITE_CONSTRAINT:
    case SQLITE_MISMATCH:
    case SQLITE_TOOBIG:
    case SQLITE_RANGE: throw vb::ScriptError(err::kBadValue, msg);
    case SQLITE_BUSY:
    case SQLITE_LOCKED: throw vb::ScriptError(err::kProvider, "Query timeout expired: the database is locked.");
    case SQLITE_CANTOPEN:
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
    case SQLITE_IOERR:
    case SQLITE_FULL:
    case SQLITE_READONLY:
    case SQLITE_PERM: throw vb::ScriptError(err::kProvider, msg);
    default: throw vb::ScriptError(err::kStatementFailed, msg);
  }
}

// One lock per database file for the writing statements of this process (the engine lets one
// writer at a time in; the others would sleep and poll in its busy handler).
std::shared_ptr<std::timed_mutex> WriterLock(dev_t dev, ino_t ino) {
  static std::mutex mu;
  static std::map<std::pair<dev_t, ino_t>, std::weak_ptr<std::timed_mutex>> locks;
  std::lock_guard<std::mutex> lock(mu);
  std::erase_if(locks, [](const auto& kv) { return kv.second.expired(); });
  auto& weak = locks[{dev, ino}];
  auto strong = weak.lock();
  if (!strong) {
    strong = std::make_shared<std::timed_mutex>();
    weak = strong;
  }
  return strong;
}

// How a handle reaches its file. A database whose file or folder this process cannot write is
// opened to read only: through the engine's shared memory of the write-ahead log when its files
// are there to read ("mode=ro"), else, with no log file at all, as a file nobody changes
// ("immutable=1", since no shared memory can be made beside it).
enum class Access { ReadWrite, ReadOnly, Immutable };

// True when `path` is a file and this process may not write it or the folder that holds it.
bool ExistsButCannotBeWritten(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  std::string folder = std::filesystem::path(path).parent_path().string();
  if (folder.empty()) folder = ".";
  const auto refused = [](const std::string& p) {
    return ::access(p.c_str(), W_OK) != 0 && (errno == EACCES || errno == EROFS || errno == EPERM);
  };
  return refused(path) || refused(folder);
}

bool FileExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

// The engine's "file:" address of `path` with the query `query`.
std::string FileUri(const std::string& path, std::string_view query) {
  std::string uri = path.starts_with('/') ? "file://" : "file:";
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (unsigned char c : path) {
    if (c == '%' || c == '?' || c == '#' || c < 0x20 || c == 0x7F) {
      uri += '%';
      uri += kHex[c >> 4];
      uri += kHex[c & 0xF];
    } else {
      uri += static_cast<char>(c);
    }
  }
  uri += '?';
  uri += query;
  return uri;
}

// Commits of this process to one database file, each counted once it is done.
using CommitCount = std::atomic<uint64_t>;
std::shared_ptr<CommitCount> FileCommits(dev_t dev, ino_t ino) {
  static std::mutex mu;
  static std::map<std::pair<dev_t, ino_t>, std::weak_ptr<CommitCount>> counts;
  std::lock_guard<std::mutex> lock(mu);
  std::erase_if(counts, [](const auto& kv) { return kv.second.expired(); });
  auto& weak = counts[{dev, ino}];
  auto strong = weak.lock();
  if (!strong) {
    strong = std::make_shared<CommitCount>(0);
    weak = strong;
  }
  return strong;
}

// Counts a commit of `count` when it goes (the statement that may have committed is done).
struct CommitMark {
  CommitCount* count;
  ~CommitMark() {
    if (count) count->fetch_add(1, std::memory_order_acq_rel);
  }
};

// A statement that only reads: a select (or a values list, or a with that only selects), or
// one of the pragmas the driver reads its connection's data version and tables with. Never a
// statement of a transaction's own, nor a pragma that sets something (a no-op in a transaction).
bool PlainRead(sqlite3_stmt* st) {
  if (!sqlite3_stmt_readonly(st)) return false;
  const char* sql = sqlite3_sql(st);
  if (!sql) return false;
  std::string_view text(sql);
  while (!text.empty() && (text.front() == ' ' || text.front() == '\n' || text.front() == '\r' ||
                           text.front() == '\t' || text.front() == '('))
    text.remove_prefix(1);
  const auto starts = [&](std::string_view word) {
    return text.size() > word.size() && IEquals(text.substr(0, word.size()), word) &&
           !std::isalnum(static_cast<unsigned char>(text[word.size()])) && text[word.size()] != '_';
  };
  if (starts("select") || starts("with") || starts("values")) return true;
  if (!starts("pragma") || text.find('=') != std::string_view::npos) return false;
  const std::string lower = Lower(text);
  return lower.find("table_info(") != std::string::npos ||
         (lower.size() >= 12 && lower.compare(lower.size() - 12, 12, "data_version") == 0);
}

// The read transaction that the plain reads of one user of a connection share (a page's, see
// Connection::ShareReadSnapshot), so that the engine takes one snapshot for all of them instead
// of one per statement. It begins at the first plain read; it ends before any other statement
// (a write, a transaction's own statement, a script: each then runs as it would without it,
// never inside the read snapshot), before a read once this process committed to the file since
// it began (what the user wrote through another connection shows in the next read), and when
// the user is done. A failure that ends it inside the engine ends it here as well.
class SharedRead {
 public:
  ~SharedRead() {
    sqlite3_finalize(begin_);
    sqlite3_finalize(commit_);
  }

  // Shares the reads from now on; `commits` counts this process's commits to the file.
  void Start(CommitCount* commits) {
    on_ = true;
    commits_ = commits;
  }
  // Ends the read transaction, if one is open, and shares no more reads.
  void Stop(sqlite3* db) {
    End(db);
    on_ = false;
  }
  // Whether the next plain read runs in the shared read transaction (open, or begun by it).
  bool sharing(sqlite3* db) { return on_ && (open(db) || sqlite3_get_autocommit(db)); }
  // Whether the shared read transaction is open.
  bool open(sqlite3* db) {
    if (open_ && sqlite3_get_autocommit(db)) open_ = false;
    return open_;
  }
  // Before a statement runs (`read`: a plain read, PlainRead): ends the read transaction or
  // begins it as the statement needs.
  void Before(sqlite3* db, bool read) {
    if (!on_) return;
    if (open(db) && (!read || commits_->load(std::memory_order_acquire) != epoch_)) End(db);
    if (!read || open_ || !sqlite3_get_autocommit(db)) return;
    // Read before the snapshot is taken (at the read's first step): a commit counted after it
    // may be missing from the snapshot, and ends it at the next read.
    epoch_ = commits_->load(std::memory_order_acquire);
    open_ = Run(db, begin_, "BEGIN DEFERRED") == SQLITE_DONE;
    if (open_) ++number_;
  }
  // Which read transaction is open and will serve the next plain read (each one begun gets a
  // number of its own); 0 for none, or for one that the next read ends (a commit of this process
  // since it began).
  uint64_t number(sqlite3* db) {
    return open(db) && commits_->load(std::memory_order_acquire) == epoch_ ? number_ : 0;
  }
  // How many read transactions it has begun.
  uint64_t begun() const { return number_; }
  // Ends the read transaction, if one is open.
  void End(sqlite3* db) {
    if (!open(db)) return;
    open_ = false;
    if (Run(db, commit_, "COMMIT") != SQLITE_DONE && !sqlite3_get_autocommit(db))
      sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  }

 private:
  static int Run(sqlite3* db, sqlite3_stmt*& st, const char* sql) {
    if (!st && sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) return SQLITE_ERROR;
    const int rc = sqlite3_step(st);
    sqlite3_reset(st);
    return rc;
  }

  bool on_ = false;
  bool open_ = false;
  CommitCount* commits_ = nullptr;  // the file's, while on_
  uint64_t epoch_ = 0;              // *commits_ when the transaction began
  uint64_t number_ = 0;             // read transactions begun so far
  sqlite3_stmt* begin_ = nullptr;
  sqlite3_stmt* commit_ = nullptr;
};

class SqliteDriver final : public Driver {
  // A prepared statement for `sql`, from a small cache of recent ones (page windows and the
  // statistics counters repeat their statements), with what is read from its text once.
  struct Cached {
    sqlite3_stmt* stmt;
    std::list<std::string>::iterator pos;
    bool count = false;       // a count that may be answered from memory (TraitsOfStatement)
    bool reusable = false;    // a read whose answer may be (in a shared read)
    bool one_row = true;      // its last answer was one row or none (else the shared store is not asked)
    bool plain_read = false;  // PlainRead, read once when prepared
    int described_at = -1;    // the engine's count of re-preparations when described
    Columns columns;          // the description then
    uint64_t id = 0;          // this handle's number for it, never given to another (CachedCount)
    // The answers counts_ gave for it last, each with the values and the stamp it was asked
    // with: the next run with those finds it without making a key (gone when counts_ lets it
    // go). A few, for a statement that a page asks with a few values in turn; the oldest gives
    // way (`next`).
    struct Given {
      std::weak_ptr<const Result> answer;
      std::vector<Cell> values;
      CountStamp stamp;
    };
    std::array<Given, 4> given{};
    uint8_t next = 0;
  };

 public:
  SqliteDriver(sqlite3* db, std::string path, Access access) : db_(db), path_(std::move(path)), access_(access) {
    struct stat st {};
    if (::stat(path_.c_str(), &st) == 0) {
      dev_ = st.st_dev;
      ino_ = st.st_ino;
      writers_ = WriterLock(dev_, ino_);
      commits_ = FileCommits(dev_, ino_);
    }
  }
  ~SqliteDriver() override {
    for (auto& [sql, st] : cache_) sqlite3_finalize(st.stmt);
    sqlite3_close_v2(db_);
  }

  Engine engine() const override { return Engine::SQLite; }

  void SetTimeout(int32_t seconds) override {
    timeout_ = seconds;
    sqlite3_busy_timeout(db_, seconds <= 0 ? INT_MAX : (seconds > INT_MAX / 1000 ? INT_MAX : seconds * 1000));
  }

  Result RunCells(const std::string& sql, const std::vector<Cell>& cells) override {
    return RunSharing(sql, cells, false);
  }
  Result RunKept(const std::string& sql, const std::vector<Cell>& cells) override {
    return RunSharing(sql, cells, true);
  }

  // One look-up of the text finds the prepared statement with what was read from the text once.
  // With `share`, a kept answer comes shared (RunKept).
  Result RunSharing(const std::string& sql, const std::vector<Cell>& cells, bool share) {
    try {
      // The clock is read only for a statement the engine runs (an answer from memory waits for
      // nothing): when it is prepared, or before it runs.
      std::optional<Clock::time_point> deadline;
      Cached& cached = Prepare(sql, deadline);
      if (cached.count && (sqlite3_get_autocommit(db_) || read_.open(db_)))
        return CachedCount(cached, sql, cells, true, share);
      // Another read is kept only where the data version costs no statement of its own: in the
      // page's shared read transaction, which reads it once.
      if (cached.reusable && read_.sharing(db_)) return CachedCount(cached, sql, cells, false, share);
      return Execute(cached, cells, true, deadline ? *deadline : Deadline());
    } catch (...) {
      if (!sqlite3_get_autocommit(db_)) failed_in_transaction_ = true;
      throw;
    }
  }

  // What RunSharing answers from memory with nothing to run: a count or another read inside the
  // page's shared read transaction, whose data version was read in it already. Outside it the
  // version costs a statement of its own, and the read runs as RunSharing runs it.
  std::shared_ptr<const Result> KeptAnswer(const std::string& sql, const std::vector<Cell>& cells) override {
    Cached* cached = FindNoted(sql);
    if (!cached || !(cached->count || cached->reusable)) return nullptr;
    const uint64_t in_read = read_.number(db_);
    if (in_read == 0 || in_read != version_read_in_) return nullptr;
    return KnownAnswer(*cached, cells, version_);
  }
  bool KeepsAnswers() const override { return true; }

  // The columns come from the prepared statement alone: no value is bound for them (a run binds
  // its own), only their number checked.
  Result DescribeQuery(const std::string& sql, const std::vector<Cell>& cells) override {
    try {
      std::optional<Clock::time_point> deadline;
      Cached& cached = Prepare(sql, deadline);
      CheckParameterCount(cached.stmt, cells);
      Result r;
      Describe(cached);
      r.has_rows = !cached.columns.empty();
      r.columns = cached.columns;
      return r;
    } catch (...) {
      if (!sqlite3_get_autocommit(db_)) failed_in_transaction_ = true;
      throw;
    }
  }

  // Execute, noting a failure inside a transaction: that transaction then commits nothing.
  Result Noted(const std::string& sql, const std::vector<Cell>& cells, bool step) {
    try {
      return Execute(sql, cells, step);
    } catch (...) {
      if (!sqlite3_get_autocommit(db_)) failed_in_transaction_ = true;
      throw;
    }
  }

  // Prepares and binds `sql`; with `step`, runs it.
  Result Execute(const std::string& sql, const std::vector<Cell>& cells, bool step) {
    std::optional<Clock::time_point> deadline;
    Cached& cached = Prepare(sql, deadline);
    return Execute(cached, cells, step, deadline ? *deadline : Deadline());
  }

  static void CheckParameterCount(sqlite3_stmt* st, const std::vector<Cell>& cells) {
    if (static_cast<size_t>(sqlite3_bind_parameter_count(st)) != cells.size())
      throw vb::ScriptError(err::kStatementFailed,
                            "The statement has a different number of parameter marks than values given.");
  }

  // The description is kept with the prepared statement, and shared by the results read
  // through it, until the engine prepares it again.
  static void Describe(Cached& cached) {
    sqlite3_stmt* st = cached.stmt;
    const int version = sqlite3_stmt_status(st, SQLITE_STMTSTATUS_REPREPARE, 0);
    if (cached.described_at == version) return;
    const int n = sqlite3_column_count(st);
    std::vector<ColumnInfo> columns(static_cast<size_t>(n));
    for (int c = 0; c < n; ++c) {
      ColumnInfo& ci = columns[c];
      const char* name = sqlite3_column_name(st, c);
      ci.name = name ? name : "";
      const char* decl = sqlite3_column_decltype(st, c);
      if (decl) ci.type = SqliteDeclType(decl);
      const char* origin = sqlite3_column_origin_name(st, c);
      if (origin) ci.origin = origin;
    }
    cached.columns = Columns(std::move(columns));
    cached.described_at = version;
  }

  Result Execute(Cached& cached, const std::vector<Cell>& cells, bool step, Clock::time_point deadline) {
    sqlite3_stmt* st = cached.stmt;
    // Text and blobs are bound where the cells hold them: those bindings go with the run, so
    // that the statement kept keeps no pointer into them (numbers are bound anew by every run).
    struct Reset {
      sqlite3_stmt* st;
      bool bound_text = false;
      ~Reset() {
        sqlite3_reset(st);
        if (bound_text) sqlite3_clear_bindings(st);
      }
    } reset{st};
    CheckParameterCount(st, cells);
    for (size_t k = 0; k < cells.size(); ++k) {
      const Cell& c = cells[k];
      const int idx = static_cast<int>(k + 1);
      switch (c.kind) {
        case Cell::Null: sqlite3_bind_null(st, idx); break;
        case Cell::Int:
        case Cell::Bool: sqlite3_bind_int64(st, idx, c.i); break;
        case Cell::Real: sqlite3_bind_double(st, idx, c.d); break;
        case Cell::Text:
          reset.bound_text = true;
          sqlite3_bind_text(st, idx, c.s.data(), static_cast<int>(c.s.size()), SQLITE_STATIC);
          break;
        case Cell::Blob:
          reset.bound_text = true;
          sqlite3_bind_blob(st, idx, c.s.data(), static_cast<int>(c.s.size()), SQLITE_STATIC);
          break;
      }
    }
    Result r;
    int ncol = 0;
    // The columns as the statement names them; a statement kept from before its table changed
    // is prepared again by its first step, so a run takes them after that step.
    const auto describe = [&] {
      Describe(cached);
      ncol = static_cast<int>(cached.columns.size());
      r.has_rows = ncol > 0;
      r.columns = cached.columns;
    };
    if (!step) describe();
    if (step) read_.Before(db_, cached.plain_read);
    if (step && sqlite3_get_autocommit(db_)) ++own_transactions_;
    const CommitMark committed{step && !sqlite3_stmt_readonly(st) ? commits_.get() : nullptr};
    if (step && !sqlite3_stmt_readonly(st)) ++writes_;
    // Writers of this process queue on the file's lock instead of polling the engine's busy
    // handler; inside an explicit transaction the busy timeout alone serves.
    std::unique_lock<std::timed_mutex> writer;
    if (step && writers_ && sqlite3_get_autocommit(db_) && !sqlite3_stmt_readonly(st)) {
      writer = std::unique_lock<std::timed_mutex>(*writers_, std::defer_lock);
      if (deadline == Clock::time_point::max())
        writer.lock();
      else if (!writer.try_lock_until(deadline))
        Raise(db_, SQLITE_BUSY);
    }
    if (step) ++statements_run_;
    for (bool first = true; step; first = false) {
      const int rc = sqlite3_step(st);
      if (first) describe();
      if (rc == SQLITE_ROW) {
        Row row(ncol);
        for (int c = 0; c < ncol; ++c) {
          Cell& cell = row[c];
          // One call for the column's value, then the value's own accessors (the column ones
          // would each look the column up again). The handle is this thread's alone while it
          // runs, which is what reading such a value asks.
          sqlite3_value* v = sqlite3_column_value(st, c);
          switch (sqlite3_value_type(v)) {
            case SQLITE_INTEGER:
              cell.kind = Cell::Int;
              cell.i = sqlite3_value_int64(v);
              break;
            case SQLITE_FLOAT:
              cell.kind = Cell::Real;
              cell.d = sqlite3_value_double(v);
              break;
            case SQLITE_TEXT: {
              cell.kind = Cell::Text;
              // UTF-8 text as it is, without the terminating NUL the text accessor may add to
              // a copy first; text of another encoding converted.
              const auto* p = sqlite3_value_encoding(v) == SQLITE_UTF8
                                  ? static_cast<const char*>(sqlite3_value_blob(v))
                                  : reinterpret_cast<const char*>(sqlite3_value_text(v));
              cell.s.assign(p ? p : "", static_cast<size_t>(sqlite3_value_bytes(v)));
              break;
            }
            case SQLITE_BLOB: {
              cell.kind = Cell::Blob;
              const auto* p = static_cast<const char*>(sqlite3_value_blob(v));
              cell.s.assign(p ? p : "", static_cast<size_t>(sqlite3_value_bytes(v)));
              break;
            }
            default: break;
          }
        }
        r.rows.push_back(std::move(row));
        continue;
      }
      if (rc == SQLITE_DONE) break;
      if (IsBusy(rc) && Clock::now() < deadline) {
        // Lost a race for the lock past the busy handler (a stale WAL snapshot): start over.
        sqlite3_reset(st);
        r.rows.clear();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        continue;
      }
      Raise(db_, sqlite3_extended_errcode(db_));
    }
    if (step && !r.has_rows) r.affected = sqlite3_changes64(db_);
    return r;
  }

  uint64_t statements_run() const override { return statements_run_; }
  uint64_t transactions_begun() const override { return own_transactions_ + read_.begun(); }

  void RunScript(const std::string& script) override {
    read_.End(db_);
    const CommitMark committed{commits_.get()};
    ++statements_run_;
    const auto deadline = Deadline();
    ++writes_;
    for (;;) {
      char* msg = nullptr;
      const int rc = sqlite3_exec(db_, script.c_str(), nullptr, nullptr, &msg);
      std::string text = msg ? msg : "";
      sqlite3_free(msg);
      if (rc == SQLITE_OK) return;
      if (IsBusy(rc) && Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        continue;
      }
      if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      throw vb::ScriptError((rc & 0xFF) == SQLITE_CONSTRAINT ? err::kBadValue : err::kStatementFailed, text);
    }
  }

  const TableInfo& DescribeTable(const std::string& table, const std::string& schema) override {
    const std::string in = schema.empty() ? "" : Quote(schema) + ".";
    const std::string key = Lower(in + Quote(table));
    auto it = tables_.find(key);
    if (it != tables_.end()) return it->second;
    Result r = RunCells("PRAGMA " + in + "table_info(" + Quote(table) + ")", {});
    if (r.rows.empty()) throw vb::ScriptError(err::kStatementFailed, "no such table: " + table);
    TableInfo info;
    info.quoted = in + Quote(table);
    std::vector<std::pair<int64_t, size_t>> pk;  // position in the key, column index
    // cid, name, type, notnull, dflt_value, pk
    for (const Row& row : r.rows) {
      TableColumn col;
      col.name = row[1].s;
      col.type = SqliteDeclType(row[2].s);
      col.not_null = row[3].i != 0;
      col.has_default = row[4].kind != Cell::Null;
      if (row[5].i > 0) pk.emplace_back(row[5].i, info.columns.size());
      info.columns.push_back(std::move(col));
    }
    std::sort(pk.begin(), pk.end());
    for (auto& [pos, index] : pk) info.key.push_back(info.columns[index].name);
    if (pk.size() == 1 && IEquals(r.rows[pk[0].second][2].s, "integer")) {
      // INTEGER PRIMARY KEY is the rowid: assigned by the database, 64 bits wide.
      TableColumn& col = info.columns[pk[0].second];
      col.has_default = true;
      col.type.min_int = INT64_MIN;
      col.type.max_int = INT64_MAX;
    }
    return tables_.emplace(key, std::move(info)).first->second;
  }

  void Begin() override {
    read_.End(db_);
    Execute("BEGIN IMMEDIATE", {}, true);
    failed_in_transaction_ = false;
  }

  void Commit() override {
    if (failed_in_transaction_) {
      Rollback();
      throw vb::ScriptError(err::kStatementFailed, std::string(kFailedTransaction));
    }
    try {
      const CommitMark committed{commits_.get()};
      Execute("COMMIT", {}, true);
    } catch (...) {
      Rollback();
      throw;
    }
  }

  void Rollback() override {
    failed_in_transaction_ = false;
    // Some failures (a full disk, an I/O error) end the transaction inside SQLite already.
    if (!sqlite3_get_autocommit(db_)) Execute("ROLLBACK", {}, true);
  }

  int64_t LastInsertRowid() override { return sqlite3_last_insert_rowid(db_); }

  void ShareReads() override {
    if (commits_) read_.Start(commits_.get());
  }

  bool SharedReadOpen() override { return read_.open(db_); }

  // The file's state is read when the handle is taken again, not here as well.
  bool ResetOnGiveBack() override {
    read_.Stop(db_);
    tables_.clear();
    Rollback();
    return sqlite3_get_autocommit(db_) != 0;
  }

  bool ResetForReuse() override {
    if (!ResetOnGiveBack()) return false;
    // A file deleted or replaced since it was opened is another database now.
    struct stat st {};
    if (::stat(path_.c_str(), &st) != 0 || st.st_dev != dev_ || st.st_ino != ino_) return false;
    // A handle that only reads goes once the database can be written again (the next one then
    // writes), and one that reads the file alone goes once a write-ahead log is beside it.
    if (access_ == Access::ReadWrite) return true;
    if (!ExistsButCannotBeWritten(path_)) return false;
    return access_ != Access::Immutable || !FileExists(path_ + "-wal");
  }

 private:
  Clock::time_point Deadline() const {
    return timeout_ <= 0 ? Clock::time_point::max() : Clock::now() + std::chrono::seconds(timeout_);
  }

  // The list pages and the statistics count the same rows on every request: a count answers
  // with its last result for the same statement and values while the database is unchanged
  // since, that is without a write through this handle (writes_) and without a commit through
  // any other connection or process (the engine's data version, which sees those). A member's
  // new row therefore shows in the very next count, whichever connection counts. A page's read
  // (`count` false: a template, a custom label, the settings row, a list's window) is answered
  // the same way, inside the page's shared read transaction only. The store bounds what one
  // answer may take (CountCache): a larger one runs each time.
  // This handle keeps its answers under the prepared statement's number (`id`) rather than its
  // text, which is longer to copy and hash; the text keys them only for the other connections.
  Result CachedCount(Cached& cached, const std::string& sql, const std::vector<Cell>& cells, bool count,
                     bool share) {
    // (Reading the version prepares no statement that could push `cached` out: it was just used.)
    const std::string& version = DataVersion();
    if (std::shared_ptr<const Result> kept = KnownAnswer(cached, cells, version))
      return Answer(std::move(kept), share);
    return CountOfDatabase(cached, sql, cells, own_key_, CountStamp{version, writes_}, count, share);
  }

  // The answer this handle kept for `cached` with `cells` under `version` and its writes now,
  // else null, with own_key_ then made for it.
  // (The answers given last are checked inline, the store asked out of line.)
  std::shared_ptr<const Result> KnownAnswer(Cached& cached, const std::vector<Cell>& cells,
                                            const std::string& version) {
    for (const Cached::Given& g : cached.given)
      if (g.stamp.writes == writes_ && SameCells(g.values, cells) && g.stamp.state == version)
        if (std::shared_ptr<const Result> kept = g.answer.lock()) return kept;
    return StoredAnswer(cached, cells, version);
  }
  // KnownAnswer's look-up in this handle's store, which the answer found is then noted for.
  [[gnu::noinline]] std::shared_ptr<const Result> StoredAnswer(Cached& cached, const std::vector<Cell>& cells,
                                                               const std::string& version) {
    const CountStamp stamp{version, writes_};
    // The keys' buffers serve every run (nothing here runs another such read meanwhile).
    char number[24];
    number[0] = '#';
    const char* end = std::to_chars(number + 1, number + sizeof number, cached.id).ptr;
    CountCache::KeyInto(own_key_, std::string_view(number, static_cast<size_t>(end - number)), cells);
    std::shared_ptr<const Result> kept = counts_.KnownShared(own_key_, stamp);
    if (kept) {
      Cached::Given& g = cached.given[cached.next];
      cached.next = static_cast<uint8_t>((cached.next + 1) % cached.given.size());
      g.answer = kept;
      g.values = cells;
      g.stamp = stamp;
    }
    return kept;
  }

  // A kept answer as RunSharing gives it: itself, shared, with `share`, else a copy.
  static Result Answer(std::shared_ptr<const Result> kept, bool share) {
    if (!share) return *kept;
    Result r;
    r.kept = std::move(kept);
    return r;
  }

  // The engine's data version, read once per shared read transaction: its snapshot, and so the
  // version, stays as it is until it ends (a statement that writes ends it first).
  const std::string& DataVersion() {
    const uint64_t in_read = read_.number(db_);
    if (in_read != 0 && in_read == version_read_in_) return version_;
    const Result version = Noted("PRAGMA data_version", {}, true);
    version_ = std::to_string(version.rows.empty() ? -1 : version.rows[0][0].i);
    version_read_in_ = read_.number(db_);  // the pragma may have begun it
    return version_;
  }

  // A count (or such a read) this connection does not know, asked of the counts kept for every
  // connection of the database (SharedCounts) under the file's state, read after `stamp`, so that
  // an answer from there is never older than the stamp it is kept under here. Else it is
  // counted, and kept there too when the file's state did not move while it ran: the count saw
  // that state. A count inside the shared read transaction is counted at a snapshot taken after
  // the state was read: the transaction begins again, unless it began after this very state was
  // read (a page's first counts after a change each find the one the first of them began).
  // A read never moves the page's snapshot: it asks there, and keeps its answer there, only in a
  // transaction begun after the state was read; else it runs in the snapshot and is kept here
  // alone, under the snapshot's version.
  // The shared store holds answers of one row or none only: a read whose last answer had more
  // rows neither asks it nor reads the file's state for it, and is kept here alone.
  // `own` keys the answer in this handle's store; the text keys it in the shared one (key_, made
  // only when that store is asked).
  Result CountOfDatabase(Cached& cached, const std::string& sql, const std::vector<Cell>& cells,
                         const CountKey& own, CountStamp stamp, bool count, bool share) {
    SharedCounts* shared = count || cached.one_row ? shared_counts() : nullptr;
    const bool in_snapshot = read_.open(db_);
    const uint64_t transaction = read_.number(db_);
    const bool begun_after = transaction != 0 && transaction == begun_after_.first;
    if (!count && in_snapshot && !begun_after) shared = nullptr;
    const std::string state = shared ? shared->FileState(path_) : std::string();
    const bool at_state = begun_after && state == begun_after_.second;
    if (!count && in_snapshot && !at_state) shared = nullptr;
    const CountKey& key = key_;
    if (shared) CountCache::KeyInto(key_, sql, cells);
    if (auto known = shared ? shared->Find(key, state) : std::nullopt) {
      counts_.Keep(own, stamp, *known);
      return std::move(*known);
    }
    if (count && !state.empty() && in_snapshot && !at_state) {
      read_.End(db_);
      stamp.state = DataVersion();  // begins it again
      begun_after_ = {read_.number(db_), state};
    }
    // (`cached` is still the statement for `sql`: only the version's statement was prepared
    // since, and it pushes out the one used least recently.)
    Result r = Execute(cached, cells, true, Deadline());
    if (!count) cached.one_row = r.rows.size() <= 1;
    if (writes_ != stamp.writes) return r;
    const bool to_share = r.rows.size() <= 1 && shared && !state.empty();
    // Handed out shared, the answer is kept as it is; else a copy is kept.
    if (!share) {
      counts_.Keep(own, stamp, r);
      if (to_share && shared->FileState(path_) == state) shared->Keep(key, state, r);
      return r;
    }
    std::shared_ptr<const Result> kept = counts_.Keep(own, stamp, std::move(r));
    if (to_share && shared->FileState(path_) == state) shared->Keep(key, state, *kept);
    return Answer(std::move(kept), true);
  }

  // `deadline`: the statement's, set here when it is first needed (the text is prepared now).
  Cached& Prepare(const std::string& sql, std::optional<Clock::time_point>& deadline) {
    if (Cached* cached = Find(sql)) return *cached;
    if (!deadline) deadline = Deadline();
    const StatementTraits traits = TraitsOfStatement(sql);
    sqlite3_stmt* st = nullptr;
    const char* tail = nullptr;
    for (;;) {
      const int rc = sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &st, &tail);
      if (rc == SQLITE_OK) break;
      if (IsBusy(rc) && Clock::now() < *deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        continue;
      }
      Raise(db_, rc);
    }
    if (!st) throw vb::ScriptError(err::kStatementFailed, "The statement is empty.");
    for (const char* p = tail; p && *p; ++p)
      if (*p != ' ' && *p != '\n' && *p != '\r' && *p != '\t' && *p != ';') {
        sqlite3_finalize(st);
        throw vb::ScriptError(err::kStatementFailed, "Only one statement can be run at a time.");
      }
    if (cache_.size() >= kCacheSize) {
      ++evictions_;
      auto victim = cache_.find(lru_.back());
      sqlite3_finalize(victim->second.stmt);
      if (last_ == &*victim) last_ = nullptr;
      for (Seen& k : seen_)
        if (k.entry == &*victim) k = {};
      cache_.erase(victim);
      lru_.pop_back();
    }
    lru_.push_front(sql);
    last_ = &*cache_
                  .emplace(sql, Cached{st,
                                       lru_.begin(),
                                       traits.count,
                                       traits.reusable,
                                       true,
                                       PlainRead(st),
                                       -1,
                                       {},
                                       ++statements_prepared_,
                                       {},
                                       0})
                  .first;
    seen_[SeenSlot(sql.data())] = {sql.data(), last_};
    return last_->second;
  }

  // The prepared statement for `sql` when it is kept, made the most recently used; else null.
  Cached* Find(const std::string& sql) {
    // A record set describes its statement and then runs the same text: the statement asked
    // for last is compared before the texts are hashed.
    if (last_ && last_->first == sql) {
      lru_.splice(lru_.begin(), lru_, last_->second.pos);
      return &last_->second;
    }
    // The texts come mostly from strings that stay where they are (a statement's window text,
    // kept with its translation): the entry found last for the same address is compared next.
    Seen& seen = seen_[SeenSlot(sql.data())];
    if (seen.at == sql.data() && seen.entry && seen.entry->first == sql) {
      lru_.splice(lru_.begin(), lru_, seen.entry->second.pos);
      last_ = seen.entry;
      return &last_->second;
    }
    auto it = cache_.find(sql);
    if (it == cache_.end()) return nullptr;
    lru_.splice(lru_.begin(), lru_, it->second.pos);
    last_ = &*it;
    seen = {sql.data(), last_};
    return &it->second;
  }

  // Find, through the caller's note where it is asked for the note's text: the entry the note
  // holds while nothing has left the cache since it was written (an entry stays where it is
  // until it leaves), else Find's, written into the note. Either way the entry is made the most
  // recently used and the one found last, as Find makes it.
  Cached* FindNoted(const std::string& sql) {
    KeptNote* note = kept_note();
    if (!note || note->at != sql.data()) return Find(sql);
    if (note->entry && note->driver == serial() && note->epoch == evictions_) {
      auto* entry = static_cast<std::pair<const std::string, Cached>*>(note->entry);
      lru_.splice(lru_.begin(), lru_, entry->second.pos);
      last_ = entry;
      return &entry->second;
    }
    Cached* cached = Find(sql);
    note->driver = serial();
    note->epoch = evictions_;
    note->entry = cached ? last_ : nullptr;
    return cached;
  }

  // Prepare's entries by the address of the text they were asked for last.
  struct Seen {
    const char* at = nullptr;
    std::pair<const std::string, Cached>* entry = nullptr;
  };
  // (Texts on the heap lie at addresses of like low bits: the address is mixed, its high bits taken.)
  static constexpr int kSeenBits = 6;
  static constexpr size_t kSeenSlots = size_t{1} << kSeenBits;
  static size_t SeenSlot(const char* at) {
    return static_cast<size_t>((reinterpret_cast<uintptr_t>(at) * 0x9E3779B97F4A7C15ull) >> (64 - kSeenBits));
  }

  // Prepared statements kept per connection, least recently used out first. A mixed load of the
  // site's pages sends about seventy different statements through every pooled connection: a
  // bound below that prepares each of them anew on every use.
  static constexpr size_t kCacheSize = 128;
  sqlite3* db_;
  std::string path_;
  Access access_;
  dev_t dev_ = 0;
  ino_t ino_ = 0;
  std::shared_ptr<std::timed_mutex> writers_;
  int32_t timeout_ = 30;
  bool failed_in_transaction_ = false;  // a statement failed since Begin
  uint64_t statements_run_ = 0;
  uint64_t own_transactions_ = 0;  // statements run outside a transaction (transactions_begun)
  std::unordered_map<std::string, Cached, TextHash> cache_;
  std::pair<const std::string, Cached>* last_ = nullptr;  // the entry of cache_ Prepare found last
  std::array<Seen, kSeenSlots> seen_{};
  uint64_t evictions_ = 0;  // entries that left cache_ so far
  uint64_t writes_ = 0;     // statements run through this handle that may write
  CountCache counts_;
  CountKey key_;                          // made anew for each run that asks them: the shared store's
  CountKey own_key_;                      // and this handle's (counts_)
  uint64_t statements_prepared_ = 0;      // Cached::id of the last one
  std::shared_ptr<CommitCount> commits_;  // this process's commits to the file
  SharedRead read_;
  std::string version_;           // DataVersion's last answer
  uint64_t version_read_in_ = 0;  // the shared read transaction it was read in, 0 for none
  // The shared read transaction CountOfDatabase began last, and the file's state read before it.
  std::pair<uint64_t, std::string> begun_after_{0, {}};
  std::list<std::string> lru_;
  std::map<std::string, TableInfo> tables_;
};

}  // namespace

namespace {

// Opens `target` (the path, or its "file:" address when `flags` holds SQLITE_OPEN_URI) as a
// handle on the database file `path`, set up for use.
std::unique_ptr<Driver> OpenHandle(const std::string& target, const std::string& path, int flags, Access access,
                                   int32_t timeout_seconds) {
  sqlite3* db = nullptr;
  const int rc = sqlite3_open_v2(target.c_str(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_close_v2(db);
    if ((rc & 0xFF) == SQLITE_CANTOPEN)
      throw vb::ScriptError(err::kProvider, "Could not find or open the database file '" + path + "'.");
    throw vb::ScriptError(err::kProvider, std::string("Could not open the database: ") + sqlite3_errstr(rc));
  }
  sqlite3_extended_result_codes(db, 1);
  auto driver = std::make_unique<SqliteDriver>(db, path, access);
  driver->SetTimeout(timeout_seconds);
  try {
    if (access == Access::ReadWrite) {
      // WAL lets readers run beside the one writer; the mode is kept in the file.
      Result mode = driver->RunCells("PRAGMA journal_mode=WAL", {});
      (void)mode;
    } else {
      // A handle that only reads changes no mode; it reads once to show that it can.
      driver->RunCells("select count(*) from sqlite_master", {});
    }
    driver->RunCells("PRAGMA foreign_keys=ON", {});
    driver->RunCells("PRAGMA synchronous=NORMAL", {});
  } catch (const vb::ScriptError& e) {
    throw vb::ScriptError(err::kProvider, "Could not open the database file '" + path + "': " + e.description());
  }
  return driver;
}

}  // namespace

std::unique_ptr<Driver> OpenSqlite(const std::string& path, int32_t timeout_seconds, bool create) {
  try {
    return OpenHandle(path, path, SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0), Access::ReadWrite,
                      timeout_seconds);
  } catch (const vb::ScriptError&) {
    // A database that this process may read but not write (its file or its folder, where the
    // log's files go, is write-protected, or on a read-only file system) is opened to read, so
    // that its pages still show; the engine refuses its writes. Any other failure stands, as
    // does this one when the file cannot be read either.
    if (create || !ExistsButCannotBeWritten(path)) throw;
    const int read_only = SQLITE_OPEN_READONLY | SQLITE_OPEN_URI;
    try {
      return OpenHandle(FileUri(path, "mode=ro"), path, read_only, Access::ReadOnly, timeout_seconds);
    } catch (const vb::ScriptError&) {
    }
    if (!FileExists(path + "-wal")) {
      try {
        return OpenHandle(FileUri(path, "immutable=1"), path, read_only, Access::Immutable, timeout_seconds);
      } catch (const vb::ScriptError&) {
      }
    }
    throw;
  }
}

}  // namespace qv::ado::detail
