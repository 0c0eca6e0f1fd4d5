// Fixtures of the exhibition administration page tests: exhibitions, exhibition-information
// articles and categories added through the harness's database, on top of the review lists'
// helpers (members, running a page up to a block, reading the ticked-box ids).
#pragma once

#include <string>

#include "tests/admin/lists/review_fixture.h"

namespace qv::pages::expo_test {

using namespace review_test;

// One exhibition; returns its id.
struct Expo {
  std::string title = "测试展会";
  int sh = 0;
  Variant gsid = Variant(int32_t{0});
  Variant tj = Variant(int32_t{0});
  Variant picture = Variant("nopicture.gif");
  std::string date = "2008-06-20 10:00:00";
};
inline int AddExpo(PageHarness& h, const Expo& e) {
  h.Exec("insert into expo (title, sh, gsid, tj, picture, dateandtime) values (?,?,?,?,?,?)",
         {Variant(e.title), Variant(int32_t{e.sh}), e.gsid, e.tj, e.picture, Variant(vb::CDate(Variant(e.date)))});
  return vb::CLng(h.Scalar("select max(id) from expo"));
}
inline bool ExpoExists(PageHarness& h, int id) {
  return !h.Scalar("select id from expo where id=?", {Variant(int32_t{id})}).is_empty();
}

// One category of exhibition information; returns its id.
inline int AddCategory(PageHarness& h, const std::string& name) {
  h.Exec("insert into expoinfotype (type) values (?)", {Variant(name)});
  return vb::CLng(h.Scalar("select max(id) from expoinfotype"));
}

// One article of exhibition information; returns its id.
struct Article {
  std::string title = "展会资讯";
  Variant typeid_ = Variant(int32_t{1});
  Variant tj = Variant(int32_t{0});
  Variant picture = Variant("nopicture.gif");
  std::string date = "2008-06-21 09:00:00";
};
inline int AddArticle(PageHarness& h, const Article& a) {
  h.Exec("insert into expoinfo (title, typeid, tj, picture, dateandtime) values (?,?,?,?,?)",
         {Variant(a.title), a.typeid_, a.tj, a.picture, Variant(vb::CDate(Variant(a.date)))});
  return vb::CLng(h.Scalar("select max(id) from expoinfo"));
}
inline bool ArticleExists(PageHarness& h, int id) {
  return !h.Scalar("select id from expoinfo where id=?", {Variant(int32_t{id})}).is_empty();
}

inline std::string Str(int n) { return std::to_string(n); }

}  // namespace qv::pages::expo_test
