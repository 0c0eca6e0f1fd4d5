// One-value reads answered from what the engine keeps (Connection::KeptFirstValue): the very value
// that the read it stands for gives (Execute or a keyset open, then Get(0)), or nothing, and
// then nothing run and nothing changed, so that the read itself goes on as it would have. The
// same for a first row read by its columns' names (Connection::KeptFirstRow).
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "tests/platform/ado/fixture.h"

namespace qv::ado::test {
namespace {

using vb::Variant;
using Read = Connection::FirstValueRead;

class FirstValueTest : public PageReadTest {
 protected:
  // The read itself: Execute's forward-only set or a keyset set, its first column.
  static Variant ByRead(const ConnectionRef& c, const std::string& sql, const Params& params, Read read) {
    RecordsetRef rs;
    if (read == Read::Execute) {
      rs = c->Execute(sql, params);
    } else {
      rs = std::make_shared<Recordset>();
      rs->Open(sql, c, adOpenKeyset, adLockReadOnly, params);
    }
    Variant v = rs->Get(0);
    rs->Close();
    return v;
  }
  uint64_t Statements() { return conn_->State() == adStateOpen ? conn_->driver().statements_run() : 0; }
  bool sqlite() const { return GetParam() == Engine::SQLite; }
};

constexpr Read kReads[] = {Read::Execute, Read::KeysetOpen};

const char* ReadName(Read read) { return read == Read::Execute ? "Execute" : "keyset open"; }

// Counts and other reads, of numbers, text, NULL and dates: once the engine kept the answer on
// the page (SQLite: in the page's shared read; PostgreSQL: under the snapshot the page took), the
// same value of the same type, with nothing run; on the next page the first read runs again
// (SQLite reads the database's version, PostgreSQL takes its snapshot), and then the rest are
// kept again.
TEST_P(FirstValueTest, AKeptAnswerIsTheReadsOwnValue) {
  conn_->Execute("update items set price = 2.5, made = '2001-02-03 04:05:06', note = 'x' where id = 3");
  const struct {
    std::string sql;
    Params params;
    vb::VarType type;
  } cases[] = {
      {"select count(id) from items", {}, vb::VarType::Long},
      {"select count(id) from items where qty > ?", {Variant(int32_t{1})}, vb::VarType::Long},
      {"select name from items where id = 2", {}, vb::VarType::String},
      {"select note from items where id = ?", {Variant(int32_t{1})}, vb::VarType::Null},
      {"select price from items where id = 3", {}, vb::VarType::Double},
      {"select made from items where id = 3", {}, vb::VarType::Date},
      {"select top 1 qty from items order by qty desc", {}, vb::VarType::Long},
      {"select count(id) from items where stamp < getdate()-1", {}, vb::VarType::Long},
  };
  // getdate() is bound as the moment it is read: the same on every read here.
  const vb::ScopedClock clock(detail::DateOf(2020, 1, 2, 3, 4, 5));
  for (Read read : kReads) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(ReadName(read)) + ": " + c.sql);
      Page();
      const Variant want = ByRead(conn_, c.sql, c.params, read);
      EXPECT_EQ(want.type(), c.type);
      for (int page = 0; page < 2; ++page) {
        const uint64_t before = Statements();
        const std::optional<Variant> kept = conn_->KeptFirstValue(c.sql, c.params, read);
        EXPECT_EQ(Statements(), before);
        EXPECT_TRUE(kept.has_value());
        if (kept) {
          EXPECT_EQ(kept->type(), want.type());
          EXPECT_EQ(kept->Text(), want.Text());
        }
        EXPECT_EQ(ByRead(conn_, c.sql, c.params, read).Text(), want.Text());
        Page();
        // The new page has not read the database's version (or taken a snapshot) yet: the read
        // runs first.
        EXPECT_FALSE(conn_->KeptFirstValue(c.sql, c.params, read));
        EXPECT_EQ(ByRead(conn_, c.sql, c.params, read).Text(), want.Text());
      }
    }
  }
}

