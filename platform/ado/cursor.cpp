// Record-set state: windows of rows, positions, counts and the edit buffer of updatable sets.
// What must stay true: a position is -1 (BOF), a row index, or the row count (EOF); a windowed
// set never reads more than the window it needs, and counts at most once; an Update changes at
// most the one row it read, matched on its key and on every value it read (NULL-safe).
#include "platform/ado/cursor.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "platform/vb/functions.h"

namespace qv::ado::detail {

namespace {

constexpr int64_t kFirstWindow = 64;  // forward-only results: the first read
constexpr int64_t kMinWindow = 20;
constexpr int64_t kMaxWindow = 4096;
constexpr const char* kHiddenPrefix = "__qv_k";
// Rows before a window from which PostgreSQL's sort for a tie-breaker costs more than finding
// out whether the order needs one.
constexpr int64_t kDeepWindow = 500;

}  // namespace

// Every visible column of a description by the hash of its name folded to lower case (open
// addressing, -1 empty), the first column of each name only; and which columns are the first of
// their names. Never changed once built.
struct NameTable {
  Columns columns;  // the description (held, so that no other takes its place while kept)
  size_t hidden = 0;
  std::vector<int32_t> slots;
  std::vector<bool> first_of_name;  // per visible column
};

void RaiseAdo(int32_t number) {
  const char* text = "";
  switch (number) {
    case err::kNoCurrentRecord:
      text = "Either BOF or EOF is True, or the current record has been deleted. Requested operation requires a "
             "current record.";
      break;
    case err::kBadArgument:
      text = "Arguments are of the wrong type, are out of acceptable range, or are in conflict with one another.";
      break;
    case err::kNotUpdatable:
      text = "Current Recordset does not support updating. This may be a limitation of the provider, or of the "
             "selected locktype.";
      break;
    case err::kItemNotFound:
      text = "Item cannot be found in the collection corresponding to the requested name or ordinal.";
      break;
    case err::kObjectClosed: text = "Operation is not allowed when the object is closed."; break;
    case err::kObjectOpen: text = "Operation is not allowed when the object is open."; break;
    case err::kConnectionUnusable:
      text = "The connection cannot be used to perform this operation. It is either closed or invalid in this "
             "context.";
      break;
    case err::kNoBackwardFetch: text = "Rowset does not support fetching backward."; break;
    case err::kRowChanged:
      text = "Row cannot be located for updating. Some values may have been changed since it was last read.";
      break;
    default: break;
  }
  throw vb::ScriptError(number, text);
}

std::shared_ptr<CursorState> CursorState::Open(const ConnectionRef& conn, SharedTranslation tr,
                                               int32_t cursor_type, int32_t lock_type) {
  auto st = std::make_shared<CursorState>();
  st->Start(conn, std::move(tr), cursor_type, lock_type);
  return st;
}

void CursorState::Start(const ConnectionRef& conn_ref, SharedTranslation translation, int32_t type, int32_t lock) {
  conn = conn_ref;
  driver = &conn->driver();
  cursor_type = type;
  lock_type = lock;
  tr = std::move(translation.statement);
  params = std::move(translation.params);
  if (cursor_type == adOpenForwardOnly && lock_type == adLockReadOnly)
    mode = Mode::ForwardOnly;
  else if (cursor_type == adOpenStatic || lock_type != adLockReadOnly)
    mode = Mode::Materialized;
  else
    mode = Mode::Windowed;
  if (lock_type != adLockReadOnly) PrepareUpdatable();

  if (mode == Mode::Materialized) {
    std::string sql = tr->sql;
    if (tr->top) sql += " LIMIT " + std::to_string(*tr->top);
    Result r = driver->Run(sql, params);
    SetColumns(std::move(r.columns));
    win = std::move(r.rows);
    count = static_cast<int64_t>(win.size());
    any_rows = !win.empty();
  } else if (mode == Mode::ForwardOnly) {
    Fetch(0, kFirstWindow, true);
  } else {
    // Nothing is read yet: the first window waits for the page size. Describing the statement
    // still checks it and names its columns now.
    Probe();
  }
  if (lock_type != adLockReadOnly && not_updatable.empty()) {
    // The origins go into a description of this set's own (the driver's stays as it is).
    std::vector<ColumnInfo> resolved = columns.Copy();
    driver->ResolveOrigins(resolved);
    SetColumns(Columns(std::move(resolved)));
    target.assign(columns.size() - hidden, nullptr);
    for (size_t i = hidden; i < columns.size(); ++i)
      if (!columns[i].origin.empty()) target[i - hidden] = table.Find(columns[i].origin);
    updatable = true;
  }
  pos = 0;
  conn->track(this);
}

namespace {

// The statement of a set over rows already read: none.
const std::shared_ptr<const Translation>& NoStatement() {
  static const std::shared_ptr<const Translation> none = std::make_shared<const Translation>();
  return none;
}

}  // namespace

void CursorState::StartOver(const ConnectionRef& conn_ref, Result result) {
  conn = conn_ref;
  driver = &conn->driver();
  mode = Mode::Materialized;
  cursor_type = adOpenForwardOnly;
  tr = NoStatement();
  SetColumns(std::move(result.columns));
  win = std::move(result.rows);
  count = static_cast<int64_t>(win.size());
  any_rows = !win.empty();
  conn->track(this);
}

// Adds the table's key as hidden leading columns so that Update can find the row again.
void CursorState::PrepareUpdatable() {
  if (!tr->single_table || tr->list_has_params || tr->from_end == std::string::npos) {
    not_updatable = "the record set does not read a single table";
    return;
  }
  try {
    table = driver->DescribeTable(tr->table, tr->schema);
  } catch (const vb::ScriptError&) {
    not_updatable = "the table cannot be described";
    return;
  }
  std::string keys;
  if (driver->engine() == Engine::SQLite) {
    keys = " rowid AS \"" + std::string(kHiddenPrefix) + "0\",";
    hidden = 1;
  } else {
    if (table.key.empty()) {
      not_updatable = "the table has no primary key";
      return;
    }
    for (size_t k = 0; k < table.key.size(); ++k)
      keys += " " + driver->Quote(table.key[k]) + " AS \"" + kHiddenPrefix + std::to_string(k) + "\",";
    hidden = table.key.size();
  }
  // The key columns go into a statement of this set's own (the shared one stays as it is).
  auto own = std::make_shared<Translation>(*tr);
  const size_t at = own->list_begin;
  own->sql.insert(at, keys);
  own->bound_window.reset();
  auto shift = [&](size_t& p) {
    if (p != std::string::npos && p >= at) p += keys.size();
  };
  shift(own->list_end);
  shift(own->from_end);
  shift(own->order_by);
  tr = std::move(own);
}

void CursorState::SetColumns(Columns cols) {
  columns = std::move(cols);
  recent_count = 0;
  names.reset();
}

bool OrderEndsInKey(Driver& driver, const Translation& tr) {
  if (!tr.single_table || tr.order_by == std::string::npos || tr.order_last_column.empty()) return false;
  try {
    const TableInfo& table = driver.DescribeTable(tr.table, tr.schema);
    return table.key.size() == 1 &&
           (driver.engine() == Engine::PostgreSQL ? tr.order_last_column == table.key[0]
                                                  : IEquals(tr.order_last_column, table.key[0]));
  } catch (const vb::ScriptError&) {
    return false;  // not a table the driver can describe (a view, say)
  }
}

namespace {

// Whether a window of `tr` starting after `offset` rows orders ties by the row's address.
// PostgreSQL orders rows that tie on the ORDER BY differently for different LIMITs, so that
// two windows of one set could repeat some rows and miss others. The row's physical address
// makes the order total for a single table. Where the order already ends in the table's
// one-column key it is total without it, and a window far into the set leaves it out: the
// server would otherwise sort every row before the window, which its index gives in order.
// Finding the key costs a catalog read (descriptions last one page), worth it only there;
// `ends_in_key` keeps the answer for the caller that passes it. Leaving it out or not gives the
// same order. SQLite's sort keeps ties in one order.
bool TieBreak(Driver& driver, const Translation& tr, int64_t offset, std::optional<bool>* ends_in_key) {
  if (driver.engine() != Engine::PostgreSQL || !tr.single_table || tr.order_by == std::string::npos) return false;
  if (offset < kDeepWindow) return true;
  if (!ends_in_key) return !OrderEndsInKey(driver, tr);
  if (!*ends_in_key) *ends_in_key = OrderEndsInKey(driver, tr);
  return !**ends_in_key;
}

}  // namespace

std::string WindowStatement(Driver& driver, const Translation& tr, int64_t first_rows, int64_t offset) {
  return WindowText(driver.engine(), tr, TieBreak(driver, tr, offset, nullptr), first_rows);
}

namespace {

// The window texts this thread built last, by statement (held, so that no other takes its
// address while kept), tie-breaker and first rows' count: a set of a statement opened again (a
// page opens the same ones on every request) finds its text built rather than copying the
// statement into a text of its own. One slot per hash; a text that finds its slot taken takes it.
struct BuiltWindow {
  std::shared_ptr<const Translation> tr;
  bool tie_break = false;
  int64_t first_rows = 0;
  std::shared_ptr<const std::string> sql;
};
constexpr size_t kBuiltWindowBits = 6;
thread_local std::array<BuiltWindow, size_t{1} << kBuiltWindowBits> built_windows;

}  // namespace

const std::string& CursorState::Window(int64_t first_rows, int64_t offset) {
  // Every window of a set reads one of two texts, whose parts stay as they are while the set is
  // open: the first rows' (on PostgreSQL, with its count in the text) and the bound one. Each is
  // found when first asked for and again only when its count or tie-breaker differs.
  const bool tie_break = TieBreak(*driver, *tr, offset, &order_ends_in_key);
  // The bound text without a tie-breaker comes made with the translation.
  if (!tie_break && first_rows <= 0 && tr->bound_window) return *tr->bound_window;
  KeptWindow& kept = windows[first_rows > 0 ? 1 : 0];
  if (!kept.sql || kept.tie_break != tie_break || kept.first_rows != first_rows) {
    const uint64_t key = reinterpret_cast<uintptr_t>(tr.get()) ^ (static_cast<uint64_t>(first_rows) << 1) ^
                         static_cast<uint64_t>(tie_break);
    const uint64_t h = key * 0x9E3779B97F4A7C15ull;
    BuiltWindow& built = built_windows[static_cast<size_t>(h >> (64 - kBuiltWindowBits))];
    if (!built.sql || built.tr != tr || built.tie_break != tie_break || built.first_rows != first_rows) {
      built.sql = std::make_shared<const std::string>(WindowText(driver->engine(), *tr, tie_break, first_rows));
      built.tr = tr;
      built.tie_break = tie_break;
      built.first_rows = first_rows;
    }
    kept.sql = built.sql;
    kept.tie_break = tie_break;
    kept.first_rows = first_rows;
  }
  return *kept.sql;
}

namespace {

// A window's row count or offset bound as BindCell binds a number, its text written over what
// `c` held.
[[gnu::noinline]] void WriteWindowValue(Cell& c, int64_t v) {
  c.kind = Cell::Int;
  c.i = v;
  char text[24];
  const auto end = std::to_chars(text, text + sizeof text, v).ptr;
  c.s.assign(text, static_cast<size_t>(end - text));
}
inline void WindowValue(Cell& c, int64_t v) {
  if (c.kind == Cell::Int && c.i == v) return;  // (an Int cell here always holds its digits)
  WriteWindowValue(c, v);
}

// The rows a set's first window asks for, as Fetch asks (one more than it needs, unless the
// statement's row cap ends it there); 0 when it reads none.
int64_t FirstAsk(const Translation& tr, int64_t n) {
  if (tr.top) n = std::min(n, *tr.top);
  if (n <= 0) return 0;
  return tr.top && n >= *tr.top ? n : n + 1;
}

}  // namespace

std::shared_ptr<const Result> KeptFirstWindow(Driver& driver, const Translation& tr,
                                              const std::vector<vb::Variant>& params, bool forward_only) {
  if (!driver.KeepsAnswers()) return nullptr;
  // Forward-only: Fetch(0, kFirstWindow); a keyset set: RowExists(0)'s first read of a page.
  const int64_t ask =
      FirstAsk(tr, forward_only ? kFirstWindow : std::max<int64_t>(CursorState::kDefaultPageSize, kMinWindow));
  if (ask == 0) return nullptr;
  // The values as RunWindow binds them, in cells this thread keeps for the next look (their texts'
  // buffers with them), one list for each number of the statement's own values up to a few, so
  // that the window's cells mostly hold their numbers already.
  const size_t own = params.size();
  thread_local std::array<std::vector<Cell>, 4> bound_by_count;
  std::vector<Cell>& bound = bound_by_count[std::min(own, bound_by_count.size() - 1)];
  const bool sqlite = driver.engine() == Engine::SQLite;
  // A keyset set on PostgreSQL first describes the bound text (Probe: both window values 0).
  const bool probe = !sqlite && !forward_only;
  bound.resize(sqlite || probe ? own + 2 : own);
  for (size_t k = 0; k < own; ++k) BindCellInto(bound[k], params[k]);
  if (sqlite) {
    WindowValue(bound[own], ask);
    WindowValue(bound[own + 1], 0);
    // Window(0, 0) without a tie-breaker (SQLite's sort keeps ties in one order).
    if (tr.bound_window) return driver.KeptAnswer(*tr.bound_window, bound);
    return driver.KeptAnswer(WindowText(Engine::SQLite, tr, false, 0), bound);
  }
  // PostgreSQL: the first window names its row count in the text and binds the statement's own
  // values alone, with the tie-breaker of a window at the start (no catalog read for it).
  const bool tie_break = TieBreak(driver, tr, 0, nullptr);
  if (probe) {
    // Only where the description asks nothing of the server.
    WindowValue(bound[own], 0);
    WindowValue(bound[own + 1], 0);
    const bool made = !tie_break && tr.bound_window;
    const bool known = made ? driver.DescribedFromMemory(*tr.bound_window, bound)
                            : driver.DescribedFromMemory(WindowText(Engine::PostgreSQL, tr, tie_break, 0), bound);
    if (!known) return nullptr;
    bound.resize(own);
  }
  // Written over this thread's last one (its buffer kept).
  thread_local std::string text;
  WindowTextInto(text, Engine::PostgreSQL, tr, tie_break, ask);
  return driver.KeptAnswer(text, bound);
}

// The statement with its window as two more bound values, so that every window of a set runs
// one prepared statement. On PostgreSQL the first window names its row count in the text: a plan
// for an unknown LIMIT assumes a tenth of the rows, so that the server would plan such a
// statement anew on each run rather than keep its plan.
Result CursorState::RunWindow(int64_t limit, int64_t offset, bool describe_only) {
  const Engine e = driver->engine();
  const bool literal = e == Engine::PostgreSQL && offset == 0 && !describe_only;
  // The statement's own values are bound once per set; only the window's two follow them.
  const size_t own = params.size();
  if (!bound_own) {
    bound.reserve(own + 2);
    for (const auto& p : params) bound.push_back(BindCell(p));
    bound_own = true;
  }
  bound.resize(literal ? own : own + 2);
  if (!literal) {
    WindowValue(bound[own], limit);
    WindowValue(bound[own + 1], offset);
  }
  const std::string& sql = Window(literal ? limit : 0, offset);
  return describe_only ? driver->DescribeQuery(sql, bound) : driver->RunKept(sql, bound);
}

void CursorState::Probe() {
  Result r = RunWindow(0, 0, true);
  SetColumns(std::move(r.columns));
  fetched = false;
}

void CursorState::Fetch(int64_t offset, int64_t n, bool sequential) {
  if (tr->top) n = std::min(n, *tr->top - offset);
  win_start = offset;
  fetched = true;
  if (n <= 0) {
    win.clear();
    kept_win.reset();
    return;
  }
  // One row more than asked tells whether the set goes on, without another query at the end.
  const bool capped = tr->top && offset + n >= *tr->top;
  const int64_t ask = capped ? n : n + 1;
  Result r = RunWindow(ask, offset, false);
  const Result& answer = r.kept ? *r.kept : r;
  // The rows name their columns again: a description kept from before a table changed gives way.
  const auto same = [&] {
    if (answer.columns.SameAs(columns)) return true;
    if (answer.columns.size() != columns.size()) return false;
    for (size_t c = 0; c < columns.size(); ++c)
      if (answer.columns[c].name != columns[c].name || answer.columns[c].type.kind != columns[c].type.kind)
        return false;
    return true;
  };
  if (hidden == 0 && !same()) SetColumns(answer.columns);
  if (r.kept) {
    win.clear();
    kept_win = std::move(r.kept);
  } else {
    kept_win.reset();
    win = std::move(r.rows);
  }
  const auto got = static_cast<int64_t>(rows().size());
  if (got > 0) any_rows = true;
  // A short window ends the set, unless it began past the end (then the end is not known).
  if (!count && got < ask && (got > 0 || offset == 0 || sequential)) count = offset + got;
  if (!count && capped && got == ask) count = offset + got;
}

bool CursorState::RowExists(int64_t p) {
  if (p < 0) return false;
  if (count && p >= *count) return false;
  if (p >= win_start && p < win_start + static_cast<int64_t>(rows().size())) return true;
  if (mode == Mode::Materialized) return false;
  if (fetched && p == win_start + static_cast<int64_t>(rows().size())) {
    // Reading on: windows double, so a long scan makes few queries.
    grow = std::min(std::max(grow, static_cast<int64_t>(rows().size())) * 2, kMaxWindow);
    Fetch(p, grow, true);
  } else {
    // A first read or a jump (a page, Move n): the page's rows.
    Fetch(p, std::max<int64_t>(page_size, kMinWindow), p == 0);
  }
  return p < win_start + static_cast<int64_t>(rows().size());
}

const Row& CursorState::RowAt(int64_t p) {
  if (!RowExists(p)) RaiseAdo(err::kNoCurrentRecord);
  return rows()[static_cast<size_t>(p - win_start)];
}

int64_t CursorState::Count() {
  if (count) return *count;
  std::string base = tr->sql;
  // The count needs no ORDER BY (unless a row cap makes the order matter).
  if (!tr->top && tr->order_by != std::string::npos && tr->params_before_order_by == params.size())
    base = tr->sql.substr(0, tr->order_by);
  if (tr->top) base += " LIMIT " + std::to_string(*tr->top);
  Result r = driver->Run("SELECT COUNT(*) FROM (" + base + ") AS qv_count", params);
  count = r.rows.empty() ? 0 : r.rows[0][0].i;
  return *count;
}

void CursorState::RequireOpen() const {
  if (closed) RaiseAdo(err::kObjectClosed);
}

bool CursorState::Bof() {
  RequireOpen();
  if (edit == Edit::Adding) return false;
  return pos < 0 || Empty();
}

bool CursorState::Empty() {
  if (any_rows) return false;
  if (count) return *count == 0;
  // Nothing read yet, or only a window past the end: look at the first row.
  return !RowExists(0);
}

bool CursorState::Eof() {
  RequireOpen();
  if (edit == Edit::Adding) return false;
  if (pos < 0) return Empty();
  return !RowExists(pos);
}

void CursorState::RequireCurrent() {
  RequireOpen();
  if (edit == Edit::Adding) return;
  if (pos < 0 || !RowExists(pos)) RaiseAdo(err::kNoCurrentRecord);
}

void CursorState::MoveTo(int64_t p) {
  RequireOpen();
  if (edit != Edit::None) Update();
  if (p < 0) {
    pos = -1;
    return;
  }
  if (RowExists(p)) {
    pos = p;
    return;
  }
  pos = mode == Mode::ForwardOnly ? p : Count();
  if (mode == Mode::ForwardOnly && count) pos = *count;
}

namespace {

// The names a page asks a set for are mostly literals of its code: the same spelling at the same
// address on every request, for every set of a statement. The columns found for them, by the
// description, the hidden columns before the visible ones, and the name's address and spelling;
// a name is found here when all of these are the same (its bytes compared), whatever its address
// held before. The description is held, so that no other takes its address while kept. A hash of
// the description and the address picks a group of four slots; a newer name takes the first of
// them, the names that held them moving one slot on (the last one out), so that up to four names
// of one hash all stay: which names share a hash depends on where the heap put them, and a page
// reading more of them than a group holds, in turn, would find none of them there. Thread-local,
// as the record sets that read them are.
struct Spelling {
  Columns columns;
  size_t hidden = 0;
  const char* at = nullptr;
  std::string name;
  int32_t index = -1;
};
constexpr size_t kSpellingBits = 10;
thread_local std::array<Spelling, size_t{1} << kSpellingBits> spellings;

constexpr size_t kSpellingWays = 4;

// The first slot of the group for `description` and `at`; the others follow it.
size_t SpellingSlot(const void* description, const char* at) {
  const uint64_t h = reinterpret_cast<uintptr_t>(description) * 0x9E3779B97F4A7C15ull ^
                     reinterpret_cast<uintptr_t>(at) * 0xC2B2AE3D27D4EB4Full;
  return static_cast<size_t>(h >> (64 - kSpellingBits)) & ~(kSpellingWays - 1);
}

}  // namespace

int32_t CursorState::Index(std::string_view name) const {
  const void* description = columns.identity();
  const size_t slot = SpellingSlot(description, name.data());
  const auto holds = [&](const Spelling& s) {
    return s.at == name.data() && s.columns.identity() == description && s.hidden == hidden &&
           std::string_view(s.name) == name && description;
  };
  for (size_t way = 0; way < kSpellingWays; ++way)
    if (holds(spellings[slot + way])) return spellings[slot + way].index;
  const int32_t found = Search(name);
  if (found >= 0 && description) {
    for (size_t way = kSpellingWays - 1; way > 0; --way)
      spellings[slot + way] = std::move(spellings[slot + way - 1]);
    Spelling& kept = spellings[slot];
    kept.columns = columns;
    kept.hidden = hidden;
    kept.at = name.data();
    kept.name.assign(name);
    kept.index = found;
  }
  return found;
}

int32_t CursorState::Search(std::string_view name) const {
  // A page reads the same columns in the same order on every row: the columns found so far
  // are kept in the order they were first asked for, and the one after the last found is tried
  // first. Each was the first column of its name when it was found, so a name equal to it has
  // that first column too.
  const size_t visible = columns.size() - hidden;
  auto matches = [&](int32_t i) {
    return static_cast<size_t>(i) < visible &&
           vb::EqualsIgnoreCase(columns[hidden + static_cast<size_t>(i)].name, name);
  };
  if (recent_count > 0 && matches(recent[recent_next])) {
    const int32_t found = recent[recent_next];
    recent_next = static_cast<uint8_t>((recent_next + 1) % recent_count);
    return found;
  }
  if (names) {
    // Read in the order of the columns, the name is mostly the column after the last one found
    // here: taken when it is the first column of its name.
    const auto next = static_cast<size_t>(last_found + 1);
    if (next < visible && names->first_of_name[next] && matches(static_cast<int32_t>(next))) {
      ++last_found;
      return last_found;
    }
    const int32_t found = FindByName(name);
    if (found >= 0) last_found = found;
    return found;
  }
  for (uint8_t k = 0; k < recent_count; ++k) {
    if (!matches(recent[k])) continue;
    recent_next = static_cast<uint8_t>((k + 1) % recent_count);
    return recent[k];
  }
  // A set read by more names than the columns kept (a row of settings read once, name by
  // name): its names go into a table once, and each is then found by its hash.
  if (recent_count == recent.size()) {
    IndexNames();
    const int32_t found = FindByName(name);
    if (found >= 0) last_found = found;
    return found;
  }
  // Then a scan of the names as the engine gave them, which mostly compares lengths: most sets
  // are read by a few names only, so anything built per open (a map, the names' hashes) costs
  // more than it saves.
  for (size_t i = hidden; i < columns.size(); ++i) {
    if (!vb::EqualsIgnoreCase(columns[i].name, name)) continue;
    const auto found = static_cast<int32_t>(i - hidden);
    recent[recent_count++] = found;
    recent_next = 0;  // after the last one kept, the first one again (the next row)
    return found;
  }
  return -1;
}

namespace {

// The tables this thread built last: a set of a statement opened again (the settings row, read
// on every page) finds its table built. Thread-local, as the record sets that use them are.
constexpr size_t kKeptNameTables = 8;
thread_local std::array<std::shared_ptr<const NameTable>, kKeptNameTables> kept_name_tables;
thread_local size_t next_kept_name_table = 0;

std::shared_ptr<const NameTable> BuildNameTable(const Columns& columns, size_t hidden) {
  auto t = std::make_shared<NameTable>();
  t->columns = columns;
  t->hidden = hidden;
  const size_t visible = columns.size() - hidden;
  size_t n = 16;
  while (n < 2 * visible) n *= 2;
  t->slots.assign(n, -1);
  t->first_of_name.assign(visible, false);
  const size_t mask = n - 1;
  for (size_t c = 0; c < visible; ++c) {
    const std::string& col = columns[hidden + c].name;
    for (size_t i = vb::NoCaseHash{}(col)&mask;; i = (i + 1) & mask) {
      const int32_t held = t->slots[i];
      if (held < 0) {
        t->slots[i] = static_cast<int32_t>(c);
        t->first_of_name[c] = true;
        break;
      }
      // A later column of a name already held is never found by that name: the first wins.
      if (vb::EqualsIgnoreCase(columns[hidden + static_cast<size_t>(held)].name, col)) break;
    }
  }
  return t;
}

}  // namespace

void CursorState::IndexNames() const {
  last_found = recent[recent_count - 1];
  for (const auto& t : kept_name_tables) {
    if (t && t->columns.SameAs(columns) && t->hidden == hidden) {
      names = t;
      return;
    }
  }
  names = BuildNameTable(columns, hidden);
  kept_name_tables[next_kept_name_table] = names;
  next_kept_name_table = (next_kept_name_table + 1) % kKeptNameTables;
}

int32_t CursorState::FindByName(std::string_view name) const {
  const std::vector<int32_t>& slots = names->slots;
  const size_t mask = slots.size() - 1;
  for (size_t i = vb::NoCaseHash{}(name)&mask;; i = (i + 1) & mask) {
    const int32_t held = slots[i];
    if (held < 0) return -1;
    if (vb::EqualsIgnoreCase(columns[hidden + static_cast<size_t>(held)].name, name)) return held;
  }
}

vb::Variant CursorState::Value(int32_t i) {
  const size_t col = hidden + static_cast<size_t>(i);
  // The current row of a set not being edited, already in the window (a page reads its values
  // row after row): converted where it is, without the checks of a read that needs a window.
  if (edit == Edit::None && !closed && pos >= win_start && (!count || pos < *count)) {
    const std::vector<Row>& held = rows();
    const auto at = static_cast<size_t>(pos - win_start);
    if (at < held.size()) return CellToVariant(held[at][col], columns[col].type);
  }
  RequireCurrent();
  if (edit != Edit::None && pending[i]) return CellToVariant(*pending[i], columns[col].type);
  if (edit == Edit::Adding) return vb::Variant::Null();
  // RequireCurrent found the current row in the window (reading it when needed).
  return CellToVariant(rows()[static_cast<size_t>(pos - win_start)][col], columns[col].type);
}

void CursorState::Assign(int32_t i, const vb::Variant& v) {
  RequireOpen();
  if (lock_type == adLockReadOnly) RaiseAdo(err::kNotUpdatable);
  if (!updatable)
    throw vb::ScriptError(err::kNotUpdatable, "The record set cannot be updated: " + not_updatable + ".");
  const TableColumn* col = target[i];
  if (!col)
    throw vb::ScriptError(err::kNotUpdatable, "Column '" + columns[hidden + i].name + "' cannot be updated.");
  if (edit == Edit::None) {
    RequireCurrent();
    edit = Edit::Editing;
    pending.assign(columns.size() - hidden, std::nullopt);
  }
  pending[i] = ConvertForColumn(v, *col);
}

void CursorState::AddNew() {
  RequireOpen();
  if (lock_type == adLockReadOnly) RaiseAdo(err::kNotUpdatable);
  if (!updatable)
    throw vb::ScriptError(err::kNotUpdatable, "The record set cannot be updated: " + not_updatable + ".");
  if (edit != Edit::None) Update();
  edit = Edit::Adding;
  pending.assign(columns.size() - hidden, std::nullopt);
}

void CursorState::CancelUpdate() {
  RequireOpen();
  edit = Edit::None;
  pending.clear();
}

void CursorState::Update() {
  RequireOpen();
  if (edit == Edit::Adding)
    Insert();
  else if (edit == Edit::Editing)
    Change();
  edit = Edit::None;
  pending.clear();
}

// The row of the table whose hidden key columns hold `key`, read with the set's own select list.
std::optional<Row> CursorState::Reread(const Row& key) {
  const bool pg = driver->engine() == Engine::PostgreSQL;
  std::string sql = tr->sql.substr(0, tr->from_end) + " WHERE ";
  std::vector<Cell> cells;
  if (!pg) {
    sql += "rowid = ?";
    cells.push_back(key[0]);
  } else {
    for (size_t k = 0; k < hidden; ++k) {
      if (k) sql += " AND ";
      sql += driver->Quote(table.key[k]) + " = " + Placeholder(Engine::PostgreSQL, k + 1);
      cells.push_back(key[k]);
    }
  }
  Result r = driver->RunCells(sql, cells);
  if (r.rows.empty()) return std::nullopt;
  return std::move(r.rows[0]);
}

void CursorState::Insert() {
  const bool pg = driver->engine() == Engine::PostgreSQL;
  std::string names, marks;
  std::vector<Cell> cells;
  std::vector<std::string> seen;
  for (size_t i = 0; i < pending.size(); ++i) {
    if (!pending[i]) continue;
    const std::string& name = target[i]->name;
    if (std::find_if(seen.begin(), seen.end(), [&](const std::string& s) { return IEquals(s, name); }) !=
        seen.end())
      continue;  // two record-set columns of one table column: the first wins
    seen.push_back(name);
    if (!cells.empty()) {
      names += ", ";
      marks += ", ";
    }
    names += driver->Quote(name);
    cells.push_back(*pending[i]);
    marks += Placeholder(driver->engine(), cells.size());
  }
  std::string sql = "INSERT INTO " + table.quoted;
  sql += cells.empty() ? " DEFAULT VALUES" : " (" + names + ") VALUES (" + marks + ")";
  Row key(hidden);
  if (pg) {
    sql += " RETURNING ";
    for (size_t k = 0; k < hidden; ++k) sql += (k ? ", " : "") + driver->Quote(table.key[k]);
    Result r = driver->RunCells(sql, cells);
    if (!r.rows.empty()) key = r.rows[0];
  } else {
    driver->RunCells(sql, cells);
    key[0].kind = Cell::Int;
    key[0].i = driver->LastInsertRowid();
    key[0].s = std::to_string(key[0].i);
  }
  conn->set_records_affected(1);
  std::optional<Row> row = Reread(key);
  if (!row) {
    row.emplace(columns.size());
    for (size_t k = 0; k < hidden; ++k) (*row)[k] = key[k];
    for (size_t i = 0; i < pending.size(); ++i)
      if (pending[i]) (*row)[hidden + i] = *pending[i];
  }
  win.push_back(std::move(*row));
  count = static_cast<int64_t>(win.size());
  pos = *count - 1;
  any_rows = true;
}

void CursorState::Change() {
  const bool pg = driver->engine() == Engine::PostgreSQL;
  const Row& current = RowAt(pos);
  std::string sets, where;
  std::vector<Cell> cells;
  auto mark = [&]() { return Placeholder(driver->engine(), cells.size()); };
  std::vector<std::string> seen;
  for (size_t i = 0; i < pending.size(); ++i) {
    if (!pending[i]) continue;
    const std::string& name = target[i]->name;
    if (std::find_if(seen.begin(), seen.end(), [&](const std::string& s) { return IEquals(s, name); }) !=
        seen.end())
      continue;
    seen.push_back(name);
    cells.push_back(*pending[i]);
    sets += (sets.empty() ? "" : ", ") + driver->Quote(name) + " = " + mark();
  }
  if (cells.empty()) return;
  if (!pg) {
    cells.push_back(current[0]);
    where = "rowid = " + mark();
  } else {
    for (size_t k = 0; k < hidden; ++k) {
      cells.push_back(current[k]);
      where += (k ? " AND " : "") + driver->Quote(table.key[k]) + " = " + mark();
    }
  }
  // Optimistic check: every value read must still be there.
  std::vector<std::string> checked;
  for (size_t i = 0; i < target.size(); ++i) {
    if (!target[i]) continue;
    const std::string& name = target[i]->name;
    if (std::find_if(checked.begin(), checked.end(), [&](const std::string& s) { return IEquals(s, name); }) !=
        checked.end())
      continue;
    checked.push_back(name);
    cells.push_back(current[hidden + i]);
    where += " AND " + driver->Quote(name) + (pg ? " IS NOT DISTINCT FROM " : " IS ") + mark();
  }
  Result r = driver->RunCells("UPDATE " + table.quoted + " SET " + sets + " WHERE " + where, cells);
  conn->set_records_affected(r.affected);
  if (r.affected == 0) RaiseAdo(err::kRowChanged);
  Row key(current.begin(), current.begin() + static_cast<long>(hidden));
  std::optional<Row> row = Reread(key);
  Row& slot = win[static_cast<size_t>(pos - win_start)];
  if (row) {
    slot = std::move(*row);
  } else {
    for (size_t i = 0; i < pending.size(); ++i)
      if (pending[i]) slot[hidden + i] = *pending[i];
  }
}

CursorState::CursorState() {}

CursorState::~CursorState() {
  // An open set dropped without Close leaves its connection's list (which it still holds).
  if (listed && conn) conn->untrack(this);
}

void CursorState::Close() {
  if (listed && conn) conn->untrack(this);
  closed = true;
  win.clear();
  win.shrink_to_fit();
  kept_win.reset();
  bound.clear();
  bound_own = false;
  pending.clear();
  edit = Edit::None;
  driver = nullptr;
  conn.reset();
}

}  // namespace qv::ado::detail
