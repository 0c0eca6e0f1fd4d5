// One request's read on SQLite (RequestScope): a connection given back with its shared read open
// is the request's next Open, the read still open, so that a login check and the page after it
// read in one read transaction. The read ends with the request when nothing opens again (another
// process can then checkpoint the whole log), and never serves another request: a connection
// kept open past its request, a request begun inside another and threads taking connections
// while requests end all read what was committed before their request began.
#include <sqlite3.h>
#include <sys/stat.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/ado/driver.h"
#include "tests/platform/ado/fixture.h"

namespace qv::ado::test {
namespace {

constexpr const char* kRead = "select name from items where qty = 2";

class RequestReadTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    Fill(3);
    conn_->Close();
  }
  void TearDown() override { SetPoolLimits(saved_); }

  // A connection as the login check or a page takes one: its reads shared.
  ConnectionRef OpenShared() {
    auto c = std::make_shared<Connection>();
    c->Open(db_->connstr());
    c->ShareReadSnapshot();
    return c;
  }
  static std::string Name(const ConnectionRef& c) { return c->Execute(kRead)->Get("name").Text(); }
  void Rename(const std::string& name) {
    ASSERT_TRUE(
        WriteFromAnotherProcess(db_->file().string(), "update items set name = '" + name + "' where qty = 2"));
  }

