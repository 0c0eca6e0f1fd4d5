// Class229, "\admin\User\index.asp": the list of all member companies in seven views by their
// approval, application and paid-service marks, searched by login or company name, 30 a page,
// with the links that change a member's state, and the batch delete of the ticked members with
// everything they own.
#include <string>

#include "admin/lists/member_cascade.h"
#include "admin/lists/review_list.h"
#include "frame/admin_access.h"
#include "frame/fields.h"
#include "frame/helpers.h"
#include "frame/page_object.h"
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

// Much of the page is declared rather than coded: kViews gives the SQL condition of each view,
// kQuery the table, search columns and order, and the block table of kClass229 sets the shared
// list blocks around the header, row and pager writers below. The chosen view is held in the page
// field action, which decides the selected option, a row's action link and the pager links, so all
// of them must agree on the keys "0" to "6".
const frame::Field datesql{"datesql"};

// View "6": a paid service that ends later than now. On SQL Server now is the server's clock;
// on Access it is the start of today, written as a date literal.
std::string ServiceRunning(PageObject& page) {
  // Any value but "SQL" is taken as Access. The two differ within a day: a service ending today at
  // 10:00 drops out at 10:00 on SQL Server, but on Access it stays until midnight, because its end
  // is later than the start of today.
  page[datesql] = Variant(page[f::ProgramLb].Text() == "SQL" ? std::string("enddate>getdate()")
                                                             : "EndDate>#" + vb::CStr(Variant(vb::Date())) + "#");
  return page[datesql].Text();
}

// The views do not split the members cleanly. View "0" ignores hybz, so it also shows an applicant
// without a profile. A member with uflag, hybz and flag all 1 whose service has ended fits none of
// the conditions and appears in view "5" alone.
constexpr lists::ListView kViews[] = {
    {"0", "11", "uflag=0 and qyjj is NULL"},                       // no company profile yet
    {"1", "12", "uflag=0 and hybz=0 and qyjj is not NULL"},        // awaiting approval
    {"2", "13", "uflag=1 and hybz=0"},                             // approved
    {"3", "14", "uflag=0 and hybz=1 and qyjj is not NULL"},        // applied for the paid service
    {"4", "15", "uflag=1 and hybz=1 and flag=0"},                  // approved, service not granted
    {"5", "16", ""},                                               // every member
    {"6", "17", "uflag=1 and hybz=1 and flag=1", ServiceRunning},  // paid service running
};

// The brackets are needed because user is a reserved word in SQL. The order puts the highest id
// first.
constexpr lists::ListQuery kQuery{
    .select = "select * from Qv_User",
    .views = kViews,
    .search_column = "[user]",
    .second_search_column = "qymc",
    .order = "id desc",
    .page_size = 30,
};

// The writers are declared ahead because the class table below takes their addresses before their
// bodies appear.
void WriteHeader();
void WriteRow(PageObject& page, ado::Recordset& member);
void WritePager(PageObject& page);

void DeleteMember(PageObject& page, const Variant& id) { lists::MemberDeleteCascade(page, id); }

// Blocks 11 to 17 match the keys of kViews one to one, so a view added there also needs its option
// here and, if its rows should offer an action, a branch in ActionLink.
const frame::PageClass kClass229{{
    .class_name = "Class229",
    .page_path = "\\admin\\User\\index.asp",
    .fields = frame::Fields(frame::kPrologueFields, frame::kCounterFields, "action", "keywords", "sql", "datesql",
                            "rs", "msg_per_page", "totalrec", "n", "currentPage", "rowcount", "re", "result",
                            "idlist", "idarr", "log_id", "i"),
    .blocks = {{1, frame::GuardedPagePrologue},
               {2, frame::EmptyBlock},
               {3, frame::PagePrologue},
               {5, frame::AdminAccessCheckFor("Class229")},  // login only
               {6, lists::ReviewListIntakeBlock(kViews)},
               {7, lists::ListQueryBlock(kQuery)},
               {8, frame::EmptyBlock},
               {9, frame::PagingSetup},
               {10, lists::WriteField(lf::keywords)},       // search box
               {11, lists::SelectedWhen(lf::action, "0")},  // view selector
               {12, lists::SelectedWhen(lf::action, "1")},
               {13, lists::SelectedWhen(lf::action, "2")},
               {14, lists::SelectedWhen(lf::action, "3")},
               {15, lists::SelectedWhen(lf::action, "4")},
               {16, lists::SelectedWhen(lf::action, "5")},
               {17, lists::SelectedWhen(lf::action, "6")},
               {18, lists::WriteField(lf::action)},  // the delete form's view
               {19, lists::ListTableBlock(WriteRow, WriteHeader)},
               {20, WritePager},
               {22, frame::SiteFooter}},
    .helpers = {lists::DeleteAnnounce(DeleteMember), lists::kFsoDeleteFile, frame::helpers::kReplaceText,
                frame::helpers::kCheckStr, frame::helpers::kChkrequest, frame::helpers::kFormatDate,
                frame::helpers::kListPages},
}};
QV_PAGE_CLASS(kClass229);
// The constant exists so that the registration runs during static initialisation. It must stay
// below kClass229, since objects in one source file are initialised in the order they are defined.
const bool kViewsRegistered = lists::RegisterListViews(kClass229, kViews);

