// A page's one-row reads (a template, a custom label, the settings row) may be answered again from
// memory while the database is unchanged, as counts are: every change, by this connection, by
// another connection of this process or by another process, committed or inside this
// connection's own transaction, shows in the very next read, and nothing a transaction wrote
// stays behind once it is rolled back.
#include <functional>
#include <string>

#include "platform/ado/count_cache.h"
#include "tests/platform/ado/fixture.h"

namespace qv::ado::test {
namespace {

using vb::Variant;

class KeptReadTest : public PageReadTest {
 protected:
  // A one-row read as a page opens it (a keyset set, read by its first field).
  static std::string Name(const ConnectionRef& c, int32_t id) {
    auto rs = std::make_shared<Recordset>();
    rs->Open("select name from items where id = ?", c, adOpenKeyset, adLockReadOnly, {Variant(id)});
    std::string name = rs->Eof() ? "(none)" : rs->Get(0).Text();
    rs->Close();
    return name;
  }
  // A one-row table read without values, as a template is read.
  static std::string Owner(const ConnectionRef& c) {
    auto rs = std::make_shared<Recordset>();
    rs->Open("select name from owners", c, adOpenKeyset, adLockReadOnly);
    std::string name = rs->Eof() ? "(none)" : rs->Get(0).Text();
    rs->Close();
    return name;
  }
  uint64_t Statements() { return conn_->driver().statements_run(); }
};

// Each kind of change, then the same page reads again and a next page reads: each time the
// row as it is now.
TEST_P(KeptReadTest, EveryChangeShowsInTheNextRead) {
  conn_->Execute("insert into owners (id, name) values (1, 'first')");
  EXPECT_EQ(Name(conn_, 2), "item2");
  EXPECT_EQ(Owner(conn_), "first");
  EXPECT_EQ(Name(conn_, 2), "item2");  // read again, nothing changed
  EXPECT_EQ(Owner(conn_), "first");
  auto other = db_->Connect();
  const struct {
    const char* what;
    std::function<void()> change;
    const char* item2;
    const char* owner;
    bool same_page;  // the page's own snapshot shows it (every write of this process)
  } changes[] = {
      {"this connection", [&] { conn_->Execute("update items set name = 'mine' where id = 2"); }, "mine", "first",
       true},
      {"another connection", [&] { other->Execute("update owners set name = 'theirs'"); }, "mine", "theirs", true},
      {"another connection's record set",
       [&] {
         auto rs = std::make_shared<Recordset>();
         rs->Open("select * from items where id = 2", other, adOpenKeyset, adLockOptimistic);
         rs->Set("name", Variant("edited"));
         rs->Update();
         rs->Close();
       },
       "edited", "theirs", true},
      {"a script",
       [&] { conn_->ExecuteScript("UPDATE owners SET name = 'scripted'; DELETE FROM items WHERE id = 2"); },
       "(none)", "scripted", true},
      {"another connection's insert",
       [&] { other->Execute("insert into items (id, name, qty) values (2, 'back', 2)"); }, "back", "scripted",
       true},
      {"another process", [&] { RunOutside(*db_, "update owners set name = 'outside'"); }, "back", "outside",
       false},
      {"another process's delete", [&] { RunOutside(*db_, "delete from owners"); }, "back", "(none)", false},
      {"another process's insert", [&] { RunOutside(*db_, "insert into owners (id, name) values (2, 'new')"); },
       "back", "new", false},
  };
  for (const auto& c : changes) {
    SCOPED_TRACE(c.what);
    c.change();
    if (c.same_page) {
      EXPECT_EQ(Name(conn_, 2), c.item2);
      EXPECT_EQ(Owner(conn_), c.owner);
    }
    Page();
    EXPECT_EQ(Name(conn_, 2), c.item2);
    EXPECT_EQ(Owner(conn_), c.owner);
    // A connection kept across the change (PostgreSQL: its snapshot may trail another process's
    // commit by a moment, as its counts do), and one the pool hands out after it.
    if (c.same_page) {
      EXPECT_EQ(Name(other, 2), c.item2);
      EXPECT_EQ(Owner(other), c.owner);
    }
    auto next = db_->Connect();
    EXPECT_EQ(Name(next, 2), c.item2);
    EXPECT_EQ(Owner(next), c.owner);
  }
}

// A set that read a kept answer keeps the row it read, whatever is kept for its statement
// afterwards; the sets opened later read the row as it is then.
TEST_P(KeptReadTest, ASetKeepsTheRowItReadWhenANewerOneIsKept) {
  conn_->Execute("insert into owners (id, name) values (1, 'first')");
  Page();
  const auto open = [&] {
    auto rs = std::make_shared<Recordset>();
    rs->Open("select name from owners", conn_, adOpenKeyset, adLockReadOnly);
    EXPECT_FALSE(rs->Eof());
    return rs;
  };
  auto counted = open();  // read, and kept
  auto kept = open();     // the kept answer
  for (const char* name : {"second", "third"}) {
    SCOPED_TRACE(name);
    conn_->Execute(std::string("update owners set name = '") + name + "'");
    auto fresh = open();  // read again, and kept in place of the one before
    auto again = open();
    EXPECT_EQ(counted->Get(0).Text(), "first");
    EXPECT_EQ(kept->Get(0).Text(), "first");
    EXPECT_EQ(fresh->Get(0).Text(), name);
    EXPECT_EQ(again->Get(0).Text(), name);
  }
  EXPECT_EQ(Owner(conn_), "third");
}

// Different values are different answers, each the row of its own value, kept or not.
TEST_P(KeptReadTest, EachValueHasItsOwnRow) {
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    for (int32_t id : {1, 2, 3, 4, 2, 1})
      EXPECT_EQ(Name(conn_, id), id == 4 ? "(none)" : "item" + std::to_string(id));
    if (round == 1) {
      conn_->Execute("update items set name = 'item' || (id + 1)");
      conn_->Execute("update items set name = 'item' || (id)");
    }
    Page();
  }
}

// A value the engine could read as a moment of the clock is asked each time, as a count and as a
// one-row read; an ordinary value beside it is kept (SQLite runs nothing for it again).
TEST_P(KeptReadTest, AValueNamingTheClockIsAskedEachTime) {
  conn_->Execute("update items set name = 'Today' where id = 2");
  const auto count = [&](const char* value) {
    auto rs = conn_->Execute("select count(*) as n from items where name <> ?", {Variant(value)});
    return vb::CLng(rs->Get("n"));
  };
  const auto id_of = [&](const char* value) {
    auto rs = std::make_shared<Recordset>();
    rs->Open("select id from items where name = ?", conn_, adOpenKeyset, adLockReadOnly, {Variant(value)});
    const int32_t id = rs->Eof() ? -1 : vb::CLng(rs->Get(0));
    rs->Close();
    return id;
  };
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    uint64_t before = Statements();
    EXPECT_EQ(count("Today"), 2);
    EXPECT_EQ(id_of("Today"), 2);
    EXPECT_GE(Statements() - before, 2u);
    before = Statements();
    EXPECT_EQ(count("item3"), 2);
    EXPECT_EQ(id_of("item3"), 3);
    if (GetParam() == Engine::SQLite && k > 0) {
      EXPECT_EQ(Statements() - before, 0u);
    }
  }
}

