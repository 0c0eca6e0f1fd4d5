// A page's connection shares one read snapshot among its reads (ShareReadSnapshot): on SQLite
// the reads see the database as it was at the first of them, until the connection goes back to
// the pool. Whatever writes runs as without it, on the latest data: a statement that writes, a
// record set's update, a transaction, a script; and what this process wrote through another
// connection shows in the next read.
#include <functional>
#include <string>
#include <vector>

#include "tests/platform/ado/fixture.h"

namespace qv::ado::test {
namespace {

using vb::Variant;

using Rows = std::vector<std::string>;

class ReadSnapshotTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    Fill(3);
    conn_->ShareReadSnapshot();
  }
  // The names of the items, in id order: a read no count or kept answer serves.
  static std::vector<std::string> Names(const ConnectionRef& c) {
    std::vector<std::string> names;
    for (auto rs = c->Execute("select name from items order by id"); !rs->Eof(); rs->MoveNext())
      names.push_back(rs->Get("name").Text());
    return names;
  }
  static int64_t Count(const ConnectionRef& c) {
    return c->Execute("select count(*) from items")->Get(0).as_long();
  }
};

// The reads of a page see one snapshot (on SQLite: on PostgreSQL each statement sees the commits
// before it); the next user of the connection sees what was committed before it came, and a
// connection that does not share its reads sees each commit at once.
class ReadSnapshotSqliteTest : public ReadSnapshotTest {};

TEST_P(ReadSnapshotSqliteTest, ThePagesReadsSeeTheDatabaseAsAtTheFirst) {
  EXPECT_EQ(Names(conn_), (Rows{"item1", "item2", "item3"}));
  EXPECT_EQ(Count(conn_), 3);
  RunOutside(*db_, "insert into items (name, qty) values ('outside', 4)");
  EXPECT_EQ(Names(conn_), (Rows{"item1", "item2", "item3"}));
  EXPECT_EQ(Count(conn_), 3);
  EXPECT_EQ(Count(db_->Connect()), 4);

  conn_->Close();
  conn_->Open(db_->connstr());  // the same engine session, from the pool
  EXPECT_EQ(Names(conn_), (Rows{"item1", "item2", "item3", "outside"}));
  EXPECT_EQ(Count(conn_), 4);
  RunOutside(*db_, "insert into items (name, qty) values ('later', 5)");
  EXPECT_EQ(Count(conn_), 5);  // its reads are not shared any more
}

// After the page's reads and a commit of another process, each kind of write runs on the latest
// data (never inside the page's older snapshot, where the engine would refuse it) and the reads
// after it see the write and the other process's row.
TEST_P(ReadSnapshotTest, AWriteAfterTheReadsRunsOnTheLatestData) {
  const struct {
    const char* what;
    std::function<void(const ConnectionRef&)> write;
    Rows after;
  } writes[] = {
      {"a statement",
       [](const ConnectionRef& c) { c->Execute("update items set name = name || '+'"); },
       {"item1+", "item2+", "item3+", "outside+"}},
      {"a record set's new row",
       [](const ConnectionRef& c) {
         auto rs = std::make_shared<Recordset>();
         rs->Open("select * from items", c, adOpenKeyset, adLockOptimistic);
         rs->AddNew();
         rs->Set("name", Variant("added"));
         rs->Update();
       },
       {"item1", "item2", "item3", "outside", "added"}},
      {"a transaction",
       [](const ConnectionRef& c) {
         Transaction t(*c);
         EXPECT_EQ(Count(c), 4);
         c->Execute("delete from items where name = 'item1'");
         t.Commit();
       },
       {"item2", "item3", "outside"}},
      {"a script",
       [](const ConnectionRef& c) {
         c->ExecuteScript("DELETE FROM items WHERE qty = 2; DELETE FROM items WHERE qty = 5");
       },
       {"item1", "item3", "outside"}},
  };
  for (const auto& w : writes) {
    SCOPED_TRACE(w.what);
    conn_->ExecuteScript("DELETE FROM items; INSERT INTO items (name, qty) VALUES ('item1', 1), ('item2', 2), "
                         "('item3', 3)");
    conn_->Close();
    conn_->Open(db_->connstr());
    conn_->ShareReadSnapshot();
    EXPECT_EQ(Count(conn_), 3);
    RunOutside(*db_, "insert into items (name, qty) values ('outside', 4)");
    EXPECT_EQ(Names(conn_).size(), GetParam() == Engine::SQLite ? 3u : 4u);
    w.write(conn_);
    EXPECT_EQ(Names(conn_), w.after);
    EXPECT_EQ(Names(db_->Connect()), w.after);
  }
}

// A write of this process through another connection shows in the page's next read, and in its
// next count.
TEST_P(ReadSnapshotTest, AWriteThroughAnotherConnectionShowsInTheNextRead) {
  EXPECT_EQ(Count(conn_), 3);
  EXPECT_EQ(Names(conn_).size(), 3u);
  auto other = db_->Connect();
  other->Execute("insert into items (name, qty) values ('other', 4)");
  EXPECT_EQ(Count(conn_), 4);
  EXPECT_EQ(Names(conn_).back(), "other");
  other->BeginTrans();
  other->Execute("delete from items where name = 'other'");
  EXPECT_EQ(Count(conn_), 4);  // not committed yet
  other->CommitTrans();
  EXPECT_EQ(Count(conn_), 3);
  EXPECT_EQ(Names(conn_).back(), "item3");
}

// A count the page's snapshot could tell wrongly: counted first after another process committed,
// it is counted at the latest data, so that a connection of its own later gets the right number
// from what the database's connections share.
TEST_P(ReadSnapshotTest, ACountAfterAnotherProcessCommittedIsTheLatestForEveryConnection) {
  EXPECT_EQ(Names(conn_).size(), 3u);  // the page's snapshot
  RunOutside(*db_, "insert into items (name, qty) values ('outside', 4)");
  EXPECT_EQ(Count(conn_), 4);
  auto fresh = std::make_shared<Connection>();  // a second driver: the page holds the first
  fresh->Open(db_->connstr());
  EXPECT_EQ(Count(fresh), 4);
  conn_->Close();
  fresh->Close();
  EXPECT_EQ(Count(db_->Connect()), 4);
}

INSTANTIATE_TEST_SUITE_P(Db, ReadSnapshotTest, testing::AllEngines(), testing::EngineName);
INSTANTIATE_TEST_SUITE_P(Db, ReadSnapshotSqliteTest, ::testing::Values(Engine::SQLite), testing::EngineName);

}  // namespace
}  // namespace qv::ado::test