// Wherever the read would run its statement or raise, nothing is given and nothing run; the read
// then gives what it gives without the short cut: every change, the next page's rows, its error.
// Where one engine still keeps the answer (`kept_by`), it is the read's value, with nothing run.
TEST_P(FirstValueTest, NothingWhereTheReadWouldRunOrRaise) {
  const std::string count = "select count(id) from items";
  const std::string name = "select name from items where id = 2";
  auto other = db_->Connect();
  const vb::ScopedClock clock(detail::DateOf(2020, 1, 2, 3, 4, 5));
  enum class KeptBy { Neither, SQLite, PostgreSQL };
  const struct {
    const char* what;
    std::string sql;
    std::function<void()> change;
    const char* want;  // the read's value after the change; nullptr: it raises `error`
    int32_t error = 0;
    bool read_before = true;  // the page read it (twice) before the change
    KeptBy kept_by = KeptBy::Neither;
  } cases[] = {
      {"nothing kept yet", "select qty from items where id = 1", [] {}, "1", 0, false},
      {"this connection's write", name, [&] { conn_->Execute("update items set name = 'mine' where id = 2"); },
       "mine"},
      {"this connection's write, counted", count, [&] { conn_->Execute("insert into items (name) values ('n')"); },
       "4"},
      {"another connection's write", name,
       [&] { other->Execute("update items set name = 'theirs' where id = 2"); }, "theirs"},
      {"another process's write, next page", count,
       [&] {
         RunOutside(*db_, "delete from items where name = 'n'");
         Page();
       },
       "3"},
      {"inside a transaction", name,
       [&] {
         conn_->BeginTrans();
         conn_->Execute("update items set name = 'in it' where id = 2");
       },
       "in it"},
      {"inside a transaction, counted", count,
       [&] {
         conn_->BeginTrans();
         conn_->Execute("delete from items where id = 1");
       },
       "2"},
      // PostgreSQL's snapshot is the server's: the one taken anew still finds what was kept under
      // it, as long as no session of the cluster (the suites run side by side) wrote in between.
      {"outside the page's shared read", name,
       [&] {
         conn_->Close();
         conn_->Open(db_->connstr());
         ByRead(conn_, name, {}, Read::KeysetOpen);
       },
       "item2", 0, true, KeptBy::PostgreSQL},
      // A snapshot serves a connection for a short while only (the page's shared read, all of it).
      {"an expired snapshot", name, [] { std::this_thread::sleep_for(std::chrono::milliseconds(150)); }, "item2",
       0, true, KeptBy::SQLite},
      {"the clock moved", "select count(id) from items where stamp < getdate()",
       [&] { vb::Clock::SetForThread(detail::DateOf(2020, 1, 2, 3, 4, 6)); }, "3"},
      {"no row", "select name from items where id = 99", [] {}, nullptr, err::kNoCurrentRecord},
      {"a closed connection", name, [&] { conn_->Close(); }, nullptr, err::kConnectionUnusable},
  };
  for (Read read : kReads) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(ReadName(read)) + ": " + c.what);
      Page();
      conn_->Execute("update items set name = 'item2' where id = 2");
      Page();
      const std::string server_before = sqlite() ? "" : ServerSnapshotOutside(*db_);
      ByRead(conn_, "select count(id) from owners", {}, read);  // the page's first read
      if (c.read_before)
        for (int i = 0; i < 2; ++i) ErrorOf([&] { ByRead(conn_, c.sql, {}, read); });
      c.change();
      const uint64_t before = Statements();
      const std::optional<Variant> kept = conn_->KeptFirstValue(c.sql, {}, read);
      EXPECT_EQ(Statements(), before);
      const bool keeps = c.kept_by == (sqlite() ? KeptBy::SQLite : KeptBy::PostgreSQL);
      // A PostgreSQL snapshot taken anew after another session's write is another one: then
      // nothing is kept for it yet.
      if (!keeps || sqlite() || ServerSnapshotOutside(*db_) == server_before) {
        EXPECT_EQ(kept.has_value(), keeps);
      }
      if (kept && c.want) {
        EXPECT_EQ(kept->Text(), c.want);
      }
      // The first row under the same rules; a read that finds no row is answered too.
      const std::optional<KeptRow> row = conn_->KeptFirstRow(c.sql, {}, read);
      EXPECT_EQ(Statements(), before);
      if (c.error == err::kNoCurrentRecord) {
        ASSERT_TRUE(row);
        EXPECT_TRUE(row->Eof());
      } else {
        EXPECT_EQ(row.has_value(), kept.has_value());
        if (row && kept) {
          EXPECT_EQ(row->Get(0).Text(), kept->Text());
        }
      }
      if (c.want)
        EXPECT_EQ(ByRead(conn_, c.sql, {}, read).Text(), c.want);
      else
        EXPECT_EQ(ErrorOf([&] { ByRead(conn_, c.sql, {}, read); }).number(), c.error);
      if (conn_->State() == adStateOpen && conn_->InTransaction()) conn_->RollbackTrans();
      vb::Clock::SetForThread(detail::DateOf(2020, 1, 2, 3, 4, 5));
    }
  }
}