// A transaction reads its own rows; the other connections read the committed ones; a rolled-back
// row is gone for everyone, also from the transaction's own connection.
TEST_P(KeptReadTest, TransactionsReadTheirOwnRowsAndLeaveNothingBehind) {
  auto other = db_->Connect();
  other->ShareReadSnapshot();
  EXPECT_EQ(Name(conn_, 1), "item1");
  EXPECT_EQ(Name(other, 1), "item1");
  EXPECT_EQ(Name(conn_, 9), "(none)");
  EXPECT_EQ(Name(other, 9), "(none)");
  for (bool commit : {false, true}) {
    SCOPED_TRACE(commit ? "committed" : "rolled back");
    conn_->BeginTrans();
    conn_->Execute("update items set name = 'pending' where id = 1");
    conn_->Execute("insert into items (id, name, qty) values (9, 'new', 9)");
    for (int k = 0; k < 2; ++k) {
      EXPECT_EQ(Name(conn_, 1), "pending");
      EXPECT_EQ(Name(conn_, 9), "new");
      EXPECT_EQ(Name(other, 1), "item1");
      EXPECT_EQ(Name(other, 9), "(none)");
    }
    if (commit)
      conn_->CommitTrans();
    else
      conn_->RollbackTrans();
    const char* now = commit ? "pending" : "item1";
    const char* added = commit ? "new" : "(none)";
    EXPECT_EQ(Name(conn_, 1), now);
    EXPECT_EQ(Name(conn_, 9), added);
    EXPECT_EQ(Name(other, 1), now);
    EXPECT_EQ(Name(other, 9), added);
    Page();
    EXPECT_EQ(Name(conn_, 1), now);
    EXPECT_EQ(Name(conn_, 9), added);
  }
}

