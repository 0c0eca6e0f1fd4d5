// Counts repeat on every list page and in the statistics, and the engine may answer a repeated
// count without counting again: every change of the rows, by this connection or by any other,
// committed or inside this connection's own transaction, shows in the very next count.
#include <libpq-fe.h>

#include <chrono>
#include <thread>

#include "platform/ado/connstr.h"
#include "platform/ado/driver.h"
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

// A connection handed out by the pool again counts afresh what changed while it was idle.
TEST_P(CountTest, APooledConnectionCountsWhatChangedWhileItWasIdle) {
  Fill(30);
  const auto reopen = [&] {
    conn_->Close();
    conn_->Open(db_->connstr());
  };
  ExpectCounts(conn_, 20, 5);
  reopen();
  ExpectCounts(conn_, 20, 5);
  reopen();
  db_->Connect()->Execute("insert into items (name, qty) values ('idle', 30)");
  ExpectCounts(conn_, 21, 6);
  reopen();
  conn_->Execute("delete from items where qty > 28");
  reopen();
  ExpectCounts(conn_, 18, 3);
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

// Counts belong to the database: a pooled connection closed for being idle takes none with it.
// (On PostgreSQL the cluster's snapshot moves with every transaction of the tests running beside
// this one, so only the answers are checked there, not the statements they cost.)
TEST_P(CountTest, CountsOutliveAConnectionClosedForBeingIdle) {
  const bool sqlite = GetParam() == testing::Engine::SQLite;
  Fill(30);
  const PoolLimits limits = GetPoolLimits();
  SetPoolLimits({limits.max_per_string, 1});
  const auto statements = [&] { return conn_->driver().statements_run(); };
  // What a count answered from memory costs on a connection that counted it before.
  EXPECT_EQ(Counter(conn_, 10), 20);
  uint64_t before = statements();
  EXPECT_EQ(Counter(conn_, 10), 20);
  const uint64_t from_memory = statements() - before;
  const auto idle_close = [&] {
    conn_->Close();
    for (int k = 0; k < 200 && OpenConnectionCount(db_->connstr()) > 0; ++k)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(OpenConnectionCount(db_->connstr()), 0);  // every driver closed by the sweeper
    conn_->Open(db_->connstr());
  };
  idle_close();
  before = statements();
  EXPECT_EQ(Counter(conn_, 10), 20);
  if (sqlite) {
    EXPECT_EQ(statements() - before, from_memory);  // no count run
  }

  // A change by another connection while this one was closed: counted again.
  db_->Connect()->Execute("insert into items (name, qty) values ('new', 30)");
  idle_close();
  before = statements();
  EXPECT_EQ(Counter(conn_, 10), 21);
  if (sqlite) {
    EXPECT_GT(statements() - before, from_memory);
  }
  // And a change by this connection after the idle close.
  conn_->Execute("delete from items where qty > 28");
  EXPECT_EQ(Counter(conn_, 10), 18);
  SetPoolLimits(limits);
}

// On PostgreSQL, writers outside this process: libpq sessions of their own.
class CountPostgresTest : public CountTest {
 protected:
  struct Outside {
    PGconn* conn = nullptr;
    ~Outside() { PQfinish(conn); }
    void Run(const char* sql) const {
      PGresult* res = PQexec(conn, sql);
      const ExecStatusType status = PQresultStatus(res);
      PQclear(res);
      ASSERT_TRUE(status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) << sql << ": " << PQerrorMessage(conn);
    }
  };
  std::unique_ptr<Outside> Session() const {
    const detail::ConnSpec spec = detail::ParseConnectionString(db_->connstr());
    std::vector<const char*> keys, values;
    for (const auto& [k, v] : spec.pg) {
      keys.push_back(k.c_str());
      values.push_back(v.c_str());
    }
    keys.push_back(nullptr);
    values.push_back(nullptr);
    auto s = std::make_unique<Outside>();
    s->conn = PQconnectdbParams(keys.data(), values.data(), 0);
    EXPECT_EQ(PQstatus(s->conn), CONNECTION_OK) << PQerrorMessage(s->conn);
    return s;
  }
  void Reopen() {
    conn_->Close();
    conn_->Open(db_->connstr());
  }
};

// The next page of a connection counts what another process committed; a page that runs long
// sees it too, after a short while.
TEST_P(CountPostgresTest, CommitsOfOtherProcessesShowInTheNextPagesCounts) {
  Fill(30);
  const auto outside = Session();
  ExpectCounts(conn_, 20, 5);
  outside->Run("insert into items (name, qty) values ('outside', 40)");
  Reopen();
  ExpectCounts(conn_, 21, 6);
  outside->Run("delete from items where name = 'outside'");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ExpectCounts(conn_, 20, 5);  // the same page, older than the snapshot may be
}

// A transaction of another process that was running when a page counted, and commits later,
// shows on the next page, though no transaction began or ended between the two pages' snapshots
// other than it (a third, older one is still running throughout).
TEST_P(CountPostgresTest, ATransactionRunningAtTheCountThatCommitsLaterShows) {
  Fill(30);
  const auto oldest = Session();
  const auto running = Session();
  const auto later = Session();
  oldest->Run("begin");
  oldest->Run("insert into owners (id, name) values (1, 'oldest')");
  running->Run("begin");
  running->Run("insert into items (name, qty) values ('running', 40)");
  later->Run("insert into items (name, qty) values ('later', 40)");
  Reopen();
  ExpectCounts(conn_, 21, 6);
  running->Run("commit");
  Reopen();
  ExpectCounts(conn_, 22, 7);
  oldest->Run("rollback");
}

// A repeated count costs the server no statement while nothing changed: one for the snapshot on
// each page, none for the count.
TEST_P(CountPostgresTest, ARepeatedCountRunsNoStatement) {
  Fill(30);
  conn_->Execute("delete from items where qty > 28");
  // Counted once on this page, from memory after that; on the next page too while nothing changed.
  const auto statements = [&] { return conn_->driver().statements_run(); };
  Reopen();
  uint64_t before = statements();
  EXPECT_EQ(Counter(conn_, 10), 18);
  EXPECT_GE(statements() - before, 1u);
  // The snapshot is the whole cluster's: a transaction of another database (another test run
  // beside this one) ends it as well, and a page older than the snapshot's bound takes a new
  // one. Either costs one statement more, never a count per repeat.
  before = statements();
  for (int k = 0; k < 3; ++k) EXPECT_EQ(Counter(conn_, 10), 18);
  EXPECT_LE(statements() - before, 1u);
  Reopen();
  before = statements();
  for (int k = 0; k < 3; ++k) EXPECT_EQ(Counter(conn_, 10), 18);
  EXPECT_GE(statements() - before, 1u);  // the new page's snapshot
  EXPECT_LE(statements() - before, 2u);
  before = statements();
  EXPECT_EQ(Counter(conn_, 11), 17);  // other values: counted
  EXPECT_GE(statements() - before, 1u);
}

// A one-row read, like a count, is answered from memory on a page while nothing changed; a row
// another process changed shows on the next page, one this process changed at once; a read of
// several rows, or one that locks its rows, always runs.
TEST_P(CountPostgresTest, ARepeatedOneRowReadRunsNoStatement) {
  Fill(30);
  const auto statements = [&] { return conn_->driver().statements_run(); };
  const auto name = [&](const char* sql) {
    auto rs = conn_->Execute(sql);
    return rs->Get("name").Text();
  };
  constexpr const char* kRead = "select name from items where qty = 7";
  Reopen();
  EXPECT_EQ(name(kRead), "item7");
  uint64_t before = statements();
  for (int k = 0; k < 3; ++k) EXPECT_EQ(name(kRead), "item7");
  EXPECT_LE(statements() - before, 1u);  // one more only when the page outlived its snapshot

  const auto outside = Session();
  outside->Run("update items set name = 'outside' where qty = 7");
  Reopen();
  EXPECT_EQ(name(kRead), "outside");
  conn_->Execute("update items set name = 'inside' where qty = 7");
  EXPECT_EQ(name(kRead), "inside");

  Reopen();
  EXPECT_EQ(name(kRead), "inside");  // the new page's snapshot, taken with it
  before = statements();
  for (const char* sql :
       {"select name from items where qty < 3", "select name from items where qty = 7 for update"})
    for (int k = 0; k < 2; ++k) name(sql);
  EXPECT_GE(statements() - before, 4u);
}

INSTANTIATE_TEST_SUITE_P(Db, CountPostgresTest, ::testing::Values(testing::Engine::PostgreSQL),
                         testing::EngineName);

}  // namespace
}  // namespace qv::ado::test
