// Data access: one page of a keyset, read-only record set over a large SQLite table, next to the
// raw engine query of the same rows (LIMIT/OFFSET through the SQLite C API). A page of the record
// set should cost about what the raw query costs (target: within 2x), and grow with the page
// size, not with the table size. The summary at the end prints both figures and their ratio.
// Beside them, what a repeated statement costs around the engine's own work: a one-row lookup
// and a small keyset page run over and over on one connection, on SQLite and, when
// QV_PG_CONNSTR names a server, on PostgreSQL (in a table of its own, dropped at the end).
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "platform/ado/ado.h"

namespace {

namespace fs = std::filesystem;
using qv::ado::Connection;
using qv::ado::Recordset;

constexpr const char* kQuery = "select * from rows order by id desc";

// A database with tables of 10,000 and 100,000 rows, built once per run.
const std::string& DatabaseFile() {
  static const std::string file = [] {
    const fs::path dir = fs::temp_directory_path() / ("qv-ado-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string path = (dir / "bench.db").string();
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(
        db,
        "PRAGMA journal_mode=WAL;"
        "CREATE TABLE rows (id INTEGER PRIMARY KEY, title VARCHAR(100), qty INTEGER, made DATETIME, flag INTEGER);"
        "CREATE TABLE small (id INTEGER PRIMARY KEY, title VARCHAR(100), qty INTEGER, made DATETIME, flag INTEGER);"
        "BEGIN;"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000) "
        "INSERT INTO rows SELECT i, '供求信息标题 ' || i, i % 97, '2008-05-01 09:05:00', i % 2 FROM n;"
        "INSERT INTO small SELECT * FROM rows WHERE id <= 10000;"
        "COMMIT;",
        nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return path;
  }();
  return file;
}

std::shared_ptr<Connection> OpenConnection() {
  auto conn = std::make_shared<Connection>();
  conn->Open("Provider=SQLite;Data Source=" + DatabaseFile());
  return conn;
}

// The record set as a list page uses it: open, page size, empty test, absolute page, read the
// page's rows field by field.
void ReadPage(Connection& conn_ref, const std::shared_ptr<Connection>& conn, const char* sql, int page, int size,
              bool count, benchmark::State& state) {
  auto rs = std::make_shared<Recordset>();
  rs->Open(sql, conn, qv::ado::adOpenKeyset, qv::ado::adLockReadOnly);
  rs->SetPageSize(size);
  if (!(rs->Bof() && rs->Eof())) {
    if (count) benchmark::DoNotOptimize(rs->RecordCount());
    rs->SetAbsolutePage(page);
    for (int n = 0; n < size && !rs->Eof(); ++n) {
      for (int f = 0; f < 5; ++f) benchmark::DoNotOptimize(rs->Get(f));
      rs->MoveNext();
    }
  }
  rs->Close();
  (void)conn_ref;
}

void BM_RecordsetPage(benchmark::State& state) {
  auto conn = OpenConnection();
  const int page = static_cast<int>(state.range(0));
  const int size = static_cast<int>(state.range(1));
  const char* sql = state.range(2) == 100000 ? kQuery : "select * from small order by id desc";
  for (auto _ : state) ReadPage(*conn, conn, sql, page, size, false, state);
}

void BM_RecordsetPageWithCount(benchmark::State& state) {
  auto conn = OpenConnection();
  const int page = static_cast<int>(state.range(0));
  const int size = static_cast<int>(state.range(1));
  for (auto _ : state) ReadPage(*conn, conn, kQuery, page, size, true, state);
}

// The same rows straight from the engine: prepare, bind, step, read each column, finalize.
void BM_RawLimitOffset(benchmark::State& state) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(DatabaseFile().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
  const int page = static_cast<int>(state.range(0));
  const int size = static_cast<int>(state.range(1));
  const std::string table = state.range(2) == 100000 ? "rows" : "small";
  const std::string sql = "SELECT * FROM " + table + " ORDER BY id DESC LIMIT ? OFFSET ?";
  for (auto _ : state) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
    sqlite3_bind_int(st, 1, size);
    sqlite3_bind_int(st, 2, (page - 1) * size);
    while (sqlite3_step(st) == SQLITE_ROW) {
      benchmark::DoNotOptimize(sqlite3_column_int64(st, 0));
      benchmark::DoNotOptimize(sqlite3_column_text(st, 1));
      benchmark::DoNotOptimize(sqlite3_column_int64(st, 2));
      benchmark::DoNotOptimize(sqlite3_column_text(st, 3));
      benchmark::DoNotOptimize(sqlite3_column_int64(st, 4));
    }
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
}

// The PostgreSQL server named by QV_PG_CONNSTR with a table like `small` of its own; null when
// none is named.
const char* PgConnstr() { return std::getenv("QV_PG_CONNSTR"); }
const std::string& PgTable() {
  static const std::string name = "qv_ado_bench_" + std::to_string(::getpid());
  return name;
}
std::shared_ptr<Connection> OpenPg() {
  static const bool made = [] {
    auto conn = std::make_shared<Connection>();
    conn->Open(PgConnstr());
    conn->ExecuteScript("CREATE TABLE " + PgTable() +
                        " (id INTEGER PRIMARY KEY, title VARCHAR(100), qty INTEGER, made TIMESTAMP, flag INTEGER);"
                        "INSERT INTO " +
                        PgTable() +
                        " SELECT i, '供求信息标题 ' || i, i % 97, '2008-05-01 09:05:00', i % 2 "
                        "FROM generate_series(1, 10000) AS i;"
                        "ANALYZE " +
                        PgTable());
    return true;
  }();
  (void)made;
  auto conn = std::make_shared<Connection>();
  conn->Open(PgConnstr());
  return conn;
}
void DropPgTable() {
  if (!PgConnstr()) return;
  auto conn = std::make_shared<Connection>();
  conn->Open(PgConnstr());
  conn->ExecuteScript("DROP TABLE IF EXISTS " + PgTable());
}

// {0: SQLite, 1: PostgreSQL}: the connection and the name of the 10,000-row table.
std::pair<std::shared_ptr<Connection>, std::string> EngineTable(benchmark::State& state) {
  if (state.range(0) == 0) return {OpenConnection(), "small"};
  if (!PgConnstr()) return {nullptr, ""};
  return {OpenPg(), PgTable()};
}

// One run of each (apart, so that a callgrind run can count instructions per run:
// --toggle-collect='*LookupOnce*' or '*PageOnce*', the inclusive cost over the calls).
[[gnu::noinline]] void LookupOnce(Connection& conn, const std::string& sql, int32_t id) {
  auto rs = conn.Execute(sql, {qv::vb::Variant(id)});
  benchmark::DoNotOptimize(rs->Get(0));
  benchmark::DoNotOptimize(rs->Get(1));
  rs->Close();
}
[[gnu::noinline]] void PageOnce(const std::shared_ptr<Connection>& conn, const std::string& sql, int32_t after) {
  auto rs = std::make_shared<Recordset>();
  rs->Open(sql, conn, qv::ado::adOpenKeyset, qv::ado::adLockReadOnly, {qv::vb::Variant(after)});
  rs->SetPageSize(10);
  if (!(rs->Bof() && rs->Eof())) {
    rs->SetAbsolutePage(1);
    for (int r = 0; r < 10 && !rs->Eof(); ++r) {
      for (int f = 0; f < 5; ++f) benchmark::DoNotOptimize(rs->Get(f));
      rs->MoveNext();
    }
  }
  rs->Close();
}

// A one-row lookup by key as the pages make them (a category's name, a member's settings):
// Execute, two fields, Close; each run another key.
void BM_RepeatedLookup(benchmark::State& state) {
  auto [conn, table] = EngineTable(state);
  if (!conn) {
    state.SkipWithError("QV_PG_CONNSTR is not set");
    return;
  }
  const std::string sql = "select title, qty from " + table + " where id = ?";
  int32_t id = 0;
  for (auto _ : state) LookupOnce(*conn, sql, id++ % 10000 + 1);
}

// A list page's record set: keyset open with a value bound, page size, the empty test, page 1 of
// 10 rows read field by field.
void BM_RepeatedPage(benchmark::State& state) {
  auto [conn, table] = EngineTable(state);
  if (!conn) {
    state.SkipWithError("QV_PG_CONNSTR is not set");
    return;
  }
  const std::string sql = "select * from " + table + " where id > ? order by id";
  int32_t n = 0;
  for (auto _ : state) PageOnce(conn, sql, n++ % 9000);
}

// The least time of the repetitions: on a shared machine the quietest run is the fairest figure.
double MinOf(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

// {page, page size, table rows}
void PageArgs(benchmark::internal::Benchmark* b) {
  b->ArgNames({"page", "size", "rows"});
  b->Args({1, 40, 100000});
  b->Args({2500, 40, 100000});
  b->Args({1, 20, 100000});
  b->Args({1, 80, 100000});
  b->Args({1, 40, 10000});
  b->Args({250, 40, 10000});
  b->Unit(benchmark::kMicrosecond);
  b->ComputeStatistics("min", MinOf);
}

BENCHMARK(BM_RecordsetPage)->Apply(PageArgs);
BENCHMARK(BM_RawLimitOffset)->Apply(PageArgs);
BENCHMARK(BM_RecordsetPageWithCount)
    ->ArgNames({"page", "size"})
    ->Args({1, 40})
    ->Args({2500, 40})
    ->Unit(benchmark::kMicrosecond)
    ->ComputeStatistics("min", MinOf);
BENCHMARK(BM_RepeatedLookup)
    ->ArgName("pg")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond)
    ->ComputeStatistics("min", MinOf);
BENCHMARK(BM_RepeatedPage)
    ->ArgName("pg")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond)
    ->ComputeStatistics("min", MinOf);

// Collects the time per iteration of each run, for the ratio table.
class Collector : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Iteration || r.aggregate_name == "min")
        times[r.run_name.function_name + "/" + r.run_name.args] = r.GetAdjustedCPUTime();
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;  // CPU microseconds per iteration (the min of repetitions)
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  DatabaseFile();
  Collector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  std::printf("\n%-28s %14s %14s %8s\n", "page/size/rows", "record set us", "raw query us", "ratio");
  for (const auto& [name, t] : collector.times) {
    const std::string prefix = "BM_RecordsetPage/";
    if (name.rfind(prefix, 0) != 0) continue;
    const std::string args = name.substr(prefix.size());
    auto raw = collector.times.find("BM_RawLimitOffset/" + args);
    if (raw == collector.times.end()) continue;
    std::printf("%-28s %14.1f %14.1f %8.2f\n", args.c_str(), t, raw->second, t / raw->second);
  }
  benchmark::Shutdown();
  DropPgTable();
  std::error_code ec;
  fs::remove_all(fs::path(DatabaseFile()).parent_path(), ec);
  return 0;
}