// A page of another process's making (forked: its own handle, its own locks) shows in the next
// page's first read, and in the reads kept after it.
TEST_P(FirstValueTest, AWriteOfAnotherProcessShowsInTheNextPage) {
  if (!sqlite()) GTEST_SKIP() << "a forked writer of the file is SQLite's case";
  const std::string path = detail::ParseConnectionString(db_->connstr()).path;
  const std::string sql = "select name from items where id = 1";
  for (const char* name : {"forked", "forked again"}) {
    SCOPED_TRACE(name);
    for (int i = 0; i < 2; ++i) ByRead(conn_, sql, {}, Read::KeysetOpen);
    ASSERT_TRUE(conn_->KeptFirstValue(sql, {}, Read::KeysetOpen));
    ASSERT_TRUE(WriteFromAnotherProcess(path, std::string("update items set name = '") + name + "' where id = 1"));
    Page();
    EXPECT_FALSE(conn_->KeptFirstValue(sql, {}, Read::KeysetOpen));
    EXPECT_EQ(ByRead(conn_, sql, {}, Read::KeysetOpen).Text(), name);
    const std::optional<Variant> kept = conn_->KeptFirstValue(sql, {}, Read::KeysetOpen);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->Text(), name);
  }
}

// A keyset set describes its statement before its first window: where Execute alone read the
// same window (a row cap asks both for as many rows), PostgreSQL has yet to describe it, and the
// open asks the server; SQLite prepared it already.
TEST_P(FirstValueTest, AKeysetOpenWaitsForItsStatementsDescription) {
  const std::string sql = "select top 3 name from items order by id";
  for (int i = 0; i < 2; ++i) ByRead(conn_, sql, {}, Read::Execute);
  ASSERT_TRUE(conn_->KeptFirstValue(sql, {}, Read::Execute));
  const uint64_t before = Statements();
  EXPECT_EQ(conn_->KeptFirstValue(sql, {}, Read::KeysetOpen).has_value(), sqlite());
  EXPECT_EQ(Statements(), before);
  EXPECT_EQ(ByRead(conn_, sql, {}, Read::KeysetOpen).Text(), "item1");
  const std::optional<Variant> kept = conn_->KeptFirstValue(sql, {}, Read::KeysetOpen);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->Text(), "item1");
}

// PostgreSQL: a connection opened again within the request answers under the snapshot the
// request took on its first open, with nothing run; the next request takes its own, so that it
// sees another session's commit, and answers under it from then on.
TEST_P(FirstValueTest, TheRequestsSnapshotServesItsNextOpenAndTheNextRequestTakesItsOwn) {
  if (sqlite()) GTEST_SKIP() << "a snapshot kept for the request is PostgreSQL's";
  const std::string sql = "select name from items where id = 1";
  for (Read read : kReads) {
    for (const std::string name : {"outside", "outside again"}) {
      SCOPED_TRACE(std::string(ReadName(read)) + ": " + name);
      std::string before_commit;
      {
        const RequestScope request;
        Page();
        EXPECT_FALSE(conn_->KeptFirstValue(sql, {}, read));  // no snapshot yet this request
        before_commit = ByRead(conn_, sql, {}, read).Text();
        Page();
        const uint64_t before = Statements();
        const std::optional<Variant> kept = conn_->KeptFirstValue(sql, {}, read);
        EXPECT_EQ(Statements(), before);
        ASSERT_TRUE(kept);
        EXPECT_EQ(kept->Text(), before_commit);
        EXPECT_EQ(ByRead(conn_, sql, {}, read).Text(), before_commit);
        EXPECT_EQ(Statements(), before);  // the read itself is answered under it too
      }
      RunOutside(*db_, "update items set name = '" + name + "' where id = 1");
      const RequestScope request;
      Page();
      EXPECT_FALSE(conn_->KeptFirstValue(sql, {}, read));
      EXPECT_EQ(ByRead(conn_, sql, {}, read).Text(), name);
      Page();
      const std::optional<Variant> kept = conn_->KeptFirstValue(sql, {}, read);
      ASSERT_TRUE(kept);
      EXPECT_EQ(kept->Text(), name);
    }
  }
}

