// Page tests of the job post list (Class37, /admin/Company/work.asp): the access check, the
// table with its case-sensitive title mark and company cell (empty for a post whose member is
// gone), the batch delete with its strict id list and its failure text, and paging, on both
// engines.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/admin/lists/member_fixture.h"

namespace qv::pages {
namespace {

using frame::testing::Engine;
using namespace member_test;

constexpr std::string_view kPage = "Quelvarin.Class37";
constexpr int kIntakeBlock = 6;
constexpr int kTableBlock = 10;
constexpr int kPagerBlock = 11;

class JobPostListTest : public ::testing::TestWithParam<Engine> {
 protected:
  void SetUp() override { QV_REQUIRE_ENGINE(GetParam()); }
};

int AddPost(PageHarness& h, int gsid, const std::string& title, const char* date = "2008-06-18 09:05:00") {
  InsertRow(h, "work", {{"showname", Variant(title)}, {"gsid", Int(gsid)}, {"dateandtime", Date(date)}});
  return vb::CLng(h.Scalar("select max(Info_ID) from work"));
}
bool PostExists(PageHarness& h, int id) {
  return vb::CLng(h.Scalar("select count(*) from work where Info_ID=?", {Int(id)})) == 1;
}

TEST_P(JobPostListTest, OnlyAnAdministratorWithTheCodeDeletes) {
  struct Case {
    std::vector<std::string> codes;  // empty: no cookie
    std::string body, location;
  } cases[] = {
      {{}, "<script language='javascript'>this.location.href='../login.asp';</SCRIPT>", ""},
      {{"21", "22"}, "", "../err.asp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.location);
    PageHarness h(GetParam());
    const int post = AddPost(h, 1, "招聘");
    h.Form("selAnnounce=" + std::to_string(post));
    if (!c.codes.empty()) h.AdminLogin("admin", c.codes);
    const frame::testing::RunOutcome run = h.Run(kPage);
    EXPECT_EQ(run.blocks_run, std::vector<int>{1});
    EXPECT_EQ(h.Body(), c.body);
    EXPECT_EQ(h.Location(), c.location);
    EXPECT_TRUE(PostExists(h, post));
  }
}

// The header closes the host page's open cell and row; each row marks the search word only
// where its case matches, escapes the stored title, links the company (an empty cell when the
// member is gone, and the rows after it follow) and writes the date as year/month/day.
TEST_P(JobPostListTest, WritesTheTable) {
  PageHarness h(GetParam());
  RemoveAllMembers(h);
  // A company name with markup, and one character stored already encoded: shown as typed.
  const int member = AddMemberWith(h, "m1", "明达<机械>&amp;");
  const int first = AddPost(h, member, "<i>Abc</i> abc ABC", "2008-06-18 09:05:00");
  const int orphan = AddPost(h, 99, "Abc工程师", "2008-07-01 00:00:00");
  h.Query("keywords=Abc").AdminLogin("admin", {"23"});
  const std::string a = std::to_string(first), o = std::to_string(orphan), g = std::to_string(member);
  const std::string expected =
      "      </td>\r\n"
      "    </tr>\r\n"
      "    <tr height=25 class=bodytitle>\r\n"
      "      <td width=\"42%\" align=\"left\" class=bodytitle width=\"446\"><font color=\"ff6600\"><b>信息标题</b></font></td>\r\n"
      "      <td width=\"30%\" align=\"center\" class=bodytitle width=\"263\"><font color=\"ff6600\"><b>发布公司</b></font></td>\r\n"
      "      <td width=\"14%\" align=\"center\" class=bodytitle width=\"113\"><font color=\"ff6600\"><b>发布日期</b></font></td>\r\n"
      "      <td width=\"7%\" align=\"center\" class=bodytitle width=\"62\"><font color=\"ff6600\"><b>修改</b></font></td>\r\n"
      "      <td width=\"7%\" align=\"center\" class=bodytitle width=\"57\"><input name=\"submit2\" type='submit' value='删除'></td>\r\n"
      "    </tr>\r\n"
      "    "
      "\r\n    <tr height=\"20\">\r\n"
      "      <td align=\"left\" class=forumRow> <a href=\"workedit.asp?Info_ID=" +
      o +
      "\"><font color=red>Abc</font>工程师</a> </td>\r\n"
      "      <td class=forumRow align=\"center\">\r\n        </td>\r\n"
      "      <td width=\"113\" align=\"center\" class=forumRow>2008/07/01　</td>\r\n"
      "      <td align=\"center\" class=forumRow><a href=\"workedit.asp?Info_ID=" +
      o +
      "\">修改</a></td>\r\n"
      "      <td width=\"57\" align=\"center\" class=forumRow><input type='checkbox' name='selAnnounce' value='" +
      o +
      "'></td>\r\n"
      "    </tr>\r\n"
      "    "
      "\r\n    <tr height=\"20\">\r\n"
      "      <td align=\"left\" class=forumRow> <a href=\"workedit.asp?Info_ID=" +
      a +
      "\">&lt;i&gt;<font color=red>Abc</font>&lt;/i&gt; abc ABC</a> </td>\r\n"
      "      <td class=forumRow align=\"center\">\r\n        <a href='../company/edit.asp?id=" +
      g +
      "'>明达&lt;机械&gt;&amp;</a></td>\r\n"
      "      <td width=\"113\" align=\"center\" class=forumRow>2008/06/18　</td>\r\n"
      "      <td align=\"center\" class=forumRow><a href=\"workedit.asp?Info_ID=" +
      a +
      "\">修改</a></td>\r\n"
      "      <td width=\"57\" align=\"center\" class=forumRow><input type='checkbox' name='selAnnounce' value='" +
      a +
      "'></td>\r\n"
      "    </tr>\r\n"
      "    ";
  EXPECT_EQ(RunUpTo(h, kPage, kTableBlock), expected);
  EXPECT_TRUE(h.ErrorLog().empty());
}

// No post, or none that holds the word: the no-data line alone, and no pager.
TEST_P(JobPostListTest, EmptyListWritesOnlyTheMessage) {
  for (std::string query : {"keywords=nothing", ""}) {
    SCOPED_TRACE(query);
    PageHarness h(GetParam());
    if (query.empty()) h.Exec("delete from work");
    h.Query(query).AdminLogin("admin", {"23"});
    EXPECT_EQ(RunUpTo(h, kPage, kTableBlock), kNoData);
    EXPECT_EQ(RunNext(h, kPagerBlock), "");
  }
}

// The ticked ids go through the strict batch delete: every listed id is deleted before the
// list is read, a malformed piece deletes nothing, an empty value or an id without a post
// deletes nothing and the list follows.
TEST_P(JobPostListTest, DeletesTheTickedPosts) {
  struct Case {
    std::string what;
    std::string ticked;     // {1} {2} {3} stand for the three posts
    std::vector<int> kept;  // indexes of the posts that stay
    std::string location;
  } cases[] = {
      {"three", "{1}%2C+{2}%2C+{3}", {}, ""},
      {"one", "{2}", {0, 2}, ""},
      {"malformed piece", "{1}%2C+x", {0, 1, 2}, "/login/chklogin.asp?login=4"},
      {"empty", "", {0, 1, 2}, ""},
      {"no such post", "99999", {0, 1, 2}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PageHarness h(GetParam());
    h.Exec("delete from work");
    const int posts[] = {AddPost(h, 1, "甲"), AddPost(h, 1, "乙"), AddPost(h, 1, "丙")};
    std::string ticked = c.ticked;
    for (int k = 0; k < 3; ++k) {
      const std::string mark = "{" + std::to_string(k + 1) + "}";
      for (size_t p = ticked.find(mark); p != std::string::npos; p = ticked.find(mark)) {
        ticked.replace(p, mark.size(), std::to_string(posts[k]));
      }
    }
    h.Form("selAnnounce=" + ticked).AdminLogin("admin", {"23"});
    const std::string intake = RunUpTo(h, kPage, kIntakeBlock);
    EXPECT_EQ(h.Location(), c.location);
    for (int k = 0; k < 3; ++k) {
      const bool kept = std::find(c.kept.begin(), c.kept.end(), k) != c.kept.end();
      EXPECT_EQ(PostExists(h, posts[k]), kept) << k;
    }
    if (c.location.empty()) {
      EXPECT_EQ(intake, "");
      std::vector<int> listed;  // the posts kept, newest first
      for (auto k = c.kept.rbegin(); k != c.kept.rend(); ++k) listed.push_back(posts[*k]);
      h.RunBlocks(kIntakeBlock + 1);
      EXPECT_EQ(ShownIds(h.Body()), listed);
    }
    EXPECT_TRUE(h.ErrorLog().empty());
  }
}

// A post that cannot be deleted: the failure text where the intake stands, one log line, and
// the next id is deleted. The host page's own call with an id that is no whole number fails
// the same way.
TEST_P(JobPostListTest, FailedDeleteWritesTheFailureTextAndGoesOn) {
  PageHarness h(GetParam());
  const int refused = AddPost(h, 1, "甲");
  const int next = AddPost(h, 1, "乙");
  RefuseDeletes(h, "work", "Info_ID", refused);
  h.Form("selAnnounce=" + std::to_string(refused) + "%2C+" + std::to_string(next)).AdminLogin("admin", {"23"});
  EXPECT_EQ(RunUpTo(h, kPage, kIntakeBlock), "删 除 失 败 !<br>");
  EXPECT_TRUE(PostExists(h, refused));
  EXPECT_FALSE(PostExists(h, next));
  ASSERT_EQ(h.ErrorLogTexts().size(), 1u);
  EXPECT_TRUE(h.ErrorLogTexts()[0].starts_with("\\admin\\Company\\work.asp, deleteannounce: "))
      << h.ErrorLogTexts()[0];

  const size_t written = h.Body().size();
  h.Page().CallHelper("deleteannounce", {Variant("abc")});
  EXPECT_EQ(h.Body().substr(written), "删 除 失 败 !<br>");
  ASSERT_EQ(h.ErrorLogTexts().size(), 2u);
  EXPECT_EQ(h.ErrorLogTexts()[1], "\\admin\\Company\\work.asp, deleteannounce: Type mismatch");
}

// Twenty posts a page, highest id first; the pager link carries the search word as typed.
TEST_P(JobPostListTest, PagesOfTwentyAndThePagerLink) {
  PageHarness h(GetParam());
  h.Exec("delete from work");
  std::vector<int> posts;
  // Titles with an apostrophe as the site's member pages store them (through Replace_Text).
  for (int k = 0; k < 21; ++k) posts.push_back(AddPost(h, 1, "O''Neil job " + std::to_string(k)));
  AddPost(h, 1, "other job");
  h.Form("keywords=O%27Neil&page=2").AdminLogin("admin", {"23"});
  EXPECT_EQ(ShownIds(RunUpTo(h, kPage, kTableBlock)), std::vector<int>{posts.front()});
  const std::string pager = RunNext(h, kPagerBlock);
  EXPECT_TRUE(Has(pager, " <a href=work.asp?typeid=&keywords=O%27Neil&page=1>[1]</a> ")) << pager;
  EXPECT_EQ(h.FieldValue("msg_per_page").Text(), "20");
}

INSTANTIATE_TEST_SUITE_P(Db, JobPostListTest, ado::testing::AllEngines(), ado::testing::EngineName);

}  // namespace
}  // namespace qv::pages
