// Counts repeat on every list page and in the statistics, and the engine may answer a repeated
// count without counting again: every change of the rows, by this connection or by any other,
// committed or inside this connection's own transaction, shows in the very next count.
#include "tests/platform/ado/fixture.h"

namespace qv::ado::test {
namespace {

using vb::Variant;

class CountTest : public DbTest {
 protected:
  // A list page's total: the record set's count.
  int64_t ListCount(const ConnectionRef& c, int32_t above) {
    auto rs = std::make_shared<Recordset>();
    rs->Open("select * from items where qty > ? order by id desc", c, adOpenKeyset, adLockReadOnly,
             {Variant(above)});
    return rs->RecordCount();
  }
  // A counter: a count statement of its own.
  int64_t Counter(const ConnectionRef& c, int32_t above) {
    return c->Execute("select count(id) from items where qty > ?", {Variant(above)})->Get(0).as_long();
  }
  void ExpectCounts(const ConnectionRef& c, int64_t above_10, int64_t above_25) {
    EXPECT_EQ(ListCount(c, 10), above_10);
    EXPECT_EQ(Counter(c, 10), above_10);
    EXPECT_EQ(ListCount(c, 25), above_25);
    EXPECT_EQ(Counter(c, 25), above_25);
  }
};

TEST_P(CountTest, EveryChangeShowsInTheNextCount) {
  Fill(30);
  auto other = db_->Connect();
  ExpectCounts(conn_, 20, 5);
  ExpectCounts(conn_, 20, 5);  // asked again, nothing changed
  ExpectCounts(other, 20, 5);

  // A row of this connection, then one of another connection.
  conn_->Execute("insert into items (name, qty) values ('mine', 40)");
  ExpectCounts(conn_, 21, 6);
  other->Execute("insert into items (name, qty) values ('theirs', 20)");
  ExpectCounts(conn_, 22, 6);
  ExpectCounts(other, 22, 6);

  // A change of the counted column, a delete and a script, each through the other connection.
  other->Execute("update items set qty = 1 where name = 'mine'");
  ExpectCounts(conn_, 21, 5);
  other->Execute("delete from items where qty = 30");
  ExpectCounts(conn_, 20, 4);
  other->ExecuteScript(
      "INSERT INTO items (name, qty) VALUES ('a', 50); INSERT INTO items (name, qty) VALUES ('b', 11)");
  ExpectCounts(conn_, 22, 5);

  // A record set's own update.
  auto rs = std::make_shared<Recordset>();
  rs->Open("select * from items where name = 'b'", other, adOpenKeyset, adLockOptimistic);
  rs->Set("qty", Variant(int32_t{99}));
  rs->Update();
  rs->Close();
  ExpectCounts(conn_, 22, 6);
}

TEST_P(CountTest, TransactionsCountTheirOwnRowsOthersOnlyAfterTheCommit) {
  Fill(30);
  auto other = db_->Connect();
  ExpectCounts(conn_, 20, 5);
  ExpectCounts(other, 20, 5);

  conn_->BeginTrans();
  conn_->Execute("insert into items (name, qty) values ('new', 40)");
  ExpectCounts(conn_, 21, 6);  // the transaction sees its own row ...
  ExpectCounts(other, 20, 5);  // ... the other connection does not yet
  conn_->RollbackTrans();
  ExpectCounts(conn_, 20, 5);
  ExpectCounts(other, 20, 5);

  conn_->BeginTrans();
  conn_->Execute("delete from items where qty > 25");
  ExpectCounts(conn_, 15, 0);
  ExpectCounts(other, 20, 5);
  conn_->CommitTrans();
  ExpectCounts(other, 15, 0);
  ExpectCounts(conn_, 15, 0);
}

// A count against the clock (getdate() is the time of the request): right each time it is asked.
TEST_P(CountTest, CountsOverTheClock) {
  conn_->Execute("insert into items (name, made) values ('recent', ?)", {Variant(vb::Now())});
  conn_->Execute("insert into items (name, made) values ('old', ?)",
                 {Variant(vb::DateAdd("d", -2, Variant(vb::Now())))});
  for (int k = 0; k < 2; ++k) {
    EXPECT_EQ(Scalar("select count(id) from items where made >= getdate()-1").as_long(), 1);
    EXPECT_EQ(Scalar("select count(id) from items where made >= getdate()-3").as_long(), 2);
  }
}

INSTANTIATE_TEST_SUITE_P(Db, CountTest, testing::AllEngines(), testing::EngineName);

}  // namespace
}  // namespace qv::ado::test
