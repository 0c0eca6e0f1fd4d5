// Page tests of the help category grid (Class67, /admin/help/sort.asp) and the add-article
// form's page object (Class61, /admin/help/addhelp.asp): three cells a row and the empty table's
// add link; the two option lists, the script array sall and the site name.
#include <gtest/gtest.h>

#include <string>

#include "tests/admin/help/help_fixture.h"

namespace qv::pages {
namespace {

using frame::testing::Engine;
using namespace help_test;

class HelpGridAndFormTest : public ::testing::TestWithParam<Engine> {
 protected:
  void SetUp() override { QV_REQUIRE_ENGINE(GetParam()); }
};

// The cell of one category, as the grid writes it.
std::string Cell(int id, const std::string& shown_name) {
  const std::string s = Str(id);
  return "<td width=\"28%\" height=\"25\" align=\"left\" class=\"Forumrow\"><p style=\"line-height: 150%\"><IMG "
         "src=\"../images_new/plus.gif\" width=\"9\" height=\"9\"> <a href=\"type.asp?sortid=" +
         s + "\">" + shown_name + "</a> 〖<a href=Admin_class_ok.asp?action=edit_help_sort&id=" + s +
         "><font color=#ff0000>修改</font></a>│<a href='javascript:del_help_sort(" + s +
         ")'><font color=#ff0000>删除</font></a>〗</td>\r\n";
}

TEST_P(HelpGridAndFormTest, ThreeCellsARow) {
  for (int count : {0, 1, 3, 4, 7}) {
    SCOPED_TRACE(count);
    PageHarness h(GetParam());
    NoHelpRows(h);
    std::string expected;
    for (int k = 1; k <= count; ++k) {
      const std::string name = "类别" + Str(k);
      expected += Cell(AddCategory(h, name), name) + (k % 3 == 0 ? "</tr><tr>" : "") + "\r\n";
    }
    if (count == 0) {
      expected =
          "<br><br><div align='center'>暂无类别请<a href=admin_class_ok.asp?action=add_help_sort>添加</a></div><br><br>";
    }
    h.AdminLogin("admin", {"92"});
    EXPECT_EQ(RunUpTo(h, "Quelvarin.Class67", 6), expected);
    EXPECT_EQ(h.FieldValue("sql").Text(), "select * from help_sort ");
    if (count > 0) {
      EXPECT_EQ(vb::CLng(h.FieldValue("j")), count + 1);
    }
    EXPECT_TRUE(h.ErrorLog().empty());
  }
  PageHarness h(GetParam());
  NoHelpRows(h);
  const int id = AddCategory(h, "<i>Q&A</i> &amp;");
  h.AdminLogin("admin", {"92"});
  EXPECT_EQ(RunUpTo(h, "Quelvarin.Class67", 6), Cell(id, "&lt;i&gt;Q&amp;A&lt;/i&gt; &amp;") + "\r\n");
}

TEST_P(HelpGridAndFormTest, GridNeedsCode92) {
  PageHarness h(GetParam());
  h.AdminLogin("admin", {"91"});
  h.Run("Quelvarin.Class67");
  EXPECT_EQ(h.Location(), "../err.asp");
  EXPECT_FALSE(Has(h.Body(), "<td"));
}

// sall holds name, category id and sub-category id of each sub-category as script strings,
// numbered from 0; a quote, a backslash, a line break or a "<" cannot end the string.
TEST_P(HelpGridAndFormTest, SubcategoryArray) {
  PageHarness h(GetParam());
  NoHelpRows(h);
  const int a = AddCategory(h, "甲"), b = AddCategory(h, "乙 <&>");
  const int t1 = AddSubcategory(h, "say \"hi\"", a);
  const int t2 = AddSubcategory(h, "back\\slash", b);
  const int t3 = AddSubcategory(h, "two\r\nlines</script>", a);
  SetConfig(h, "WebName", Variant("演示站"));
  h.AdminLogin("admin", {"91"});
  EXPECT_EQ(RunUpTo(h, "Quelvarin.Class61", 5), "");
  const std::string options =
      "<option value='" + Str(a) + "'>甲</option>\r\n<option value='" + Str(b) + "'>乙 &lt;&amp;&gt;</option>\r\n";
  EXPECT_EQ(RunNext(h, 6), options);
  EXPECT_EQ(RunNext(h, 7), "sall[0]=new Array(\"say \\x22hi\\x22\",\"" + Str(a) + "\",\"" + Str(t1) +
                               "\");\r\n"
                               "sall[1]=new Array(\"back\\x5Cslash\",\"" +
                               Str(b) + "\",\"" + Str(t2) +
                               "\");\r\n"
                               "sall[2]=new Array(\"two\\x0D\\x0Alines\\x3C/script\\x3E\",\"" +
                               Str(a) + "\",\"" + Str(t3) + "\");\r\n");
  EXPECT_EQ(vb::CLng(h.FieldValue("ii")), 3);
  EXPECT_EQ(RunNext(h, 8), options);
  EXPECT_EQ(RunNext(h, 9), "演示站");
  EXPECT_TRUE(h.ErrorLog().empty());

  PageHarness empty(GetParam());
  NoHelpRows(empty);
  empty.AdminLogin("admin", {"91"});
  RunUpTo(empty, "Quelvarin.Class61", 5);
  EXPECT_EQ(RunNext(empty, 6), "");
  EXPECT_EQ(RunNext(empty, 7), "");
  EXPECT_EQ(vb::CLng(empty.FieldValue("ii")), 0);
}

TEST_P(HelpGridAndFormTest, AddFormNeedsCode91) {
  PageHarness h(GetParam());
  h.AdminLogin("admin", {"191"});
  h.Run("Quelvarin.Class61");
  EXPECT_EQ(h.Location(), "../err.asp");
  EXPECT_FALSE(Has(h.Body(), "sall"));
}

INSTANTIATE_TEST_SUITE_P(Db, HelpGridAndFormTest, ado::testing::AllEngines(), ado::testing::EngineName);

}  // namespace
}  // namespace qv::pages
