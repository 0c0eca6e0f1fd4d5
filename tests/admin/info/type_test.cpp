// Page tests of the news-type grid (Class81, /admin/info/type.asp) on both engines: three cells a
// row with the editor's links, the row breaks, the empty table's add link, names as stored, the
// options and the search word field, and the permission code.
#include <gtest/gtest.h>

#include <string>

#include "tests/admin/info/news_list_fixture.h"

namespace qv::pages {
namespace {

using frame::testing::Engine;
using namespace news_admin_test;

constexpr int kGridBlock = 8;

class NewsTypeGridTest : public ::testing::TestWithParam<Engine> {
 protected:
  void SetUp() override { QV_REQUIRE_ENGINE(GetParam()); }
};

// One cell as the grid must write it.
std::string Cell(int typeid_, const std::string& name) {
  const std::string id = Str(typeid_);
  return "          <td width=\"28%\" height=\"25\"><p style=\"line-height: 150%\"><IMG src=\"../images_new/plus.gif\" "
         "width=\"9\" height=\"9\"> " +
         name + " 〖<a href=class_ok.asp?action=edit_Qv_Class_1&id=" + id +
         "><font color=#ff0000>修改</font></a>│<a href='class_ok.asp?action=del_Qv_Class_1&id=" + id +
         "'><font color=#ff0000>删除</font></a>〗</td>\r\n";
}
const std::string kTen(10, ' ');

TEST_P(NewsTypeGridTest, ThreeCellsARow) {
  for (int count : {0, 1, 3, 4, 6}) {
    SCOPED_TRACE(count);
    PageHarness h(GetParam());
    ClearNews(h);
    std::string expected;
    for (int k = 1; k <= count; ++k) {
      const std::string name = "类型" + Str(k);
      AddType(h, 10 + k, name);
      expected += Cell(10 + k, name) + kTen + (k % 3 == 0 ? "</tr><tr >" : "") + "\r\n" + kTen;
    }
    if (count == 0) {
      expected =
          "<br><br><div align='center'>暂无类别请<a href=class_ok.asp?action=add_Qv_Class_1>添加</a></div><br><br>";
    }
    h.AdminLogin("admin", {"62"});
    EXPECT_EQ(RunUpTo(h, kTypeGrid, kGridBlock), expected);
    EXPECT_EQ(h.FieldValue("sql").Text(), "select * from newstype");
    if (count > 0) {
      EXPECT_EQ(vb::CLng(h.FieldValue("j")), count + 1);
      EXPECT_TRUE(h.FieldValue("rssort").is_nothing());
    }
    EXPECT_TRUE(h.ErrorLog().empty()) << h.ErrorLogTexts().front();
  }
}

// Names holding markup or quotes are shown as text, in the cell and in the options; the
// search-word field is empty unless the host page set it.
TEST_P(NewsTypeGridTest, NamesAsTextOptionsAndKeywords) {
  PageHarness h(GetParam());
  ClearNews(h);
  AddType(h, 8, "<b>政策</b> & \"法规\"");
  h.AdminLogin("admin", {"62"});
  RunUpTo(h, kTypeGrid, 3);
  EXPECT_EQ(RunNext(h, 5), "");
  EXPECT_EQ(RunNext(h, 6), "<option value='8'>&lt;b&gt;政策&lt;/b&gt; &amp; &quot;法规&quot; 类信息</option>\r\n");
  RunNext(h, 7);
  EXPECT_EQ(RunNext(h, kGridBlock),
            Cell(8, "&lt;b&gt;政策&lt;/b&gt; &amp; &quot;法规&quot;") + kTen + "\r\n" + kTen);

  PageHarness set(GetParam());
  set.AdminLogin("admin", {"62"});
  set.Create(kTypeGrid);
  set.Page().field("keywords") = Variant("机械");
  set.RunBlocks(1, 3);
  EXPECT_EQ(set.RunBlockText(5), "机械");
}

// With no type the options are empty as well.
TEST_P(NewsTypeGridTest, NoTypeNoOption) {
  PageHarness h(GetParam());
  ClearNews(h);
  h.AdminLogin("admin", {"62"});
  RunUpTo(h, kTypeGrid, 5);
  EXPECT_EQ(RunNext(h, 6), "");
}

TEST_P(NewsTypeGridTest, NeedsCode62) {
  PageHarness h(GetParam());
  h.AdminLogin("admin", {"61"});
  h.Run(kTypeGrid);
  EXPECT_EQ(h.Location(), "../err.asp");
  EXPECT_FALSE(Has(h.Body(), "<td"));
}

INSTANTIATE_TEST_SUITE_P(Db, NewsTypeGridTest, ado::testing::AllEngines(), ado::testing::EngineName);

}  // namespace
}  // namespace qv::pages
