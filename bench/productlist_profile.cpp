// The demo product list page (sortid=2, typeid=21, typeid2=211, as bench/http/pages.sh asks for
// it) run through the page-test harness a given number of times, for a profiler: run it under
//   valgrind --tool=callgrind --toggle-collect='*RunPages*' build/release/bench/productlist_profile 200
// and divide the collected instructions by the count. With a second argument, the page is list
// page 1 of a category of that many products added first (20 rows, as productshow_bench builds
// it). One warm-up request runs outside RunPages (it prepares the statements and reads the
// templates). Prints the time per page as well.
//
// QV_PROFILE_PAGE picks another demo page as pages.sh asks for it: "trade" (the trade list),
// "newshome", "newslist", "newsdetail" or "detail" (the product detail); the product count then
// does not apply. QV_PROFILE_DUMP=FILE writes the body of the warm-up request to FILE (to compare
// a page's bytes between two builds). QV_PROFILE_QUERY replaces the page's query string (say
// "sortid=9&typeid=91&typeid2=911&page2=15" for a list page further in).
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

// A demo page as pages.sh asks for it, and a text its body must hold.
struct DemoPage {
  std::string_view name, prog_id, query, holds;
};
constexpr DemoPage kPages[] = {
    {"list", kList, kDemoQuery, "当前显示第"},
    {"trade", "Quelvarin.Class567", "sortid=3", ""},  // its host page writes its HTML
    {"newshome", "Quelvarin.Class400", "", "</html>"},
    {"newslist", "Quelvarin.Class393", "typeid=2", "</html>"},
    {"newsdetail", "Quelvarin.Class394", "typeid=1&ttid=1", "</html>"},
    {"detail", "Quelvarin.Class565", "sortid=2&typeid=21&typeid2=211&ttid=1", "</html>"},
};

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
std::string_view prog_id = kList;

// Runs the page `count` times; returns the bytes written by the last run.
[[gnu::noinline]] size_t RunPages(qv::frame::testing::PageHarness& h, int count) {
  size_t bytes = 0;
  for (int i = 0; i < count; ++i) {
    h.Query(std::string(query));
    h.Run(prog_id);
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
  const DemoPage* page = &kPages[0];
  if (const char* name = std::getenv("QV_PROFILE_PAGE")) {
    page = nullptr;
    for (const DemoPage& p : kPages)
      if (p.name == name) page = &p;
    if (!page) {
      std::fprintf(stderr, "QV_PROFILE_PAGE: list, trade, newshome, newslist, newsdetail or detail\n");
      return 2;
    }
  }
  query = page->query;
  prog_id = page->prog_id;
  qv::frame::testing::PageHarness h;
  if (products > 0 && page == &kPages[0]) {
    AddCategory(h, products);
    query = kAddedQuery;
  }
  if (const char* asked = std::getenv("QV_PROFILE_QUERY")) query = asked;
  h.Query(std::string(query));
  h.Run(prog_id);
  const std::string first = h.Body();
  if (first.find(page->holds) == std::string::npos || !h.ErrorLog().empty()) {
    std::fprintf(stderr, "the %s page is not the expected page\n", std::string(page->name).c_str());
    return 1;
  }
  if (const char* dump = std::getenv("QV_PROFILE_DUMP")) {
    std::FILE* f = std::fopen(dump, "wb");
    if (!f || std::fwrite(first.data(), 1, first.size(), f) != first.size() || std::fclose(f) != 0) {
      std::fprintf(stderr, "cannot write %s\n", dump);
      return 1;
    }
  }
  const auto start = std::chrono::steady_clock::now();
  const size_t bytes = RunPages(h, count);
  const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
  if (bytes != first.size()) {
    std::fprintf(stderr, "the page changed between runs\n");
    return 1;
  }
  std::printf("%d %s pages of %zu bytes: %.3f ms a page\n", count, std::string(page->name).c_str(), bytes,
              took.count() / count);
  return 0;
}
