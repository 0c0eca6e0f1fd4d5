// Class37, "\admin\Company\work.asp": the list of the members' job posts, newest first,
// searched by title (marked in its own letter case), 20 a page, and the batch delete of the
// ticked posts.
#include <string>

#include "admin/lists/review_list.h"
#include "frame/admin_access.h"
#include "frame/fields.h"
#include "frame/helpers.h"
#include "frame/page_object.h"
#include "frame/paging.h"
#include "frame/prologue.h"
#include "platform/ado/ado.h"
#include "platform/web/web.h"

namespace qv::pages {
namespace {

using frame::PageObject;
using lists::Write;
using vb::Variant;
namespace f = frame::f;
namespace lf = lists::lf;

constexpr lists::ListQuery kQuery{
    .select = "select * from work",
    .search_column = "showname",
    .order = "Info_ID desc",
};

// The batch delete's fields are named after the post's key; a failed delete writes the page's
// own message (DeletePost).
const frame::BatchDeleteFields kDeleteFields{"Info_IDlist", "Info_IDarr", "log_Info_ID", {}};

const frame::Field rs5{"rs5"};
const frame::Field typeid_{"typeid"};  // (typeid is a C++ keyword)

void Intake(PageObject& page);
void WriteHeader();
void WriteRow(PageObject& page, ado::Recordset& post);
void WritePager(PageObject& page);

void DeletePost(PageObject& page, const Variant& Info_ID) {
  lists::DeleteRow(page, "delete from work where Info_ID=?", Info_ID, lists::kDeleteFailedMessage);
}

const frame::PageClass kClass37{{
    .class_name = "Class37",
    .page_path = "\\admin\\Company\\work.asp",
    .fields = frame::Fields(frame::kPrologueFields, frame::kCounterFields, "Info_IDlist", "Info_IDarr", "i",
                            "log_Info_ID", "keywords", "sql", "rs", "msg_per_page", "totalrec", "n", "currentPage",
                            "rowcount", "rs5", "typeid"),
    .blocks = {{1, frame::AdminAccessCheckFor("Class37")},  // guard, login, code
               {2, frame::PagePrologue},
               {3, frame::EmptyBlock},
               {4, frame::PagePrologue},
               {5, frame::EmptyBlock},
               {6, Intake},
               {7, lists::WriteField(lf::keywords)},  // search box
               {8, frame::EmptyBlock},
               {9, frame::PagingSetup},
               {10, lists::ListTableBlock(WriteRow, WriteHeader)},
               {11, WritePager},
               {12, frame::EmptyBlock},
               {13, frame::SiteFooter}},
    .helpers = {lists::DeleteAnnounce(DeletePost, "Info_ID"), frame::helpers::kReplaceText,
                frame::helpers::kCheckStr, frame::helpers::kFormatDate, frame::helpers::kListPages},
}};
QV_PAGE_CLASS(kClass37);

// The deletes first, so that the list of this request no longer shows them.
void Intake(PageObject& page) {
  lists::DeleteThenTakeSearchWord(page, kDeleteFields);
  lists::OpenList(page, kQuery);
}

void WriteHeader() {
  Write("      </td>\r\n");
  Write("    </tr>\r\n");
  Write("    <tr height=25 class=bodytitle>\r\n");
  Write(
      "      <td width=\"42%\" align=\"left\" class=bodytitle width=\"446\"><font color=\"ff6600\"><b>信息标题</b></font></td>\r\n");
  Write(
      "      <td width=\"30%\" align=\"center\" class=bodytitle width=\"263\"><font color=\"ff6600\"><b>发布公司</b></font></td>\r\n");
  Write(
      "      <td width=\"14%\" align=\"center\" class=bodytitle width=\"113\"><font color=\"ff6600\"><b>发布日期</b></font></td>\r\n");
  Write(
      "      <td width=\"7%\" align=\"center\" class=bodytitle width=\"62\"><font color=\"ff6600\"><b>修改</b></font></td>\r\n");
  Write("      <td width=\"7%\" align=\"center\" class=bodytitle width=\"57\">" +
        lists::DeleteButton(lists::DeleteConfirm::InForm) + "</td>\r\n");
  Write("    </tr>\r\n");
  Write("    ");
}

// The posting member's company, linked; an empty cell when the member is gone.
std::string CompanyLink(PageObject& page, const Variant& gsid) {
  auto member = lists::OpenMember(page, rs5, gsid);
  if (member->Eof()) return "";
  return "<a href='../company/edit.asp?id=" + (*member)("id").Text() + "'>" + lists::ShownText(*member, "qymc") +
         "</a>";
}

void WriteRow(PageObject& page, ado::Recordset& post) {
  const std::string id = post("Info_ID").Text();
  // Posts come from the site's member pages: the title is escaped where it enters HTML.
  const std::string title = lists::MarkSearchWord(lists::ShownText(post, "showname"), page[lf::keywords].Text(),
                                                  lists::MarkCase::MatchCase);
  Variant date = post("dateandtime");
  Variant style(int32_t{2});

  Write("\r\n    <tr height=\"20\">\r\n");
  Write("      <td align=\"left\" class=forumRow> <a href=\"workedit.asp?Info_ID=" + id + "\">" + title +
        "</a> </td>\r\n");
  Write("      <td class=forumRow align=\"center\">\r\n        " + CompanyLink(page, post("gsid")) + "</td>\r\n");
  Write("      <td width=\"113\" align=\"center\" class=forumRow>" + frame::FormatDate(page, date, style).Text() +
        "　</td>\r\n");
  Write("      <td align=\"center\" class=forumRow><a href=\"workedit.asp?Info_ID=" + id + "\">修改</a></td>\r\n");
  Write("      <td width=\"57\" align=\"center\" class=forumRow>" + lists::TickBox(id) + "</td>\r\n");
  Write("    </tr>\r\n");
  Write("    ");
}

void WritePager(PageObject& page) {
  lists::WritePager(page, "work.asp?typeid=" + lists::Encoded(page[typeid_].Text()) +
                              "&keywords=" + lists::Encoded(lists::SearchWordForLinks()));
}

}  // namespace
}  // namespace qv::pages