// One buffer that holds a statement after another (a call site's text kept where it is, written
// over), its values, getdate()'s moment and the read changing between reads: each answer is the
// read's own for what the buffer holds now, or nothing where the read raises.
TEST_P(FirstValueTest, TheTextsBufferIsReadAsItStandsNow) {
  std::string buffer;
  buffer.reserve(128);
  const char* const at = buffer.data();
  const vb::DateValue before_stamps = detail::DateOf(2001, 2, 3, 0, 0, 0);
  const vb::DateValue after_stamps = detail::DateOf(2020, 1, 2, 3, 4, 5);
  const struct {
    const char* sql;
    Params params;
    Read read;
    vb::DateValue now;
    const char* want;  // nullptr: the read raises
  } cases[] = {
      {"select name from items where id = 1", {}, Read::Execute, after_stamps, "item1"},
      {"select name from items where id = 2", {}, Read::Execute, after_stamps, "item2"},
      {"select name from items where id = 2", {}, Read::KeysetOpen, after_stamps, "item2"},
      {"select name from items where id = ?", {Variant(int32_t{3})}, Read::Execute, after_stamps, "item3"},
      {"select name from items where id = ?", {Variant(int32_t{1})}, Read::Execute, after_stamps, "item1"},
      {"select name from items where id = ?", {}, Read::Execute, after_stamps, nullptr},
      {"select name from items where id = ?", {Variant("2")}, Read::KeysetOpen, after_stamps, "item2"},
      {"items", {}, Read::KeysetOpen, after_stamps, "1"},
      {"items", {}, Read::Execute, after_stamps, nullptr},
      {"select count(id) from items where stamp < getdate()-1", {}, Read::Execute, before_stamps, "0"},
      {"select count(id) from items where stamp < getdate()-1", {}, Read::Execute, after_stamps, "3"},
      {"select count(id) from items where stamp < getdate()-1", {}, Read::KeysetOpen, before_stamps, "0"},
      {"select count(id) from items where stamp < getdate()-1", {}, Read::KeysetOpen, after_stamps, "3"},
      {"select qty from items where id = 2", {}, Read::KeysetOpen, after_stamps, "2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(ReadName(c.read)) + ": " + c.sql);
    buffer.assign(c.sql);
    ASSERT_EQ(buffer.data(), at);
    const vb::ScopedClock clock(c.now);
    if (!c.want) {
      EXPECT_ANY_THROW(ByRead(conn_, buffer, c.params, c.read));
      EXPECT_FALSE(conn_->KeptFirstValue(buffer, c.params, c.read));
      continue;
    }
    for (int i = 0; i < 2; ++i) EXPECT_EQ(ByRead(conn_, buffer, c.params, c.read).Text(), c.want);
    const uint64_t before = Statements();
    const std::optional<Variant> kept = conn_->KeptFirstValue(buffer, c.params, c.read);
    EXPECT_EQ(Statements(), before);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->Text(), c.want);
  }
}