  // A full checkpoint by another handle: whether a reader kept it from resetting the log, and the
  // log file's size after it.
  struct Checkpoint {
    int busy = -1;
    long long wal_bytes = -1;
  };
  Checkpoint CheckpointOutside() const {
    Checkpoint out;
    sqlite3* handle = nullptr;
    EXPECT_EQ(sqlite3_open_v2(db_->file().c_str(), &handle, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(handle, "PRAGMA wal_checkpoint(TRUNCATE)", -1, &st, nullptr), SQLITE_OK);
    if (sqlite3_step(st) == SQLITE_ROW) out.busy = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    struct stat wal {};
    if (::stat((db_->file().string() + "-wal").c_str(), &wal) == 0) out.wal_bytes = wal.st_size;
    sqlite3_close(handle);
    return out;
  }

  PoolLimits saved_ = GetPoolLimits();
};

TEST_P(RequestReadTest, TheCheckAndThePageReadInOneReadTransaction) {
  {
    const RequestScope request;
    auto check = OpenShared();
    EXPECT_EQ(Name(check), "item2");
    const detail::Driver* driver = &check->driver();
    const uint64_t begun = driver->transactions_begun();
    check->Close();
    Rename("renamed");  // after the check's read, before the page's

    auto page = std::make_shared<Connection>();
    page->Open(db_->connstr());
    ASSERT_EQ(&page->driver(), driver);
    page->ShareReadSnapshot();
    EXPECT_EQ(Name(page), "item2");
    EXPECT_EQ(page->Execute("select name from items where qty = 3")->Get(0).Text(), "item3");
    EXPECT_EQ(page->driver().transactions_begun(), begun);
    page->Close();
    // The read stays open for the request's next Open: the log cannot be reset meanwhile.
    EXPECT_EQ(CheckpointOutside().busy, 1);
  }
  // Ended with the request: the whole log is checkpointed, and the next request's check and page
  // both read the commit.
  const Checkpoint after = CheckpointOutside();
  EXPECT_EQ(after.busy, 0);
  EXPECT_EQ(after.wal_bytes, 0);
  EXPECT_EQ(OpenConnectionCount(db_->connstr()), IdleConnectionCount(db_->connstr()));
  const RequestScope next;
  auto check = OpenShared();
  EXPECT_EQ(Name(check), "renamed");
  check->Close();
  EXPECT_EQ(Name(OpenShared()), "renamed");
}

// A write through the page's connection ends the read it was handed: the write and the reads
// after it see the latest data.
TEST_P(RequestReadTest, AWriteThroughThePagesConnectionEndsTheRead) {
  const RequestScope request;
  auto check = OpenShared();
  EXPECT_EQ(Name(check), "item2");
  check->Close();
  Rename("renamed");
  auto page = OpenShared();
  page->Execute("update items set qty = qty + 10 where name = 'renamed'");
  EXPECT_EQ(page->RecordsAffected(), 1);
  EXPECT_EQ(vb::CLng(page->Execute("select qty from items where name = 'renamed'")->Get(0)), 12);
}

// The read of one request never serves another, however its connection comes back.
TEST_P(RequestReadTest, NoOtherRequestReadsInTheRequestsRead) {
  {
    // Kept open past its request, given back in the next.
    auto held = std::make_shared<const RequestScope>();
    auto kept = OpenShared();
    EXPECT_EQ(Name(kept), "item2");
    held.reset();
    Rename("first");
    const RequestScope next;
    kept->Close();
    EXPECT_EQ(Name(OpenShared()), "first");
  }
  {
    // Given back in a request, opened again in a request begun inside it.
    const RequestScope outer;
    auto check = OpenShared();
    EXPECT_EQ(Name(check), "first");
    check->Close();
    Rename("second");
    const RequestScope inner;
    EXPECT_EQ(Name(OpenShared()), "second");
  }
  {
    // Given back outside any request: nothing is kept for the next Open.
    auto plain = OpenShared();
    EXPECT_EQ(Name(plain), "second");
    plain->Close();
    Rename("third");
    const RequestScope request;
    EXPECT_EQ(Name(OpenShared()), "third");
  }
  {
    // Its string's connections closed meanwhile (a database about to be replaced): the next Open
    // of the request gets a new connection.
    const RequestScope request;
    auto check = OpenShared();
    EXPECT_EQ(Name(check), "third");
    check->Close();
    ClosePooledConnections(db_->connstr());
    Rename("fourth");
    EXPECT_EQ(Name(OpenShared()), "fourth");
  }
  const Checkpoint after = CheckpointOutside();
  EXPECT_EQ(after.busy, 0);
  EXPECT_EQ(after.wal_bytes, 0);
  EXPECT_EQ(OpenConnectionCount(db_->connstr()), IdleConnectionCount(db_->connstr()));
}

// Threads running requests (a check, then a page or nothing) on two connections at most, while
// one of them commits: each request reads at least what was committed before it began, and once
// they are done no connection holds a read.
TEST_P(RequestReadTest, ThreadsTakingConnectionsWhileRequestsEndReadWhatCameBefore) {
  SetPoolLimits({.max_per_string = 2, .idle_seconds = 60});
  std::atomic<int64_t> committed{0};
  std::atomic<bool> failed{false};
  const auto value = [](const ConnectionRef& c) {
    return vb::CLng(c->Execute("select qty from items where id = 1")->Get(0));
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; ++t) {
    threads.emplace_back([&, t] {
      try {
        for (int i = 0; i < 150; ++i) {
          const RequestScope request;
          const int64_t before = committed.load();
          auto check = OpenShared();
          const int64_t seen = value(check);
          if (seen < before) failed = true;
          check->Close();
          if (t == 0) {
            auto writer = std::make_shared<Connection>();
            writer->Open(db_->connstr());
            writer->Execute("update items set qty = ? where id = 1", {vb::Variant(static_cast<int32_t>(100 + i))});
            writer->Close();
            committed = 100 + i;
          } else if (i % 3 != 0) {
            auto page = OpenShared();
            if (value(page) < seen) failed = true;
            page->Close();
          }
        }
      } catch (const std::exception& e) {
        ADD_FAILURE() << e.what();
        failed = true;
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_FALSE(failed);
  EXPECT_EQ(OpenConnectionCount(db_->connstr()), IdleConnectionCount(db_->connstr()));
  const Checkpoint after = CheckpointOutside();
  EXPECT_EQ(after.busy, 0);
  EXPECT_EQ(after.wal_bytes, 0);
}

INSTANTIATE_TEST_SUITE_P(Db, RequestReadTest, ::testing::Values(testing::Engine::SQLite), testing::EngineName);

}  // namespace
}  // namespace qv::ado::test
