// The product list page of one third-level category holding 20,000 approved products (1,000
// list pages): the whole page object run as a host runs it (statistics prologue, category
// lookup, the 20 rows, the pager with its 1,000-entry page choice, the template expansion), for
// list page 1 and list page 1,000. Prints both and their ratio (target: within 2x).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#include "bench/collector.h"
#include "tests/support/harness.h"

namespace {

using qv::vb::Variant;

constexpr int kProducts = 20000;
constexpr std::string_view kList = "Quelvarin.Class566";

struct World {
  qv::frame::testing::PageHarness harness;  // SQLite, schema and demo data
  size_t last_body = 0;

  World() {
    harness.Exec("insert into Qv_Class_1 (sortid, sort, sortorder) values (9, '测试大类', 9)");
    harness.Exec("insert into Qv_Class_2 (typeid, sortid, typename) values (91, 9, '测试中类')");
    harness.Exec("insert into Qv_Class_3 (typeid_2, typeid, sortid, typename_2) values (911, 91, 9, '测试小类')");
    const Variant member = harness.Scalar("select id from Qv_User where [user]='vipdemo'");
    harness.Exec("begin");
    for (int first = 0; first < kProducts; first += 500) {
      std::string sql =
          "insert into productshow (cpmc, picture, picture_summ, Sortid, typeid, typeid_2, gsid, flag) values ";
      for (int k = first; k < first + 500; ++k) {
        if (k > first) sql += ",";
        sql += "('产品" + std::to_string(k) + "','nopicture.gif','p" + std::to_string(k) + ".jpg',9,91,911," +
               member.Text() + ",1)";
      }
      harness.Exec(sql);
    }
    harness.Exec("commit");
  }

  // One request for list page `page2`; returns the size of the page written.
  size_t Run(int page2) {
    harness.Query("sortid=9&typeid=91&typeid2=911&page2=" + std::to_string(page2));
    harness.Run(kList);
    return harness.Body().size();
  }
};

World* world = nullptr;

void BM_ProductList(benchmark::State& state) {
  const int page2 = static_cast<int>(state.range(0));
  qv::bench::TimePage(state, [&] { return world->Run(page2); });
}
BENCHMARK(BM_ProductList)->ArgName("page2")->Arg(1)->Arg(1000)->Unit(benchmark::kMillisecond);

using qv::bench::Collector;
using qv::bench::Find;

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  World w;
  world = &w;
  // Both pages must be whole pages before they are timed.
  for (int page2 : {1, 1000}) {
    w.Run(page2);
    const std::string body = w.harness.Body();
    const std::string shown = page2 == 1 ? "当前显示第 1 - 20 条" : "当前显示第 19981 - 20000 条";
    if (body.find(shown) == std::string::npos || !w.harness.ErrorLog().empty()) {
      std::fprintf(stderr, "list page %d is not the expected page\n", page2);
      return 1;
    }
  }
  Collector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  const double first = Find(collector.times, "BM_ProductList/page2:1");
  const double last = Find(collector.times, "BM_ProductList/page2:1000");
  if (first > 0 && last > 0) {
    std::printf("\nproduct list, one category of %d products (1,000 list pages of 20):\n", kProducts);
    std::printf("  list page 1:      %8.2f ms\n", first);
    std::printf("  list page 1,000:  %8.2f ms  (%.2fx page 1; target: within 2x)\n", last, last / first);
  }
  world = nullptr;
  benchmark::Shutdown();
  return 0;
}
