// Connections: which driver a connection string picks, what a failed open says (never the
// password), state and close, a bound text with a NUL character, and the schema loader on both
// engines.
#include <filesystem>
#include <fstream>

#include "platform/ado/connstr.h"
#include "platform/ado/schema.h"
#include "tests/platform/ado/fixture.h"

namespace qv::ado::test {
namespace {

using detail::Engine;
using vb::Variant;

TEST(ConnectionString, PicksTheDriver) {
  struct Row {
    const char* connstr;
    Engine engine;
    const char* path;  // SQLite file, or the libpq "dbname" / "host" for PostgreSQL
  } rows[] = {
      {"Provider=SQLite;Data Source=/srv/site.db", Engine::SQLite, "/srv/site.db"},
      {"Data Source=site.db", Engine::SQLite, "site.db"},
      {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/srv/x/collect.mdb", Engine::SQLite, "/srv/x/collect.mdb"},
      {"provider=sqlite; data source = \"/a;b.db\" ;", Engine::SQLite, "/a;b.db"},
      {"Provider=PostgreSQL;Host=/tmp/s;Port=5433;Database=site;User ID=qv;Password=p;w", Engine::PostgreSQL,
       "/tmp/s"},
      {"postgresql://qv@localhost/site", Engine::PostgreSQL, "postgresql://qv@localhost/site"},
      {" Postgres://qv@localhost/site ", Engine::PostgreSQL, "Postgres://qv@localhost/site"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.connstr);
    const detail::ConnSpec spec = detail::ParseConnectionString(r.connstr);
    EXPECT_EQ(spec.engine, r.engine);
    if (r.engine == Engine::SQLite) {
      EXPECT_EQ(spec.path, r.path);
    } else {
      ASSERT_FALSE(spec.pg.empty());
      EXPECT_EQ(spec.pg[0].second, r.path);
    }
  }
  const detail::ConnSpec pg = detail::ParseConnectionString(
      "Provider=PostgreSQL;Host=h;Port=5433;Database=site;User ID=qv;Password='a;b'");
  std::map<std::string, std::string> kw(pg.pg.begin(), pg.pg.end());
  EXPECT_EQ(kw["port"], "5433");
  EXPECT_EQ(kw["dbname"], "site");
  EXPECT_EQ(kw["user"], "qv");
  EXPECT_EQ(kw["password"], "a;b");
}

TEST(ConnectionString, RelativeDatabaseFileIsTakenUnderTheGivenFolder) {
  struct Row {
    const char* connstr;
    const char* expected;
  } rows[] = {
      {"Provider=SQLite;Data Source=data/quelvarin.db", "Provider=SQLite;Data Source=/srv/site/data/quelvarin.db"},
      {"Data Source = 'x.db'", "Data Source = '/srv/site/x.db'"},
      // The file's name also stands in the provider's value: only the file is rewritten.
      {"Provider=sqlite;Data Source=sqlite", "Provider=sqlite;Data Source=/srv/site/sqlite"},
      {"Provider=SQLite;Data Source=/var/db/q.db", "Provider=SQLite;Data Source=/var/db/q.db"},
      {"Provider=SQLite;Data Source=:memory:", "Provider=SQLite;Data Source=:memory:"},
      {"Provider=PostgreSQL;Host=db;Database=site", "Provider=PostgreSQL;Host=db;Database=site"},
      {"Provider=SQLOLEDB;Data Source=x", "Provider=SQLOLEDB;Data Source=x"},  // refused by Open
  };
  for (const Row& r : rows) {
    EXPECT_EQ(WithDataSourceUnder(r.connstr, "/srv/site"), r.expected) << r.connstr;
  }
}

TEST(ConnectionString, FailedOpensNameTheProblemButNoSecret) {
  const std::string missing = (std::filesystem::temp_directory_path() / "qv-no-such-dir" / "x.db").string();
  struct Row {
    std::string connstr;
    const char* mentions;
  } rows[] = {
      {"Provider=SQLOLEDB;Data Source=x;Password=Hidden42", "Provider cannot be found"},
      {"Provider=SQLite", "Data Source"},
      {"", "empty"},
      {"Provider=SQLite;Data Source=" + missing, "x.db"},
      // A server that is not there: the refusal comes from libpq, scrubbed of the password.
      {"Provider=PostgreSQL;Host=/tmp/qv-no-such-socket;Database=d;User ID=u;Password=Hidden42", "connect"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.connstr);
    auto conn = std::make_shared<Connection>();
    const vb::ScriptError e = ErrorOf([&] { conn->Open(r.connstr); });
    EXPECT_EQ(e.number(), err::kProvider);
    EXPECT_NE(e.description().find(r.mentions), std::string::npos) << e.description();
    EXPECT_EQ(e.description().find("Hidden42"), std::string::npos) << e.description();
    EXPECT_EQ(conn->State(), adStateClosed);
  }
}

TEST(ConnectionString, RefusedLoginDoesNotEchoThePassword) {
  QV_REQUIRE_ENGINE(testing::Engine::PostgreSQL);
  testing::TestDatabase db(testing::Engine::PostgreSQL);
  // The test cluster trusts local logins; a login to a database that does not exist is refused.
  auto conn = std::make_shared<Connection>();
  std::string connstr = db.connstr();
  connstr.replace(connstr.find("Database="), std::string::npos, "Database=qv_nothere;Password=Hidden42");
  const vb::ScriptError e = ErrorOf([&] { conn->Open(connstr); });
  EXPECT_EQ(e.number(), err::kProvider);
  EXPECT_NE(e.description().find("qv_nothere"), std::string::npos) << e.description();
  EXPECT_EQ(e.description().find("Hidden42"), std::string::npos);
}

class ConnectionTest : public DbTest {};

TEST_P(ConnectionTest, StateCloseAndTimeout) {
  EXPECT_EQ(conn_->State(), adStateOpen);
  EXPECT_EQ(conn_->Engine(), GetParam() == testing::Engine::SQLite ? "SQLite" : "PostgreSQL");
  conn_->SetCommandTimeout(Variant(20));
  EXPECT_EQ(conn_->CommandTimeout(), 20);
  EXPECT_EQ(ErrorOf([&] { conn_->Open(db_->connstr()); }).number(), err::kObjectOpen);
  auto rs = std::make_shared<Recordset>();
  rs->Open("select * from items", conn_, adOpenKeyset, adLockReadOnly);
  conn_->Close();
  EXPECT_EQ(conn_->State(), adStateClosed);
  EXPECT_EQ(rs->State(), adStateClosed);  // closing the connection closes its record sets
  EXPECT_EQ(ErrorOf([&] { conn_->Execute("select 1"); }).number(), err::kConnectionUnusable);
  EXPECT_EQ(ErrorOf([&] { rs->Open("select * from items", conn_, 1, 1); }).number(), err::kConnectionUnusable);
  conn_->Close();  // twice is fine
  conn_->Open(db_->connstr());
  EXPECT_EQ(Scalar("select count(*) from items").as_long(), 0);
}

// The connection closes the sets still open on it, whichever of the others were closed or let go
// before, in whatever order; a set let go after the connection closed goes quietly.
TEST_P(ConnectionTest, CloseReachesEverySetStillOpen) {
  Fill(3);
  std::vector<RecordsetRef> sets;
  for (int k = 0; k < 5; ++k) sets.push_back(Open("select * from items order by id"));
  RecordsetRef executed = conn_->Execute("select name from items");
  sets[1]->Close();
  sets[3].reset();  // let go open: its connection must forget it
  sets[0].reset();
  sets[4]->Close();
  sets[4]->Open("select qty from items", conn_, adOpenStatic, adLockReadOnly);  // open again
  conn_->Close();
  for (size_t k : {1, 2, 4}) EXPECT_EQ(sets[k]->State(), adStateClosed) << k;
  EXPECT_EQ(executed->State(), adStateClosed);
  sets.clear();
  executed.reset();
  conn_->Open(db_->connstr());
  auto rs = Open("select * from items order by id");
  EXPECT_EQ(rs->RecordCount(), 3);
}

// A transaction's statements and record-set updates take effect together at the commit, and
// another connection sees none of them before; a rollback undoes every kind of change.
TEST_P(ConnectionTest, TransactionsCommitOrUndoEverything) {
  Fill(3);
  auto other = db_->Connect();
  auto count = [&](const ConnectionRef& c) { return c->Execute("select count(*) from items")->Get(0).as_long(); };

  EXPECT_FALSE(conn_->InTransaction());
  EXPECT_EQ(conn_->BeginTrans(), 1);
  EXPECT_TRUE(conn_->InTransaction());
  conn_->Execute("insert into items (name, qty) values (?, ?)", {Variant("new"), Variant(int32_t{9})});
  conn_->Execute("delete from items where qty=1");
  auto rs = Open("select * from items where qty=2", adOpenKeyset, adLockOptimistic);
  rs->Set("name", Variant("changed"));
  rs->Update();
  EXPECT_EQ(count(conn_), 3);  // the transaction sees its own changes ...
  EXPECT_EQ(count(other), 3);  // ... another connection sees the rows as they were
  EXPECT_EQ(other->Execute("select name from items where qty=2")->Get(0).as_string(), "item2");
  conn_->RollbackTrans();
  EXPECT_FALSE(conn_->InTransaction());
  EXPECT_EQ(Scalar("select count(*) from items where name in ('item1', 'item2', 'item3')").as_long(), 3);
  EXPECT_EQ(Scalar("select count(*) from items where name='new' or name='changed'").as_long(), 0);

  conn_->BeginTrans();
  conn_->Execute("delete from items where qty=1");
  conn_->Execute("update items set name='changed' where qty=2");
  EXPECT_EQ(other->Execute("select count(*) from items where qty=1")->Get(0).as_long(), 1);
  conn_->CommitTrans();
  EXPECT_FALSE(conn_->InTransaction());
  EXPECT_EQ(count(other), 2);
  EXPECT_EQ(other->Execute("select name from items where qty=2")->Get(0).as_string(), "changed");
}

// A statement that fails inside a transaction dooms it on both engines: the commit keeps
// nothing, raises, and leaves no transaction open; the connection goes on working.
TEST_P(ConnectionTest, TransactionWithAFailedStatementCommitsNothing) {
  Fill(2);
  conn_->BeginTrans();
  conn_->Execute("delete from items where qty=1");
  EXPECT_EQ(
      ErrorOf([&] { conn_->Execute("delete from no_such_table where id=?", {Variant(int32_t{1})}); }).number(),
      err::kStatementFailed);
  const vb::ScriptError e = ErrorOf([&] { conn_->CommitTrans(); });
  EXPECT_EQ(e.number(), err::kStatementFailed);
  EXPECT_NE(e.description().find("rolled back"), std::string::npos) << e.description();
  EXPECT_FALSE(conn_->InTransaction());
  EXPECT_EQ(Scalar("select count(*) from items").as_long(), 2);
  // The next transaction starts clean and commits.
  conn_->BeginTrans();
  conn_->Execute("delete from items where qty=1");
  conn_->CommitTrans();
  EXPECT_EQ(Scalar("select count(*) from items").as_long(), 1);
}

TEST_P(ConnectionTest, TransactionCallsOutOfTurn) {
  Fill(1);
  EXPECT_EQ(ErrorOf([&] { conn_->CommitTrans(); }).number(), err::kNoTransaction);
  EXPECT_EQ(ErrorOf([&] { conn_->RollbackTrans(); }).number(), err::kNoTransaction);
  conn_->BeginTrans();
  EXPECT_EQ(ErrorOf([&] { conn_->BeginTrans(); }).number(), err::kTransactionOpen);
  EXPECT_TRUE(conn_->InTransaction());  // the first one is still open
  conn_->Execute("delete from items");
  // Closing the connection undoes the open transaction.
  conn_->Close();
  EXPECT_FALSE(conn_->InTransaction());
  EXPECT_EQ(ErrorOf([&] { conn_->BeginTrans(); }).number(), err::kConnectionUnusable);
  EXPECT_EQ(ErrorOf([&] { conn_->RollbackTrans(); }).number(), err::kConnectionUnusable);
  conn_->Open(db_->connstr());
  EXPECT_EQ(Scalar("select count(*) from items").as_long(), 1);
  // A released connection takes its open transaction with it as well.
  {
    auto held = db_->Connect();
    held->BeginTrans();
    held->Execute("delete from items");
  }
  EXPECT_EQ(Scalar("select count(*) from items").as_long(), 1);
}

// The guard commits what it began when told and undoes it otherwise; inside the caller's
// transaction it ends nothing, so what stays is the caller's choice.
TEST_P(ConnectionTest, TransactionGuardEndsOnlyWhatItBegan) {
  struct Case {
    const char* what;
    bool caller_began;
    bool guard_commits;
    bool caller_commits;  // when the caller began
    int64_t rows_after;   // of the caller's row and the guard's row
  } cases[] = {
      {"own, committed", false, true, false, 1},
      {"own, left without a commit", false, false, false, 0},
      {"joined, committed, the caller rolls back", true, true, false, 0},
      {"joined, left without a commit, the caller commits", true, false, true, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    conn_->Execute("delete from items");
    if (c.caller_began) {
      conn_->BeginTrans();
      conn_->Execute("insert into items (name, qty) values ('caller', 1)");
    }
    {
      Transaction guard(*conn_);
      EXPECT_EQ(guard.Began(), !c.caller_began);
      conn_->Execute("insert into items (name, qty) values ('guard', 2)");
      if (c.guard_commits) guard.Commit();
    }
    EXPECT_EQ(conn_->InTransaction(), c.caller_began);
    if (c.caller_began) {
      EXPECT_EQ(Scalar("select count(*) from items").as_long(), 2);  // both, in the open transaction
      if (c.caller_commits) {
        conn_->CommitTrans();
      } else {
        conn_->RollbackTrans();
      }
    }
    EXPECT_EQ(db_->Connect()->Execute("select count(*) from items")->Get(0).as_long(), c.rows_after);
  }
}

// A statement time-out set inside a transaction that is rolled back still holds afterwards
// (PostgreSQL keeps the setting in the transaction, so the rollback would undo it).
// Runs on PostgreSQL only.
class ConnectionPostgresTest : public ConnectionTest {};

TEST_P(ConnectionPostgresTest, CommandTimeoutOutlivesARollback) {
  conn_->BeginTrans();
  conn_->SetCommandTimeout(7);
  conn_->RollbackTrans();
  EXPECT_EQ(conn_->Execute("show statement_timeout")->Get(0).as_string(), "7s");
}

// A bound text with a NUL character never stands for the text before it: SQLite compares the
// whole value; PostgreSQL, whose client library would send the text cut at the NUL, refuses the
// value, and a transaction it was part of commits nothing.
TEST_P(ConnectionTest, ATextWithANulMatchesNoRowCutAtIt) {
  conn_->Execute("INSERT INTO items (name) VALUES ('admin')");
  const Variant nul(std::string("admin\0x", 7));
  const bool pg = GetParam() == testing::Engine::PostgreSQL;
  const auto expect_refused_on_pg = [&](const vb::ScriptError& e) {
    if (pg) {
      EXPECT_EQ(e.number(), err::kBadValue);
      EXPECT_NE(e.description().find("NUL"), std::string::npos) << e.description();
    } else {
      EXPECT_EQ(e.number(), 0) << e.description();
    }
  };
  int64_t matched = 0;
  expect_refused_on_pg(ErrorOf(
      [&] { matched = conn_->Execute("select count(*) from items where name=?", {nul})->Get(0).as_long(); }));
  EXPECT_EQ(matched, 0);
  auto rs = std::make_shared<Recordset>();
  expect_refused_on_pg(ErrorOf([&] {
    rs->Open("select * from items where name=?", conn_, adOpenKeyset, adLockReadOnly, {nul});
    EXPECT_TRUE(rs->Eof());
  }));

  const vb::ScriptError in_transaction = ErrorOf([&] {
    Transaction transaction(*conn_);
    conn_->Execute("INSERT INTO items (name) VALUES ('before')");
    try {  // passed over, as a page passes over a failed statement
      conn_->Execute("INSERT INTO items (name) VALUES (?)", {nul});
    } catch (const vb::ScriptError&) {
    }
    transaction.Commit();
  });
  EXPECT_EQ(conn_->Execute("select count(*) from items where name='before'")->Get(0).as_long(), pg ? 0 : 1);
  EXPECT_EQ(in_transaction.number() != 0, pg) << in_transaction.description();
  EXPECT_EQ(conn_->Execute("select count(*) from items where name=?", {Variant("admin")})->Get(0).as_long(), 1);
}

// Statements are found again by where their text lies before it is hashed: a text written over
// in the same buffer (the same length, or shorter and longer within its room) runs as written
// now, through Execute and through a record set, with the values it is given now.
TEST_P(ConnectionTest, ATextWrittenOverInPlaceRunsAsWritten) {
  Fill(3);
  struct Case {
    const char* sql;
    Params params;
    int64_t want;
  };
  const Case cases[] = {
      {"select qty from items where id = 1", {}, 1},
      {"select qty from items where id = 2", {}, 2},  // same length
      {"select qty from items where id = 1", {}, 1},  // back again
      {"select qty + 10 from items where id = 3", {}, 13},
      {"select qty from items where id = ?", {Variant(2)}, 2},
      {"select qty from items where id = ? + 1", {Variant(2)}, 3},
      {"select qty from items where id = ?", {Variant(1)}, 1},
      {"select qty from items where id=3", {}, 3},  // shorter
  };
  std::string buffer;
  buffer.reserve(128);
  const char* const at = buffer.data();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    buffer.assign(c.sql);
    ASSERT_EQ(buffer.data(), at);
    EXPECT_EQ(vb::CLng(conn_->Execute(buffer, c.params)->Get(0)), c.want);
    EXPECT_EQ(vb::CLng(Open(buffer, adOpenKeyset, adLockReadOnly, c.params)->Get(0)), c.want);
  }
}

// The driver's prepared statements, found again by the text's address: two buffers in turn, one
// written over while the other was run last.
TEST(SqliteDriverText, ABufferWrittenOverRunsItsNewText) {
  testing::TestDatabase db(testing::Engine::SQLite);
  auto driver = detail::OpenSqlite(db.file().string(), 30, false);
  std::string a = "select 1 as v", b = "select 2 as v";
  a.reserve(64);
  const auto value = [&](const std::string& sql) { return driver->RunCells(sql, {}).rows.at(0).at(0).i; };
  EXPECT_EQ(value(a), 1);
  EXPECT_EQ(value(b), 2);
  a.assign("select 3 as v");
  EXPECT_EQ(value(a), 3);
  EXPECT_EQ(value(b), 2);
  a.assign("select 44 as v");
  EXPECT_EQ(value(a), 44);
  a.assign("select 3 as v");
  EXPECT_EQ(value(a), 3);
}

// The same on PostgreSQL, where a buffer written over keeps its address and often its length, and
// where a prepared statement is let go when its table changes or when too many are prepared.
TEST(PostgresDriverText, ABufferWrittenOverRunsItsNewText) {
  QV_REQUIRE_ENGINE(testing::Engine::PostgreSQL);
  testing::TestDatabase db(testing::Engine::PostgreSQL);
  auto conn = db.Connect();
  detail::Driver& driver = conn->driver();
  std::string a = "select 1 as v", b = "select 2 as v";
  a.reserve(64);
  const auto value = [&](const std::string& sql) { return driver.RunCells(sql, {}).rows.at(0).at(0).s; };
  EXPECT_EQ(value(a), "1");
  EXPECT_EQ(value(b), "2");
  a.assign("select 3 as v");  // same address, same length
  EXPECT_EQ(value(a), "3");
  EXPECT_EQ(value(b), "2");
  a.assign("select 1 as v");
  EXPECT_EQ(value(a), "1");

  // A statement prepared anew after its table's column changed type, then found again.
  conn->ExecuteScript("CREATE TABLE t (v integer); INSERT INTO t VALUES (7)");
  a.assign("select v from t");
  EXPECT_EQ(value(a), "7");
  conn->ExecuteScript("ALTER TABLE t ALTER COLUMN v TYPE text USING 'x' || v");
  EXPECT_EQ(value(a), "x7");
  b.assign("select v || 'y' from t");
  EXPECT_EQ(value(b), "x7y");
  EXPECT_EQ(value(a), "x7");

  // More statements than a connection keeps prepared, each through the same buffer, and the first
  // ones again once all were let go.
  for (int i = 0; i < 300; ++i) {
    a.assign("select " + std::to_string(i) + " as v");
    ASSERT_EQ(value(a), std::to_string(i));
  }
  for (int i = 0; i < 3; ++i) {
    a.assign("select " + std::to_string(i) + " as v");
    EXPECT_EQ(value(a), std::to_string(i));
  }
  EXPECT_EQ(value(b), "x7y");
}

// A description from memory holds only for values the parameters take; values taken once are
// not taken for others of the same kind.
TEST(PostgresDriverText, DescriptionFromMemoryChecksEachValue) {
  QV_REQUIRE_ENGINE(testing::Engine::PostgreSQL);
  testing::TestDatabase db(testing::Engine::PostgreSQL);
  auto conn = db.Connect();
  conn->ExecuteScript("CREATE TABLE t (v integer)");
  detail::Driver& driver = conn->driver();
  const std::string sql = "select v from t where v = $1";
  const auto text = [](const char* s) {
    detail::Cell c;
    c.kind = detail::Cell::Text;
    c.s = s;
    return std::vector<detail::Cell>{c};
  };
  EXPECT_FALSE(driver.DescribedFromMemory(sql, text("12")));  // not described yet
  EXPECT_TRUE(driver.DescribeQuery(sql, text("12")).has_rows);
  struct Case {
    const char* value;
    bool known;
  };
  for (const Case& c : {Case{"12", true}, Case{"1x", false}, Case{"12", true}, Case{"3000000000", false},
                        Case{"13", true}, Case{"", false}, Case{"12", true}}) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(driver.DescribedFromMemory(sql, text(c.value)), c.known);
  }
  // A value the server refuses is refused as it would be when run.
  EXPECT_NE(ErrorOf([&] { driver.DescribeQuery(sql, text("1x")); }).number(), 0);
  EXPECT_TRUE(driver.DescribeQuery(sql, text("12")).has_rows);
}

TEST_P(ConnectionTest, RecordsetOpensFromPageValues) {
  Fill(3);
  auto rs = std::make_shared<Recordset>();
  // The connection as a page field holds it, cursor and lock as numbers in Variants.
  rs->Open(Variant("select * from items order by qty"), Variant(std::static_pointer_cast<vb::Object>(conn_)),
           Variant(int32_t{1}), Variant(int32_t{1}));
  EXPECT_EQ(rs->RecordCount(), 3);
  rs->Close();
  // A connection string instead of a connection, and a bare table name as the source.
  rs->Open(Variant("items"), Variant(db_->connstr()));
  EXPECT_EQ(rs->Get("name").as_string(), "item1");
  EXPECT_EQ(ErrorOf([&] { rs->Open("items", conn_); }).number(), err::kObjectOpen);
}

TEST_P(ConnectionTest, SchemaLoaderRunsFilesInOrder) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() /
                       ("qv-ado-schema-" + std::to_string(::getpid()) + "-" + testing::EngineLabel(GetParam()));
  fs::remove_all(dir);
  const std::string engine_dir = GetParam() == testing::Engine::SQLite ? "sqlite" : "postgresql";
  fs::create_directories(dir / "schema" / engine_dir);
  fs::create_directories(dir / "demo");
  auto write = [](const fs::path& p, const std::string& text) { std::ofstream(p) << text; };
  const char* id = GetParam() == testing::Engine::SQLite ? "INTEGER PRIMARY KEY AUTOINCREMENT"
                                                         : "integer GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY";
  // 02 depends on 01: file-name order matters, several statements per file, comments with ";".
  write(dir / "schema" / engine_dir / "02_more.sql", "CREATE INDEX news_t ON news (t); -- a; comment\n");
  write(dir / "schema" / engine_dir / "01_news.sql",
        std::string("-- news; one row per item\nCREATE TABLE news (id ") + id +
            ", t VARCHAR(20));\nCREATE TABLE k (v integer);");
  write(dir / "demo" / "01_news.sql",
        "INSERT INTO news (id, t) VALUES (1, 'a');\nINSERT INTO news (id, t) VALUES (7, 'b');");
  auto fresh = std::make_unique<testing::TestDatabase>(GetParam());
  auto conn = fresh->Connect();
  BuildDatabase(*conn, dir, true);
  EXPECT_EQ(conn->Execute("select count(*) from news")->Get(0).as_long(), 2);
  // Demo rows set their ids by hand; the next generated id still follows them.
  conn->Execute("insert into news (t) values ('c')");
  EXPECT_EQ(conn->Execute("select max(id) from news")->Get(0).as_long(), 8);
  // A failing file is named in the error.
  write(dir / "demo" / "02_bad.sql", "INSERT INTO nothing VALUES (1);");
  auto other = std::make_unique<testing::TestDatabase>(GetParam());
  const vb::ScriptError e = ErrorOf([&] { BuildDatabase(*other->Connect(), dir, true); });
  EXPECT_NE(e.description().find("02_bad.sql"), std::string::npos) << e.description();
  fs::remove_all(dir);
}

TEST_P(ConnectionTest, SiteSchemaAndDemoLoad) {
  // The project's own db/ folder builds on this engine, demo data included.
  auto fresh = std::make_unique<testing::TestDatabase>(GetParam());
  fresh->Build(true);
  auto conn = fresh->Connect();
  auto rs = std::make_shared<Recordset>();
  rs->Open("select * from Qv_web_config", conn, adOpenKeyset, adLockReadOnly);
  EXPECT_FALSE(rs->Eof());
  EXPECT_NO_THROW(rs->Get("add"));
}

TEST(ConnectionString, JetProviderOpensTheFileAsSqlite) {
  testing::TestDatabase db(testing::Engine::SQLite);
  db.Connect()->ExecuteScript(
      "CREATE TABLE Item (ItemID INTEGER PRIMARY KEY, Timing INTEGER); INSERT INTO Item VALUES (4, 1)");
  auto conn = std::make_shared<Connection>();
  conn->Open("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + db.file().string());
  EXPECT_EQ(conn->Engine(), "SQLite");
  EXPECT_EQ(conn->Execute("select  ItemID  from Item where Timing=1")->Get("itemid").as_long(), 4);
}

TEST(TestDatabase, PostgresDatabaseIsDroppedAfterwards) {
  QV_REQUIRE_ENGINE(testing::Engine::PostgreSQL);
  std::string name;
  {
    testing::TestDatabase db(testing::Engine::PostgreSQL);
    auto conn = db.Connect();
    name = conn->Execute("select current_database()")->Get(0).as_string();
    EXPECT_EQ(name.rfind("qv_test_", 0), 0u);
  }
  auto admin = std::make_shared<Connection>();
  admin->Open(std::getenv("QV_PG_CONNSTR"));
  EXPECT_EQ(admin->Execute("select count(*) from pg_database where datname=?", {Variant(name)})->Get(0).as_long(),
            0);
}

INSTANTIATE_TEST_SUITE_P(Db, ConnectionTest, testing::AllEngines(), testing::EngineName);
INSTANTIATE_TEST_SUITE_P(Db, ConnectionPostgresTest, ::testing::Values(testing::Engine::PostgreSQL),
                         testing::EngineName);

}  // namespace
}  // namespace qv::ado::test
