// Fixtures of the news administration page tests: news types and items written through the
// harness's database (ids given, so that the expected rows can name them), on top of the review
// lists' helpers (running a page up to a block, the ticked-box ids, counting).
#pragma once

#include <string>

#include "tests/admin/lists/review_fixture.h"

namespace qv::pages::news_admin_test {

using namespace review_test;

inline constexpr std::string_view kNewsList = "Quelvarin.Class75";
inline constexpr std::string_view kTypeGrid = "Quelvarin.Class81";

inline std::string Str(int n) { return std::to_string(n); }

// Empties both news tables (the demo rows go).
inline void ClearNews(PageHarness& h) {
  h.Exec("delete from news");
  h.Exec("delete from newstype");
}

inline void AddType(PageHarness& h, int typeid_, const std::string& name) {
  h.Exec("insert into newstype (typeid, [type]) values (?,?)", {Variant(int32_t{typeid_}), Variant(name)});
}

struct NewsItem {
  int newsid = 1;
  Variant typeid_ = Variant(int32_t{1});
  std::string title = "新闻标题";
  Variant picture = Variant("nopicture.gif");
  Variant tjnews = Variant(int32_t{0}), tjhome = Variant(int32_t{0}), homepic = Variant(int32_t{0}),
          homehot = Variant(int32_t{0});
  std::string date = "2008-06-20 09:00:00";
};
inline void AddItem(PageHarness& h, const NewsItem& n) {
  h.Exec("insert into news (newsid, typeid, title, picture, tjnews, tjhome, homepic, homehot, dateandtime) "
         "values (?,?,?,?,?,?,?,?,?)",
         {Variant(int32_t{n.newsid}), n.typeid_, Variant(n.title), n.picture, n.tjnews, n.tjhome, n.homepic,
          n.homehot, Variant(vb::CDate(Variant(n.date)))});
}
inline bool ItemExists(PageHarness& h, int newsid) {
  return !h.Scalar("select newsid from news where newsid=?", {Variant(int32_t{newsid})}).is_empty();
}

}  // namespace qv::pages::news_admin_test
