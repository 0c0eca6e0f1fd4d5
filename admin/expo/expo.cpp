// Class45, "\admin\expo\expo.asp": the back-office list of exhibitions in the view that "pass"
// names (0 awaiting review, 1 reviewed, any other number all), searched by title, 20 a page,
// with the links to each exhibition's edit, review and recommendation pages and to its member,
// and the batch delete of the ticked exhibitions (the rows only).
#include <string>

#include "admin/lists/review_list.h"
#include "frame/admin_access.h"
#include "frame/fields.h"
#include "frame/helpers.h"
#include "frame/page_object.h"
#include "frame/paging.h"
#include "frame/prologue.h"
#include "labels/escape.h"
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

const frame::Field pass{"pass"};
const frame::Field rs1{"rs1"};
const frame::Field sql1{"sql1"};

constexpr int32_t kFilteringViews[] = {0, 1};  // any other number lists every exhibition
constexpr lists::NumberFilter kViewFilter[] = {{.key = "pass", .column = "sh", .only = kFilteringViews}};

constexpr lists::ListQuery kQuery{
    .select = "select * from expo",
    .number_filters = kViewFilter,
    .search_column = "title",
    .order = "id desc",
};

// The deletes come first, then the view: a post with ticked rows and no view deletes them.
void Intake(PageObject& page) {
  frame::BatchDelete(page);
  lists::TakeNumber(page, "pass", lists::MissingNumber::Refused);
  lists::TakeSearchWord(page);
}

void WritePass(PageObject& page) { Write(labels::HtmlEscape(page[pass].Text())); }
void WriteHeader();
void WriteRow(PageObject& page, ado::Recordset& expo);
void WritePager(PageObject& page);

void DeleteExhibition(PageObject& page, const Variant& id) {
  lists::DeleteRow(page, "delete from expo where id=?", id);
}

const frame::PageClass kClass45{{
    .class_name = "Class45",
    .page_path = "\\admin\\expo\\expo.asp",
    .fields = frame::Fields(frame::kPrologueFields, frame::kCounterFields, "idlist", "idarr", "i", "log_id",
                            "pass", "keywords", "sql", "rs", "msg_per_page", "totalrec", "n", "currentPage",
                            "rowcount", "sql1", "rs1", "re", "result"),
    .blocks = {{1, frame::GuardedPagePrologue},
               {2, frame::EmptyBlock},
               {3, frame::PagePrologue},
               {5, frame::AdminAccessCheckFor("Class45")},  // code 81
               {6, Intake},
               {7, lists::ListQueryBlock(kQuery)},
               {8, frame::EmptyBlock},
               {9, frame::PagingSetup},
               {10, lists::WriteField(lf::keywords)},  // search box
               {11, lists::SelectedWhen(pass, "0")},   // view selector
               {12, lists::SelectedWhen(pass, "1")},
               {13, WritePass},  // the view the form "even" posts back
               {14, lists::ListTableBlock(WriteRow, WriteHeader)},
               {15, WritePager},
               {17, frame::SiteFooter}},
    .helpers = {lists::DeleteAnnounce(DeleteExhibition), frame::helpers::kReplaceText, frame::helpers::kCheckStr,
                frame::helpers::kChkrequest, frame::helpers::kFormatDate, frame::helpers::kListPages},
}};
QV_PAGE_CLASS(kClass45);

// The view as a number: 0 and 1 have review links, any other number has none.
bool ViewIs(PageObject& page, int n) { return vb::CDbl(page[pass]) == n; }

// A stored number other than 0 (a member id, the recommendation mark); Null is none.
bool NonZeroNumber(const Variant& stored) {
  const Variant v = stored.Value();
  return !v.is_null() && !v.is_empty() && vb::IsNumeric(v) && vb::CDbl(v) != 0;
}

