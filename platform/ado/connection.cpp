// Connection and Recordset: the public objects over the drivers and cursor states. They check
// their own state (open, closed, current row), convert page values (CLng rules for counts and
// positions), and leave the SQL work to the dialect, the drivers and the cursor.
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>

#include "platform/ado/ado.h"
#include "platform/ado/connstr.h"
#include "platform/ado/cursor.h"
#include "platform/ado/dialect.h"
#include "platform/ado/driver.h"
#include "platform/ado/pool.h"
#include "platform/vb/clock.h"
#include "platform/vb/functions.h"

namespace qv::ado {

using detail::CursorState;
using detail::RaiseAdo;

// ---- Connection -------------------------------------------------------------------------------

Connection::Connection() = default;

Connection::~Connection() {
  try {
    Close();
  } catch (...) {
  }
}

void Connection::SetCommandTimeout(int32_t seconds) {
  if (seconds < 0) RaiseAdo(err::kBadArgument);
  command_timeout_ = seconds;
  if (driver_) driver_->SetTimeout(seconds);
}

void Connection::SetCommandTimeout(const vb::Variant& seconds) { SetCommandTimeout(vb::CLng(seconds)); }

void Connection::Open(std::string_view connstr) {
  if (driver_) RaiseAdo(err::kObjectOpen);
  detail::Lease lease = detail::Acquire(connstr, command_timeout_);
  driver_ = std::move(lease.driver);
  pool_key_ = std::move(lease.key);
  pool_generation_ = lease.generation;
}

int32_t Connection::State() const { return driver_ ? adStateOpen : adStateClosed; }

void Connection::Close() {
  // The engine session goes with the driver; an open transaction goes with it, undone.
  in_transaction_ = false;
  while (cursors_) cursors_->Close();  // each closed set takes itself off the list
  if (driver_) detail::GiveBack({std::move(driver_), std::move(pool_key_), pool_generation_});
  driver_.reset();
  pool_key_.clear();
}

detail::Driver& Connection::driver() {
  if (!driver_) RaiseAdo(err::kConnectionUnusable);
  return *driver_;
}

void Connection::track(detail::CursorState* state) {
  state->prev_open = nullptr;
  state->next_open = cursors_;
  if (cursors_) cursors_->prev_open = state;
  cursors_ = state;
  state->listed = true;
}

void Connection::untrack(detail::CursorState* state) {
  if (!state->listed) return;
  if (state->prev_open)
    state->prev_open->next_open = state->next_open;
  else
    cursors_ = state->next_open;
  if (state->next_open) state->next_open->prev_open = state->prev_open;
  state->prev_open = state->next_open = nullptr;
  state->listed = false;
}

namespace {

std::optional<std::string> TableSql(std::string_view source);

// A record set of Execute and the state of its open, made and freed in one block.
struct ExecutedSet final : Recordset {
  ExecutedSet() {}  // (not zeroed first by make_shared: every member has its own start)
  CursorState state;
};

}  // namespace

std::shared_ptr<Recordset> Connection::Execute(std::string_view sql, const Params& params) {
  detail::Driver& d = driver();
  auto self = std::static_pointer_cast<Connection>(shared_from_this());
  detail::SharedTranslation tr = detail::TranslateShared(
      sql, params, d.engine() == detail::Engine::SQLite ? detail::Engine::SQLite : detail::Engine::PostgreSQL,
      &vb::Clock::Now);
  if (tr.statement->is_select) {
    auto rs = std::make_shared<ExecutedSet>();
    rs->state.Start(self, std::move(tr), adOpenForwardOnly, adLockReadOnly);
    records_affected_ = -1;
    rs->AttachInBlock(&rs->state);
    return rs;
  }
  detail::Result r = d.Run(tr.statement->sql, tr.params);
  records_affected_ = r.has_rows ? -1 : r.affected;
  if (!r.has_rows) return nullptr;
  auto rs = std::make_shared<ExecutedSet>();
  rs->state.StartOver(self, std::move(r));
  rs->AttachInBlock(&rs->state);
  return rs;
}

namespace {

// The statement translated last from a text, found by the text's address (a call site passes
// the same string each request) and its bytes compared, so that it is not looked up again (a
// bare table name's select not written again either): only its values are made, the caller's
// own as they are, getdate()'s moment read as the translation reads it.
struct StatementSite {
  const char* at = nullptr;
  std::string text;
  size_t params = 0;
  bool own_values = false;
  bool table_source = false;
  detail::Engine engine = detail::Engine::SQLite;
  std::shared_ptr<const detail::Translation> statement;
  // The driver's entry for the statement's window text, which stays where it is, as it is, while
  // the statement is kept here.
  detail::KeptNote window;
};

constexpr int kStatementSiteBits = 8;
constexpr size_t kStatementSiteWays = 4;

// The entry for `sql`'s address: the one that holds it among the few slots from its hash on,
// else an empty one of them, else the first (string literals lie a few bytes apart, so that some
// of a page's texts hash alike).
StatementSite& StatementSiteOf(std::string_view sql) {
  constexpr size_t kSlots = size_t{1} << kStatementSiteBits;
  thread_local std::array<StatementSite, kSlots> sites;
  // (Texts on the heap lie at addresses of like low bits: the address is mixed, its high bits taken.)
  const size_t home = static_cast<size_t>((reinterpret_cast<uintptr_t>(sql.data()) * 0x9E3779B97F4A7C15ull) >>
                                          (64 - kStatementSiteBits));
  StatementSite* empty = nullptr;
  for (size_t k = 0; k < kStatementSiteWays; ++k) {
    StatementSite& site = sites[(home + k) & (kSlots - 1)];
    if (site.at == sql.data()) return site;
    if (!site.at && !empty) empty = &site;
  }
  return empty ? *empty : sites[home];
}

// TranslateShared's statement for `sql` with `params`, a bare table name read as its select
// where `table_source`: the entry that keeps it until this thread's next call. Its values are
// `params` as given when `own` comes back true, else they are made in `values`. Raises as
// TranslateShared raises.
StatementSite& SiteStatement(std::string_view sql, const Params& params, detail::Engine engine, bool table_source,
                             std::vector<vb::Variant>& values, bool& own) {
  StatementSite& site = StatementSiteOf(sql);
  if (site.at == sql.data() && site.statement && site.params == params.size() && site.engine == engine &&
      site.table_source == table_source && site.text == sql) {
    own = site.own_values;
    if (!own) values = detail::ValuesOf(*site.statement, params, &vb::Clock::Now);
    return site;
  }
  const std::optional<std::string> table = table_source ? TableSql(sql) : std::nullopt;
  detail::SharedTranslation tr =
      detail::TranslateShared(table ? std::string_view(*table) : sql, params, engine, &vb::Clock::Now);
  site.at = sql.data();
  site.text.assign(sql);
  site.params = params.size();
  site.own_values = tr.own_values;
  site.table_source = table_source;
  site.engine = engine;
  site.statement = std::move(tr.statement);
  site.window = {site.statement->bound_window ? site.statement->bound_window->data() : nullptr};
  own = false;
  values = std::move(tr.params);
  return site;
}

}  // namespace

// Inlined into both readers: the product list asks it some twenty times a page.
[[gnu::always_inline]] inline std::shared_ptr<const detail::Result> Connection::KeptAnswerOf(std::string_view sql,
                                                                                             const Params& params,
                                                                                             FirstValueRead read) {
  // Execute's set holds the connection by a shared reference: one held otherwise runs it.
  if (!driver_ || !driver_->KeepsAnswers() || weak_from_this().expired()) return nullptr;
  detail::Driver& d = *driver_;
  thread_local std::vector<vb::Variant> made;
  bool own = false;
  StatementSite* site = nullptr;
  try {
    site = &SiteStatement(sql, params, d.engine(), read == FirstValueRead::KeysetOpen, made, own);
  } catch (const vb::ScriptError&) {
    return nullptr;  // the read raises it
  }
  const detail::Translation* statement = site->statement.get();
  if (!statement->is_select) return nullptr;
  // The note serves this look-up alone (a value that cannot be bound raises out of it).
  struct Noted {
    detail::Driver& d;
    ~Noted() { d.set_kept_note(nullptr); }
  } noted{d};
  d.set_kept_note(&site->window);
  std::shared_ptr<const detail::Result> kept =
      detail::KeptFirstWindow(d, *statement, own ? params : made, read == FirstValueRead::Execute);
  if (!kept || kept->columns.empty()) return nullptr;
  return kept;
}

std::optional<vb::Variant> Connection::KeptFirstValue(std::string_view sql, const Params& params,
                                                      FirstValueRead read) {
  std::shared_ptr<const detail::Result> kept = KeptAnswerOf(sql, params, read);
  if (!kept || kept->rows.empty() || kept->rows[0].empty()) return std::nullopt;
  if (read == FirstValueRead::Execute) records_affected_ = -1;
  return detail::CellToVariant(kept->rows[0][0], kept->columns[0].type);
}

std::optional<KeptRow> Connection::KeptFirstRow(std::string_view sql, const Params& params, FirstValueRead read) {
  std::shared_ptr<const detail::Result> kept = KeptAnswerOf(sql, params, read);
  if (!kept || (!kept->rows.empty() && kept->rows[0].size() != kept->columns.size())) return std::nullopt;
  if (read == FirstValueRead::Execute) records_affected_ = -1;
  return KeptRow(std::move(kept));
}

KeptRow::KeptRow(std::shared_ptr<const detail::Result> answer) : answer_(std::move(answer)) {}

bool KeptRow::Eof() const { return answer_->rows.empty(); }

int32_t KeptRow::ColumnIndex(std::string_view name) const {
  const detail::Columns& columns = answer_->columns;
  for (size_t i = 0; i < columns.size(); ++i) {
    if (vb::EqualsIgnoreCase(columns[i].name, name)) return static_cast<int32_t>(i);
  }
  return -1;
}

vb::Variant KeptRow::Get(int32_t index) const {
  const auto i = static_cast<size_t>(index);
  return detail::CellToVariant(answer_->rows[0][i], answer_->columns[i].type);
}

std::shared_ptr<const void> Connection::KeptFirstAnswer(std::string_view sql, const Params& params,
                                                        FirstValueRead read) {
  return KeptAnswerOf(sql, params, read);
}

int32_t Connection::BeginTrans() {
  detail::Driver& d = driver();
  if (in_transaction_)
    throw vb::ScriptError(err::kTransactionOpen, "Only one transaction can be active on this session.");
  d.Begin();
  in_transaction_ = true;
  return 1;
}

void Connection::CommitTrans() {
  detail::Driver& d = driver();
  if (!in_transaction_) throw vb::ScriptError(err::kNoTransaction, "No transaction is active.");
  in_transaction_ = false;  // a failed commit leaves no transaction behind (the driver rolled it back)
  d.Commit();
}

void Connection::RollbackTrans() {
  detail::Driver& d = driver();
  if (!in_transaction_) throw vb::ScriptError(err::kNoTransaction, "No transaction is active.");
  in_transaction_ = false;
  d.Rollback();
}

Transaction::Transaction(Connection& conn) : conn_(conn) {
  if (conn_.InTransaction()) return;  // the caller's: joined, not ours to end
  conn_.BeginTrans();
  began_ = true;
}

Transaction::~Transaction() {
  if (!began_ || !conn_.InTransaction()) return;
  try {
    conn_.RollbackTrans();
  } catch (...) {
    // Passed over: a connection that cannot roll back undoes the transaction when it goes.
  }
}

void Transaction::Commit() {
  if (!began_) return;
  began_ = false;  // a failed commit leaves nothing to roll back (the driver did it)
  conn_.CommitTrans();
}

void Connection::ShareReadSnapshot() { driver().ShareReads(); }

void Connection::ExecuteScript(std::string_view script) { driver().RunScript(std::string(script)); }

std::string Connection::Engine() const {
  if (!driver_) return "";
  return driver_->engine() == detail::Engine::SQLite ? "SQLite" : "PostgreSQL";
}

// ---- Field ------------------------------------------------------------------------------------

Field::Field(std::shared_ptr<detail::CursorState> state, int32_t index)
    : state_(std::move(state)), index_(index) {}

const std::string& Field::Name() const {
  state_->RequireOpen();
  return state_->columns[state_->hidden + static_cast<size_t>(index_)].name;
}

vb::Variant Field::Value() const { return state_->Value(index_); }

void Field::SetValue(const vb::Variant& v) { state_->Assign(index_, v); }

// ---- Recordset --------------------------------------------------------------------------------

namespace {

// A bare table name opens the whole table: its select; nothing for any other source.
std::optional<std::string> TableSql(std::string_view source) {
  size_t b = 0, e = source.size();
  while (b < e && source[b] == ' ') ++b;
  while (e > b && source[e - 1] == ' ') --e;
  std::string_view s = source.substr(b, e - b);
  std::string_view name = s;
  if (name.size() > 2 && name.front() == '[' && name.back() == ']') name = name.substr(1, name.size() - 2);
  if (name.empty()) return std::nullopt;
  for (char c : name)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'))
      return std::nullopt;
  if (name[0] >= '0' && name[0] <= '9') return std::nullopt;
  if (detail::IEquals(name, "select")) return std::nullopt;
  return "select * from [" + std::string(name) + "]";
}

int32_t IntArg(const vb::Variant& v, int32_t fallback) {
  if (v.is_empty()) return fallback;
  return vb::CLng(v);
}

}  // namespace

Recordset::Recordset() = default;
Recordset::~Recordset() = default;

detail::CursorState& Recordset::open_state() const {
  if (!state_ || state_->closed) RaiseAdo(err::kObjectClosed);
  return *state_;
}

std::shared_ptr<detail::CursorState> Recordset::shared_state() const {
  if (owned_ || !state_) return owned_;
  return std::shared_ptr<detail::CursorState>(shared_from_this(), state_);
}

void Recordset::AttachInBlock(detail::CursorState* state) {
  owned_.reset();
  state_ = state;
}

void Recordset::Open(std::string_view source, const ConnectionRef& conn, int32_t cursor_type, int32_t lock_type,
                     const Params& params) {
  if (state_ && !state_->closed) RaiseAdo(err::kObjectOpen);
  if (!conn || conn->State() != adStateOpen) RaiseAdo(err::kConnectionUnusable);
  if (cursor_type < adOpenForwardOnly || cursor_type > adOpenStatic) RaiseAdo(err::kBadArgument);
  if (lock_type < adLockReadOnly || lock_type > adLockBatchOptimistic) RaiseAdo(err::kBadArgument);
  if (cursor_type == adOpenDynamic) cursor_type = adOpenKeyset;
  if (lock_type != adLockReadOnly) lock_type = adLockOptimistic;
  // An updatable set cannot be forward-only here: it is read whole, like a keyset set.
  if (lock_type != adLockReadOnly && cursor_type == adOpenForwardOnly) cursor_type = adOpenKeyset;
  detail::Driver& d = conn->driver();
  detail::SharedTranslation tr;
  bool own = false;
  tr.statement = SiteStatement(source, params, d.engine(), true, tr.params, own).statement;
  if (own) tr.params = params;
  if (!tr.statement->is_select)
    throw vb::ScriptError(err::kStatementFailed, "A record set can only be opened on a select statement.");
  owned_ = CursorState::Open(conn, std::move(tr), cursor_type, lock_type);
  state_ = owned_.get();
}

void Recordset::Open(const vb::Variant& source, const vb::Variant& active_connection,
                     const vb::Variant& cursor_type, const vb::Variant& lock_type, const Params& params) {
  ConnectionRef conn = active_connection.TryAs<Connection>();
  if (!conn) {
    if (!active_connection.is_string()) RaiseAdo(err::kConnectionUnusable);
    conn = std::make_shared<Connection>();
    conn->Open(active_connection.as_string());
  }
  const int32_t lock = IntArg(lock_type, adLockReadOnly);
  const int32_t type = IntArg(cursor_type, adOpenForwardOnly);
  if (source.is_string()) {
    Open(std::string_view(source.as_string()), conn, type, lock, params);
  } else {
    Open(vb::CStr(source), conn, type, lock, params);
  }
}

void Recordset::AttachForwardOnly(const ConnectionRef& conn, std::shared_ptr<detail::CursorState> state) {
  (void)conn;
  owned_ = std::move(state);
  state_ = owned_.get();
}

void Recordset::Close() {
  if (state_) state_->Close();
}

int32_t Recordset::State() const { return state_ && !state_->closed ? adStateOpen : adStateClosed; }

bool Recordset::Bof() const { return open_state().Bof(); }
bool Recordset::Eof() const { return open_state().Eof(); }

void Recordset::MoveFirst() {
  auto& st = open_state();
  st.MoveTo(0);
}

void Recordset::MoveNext() {
  auto& st = open_state();
  if (st.edit == CursorState::Edit::None && st.Eof()) RaiseAdo(err::kNoCurrentRecord);
  st.MoveTo(st.pos + 1);
}

void Recordset::MovePrevious() {
  auto& st = open_state();
  if (st.mode == CursorState::Mode::ForwardOnly) RaiseAdo(err::kNoBackwardFetch);
  if (st.edit == CursorState::Edit::None && st.Bof()) RaiseAdo(err::kNoCurrentRecord);
  // From EOF back to the last row; the count is needed only there.
  st.MoveTo((st.edit != CursorState::Edit::None || st.RowExists(st.pos) ? st.pos : std::min(st.pos, st.Count())) -
            1);
}

void Recordset::MoveLast() {
  auto& st = open_state();
  if (st.mode == CursorState::Mode::ForwardOnly) RaiseAdo(err::kNoBackwardFetch);
  const int64_t n = st.Count();
  st.MoveTo(n == 0 ? 0 : n - 1);
}

void Recordset::Move(int64_t n) {
  auto& st = open_state();
  if (n < 0 && st.mode == CursorState::Mode::ForwardOnly) RaiseAdo(err::kNoBackwardFetch);
  if (st.edit == CursorState::Edit::None) {
    // Move needs a current record to count from, as MoveNext does.
    if ((n >= 0 && st.Eof()) || (n <= 0 && st.Bof())) RaiseAdo(err::kNoCurrentRecord);
  }
  st.MoveTo(st.pos + n);
}

void Recordset::Move(const vb::Variant& n) { Move(static_cast<int64_t>(vb::CLng(n))); }

int32_t Recordset::RecordCount() const {
  auto& st = open_state();
  if (st.mode == CursorState::Mode::ForwardOnly) return -1;
  return static_cast<int32_t>(std::min<int64_t>(st.Count(), INT32_MAX));
}

int32_t Recordset::PageSize() const { return open_state().page_size; }

void Recordset::SetPageSize(int32_t rows) {
  auto& st = open_state();
  if (rows < 1) RaiseAdo(err::kBadArgument);
  st.page_size = rows;
}

void Recordset::SetPageSize(const vb::Variant& rows) { SetPageSize(vb::CLng(rows)); }

int32_t Recordset::PageCount() const {
  auto& st = open_state();
  if (st.mode == CursorState::Mode::ForwardOnly) return -1;
  const int64_t n = st.Count();
  return static_cast<int32_t>((n + st.page_size - 1) / st.page_size);
}

int32_t Recordset::AbsolutePage() const {
  auto& st = open_state();
  if (st.mode == CursorState::Mode::ForwardOnly) return adPosUnknown;
  if (st.edit == CursorState::Edit::Adding) return adPosUnknown;
  if (st.Bof()) return st.pos < 0 ? adPosBOF : adPosEOF;
  if (st.Eof()) return adPosEOF;
  return static_cast<int32_t>(st.pos / st.page_size + 1);
}

void Recordset::SetAbsolutePage(int32_t page) {
  auto& st = open_state();
  if (st.mode == CursorState::Mode::ForwardOnly) RaiseAdo(err::kNoBackwardFetch);
  if (page < 1) RaiseAdo(err::kBadArgument);
  st.MoveTo((static_cast<int64_t>(page) - 1) * st.page_size);
}

void Recordset::SetAbsolutePage(const vb::Variant& page) { SetAbsolutePage(vb::CLng(page)); }

int32_t Recordset::AbsolutePosition() const {
  auto& st = open_state();
  if (st.mode == CursorState::Mode::ForwardOnly) return adPosUnknown;
  if (st.edit == CursorState::Edit::Adding) return adPosUnknown;
  if (st.Bof()) return st.pos < 0 ? adPosBOF : adPosEOF;
  if (st.Eof()) return adPosEOF;
  return static_cast<int32_t>(st.pos + 1);
}

int32_t Recordset::FieldCount() const {
  auto& st = open_state();
  return static_cast<int32_t>(st.columns.size() - st.hidden);
}

FieldRef Recordset::Fields(std::string_view name) const {
  auto& st = open_state();
  const int32_t i = st.Index(name);
  if (i < 0) RaiseAdo(err::kItemNotFound);
  return std::make_shared<Field>(shared_state(), i);
}

int32_t Recordset::ColumnIndex(std::string_view name) const {
  const int32_t i = open_state().Index(name);
  if (i < 0) RaiseAdo(err::kItemNotFound);
  return i;
}

FieldRef Recordset::Fields(int32_t index) const {
  if (index < 0 || index >= FieldCount()) RaiseAdo(err::kItemNotFound);
  return std::make_shared<Field>(shared_state(), index);
}

FieldRef Recordset::Fields(const vb::Variant& key) const {
  const vb::Variant k = key.Value();
  if (k.is_string()) return Fields(std::string_view(k.as_string()));
  if (k.is_number()) return Fields(vb::CLng(k));
  RaiseAdo(err::kItemNotFound);
}

vb::Variant Recordset::Get(std::string_view name) const {
  auto& st = open_state();
  const int32_t i = st.Index(name);
  if (i < 0) RaiseAdo(err::kItemNotFound);
  return st.Value(i);
}

vb::Variant Recordset::Get(int32_t index) const {
  auto& st = open_state();
  if (index < 0 || static_cast<size_t>(index) >= st.columns.size() - st.hidden) RaiseAdo(err::kItemNotFound);
  return st.Value(index);
}

vb::Variant Recordset::Get(const vb::Variant& key) const {
  const vb::Variant k = key.Value();
  if (k.is_string()) return Get(std::string_view(k.as_string()));
  if (k.is_number()) return Get(vb::CLng(k));
  RaiseAdo(err::kItemNotFound);
}

void Recordset::Set(std::string_view name, const vb::Variant& value) {
  auto& st = open_state();
  const int32_t i = st.Index(name);
  if (i < 0) RaiseAdo(err::kItemNotFound);
  st.Assign(i, value);
}

void Recordset::Set(int32_t index, const vb::Variant& value) {
  auto& st = open_state();
  if (index < 0 || index >= FieldCount()) RaiseAdo(err::kItemNotFound);
  st.Assign(index, value);
}

void Recordset::AddNew() { open_state().AddNew(); }
void Recordset::Update() { open_state().Update(); }
void Recordset::CancelUpdate() { open_state().CancelUpdate(); }
bool Recordset::EditPending() const { return open_state().edit != CursorState::Edit::None; }

ConnectionRef Recordset::ActiveConnection() const {
  if (!state_ || state_->closed) return nullptr;
  return state_->conn;
}

struct ColumnIndexes::Kept {
  // Descriptions of one statement found on other connections (each keeps its own) whose names
  // are those of the one the columns were found for, so that a set of any of them finds the
  // columns kept without comparing names; the first is the one they were found for (empty: none
  // kept). Held, so that no other description takes the address of one while kept.
  static constexpr size_t kSameNames = 8;
  std::array<detail::Columns, kSameNames> same;
  size_t next_same = 1;
  size_t hidden = 0;
  std::vector<int32_t> indexes;
};

ColumnIndexes::ColumnIndexes(std::span<const std::string_view> names)
    : names_(names), kept_(std::make_unique<Kept>()) {}

ColumnIndexes::~ColumnIndexes() = default;

namespace {

// Whether two descriptions have the same names in the same order (then a name finds the same
// column in either).
bool SameNames(const detail::Columns& a, const detail::Columns& b) {
  if (a.size() != b.size()) return false;
  for (size_t c = 0; c < a.size(); ++c)
    if (a[c].name != b[c].name) return false;
  return true;
}

}  // namespace

std::span<const int32_t> ColumnIndexes::Of(const Recordset& rs) {
  const auto& st = rs.open_state();
  Kept& k = *kept_;
  // Which column a name finds depends on the names of the description and on the hidden
  // columns before the visible ones only.
  const detail::Columns& now = st.columns;
  if (now.identity() && k.hidden == st.hidden && !k.same[0].empty()) {
    for (const detail::Columns& c : k.same)
      if (c.SameAs(now)) return k.indexes;
    if (SameNames(k.same[0], now)) {
      k.same[k.next_same] = now;
      k.next_same = k.next_same + 1 < Kept::kSameNames ? k.next_same + 1 : 1;
      return k.indexes;
    }
  }
  k = Kept();
  for (const std::string_view name : names_) k.indexes.push_back(st.Index(name));
  if (now.identity()) {
    k.same[0] = now;
    k.hidden = st.hidden;
  }
  return k.indexes;
}

}  // namespace qv::ado
