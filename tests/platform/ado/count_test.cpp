// Counts repeat on every list page and in the statistics, and the engine may answer a repeated
// count without counting again: every change of the rows, by this connection or by any other,
// committed or inside this connection's own transaction, shows in the very next count.
#include <libpq-fe.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <set>
#include <thread>

#include "platform/ado/connstr.h"
#include "platform/ado/count_cache.h"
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

// Two different lists of values never share a kept count, whatever their texts hold (a request
// value can carry %00): each count is what the same count finds when first asked. PostgreSQL
// takes no text with a NUL character: there each such count is refused, the second time as the
// first.
TEST_P(CountTest, DifferentValuesAreDifferentCounts) {
  using namespace std::string_literals;
  if (GetParam() == testing::Engine::PostgreSQL) {
    for (int round = 0; round < 2; ++round) {
      for (const char* sql : {"insert into items (name, note) values (?, ?)",
                              "select count(*) from items where name=? and note=?"}) {
        const vb::ScriptError e = ErrorOf([&] {
          conn_->Execute(sql, {Variant("x"s), Variant("y\0"s
                                                      "3z")});
        });
        EXPECT_EQ(e.number(), err::kBadValue) << sql;
      }
    }
    return;
  }
  conn_->Execute("insert into items (name, note) values (?, ?)", {Variant("x"s), Variant("y\0"s
                                                                                         "3z")});
  conn_->Execute("insert into items (name, note) values (?, ?)", {Variant(""s), Variant("\0"s
                                                                                        "3")});
  const struct {
    std::string name, note;
  } asked[] = {
      {"x\0"s
       "3y",
       "z"},  // read as one text joined to the next, it would be the row below
      {"x", "y\0"s
            "3z"},
      {"", "\0"s
           "3"},
      {"\0"s
       "3",
       ""},
  };
  int32_t fresh = 0;
  for (int round = 0; round < 2; ++round) {
    for (const auto& a : asked) {
      SCOPED_TRACE(a.name + "|" + a.note);
      const auto count = [&](const char* sql, const Params& extra) {
        Params values{Variant(a.name), Variant(a.note)};
        values.insert(values.end(), extra.begin(), extra.end());
        return conn_->Execute(sql, values)->Get(0).as_long();
      };
      // The same count with a value of its own each time, so that it is always counted afresh.
      EXPECT_EQ(count("select count(*) from items where name=? and note=?", {}),
                count("select count(*) from items where name=? and note=? and id<>?", {Variant(--fresh)}));
    }
  }
}

// Counts belong to the database, not to the connection that counted them: after the pool closed
// every connection for being idle (the idle time at its shortest), a repeated count is answered
// without counting; a change made meanwhile, by another process or through the pool, and one
// made after, are counted. (On PostgreSQL the cluster's snapshot moves with every transaction of
// the tests running beside this one, so only the answers are checked there, not their cost.)
TEST_P(CountTest, CountsOutliveAConnectionClosedForBeingIdle) {
  const bool sqlite = GetParam() == Engine::SQLite;
  Fill(30);
  const std::string& cs = db_->connstr();
  const PoolLimits limits = GetPoolLimits();
  SetPoolLimits({limits.max_per_string, 1});
  const auto idle_close = [&] {
    conn_->Close();
    const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (OpenConnectionCount(cs) > 0 && std::chrono::steady_clock::now() < bound)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(OpenConnectionCount(cs), 0) << "the idle connection was never closed";
    conn_->Open(cs);
  };
  const auto statements = [&] { return conn_->driver().statements_run(); };
  EXPECT_EQ(Counter(conn_, 10), 20);
  EXPECT_EQ(ListCount(conn_, 25), 5);
  uint64_t before = statements();
  EXPECT_EQ(Counter(conn_, 10), 20);
  const uint64_t from_memory = statements() - before;

  idle_close();
  before = statements();
  EXPECT_EQ(Counter(conn_, 10), 20);
  if (sqlite) {
    EXPECT_EQ(statements() - before, from_memory);  // not counted again
  }
  EXPECT_EQ(ListCount(conn_, 25), 5);

  const struct {
    const char* what;
    std::function<void()> change;
    int64_t above_10, above_25;
  } changes[] = {
      {"another process", [&] { RunOutside(*db_, "insert into items (name, qty) values ('outside', 30)"); }, 21,
       6},
      {"another connection of the pool",
       [&] { db_->Connect()->Execute("delete from items where name = 'outside'"); }, 20, 5},
  };
  for (const auto& c : changes) {
    SCOPED_TRACE(c.what);
    c.change();
    idle_close();
    before = statements();
    EXPECT_EQ(Counter(conn_, 10), c.above_10);
    if (sqlite) {
      EXPECT_GT(statements() - before, from_memory);
    }
    EXPECT_EQ(ListCount(conn_, 25), c.above_25);
  }
  // And a change through this connection after the idle close.
  conn_->Execute("delete from items where qty > 28");
  EXPECT_EQ(Counter(conn_, 10), 18);
  EXPECT_EQ(ListCount(conn_, 25), 3);
  SetPoolLimits(limits);
}

