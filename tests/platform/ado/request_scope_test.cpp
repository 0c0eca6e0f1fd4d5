// One request's connections on PostgreSQL (RequestScope): the connections a request opens one
// after another, or side by side, answer their repeated reads under the snapshot the first of
// them took, and the next request takes its own, so a commit of another process shows in it. A
// connection the request opens again is as clean as a new one: no transaction, no lost session.
#include <libpq-fe.h>

#include <functional>
#include <string>
#include <thread>

#include "platform/ado/connstr.h"
#include "platform/ado/driver.h"
#include "tests/platform/ado/fixture.h"

namespace qv::ado::test {
namespace {

constexpr const char* kRead = "select name from items where qty = 7";

class RequestScopeTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    Fill(30);
    outside_ = testing::ConnectOutside(db_->connstr());
    ASSERT_EQ(PQstatus(outside_), CONNECTION_OK) << PQerrorMessage(outside_);
  }
  void TearDown() override { PQfinish(outside_); }

  // Runs `sql` as another process would, committed when it returns; the first value of its
  // first row, "" for none.
  std::string Outside(const std::string& sql) const {
    PGresult* res = PQexec(outside_, sql.c_str());
    const ExecStatusType status = PQresultStatus(res);
    std::string first = status == PGRES_TUPLES_OK && PQntuples(res) > 0 ? PQgetvalue(res, 0, 0) : "";
    PQclear(res);
    EXPECT_TRUE(status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK)
        << sql << ": " << PQerrorMessage(outside_);
    return first;
  }
  ConnectionRef OpenNew() {
    auto c = std::make_shared<Connection>();
    c->Open(db_->connstr());
    return c;
  }
  void Reopen() {
    conn_->Close();
    conn_->Open(db_->connstr());
  }
  static std::string Name(const ConnectionRef& c) { return c->Execute(kRead)->Get("name").Text(); }
  // The statements `c`'s session sends the server for `read`.
  static uint64_t StatementsOf(const ConnectionRef& c, const std::function<void()>& read) {
    const uint64_t before = c->driver().statements_run();
    read();
    return c->driver().statements_run() - before;
  }

  PGconn* outside_ = nullptr;
};

// The request's second Open, of the connection it gave back or of one beside it, reads from
// memory without a snapshot of its own. (A snapshot serves 100 ms, and the machine may stall a
// request for longer: one of a few requests is enough.)
TEST_P(RequestScopeTest, TheRequestsNextConnectionsTakeNoSnapshotOfTheirOwn) {
  bool again_free = false, beside_free = false;
  for (int attempt = 0; attempt < 5 && !(again_free && beside_free); ++attempt) {
    const RequestScope request;
    Reopen();
    EXPECT_EQ(Name(conn_), "item7");
    Reopen();
    again_free |= StatementsOf(conn_, [&] { EXPECT_EQ(Name(conn_), "item7"); }) == 0;
    auto beside = OpenNew();
    beside_free |= StatementsOf(beside, [&] { EXPECT_EQ(Name(beside), "item7"); }) == 0;
  }
  EXPECT_TRUE(again_free);
  EXPECT_TRUE(beside_free);

  // Outside a request every Open takes its own snapshot.
  Reopen();
  EXPECT_EQ(Name(conn_), "item7");
  Reopen();
  EXPECT_GE(StatementsOf(conn_, [&] { EXPECT_EQ(Name(conn_), "item7"); }), 1u);
}

// A write of this process within the request (through another connection) ends the request's
// snapshot: the next connection shows the write, and its repeated reads are answered from
// memory again under the new snapshot it took.
TEST_P(RequestScopeTest, AfterAWriteTheRequestsNextConnectionTakesANewSnapshotAndKeepsIt) {
  bool repeat_free = false;
  for (int attempt = 0; attempt < 5 && !repeat_free; ++attempt) {
    const RequestScope request;
    Reopen();
    const std::string name = "written" + std::to_string(attempt);
    EXPECT_EQ(Name(conn_), attempt == 0 ? "item7" : "written" + std::to_string(attempt - 1));
    auto writer = OpenNew();
    writer->Execute("update items set name = '" + name + "' where qty = 7");
    Reopen();
    EXPECT_EQ(Name(conn_), name);
    Reopen();
    repeat_free = StatementsOf(conn_, [&] { EXPECT_EQ(Name(conn_), name); }) == 0;
  }
  EXPECT_TRUE(repeat_free);
}