// A kept first row against the read itself: no row, its values by name (NULL, a date, text in
// either case of the name, the first of two columns of one name) and the names the set refuses,
// with nothing run.
TEST_P(FirstValueTest, AKeptRowIsTheReadsFirstRowByName) {
  conn_->Execute("update items set made = '2001-02-03 04:05:06' where id = 2");
  const struct {
    std::string sql;
    Params params;
    std::vector<std::string> names;
  } cases[] = {
      {"select id, name from items where id = ?", {Variant(int32_t{2})}, {"id", "NAME", "Name"}},
      {"select name, note, made from items where id = ?", {Variant(int32_t{1})}, {"note", "name", "made"}},
      {"select made, qty from items where id = 2", {}, {"made", "qty"}},
      {"select name, qty as name from items where id = ?", {Variant(int32_t{3})}, {"name"}},
      {"select id, name from items where id = ?", {Variant(int32_t{2})}, {"type", "name", ""}},
      {"select id, name from items where id = ?", {Variant(int32_t{99})}, {"id"}},
  };
  for (Read read : kReads) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(ReadName(read)) + ": " + c.sql);
      Page();
      RecordsetRef rs;
      for (int i = 0; i < 2; ++i) {
        if (rs) rs->Close();
        if (read == Read::Execute) {
          rs = conn_->Execute(c.sql, c.params);
        } else {
          rs = std::make_shared<Recordset>();
          rs->Open(c.sql, conn_, adOpenKeyset, adLockReadOnly, c.params);
        }
        rs->Eof();  // a keyset set reads its first window here
      }
      const uint64_t before = Statements();
      const std::optional<KeptRow> kept = conn_->KeptFirstRow(c.sql, c.params, read);
      EXPECT_EQ(Statements(), before);
      ASSERT_TRUE(kept);
      ASSERT_EQ(kept->Eof(), rs->Eof());
      for (const std::string& name : c.names) {
        SCOPED_TRACE(name);
        const int32_t index = kept->ColumnIndex(name);
        if (rs->Eof()) continue;
        const int32_t number = ErrorOf([&] { rs->Get(name); }).number();
        if (number != 0) {
          EXPECT_EQ(number, err::kItemNotFound);
          EXPECT_EQ(index, -1);
          continue;
        }
        ASSERT_EQ(index, rs->ColumnIndex(name));
        const Variant want = rs->Get(name);
        const Variant got = kept->Get(index);
        EXPECT_EQ(got.type(), want.type());
        EXPECT_EQ(got.Text(), want.Text());
      }
      rs->Close();
    }
  }
}

