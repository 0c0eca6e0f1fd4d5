// Page tests of the category order (Class213, /admin/Sort/Sortorder.asp) on both engines: the rows
// and their move forms, the outcomes of moves up and down (five categories, and orders with
// gaps), the checks of a move, the dispatch on the query string's exact "Action", the down
// move's form-only reads, moves on a GET, a statement failing inside a move, concurrent moves,
// and the response of a completed move.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/admin/lists/review_fixture.h"

namespace qv::pages {
namespace {

using frame::testing::Engine;
using frame::testing::HarnessOptions;
using frame::testing::RunOutcome;
using namespace review_test;

constexpr std::string_view kPage = "Quelvarin.Class213";
constexpr int kRowsBlock = 7;
const std::string kListAgain = "sortorder.asp?Action=sortorder";
const std::string kMalformed = "/login/chklogin.asp?login=4";
const std::string kLogPrefix = "\\admin\\Sort\\Sortorder.asp, ";

class CategoryOrderTest : public ::testing::TestWithParam<Engine> {
 protected:
  void SetUp() override { QV_REQUIRE_ENGINE(GetParam()); }
};

std::string Str(int n) { return std::to_string(n); }

// Categories named A, B, C ... with the sortids 1, 2, 3 ... and the given display orders.
void SetCategories(PageHarness& h, const std::vector<int>& orders) {
  h.Exec("delete from Qv_Class_1");
  for (size_t k = 0; k < orders.size(); ++k) {
    h.Exec("insert into Qv_Class_1 (sortid, sort, sortorder) values (?,?,?)",
           {Variant(static_cast<int32_t>(k + 1)), Variant(std::string(1, static_cast<char>('A' + k))),
            Variant(int32_t{orders[k]})});
  }
}

// The display orders by sortid, as "A1 B2 ...".
std::string Orders(PageHarness& h) {
  std::string out;
  for (auto rs = h.Db().Execute("select sort, sortorder from Qv_Class_1 order by sortid"); !rs->Eof();
       rs->MoveNext()) {
    if (!out.empty()) out += " ";
    out += rs->Get(0).Text() + rs->Get(1).Text();
  }
  return out;
}

// Posts a move form to the page ("Action=" + action in the query string) and runs it.
RunOutcome Post(PageHarness& h, const std::string& action, const std::string& form) {
  h.Query("Action=" + action).Form(form).AdminLogin("admin", {"06"});
  return h.Run(kPage);
}
// The form of the move-up form ("sortOrder") and of the move-down form ("sortorder").
std::string UpForm(int sortid, int sortorder, const std::string& places) {
  return "MoveNum=" + places + "&sortid=" + Str(sortid) + "&sortOrder=" + Str(sortorder) +
         "&Submit=%E4%BF%AE%E6%94%B9";
}
std::string DownForm(int sortid, int sortorder, const std::string& places) {
  return "MoveNum=" + places + "&sortid=" + Str(sortid) + "&sortorder=" + Str(sortorder) +
         "&Submit=%E4%BF%AE%E6%94%B9";
}

// The cells of one row as the page must write them.
std::string NameCell(int sortid, const std::string& name) {
  const std::string id = Str(sortid);
  return "<td width=\"28%\" height=\"25\" align=\"left\" class=\"Forumrow\"><p style=\"line-height: 150%\"><IMG "
         "src=\"../images_new/plus.gif\" width=\"9\" height=\"9\"> <a href=\"type.asp?sortid=" +
         id + "\">" + name + "</a> 〖<a href=Admin_class_ok.asp?action=edit_Qv_Class_1&id=" + id +
         "><font color=#ff0000>修改</font></a>│<a href='javascript:del_Qv_Class_1(" + id +
         ")'><font color=#ff0000>删除</font></a>〗</td>\r\n";
}
std::string FormCell(const std::string& action, const std::string& inner) {
  return "    <form action='sortorder.asp?Action=" + action +
         "' method='post'>\r\n"
         "      <td width=\"28%\" height=\"25\" align=\"left\" class=\"Forumrow\"> " +
         inner +
         " </td>\r\n"
         "    </form>\r\n";
}
std::string Choice(const std::string& first, int offered, int sortid, const std::string& order_field,
                   int sortorder) {
  std::string s = "<select name=MoveNum size=1><option value=0>" + first + "</option>";
  for (int k = 1; k <= offered; ++k) s += "<option value=" + Str(k) + ">" + Str(k) + "</option>";
  return s + "</select><input type=hidden name=sortid value=" + Str(sortid) +
         "><input type=hidden name=" + order_field + " value=" + Str(sortorder) +
         ">&nbsp;<input type=submit name=Submit value=修改>";
}
const std::string kRowEnd = "</td>\r\n</tr>\r\n";

TEST_P(CategoryOrderTest, RowsWithTheirMoveForms) {
  PageHarness h(GetParam());
  SetCategories(h, {10, 20, 30});
  h.Exec("update Qv_Class_1 set sort=? where sortid=2", {Variant("\"><img src=x onerror=alert(1)>电子&amp;")});
  h.AdminLogin("admin", {"06"});
  const std::string expected = NameCell(1, "A") + FormCell("UpOrder", "&nbsp;") +
                               FormCell("DownOrder", Choice("向下移动", 2, 1, "sortorder", 10)) + kRowEnd +
                               NameCell(2, "&quot;&gt;&lt;img src=x onerror=alert(1)&gt;电子&amp;") +
                               FormCell("UpOrder", Choice("向上移动", 1, 2, "sortOrder", 20)) +
                               FormCell("DownOrder", Choice("向下移动", 1, 2, "sortorder", 20)) + kRowEnd +
                               NameCell(3, "C") + FormCell("UpOrder", Choice("向上移动", 2, 3, "sortOrder", 30)) +
                               FormCell("DownOrder", "&nbsp;") + kRowEnd;
  EXPECT_EQ(RunUpTo(h, kPage, kRowsBlock), expected);
  EXPECT_EQ(h.FieldValue("sql").Text(), "select * from Qv_Class_1 order by sortorder");
  EXPECT_EQ(vb::CLng(h.FieldValue("iCount")), 3);
  EXPECT_EQ(vb::CLng(h.FieldValue("j")), 4);
  EXPECT_TRUE(h.FieldValue("rssort").is_nothing());
  EXPECT_TRUE(h.ErrorLog().empty());
}

TEST_P(CategoryOrderTest, OneCategoryAndNone) {
  PageHarness one(GetParam());
  SetCategories(one, {4});
  one.AdminLogin("admin", {"06"});
  EXPECT_EQ(RunUpTo(one, kPage, kRowsBlock),
            NameCell(1, "A") + FormCell("UpOrder", "&nbsp;") + FormCell("DownOrder", "&nbsp;") + kRowEnd);

  PageHarness none(GetParam());
  SetCategories(none, {});
  none.AdminLogin("admin", {"06"});
  EXPECT_EQ(
      RunUpTo(none, kPage, kRowsBlock),
      "<br><br><div align='center'>暂无类别请<a href=admin_class_ok.asp?action=add_Qv_Class_1>添加</a></div><br><br>");
  EXPECT_FALSE(Has(none.Body(), "<form"));
}

// The moves on five categories A to E with the orders 1 to 5. A completed move redirects to the
// list; one that changes nothing shows the list in the same response.
TEST_P(CategoryOrderTest, OutcomesOnFiveCategories) {
  struct Case {
    std::string what, action, form, after;
  } cases[] = {
      {"E up by 1", "UpOrder", UpForm(5, 5, "1"), "A1 B2 C3 D5 E4"},
      {"C up by 2", "UpOrder", UpForm(3, 3, "2"), "A2 B3 C1 D4 E5"},
      {"C up by 5", "UpOrder", UpForm(3, 3, "5"), "A2 B3 C1 D4 E5"},
      {"A up by 1", "UpOrder", UpForm(1, 1, "1"), "A1 B2 C3 D4 E5"},
      {"B down by 1", "DownOrder", DownForm(2, 2, "1"), "A1 B3 C2 D4 E5"},
      {"B down by 3", "DownOrder", DownForm(2, 2, "3"), "A1 B5 C2 D3 E4"},
      {"B down by 4", "DownOrder", DownForm(2, 2, "4"), "A1 B5 C2 D3 E4"},
      {"E down by 1", "DownOrder", DownForm(5, 5, "1"), "A1 B2 C3 D4 E5"},
      {"C up by 0", "UpOrder", UpForm(3, 3, "0"), "A1 B2 C3 D4 E5"},
      {"B down by 0", "DownOrder", DownForm(2, 2, "0"), "A1 B2 C3 D4 E5"},
      {"C up by -1", "UpOrder", UpForm(3, 3, "-1"), "A1 B2 C3 D4 E5"},
      {"C down by -1", "DownOrder", DownForm(3, 3, "-1"), "A1 B2 C3 D4 E5"},
      {"D up by 2.5 (to 2)", "UpOrder", UpForm(4, 4, "2.5"), "A1 B3 C4 D2 E5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PageHarness h(GetParam());
    SetCategories(h, {1, 2, 3, 4, 5});
    const RunOutcome run = Post(h, c.action, c.form);
    EXPECT_EQ(Orders(h), c.after);
    const bool moved = c.after != "A1 B2 C3 D4 E5";
    EXPECT_EQ(h.Location(), moved ? kListAgain : "");
    if (!moved) {
      EXPECT_EQ(Count(h.Body(), "<a href=\"type.asp?sortid="), 5);
    }
    EXPECT_EQ(run.aborted, moved);
    EXPECT_TRUE(h.ErrorLog().empty()) << h.ErrorLogTexts().front();
  }
}

// The moves count categories, not values: the gaps stay where the passed categories leave them.
TEST_P(CategoryOrderTest, OrdersWithGaps) {
  struct Case {
    std::string what, action, form, after;
  } cases[] = {
      {"C (7) up by 1", "UpOrder", UpForm(3, 7, "1"), "A1 B4 C3"},
      {"C (7) up by 2", "UpOrder", UpForm(3, 7, "2"), "A2 B4 C1"},
      {"A (1) down by 1", "DownOrder", DownForm(1, 1, "1"), "A3 B2 C7"},
      {"A (1) down by 2", "DownOrder", DownForm(1, 1, "2"), "A7 B2 C6"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PageHarness h(GetParam());
    SetCategories(h, {1, 3, 7});
    Post(h, c.action, c.form);
    EXPECT_EQ(Orders(h), c.after);
    EXPECT_EQ(h.Location(), kListAgain);
  }
}

// The moved category's order comes from the table: a form written before another move carries
// an order that no longer holds, and the move still gives every category its own order.
TEST_P(CategoryOrderTest, StalePostedOrder) {
  struct Case {
    std::string what, action, form, after;
  } cases[] = {
      {"C up by 1, posted as 5", "UpOrder", UpForm(3, 5, "1"), "A1 B3 C2 D4 E5"},
      {"C up by 1, posted as 1", "UpOrder", UpForm(3, 1, "1"), "A1 B3 C2 D4 E5"},
      {"C down by 1, posted as 1", "DownOrder", DownForm(3, 1, "1"), "A1 B2 C4 D3 E5"},
      {"E down by 1, posted as 2", "DownOrder", DownForm(5, 2, "1"), "A1 B2 C3 D4 E5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PageHarness h(GetParam());
    SetCategories(h, {1, 2, 3, 4, 5});
    Post(h, c.action, c.form);
    EXPECT_EQ(Orders(h), c.after);
  }
}

// Requests that move nothing: the list follows in the same response, except after the
// malformed-parameter redirect; a value that is no 16-bit number is one ErrorLog line.
TEST_P(CategoryOrderTest, RefusedMovesChangeNothing) {
  struct Case {
    std::string what, action, form;
    std::string location;  // "" when the list is shown
    std::string log;       // the method of the one ErrorLog line; "" for none
  } cases[] = {
      {"up, unknown sortid", "UpOrder", UpForm(99, 3, "1"), "", ""},
      {"down, unknown sortid", "DownOrder", DownForm(99, 3, "1"), "", ""},
      {"up, sortid 0", "UpOrder", UpForm(0, 3, "1"), "", ""},
      {"down, sortid 0", "DownOrder", DownForm(0, 3, "1"), "", ""},
      {"up, sortid of letters", "UpOrder", "MoveNum=1&sortid=abc&sortOrder=3", kMalformed, ""},
      {"down, sortid of letters", "DownOrder", "MoveNum=1&sortid=abc&sortorder=3", kMalformed, ""},
      {"down, sortid 2.5", "DownOrder", "MoveNum=1&sortid=2.5&sortorder=3", kMalformed, ""},
      {"up, empty sortorder", "UpOrder", "MoveNum=1&sortid=3&sortOrder=", "", ""},
      {"down, empty sortorder", "DownOrder", "MoveNum=1&sortid=3&sortorder=", "", "DownOrder"},
      {"up, empty MoveNum", "UpOrder", UpForm(3, 3, ""), "", ""},
      {"down, empty MoveNum", "DownOrder", DownForm(3, 3, ""), "", "DownOrder"},
      {"up, MoveNum 40000", "UpOrder", UpForm(3, 3, "40000"), "", "UpOrder"},
      {"down, MoveNum 40000", "DownOrder", DownForm(3, 3, "40000"), "", "DownOrder"},
      {"up, sortorder of letters", "UpOrder", "MoveNum=1&sortid=3&sortOrder=x", "", "UpOrder"},
      {"down, sortorder 40000", "DownOrder", "MoveNum=1&sortid=3&sortorder=40000", "", "DownOrder"},
      {"up, empty sortorder and MoveNum 40000", "UpOrder", "MoveNum=40000&sortid=3&sortOrder=", "", "UpOrder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PageHarness h(GetParam());
    SetCategories(h, {1, 2, 3, 4, 5});
    Post(h, c.action, c.form);
    EXPECT_EQ(Orders(h), "A1 B2 C3 D4 E5");
    EXPECT_EQ(h.Location(), c.location);
    if (c.location.empty()) {
      EXPECT_EQ(Count(h.Body(), "<a href=\"type.asp?sortid="), 5);
    }
    const auto log = h.ErrorLogTexts();
    if (c.log.empty()) {
      EXPECT_TRUE(log.empty()) << log.front();
    } else {
      ASSERT_EQ(log.size(), 1u);
      EXPECT_EQ(log[0].rfind(kLogPrefix + c.log + ": ", 0), 0u) << log[0];
    }
  }
}

// The category to move comes from the posted form only: a "sortid" that a planted cookie or
// the address names, with none posted, is refused as malformed and moves nothing.
TEST_P(CategoryOrderTest, TheMovedCategoryComesFromThePostedFormOnly) {
  for (const std::string action : {"UpOrder", "DownOrder"}) {
    SCOPED_TRACE(action);
    PageHarness h(GetParam());
    SetCategories(h, {1, 2, 3, 4, 5});
    h.Query("Action=" + action + "&sortid=3")
        .Cookie("sortid", "3")
        .Form("MoveNum=1&sortOrder=3&sortorder=3")
        .AdminLogin("admin", {"06"});
    h.Run(kPage);
    EXPECT_EQ(Orders(h), "A1 B2 C3 D4 E5");
    EXPECT_EQ(h.Location(), kMalformed);
  }
}

// Only the query string's "Action", in its exact case, starts a move.
TEST_P(CategoryOrderTest, DispatchOnTheExactQueryStringAction) {
  struct Case {
    std::string query, form;
    bool moves;
  } cases[] = {
      {"Action=UpOrder", UpForm(3, 3, "1"), true},
      {"Action=+UpOrder+", UpForm(3, 3, "1"), true},
      {"action=UpOrder", UpForm(3, 3, "1"), true},  // keys are found in any case, values are not
      {"Action=uporder", UpForm(3, 3, "1"), false},
      {"Action=UPORDER", UpForm(3, 3, "1"), false},
      {"Action=downorder", DownForm(3, 3, "1"), false},
      {"Action=sortorder", "Action=UpOrder&" + UpForm(3, 3, "1"), false},
      {"", "Action=DownOrder&" + DownForm(3, 3, "1"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query + " / " + c.form);
    PageHarness h(GetParam());
    SetCategories(h, {1, 2, 3, 4, 5});
    h.Query(c.query).Form(c.form).AdminLogin("admin", {"06"});
    h.Run(kPage);
    EXPECT_EQ(Orders(h) != "A1 B2 C3 D4 E5", c.moves);
  }
}

// The move down reads its values from the form only; the move up finds its places and order
// anywhere in the request, the query string first, its order field "sortOrder" included, and
// the category it moves in the posted form only.
TEST_P(CategoryOrderTest, WhereTheMovesReadTheirValues) {
  struct Case {
    std::string what, query, form, after, location;
  } cases[] = {
      {"down: the query string's values are not used", "Action=DownOrder&MoveNum=3&sortid=3", DownForm(2, 2, "1"),
       "A1 B3 C2 D4 E5", kListAgain},
      {"down: values in the query string only", "Action=DownOrder&MoveNum=1&sortid=2&sortorder=2", "Submit=x",
       "A1 B2 C3 D4 E5", kMalformed},
      {"up: the category named in the query string of a post", "Action=UpOrder&MoveNum=1&sortid=5&sortorder=5",
       "Submit=x", "A1 B2 C3 D4 E5", kMalformed},
      {"up: the places and order in the query string, the category posted", "Action=UpOrder&MoveNum=1&sortorder=5",
       "sortid=5&Submit=x", "A1 B2 C3 D5 E4", kListAgain},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PageHarness h(GetParam());
    SetCategories(h, {1, 2, 3, 4, 5});
    h.Query(c.query).Form(c.form).AdminLogin("admin", {"06"});
    h.Run(kPage);
    EXPECT_EQ(Orders(h), c.after);
    EXPECT_EQ(h.Location(), c.location);
  }
}

// A GET with the values of a move changes nothing and shows the list as without them.
TEST_P(CategoryOrderTest, GetMovesNothing) {
  for (std::string_view query :
       {"Action=UpOrder&MoveNum=1&sortid=5&sortOrder=5", "Action=DownOrder&MoveNum=1&sortid=abc&sortorder=1"}) {
    SCOPED_TRACE(query);
    PageHarness h(GetParam());
    SetCategories(h, {1, 2, 3, 4, 5});
    h.Query(std::string(query)).AdminLogin("admin", {"06"});
    h.Run(kPage);
    EXPECT_EQ(Orders(h), "A1 B2 C3 D4 E5");
    EXPECT_EQ(h.Location(), "");
    EXPECT_EQ(Count(h.Body(), "<a href=\"type.asp?sortid="), 5);
    EXPECT_TRUE(h.ErrorLog().empty());
  }
}

// A statement that fails inside a move undoes the whole move: the parked category is back in its
// place, one ErrorLog line names the method, and the list follows.
TEST_P(CategoryOrderTest, StatementFailingInsideAMoveChangesNothing) {
  struct Case {
    std::string action, form;
  } cases[] = {{"UpOrder", UpForm(5, 5, "2")}, {"DownOrder", DownForm(1, 1, "4")}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.action);
    PageHarness h(GetParam());
    SetCategories(h, {1, 2, 3, 4, 5});
    // Changing the order of D (passed by both moves, after the moved category has been parked)
    // fails.
    frame::testing::RefuseWrites(h, "UPDATE", "Qv_Class_1", "sortid", 4);
    Post(h, c.action, c.form);
    EXPECT_EQ(Orders(h), "A1 B2 C3 D4 E5");
    EXPECT_EQ(h.Location(), "");
    const auto log = h.ErrorLogTexts();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].rfind(kLogPrefix + c.action + ": ", 0), 0u) << log[0];
    EXPECT_EQ(Count(h.Body(), "<a href=\"type.asp?sortid="), 5);
  }
}

// A completed move's response holds only the redirect: no block after the dispatch runs.
TEST_P(CategoryOrderTest, CompletedMoveAnswersWithTheRedirectOnly) {
  PageHarness h(GetParam());
  SetCategories(h, {1, 2, 3, 4, 5});
  const RunOutcome run = Post(h, "DownOrder", DownForm(1, 1, "2"));
  EXPECT_EQ(Orders(h), "A3 B1 C2 D4 E5");
  EXPECT_EQ(h.Status(), 302);
  EXPECT_EQ(h.Location(), kListAgain);
  EXPECT_EQ(h.Body(), "");
  EXPECT_TRUE(run.aborted);
  EXPECT_EQ(run.blocks_run, (std::vector<int>{1, 2, 4, 5}));
}

// Moves sent at the same time by several administrators wait for one another: afterwards every
// category still has an order of its own.
TEST_P(CategoryOrderTest, ConcurrentMovesKeepTheOrdersDistinct) {
  PageHarness h(GetParam());
  SetCategories(h, {1, 2, 3, 4, 5, 6});
  constexpr int kSenders = 4, kEach = 12;
  std::atomic<int> moved{0}, failures{0};
  std::vector<std::thread> senders;
  for (int t = 0; t < kSenders; ++t) {
    senders.emplace_back([&, t] {
      // Each sender is an administrator of its own, on the same database.
      PageHarness sender(HarnessOptions{.engine = GetParam(), .build_schema = false, .with_demo = false});
      sender.ApplicationValue("connstr", Variant(h.ConnStr()));
      for (int k = 0; k < kEach; ++k) {
        // Up by 2 from the lower half, down by 2 from the upper half, with the orders of the start.
        const int sortid = (t + k) % 3 + (t % 2 == 0 ? 4 : 1);
        if (t % 2 == 0) {
          Post(sender, "UpOrder", UpForm(sortid, sortid, "2"));
        } else {
          Post(sender, "DownOrder", DownForm(sortid, sortid, "2"));
        }
        if (sender.Location() == kListAgain) ++moved;
      }
      if (!sender.ErrorLog().empty()) ++failures;
    });
  }
  for (auto& s : senders) s.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_GT(moved.load(), kSenders * kEach / 2);
  std::set<int> orders;
  int rows = 0;
  for (auto rs = h.Db().Execute("select sortorder from Qv_Class_1"); !rs->Eof(); rs->MoveNext(), ++rows) {
    orders.insert(vb::CLng(rs->Get(0)));
  }
  EXPECT_EQ(rows, 6);
  EXPECT_EQ(orders.size(), 6u) << Orders(h);
}

TEST_P(CategoryOrderTest, NeedsCode06BeforeAnyMove) {
  PageHarness h(GetParam());
  SetCategories(h, {1, 2, 3, 4, 5});
  h.Query("Action=UpOrder").Form(UpForm(5, 5, "1")).AdminLogin("admin", {"61"});
  const RunOutcome run = h.Run(kPage);
  EXPECT_EQ(h.Location(), "../err.asp");
  EXPECT_EQ(run.blocks_run.back(), 4);
  EXPECT_EQ(Orders(h), "A1 B2 C3 D4 E5");
}

INSTANTIATE_TEST_SUITE_P(Db, CategoryOrderTest, ado::testing::AllEngines(), ado::testing::EngineName);

}  // namespace
}  // namespace qv::pages
