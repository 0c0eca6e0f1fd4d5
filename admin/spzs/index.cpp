// Class218, "\admin\spzs\index.asp": the list of recommended products (approved, marked "01" or
// "02"), searched by product name, 20 a page, and the delete of the ticked product rows (their
// static pages and pictures stay).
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

// Lists the recommended products as an HTML table with a settings popup and a delete box on each
// row. There is one fixed condition instead of a choice of views, so the query, the table and the
// page links depend only on the search word and the page. The brackets around the two zsbz tests
// matter: "and" binds tighter than "or", so without them a product with flag=0 and "02" would be
// listed too. The kClass218 table runs the delete and takes the search word first, then queries,
// sets up paging and writes the rows.
constexpr lists::ListQuery kQuery{
    .select = "select * from productshow",
    .condition = "flag=1 and (zsbz like '%01%' or zsbz like '%02%')",
    .search_column = "cpmc",
    .order = "id desc",
};

const frame::Field rs3{"rs3"};

void WriteHeader();
void WriteRow(PageObject& page, ado::Recordset& product);
void WritePager(PageObject& page);

// Removes just the productshow row. The id is bound to the question mark instead of being joined
// into the SQL text, and the failure message is passed here, which is why block 6 gets an empty
// failed_text.
void DeleteProductRow(PageObject& page, const Variant& id) {
  lists::DeleteRow(page, "delete from productshow where id=?", id, lists::kDeleteFailedMessage);
}

// ListTableBlock takes the row and header writers directly, since no optional column has to be
// settled first. The helpers leave out kFsoDeleteFile because the delete step touches no files.
// There is no result field either: WriteRow puts the marked name straight into its cell.
const frame::PageClass kClass218{{
    .class_name = "Class218",
    .page_path = "\\admin\\spzs\\index.asp",
    .fields = frame::Fields(frame::kPrologueFields, frame::kCounterFields, f::idlist, f::idarr, f::i, f::log_id,
                            lf::keywords, lf::sql, f::rs, f::msg_per_page, f::totalrec, f::n, f::currentPage,
                            f::rowcount, rs3, lf::action),
    .blocks = {{1, frame::GuardedPagePrologue},
               {2, frame::EmptyBlock},
               {3, frame::PagePrologue},
               {4, frame::EmptyBlock},
               {5, frame::AdminAccessCheckFor("Class218")},                     // code 43
               {6, lists::DeleteThenTakeSearchWordBlock({.failed_text = {}})},  // its own failure message
               {7, lists::ListQueryBlock(kQuery)},
               {8, frame::EmptyBlock},
               {9, frame::PagingSetup},
               {10, lists::WriteField(lf::keywords)},       // search box
               {11, lists::SelectedWhen(lf::action, "0")},  // the select of the host page
               {12, lists::SelectedWhen(lf::action, "1")},
               {13, lists::SelectedWhen(lf::action, "")},
               {14, lists::WriteField(lf::keywords)},
               {15, lists::ListTableBlock(WriteRow, WriteHeader)},
               {16, WritePager},
               {17, frame::EmptyBlock},
               {18, frame::SiteFooter}},
    .helpers = {lists::DeleteAnnounce(DeleteProductRow), frame::helpers::kReplaceText, frame::helpers::kCheckStr,
                frame::helpers::kFormatDate, frame::helpers::kListPages},
}};
QV_PAGE_CLASS(kClass218);

// Writes six fixed cells that must stay in step with WriteRow.
void WriteHeader() {
  Write("<TR height=25> \r\n");
  Write("<TD width=\"261\" height=\"20\" class=bodytitle><font color=\"#ff7300\"><b>产品名称</b></font></TD>\r\n");
  Write("<TD width=\"340\" class=bodytitle><font color=\"#ff7300\"><b>发布公司</b></font></TD>\r\n");
  Write(
      "      <TD width=\"114\" class=bodytitle align=center><font color=\"#ff7300\"><b>发布时间</b></font></TD>\r\n");
  Write(
      "      <TD width=\"82\" class=bodytitle align=center><font color=\"#ff7300\"><b>推荐情况</b></font></TD>\r\n");
  Write(
      "      <TD width=\"66\" class=bodytitle align=\"center\"><font color=\"#ff7300\"><b>操作</b></font></TD>\r\n");
  Write("<TD width=\"61\" align=\"center\" class=bodytitle>" + lists::DeleteButton() + "</TD>\r\n");
  Write("</TR>\r\n");
}

// Writes one product as a table row. The id serves the edit link, the settings popup and the tick
// box.
void WriteRow(PageObject& page, ado::Recordset& product) {
  const std::string id = product("id").Text();
  Write("\r\n<TR height=\"20\"> \r\n");
  Write("<TD width=\"261\" class=forumRow><a href=edit.asp?id=" + id + ">" +
        lists::MarkSearchWord(lists::ShownText(product, "cpmc"), page[lf::keywords].Text()) +
        "</a>&nbsp;</td>\r\n");
  Write("<TD width=\"340\" class=forumRow>\r\n");
  // The company name is not in productshow's query result, so each row looks up its member by gsid
  // through the rs3 field.
  auto member = lists::OpenMember(page, rs3, product("gsid"));
  Write(lists::MemberLink(*member) + lists::TrustMark(*member));
  Write("</td>\r\n");
  Write("<TD width=\"114\" class=forumRow align=center>" + product("idate").Text() + "</td>\r\n");
  // The text is fixed because the query admits only products marked as recommended; it does not
  // tell "01" from "02".
  Write("<TD width=\"82\" class=forumRow align=center><font color=red>已推荐</font><br></td>\r\n");
  // Opens set.asp for this product in a small window. The window name is fixed, so settings for
  // another product load into the same window.
  Write(
      "<TD width=\"66\" class=forumRow align=\"center\"><a href=\"javascript:win=window.open('set.asp?id=" + id +
      "','contact','width=500,height=180,scrollbars=yes,status=no,toolbar=no,menubar=no,location=no');win.focus();\">设置</a></td>\r\n");
  // The box carries the product id, and the button in the header's last cell belongs to this
  // column.
  Write("<TD width=\"61\" align=\"center\" class=forumRow>" + lists::TickBox(id) + "</td>\r\n");
  Write("</TR>\r\n");
}

// Only the search word needs to be carried from page to page, as the list has a single view.
void WritePager(PageObject& page) {
  lists::WritePager(page, lists::ListLink("index.asp", {{"keywords", lists::SearchWordForLinks()}}));
}

}  // namespace
}  // namespace qv::pages
