// Class216, "\admin\spzs\admin_Check.asp": the review list of the products of member companies,
// awaiting review or approved, searched by product name, 20 a page, and the batch delete of the
// ticked products with their static pages.
#include <string>

#include "admin/lists/review_list.h"
#include "frame/admin_access.h"
#include "frame/fields.h"
#include "frame/helpers.h"
#include "frame/page_object.h"
#include "frame/paging.h"
#include "frame/prologue.h"
#include "frame/static_pages.h"
#include "platform/ado/ado.h"
#include "platform/web/web.h"

namespace qv::pages {
namespace {

using frame::PageObject;
using lists::Write;
using vb::Variant;
namespace f = frame::f;
namespace lf = lists::lf;

// Lists products for review as an HTML table, where each row can be approved or sent back, and an
// approved one can also be recommended. The view in the action field picks a condition from
// kViews, kQuery supplies the rest of the statement, and the recordset reaches WriteTable through
// the rs field. WriteTable decides once whether the generate column is shown, then has WriteHeader
// and WriteRow follow that decision. WritePager closes the list with links that keep the view and
// the search word.
constexpr lists::ListView kViews[] = {
    {"0", "41", "flag=0"},  // products awaiting review
    {"1", "42", "flag=1"},  // approved products
};

// There is no fixed condition here, so apart from the search the limits come from the chosen view.
// The query reads productshow alone, which is why WriteRow looks up the company separately.
// Sorting by id downwards puts the highest ids first.
constexpr lists::ListQuery kQuery{
    .select = "select * from productshow",
    .views = kViews,
    .search_column = "cpmc",
    .order = "id desc",
};

const frame::Field rs3{"rs3"};

void WriteTable(PageObject& page);
void WritePager(PageObject& page);

// The blocks depend on their order: intake in 6 and the query in 7 come before paging in 9, and
// the table in 16 reads what they left in the fields. The selector has a third test, in block 13,
// for an empty action, which equals neither key in kViews.
const frame::PageClass kClass216{{
    .class_name = "Class216",
    .page_path = "\\admin\\spzs\\admin_Check.asp",
    .fields = frame::Fields(frame::kPrologueFields, frame::kCounterFields, f::idlist, f::idarr, f::i, f::log_id,
                            lf::action, lf::keywords, lf::sql, f::rs, f::msg_per_page, f::totalrec, f::n,
                            f::currentPage, f::rowcount, lf::result, rs3),
    .blocks = {{1, frame::GuardedPagePrologue},
               {2, frame::EmptyBlock},
               {3, frame::PagePrologue},
               {4, frame::EmptyBlock},
               {5, frame::AdminAccessCheckFor("Class216")},  // login only
               {6, lists::ReviewListIntakeBlock(kViews)},
               {7, lists::ListQueryBlock(kQuery)},
               {8, frame::EmptyBlock},
               {9, frame::PagingSetup},
               {10, lists::WriteField(lf::keywords)},       // search box
               {11, lists::SelectedWhen(lf::action, "0")},  // view selector
               {12, lists::SelectedWhen(lf::action, "1")},
               {13, lists::SelectedWhen(lf::action, "")},
               {14, lists::WriteField(lf::action)},
               {15, lists::WriteField(lf::keywords)},
               {16, WriteTable},
               {17, WritePager},
               {18, frame::EmptyBlock},
               {19, frame::SiteFooter}},
    .helpers = {lists::kFsoDeleteFile, lists::DeleteAnnounce(lists::DeleteProduct), frame::helpers::kReplaceText,
                frame::helpers::kCheckStr, frame::helpers::kChkrequest, frame::helpers::kFormatDate,
                frame::helpers::kListPages},
}};
QV_PAGE_CLASS(kClass216);
// Defined only for the effect of the call, which runs during static initialization. It uses
// kClass216 and so has to follow it in the file.
const bool kViewsRegistered = lists::RegisterListViews(kClass216, kViews);

// The generate column: static pages on, in the approved view.
bool ShowsGenerateColumn(PageObject& page) {
  // The test gets the static page switch and the current view, with empty Variants in the other
  // two places. The column appears for the GenerateLink outcome alone.
  return frame::StaticPageTest(frame::StaticCaller::CheckedList,
                               {page[f::html_off], Variant(), page[lf::action], Variant()}) ==
         frame::StaticOutcome::GenerateLink;
}

// Writes six cells, or seven with the generate column, in the order WriteRow fills them. A cell
// added here needs its partner there.
void WriteHeader(bool generate) {
  Write("<TR height=25> \r\n");
  Write("<TD width=\"253\" height=\"27\" class=bodytitle><font color=\"#ff7300\"><b>产品名称</b></font></TD>\r\n");
  Write("<TD width=\"226\" class=bodytitle><font color=\"#ff7300\"><b>发布公司</b></font></TD>\r\n");
  Write("<TD width=\"92\" class=bodytitle align=center><font color=\"#ff7300\"><b>发布时间</b></font></TD>\r\n");
  Write("<TD width=\"172\" class=bodytitle align=center><font color=\"#ff7300\"><b>操作</b></font> | "
        "<font color=\"#ff7300\"><b>推荐</b></font></TD>\r\n");
  Write("<TD width=\"60\" class=bodytitle align=center><font color=\"#ff7300\"><b>操作</b></font></TD>\r\n");
  if (generate) {
    Write("<TD width=\"59\" class=bodytitle align=center><font color=\"#ff7300\"><b>操作</b></font></TD>\r\n");
  }
  Write("<TD width=\"40\" align=center class=bodytitle>" + lists::DeleteButton() + "</TD>\r\n");
  Write("</TR>\r\n");
}

// Writes one product as a table row. The encoded view is kept in a local because both review links
// need it.
void WriteRow(PageObject& page, ado::Recordset& product, bool generate) {
  web::Server& server = frame::Server();
  const std::string id = product("id").Text();
  const std::string action = lists::Encoded(page[lf::action].Text());

  Write("<TR height=\"20\"> \r\n");

  // The marked name is stored in the result field and read back for the link text just below.
  // Marking comes last, on text already prepared by ShownText.
  page[lf::result] = Variant(lists::MarkSearchWord(lists::ShownText(product, "cpmc"), page[lf::keywords].Text()));
  Write("<TD width=\"253\" class=forumRow><a title=\"点击进去查看此信息\" href=edit.asp?id=" + id + ">" +
        page[lf::result].Text() + "</a>");
  // A product without a picture name of its own has no icon: "nopicture.gif", or no name at all.
  const std::string picture = product("picture").Text();
  if (!picture.empty() && picture != lists::kNoPicture) {
    // The img tag inside alt is written with entities so that it stays attribute text. The name is
    // encoded as well: a&b.jpg is written as a&amp;b.jpg.
    Write("&nbsp;<img src=\"../images/pre.gif\" border=\"0\" alt=\"包含标题图片：&lt;br&gt;&lt;img src=/picture/" +
          server.HTMLEncode(picture) + " border=1 \">");
  }
  Write("</td>\r\n");

  Write("<TD width=\"226\" class=forumRow>");
  // One member lookup is made per row, through the rs3 field, with the gsid of the product. The
  // same member record then supplies both the link and the trust mark.
  auto member = lists::OpenMember(page, rs3, product("gsid"));
  Write(lists::MemberLink(*member) + lists::TrustMark(*member));
  Write("</td>\r\n");

  Write("<TD width=\"92\" class=forumRow align=center>" + product("idate").Text() + "</td>\r\n");

  Write("<TD width=\"172\" class=forumRow align=center><p align=\"center\">");
  // An approved product gets two links, one back to pending and one that opens set.asp to
  // recommend it. A pending product gets only the approval link, so this list offers
  // recommendation after approval. The popup has a fixed window name, so a second click reuses the
  // open window, and focus() brings it forward.
  if (lists::IsNumber(product("Flag"), 1)) {
    Write(
        "<a title=\"点击将变成待审核信息\" href=\"shenghe1.asp?id=" + id + "&action=" + action +
        "\"><font color=\"#FF0000\">已审核</font></a>&nbsp;&nbsp;<a title=\"点击进行推荐此信息\" "
        "href=\"javascript:win=window.open('set.asp?id=" +
        id +
        "','contact','width=500,height=180,scrollbars=yes,status=no,toolbar=no,menubar=no,location=no');win.focus();\">推荐</a>");
  } else {
    Write("<a title=\"点击审核通过此信息\" href=\"shenghe.asp?id=" + id + "&action=" + action +
          "\"><font color=\"#008000\">未审核</font></a>");
  }
  Write("</td>\r\n");

  // The html_pass mark is written in both views, whatever the generate flag says; only the link
  // cell after it is optional.
  Write("<TD width=\"60\" class=forumRow align=center><p align=\"center\">");
  Write("<strong>" + frame::HtmlPassMark(product("html_pass")) + "</strong>");
  Write("</td>\r\n");

  if (generate) {
    Write("<TD width=\"59\" class=forumRow align=center>" + frame::GenerateLink(frame::GeneratedRow::Product, id) +
          "</td>\r\n");
  }

  Write("<TD width=\"40\" align=center class=forumRow>" + lists::TickBox(id) + "</td>\r\n");
  Write("</TR>\r\n");
}

void WriteTable(PageObject& page) {
  auto list = page[f::rs].As<ado::Recordset>();
  const bool generate = ShowsGenerateColumn(page);
  // Both writers receive the one generate value worked out above, so the heading cannot differ
  // from the rows. The captured references last only for this call.
  frame::ForEachListRow(
      page, [&] { WriteRow(page, *list, generate); }, [&] { WriteHeader(generate); });
}

// The view and the search word travel in the page links; without them the next page would lose the
// current selection.
void WritePager(PageObject& page) {
  lists::WritePager(page, lists::ListLink("admin_check.asp", {{"action", page[lf::action].Text()},
                                                              {"keywords", lists::SearchWordForLinks()}}));
}

}  // namespace
}  // namespace qv::pages