// What the pool keeps for a database goes with ClosePooledConnections, so that its file can be
// removed or its file system made read-only next: no descriptor of this process is left on it.
TEST(CountSqlite, ClosingThePooledConnectionsLeavesNoHandleOnTheFile) {
  testing::TestDatabase db(Engine::SQLite);
  {
    auto c = db.Connect();
    c->ExecuteScript("CREATE TABLE t (id INTEGER PRIMARY KEY); INSERT INTO t (id) VALUES (1)");
    EXPECT_EQ(c->Execute("select count(*) from t")->Get(0).as_long(), 1);
  }
  const auto open_on_file = [&] {
    int found = 0;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
      std::error_code ec;
      const std::string target = std::filesystem::read_symlink(fd.path(), ec).string();
      if (!ec && target.rfind(db.file().string(), 0) == 0) ++found;  // the file, its log or its index
    }
    return found;
  };
  EXPECT_GT(open_on_file(), 0);  // the idle connection, at least
  ClosePooledConnections(db.connstr());
  EXPECT_EQ(open_on_file(), 0);
}

INSTANTIATE_TEST_SUITE_P(Db, CountTest, testing::AllEngines(), testing::EngineName);

// The store itself, full: a new answer takes the room (and the entry) of the least recently
// asked one, an answer kept again replaces the one before, and each answers only with its own
// result under its own stamp, whatever entry it took over.
TEST(CountStore, AFullStoreKeepsTheRecentAnswersEachItsOwn) {
  using detail::Cell;
  using detail::CountCache;
  using detail::CountStamp;
  using detail::Result;
  const auto answer = [](int64_t n, size_t text_bytes) {
    Result r;
    r.has_rows = true;
    Cell count;
    count.kind = Cell::Int;
    count.i = n;
    Cell text;
    text.kind = Cell::Text;
    text.s = std::string(text_bytes, static_cast<char>('a' + n % 26));
    r.rows.push_back({count, text});
    return r;
  };
  const auto value = [](int64_t v) {
    Cell c;
    c.kind = Cell::Int;
    c.i = v;
    return std::vector<Cell>{c};
  };
  const std::string sql = "select count(*), max(name) from items where qty > ?";
  const CountStamp stamp{"7", 0}, later{"8", 0};
  CountCache cache;
  const auto expect_kept = [&](int64_t k, const CountStamp& under, int64_t n, size_t text_bytes) {
    const Result* kept = cache.Known(sql, value(k), under);
    ASSERT_NE(kept, nullptr) << "value " << k;
    ASSERT_EQ(kept->rows.size(), 1u);
    EXPECT_EQ(kept->rows[0][0].i, n) << "value " << k;
    EXPECT_EQ(kept->rows[0][1].s, std::string(text_bytes, static_cast<char>('a' + n % 26))) << "value " << k;
  };
  const int64_t kMax = static_cast<int64_t>(CountCache::kMaxEntries);
  // Long texts first, so that later short answers take over entries whose buffers were larger.
  for (int64_t k = 0; k < 3 * kMax; ++k) cache.Keep(sql, value(k), stamp, answer(k, k < kMax ? 100 : 3));
  for (int64_t k = 0; k < 2 * kMax; ++k) EXPECT_EQ(cache.Known(sql, value(k), stamp), nullptr) << "value " << k;
  for (int64_t k = 2 * kMax; k < 3 * kMax; ++k) expect_kept(k, stamp, k, 3);

  // Kept again under a later stamp: the new answer, and only under that stamp.
  const int64_t again = 2 * kMax + 5;
  cache.Keep(sql, value(again), later, answer(1000, 40));
  expect_kept(again, later, 1000, 40);
  EXPECT_EQ(cache.Known(sql, value(again), stamp), nullptr);

  // Asked for, an answer is the most recent: the next new ones push the others out first.
  expect_kept(2 * kMax, stamp, 2 * kMax, 3);
  for (int64_t k = 3 * kMax; k < 3 * kMax + 10; ++k) cache.Keep(sql, value(k), stamp, answer(k, 20));
  expect_kept(2 * kMax, stamp, 2 * kMax, 3);
  EXPECT_EQ(cache.Known(sql, value(2 * kMax + 1), stamp), nullptr);
  for (int64_t k = 3 * kMax; k < 3 * kMax + 10; ++k) expect_kept(k, stamp, k, 20);
  expect_kept(again, later, 1000, 40);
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
    auto s = std::make_unique<Outside>();
    s->conn = testing::ConnectOutside(db_->connstr());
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
// several rows is kept alike, but one that locks its rows always runs.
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
  for (int k = 0; k < 2; ++k) name("select name from items where qty = 7 for update");
  EXPECT_GE(statements() - before, 2u);
  before = statements();
  for (int k = 0; k < 3; ++k) EXPECT_EQ(name("select name from items where qty < 3 order by qty"), "item1");
  EXPECT_LE(statements() - before, 2u);  // once, and again only when the page outlived its snapshot
}

