// Class202, "\admin\mysj\index.asp": the review list of the trade offers of ordinary members,
// pending or approved (urgent offers are in neither view), filtered by offer type and title,
// 20 a page, and the batch delete of the ticked offers with their static pages and pictures.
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

// Joins offers to their member companies and writes them as an HTML table with review and delete
// controls on each row. The kClass202 table ties the parts together: intake and query blocks come
// first, then paging, then the search form, with WriteTable and WritePager near the end. The
// blocks share state through fields of the PageObject, chiefly action for the chosen view,
// keywords for the search word and rs for the recordset. WriteTable settles the optional generate
// column once and passes that answer to WriteHeader and WriteRow.
constexpr lists::ListView kViews[] = {
    {"0", "31", "info.flag=0 and info.jinji=0"},  // pending offers that are not urgent
    {"1", "32", "info.flag=1 and info.jinji=0"},  // approved offers that are not urgent
};

// Qv_User.id=info.gsid pairs each offer with its own member; without it the two tables would
// combine every offer with every ordinary member. Both tables have a flag column, so the member's
// comes back as corflag, which leaves offer("flag") in WriteRow as the review state of the offer.
constexpr lists::ListQuery kQuery{
    .select = "select info.*,Qv_User.flag as corflag from info,Qv_User",
    .condition = "Qv_User.id=info.gsid and Qv_User.flag=0",
    .views = kViews,
    .type_column = "info.type",
    .search_column = "info.showname",
    .order = "info_ID desc",
};

const frame::Field rs3{"rs3"};

void WriteTable(PageObject& page);
void WritePager(PageObject& page);

// The delete step handed to DeleteAnnounce below: it takes a single id and leaves the work to
// lists::DeleteOffer.
void DeleteOneOffer(PageObject& page, const Variant& id) { lists::DeleteOffer(page, id); }

// WriteTable and WritePager are declared ahead of this table because it needs their addresses
// before their bodies appear. Block 16 reads the recordset and the current page, so it has to stay
// behind the query in block 7 and the paging setup in block 9.
const frame::PageClass kClass202{{
    .class_name = "Class202",
    .page_path = "\\admin\\mysj\\index.asp",
    .fields = frame::Fields(frame::kPrologueFields, frame::kCounterFields, lf::action, lf::keywords, lf::sql,
                            f::rs, f::msg_per_page, f::totalrec, f::n, f::currentPage, f::rowcount, rs3, "re",
                            lf::result, f::idlist, f::idarr, f::log_id, f::i),
    .blocks = {{1, frame::GuardedPagePrologue},
               {2, frame::EmptyBlock},
               {3, frame::PagePrologue},
               {4, frame::EmptyBlock},
               {5, frame::AdminAccessCheckFor("Class202")},  // login only
               {6, lists::ReviewListIntakeBlock(kViews)},
               {7, lists::ListQueryBlock(kQuery)},
               {8, frame::EmptyBlock},
               {9, frame::PagingSetup},
               {10, lists::WriteField(lf::keywords)},       // search box
               {11, lists::SelectedWhen(lf::action, "0")},  // view selector
               {12, lists::SelectedWhen(lf::action, "1")},
               {13, lists::WriteField(lf::action)},
               {14, lists::WriteField(lf::keywords)},
               {15, lists::WriteRequestEscaped("type")},
               {16, WriteTable},
               {17, WritePager},
               {18, frame::EmptyBlock},
               {19, frame::SiteFooter}},
    .helpers = {lists::kFsoDeleteFile, lists::DeleteAnnounce(DeleteOneOffer), frame::helpers::kReplaceText,
                frame::helpers::kCheckStr, frame::helpers::kChkrequest, frame::helpers::kFormatDate,
                frame::helpers::kListPages},
}};
QV_PAGE_CLASS(kClass202);
// The bool exists so that RegisterListViews runs during static initialization. Dynamic
// initialization goes from top to bottom within a source file, so this line must stay below
// kClass202.
const bool kViewsRegistered = lists::RegisterListViews(kClass202, kViews);

// The generate column: in the approved view unless static pages are switched off.
bool ShowsGenerateColumn(PageObject& page) {
  // Only the GenerateLink outcome shows the column; each other outcome hides it. The second and
  // fourth inputs of the test are passed as empty Variants.
  return frame::StaticPageTest(frame::StaticCaller::OrdinaryList,
                               {page[f::html_off], Variant(), page[lf::action], Variant()}) ==
         frame::StaticOutcome::GenerateLink;
}

// The cells must match WriteRow in number and order: seven without the generate column, eight with
// it.
void WriteHeader(bool generate) {
  Write("<TR height=25> \r\n");
  Write("<TD width=\"144\" height=\"20\" class=bodytitle><font color=\"#ff7300\"><b>供求标题</b></font></TD>\r\n");
  Write("<TD width=\"58\" class=bodytitle align=center><font color=\"#ff7300\"><b>类型</b></font></TD>\r\n");
  Write("      <TD width=\"345\" class=bodytitle><font color=\"#ff7300\"><b>发布公司</b></font></TD>\r\n");
  Write("      <TD width=\"143\" class=bodytitle><font color=\"#ff7300\"><b>发布时间</b></font></TD>\r\n");
  Write(
      "      <TD width=\"54\" class=bodytitle align=\"center\"><font color=\"#ff7300\"><b>操作</b></font></TD>\r\n");
  Write(
      "      <TD width=\"39\" class=bodytitle align=\"center\"><font color=\"#ff7300\"><b>生成</b></font></TD>\r\n");
  if (generate) {
    Write(
        "\t  <TD width=\"60\" class=bodytitle align=\"center\"><font color=\"#ff7300\"><b>操作</b></font></TD>\r\n");
  }
  Write("\t  <TD width=\"52\" align=\"center\" class=bodytitle>" + lists::DeleteButton() + "</TD>\r\n");
  Write("</TR>\r\n");
}

