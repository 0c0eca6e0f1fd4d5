// Test support for database-backed suites: a fresh database per test on SQLite (a file in a
// temporary folder) or on PostgreSQL (a new database on the cluster named by QV_PG_CONNSTR),
// removed again when the TestDatabase goes away. Page tests use it to run on both drivers:
//
//   class MyTest : public ::testing::TestWithParam<qv::ado::testing::Engine> {};
//   TEST_P(MyTest, Case) { QV_REQUIRE_ENGINE(GetParam()); qv::ado::testing::TestDatabase db(GetParam()); ... }
//   INSTANTIATE_TEST_SUITE_P(Db, MyTest, qv::ado::testing::AllEngines(), qv::ado::testing::EngineName);
//
// A TestDatabase belongs to the test that made it; tests running in parallel processes do not meet.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/ado/ado.h"

struct pg_conn;  // libpq's PGconn

namespace qv::ado::testing {

enum class Engine { SQLite, PostgreSQL };

// Both engines, for INSTANTIATE_TEST_SUITE_P.
inline auto AllEngines() { return ::testing::Values(Engine::SQLite, Engine::PostgreSQL); }
// "SQLite" / "PostgreSQL", as a test-name suffix (the name generator of INSTANTIATE_TEST_SUITE_P).
std::string EngineName(const ::testing::TestParamInfo<Engine>& info);
// "SQLite" / "PostgreSQL".
std::string EngineLabel(Engine engine);
// True when the engine can be used here (SQLite always; PostgreSQL when QV_PG_CONNSTR is set).
bool EngineAvailable(Engine engine);
// True when a case must not be skipped: the environment variable CI is "true" (scripts/test
// sets it), so a database that did not start fails the run instead of leaving it green.
bool SkipsAreFailures();

// Skips the current test with a clear message when `engine` is not available; fails it instead
// when SkipsAreFailures().
#define QV_REQUIRE_ENGINE(engine)                                                               \
  do {                                                                                          \
    if (!::qv::ado::testing::EngineAvailable(engine)) {                                         \
      if (::qv::ado::testing::SkipsAreFailures())                                               \
        FAIL() << "PostgreSQL not available under CI=true: QV_PG_CONNSTR is not set";           \
      GTEST_SKIP() << "PostgreSQL not available: set QV_PG_CONNSTR (scripts/pg-cluster shell)"; \
    }                                                                                           \
  } while (0)

// The db/ folder of the source tree (from QV_SOURCE_DIR, else relative to this file's build).
std::filesystem::path SourceDbDir();

// A libpq session of its own on the PostgreSQL database that `connstr` names, outside the pool
// and this process's connections, as another process would connect (the caller finishes it).
pg_conn* ConnectOutside(std::string_view connstr);

// A fresh, empty database that exists while this object lives.
class TestDatabase {
 public:
  // Creates the database; raises vb::ScriptError when the engine is not available.
  explicit TestDatabase(Engine engine);
  // Drops the PostgreSQL database or deletes the SQLite files.
  ~TestDatabase();
  TestDatabase(const TestDatabase&) = delete;
  TestDatabase& operator=(const TestDatabase&) = delete;

  Engine engine() const { return engine_; }
  // The connection string of the database ("Provider=SQLite;Data Source=..." or PostgreSQL).
  const std::string& connstr() const { return connstr_; }
  // For SQLite: the database file; empty for PostgreSQL.
  const std::filesystem::path& file() const { return file_; }
  // A new open connection to the database.
  ConnectionRef Connect() const;
  // Builds the site schema from db/ (BuildDatabase), with the demo data when asked.
  void Build(bool with_demo = false) const;

 private:
  Engine engine_;
  std::string connstr_;
  std::string admin_connstr_;  // PostgreSQL: the cluster's maintenance database
  std::string name_;           // PostgreSQL: the database name
  std::filesystem::path dir_;  // SQLite: the temporary folder
  std::filesystem::path file_;
};

}  // namespace qv::ado::testing