void WriteHeader() {
  Write("<tr height=25>\r\n");
  Write("<td width=\"385\" height=\"20\" class=bodytitle><font color=\"#ff7300\"><b>信息名称</b></font></td>\r\n");
  Write(
      "<td width=\"197\" align=\"center\" class=bodytitle><font color=\"#ff7300\"><b>发布人或公司</b></font></td>\r\n");
  Write(
      "<td width=\"130\" align=\"center\" class=bodytitle><font color=\"#ff7300\"><b>发布时间</b></font></td>\r\n");
  Write("<td width=\"112\" align=\"center\" class=bodytitle><font color=\"#ff7300\"><b>操作</b></font></td>\r\n");
  Write("<td width=\"46\" align=\"center\" class=bodytitle><font color=\"#ff7300\"><b>推荐</b></font></td>\r\n");
  Write("<td width=\"54\" align=\"center\" class=bodytitle>" + lists::DeleteButton("您确定执行操作吗?") +
        "</td>\r\n");
  Write("</tr>\r\n");
}

void WriteRow(PageObject& page, ado::Recordset& expo) {
  const std::string id = expo("id").Text();

  Write("<tr height=\"20\">\r\n");

  // The title a member may have written: escaped for display, then the search word marked.
  page[lf::result] =
      Variant(lists::MarkSearchWord(labels::DisplayEscape(expo("title").Text()), page[lf::keywords].Text()));
  Write("<td width=\"385\" class=forumRow><a href=\"edit.asp?id=" + id + "\">" + page[lf::result].Text() +
        "</a> ");
  const Variant picture = expo("picture").Value();
  if (!picture.is_null() && picture.Text() != lists::kNoPicture) {
    Write("<img src=\"../images/haveimg.gif\" width=\"12\" height=\"12\" border=\"0\" "
          "alt=\"此条信息为图片标题：&lt;br&gt;&lt;img src=/UploadFile/" +
          labels::HtmlEscape(picture.Text()) + " border=1 width=220 height=150&gt;\">");
  }
  Write("</td>\r\n");

  Write("<td width=\"197\" align=\"center\" class=forumRow>");
  const Variant gsid = expo("gsid").Value();
  if (!NonZeroNumber(gsid)) {
    Write("<font color=red>匿名或后台添加</font>");
  } else {
    // A member deleted since leaves the cell empty; the row and the later rows are written.
    page[sql1] = Variant("select * from Qv_User where id=?");
    auto member = lists::OpenMember(page, rs1, gsid);
    if (!member->Eof()) {
      Write("<a href=\"../company/edit.asp?id=" + (*member)("id").Text() + "\">" +
            labels::DisplayEscape((*member)("qymc").Text()) + "</a>");
    }
  }
  Write("</td>\r\n");

  Write("<td width=\"130\" align=\"center\" class=forumRow>" + expo("dateandtime").Text() + "</td>\r\n");

  Write("<td width=\"112\" align=\"center\" class=forumRow>");
  const std::string review_query =
      "?id=" + id + "&pass=" + lists::Encoded(page[pass].Text()) + "&page=" + page[f::currentPage].Text();
  if (ViewIs(page, 0)) {
    Write("<a href=\"shenghe.asp" + review_query + "\"><font color=\"#008000\">未审核</font></a>");
  } else if (ViewIs(page, 1)) {
    Write("<a href=\"shenghe1.asp" + review_query + "\"><font color=\"#008000\">已审核</font></a>");
  }
  Write(" | <a href=\"edit.asp?id=" + id + "\">修改</a></td>\r\n");

  Write("<td width=\"46\" align=\"center\" class=forumRow><a href=\"javascript:win=window.open('set.asp?id=" + id +
        "','contact','width=500,height=180,scrollbars=yes,status=no,toolbar=no,menubar=no,location=no');"
        "win.focus();\">");
  Write(NonZeroNumber(expo("tj")) ? "<font color=red>已推荐</font>" : "未推荐");
  Write("</a></td>\r\n");

  Write("<td width=\"54\" align=\"center\" class=forumRow>" + lists::TickBox(id) + "</td>\r\n");
  Write("</tr>\r\n");
}

void WritePager(PageObject& page) {
  lists::WritePager(
      page, lists::ListLink("expo.asp", {{"pass", page[pass].Text()}, {"keywords", lists::SearchWordForLinks()}}));
}

}  // namespace
}  // namespace qv::pages
