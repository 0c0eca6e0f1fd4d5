// The connection pool: Close gives a connection back for the next Open of the same string, reset;
// the bound per string holds under several threads; a connection idle past the idle time is
// closed; a replaced database file is not reused; two strings under many threads, the sweeper and
// closing one string keep their connections apart and none is lost.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "tests/platform/ado/fixture.h"

namespace qv::ado::test {
namespace {

class PoolTest : public DbTest {
 protected:
  void TearDown() override { SetPoolLimits(saved_); }
  ConnectionRef OpenNew(int32_t timeout = 30) {
    auto c = std::make_shared<Connection>();
    c->SetCommandTimeout(timeout);
    c->Open(db_->connstr());
    return c;
  }
  int64_t Count(const ConnectionRef& c) { return vb::CLng(c->Execute("select count(*) from items")->Get(0)); }
  PoolLimits saved_ = GetPoolLimits();
};

TEST_P(PoolTest, CloseGivesTheConnectionBackForTheNextOpen) {
  const std::string& cs = db_->connstr();
  conn_->Close();
  EXPECT_EQ(IdleConnectionCount(cs), 1);
  auto a = OpenNew();
  EXPECT_EQ(OpenConnectionCount(cs), 1);
  EXPECT_EQ(IdleConnectionCount(cs), 0);
  auto b = OpenNew();  // a second at once is a second connection
  EXPECT_EQ(OpenConnectionCount(cs), 2);
  a->Close();
  b.reset();  // releasing the last reference gives it back too
  EXPECT_EQ(IdleConnectionCount(cs), 2);
  EXPECT_EQ(OpenConnectionCount(cs), 2);
  ClosePooledConnections(cs);
  EXPECT_EQ(OpenConnectionCount(cs), 0);
}

TEST_P(PoolTest, AConnectionComesBackWithoutItsTransactionOrRecordSets) {
  conn_->ExecuteScript("BEGIN; INSERT INTO items (name, qty) VALUES ('left over', 1)");
  auto rs = Open("select * from items", adOpenKeyset, adLockOptimistic);
  conn_->Close();
  EXPECT_EQ(rs->State(), adStateClosed);
  auto again = OpenNew();  // the same engine session, taken from the pool
  EXPECT_EQ(Count(again), 0);
  again->Execute("insert into items (name, qty) values ('kept', 2)");
  again->Close();
  auto other = OpenNew();
  auto second = OpenNew();  // a fresh session sees what the reused one committed
  EXPECT_EQ(Count(second), 1);
  EXPECT_EQ(Count(other), 1);
  other->Close();
  second->Close();

  // A transaction begun and not ended is undone; the next user may begin its own.
  auto t = OpenNew();
  t->BeginTrans();
  t->Execute("insert into items (name, qty) values ('undone', 3)");
  t->Close();
  auto u = OpenNew();
  EXPECT_EQ(Count(u), 1);
  u->BeginTrans();
  u->Execute("insert into items (name, qty) values ('committed', 4)");
  u->CommitTrans();
  EXPECT_EQ(Count(u), 2);
}

TEST_P(PoolTest, AtTheBoundOpenWaitsForAConnectionToComeBack) {
  const std::string& cs = db_->connstr();
  conn_->Close();
  SetPoolLimits({2, 60});
  auto a = OpenNew();
  auto b = OpenNew();  // a thread that holds one may take a second: it cannot wait for itself
  std::atomic<bool> opened{false};
  std::atomic<int32_t> most{0};
  std::thread other([&] {
    auto c = std::make_shared<Connection>();
    c->Open(cs);
    most = OpenConnectionCount(cs);
    opened = true;
    EXPECT_EQ(Count(c), 0);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(opened);  // both connections are held
  a->Close();            // lets the waiting thread in
  other.join();
  EXPECT_TRUE(opened);
  EXPECT_LE(most.load(), 2);
  EXPECT_LE(OpenConnectionCount(cs), 2);

  // Nothing comes back in time: the open fails with a provider error.
  auto c = OpenNew();
  std::thread late([&] {
    auto d = std::make_shared<Connection>();
    d->SetCommandTimeout(1);
    const vb::ScriptError e = ErrorOf([&] { d->Open(cs); });
    EXPECT_EQ(e.number(), err::kProvider);
  });
  late.join();
}

// The idle time at its shortest (a second): the pool's sweep closes the connection given back,
// and the next Open opens a fresh one that works. The wait polls the counts, so it lasts as long
// as the sweep takes; the bound only keeps a sweep that never comes from hanging the suite.
TEST_P(PoolTest, AConnectionIdlePastTheIdleTimeIsClosed) {
  const std::string& cs = db_->connstr();
  PoolLimits limits = saved_;
  limits.idle_seconds = 1;
  SetPoolLimits(limits);
  conn_->Close();
  ASSERT_EQ(IdleConnectionCount(cs), 1);
  ASSERT_EQ(OpenConnectionCount(cs), 1);
  const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (OpenConnectionCount(cs) > 0 && std::chrono::steady_clock::now() < bound) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(IdleConnectionCount(cs), 0);
  EXPECT_EQ(OpenConnectionCount(cs), 0) << "the idle connection was never closed";
  conn_ = OpenNew();
  EXPECT_EQ(OpenConnectionCount(cs), 1);
  EXPECT_GE(Count(conn_), 0);
}

// A thread takes back the connection it gave back last, though another thread gave one back
// after it; a thread that gave none back takes the last one given back. What the pool then holds
// idle is still closed once idle past the idle time.
TEST_P(PoolTest, AThreadTakesBackTheConnectionItGaveBack) {
  const std::string& cs = db_->connstr();
  conn_->Close();
  auto mine = OpenNew();
  const detail::Driver* my_driver = &mine->driver();
  ConnectionRef theirs;
  const detail::Driver* their_driver = nullptr;
  std::thread([&] {
    theirs = OpenNew();
    their_driver = &theirs->driver();
  }).join();
  ASSERT_NE(my_driver, their_driver);
  mine->Close();
  std::thread([&] { theirs->Close(); }).join();  // given back after mine
  ASSERT_EQ(IdleConnectionCount(cs), 2);

  mine = OpenNew();
  EXPECT_EQ(&mine->driver(), my_driver);
  EXPECT_GE(Count(mine), 0);
  const detail::Driver* taken = nullptr;
  std::thread([&] {
    auto other = OpenNew();  // this thread gave none back: the last one given back
    taken = &other->driver();
  }).join();
  EXPECT_EQ(taken, their_driver);

  PoolLimits limits = saved_;
  limits.idle_seconds = 1;
  SetPoolLimits(limits);
  mine->Close();
  const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (OpenConnectionCount(cs) > 0 && std::chrono::steady_clock::now() < bound) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(OpenConnectionCount(cs), 0) << "an idle connection was never closed";
}

// Threads take and give back connections of two strings at once, some pausing past the idle time
// so that the sweeper closes connections under them, while another thread keeps closing the pooled
// connections of the first string. No driver is ever held by two threads, the bound holds, every
// connection open is held or idle at the end, and the second string keeps what it had: its idle
// connections and a held one that it takes back when given back (the first string's is closed,
// its string having been closed since it was taken).
TEST_P(PoolTest, TwoStringsUnderThreadsTheSweeperAndClosingOne) {
  testing::TestDatabase other_db(GetParam());
  other_db.Connect()->ExecuteScript("CREATE TABLE t (id INTEGER PRIMARY KEY); INSERT INTO t (id) VALUES (1)");
  const std::string& a = db_->connstr();
  const std::string& b = other_db.connstr();
  conn_->Close();
  SetPoolLimits({3, 1});
  auto held_a = OpenNew();
  auto held_b = std::make_shared<Connection>();
  held_b->Open(b);

  std::mutex mu;
  std::set<const detail::Driver*> in_use;
  std::atomic<int32_t> shared{0}, over_bound{0}, failed{0};
  std::atomic<bool> stop{false};
  const auto work = [&](const std::string& cs, const char* sql, bool pauses) {
    for (int n = 0; !stop; ++n) {
      try {
        auto c = std::make_shared<Connection>();
        c->SetCommandTimeout(30);
        c->Open(cs);
        const detail::Driver* d = &c->driver();
        {
          std::lock_guard<std::mutex> lock(mu);
          if (!in_use.insert(d).second) ++shared;
        }
        if (OpenConnectionCount(cs) > 3) ++over_bound;
        if (vb::CLng(c->Execute(sql)->Get(0)) < 0) ++failed;
        {
          std::lock_guard<std::mutex> lock(mu);
          in_use.erase(d);
        }
        c->Close();
      } catch (const vb::ScriptError&) {
        ++failed;
      }
      if (pauses && n % 50 == 49) std::this_thread::sleep_for(std::chrono::milliseconds(1300));
    }
  };
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back(work, a, "select count(*) from items", i == 0);
    threads.emplace_back(work, b, "select count(*) from t", i == 0);
  }
  threads.emplace_back([&] {
    while (!stop) {
      ClosePooledConnections(a);
      std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
  });
  std::this_thread::sleep_for(std::chrono::seconds(4));
  stop = true;
  for (auto& t : threads) t.join();
  SetPoolLimits({3, 3600});  // no sweep from here on, between two counts

  EXPECT_EQ(shared.load(), 0) << "a driver was handed to two threads at once";
  EXPECT_EQ(over_bound.load(), 0);
  EXPECT_EQ(failed.load(), 0);
  // Held (the one each) or idle: nothing else is open.
  EXPECT_EQ(OpenConnectionCount(a), IdleConnectionCount(a) + 1);
  EXPECT_EQ(OpenConnectionCount(b), IdleConnectionCount(b) + 1);

  const int32_t idle_b = IdleConnectionCount(b);
  ClosePooledConnections(a);
  held_a->Close();
  held_b->Close();
  EXPECT_EQ(OpenConnectionCount(a), 0);
  EXPECT_EQ(IdleConnectionCount(b), idle_b + 1);
  EXPECT_EQ(OpenConnectionCount(b), idle_b + 1);
  ClosePooledConnections(b);
  EXPECT_EQ(OpenConnectionCount(b), 0);
}

// One thread taking connections of two strings in turn, each time from the same buffer (the same
// address and, for two test databases, the same length): each Open reaches its own database and
// each string keeps its own idle connection.
TEST_P(PoolTest, OneThreadTakingTwoStringsInTurnGetsEachItsOwn) {
  testing::TestDatabase other_db(GetParam());
  other_db.Connect()->ExecuteScript("CREATE TABLE t (id INTEGER PRIMARY KEY); INSERT INTO t (id) VALUES (7)");
  Fill(3);
  conn_->Close();
  const std::string& a = db_->connstr();
  const std::string& b = other_db.connstr();
  std::string asked;
  asked.reserve(std::max(a.size(), b.size()) + 1);
  for (int round = 0; round < 3; ++round) {
    for (const std::string* cs : {&a, &b}) {
      SCOPED_TRACE(*cs);
      asked = *cs;
      auto c = std::make_shared<Connection>();
      c->Open(asked);
      if (cs == &a)
        EXPECT_EQ(Count(c), 3);
      else
        EXPECT_EQ(vb::CLng(c->Execute("select id from t")->Get(0)), 7);
      EXPECT_EQ(OpenConnectionCount(*cs), 1);
      c->Close();
    }
  }
  EXPECT_EQ(IdleConnectionCount(a), 1);
  EXPECT_EQ(IdleConnectionCount(b), 1);
  ClosePooledConnections(b);
  EXPECT_EQ(OpenConnectionCount(a), 1);
  EXPECT_EQ(OpenConnectionCount(b), 0);
}

TEST(PoolSqlite, AReplacedDatabaseFileIsNotReused) {
  testing::TestDatabase db(testing::Engine::SQLite);
  {
    auto c = db.Connect();
    c->ExecuteScript("CREATE TABLE t (id INTEGER PRIMARY KEY); INSERT INTO t (id) VALUES (1)");
  }
  ASSERT_EQ(IdleConnectionCount(db.connstr()), 1);
  const auto file = db.file();
  std::filesystem::remove(file);
  std::filesystem::remove(file.string() + "-wal");
  std::filesystem::remove(file.string() + "-shm");
  {
    auto fresh = std::make_shared<Connection>();
    EXPECT_EQ(ErrorOf([&] { fresh->Open(db.connstr()); }).number(), err::kProvider);  // no file now
  }
  EXPECT_EQ(OpenConnectionCount(db.connstr()), 0);
}

// A connection given back is checked when it is taken again: whatever the path names by then
// (another file put in its place, a folder moved away and another made under its name, a link
// turned to another file or folder), the next Open reads the file the path names now.
TEST(PoolSqlite, TheNextOpenReadsTheFileThePathNamesNow) {
  namespace fs = std::filesystem;
  struct Case {
    const char* what;
    const char* named;  // the path the connection string names, under the test's folder
    std::function<void(const fs::path& root)> change;
  };
  // Makes a database at `file` whose one row holds `v`.
  const auto make = [](const fs::path& file, int v) {
    fs::create_directories(file.parent_path());
    detail::OpenSqlite(file.string(), 30, true)
        ->RunScript("CREATE TABLE t (v INTEGER); INSERT INTO t (v) VALUES (" + std::to_string(v) + ")");
  };
  const auto remove_db = [](const fs::path& file) {
    for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(file.string() + suffix);
  };
  const Case cases[] = {
      {"replaced", "a/db",
       [&](const fs::path& root) {
         remove_db(root / "a/db");
         make(root / "a/db", 2);
       }},
      {"renamed over", "a/db",
       [&](const fs::path& root) {
         make(root / "b/db", 2);
         fs::rename(root / "b/db", root / "a/db");
       }},
      {"folder renamed", "a/db",
       [&](const fs::path& root) {
         fs::rename(root / "a", root / "moved");
         make(root / "a/db", 2);
       }},
      {"linked folder turned", "link/db",
       [&](const fs::path& root) {
         make(root / "b/db", 2);
         fs::remove(root / "link");
         fs::create_directory_symlink(root / "b", root / "link");
       }},
      {"linked file turned", "a/link",
       [&](const fs::path& root) {
         make(root / "a/other", 2);
         fs::remove(root / "a/link");
         fs::create_symlink(root / "a/other", root / "a/link");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TestDatabase scratch(testing::Engine::SQLite);
    const fs::path root = scratch.file().parent_path() / "files";
    make(root / "a/db", 1);
    fs::create_directory_symlink(root / "a", root / "link");
    fs::create_symlink(root / "a/db", root / "a/link");
    const std::string connstr = "Provider=SQLite;Data Source=" + (root / c.named).string();
    const auto read = [&] {
      auto conn = std::make_shared<Connection>();
      conn->Open(connstr);
      const int64_t v = vb::CLng(conn->Execute("select v from t")->Get(0));
      conn->Close();
      return v;
    };
    EXPECT_EQ(read(), 1);
    ASSERT_EQ(IdleConnectionCount(connstr), 1);
    c.change(root);
    EXPECT_EQ(read(), 2);
    EXPECT_EQ(OpenConnectionCount(connstr), 1);  // the handle on the file before is closed
    EXPECT_EQ(read(), 2);                        // and the new one is kept for the next
    ClosePooledConnections(connstr);
  }
}

INSTANTIATE_TEST_SUITE_P(Db, PoolTest, testing::AllEngines(), testing::EngineName);

}  // namespace
}  // namespace qv::ado::test