// A statement that changes something, takes a lock or reads the clock reaches the server each
// time it is asked, however it is spelt.
TEST_P(CountPostgresTest, WhatIsNotOnlyARowReadRunsEachTime) {
  Fill(30);
  conn_->ExecuteScript("CREATE SEQUENCE s");
  const auto statements = [&] { return conn_->driver().statements_run(); };
  const char* rows[] = {
      "select U&\"\\006Eextval\"('s') as n",
      "select set_config('a.b', 'x', false) as n",
      "select setseed(0.5) as n",
      "select lo_create(0) as n",
      "select name as n from items where qty = 7 for\nupdate",
      "select name as n from items where qty = 7 for  update",
      "select name as n from items where qty = 7 for /* the row */ update",
      "select count(*) as n from (select id from items where qty > 10 for update) s",
      "select count(*) as n from items where made > 'today'",
      "select count(*) as n from items where made < 'yesterday'",
      "select count(*) as n from items where age (made) > '1 day'",
  };
  Reopen();
  for (const char* sql : rows) {
    SCOPED_TRACE(sql);
    const uint64_t before = statements();
    std::set<std::string> answers;
    for (int k = 0; k < 3; ++k) answers.insert(conn_->Execute(sql)->Get("n").Text());
    EXPECT_GE(statements() - before, 3u);
    if (std::string_view(sql).find("006E") != std::string_view::npos) {
      EXPECT_EQ(answers.size(), 3u);  // the sequence moved each time
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Db, CountPostgresTest, ::testing::Values(testing::Engine::PostgreSQL),
                         testing::EngineName);

}  // namespace
}  // namespace qv::ado::test