// The seven cells and their widths correspond to those of WriteRow, so a column has to be added or
// moved in both.
void WriteHeader() {
  Write("<TR height=25> \r\n");
  Write("<TD width=\"87\" height=\"20\" class=bodytitle><font color=\"#ff7300\"><b>登陆名</b></font></TD>\r\n");
  Write("<TD width=\"132\" class=bodytitle><font color=\"#ff7300\"><b>联系人</b>(性别)</font></TD>\r\n");
  Write("<TD width=\"265\" class=bodytitle><font color=\"#ff7300\"><b>公司名称</b></font></TD>\r\n");
  Write("<TD width=\"100\" class=bodytitle><font color=\"#ff7300\"><b>注册时间</b></font></TD>\r\n");
  Write("<TD width=\"165\" class=bodytitle><font color=\"#ff7300\"><b>Zuv服务起始日期</b></font></TD>\r\n");
  Write("<TD width=\"91\" class=bodytitle align=\"center\"><font color=\"#ff7300\"><b>操作</b></font></TD>\r\n");
  // Cancelling the question returns false, which stops the button from submitting the ticked rows.
  Write(
      "<TD width=\"61\" class=bodytitle align=\"center\"><input type='submit' value='删除' "
      "onclick=\"{if(confirm('您确定执行操作吗?')){this.document.even.submit();return true;}return false;}\"></TD>\r\n");
  Write("</TR>\r\n");
}

// The link of the action cell by view: the page that changes the member's state.
std::string ActionLink(PageObject& page, const std::string& id) {
  const std::string view = page[lf::action].Text();
  // The view and page number go along with the id so that the called page knows which list it was
  // opened from: member 7 on page 3 of view "1" gives "?id=7&action=1&page=3".
  const std::string back =
      "?id=" + id + "&action=" + lists::Encoded(view) + "&page=" + page[f::currentPage].Text();
  if (view == "1") return "<a href=\"shenghe.asp" + back + "\"><font color=\"#008000\">未审核</font></a>";
  if (view == "2") return "<a href=\"shenghe1.asp" + back + "\"><font color=\"#008000\">已审核</font></a>";
  if (view == "3") return "<a href=\"Attribute0.asp" + back + "\"><font color=\"#0000FF\">允许申请Zuv</font></a>";
  if (view == "4" || view == "5" || view == "6") {
    // These views open a small window and pass just the id, as the list stays open behind it. The
    // window has a fixed name, so a second click reuses it, and focus() brings it to the front.
    return "<a href=\"javascript:win=window.open('Attribute.asp?id=" + id +
           "','contact','width=500,height=200,scrollbars=yes,status=no,toolbar=no,menubar=no,location=no');win.focus();\">"
           "<font color=\"#0000FF\">设置</font></a>";
  }
  // View "0" ends here with an empty cell: a member without a company profile gets no action link.
  return "";
}

void WriteRow(PageObject& page, ado::Recordset& member) {
  const std::string id = member("id").Text();
  const std::string word = page[lf::keywords].Text();
  Write("<TR height=\"20\">\r\n");

  // The result field is a scratch value used for the login and again for the company name, so each
  // must be written before the next one is set. The search word is marked after ShownText has
  // prepared the text, so the marking itself does not pass through it.
  page[lf::result] = Variant(lists::MarkSearchWord(lists::ShownText(member, "user"), word));
  Write("<TD width=\"87\" class=forumRow><a title=\"查看或修改用户资料\" href=\"edit.asp?id=" + id + "\">" +
        page[lf::result].Text() + "</a></TD>\r\n");

  Write("<TD width=\"132\" class=forumRow><a title=\"email\" href=\"mailto:" + lists::ShownText(member, "email") +
        "\">" + lists::ShownText(member, "name") + "(" + lists::ShownText(member, "ch") + ")</a></TD>\r\n");

  page[lf::result] = Variant(lists::MarkSearchWord(lists::ShownText(member, "qymc"), word));
  Write("<TD width=\"265\" class=forumRow><a title=\"查看或修改企业资料\" href=\"../company/edit.asp?id=" + id +
        "\">" + page[lf::result].Text() + "</a></TD>\r\n");

  Write("<TD width=\"100\" class=forumRow>" + member("idate").Text() + "</TD>\r\n");

  // The dates depend on flag alone and not on the end date, so a service that has run out still
  // shows its period here.
  if (lists::IsNumber(member("flag"), 1)) {
    Write("<TD width=\"165\" class=forumRow>开始时间：" + member("begindate").Text() +
          "<br><font color=\"#ff7300\">结束时间：" + member("enddate").Text() + "</font></TD>\r\n");
  } else {
    Write(
        "<TD width=\"165\" class=forumRow align=\"center\"><font color=\"#ff7300\">暂未获得服务</font></TD>\r\n");
  }

  Write("<TD width=\"91\" class=forumRow align=\"center\">" + ActionLink(page, id) + "</TD>\r\n");
  Write("<TD width=\"61\" class=forumRow align=\"center\">" + lists::TickBox(id) + "</TD>\r\n");
  Write("</TR>\r\n");
}

void WritePager(PageObject& page) {
  // The links repeat the view and the search word, as another page of the list would otherwise
  // lose the filter.
  lists::WritePager(page, lists::ListLink("index.asp", {{"action", page[lf::action].Text()},
                                                        {"keywords", lists::SearchWordForLinks()}}));
}

}  // namespace
}  // namespace qv::pages