// Another process commits between two requests, at once after the first: the second shows it,
// however its connections come to it.
TEST_P(RequestScopeTest, TheNextRequestShowsWhatAnotherProcessCommitted) {
  struct Case {
    const char* how;
    std::function<std::string()> second_request;
  };
  const Case cases[] = {
      {"the same connection opened again",
       [&] {
         const RequestScope request;
         Reopen();
         return Name(conn_);
       }},
      {"a connection beside the one given back",
       [&] {
         const RequestScope request;
         Reopen();
         auto beside = OpenNew();
         return Name(beside);
       }},
      {"opened outside any request",
       [&] {
         Reopen();
         return Name(conn_);
       }},
      {"a request on another thread",
       [&] {
         std::string name;
         std::thread([&] {
           const RequestScope request;
           auto c = OpenNew();
           name = Name(c);
         }).join();
         return name;
       }},
  };
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    const std::string before = "round" + std::to_string(round++), after = before + "-changed";
    Outside("update items set name = '" + before + "' where qty = 7");
    {
      const RequestScope request;
      Reopen();
      EXPECT_EQ(Name(conn_), before);
      auto beside = OpenNew();
      EXPECT_EQ(Name(beside), before);
    }
    Outside("update items set name = '" + after + "' where qty = 7");
    EXPECT_EQ(c.second_request(), after);
  }
}

// Within a request: what this process wrote shows on the next connection at once; a transaction
// left open is undone, not carried over, and leaves no session inside one on the server.
TEST_P(RequestScopeTest, TheRequestsNextConnectionIsAsCleanAsANewOne) {
  const RequestScope request;
  Reopen();
  EXPECT_EQ(Name(conn_), "item7");
  conn_->Execute("update items set name = 'written' where qty = 7");
  Reopen();
  EXPECT_EQ(Name(conn_), "written");

  conn_->BeginTrans();
  conn_->Execute("update items set name = 'undone' where qty = 7");
  EXPECT_EQ(Name(conn_), "undone");
  Reopen();
  EXPECT_FALSE(conn_->InTransaction());
  EXPECT_EQ(Name(conn_), "written");
  EXPECT_EQ(Outside("select count(*) from pg_stat_activity where datname = current_database() and "
                    "state like 'idle in transaction%'"),
            "0");
  auto beside = OpenNew();
  EXPECT_EQ(Name(beside), "written");
}

// A session the server ended while the request held it: the first statement that reaches the
// server fails as a lost connection, the pool drops the session when it comes back, and the
// request's next Open gets a working one.
TEST_P(RequestScopeTest, ASessionLostWithinARequestIsDropped) {
  const RequestScope request;
  Reopen();
  EXPECT_EQ(Name(conn_), "item7");
  Outside("select pg_terminate_backend(pid, 5000) from pg_stat_activity where datname = current_database() and "
          "application_name = 'quelvarin'");
  try {
    conn_->Execute("update items set qty = qty where qty = 7");
    ADD_FAILURE() << "a statement on the ended session ran";
  } catch (const vb::ScriptError& e) {
    EXPECT_EQ(e.number(), err::kProvider) << e.description();
  }
  Reopen();
  EXPECT_EQ(OpenConnectionCount(db_->connstr()), 1);
  conn_->Execute("update items set name = 'after' where qty = 7");
  EXPECT_EQ(Name(conn_), "after");
  auto beside = OpenNew();
  EXPECT_EQ(Name(beside), "after");
}

INSTANTIATE_TEST_SUITE_P(Db, RequestScopeTest, ::testing::Values(testing::Engine::PostgreSQL),
                         testing::EngineName);

}  // namespace
}  // namespace qv::ado::test
