// Reliability: many threads, each with its own connection, writing one table at the same time.
#include <atomic>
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

INSTANTIATE_TEST_SUITE_P(Db, ConcurrencyTest, testing::AllEngines(), testing::EngineName);

}  // namespace
}  // namespace qv::ado::test
