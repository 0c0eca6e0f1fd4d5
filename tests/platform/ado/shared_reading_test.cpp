// The requests of one process that need the server's snapshot at about the same moment share
// one reading of it: a request takes a reading another request got when it was sent after this
// one began (so that it sees every commit made before it began), never one sent before. A
// reading that fails raises in its own request alone and is kept for no other.
#include <libpq-fe.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "platform/ado/driver.h"
#include "platform/ado/pool.h"
#include "tests/platform/ado/fixture.h"

namespace qv::ado::test {
namespace {

constexpr const char* kRead = "select name from items where qty = 7";

// Holds the first reading of the snapshot at the chosen point until the test lets it go, and
// counts the readings sent for requests.
struct Gate {
  std::mutex mu;
  std::condition_variable cv;
  bool hold_sending = false;   // hold the next reading before it is sent
  bool hold_answered = false;  // hold the next reading once answered, before it is kept
  bool held = false;
  bool released = false;
  int sent = 0;
};
Gate g_gate;

void Hook(bool answered) {
  std::unique_lock<std::mutex> lock(g_gate.mu);
  if (!answered) ++g_gate.sent;
  bool& hold = answered ? g_gate.hold_answered : g_gate.hold_sending;
  if (!hold) return;
  hold = false;
  g_gate.held = true;
  g_gate.cv.notify_all();
  // Bounded, so that a fault shows as a failure rather than a hang.
  g_gate.cv.wait_for(lock, std::chrono::seconds(10), [] { return g_gate.released; });
}

class SharedReadingTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    Fill(30);
    outside_ = testing::ConnectOutside(db_->connstr());
    ASSERT_EQ(PQstatus(outside_), CONNECTION_OK) << PQerrorMessage(outside_);
    Arm(false, false);
    detail::SetSnapshotReadHook(&Hook);
  }
  void TearDown() override {
    detail::SetSnapshotReadHook(nullptr);
    Release();
    PQfinish(outside_);
  }

  static void Arm(bool sending, bool answered) {
    std::lock_guard<std::mutex> lock(g_gate.mu);
    g_gate.hold_sending = sending;
    g_gate.hold_answered = answered;
    g_gate.held = g_gate.released = false;
    g_gate.sent = 0;
  }
  static void WaitHeld() {
    std::unique_lock<std::mutex> lock(g_gate.mu);
    ASSERT_TRUE(g_gate.cv.wait_for(lock, std::chrono::seconds(10), [] { return g_gate.held; }));
  }
  static void Release() {
    {
      std::lock_guard<std::mutex> lock(g_gate.mu);
      g_gate.released = true;
    }
    g_gate.cv.notify_all();
  }
  static int Sent() {
    std::lock_guard<std::mutex> lock(g_gate.mu);
    return g_gate.sent;
  }

  void Outside(const std::string& sql) const {
    PGresult* res = PQexec(outside_, sql.c_str());
    const ExecStatusType status = PQresultStatus(res);
    PQclear(res);
    EXPECT_TRUE(status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK)
        << sql << ": " << PQerrorMessage(outside_);
  }
  ConnectionRef OpenNew() {
    auto c = std::make_shared<Connection>();
    c->Open(db_->connstr());
    return c;
  }
  static std::string Name(const ConnectionRef& c) { return c->Execute(kRead)->Get("name").Text(); }

  PGconn* outside_ = nullptr;
};

// Another process commits after a request's reading was answered but before it was kept for
// the others; a request that began after the commit shows it all the same. (Its answer kept under
// the old snapshot would show the old name, had it taken that reading.)
TEST_P(SharedReadingTest, ARequestSeesACommitMadeBeforeItBeganThoughAnEarlierReadingIsKeptLater) {
  {
    const RequestScope request;
    EXPECT_EQ(Name(OpenNew()), "item7");  // kept under the server's snapshot now
  }
  Arm(false, true);
  std::thread earlier([&] {
    const RequestScope request;
    Name(OpenNew());
  });
  WaitHeld();
  Outside("update items set name = 'committed' where qty = 7");
  const RequestScope request;
  auto c = OpenNew();
  Release();
  earlier.join();
  EXPECT_EQ(Name(c), "committed");
}

// A request that began before another's reading was sent takes that reading and sends none of
// its own. (A reading serves 100 ms, and the machine may stall a request for longer: one of a few
// attempts is enough.)
TEST_P(SharedReadingTest, ARequestThatBeganBeforeAReadingWasSentTakesIt) {
  bool shared = false;
  for (int attempt = 0; attempt < 5 && !shared; ++attempt) {
    Arm(false, false);
    const RequestScope request;
    auto c = OpenNew();
    std::thread([&] {
      const RequestScope its_request;
      EXPECT_EQ(Name(OpenNew()), "item7");
    }).join();
    EXPECT_EQ(Name(c), "item7");
    shared = Sent() == 1;
  }
  EXPECT_TRUE(shared);
}

// The server ends the session of a reading before it is sent: its request fails as a lost
// connection; a request that began before it reads its own snapshot and answers.
TEST_P(SharedReadingTest, AReadingThatFailsFailsOnlyItsOwnRequest) {
  Arm(true, false);
  const RequestScope request;
  auto c = OpenNew();
  vb::ScriptError lost(0, "");
  std::thread later([&] {
    const RequestScope its_request;
    auto own = OpenNew();
    lost = ErrorOf([&] { Name(own); });
  });
  WaitHeld();
  // The held reading's session alone has prepared the snapshot's statement (the last one it
  // sent); the other request's has sent nothing yet.
  Outside("select pg_terminate_backend(pid, 5000) from pg_stat_activity where datname = current_database() and "
          "application_name = 'quelvarin' and query like '%snapshot()::text'");
  Release();
  later.join();
  EXPECT_EQ(lost.number(), err::kProvider) << lost.description();
  EXPECT_EQ(Name(c), "item7");
  EXPECT_EQ(Sent(), 2);
}

INSTANTIATE_TEST_SUITE_P(Db, SharedReadingTest, ::testing::Values(testing::Engine::PostgreSQL),
                         testing::EngineName);

}  // namespace
}  // namespace qv::ado::test