// Writes one offer as a table row. The view and the search word are encoded once at the top
// because several links in the row carry them.
void WriteRow(PageObject& page, ado::Recordset& offer, bool generate) {
  web::Server& server = frame::Server();
  const std::string id = offer("info_id").Text();
  const std::string action = lists::Encoded(page[lf::action].Text());
  const std::string word = lists::Encoded(lists::SearchWordForLinks());

  Write("<TR height=\"20\"> \r\n");

  // The search word is marked after ShownText has prepared the title, and the result goes into the
  // cell as it stands; encoding it afterwards would also encode whatever the marking added.
  page[lf::result] =
      Variant(lists::MarkSearchWord(lists::ShownText(offer, "showname"), page[lf::keywords].Text()));
  Write("<TD width=\"144\" class=forumRow><a title=\"点击进去查看此信息\" href=edit.asp?info_id=" + id +
        "&gsid=" + offer("gsid").Text() + " target=\"_blank\">" + page[lf::result].Text() + "</a>&nbsp;");
  // Each filled picture column gives its own icon: with draw and draw2 set and draw1 empty, the
  // row shows two.
  for (std::string_view column : {"draw", "draw1", "draw2"}) {
    const std::string picture = offer(column).Text();
    if (picture.empty()) continue;
    // The alt text holds an img tag written with entities, so the browser keeps it as text in the
    // attribute. HTMLEncode stops a quote in the picture name from ending the attribute early.
    Write("<img src=\"../images/pre.gif\" border=\"0\" alt=\"包含标题图片：&lt;br&gt;&lt;img src=/picture/" +
          server.HTMLEncode(picture) + " border=1 \">");
  }
  Write("</td>\r\n");

  Write("<TD width=\"58\" class=forumRow align=center>");
  const std::string type = offer("type").Text();
  // The type doubles as a filter link that keeps the view and the search word. A value other than
  // these two leaves the cell empty.
  if (type == "卖") {
    Write("<a href=\"index.asp?action=" + action + "&keywords=" + word + "&type=卖\">供应</a>");
  } else if (type == "买") {
    Write("<a href=\"index.asp?action=" + action + "&keywords=" + word + "&type=买\">求购</a>");
  }
  Write("</td>\r\n");

  Write("<TD width=\"345\" class=forumRow>");
  auto member = lists::OpenMember(page, rs3, offer("gsid"));
  Write(lists::MemberLink(*member));
  Write("</td>\r\n");

  Write("<TD width=\"143\" class=forumRow>" + offer("dateandtime").Text() + "</td>\r\n");

  // Both review links below share this query, which carries the offer id along with the page, view
  // and filters of the list.
  const std::string review_query =
      "?info_id=" + id + "&page=" + page[f::currentPage].Text() + "&action=" + action +
      "&type=" + lists::Encoded(frame::Request()("type").Text()) + "&keyworlds=" + word;
  Write("<TD width=\"54\" class=forumRow align=\"center\"><p align=\"center\">");
  // Only the number 1 counts as approved and links to shenghe1.asp; any other value links to
  // shenghe.asp.
  if (lists::IsNumber(offer("flag"), 1)) {
    Write("<a title=\"点击将变成待审核信息\" href=\"shenghe1.asp" + review_query +
          "\"><font color=\"#FF0000\">已审核</font></a>");
  } else {
    Write("<a title=\"点击审核通过此信息\" href=\"shenghe.asp" + review_query +
          "\"><font color=\"#008000\">未审核</font></a>");
  }
  Write("</td>\r\n");

  Write("<TD width=\"39\" class=forumRow align=\"center\">  ");
  Write("  <p align=\"center\"> <strong> " + frame::HtmlPassMark(offer("html_pass")) + "</strong>");
  Write("</td>\r\n");

  // Uses the same flag as WriteHeader, so heading and cells appear or vanish together.
  if (generate) {
    Write("<TD width=\"60\" class=forumRow align=\"center\">" +
          frame::GenerateLink(frame::GeneratedRow::Offer, id) + "</td>\r\n");
  }

  Write("<TD width=\"52\" align=\"center\" class=forumRow>" + lists::TickBox(id) + "</td>\r\n");
  Write("</TR>\r\n");
}

void WriteTable(PageObject& page) {
  auto list = page[f::rs].As<ado::Recordset>();
  const bool generate = ShowsGenerateColumn(page);
  // The row writer goes in first and the header writer second. Both lambdas capture local
  // variables by reference, so they are valid only until WriteTable returns.
  frame::ForEachListRow(
      page, [&] { WriteRow(page, *list, generate); }, [&] { WriteHeader(generate); });
}

// The page links repeat the view, search word and type, so moving to another page keeps the same
// selection.
void WritePager(PageObject& page) {
  lists::WritePager(page, lists::ListLink("index.asp", {{"action", page[lf::action].Text()},
                                                        {"keywords", lists::SearchWordForLinks()},
                                                        {"type", frame::Request()("type").Text()}}));
}

}  // namespace
}  // namespace qv::pages
