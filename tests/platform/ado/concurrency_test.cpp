// Reliability: many threads, each with its own connection, writing one table at the same time.
#include <atomic>
#include <filesystem>
#include <thread>

#include "tests/platform/ado/fixture.h"

namespace qv::ado::test {
namespace {

class ConcurrencyTest : public DbTest {};

TEST_P(ConcurrencyTest, SixteenWritersLoseNothing) {
  constexpr int kThreads = 16;
  constexpr int kRows = 1000;
  std::atomic<int> errors{0};
  std::string first_error;
  std::mutex mu;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      try {
        auto conn = db_->Connect();
        conn->SetCommandTimeout(60);
        for (int i = 0; i < kRows; ++i)
          conn->Execute("insert into items (name, qty, made) values (?, ?, getdate())",
                        {vb::Variant("t" + std::to_string(t)), vb::Variant(i)});
      } catch (const vb::ScriptError& e) {
        ++errors;
        std::lock_guard<std::mutex> lock(mu);
        if (first_error.empty()) first_error = e.description();
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(errors.load(), 0) << first_error;
  EXPECT_EQ(Scalar("select count(*) from items").as_long(), kThreads * kRows);
  EXPECT_EQ(Scalar("select count(*) from items where name='t7'").as_long(), kRows);
}

// SQLite: many small commits from several connections; the write-ahead log is copied back into
// the database file as it goes, so that it does not grow with every write the site makes (a copy
// that runs beside the writers, outside their lock, never catches up with them).
// Runs on SQLite only.
class ConcurrencySqliteTest : public ConcurrencyTest {};

TEST_P(ConcurrencySqliteTest, WriteAheadLogIsCopiedBackAsWritersGo) {
  Fill(4);
  constexpr int kThreads = 4;
  constexpr int kUpdates = 1500;
  std::atomic<int> errors{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      try {
        auto conn = db_->Connect();
        conn->SetCommandTimeout(60);
        for (int i = 0; i < kUpdates; ++i)
          conn->Execute("update items set qty=qty+1 where id=?", {vb::Variant(t + 1)});
      } catch (const vb::ScriptError&) {
        ++errors;
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(errors.load(), 0);
  EXPECT_EQ(vb::CLng(Scalar("select sum(qty) from items")), 1 + 2 + 3 + 4 + kThreads * kUpdates);
  // Unchecked, 6,000 commits leave a log of 6,000 pages and more (24 MB); copied back once it
  // reaches 1,000 pages, the log starts over and stays near 4 MB.
  const auto wal = std::filesystem::path(db_->file().string() + "-wal");
  ASSERT_TRUE(std::filesystem::exists(wal));
  EXPECT_LT(std::filesystem::file_size(wal), 8u << 20);
}

INSTANTIATE_TEST_SUITE_P(Db, ConcurrencyTest, testing::AllEngines(), testing::EngineName);
INSTANTIATE_TEST_SUITE_P(Db, ConcurrencySqliteTest, ::testing::Values(Engine::SQLite), testing::EngineName);

}  // namespace
}  // namespace qv::ado::test
