// Page tests of the exhibition-information category grid (Class55, /admin/expo/type.asp) and the
// add form's page object (Class39, /admin/expo/addinfo.asp): three cells a row, the row breaks,
// the empty table's add link; the two option lists and the site name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/admin/expo/expo_fixture.h"

namespace qv::pages {
namespace {

using frame::testing::Engine;
using namespace expo_test;

class ExpoCategoryGridTest : public ::testing::TestWithParam<Engine> {
 protected:
  void SetUp() override { QV_REQUIRE_ENGINE(GetParam()); }
};

// The cell of one category, as the grid writes it.
std::string Cell(int id, const std::string& name) {
  return "          <td width=\"28%\" height=\"25\" class=\"Forumrow\"><p style=\"line-height: 150%\"><IMG "
         "src=\"../images_new/plus.gif\" width=\"9\" height=\"9\"> " +
         name + " 〖<a href=class_ok.asp?action=edit_Qv_Class_1&id=" + Str(id) +
         "><font color=#ff0000>修改</font></a>│<a href='class_ok.asp?action=del_Qv_Class_1&id=" + Str(id) +
         "'><font color=#ff0000>删除</font></a>〗</td>\r\n";
}
const std::string kTen = "          ";

TEST_P(ExpoCategoryGridTest, ThreeCellsARow) {
  for (int count : {0, 2, 3, 4, 7}) {
    SCOPED_TRACE(count);
    PageHarness h(GetParam());
    h.Exec("delete from expoinfotype");
    std::string expected;
    for (int k = 1; k <= count; ++k) {
      const std::string name = "类别" + Str(k);
      expected += Cell(AddCategory(h, name), name) + kTen + (k % 3 == 0 ? "</tr><tr >" : "") + "\r\n" + kTen;
    }
    if (count == 0) {
      expected =
          "<br><br><div align='center'>暂无类别请<a href=class_ok.asp?action=add_Qv_Class_1>添加</a></div><br><br>";
    }
    h.AdminLogin("admin", {"82"});
    EXPECT_EQ(RunUpTo(h, "Quelvarin.Class55", 6), expected);
    EXPECT_EQ(h.FieldValue("sql").Text(), "select * from expoinfotype ");
    if (count == 0) {
      EXPECT_TRUE(h.FieldValue("j").is_empty());
    } else {
      EXPECT_EQ(vb::CLng(h.FieldValue("j")), count + 1);
      EXPECT_TRUE(h.FieldValue("rstype").is_object() && h.FieldValue("rstype").is_nothing());
    }
    EXPECT_TRUE(h.ErrorLog().empty());
  }
}

// Names are shown as text (a reference stored HTML-encoded stays one); the demo's four
// categories wrap to a second row.
TEST_P(ExpoCategoryGridTest, DemoCategoriesAndNamesAsText) {
  PageHarness h(GetParam());
  h.AdminLogin("admin", {"82"});
  const std::string grid = RunUpTo(h, "Quelvarin.Class55", 6);
  EXPECT_EQ(Count(grid, "<td width=\"28%\""), 4);
  EXPECT_EQ(Count(grid, "</tr><tr >"), 1);
  PageHarness h2(GetParam());
  h2.Exec("delete from expoinfotype");
  const int id = AddCategory(h2, "<i>展馆</i> & 介绍&amp;\"><img src=x onerror=alert(1)>");
  h2.AdminLogin("admin", {"82"});
  EXPECT_EQ(RunUpTo(h2, "Quelvarin.Class55", 6),
            Cell(id, "&lt;i&gt;展馆&lt;/i&gt; &amp; 介绍&amp;&quot;&gt;&lt;img src=x onerror=alert(1)&gt;") +
                kTen + "\r\n" + kTen);
}

TEST_P(ExpoCategoryGridTest, NeedsCode82) {
  PageHarness h(GetParam());
  h.AdminLogin("admin", {"83"});
  h.Run("Quelvarin.Class55");
  EXPECT_EQ(h.Location(), "../err.asp");
  EXPECT_FALSE(Has(h.Body(), "<td"));
}

// Both lists of the add form hold the same options in the database's order; the site name
// comes twice and keywords is empty.
TEST_P(ExpoCategoryGridTest, AddFormOptionsAndSiteName) {
  PageHarness h(GetParam());
  h.Exec("delete from expoinfotype");
  const int a = AddCategory(h, "展会'新闻\"");
  const int b = AddCategory(h, "指南");
  SetConfig(h, "WebName", Variant("演示<站>"));
  h.AdminLogin("admin", {"83"});
  EXPECT_EQ(RunUpTo(h, "Quelvarin.Class39", 5), "");
  const std::string options = "<option value='" + Str(a) + "'>展会'新闻&quot;</option>\r\n<option value='" +
                              Str(b) + "'>指南</option>\r\n";
  EXPECT_EQ(RunNext(h, 6), options);
  EXPECT_EQ(RunNext(h, 7), options);
  EXPECT_EQ(RunNext(h, 8), "演示<站>");
  EXPECT_EQ(RunNext(h, 9), "演示<站>");
  EXPECT_TRUE(h.ErrorLog().empty());

  PageHarness empty(GetParam());
  empty.Exec("delete from expoinfotype");
  empty.AdminLogin("admin", {"83"});
  RunUpTo(empty, "Quelvarin.Class39", 5);
  EXPECT_EQ(RunNext(empty, 6), "");
  EXPECT_EQ(RunNext(empty, 7), "");
}

TEST_P(ExpoCategoryGridTest, AddFormNeedsCode83) {
  PageHarness h(GetParam());
  h.AdminLogin("admin", {"183"});
  h.Run("Quelvarin.Class39");
  EXPECT_EQ(h.Location(), "../err.asp");
  EXPECT_FALSE(Has(h.Body(), "<option"));
}

INSTANTIATE_TEST_SUITE_P(Db, ExpoCategoryGridTest, ado::testing::AllEngines(), ado::testing::EngineName);

}  // namespace
}  // namespace qv::pages
