// The demo product list page (sortid=2, typeid=21, typeid2=211, as bench/http/pages.sh asks for
// it) run through the page-test harness a given number of times, for a profiler: run it under
//   valgrind --tool=callgrind --toggle-collect='*RunPages*' build/release/bench/productlist_profile 200
// and divide the collected instructions by the count. With a second argument, the page is list
// page 1 of a category of that many products added first (20 rows, as productshow_bench builds
// it). One warm-up request runs outside RunPages (it prepares the statements and reads the
// templates). Prints the time per page as well.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/harness.h"

namespace {

constexpr std::string_view kList = "Quelvarin.Class566";
constexpr std::string_view kDemoQuery = "sortid=2&typeid=21&typeid2=211";
constexpr std::string_view kAddedQuery = "sortid=9&typeid=91&typeid2=911";

// Adds a third-level category 911 holding `products` approved products of the member vipdemo.
void AddCategory(qv::frame::testing::PageHarness& h, int products) {
  h.Exec("insert into Qv_Class_1 (sortid, sort, sortorder) values (9, '测试大类', 9)");
  h.Exec("insert into Qv_Class_2 (typeid, sortid, typename) values (91, 9, '测试中类')");
  h.Exec("insert into Qv_Class_3 (typeid_2, typeid, sortid, typename_2) values (911, 91, 9, '测试小类')");
  const std::string member = h.Scalar("select id from Qv_User where [user]='vipdemo'").Text();
  h.Exec("begin");
  for (int first = 0; first < products; first += 500) {
    std::string sql =
        "insert into productshow (cpmc, picture, picture_summ, Sortid, typeid, typeid_2, gsid, flag) values ";
    for (int k = first; k < std::min(products, first + 500); ++k) {
      if (k > first) sql += ",";
      sql += "('产品" + std::to_string(k) + "','nopicture.gif','p" + std::to_string(k) + ".jpg',9,91,911," +
             member + ",1)";
    }
    h.Exec(sql);
  }
  h.Exec("commit");
}

std::string_view query = kDemoQuery;

// Runs the page `count` times; returns the bytes written by the last run.
[[gnu::noinline]] size_t RunPages(qv::frame::testing::PageHarness& h, int count) {
  size_t bytes = 0;
  for (int i = 0; i < count; ++i) {
    h.Query(std::string(query));
    h.Run(kList);
    bytes = h.Body().size();
  }
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::atoi(argv[1]) : 200;
  const int products = argc > 2 ? std::atoi(argv[2]) : 0;
  if (count < 1 || products < 0) {
    std::fprintf(stderr, "usage: productlist_profile [runs [products]]\n");
    return 2;
  }
  qv::frame::testing::PageHarness h;
  if (products > 0) {
    AddCategory(h, products);
    query = kAddedQuery;
  }
  h.Query(std::string(query));
  h.Run(kList);
  const std::string first = h.Body();
  if (first.find("当前显示第") == std::string::npos || !h.ErrorLog().empty()) {
    std::fprintf(stderr, "the product list is not the expected page\n");
    return 1;
  }
  const auto start = std::chrono::steady_clock::now();
  const size_t bytes = RunPages(h, count);
  const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
  if (bytes != first.size()) {
    std::fprintf(stderr, "the page changed between runs\n");
    return 1;
  }
  std::printf("%d product list pages of %zu bytes: %.3f ms a page\n", count, bytes, took.count() / count);
  return 0;
}
