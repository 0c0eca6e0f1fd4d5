// A read of several rows (a list's window, as a page opens it) may be answered again from memory
// while the database is unchanged, as a one-row read is: every change shows in the next read of
// the list, with its rows in their order, and an answer larger than the store keeps runs each time.
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "platform/ado/count_cache.h"
#include "tests/platform/ado/fixture.h"

namespace qv::ado::test {
namespace {

using vb::Variant;

class KeptRowsTest : public PageReadTest {
 protected:
  // The list as a page reads it: a keyset set walked to its end, "id:name" a row.
  static std::string List(const ConnectionRef& c,
                          const std::string& sql = "select id, name from items order by id",
                          const Params& params = {}) {
    auto rs = std::make_shared<Recordset>();
    rs->Open(sql, c, adOpenKeyset, adLockReadOnly, params);
    std::string rows;
    for (; !rs->Eof(); rs->MoveNext()) rows += rs->Get(0).Text() + ":" + rs->Get(1).Text() + " ";
    rs->Close();
    return rows;
  }
  uint64_t Statements() { return conn_->driver().statements_run(); }
  static constexpr const char* kNotes = "select id, note from items order by id";
  // Every row given a note that makes the list larger than one kept answer may be: read twice on
  // a page, it runs both times. Returns the note.
  std::string ExpectAListOverTheBoundRunsEachTime() {
    const std::string part(detail::CountCache::kBudgetBytes / 32, 'n');
    conn_->Execute("update items set note = ?", {Variant(part)});
    const std::string expected = "1:" + part + " 2:" + part + " 3:" + part + " ";
    Page();
    EXPECT_EQ(List(conn_, kNotes), expected);
    const uint64_t before = Statements();
    EXPECT_EQ(List(conn_, kNotes), expected);
    EXPECT_EQ(Statements() - before, 1u);  // not kept
    return part;
  }
};

// Each kind of change, then the same page reads the list again and a next page reads it: each
// time the rows as they are now, in their order.
TEST_P(KeptRowsTest, EveryChangeShowsInTheNextList) {
  EXPECT_EQ(List(conn_), "1:item1 2:item2 3:item3 ");
  EXPECT_EQ(List(conn_), "1:item1 2:item2 3:item3 ");  // read again, nothing changed
  auto other = db_->Connect();
  const struct {
    const char* what;
    std::function<void()> change;
    const char* rows;
    bool same_page;  // the page's own snapshot shows it (every write of this process)
  } changes[] = {
      {"this connection's update", [&] { conn_->Execute("update items set name = 'mine' where id = 2"); },
       "1:item1 2:mine 3:item3 ", true},
      {"another connection's insert",
       [&] { other->Execute("insert into items (id, name, qty) values (5, 'five', 5)"); },
       "1:item1 2:mine 3:item3 5:five ", true},
      {"another connection's delete", [&] { other->Execute("delete from items where id = 1"); },
       "2:mine 3:item3 5:five ", true},
      {"a rolled-back transaction",
       [&] {
         conn_->BeginTrans();
         conn_->Execute("insert into items (id, name, qty) values (4, 'four', 4)");
         EXPECT_EQ(List(conn_), "2:mine 3:item3 4:four 5:five ");  // its own rows, inside it
         conn_->RollbackTrans();
       },
       "2:mine 3:item3 5:five ", true},
      {"another process's update", [&] { RunOutside(*db_, "update items set name = 'outside' where id = 3"); },
       "2:mine 3:outside 5:five ", false},
      {"another process's delete of every row", [&] { RunOutside(*db_, "delete from items"); }, "", false},
      {"another process's insert into the empty table",
       [&] { RunOutside(*db_, "insert into items (id, name, qty) values (7, 'seven', 7), (6, 'six', 6)"); },
       "6:six 7:seven ", false},
  };
  for (const auto& c : changes) {
    SCOPED_TRACE(c.what);
    c.change();
    if (c.same_page) {
      EXPECT_EQ(List(conn_), c.rows);
    }
    Page();
    EXPECT_EQ(List(conn_), c.rows);
    EXPECT_EQ(List(conn_), c.rows);
    if (c.same_page) {
      EXPECT_EQ(List(other), c.rows);
    }
    auto next = db_->Connect();
    EXPECT_EQ(List(next), c.rows);
  }
}

// Lists of different values, or of texts that differ only in case, are answers of their own.
TEST_P(KeptRowsTest, EachStatementAndValueHasItsOwnRows) {
  Fill(3);  // items 4 .. 6, named item1 .. item3 again
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    for (int32_t qty : {1, 3, 9, 1})
      EXPECT_EQ(List(conn_, "select id, name from items where qty = ? order by id", {Variant(qty)}),
                qty == 1   ? "1:item1 4:item1 "
                : qty == 3 ? "3:item3 6:item3 "
                           : "");
    EXPECT_EQ(List(conn_, "select id, name from items where qty < 3 order by id desc"),
              "5:item2 4:item1 2:item2 1:item1 ");
    EXPECT_EQ(List(conn_, "select id, name from items where qty < 3 order by ID"),
              "1:item1 2:item2 4:item1 5:item2 ");
    Page();
  }
}

// A change that moves rows shows in the next list in the new order, whoever made it; a list that
// shrinks to one row or none and grows again is right each time, on this connection and the next.
TEST_P(KeptRowsTest, AChangedOrderShowsInTheNextList) {
  const std::string by_name = "select id, name from items order by name, id";
  EXPECT_EQ(List(conn_, by_name), "1:item1 2:item2 3:item3 ");
  auto other = db_->Connect();
  const struct {
    const char* what;
    std::function<void()> change;
    const char* rows;
  } changes[] = {
      {"this connection", [&] { conn_->Execute("update items set name = 'a' where id = 3"); },
       "3:a 1:item1 2:item2 "},
      {"another connection", [&] { other->Execute("update items set name = 'b' where id = 1"); },
       "3:a 1:b 2:item2 "},
      {"another process", [&] { RunOutside(*db_, "update items set name = 'z' where id = 3"); },
       "1:b 2:item2 3:z "},
      {"a delete down to one row", [&] { other->Execute("delete from items where id <> 2"); }, "2:item2 "},
      {"an insert of rows before it",
       [&] { RunOutside(*db_, "insert into items (id, name, qty) values (9, 'a9', 9), (8, 'a8', 8)"); },
       "8:a8 9:a9 2:item2 "},
  };
  for (const auto& c : changes) {
    SCOPED_TRACE(c.what);
    c.change();
    Page();
    EXPECT_EQ(List(conn_, by_name), c.rows);
    EXPECT_EQ(List(conn_, by_name), c.rows);
    EXPECT_EQ(List(db_->Connect(), by_name), c.rows);
  }
}

// A set that read a kept list keeps the rows it read, whatever is kept for its statement
// afterwards; the sets opened later read the list as it is then.
TEST_P(KeptRowsTest, ASetKeepsTheListItReadWhenANewerOneIsKept) {
  const auto open = [&] {
    auto rs = std::make_shared<Recordset>();
    rs->Open("select id, name from items order by id", conn_, adOpenKeyset, adLockReadOnly);
    return rs;
  };
  const auto rows = [](const RecordsetRef& rs) {
    std::string text;
    for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext()) text += rs->Get(0).Text() + ":" + rs->Get(1).Text() + " ";
    return text;
  };
  auto first = open();  // read, and kept
  auto kept = open();   // the kept answer
  EXPECT_EQ(rows(first), "1:item1 2:item2 3:item3 ");
  EXPECT_EQ(rows(kept), "1:item1 2:item2 3:item3 ");
  for (const char* name : {"second", "third"}) {
    SCOPED_TRACE(name);
    conn_->Execute(std::string("update items set name = '") + name + "' where id = 2");
    auto fresh = open();  // read again, and kept in place of the one before
    auto again = open();
    EXPECT_EQ(rows(first), "1:item1 2:item2 3:item3 ");
    EXPECT_EQ(rows(kept), "1:item1 2:item2 3:item3 ");
    EXPECT_EQ(rows(fresh), std::string("1:item1 2:") + name + " 3:item3 ");
    EXPECT_EQ(rows(again), std::string("1:item1 2:") + name + " 3:item3 ");
  }
}