// The answer behind a kept read is one object for as long as the engine keeps it: looked up again
// with nothing between, the very same (with nothing run), its first value KeptFirstValue's; after
// any change that could move what the read gives, none or another one. A caller that saw it
// before may count on it to tell that nothing moved.
TEST_P(FirstValueTest, TheKeptAnswerStaysOneObjectUntilAnythingCouldMoveIt) {
  const std::string sql = "select name from items where id = 2";
  auto other = db_->Connect();
  const struct {
    const char* what;
    std::function<void()> change;
  } cases[] = {
      {"nothing between", [] {}},
      {"this connection's write, elsewhere", [&] { conn_->Execute("update owners set name = name where 1 = 0"); }},
      {"this connection's write to the rows",
       [&] { conn_->Execute("update items set name = 'mine' where id = 2"); }},
      {"another connection's write", [&] { other->Execute("update owners set name = name where 1 = 0"); }},
      {"another process's write, next page",
       [&] {
         RunOutside(*db_, "update items set qty = qty where id = 1");
         Page();
       }},
      {"a transaction", [&] { conn_->BeginTrans(); }},
      {"closed", [&] { conn_->Close(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Page();
    conn_->Execute("update items set name = 'item2' where id = 2");
    Page();
    const std::string server_before = sqlite() ? "" : ServerSnapshotOutside(*db_);
    for (int i = 0; i < 2; ++i) ByRead(conn_, sql, {}, Read::KeysetOpen);
    const uint64_t before = Statements();
    const std::shared_ptr<const void> first = conn_->KeptFirstAnswer(sql, {}, Read::KeysetOpen);
    const std::optional<Variant> value = conn_->KeptFirstValue(sql, {}, Read::KeysetOpen);
    EXPECT_EQ(Statements(), before);
    const bool stood_still = sqlite() || ServerSnapshotOutside(*db_) == server_before;
    if (stood_still) {
      ASSERT_TRUE(first);
      ASSERT_TRUE(value);
      EXPECT_EQ(value->Text(), "item2");
    }
    if (!first) continue;
    c.change();
    const std::shared_ptr<const void> again =
        conn_->State() == adStateOpen ? conn_->KeptFirstAnswer(sql, {}, Read::KeysetOpen) : nullptr;
    if (std::string_view(c.what) == "nothing between") {
      if (stood_still) {
        EXPECT_EQ(again, first);
      }
    } else {
      EXPECT_NE(again, first);
    }
    if (conn_->State() == adStateOpen && conn_->InTransaction()) conn_->RollbackTrans();
  }
}

// One text, at one address, asked of two handles in turn on one thread, and asked again after its
// statement left a handle's cache: each answer is that handle's own read's, and a statement that
// left is not answered from memory until its read prepared it again.
TEST_P(FirstValueTest, OneTextAskedOfTwoHandlesAndAfterItsStatementLeft) {
  if (!sqlite()) GTEST_SKIP() << "a handle's cache of prepared statements is SQLite's";
  testing::TestDatabase other_db(GetParam());
  ConnectionRef other = other_db.Connect();
  other->ExecuteScript(ItemsDdl(GetParam()));
  other->ExecuteScript("INSERT INTO items (name, qty) VALUES ('a', 1), ('b', 2), ('c', 3), ('d', 4), ('e', 5)");
  other->Close();
  other->Open(other_db.connstr());
  other->ShareReadSnapshot();
  const std::string count = "select count(id) from items";
  const struct {
    ConnectionRef conn;
    const char* want;
  } handles[] = {{conn_, "3"}, {other, "5"}};
  for (Read read : kReads) {
    SCOPED_TRACE(ReadName(read));
    for (const auto& h : handles) EXPECT_EQ(ByRead(h.conn, count, {}, read).Text(), h.want);
    for (int round = 0; round < 3; ++round) {
      for (const auto& h : handles) {
        const uint64_t before = h.conn->driver().statements_run();
        const std::optional<Variant> kept = h.conn->KeptFirstValue(count, {}, read);
        EXPECT_EQ(h.conn->driver().statements_run(), before);
        ASSERT_TRUE(kept.has_value());
        EXPECT_EQ(kept->Text(), h.want);
      }
    }
    // More other statements than a handle keeps push the count's out of this one.
    for (int k = 0; k < 200; ++k) conn_->Execute("select qty + " + std::to_string(k) + " from items where id = 1");
    EXPECT_FALSE(conn_->KeptFirstValue(count, {}, read));
    const std::optional<Variant> still = other->KeptFirstValue(count, {}, read);
    ASSERT_TRUE(still.has_value());
    EXPECT_EQ(still->Text(), "5");
    EXPECT_EQ(ByRead(conn_, count, {}, read).Text(), "3");
    const std::optional<Variant> again = conn_->KeptFirstValue(count, {}, read);
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->Text(), "3");
  }
}

// One statement asked with more values in turn than a handle notes answers for, round after
// round: each answer is its own values' read's, with nothing run.
TEST_P(FirstValueTest, OneStatementAskedWithSeveralValuesInTurn) {
  if (!sqlite()) GTEST_SKIP() << "a handle's answers noted per prepared statement are SQLite's";
  Fill(6);  // beside the three: qty 1 to 6
  Page();
  const std::string sql = "select count(id) from items where qty >= ?";
  for (Read read : kReads) {
    SCOPED_TRACE(ReadName(read));
    std::vector<std::string> want;
    for (int32_t q = 0; q <= 5; ++q) want.push_back(ByRead(conn_, sql, {Variant(q)}, read).Text());
    EXPECT_EQ(want, (std::vector<std::string>{"9", "9", "7", "5", "3", "2"}));
    for (int round = 0; round < 3; ++round) {
      for (int32_t q = 0; q <= 5; ++q) {
        SCOPED_TRACE(q);
        const uint64_t before = Statements();
        const std::optional<Variant> kept = conn_->KeptFirstValue(sql, {Variant(q)}, read);
        EXPECT_EQ(Statements(), before);
        ASSERT_TRUE(kept.has_value());
        EXPECT_EQ(kept->Text(), want[static_cast<size_t>(q)]);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Db, FirstValueTest, testing::AllEngines(), testing::EngineName);

}  // namespace
}  // namespace qv::ado::test
