// The state behind an open record set: its statement, columns, the rows read so far and the
// position, plus the edit buffer of an updatable set. Internal to the data access layer.
// Keyset read-only sets read their rows in windows (LIMIT/OFFSET) and count only when asked;
// static and updatable sets read all rows at open; forward-only sets read windows that grow.
// Belongs to the thread of its Connection.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/ado/ado.h"
#include "platform/ado/dialect.h"
#include "platform/ado/driver.h"

namespace qv::ado::detail {

[[noreturn]] void RaiseAdo(int32_t number);

struct NameTable;  // a description's columns by name (cursor.cpp)

// Whether `tr` reads one table and its ORDER BY ends in that table's one-column key, named as a
// column of the table itself (no alias of the select list takes the name) and looked up in the
// schema the statement names: then no two rows tie on its order.
bool OrderEndsInKey(Driver& driver, const Translation& tr);

// The text that reads a window of `tr`'s rows starting after `offset` rows: LIMIT and OFFSET are
// the two values bound after the statement's own, or, with `first_rows` > 0, the first rows'
// LIMIT is written in the text.
std::string WindowStatement(Driver& driver, const Translation& tr, int64_t first_rows, int64_t offset);

// The answer the driver keeps from memory for the first window that a read-only set of `tr`
// with `params` reads when it is opened and its first row is read: forward-only (`forward_only`,
// Execute's sets), else a keyset set of the page size sets start with. Null when the driver
// would have to run the statement for it, or (PostgreSQL) describe a keyset set's statement
// first (it runs nothing here).
std::shared_ptr<const Result> KeptFirstWindow(Driver& driver, const Translation& tr,
                                              const std::vector<vb::Variant>& params, bool forward_only);

struct CursorState {
  enum class Mode { ForwardOnly, Windowed, Materialized };
  enum class Edit { None, Editing, Adding };

  // Defined out of line, so that a state made by make_shared is not zeroed before its members are
  // set (each has its own start).
  CursorState();
  ~CursorState();
  CursorState(const CursorState&) = delete;
  CursorState& operator=(const CursorState&) = delete;

  // Opens a cursor over `tr` on `conn` (already translated).
  static std::shared_ptr<CursorState> Open(const ConnectionRef& conn, SharedTranslation tr, int32_t cursor_type,
                                           int32_t lock_type);
  // As Open, in this state (made, never opened).
  void Start(const ConnectionRef& conn, SharedTranslation tr, int32_t cursor_type, int32_t lock_type);
  // A forward-only cursor over rows already read (a row-returning statement that is not a select),
  // in this state (made, never opened).
  void StartOver(const ConnectionRef& conn, Result result);

  // ---- position ----
  bool RowExists(int64_t p);  // reads the window holding p when needed
  const Row& RowAt(int64_t p);
  int64_t Count();  // exact row count (counts once)
  bool AtBof() const { return pos < 0; }
  bool Bof();
  bool Eof();
  void RequireOpen() const;
  void RequireCurrent();   // raises 3021 without a current row (an added row counts)
  void MoveTo(int64_t p);  // p clamped to [-1, count]; flushes a pending edit first

  // ---- values ----
  int32_t Index(std::string_view name) const;  // visible column index or -1
  vb::Variant Value(int32_t visible);
  void Assign(int32_t visible, const vb::Variant& v);
  void AddNew();
  void Update();
  void CancelUpdate();

  void Close();

  ConnectionRef conn;
  // Its place in the list of the sets open on `conn` (Connection::track), while `listed`.
  CursorState* prev_open = nullptr;
  CursorState* next_open = nullptr;
  bool listed = false;
  Driver* driver = nullptr;
  Mode mode = Mode::Windowed;
  int32_t cursor_type = adOpenForwardOnly;
  int32_t lock_type = adLockReadOnly;
  bool closed = false;
  // The statement as translated, shared with every set of its text (an updatable set's own, its
  // key columns added at open), never changed; its values are `params`.
  std::shared_ptr<const Translation> tr;
  std::vector<vb::Variant> params;

  Columns columns;  // hidden key columns first, then the visible ones (shared with the driver)
  size_t hidden = 0;
  // The visible columns Index found, in the order first asked for, tried first (`recent_next`
  // the one expected next); whatever replaces `columns` empties it (SetColumns does).
  mutable std::array<int32_t, 16> recent{};
  mutable uint8_t recent_count = 0;
  mutable uint8_t recent_next = 0;
  // Once more names are asked for than `recent` holds: the description's name table (built once
  // per description and thread, see cursor.cpp), and the column it found last.
  mutable std::shared_ptr<const NameTable> names;
  mutable int32_t last_found = -1;

  int64_t win_start = 0;
  std::vector<Row> win;  // rows win_start .. win_start + rows().size() - 1 (unless kept_win holds them)
  // A window the driver answered with an answer it kept: its rows, shared (win then stays empty).
  // Only a window read by Fetch comes so; the rows an updatable set changes are its own.
  std::shared_ptr<const Result> kept_win;
  const std::vector<Row>& rows() const { return kept_win ? kept_win->rows : win; }
  std::optional<int64_t> count;
  int64_t grow = 64;      // size of the next sequential window
  bool any_rows = false;  // a row has been seen (the set is not empty)
  bool fetched = false;   // a window has been read (win/win_start mean something)
  int64_t pos = 0;        // -1: BOF; count: EOF
  static constexpr int32_t kDefaultPageSize = 10;
  int32_t page_size = kDefaultPageSize;

  // Updatable sets.
  bool updatable = false;
  std::string not_updatable;  // why not, for the error description
  TableInfo table;
  std::vector<const TableColumn*> target;  // per visible column: the table column, or null
  Edit edit = Edit::None;
  std::vector<std::optional<Cell>> pending;  // per visible column

 private:
  // A window's text as RunWindow last built it (see Window).
  struct KeptWindow {
    std::shared_ptr<const std::string> sql;  // null until built; shared with this thread's sets
    bool tie_break = false;
    int64_t first_rows = 0;
  };
  // The text of a window starting after `offset` rows (WindowStatement's), kept for the next read.
  const std::string& Window(int64_t first_rows, int64_t offset);
  std::array<KeptWindow, 2> windows;      // [0]: LIMIT and OFFSET bound; [1]: the first rows' count
  std::optional<bool> order_ends_in_key;  // OrderEndsInKey, once a deep window asked
  // The values RunWindow binds: params as BindCell makes them (once `bound_own`), then the
  // window's LIMIT and OFFSET when they are bound.
  std::vector<Cell> bound;
  bool bound_own = false;

  void Fetch(int64_t offset, int64_t n, bool sequential);
  Result RunWindow(int64_t limit, int64_t offset, bool describe_only);
  void Probe();
  bool Empty();  // no rows at all (reads the first window when nothing is known)
  void SetColumns(Columns cols);
  void IndexNames() const;                          // sets names
  int32_t FindByName(std::string_view name) const;  // in names: visible index or -1
  int32_t Search(std::string_view name) const;      // Index without the names kept for it

  void PrepareUpdatable();
  std::optional<Row> Reread(const Row& hidden_key);
  void Insert();
  void Change();
};

}  // namespace qv::ado::detail
