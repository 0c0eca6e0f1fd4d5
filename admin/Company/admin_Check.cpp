// Class27, "\admin\Company\admin_Check.asp": the list of the paid member companies, all or the
// recommended ones, searched by company name, 20 a page, and the batch delete of the ticked
// companies with everything they own.
#include <string>

#include "admin/lists/member_cascade.h"
#include "admin/lists/review_list.h"
#include "frame/admin_access.h"
#include "frame/fields.h"
#include "frame/helpers.h"
#include "frame/page_object.h"
#include "frame/page_values.h"
#include "frame/paging.h"
#include "frame/prologue.h"
#include "platform/ado/ado.h"
#include "platform/vb/functions.h"
#include "platform/web/web.h"

namespace qv::pages {
namespace {

using frame::PageObject;
using lists::Write;
using vb::Variant;
namespace f = frame::f;
namespace lf = lists::lf;

// Both views list the paid members (flag 1).
constexpr lists::ListView kViews[] = {
    {"1", "21", ""},                                                            // all
    {"2", "22", "(tjbz like '%01%' or tjbz like '%02%' or tjbz like '%03%')"},  // recommended
};

// The flag condition stands here and not in kViews, so view 1, whose own condition is empty, is
// still limited to members with flag 1; view 2 adds its tjbz test to it. The highest id comes
// first.
constexpr lists::ListQuery kQuery{
    .select = "select * from Qv_User",
    .condition = "flag=1",
    .views = kViews,
    .search_column = "qymc",
    .order = "id desc",
};

// Declared ahead because the block table of kClass27 names these functions before their bodies
// appear.
void AdminAndViewCheck(PageObject& page);
void WriteHeader();
void WriteRow(PageObject& page, ado::Recordset& member);
void WritePager(PageObject& page);

// Gives the cascade the page-and-id form that DeleteAnnounce takes, with the failure message fixed
// here. Block 7 passes an empty failed_text to match.
void DeleteMember(PageObject& page, const Variant& id) {
  lists::MemberDeleteCascade(page, id, lists::kDeleteFailedMessage);
}

// The order of the blocks matters. Block 6 checks the login and the view before block 7 handles
// the request and block 8 runs the query, and it fills the action field that blocks 11, 13, 14 and
// 16 read. The header and rows are written by block 15 through the two functions handed to it.
const frame::PageClass kClass27{{
    .class_name = "Class27",
    .page_path = "\\admin\\Company\\admin_Check.asp",
    .fields = frame::Fields(frame::kPrologueFields, frame::kCounterFields, "action", "keywords", "sql", "rs",
                            "msg_per_page", "totalrec", "n", "currentPage", "rowcount", "idlist", "idarr",
                            "log_id", "i"),
    .blocks = {{1, frame::GuardedPagePrologue},
               {2, frame::EmptyBlock},
               {3, frame::PagePrologue},
               {4, frame::EmptyBlock},
               {5, frame::EmptyBlock},
               {6, AdminAndViewCheck},
               {7, lists::ReviewListIntakeBlock(kViews, {.failed_text = {}})},  // its own failure message
               {8, lists::ListQueryBlock(kQuery)},
               {9, frame::EmptyBlock},
               {10, frame::PagingSetup},
               {11, lists::WriteField(lf::action)},         // the delete form's view
               {12, lists::WriteField(lf::keywords)},       // search box
               {13, lists::SelectedWhen(lf::action, "1")},  // view selector
               {14, lists::SelectedWhen(lf::action, "2")},
               {15, lists::ListTableBlock(WriteRow, WriteHeader)},
               {16, WritePager},
               {17, frame::EmptyBlock},
               {18, frame::SiteFooter}},
    .helpers = {lists::DeleteAnnounce(DeleteMember), frame::helpers::kReplaceText, frame::helpers::kCheckStr,
                frame::helpers::kChkrequest, frame::helpers::kFormatDate, frame::helpers::kListPages},
}};
QV_PAGE_CLASS(kClass27);
// Defined for the call that initialises it. It has to stay below kClass27, since namespace-scope
// objects in one source file are initialised in the order they are written.
const bool kViewsRegistered = lists::RegisterListViews(kClass27, kViews);

// The page's own check, ahead of the intake: a logged-in administrator, a numeric view, then
// the view's code. A missing view is refused as malformed here, so the intake's alert for it
// never shows on this page.
void AdminAndViewCheck(PageObject& page) {
  // The login comes before any request value is read.
  frame::RequireAdminLogin(page);
  const Variant action = frame::Request()("action");
  frame::RequireNumeric(page, action);
  // Stored only once it has passed the numeric check, because later blocks take the view from this
  // field and not from the request.
  page[lf::action] = action;
  // The code asked for is the second value of the view's entry in kViews: 21 for view 1, 22 for
  // view 2.
  lists::RequireListView(page, kViews);
}

// The six cells have the same order and widths as those in WriteRow (248, 177, 191, 184, 70, 54),
// so a column is added or resized in both.
void WriteHeader() {
  Write("<TR height=25> \r\n");
  Write("<TD width=\"248\" height=\"20\" class=bodytitle><font color=\"#ff7300\"><b>公司名称</b></font></TD>\r\n");
  Write(
      "      <TD width=\"177\" class=bodytitle><font color=\"#ff7300\"><b>联系人</b>(性别,电话)</font></TD>\r\n");
  Write("      <TD width=\"191\" class=bodytitle><font color=\"#ff7300\"><b>Zuv服务起始日期</b></font></TD>\r\n");
  Write(
      "      <TD width=\"184\" class=bodytitle align=center><font color=\"#ff7300\"><b>推荐情况</b></font></TD>\r\n");
  Write(
      "      <TD width=\"70\" class=bodytitle align=\"center\"><font color=\"#ff7300\"><b>操作</b></font></TD>\r\n");
  Write("<TD width=\"54\" align=\"center\" class=bodytitle>" + lists::DeleteButton() + "</TD>\r\n");
  Write("</TR>\r\n");
}

void WriteRow(PageObject& page, ado::Recordset& member) {
  // Used in the three links of the row and as the value of its tick box, which names the member to
  // the batch delete.
  const std::string id = member("id").Text();
  Write("\r\n<TR height=\"20\"> \r\n");

  // The name goes through ShownText first and is marked afterwards; the other way round, the
  // marking's own tags would be treated as part of the name.
  Write("<TD width=\"248\" class=forumRow><a title=\"查看或修改企业资料\" href=\"../company/edit.asp?id=" + id +
        "\">\r\n  " + lists::MarkSearchWord(lists::ShownText(member, "qymc"), page[lf::keywords].Text()) +
        "</a></td>\r\n");

  Write("<TD width=\"177\" class=forumRow><a title=\"email\" href=\"mailto:" + lists::ShownText(member, "email") +
        "\">" + lists::ShownText(member, "name") + "(" + lists::ShownText(member, "ch") +
        ")</a> | <a title=\"查看或修改会员基本资料\" href=\"../user/edit.asp?id=" + id +
        "\"><font color=\"#FF0000\">修改</font></a><br>\r\n" + lists::ShownText(member, "phone") +
        "\r\n</td>\r\n");

  Write("<TD width=\"191\" class=forumRow>注册会员时间：" + member("idate").Text() + "<br>");
  if (lists::IsNumber(member("flag"), 1)) {
    Write("开始服务时间：" + member("begindate").Text() + "<br><font color=\"#ff7300\">结束服务时间：" +
          member("enddate").Text() + "</font>");
  } else {
    Write("<div align=\"center\"><font color=\"#ff7300\">暂未获得服务</font></div>");
  }
  Write("</td>\r\n");

  Write("<TD width=\"184\" class=forumRow align=center>\r\n");
  // A tjbz that is not empty counts as set here, a wider test than view 2 makes: a member with
  // only "05" shows as set in view 1 but is not listed in view 2.
  Write(member("tjbz").Text().empty() ? "未设置推荐" : "<font color=red>已设置推荐</font><br>");
  Write("</td>\r\n");

  // The window has the fixed name "contact", so opening the settings of a second member reuses the
  // window already open, and focus() brings it to the front.
  Write(
      "<TD width=\"70\" class=forumRow align=\"center\">\r\n<a href=\"javascript:win=window.open('set.asp?id=" +
      id +
      "','contact','width=500,height=180,scrollbars=yes,status=no,toolbar=no,menubar=no,location=no');win.focus();\"> \r\n"
      "<font color=\"#0000FF\">设置</font></a>\r\n</td>\r\n");

  // This list writes its tick box in its own markup; the name is still the batch delete's.
  Write("<TD width=\"54\" align=\"center\" class=forumRow><input type=checkbox name=" +
        std::string(frame::kTickBoxName) + " value=\"" + id + "\"></td>\r\n");
  Write("</TR>\r\n");
}

// The links carry the view and the search word to the other pages of the list. Without the action
// value, AdminAndViewCheck would refuse the next page; with view 2 chosen, each link has to say
// action 2 again.
void WritePager(PageObject& page) {
  lists::WritePager(page, lists::ListLink("Admin_Check.asp", {{"action", page[lf::action].Text()},
                                                              {"keywords", lists::SearchWordForLinks()}}));
}

}  // namespace
}  // namespace qv::pages
