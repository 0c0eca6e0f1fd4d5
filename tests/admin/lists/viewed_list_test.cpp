// A list page merely viewed deletes nothing: a link or a picture that carries ticked ids (a GET
// with "selAnnounce") leaves every row in place and the page shows as it does without them; the
// same values posted from the list's form delete, and only those: a post that ticks nothing
// deletes nothing whatever a cookie or the address names. Every administrator list with a batch
// delete, on both engines.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "tests/admin/lists/review_fixture.h"

namespace qv::pages {
namespace {

using frame::testing::Engine;
using namespace review_test;

struct ListCase {
  std::string_view page;
  std::string view;  // "action=..&" or ""
  std::vector<std::string> codes;
  std::function<int(PageHarness&)> add_row;  // adds a row the view lists; returns its id
  std::string_view key_query;                // "select .. where <key>=?"
};

// A member as the member lists show it, registered at a fixed time.
int AddListedMember(PageHarness& h, int flag) {
  const int id = AddMember(h, "member9", flag, "恒达贸易");
  h.Exec("update Qv_User set idate='2008-06-01 08:00:00' where id=?", {Variant(int32_t{id})});
  return id;
}

std::vector<ListCase> Lists() {
  return {
      {"Quelvarin.Class202",
       "action=0&",
       {"31"},
       [](PageHarness& h) { return AddOffer(h, {.gsid = AddMember(h, "plain1", 0, "明达机械")}); },
       "select count(*) from info where info_id=?"},
      {"Quelvarin.Class198",
       "action=0&",
       {"33"},
       [](PageHarness& h) { return AddOffer(h, {.gsid = AddMember(h, "paid1", 1, "华通电子")}); },
       "select count(*) from info where info_id=?"},
      {"Quelvarin.Class216",
       "action=0&",
       {"41"},
       [](PageHarness& h) { return AddProduct(h, {.gsid = AddMember(h, "paid1", 1, "华通电子")}); },
       "select count(*) from productshow where id=?"},
      {"Quelvarin.Class218",
       "",
       {"43"},
       [](PageHarness& h) {
         return AddProduct(h, {.gsid = AddMember(h, "paid1", 1, "华通电子"), .flag = 1, .zsbz = "01"});
       },
       "select count(*) from productshow where id=?"},
      {"Quelvarin.Class27",
       "action=1&",
       {"21"},
       [](PageHarness& h) { return AddListedMember(h, 1); },
       "select count(*) from Qv_User where id=?"},
      {"Quelvarin.Class229",
       "action=5&",
       {"16"},
       [](PageHarness& h) { return AddListedMember(h, 0); },
       "select count(*) from Qv_User where id=?"},
      {"Quelvarin.Class37",
       "",
       {"23"},
       [](PageHarness& h) {
         h.Exec("insert into work (showname, gsid, dateandtime) values ('招聘', ?, '2008-06-01 08:00:00')",
                {Variant(AddMember(h, "paid9", 1, "恒达贸易"))});
         return vb::CLng(h.Scalar("select max(Info_ID) from work"));
       },
       "select count(*) from work where Info_ID=?"},
      {"Quelvarin.Class10",
       "action=1&",
       {"03"},
       [](PageHarness& h) {
         h.Exec("insert into Qv_tarvoni_about (id, title, typeid, tj) values (9001, '关于我们', 1, 0)");
         return 9001;
       },
       "select count(*) from Qv_tarvoni_about where id=?"},
  };
}

// The other lists with a batch delete, for the tests that need no listed row.
std::vector<ListCase> AllLists() {
  std::vector<ListCase> lists = Lists();
  auto insert = [](std::string statement) {
    return [statement](PageHarness& h) {
      h.Exec(statement);
      return 9101;
    };
  };
  lists.push_back({"Quelvarin.Class75",
                   "",
                   {"61"},
                   insert("insert into news (newsid, typeid, title) values (9101, 1, 'Steel fair')"),
                   "select count(*) from news where newsid=?"});
  lists.push_back({"Quelvarin.Class65",
                   "",
                   {"91"},
                   insert("insert into help (id, showname, sortid, typeid) values (9101, 'How to', 1, 1)"),
                   "select count(*) from help where id=?"});
  lists.push_back({"Quelvarin.Class45",
                   "pass=0&",
                   {"81"},
                   insert("insert into expo (id, title, sh) values (9101, 'Canton Fair', 0)"),
                   "select count(*) from expo where id=?"});
  lists.push_back({"Quelvarin.Class46",
                   "",
                   {"83"},
                   insert("insert into expoinfo (id, typeid, title) values (9101, 1, 'fair guide')"),
                   "select count(*) from expoinfo where id=?"});
  return lists;
}

class ViewedListTest : public ::testing::TestWithParam<Engine> {
 protected:
  void SetUp() override { QV_REQUIRE_ENGINE(GetParam()); }
};

bool RowExists(PageHarness& h, const ListCase& c, int id) {
  return vb::CLng(h.Scalar(c.key_query, {Variant(int32_t{id})})) == 1;
}

TEST_P(ViewedListTest, AGetWithTickedIdsDeletesNothingAndShowsTheList) {
  for (const ListCase& c : Lists()) {
    SCOPED_TRACE(c.page);
    // The list as shown without ticked ids.
    PageHarness bare(GetParam());
    const int bare_id = c.add_row(bare);
    bare.Query(c.view).AdminLogin("admin", c.codes);
    bare.Run(c.page);
    const std::vector<int> shown = ShownIds(bare.Body());
    ASSERT_NE(std::find(shown.begin(), shown.end(), bare_id), shown.end()) << "the row is listed";

    // A well-formed id and one that is not a number: neither deletes, neither redirects.
    for (const std::string& ticked : {std::string("%ID%"), std::string("abc")}) {
      PageHarness viewed(GetParam());
      const int id = c.add_row(viewed);
      const std::string value = ticked == "%ID%" ? std::to_string(id) : ticked;
      viewed.Query(c.view + "selAnnounce=" + value).AdminLogin("admin", c.codes);
      viewed.Run(c.page);
      EXPECT_TRUE(RowExists(viewed, c, id)) << value;
      EXPECT_EQ(viewed.Location(), "") << value;
      EXPECT_EQ(viewed.Body(), bare.Body()) << value;
      EXPECT_TRUE(viewed.ErrorLog().empty()) << value;
    }

    // Posted from the list's form, the same id is deleted.
    PageHarness posted(GetParam());
    const int id = c.add_row(posted);
    posted.Query(c.view).Form("selAnnounce=" + std::to_string(id)).AdminLogin("admin", c.codes);
    posted.Run(c.page);
    EXPECT_FALSE(RowExists(posted, c, id));
  }
}

// A post to the list that ticks nothing (its own search form) deletes nothing, whatever a
// cookie that another site planted or the address names; the same id ticked in the posted form
// is deleted.
TEST_P(ViewedListTest, OnlyThePostedFormTicksRowsToDelete) {
  for (const ListCase& c : AllLists()) {
    SCOPED_TRACE(c.page);
    struct Where {
      const char* what;
      bool cookie, query, form;
    } wheres[] = {
        {"a planted cookie", true, false, false},
        {"the query string", false, true, false},
        {"cookie and query", true, true, false},
        {"the posted form", false, false, true},
    };
    for (const Where& w : wheres) {
      SCOPED_TRACE(w.what);
      PageHarness h(GetParam());
      const int id = c.add_row(h);
      const std::string ticked = "selAnnounce=" + std::to_string(id);
      if (w.cookie) h.Cookie("selAnnounce", std::to_string(id));
      h.Query(c.view + (w.query ? ticked : "")).Form(w.form ? ticked : "keywords=").AdminLogin("admin", c.codes);
      h.Run(c.page);
      EXPECT_EQ(RowExists(h, c, id), !w.form);
      EXPECT_EQ(h.Location(), "");
      EXPECT_TRUE(h.ErrorLog().empty());
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Db, ViewedListTest, ado::testing::AllEngines(), ado::testing::EngineName);

}  // namespace
}  // namespace qv::pages