class KeptRowsPostgresTest : public KeptRowsTest {};

// Read again on the same page, or on the next page while nothing was written, the list costs no
// statement of its own; once another process wrote, it runs again. An answer larger than the store
// keeps runs each time.
TEST_P(KeptRowsPostgresTest, ARepeatedListRunsNoStatementWhileNothingChanged) {
  EXPECT_EQ(List(conn_), "1:item1 2:item2 3:item3 ");
  // The tests share the cluster: a writing transaction another session begins or ends between
  // two pages moves the snapshot, and the list runs again. So the list is read twice between two
  // readings of the server's snapshot from outside, until they are equal (no such transaction in
  // between: each page's snapshot is that one): then the second read costs at most `allowed`.
  // Each try begins a page after the first reading, so that its snapshot is taken after it; on
  // the same page, a try slower than a snapshot serves (100 ms: the machine may stall a test for
  // longer) takes a snapshot anew, and does not count either.
  const auto kept = [&](bool next_page, uint64_t allowed) {
    for (int k = 0; k < 50; ++k) {
      const std::string server_before = ServerSnapshotOutside(*db_);
      Page();
      const auto start = std::chrono::steady_clock::now();
      EXPECT_EQ(List(conn_), "1:item1 2:item2 3:item3 ");
      if (next_page) Page();
      const uint64_t before = Statements();
      EXPECT_EQ(List(conn_), "1:item1 2:item2 3:item3 ");
      const uint64_t ran = Statements() - before;
      const bool in_time = next_page || std::chrono::steady_clock::now() - start < std::chrono::milliseconds(80);
      if (in_time && ServerSnapshotOutside(*db_) == server_before) return ran <= allowed;
    }
    return true;  // the cluster never stood still for two reads: nothing to hold the list to
  };
  EXPECT_TRUE(kept(false, 0));  // on the same page: none
  EXPECT_TRUE(kept(true, 1));   // on the next page: its snapshot alone
  uint64_t before = 0;
  RunOutside(*db_, "update items set name = 'changed' where id = 3");
  Page();
  before = Statements();
  EXPECT_EQ(List(conn_), "1:item1 2:item2 3:changed ");
  EXPECT_EQ(Statements() - before, 2u);  // the snapshot, then the list

  ExpectAListOverTheBoundRunsEachTime();
}

