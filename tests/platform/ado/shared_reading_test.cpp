// The requests of one process that need the server's snapshot at about the same moment share
// one reading of it: a request takes the answer of a reading sent after it began (so that it
// sees every commit made before it began), waiting for it while it is in flight, and never one
// sent before. A reading that fails raises in its own request alone; the requests that waited
// for it read their own.
#include <libpq-fe.h>

#include <chrono>
#include <condition_variable>
#include <functional>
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
  bool hold_answered = false;  // hold the next reading once answered, before its waiters learn it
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
  // Bounded, so that a request wrongly waiting for this reading shows as a wrong answer.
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
  // Lets the held reading go a little later, while the caller reads.
  static std::thread ReleaseSoon() {
    return std::thread([] {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      Release();
    });
  }
  static int Sent() {
    std::lock_guard<std::mutex> lock(g_gate.mu);
    return g_gate.sent;
  }

  void Outside(const std::string& sql) const {
    PGresult* res = PQexec(outside_, sql.c_str());
    const ExecStatusType status = PQresultStatus(res);
    PQclear(res);
    EXPECT_TRUE(status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) << sql << ": " << PQerrorMessage(outside_);
  }
  ConnectionRef OpenNew() {
    auto c = std::make_shared<Connection>();
    c->Open(db_->connstr());
    return c;
  }
  static std::string Name(const ConnectionRef& c) { return c->Execute(kRead)->Get("name").Text(); }

  PGconn* outside_ = nullptr;
};

// Another process commits while a request's reading, answered before the commit, has not yet
// reached its waiters; a request that begins after the commit shows it all the same. (Its answer
// kept under the old snapshot would show the old name, had it taken that reading.)
TEST_P(SharedReadingTest, ARequestSeesACommitMadeBeforeItBeganWhileAnEarlierReadingIsInFlight) {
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
  {
    const RequestScope request;
    EXPECT_EQ(Name(OpenNew()), "committed");
  }
  Release();
  earlier.join();
  const RequestScope request;
  EXPECT_EQ(Name(OpenNew()), "committed");
}

// A request that began before another's reading was sent takes that reading's answer, waiting
// for it while it is in flight, and sends none of its own. (A snapshot serves 100 ms, and the
// machine may stall a request for longer: one of a few attempts is enough.)
TEST_P(SharedReadingTest, ARequestThatBeganBeforeAReadingWasSentTakesItsAnswer) {
  bool shared = false;
  for (int attempt = 0; attempt < 5 && !shared; ++attempt) {
    Arm(true, false);
    const RequestScope request;
    auto c = OpenNew();
    std::thread later([&] {
      const RequestScope its_request;
      EXPECT_EQ(Name(OpenNew()), "item7");
    });
    WaitHeld();
    std::thread release = ReleaseSoon();
    EXPECT_EQ(Name(c), "item7");
    release.join();
    later.join();
    shared = Sent() == 1;
  }
  EXPECT_TRUE(shared);
}

// The server ends the session of a reading in flight: its request fails as a lost connection;
// the request that waited for it reads its own snapshot and answers.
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
  Outside(
      "select pg_terminate_backend(pid, 5000) from pg_stat_activity where datname = current_database() and "
      "application_name = 'quelvarin' and query like '%snapshot()::text'");
  std::thread release = ReleaseSoon();
  EXPECT_EQ(Name(c), "item7");
  release.join();
  later.join();
  EXPECT_EQ(lost.number(), err::kProvider) << lost.description();
  EXPECT_EQ(Sent(), 2);
}

INSTANTIATE_TEST_SUITE_P(Db, SharedReadingTest, ::testing::Values(testing::Engine::PostgreSQL),
                         testing::EngineName);

}  // namespace
}  // namespace qv::ado::test
