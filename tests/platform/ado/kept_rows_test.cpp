// A read of several rows (a list's window, as a page opens it) may be answered again from memory
// while the database is unchanged, as a one-row read is: every change shows in the next read of
// the list, with its rows in their order, and an answer larger than the store keeps runs each time.
#include <functional>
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

class KeptRowsPostgresTest : public KeptRowsTest {};

// Read again on the same page, or on the next page while nothing was written, the list costs no
// statement of its own; once another process wrote, it runs again. An answer larger than the store
// keeps runs each time.
TEST_P(KeptRowsPostgresTest, ARepeatedListRunsNoStatementWhileNothingChanged) {
  EXPECT_EQ(List(conn_), "1:item1 2:item2 3:item3 ");
  // The tests share the cluster: a transaction another session ends between two reads moves the
  // snapshot, and the list runs again. Of a few tries, one shows the list kept, costing at most
  // `allowed` statements.
  const auto kept = [&](bool next_page, uint64_t allowed) {
    for (int k = 0; k < 5; ++k) {
      if (next_page) Page();
      const uint64_t before = Statements();
      EXPECT_EQ(List(conn_), "1:item1 2:item2 3:item3 ");
      if (Statements() - before <= allowed) return true;
    }
    return false;
  };
  EXPECT_TRUE(kept(false, 0));  // on the same page: none
  EXPECT_TRUE(kept(true, 1));   // on the next page: its snapshot alone
  uint64_t before = 0;
  RunOutside(*db_, "update items set name = 'changed' where id = 3");
  Page();
  before = Statements();
  EXPECT_EQ(List(conn_), "1:item1 2:item2 3:changed ");
  EXPECT_EQ(Statements() - before, 2u);  // the snapshot, then the list

  const std::string part(detail::CountCache::kBudgetBytes / 32, 'n');
  conn_->Execute("update items set note = ?", {Variant(part)});
  const std::string notes = "select id, note from items order by id";
  const std::string expected = "1:" + part + " 2:" + part + " 3:" + part + " ";
  Page();
  EXPECT_EQ(List(conn_, notes), expected);
  before = Statements();
  EXPECT_EQ(List(conn_, notes), expected);
  EXPECT_EQ(Statements() - before, 1u);  // not kept
}

INSTANTIATE_TEST_SUITE_P(Db, KeptRowsTest, testing::AllEngines(), testing::EngineName);
INSTANTIATE_TEST_SUITE_P(Db, KeptRowsPostgresTest, ::testing::Values(Engine::PostgreSQL), testing::EngineName);

}  // namespace
}  // namespace qv::ado::test
