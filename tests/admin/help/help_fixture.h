// Fixtures of the help centre page tests: categories, sub-categories and articles added through
// the harness's database (the demo rows removed first), on top of the review lists' helpers.
#pragma once

#include <string>

#include "tests/admin/lists/review_fixture.h"

namespace qv::pages::help_test {

using namespace review_test;

inline std::string Str(int n) { return std::to_string(n); }
inline Variant Int(int n) { return Variant(int32_t{n}); }

// Empties the three help tables.
inline void NoHelpRows(PageHarness& h) {
  h.Exec("delete from help");
  h.Exec("delete from help_type");
  h.Exec("delete from help_sort");
}
inline int AddCategory(PageHarness& h, const std::string& name) {
  h.Exec("insert into help_sort ([sort]) values (?)", {Variant(name)});
  return vb::CLng(h.Scalar("select max(sortid) from help_sort"));
}
inline int AddSubcategory(PageHarness& h, const std::string& name, int sortid) {
  h.Exec("insert into help_type (typename, sortid) values (?,?)", {Variant(name), Int(sortid)});
  return vb::CLng(h.Scalar("select max(typeid) from help_type"));
}
inline int AddArticle(PageHarness& h, const std::string& title, int sortid, int typeid_,
                      const std::string& date = "2008-06-21 09:00:00") {
  h.Exec("insert into help (showname, sortid, typeid, dateandtime) values (?,?,?,?)",
         {Variant(title), Int(sortid), Int(typeid_), Variant(vb::CDate(Variant(date)))});
  return vb::CLng(h.Scalar("select max(id) from help"));
}
inline int Rows(PageHarness& h, const std::string& table) {
  return vb::CLng(h.Scalar("select count(*) from " + table));
}

}  // namespace qv::pages::help_test