// A page that began before another process committed reads its own snapshot (on SQLite; on
// PostgreSQL each statement reads the latest commits); what it read there is never the answer
// of a connection that comes after the commit.
TEST_P(KeptReadTest, ARowReadInAnOlderSnapshotIsNoAnswerForLaterConnections) {
  const struct {
    const char* what;
    std::function<void()> begin;
  } pages[] = {
      {"begun by a read", [&] { EXPECT_EQ(Name(conn_, 1), "item1"); }},
      {"begun by a count", [&] { EXPECT_EQ(conn_->Execute("select count(*) from items")->Get(0).as_long(), 3); }},
  };
  for (const auto& page : pages) {
    SCOPED_TRACE(page.what);
    page.begin();  // the page's snapshot begins
    const std::string name = std::string("outside ") + page.what;
    RunOutside(*db_, "update items set name = '" + name + "' where id = 2");
    EXPECT_EQ(Name(conn_, 2), GetParam() == Engine::SQLite ? "item2" : name);
    auto fresh = std::make_shared<Connection>();  // a second driver: the page holds the first
    fresh->Open(db_->connstr());
    fresh->ShareReadSnapshot();
    // Its page begins with a count of its own, counted at the latest data, then reads the row.
    EXPECT_EQ(fresh->Execute("select count(*) from items where name <> ?", {Variant(name)})->Get(0).as_long(), 2);
    EXPECT_EQ(Name(fresh, 2), name);
    fresh->Close();
    Page();
    EXPECT_EQ(Name(conn_, 2), name);
    conn_->Execute("update items set name = 'item2' where id = 2");
    Page();
  }
}

// A row larger than what the store keeps is read each time, and right each time; so are more
// rows than the store holds.
TEST_P(KeptReadTest, TheStoresBound) {
  const std::string big(detail::CountCache::kBudgetBytes / 8, 'b');
  conn_->Execute("update items set note = ? where id = 1", {Variant(big)});
  const auto note = [&] {
    auto rs = conn_->Execute("select note from items where id = 1");
    return rs->Get(0).Text();
  };
  EXPECT_EQ(note(), big);
  const uint64_t before = Statements();
  EXPECT_EQ(note(), big);
  if (GetParam() == Engine::SQLite) {
    EXPECT_EQ(Statements() - before, 1u);  // not kept
  }
  conn_->Execute("update items set note = 'small' where id = 1");
  EXPECT_EQ(note(), "small");

  const int32_t kMany = static_cast<int32_t>(detail::CountCache::kMaxEntries) * 2;
  Fill(kMany);  // items 4 .. kMany + 3, named item1 .. item<kMany>
  for (int round = 0; round < 2; ++round)
    for (int32_t id = 4; id < kMany + 4; ++id) ASSERT_EQ(Name(conn_, id), "item" + std::to_string(id - 3));
}

INSTANTIATE_TEST_SUITE_P(Db, KeptReadTest, testing::AllEngines(), testing::EngineName);

class KeptReadSqliteTest : public KeptReadTest {};

// Read again on the same page, a one-row read costs no statement; on the next page one (the
// database's version), and once another process wrote, the read runs again.
TEST_P(KeptReadSqliteTest, ARepeatedRowRunsNoStatementWhileNothingChanged) {
  EXPECT_EQ(Name(conn_, 1), "item1");
  uint64_t before = Statements();
  EXPECT_EQ(Name(conn_, 1), "item1");
  EXPECT_EQ(Statements() - before, 0u);
  Page();
  before = Statements();
  EXPECT_EQ(Name(conn_, 1), "item1");
  EXPECT_LE(Statements() - before, 1u);
  RunOutside(*db_, "update items set qty = 10 where id = 3");
  Page();
  before = Statements();
  EXPECT_EQ(Name(conn_, 1), "item1");
  EXPECT_GE(Statements() - before, 2u);
}

// A write of a process of its own (forked: its own handle, its own locks) shows in the next page.
TEST_P(KeptReadSqliteTest, AWriteOfAnotherProcessShowsInTheNextPage) {
  const std::string path = detail::ParseConnectionString(db_->connstr()).path;
  for (const char* name : {"forked", "forked again"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Owner(conn_), "(none)");
    conn_->Execute("delete from owners");
    EXPECT_EQ(Owner(conn_), "(none)");
    Page();
    EXPECT_EQ(Owner(conn_), "(none)");
    ASSERT_TRUE(
        WriteFromAnotherProcess(path, std::string("insert into owners (id, name) values (1, '") + name + "')"));
    Page();
    EXPECT_EQ(Owner(conn_), name);
    EXPECT_EQ(Owner(db_->Connect()), name);
    conn_->Execute("delete from owners");
  }
}

INSTANTIATE_TEST_SUITE_P(Db, KeptReadSqliteTest, ::testing::Values(Engine::SQLite), testing::EngineName);

}  // namespace
}  // namespace qv::ado::test