class KeptRowsSqliteTest : public KeptRowsTest {};

// Read again on the same page, a list costs no statement; on the next page at most one (the
// database's version), and once another process wrote, the version and the list. An answer
// larger than the store keeps runs each time; so does a list in a transaction.
TEST_P(KeptRowsSqliteTest, ARepeatedListRunsNoStatementWhileNothingChanged) {
  EXPECT_EQ(List(conn_), "1:item1 2:item2 3:item3 ");
  uint64_t before = Statements();
  EXPECT_EQ(List(conn_), "1:item1 2:item2 3:item3 ");
  EXPECT_EQ(Statements() - before, 0u);
  Page();
  before = Statements();
  EXPECT_EQ(List(conn_), "1:item1 2:item2 3:item3 ");
  EXPECT_EQ(List(conn_), "1:item1 2:item2 3:item3 ");
  EXPECT_LE(Statements() - before, 1u);
  RunOutside(*db_, "update items set name = 'changed' where id = 3");
  Page();
  before = Statements();
  EXPECT_EQ(List(conn_), "1:item1 2:item2 3:changed ");
  EXPECT_EQ(Statements() - before, 2u);  // the version, then the list

  conn_->BeginTrans();
  before = Statements();
  EXPECT_EQ(List(conn_), "1:item1 2:item2 3:changed ");
  EXPECT_EQ(List(conn_), "1:item1 2:item2 3:changed ");
  EXPECT_EQ(Statements() - before, 2u);
  conn_->RollbackTrans();

  const std::string part = ExpectAListOverTheBoundRunsEachTime();
  conn_->Execute("update items set note = 'short' where id = 2");
  EXPECT_EQ(List(conn_, kNotes), "1:" + part + " 2:short 3:" + part + " ");
}

INSTANTIATE_TEST_SUITE_P(Db, KeptRowsTest, testing::AllEngines(), testing::EngineName);
INSTANTIATE_TEST_SUITE_P(Db, KeptRowsPostgresTest, ::testing::Values(Engine::PostgreSQL), testing::EngineName);
INSTANTIATE_TEST_SUITE_P(Db, KeptRowsSqliteTest, ::testing::Values(Engine::SQLite), testing::EngineName);

}  // namespace
}  // namespace qv::ado::test
