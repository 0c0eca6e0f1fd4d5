// Page tests of the help category page (Class62, /admin/help/Admin_Class_Ok.asp) on both
// engines: the exact dispatch of the ten actions, the changes made on a POST only, the id rule,
// the duplicate alerts, renames of rows that are gone, and the category delete with its
// sub-categories in one transaction.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/web/codec.h"
#include "tests/admin/help/help_fixture.h"
#include "tests/admin/lists/member_fixture.h"

namespace qv::pages {
namespace {

using frame::testing::Engine;
using namespace help_test;

constexpr std::string_view kPage = "Quelvarin.Class62";

// The notice box main writes before any action, each line ending in CR LF.
const std::string kNotice =
    "\r\n"
    "<table width=\"98%\" border=\"0\" cellspacing=\"0\" cellpadding=\"0\"  align=center class=\"tableBorder\"> \r\n"
    "  <tr> \r\n"
    "     <th height=25 colspan=\"2\" class=\"tableHeaderText\">帮助信息类别管理 </th> \r\n"
    "  </tr> \r\n"
    "  <tr> \r\n"
    "     <td colspan=\"2\" class=\"forumRowHighlight\"><p><B>注意</B>：<BR> \r\n"
    "         <font color=\"blue\">①类别直接与之前发布的信息相关联，删除类别可能会影响到之前发布的信息。<br>\r\n"
    "       ②点击类别名称进入相应下级分类，点击相应的分类操作属性进行相应操作。</font><br>\r\n"
    "            <font color=\"red\">③如：要添加二级分类——>先点击大类进入二级类——>添加二级类别</font>\r\n"
    "[<a href=\"sort.asp\">返回大类</a>]    </td> \r\n"
    "  </tr> \r\n"
    "</table>\r\n"
    "<br>\r\n";

const std::string kCategoryDuplicate =
    "<script language='javascript'>alert('此类别已经存在，请选用其它名称！');javascript:history.back(-1)</SCRIPT>";
const std::string kSubcategoryDuplicate =
    "<script language='javascript'>alert('此二级分类已经存在，请选用其它名称!');javascript:history.back(-1)</SCRIPT>";

class HelpClassOkTest : public ::testing::TestWithParam<Engine> {
 protected:
  void SetUp() override { QV_REQUIRE_ENGINE(GetParam()); }
};

// What Velmarto6 wrote (the prologues write nothing).
std::string Run6(PageHarness& h) { return RunUpTo(h, kPage, 6); }

struct Fixture {
  int a = 0, b = 0;    // categories
  int a1 = 0, a2 = 0;  // sub-categories of a
  int b1 = 0;          // sub-category of b
  int article = 0;     // in a / a1
};
Fixture AddRows(PageHarness& h) {
  NoHelpRows(h);
  Fixture x;
  x.a = AddCategory(h, "新手入门");
  x.b = AddCategory(h, "常见问题");
  x.a1 = AddSubcategory(h, "注册", x.a);
  x.a2 = AddSubcategory(h, "登录", x.a);
  x.b1 = AddSubcategory(h, "付款", x.b);
  x.article = AddArticle(h, "如何注册", x.a, x.a1);
  return x;
}

// Each action runs under its exact name only; another letter case or no action runs none, and
// an action that changes data runs on a POST only.
TEST_P(HelpClassOkTest, DispatchesTheTenActionsByTheirExactNames) {
  struct Case {
    std::string query;
    std::string form;      // "" for a GET
    std::string shows;     // a text the action writes ("" for none)
    std::string location;  // where it redirects ("" for none)
  } cases[] = {
      {"action=add_help_sort", "", "添加帮助一级类别", ""},
      {"action=add_help_sort_ok", "class_name=新类别", "", "sort.asp"},
      {"action=add_help_type&sortid={a}", "", "添加帮助二级类别", ""},
      {"action=add_help_type_ok", "help_sort_id={a}&help_type_name=新分类", "", "type.asp?sortid={a}"},
      {"action=edit_help_sort&id={a}", "", "帮助一级类别修改", ""},
      {"action=edit_help_type&id={a1}&sortid={a}", "", "帮助二级类别修改", ""},
      {"action=savedit_1", "id={a}&help_sort_name=改名", "", "sort.asp"},
      {"action=savedit_2&sortid={a}", "id={a1}&help_type_name=改名", "", "type.asp?sortid={a}"},
      {"action=del_help_sort", "id={b}", "", "sort.asp"},
      {"action=del_help_type&sortid={a}", "id={a2}", "", "type.asp?sortid={a}"},
  };
  for (const Case& c : cases) {
    for (const bool other_case : {false, true}) {
      SCOPED_TRACE(c.query + (other_case ? " in capitals" : ""));
      PageHarness h(GetParam());
      const Fixture x = AddRows(h);
      auto fill = [&](std::string s) {
        for (auto [key, id] : {std::pair{"{a1}", x.a1}, {"{a2}", x.a2}, {"{a}", x.a}, {"{b}", x.b}}) {
          for (size_t p = s.find(key); p != std::string::npos; p = s.find(key))
            s.replace(p, std::string(key).size(), Str(id));
        }
        return s;
      };
      std::string query = fill(c.query);
      if (other_case) {
        const size_t end = query.find('&');
        for (size_t k = 7; k < (end == std::string::npos ? query.size() : end); ++k)
          query[k] = static_cast<char>(std::toupper(query[k]));
      }
      h.Query(query).AdminLogin("admin", {"92"});
      if (!c.form.empty()) h.Form(fill(c.form));
      const int rows_before = Rows(h, "help_sort") + Rows(h, "help_type");
      h.Run(kPage);
      if (other_case) {
        EXPECT_TRUE(h.Body().starts_with(kNotice + "\r\n")) << h.Body();
        EXPECT_EQ(h.Location(), "");
        EXPECT_EQ(Rows(h, "help_sort") + Rows(h, "help_type"), rows_before);
      } else {
        EXPECT_EQ(h.Location(), fill(c.location));
        if (!c.shows.empty()) {
          EXPECT_TRUE(Has(h.Body(), c.shows)) << h.Body();
        }
      }
      EXPECT_TRUE(h.ErrorLog().empty()) << h.ErrorLogTexts().front();
    }
  }
  // No action at all: the notice box, a line break, the footer.
  PageHarness h(GetParam());
  h.AdminLogin("admin", {"92"});
  EXPECT_EQ(Run6(h), kNotice + "\r\n");
  EXPECT_TRUE(h.ErrorLog().empty());
}

// A GET that carries a storing, renaming or deleting action shows the page as without one.
TEST_P(HelpClassOkTest, GetChangesNothing) {
  for (const std::string query :
       {"action=add_help_sort_ok&class_name=x", "action=savedit_1&id={a}&help_sort_name=x",
        "action=del_help_sort&id={a}", "action=add_help_type_ok&help_sort_id={a}&help_type_name=x",
        "action=savedit_2&id={a1}&help_type_name=x", "action=del_help_type&id={a1}"}) {
    SCOPED_TRACE(query);
    PageHarness h(GetParam());
    const Fixture x = AddRows(h);
    std::string q = query;
    for (auto [key, id] : {std::pair{"{a1}", x.a1}, {"{a}", x.a}}) {
      if (size_t p = q.find(key); p != std::string::npos) q.replace(p, std::string(key).size(), Str(id));
    }
    h.Query(q).AdminLogin("admin", {"92"});
    EXPECT_EQ(Run6(h), kNotice + "\r\n");
    EXPECT_EQ(Rows(h, "help_sort"), 2);
    EXPECT_EQ(Rows(h, "help_type"), 3);
    EXPECT_EQ(h.Scalar("select [sort] from help_sort where sortid=?", {Int(x.a)}).Text(), "新手入门");
    EXPECT_EQ(h.Scalar("select typename from help_type where typeid=?", {Int(x.a1)}).Text(), "注册");
  }
}

// An id that is missing, empty or no whole number is sent to the malformed-parameter page
// before anything is read, written or deleted.
TEST_P(HelpClassOkTest, BadIdsTouchNothing) {
  const std::string actions[] = {"edit_help_sort",   "savedit_1",      "del_help_sort", "add_help_type",
                                 "add_help_type_ok", "edit_help_type", "savedit_2",     "del_help_type"};
  for (const std::string& action : actions) {
    const std::string key = action == "add_help_type"      ? "sortid"
                            : action == "add_help_type_ok" ? "help_sort_id"
                                                           : "id";
    for (const std::string bad : {"", "abc", "1.5", " 1", "none"}) {
      SCOPED_TRACE(action + " " + key + "=" + bad);
      PageHarness h(GetParam());
      AddRows(h);
      std::string form = "help_sort_name=x&help_type_name=y";
      if (bad != "none") form += "&" + key + "=" + bad;
      h.Query("action=" + action).Form(form).AdminLogin("admin", {"92"});
      h.Run(kPage);
      EXPECT_EQ(h.Location(), "/login/chklogin.asp?login=4");
      EXPECT_EQ(Rows(h, "help_sort"), 2);
      EXPECT_EQ(Rows(h, "help_type"), 3);
      EXPECT_EQ(vb::CLng(h.Scalar("select count(*) from help_type where typename='y'")), 0);
      EXPECT_TRUE(h.ErrorLog().empty());
    }
  }
}

TEST_P(HelpClassOkTest, CategoryNamesFoundAgainAreRefused) {
  struct Case {
    std::string stored, posted;
    bool refused;
  } cases[] = {
      {"常见问题", "常见问题", true}, {"Tom & Jerry", "Tom & Jerry", true},
      {"a'b;c", "a'b;c", true},       {"常见问题", " 常见问题", false},  // stored as posted, blanks and all
      {"Help", "help", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.posted);
    PageHarness h(GetParam());
    NoHelpRows(h);
    AddCategory(h, c.stored);
    h.Query("action=add_help_sort_ok").Form("class_name=" + web::UrlEncode(c.posted)).AdminLogin("admin", {"92"});
    h.Run(kPage);
    if (c.refused) {
      // (A name holding an apostrophe or ";" gets the request guard's line first.)
      EXPECT_TRUE(h.Body().ends_with(kNotice + kCategoryDuplicate)) << h.Body();
      EXPECT_TRUE(h.Ended());
      EXPECT_EQ(Rows(h, "help_sort"), 1);
    } else {
      EXPECT_EQ(h.Location(), "sort.asp");
      EXPECT_EQ(vb::CLng(h.Scalar("select count(*) from help_sort where [sort]=?", {Variant(c.posted)})), 1);
    }
    EXPECT_TRUE(h.ErrorLog().empty());
  }
}

// A sub-category name is stored cleaned by an add and trimmed by a rename: posting it again in
// either form under the same category is refused; under another category it is accepted.
TEST_P(HelpClassOkTest, SubcategoryNamesFoundAgainAreRefused) {
  struct Case {
    std::string what, first, second;
    bool same_category;
    bool refused;
  } cases[] = {
      {"capital letters", "FAQ List", "FAQ List", true, true},
      {"an ampersand", "A & B", "A & B", true, true},
      {"an apostrophe", "it's", "it's", true, true},
      {"blanks around", "帮助", "  帮助 ", true, true},
      {"under another category", "FAQ & more", "FAQ & more", false, false},
      {"another name", "注册", "登录", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PageHarness h(GetParam());
    NoHelpRows(h);
    const int a = AddCategory(h, "甲");
    h.Query("action=add_help_type_ok")
        .Form("help_sort_id=" + Str(a) + "&help_type_name=" + web::UrlEncode(c.first));
    h.AdminLogin("admin", {"92"});
    h.Run(kPage);
    ASSERT_EQ(h.Location(), "type.asp?sortid=" + Str(a));
    // The second post, on a database that holds what the first one stored.
    PageHarness h2(GetParam());
    NoHelpRows(h2);
    const int a2 = AddCategory(h2, "甲"), b2 = AddCategory(h2, "乙");
    AddSubcategory(h2, h.Scalar("select typename from help_type").Text(), a2);
    const int parent = c.same_category ? a2 : b2;
    h2.Query("action=add_help_type_ok")
        .Form("help_sort_id=" + Str(parent) + "&help_type_name=" + web::UrlEncode(c.second));
    h2.AdminLogin("admin", {"92"});
    h2.Run(kPage);
    if (c.refused) {
      EXPECT_TRUE(h2.Body().ends_with(kNotice + kSubcategoryDuplicate)) << h2.Body();
      EXPECT_EQ(Rows(h2, "help_type"), 1);
    } else {
      EXPECT_EQ(h2.Location(), "type.asp?sortid=" + Str(parent));
      EXPECT_EQ(Rows(h2, "help_type"), 2);
    }
    EXPECT_TRUE(h2.ErrorLog().empty());
  }
}

// A name renamed (stored trimmed, as typed) and then added again under its category is refused.
TEST_P(HelpClassOkTest, RenamedSubcategoryNameIsFoundByTheAdd) {
  PageHarness h(GetParam());
  const Fixture x = AddRows(h);
  h.Exec("update help_type set typename='A & B' where typeid=?", {Int(x.a1)});
  h.Query("action=add_help_type_ok")
      .Form("help_sort_id=" + Str(x.a) + "&help_type_name=A+%26+B")
      .AdminLogin("admin", {"92"});
  h.Run(kPage);
  EXPECT_EQ(h.Body(), kNotice + kSubcategoryDuplicate);
  EXPECT_EQ(Rows(h, "help_type"), 3);
}

// The add stores the category name as posted, the sub-category name cleaned; renames trim.
TEST_P(HelpClassOkTest, StoredForms) {
  PageHarness h(GetParam());
  const Fixture x = AddRows(h);
  h.Query("action=add_help_sort_ok").Form("class_name=+%3Cb%3E+%26+co+").AdminLogin("admin", {"92"});
  h.Run(kPage);
  EXPECT_EQ(vb::CLng(h.Scalar("select count(*) from help_sort where [sort]=' <b> & co '")), 1);

  PageHarness h2(GetParam());
  const Fixture y = AddRows(h2);
  h2.Query("action=add_help_type_ok")
      .Form("help_sort_id=99&help_type_name=+a%26b%3C+")
      .AdminLogin("admin", {"92"});
  h2.Run(kPage);
  EXPECT_EQ(h2.Location(), "type.asp?sortid=99");  // a parent that names no category is stored all the same
  EXPECT_EQ(h2.Scalar("select typename from help_type where sortid=99").Text(), "a&amp;b&lt;");

  PageHarness h3(GetParam());
  const Fixture z = AddRows(h3);
  h3.Query("action=savedit_2&sortid=a%26b")
      .Form("id=" + Str(z.a1) + "&help_type_name=+a%26b%3C+")
      .AdminLogin("admin", {"92"});
  h3.Run(kPage);
  EXPECT_EQ(h3.Location(), "type.asp?sortid=a%26b");
  EXPECT_EQ(h3.Scalar("select typename from help_type where typeid=?", {Int(z.a1)}).Text(), "a&b<");

  PageHarness h4(GetParam());
  const Fixture w = AddRows(h4);
  h4.Query("action=savedit_1")
      .Form("id=" + Str(w.b) + "&help_sort_name=+%E6%96%B0%E5%90%8D+")
      .AdminLogin("admin", {"92"});
  h4.Run(kPage);
  EXPECT_EQ(h4.Location(), "sort.asp");
  EXPECT_EQ(h4.Scalar("select [sort] from help_sort where sortid=?", {Int(w.b)}).Text(), "新名");
  (void)x;
  (void)y;
}

// A rename of a row that is gone stores nothing and says so, without a redirect; the page ends
// as after a failed action.
TEST_P(HelpClassOkTest, RenamesOfMissingRows) {
  struct Case {
    std::string query, form, text;
  } cases[] = {
      {"action=savedit_1", "id=999&help_sort_name=x", "<br>错误，数据库操作错误，没有找到此条信息。"},
      {"action=savedit_2&sortid=1", "id=999&help_type_name=x", "<br>错误，数据库操作错误，没有找到此条信息"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    PageHarness h(GetParam());
    AddRows(h);
    h.Query(c.query).Form(c.form).AdminLogin("admin", {"92"});
    const frame::testing::RunOutcome run = h.Run(kPage);
    EXPECT_FALSE(run.redirected);
    EXPECT_EQ(run.blocks_run, (std::vector<int>{1, 2, 3, 4, 6, 8}));
    EXPECT_TRUE(h.Body().starts_with(kNotice + c.text + "\r\n")) << h.Body();
    EXPECT_EQ(h.FieldValue("body").Text(), c.text);
    EXPECT_EQ(vb::CLng(h.Scalar("select count(*) from help_sort where [sort]='x'")), 0);
    EXPECT_EQ(vb::CLng(h.Scalar("select count(*) from help_type where typename='x'")), 0);
    EXPECT_TRUE(h.ErrorLog().empty());
  }
}

// The category goes with its sub-categories; its articles and the other category's rows stay.
TEST_P(HelpClassOkTest, CategoryDeleteTakesItsSubcategories) {
  PageHarness h(GetParam());
  const Fixture x = AddRows(h);
  h.Query("action=del_help_sort").Form("id=" + Str(x.a)).AdminLogin("admin", {"92"});
  h.Run(kPage);
  EXPECT_EQ(h.Location(), "sort.asp");
  EXPECT_EQ(h.Body(), "");  // the redirect drops what was written; no footer follows
  EXPECT_EQ(Rows(h, "help_sort"), 1);
  EXPECT_EQ(vb::CLng(h.Scalar("select count(*) from help_type where sortid=?", {Int(x.a)})), 0);
  EXPECT_EQ(vb::CLng(h.Scalar("select count(*) from help_type where sortid=?", {Int(x.b)})), 1);
  EXPECT_EQ(vb::CLng(h.Scalar("select sortid from help where id=?", {Int(x.article)})), x.a);
  EXPECT_EQ(vb::CLng(h.Scalar("select typeid from help where id=?", {Int(x.article)})), x.a1);
}

// When the sub-categories cannot be deleted, the category stays too: one log line, no redirect,
// and the alert that nothing was stored ends the page.
TEST_P(HelpClassOkTest, FailedCategoryDeleteLeavesBothTables) {
  PageHarness h(GetParam());
  const Fixture x = AddRows(h);
  member_test::RefuseDeletes(h, "help_type", "sortid", x.a);
  h.Query("action=del_help_sort").Form("id=" + Str(x.a)).AdminLogin("admin", {"92"});
  const frame::testing::RunOutcome run = h.Run(kPage);
  EXPECT_FALSE(run.redirected);
  EXPECT_TRUE(run.ended);
  EXPECT_EQ(
      h.Body(),
      kNotice +
          "<script language='javascript'>alert('保存失败：信息未能保存，请稍后再试。');history.back();</script>");
  EXPECT_EQ(Rows(h, "help_sort"), 2);
  EXPECT_EQ(Rows(h, "help_type"), 3);
  ASSERT_EQ(h.ErrorLogTexts().size(), 1u);
  EXPECT_TRUE(h.ErrorLogTexts()[0].starts_with("\\admin\\help\\Admin_Class_Ok.asp, del_help_sort: "))
      << h.ErrorLogTexts()[0];
}

// The add form of a category, whole.
TEST_P(HelpClassOkTest, AddCategoryForm) {
  PageHarness h(GetParam());
  h.Query("action=add_help_sort").AdminLogin("admin", {"92"});
  EXPECT_EQ(
      Run6(h),
      kNotice +
          "\r\n"
          "<TABLE width=100% border=\"0\" align=\"center\" cellPadding=3 cellSpacing=1 class=\"tableBorder\">\r\n"
          "    <FORM name=FORM1 onsubmit=\"return FORM1_onsubmit()\" action=admin_class_ok.asp?action=add_help_sort_ok method=post>\r\n"
          "<TR> \r\n"
          "      <Th colSpan=2 height=\"25\" class=\"tableHeaderText\">添加帮助一级类别</Th> \r\n"
          "    </TR>\r\n"
          "<TR>\r\n"
          "<TD width=40% height=25 class=\"forumRowHighlight\" align=center><b>帮助一级类别名称</b></TD>\r\n"
          "<TD width=60% height=25 class=\"forumRowHighlight\"><INPUT maxLength=16 size=40 name=class_name></TD>\r\n"
          "</TR>\r\n"
          "<TR>\r\n"
          "<TD colSpan=2 height=\"27\" align=center class=\"forumRowHighlight\">\r\n"
          "<INPUT type=submit value='确 定 添 加' name=Submit2>\r\n"
          "</TD>\r\n"
          "</TR>\r\n"
          "</FORM>\r\n"
          "</TABLE>\r\n"
          "<SCRIPT language=javascript>\r\n"
          "function FORM1_onsubmit()\r\n"
          "{\r\n"
          "if(document.FORM1.class_name.value.length<1)\r\n"
          "{\r\n"
          "alert(\"您必须输入大类名称!\");\r\n"
          "document.FORM1.class_name.focus();\r\n"
          "return false;\r\n"
          "}\r\n"
          "}\r\n"
          "</SCRIPT>\r\n"
          "\r\n");
}

// The edit forms show stored names whole in their fields and the parent's name as text; the
// sub-category add form offers the current category first and again among all.
TEST_P(HelpClassOkTest, EditAndAddFormsShowStoredNames) {
  PageHarness h(GetParam());
  NoHelpRows(h);
  const int a = AddCategory(h, " \"Q&A\" <x> ");
  const int t = AddSubcategory(h, "a&amp;b \"c\"", a);
  h.Query("action=edit_help_sort&id=" + Str(a)).AdminLogin("admin", {"92"});
  const std::string sort_form = Run6(h);
  EXPECT_TRUE(Has(sort_form, "<input type=hidden name=id value=\"" + Str(a) + "\">\r\n"));
  EXPECT_TRUE(Has(
      sort_form,
      "<input type=\"text\" name=\"help_sort_name\" size='25' value=\" &quot;Q&amp;A&quot; &lt;x&gt; \">\r\n"));
  EXPECT_TRUE(Has(
      sort_form,
      "if(document.FORM1.help_sort_name.value.length<1)\r\n{\r\nalert(\"您必须输入大类名称!\");\r\ndocument.FORM1.help_sort_name.focus();\r\n"));

  PageHarness h2(GetParam());
  NoHelpRows(h2);
  const int a2 = AddCategory(h2, "Q&A <x>");
  const int b2 = AddCategory(h2, "乙");
  const int t2 = AddSubcategory(h2, "a&amp;b \"c\"", a2);
  h2.Query("action=edit_help_type&id=" + Str(t2) + "&sortid=%22x").AdminLogin("admin", {"92"});
  const std::string type_form = Run6(h2);
  EXPECT_TRUE(Has(type_form, "<input type=hidden name=id value=" + Str(t2) +
                                 ">\r\n<input type=hidden name=sortid value=\"&quot;x\">\r\n"));
  EXPECT_TRUE(Has(type_form, "   <option value=\"0\">Q&amp;A &lt;x&gt; \r\n   </select></td>\r\n"));
  EXPECT_TRUE(
      Has(type_form,
          "<input type=\"text\" name=\"help_type_name\" size='40' value=\"a&amp;amp;b &quot;c&quot;\">\r\n"));
  EXPECT_TRUE(h2.ErrorLog().empty());

  PageHarness h3(GetParam());
  NoHelpRows(h3);
  const int a3 = AddCategory(h3, "甲");
  const int b3 = AddCategory(h3, "<乙>");
  h3.Query("action=add_help_type&sortid=" + Str(b3)).AdminLogin("admin", {"92"});
  const std::string add_form = Run6(h3);
  EXPECT_TRUE(Has(add_form, "<select name=\"help_sort_id\"> \r\n<OPTION value='" + Str(b3) +
                                "' selected>&lt;乙&gt;</OPTION> \r\n"
                                "<option value='" +
                                Str(a3) + "'>甲</option>\r\n<option value='" + Str(b3) +
                                "'>&lt;乙&gt;</option>\r\n"
                                "\r\n</select></TD>\r\n"))
      << add_form;
  EXPECT_TRUE(Has(add_form, "</TABLE> 　\r\n<SCRIPT language=javascript>\r\n"));
  EXPECT_TRUE(h3.ErrorLog().empty());
  (void)t;
  (void)b2;
}

// An edit form of a row that is gone stops where the missing value is read, logged under its action.
TEST_P(HelpClassOkTest, FormsOfMissingRowsStop) {
  PageHarness h(GetParam());
  AddRows(h);
  h.Query("action=edit_help_sort&id=999").AdminLogin("admin", {"92"});
  const std::string text = Run6(h);
  EXPECT_TRUE(text.ends_with("<input type=\"text\" name=\"help_sort_name\" size='25' value=\r\n")) << text;
  ASSERT_EQ(h.ErrorLogTexts().size(), 1u);
  EXPECT_TRUE(h.ErrorLogTexts()[0].starts_with("\\admin\\help\\Admin_Class_Ok.asp, edit_help_sort: "));
}

// The row an action renames or deletes comes from the posted form only: named by a planted
// cookie and the address but not posted, it is refused as malformed and nothing changes.
TEST_P(HelpClassOkTest, ChangesTakeTheRowFromThePostedFormOnly) {
  struct Case {
    std::string action, form;
  } cases[] = {
      {"savedit_1", "help_sort_name=改名"},
      {"savedit_2", "help_type_name=改名"},
      {"del_help_sort", "x=1"},
      {"del_help_type", "x=1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.action);
    PageHarness h(GetParam());
    const Fixture x = AddRows(h);
    const int id = c.action.ends_with("_1") || c.action == "del_help_sort" ? x.a : x.a1;
    h.Query("action=" + c.action + "&id=" + Str(id) + "&sortid=" + Str(x.a))
        .Cookie("id", Str(id))
        .Form(c.form)
        .AdminLogin("admin", {"92"});
    h.Run(kPage);
    EXPECT_EQ(h.Location(), "/login/chklogin.asp?login=4");
    EXPECT_EQ(Rows(h, "help_sort"), 2);
    EXPECT_EQ(Rows(h, "help_type"), 3);
    EXPECT_EQ(vb::CLng(h.Scalar("select count(*) from help_sort where [sort]='改名'")), 0);
    EXPECT_EQ(vb::CLng(h.Scalar("select count(*) from help_type where typename='改名'")), 0);
  }
}

TEST_P(HelpClassOkTest, NeedsCode92) {
  PageHarness h(GetParam());
  const Fixture x = AddRows(h);
  h.Query("action=del_help_sort").Form("id=" + Str(x.a)).AdminLogin("admin", {"91", "192"});
  h.Run(kPage);
  EXPECT_EQ(h.Location(), "../err.asp");
  EXPECT_EQ(Rows(h, "help_sort"), 2);
}

INSTANTIATE_TEST_SUITE_P(Db, HelpClassOkTest, ado::testing::AllEngines(), ado::testing::EngineName);

}  // namespace
}  // namespace qv::pages
