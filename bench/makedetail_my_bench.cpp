// The generation status page (Class188, /admin/makehtml/makedetail_my.asp) on a database holding
// 100,000 rows in each of the nine kinds it counts (half of them with a static copy), run as a
// host runs it (the check, both prologues, the nine count, figure and close groups, the footer),
// beside the 18 matching count(*) statements on the raw engine (SQLite C API: prepared, stepped
// and finalized each time). Prints both and their ratio (target: within 3x).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "bench/collector.h"
#include "tests/support/harness.h"

namespace {

constexpr int kRowsPerKind = 100000;
constexpr std::string_view kPage = "Quelvarin.Class188";

// The rows each kind counts, as the page's statements take them.
constexpr const char* kConditions[] = {
    "info where html_pass=%d and flag=1 and type='卖'",
    "info where html_pass=%d and flag=1 and type='买'",
    "productshow where html_pass=%d and flag=1",
    "vipinfo where html_pass=%d",
    "Qv_User where html_pass=%d and flag=0 and cflag=1",
    "expo where sh=1 and html_pass=%d",
    "expoinfo where html_pass=%d",
    "news where html_pass=%d",
    "help where html_pass=%d",
};

// The fields of the figures, in the order of the statements above (with copy, without).
constexpr const char* kFigures[] = {"xx",  "xy",    "xx2",  "xy2",   "pxp",  "py2", "zxz", "zy2",    "cxc",
                                    "cy2", "zhxzh", "zhy2", "zxxzx", "zxy2", "nxn", "ny2", "cxhelp", "helpy2"};

std::string Condition(int kind, int html_pass) {
  char buf[128];
  std::snprintf(buf, sizeof buf, kConditions[kind], html_pass);
  return buf;
}

struct World {
  qv::frame::testing::PageHarness harness;  // SQLite, schema and demo data
  sqlite3* db = nullptr;
  std::vector<std::string> counts;  // the 18 raw statements

  World() {
    const std::string& connstr = harness.ConnStr();
    const std::string file = connstr.substr(connstr.find("Data Source=") + 12);
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
      std::fprintf(stderr, "cannot open %s\n", file.c_str());
      std::exit(1);
    }
    Exec("BEGIN");
    const std::string n = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                          std::to_string(kRowsPerKind) + ") ";
    Exec(n + "INSERT INTO info (\"type\", showname, sortid, typeid, typeid_2, gsid, flag, html_pass) "
             "SELECT '卖', '供应 ' || i, 1, 11, 111, 1, 1, i % 2 FROM n");
    Exec(n + "INSERT INTO info (\"type\", showname, sortid, typeid, typeid_2, gsid, flag, html_pass) "
             "SELECT '买', '求购 ' || i, 1, 12, 121, 1, 1, i % 2 FROM n");
    Exec(n + "INSERT INTO productshow (cpmc, Sortid, typeid, typeid_2, gsid, flag, html_pass) "
             "SELECT '产品 ' || i, 2, 21, 211, 2, 1, i % 2 FROM n");
    Exec(n + "INSERT INTO vipinfo (title, html_pass) SELECT '商机 ' || i, i % 2 FROM n");
    Exec(n + "INSERT INTO Qv_User (\"user\", flag, cflag, html_pass) SELECT 'bench' || i, 0, 1, i % 2 FROM n");
    Exec(n + "INSERT INTO expo (title, sh, html_pass) SELECT '展会 ' || i, 1, i % 2 FROM n");
    Exec(n + "INSERT INTO expoinfo (title, typeid, html_pass) SELECT '展会资讯 ' || i, 1, i % 2 FROM n");
    Exec(n + "INSERT INTO news (title, typeid, html_pass) SELECT '新闻 ' || i, 1, i % 2 FROM n");
    Exec(n + "INSERT INTO help (showname, sortid, typeid, html_pass) SELECT '帮助 ' || i, 1, 1, i % 2 FROM n");
    Exec("COMMIT");
    for (int kind = 0; kind < 9; ++kind) {
      for (int pass : {1, 0}) counts.push_back("select count(*) from " + Condition(kind, pass));
    }
    harness.AdminLogin("admin", {"01"});
  }
  ~World() { sqlite3_close(db); }

  void Exec(const std::string& sql) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
      std::fprintf(stderr, "%s: %s\n", sql.c_str(), message ? message : "");
      std::exit(1);
    }
  }

  size_t RunPage() {
    harness.Run(kPage);
    return harness.Body().size();
  }

  // The 18 counts; returns their sum.
  int64_t RawCounts(std::vector<int64_t>* each = nullptr) {
    int64_t sum = 0;
    for (const std::string& sql : counts) {
      sqlite3_stmt* st = nullptr;
      sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
      int64_t n = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
      sqlite3_finalize(st);
      if (each) each->push_back(n);
      sum += n;
    }
    return sum;
  }
};

World* world = nullptr;

void BM_StatusPage(benchmark::State& state) {
  qv::bench::TimePage(state, [&] { return world->RunPage(); });
}
BENCHMARK(BM_StatusPage)->Unit(benchmark::kMillisecond);

void BM_EighteenRawCounts(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(world->RawCounts());
}
BENCHMARK(BM_EighteenRawCounts)->Unit(benchmark::kMillisecond);

using qv::bench::Collector;
using qv::bench::Find;

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  World w;
  world = &w;
  // The page must count what the raw statements count before it is timed.
  w.RunPage();
  std::vector<int64_t> raw;
  w.RawCounts(&raw);
  for (size_t k = 0; k < raw.size(); ++k) {
    const std::string figure = w.harness.FieldValue(kFigures[k]).Text();
    if (figure != std::to_string(raw[k]) || raw[k] < kRowsPerKind / 2) {
      std::fprintf(stderr, "%s is %s, the raw count %lld\n", kFigures[k], figure.c_str(),
                   static_cast<long long>(raw[k]));
      return 1;
    }
  }
  if (!w.harness.ErrorLog().empty()) {
    std::fprintf(stderr, "the page logged: %s\n", w.harness.ErrorLogTexts().front().c_str());
    return 1;
  }
  Collector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  const double page = Find(collector.times, "BM_StatusPage");
  const double counts = Find(collector.times, "BM_EighteenRawCounts");
  if (page > 0 && counts > 0) {
    std::printf("\ngeneration status page, %d rows in each of the nine kinds:\n", kRowsPerKind);
    std::printf("  the 18 raw count(*) statements:  %8.2f ms\n", counts);
    std::printf("  the whole page:                  %8.2f ms  (%.2fx the raw counts; target: within 3x)\n", page,
                page / counts);
  }
  world = nullptr;
  benchmark::Shutdown();
  return 0;
}
