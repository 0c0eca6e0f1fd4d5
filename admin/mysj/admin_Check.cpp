// Class198, "\admin\mysj\admin_Check.asp": the review list of the trade offers of paid members
// in four views (ordinary or urgent, awaiting review or reviewed), filtered by offer type and
// title, 20 a page, and the batch delete of the ticked offers with their static pages and
// pictures.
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

// Every view starts from the offers of paid members.
constexpr lists::ListView kViews[] = {
    {"0", "33", "info.flag=0 and info.jinji=0"},  // ordinary offers awaiting review
    {"1", "34", "info.flag=1 and info.jinji=0"},  // ordinary offers reviewed
    {"2", "35", "info.flag=0 and info.jinji=1"},  // urgent offers awaiting review
    {"3", "35", "info.flag=1 and info.jinji=1"},  // urgent offers reviewed
};

// The comma join with Qv_User.id=info.gsid drops an offer whose gsid matches no member row, and
// the flag=1 test keeps paid members only. Both tables have a flag column, so the member's is
// renamed corflag. Reading "flag" from a row then gives the offer's own review state, which
// WriteRow relies on.
constexpr lists::ListQuery kQuery{
    .select = "select info.*,Qv_User.flag as corflag from info,Qv_User",
    .condition = "Qv_User.id=info.gsid and Qv_User.flag=1",
    .views = kViews,
    .type_column = "info.type",
    .search_column = "info.showname",
    .order = "info_ID desc",
};

// Page field that holds the member looked up for each row. It is defined ahead of kClass198
// because that object's initializer lists it among the fields, and objects in one source file are
// initialized from top to bottom.
const frame::Field rs3{"rs3"};

// Declared early because the block table below names both functions before their bodies appear.
void WriteRows(PageObject& page);
void WritePager(PageObject& page);

// The step for a single offer, handed to lists::DeleteAnnounce in the helpers below.
void DeleteOneOffer(PageObject& page, const Variant& id) { lists::DeleteOffer(page, id); }

// Block order matters. The access check in block 5 stands ahead of the intake and the list query,
// so neither runs for a visitor it refuses. Blocks 18 and 19 read the record set, the current
// page, the view and the search word from page fields, so they must come after blocks 6 to 9.
const frame::PageClass kClass198{{
    .class_name = "Class198",
    .page_path = "\\admin\\mysj\\admin_Check.asp",
    .fields = frame::Fields(frame::kPrologueFields, f::idlist, f::idarr, f::i, f::log_id, lf::action, lf::keywords,
                            lf::sql, f::rs, f::msg_per_page, f::totalrec, f::n, f::currentPage, f::rowcount,
                            lf::result, rs3, "keyworlds", frame::kCounterFields),
    .blocks = {{1, frame::GuardedPagePrologue},
               {2, frame::EmptyBlock},
               {3, frame::PagePrologue},
               {4, frame::EmptyBlock},
               {5, frame::AdminAccessCheckFor("Class198")},  // login only
               {6, lists::ReviewListIntakeBlock(kViews)},
               {7, lists::ListQueryBlock(kQuery)},
               {8, frame::EmptyBlock},
               {9, frame::PagingSetup},
               {10, lists::WriteField(lf::keywords)},       // search box
               {11, lists::SelectedWhen(lf::action, "0")},  // view selector
               {12, lists::SelectedWhen(lf::action, "1")},
               {13, lists::SelectedWhen(lf::action, "2")},
               {14, lists::SelectedWhen(lf::action, "3")},
               {15, lists::WriteField(lf::action)},  // hidden view of the delete form
               {16, lists::WriteField(lf::keywords)},
               {17, lists::WriteRequestEscaped("type")},
               {18, WriteRows},
               {19, WritePager},
               {20, frame::EmptyBlock},
               {21, frame::SiteFooter}},
    .helpers = {lists::kFsoDeleteFile, lists::DeleteAnnounce(DeleteOneOffer), frame::helpers::kReplaceText,
                frame::helpers::kCheckStr, frame::helpers::kChkrequest, frame::helpers::kFormatDate,
                frame::helpers::kListPages},
}};
QV_PAGE_CLASS(kClass198);
// The constant exists so that the registration runs during start-up. It must stay below kClass198,
// which has to be constructed before it is passed here.
const bool kViewsRegistered = lists::RegisterListViews(kClass198, kViews);

// The generate column: static pages on and a view other than the one awaiting review.
bool ShowsGenerateColumn(PageObject& page) {
  // The test takes page-wide values only and nothing from an offer, so one answer holds for every
  // row of the list.
  return frame::StaticPageTest(frame::StaticCaller::CheckedList,
                               {page[f::html_off], Variant(), page[lf::action], Variant()}) ==
         frame::StaticOutcome::GenerateLink;
}

// Writes seven header cells, or eight when generate is true. WriteRow must get the same value, or
// its cells no longer line up with these headings.
void WriteHeader(bool generate) {
  Write("<TR height=25> \r\n");
  Write("<TD width=\"190\" height=\"20\" class=bodytitle><font color=\"#ff7300\"><b>供求标题</b></font></TD>\r\n");
  Write("<TD width=\"54\" class=bodytitle align=center><font color=\"#ff7300\"><b>类型</b></font></TD>\r\n");
  Write("      <TD width=\"306\" class=bodytitle><font color=\"#ff7300\"><b>发布公司</b></font></TD>\r\n");
  Write("      <TD width=\"137\" class=bodytitle><font color=\"#ff7300\"><b>发布时间</b></font></TD>\r\n");
  Write(
      "      <TD width=\"57\" class=bodytitle align=\"center\"><font color=\"#ff7300\"><b>操作</b></font></TD>\r\n");
  Write(
      "      <TD width=\"39\" class=bodytitle align=\"center\"><font color=\"#ff7300\"><b>生成</b></font></TD>\r\n");
  Write("      ");
  // The column before this one shows whether a static page exists and is always present. Only this
  // one, which holds the generate link, is optional.
  if (generate) {
    Write(
        "\r\n\t  <TD width=\"60\" class=bodytitle align=\"center\"><font color=\"#ff7300\"><b>操作</b></font></TD>\r\n");
    Write("      ");
  }
  Write("\r\n\t  <TD width=\"52\" align=\"center\" class=bodytitle>");
  Write(lists::DeleteButton());
  Write("</TD>\r\n");
  Write("</TR>\r\n");
}

// Writes the row piece by piece as it reads the offer, so a read that fails part way leaves the
// cells before it in the output.
void WriteRow(PageObject& page, ado::Recordset& offer, bool generate) {
  web::Server& server = frame::Server();
  const std::string id = offer("info_id").Text();
  const std::string action = lists::Encoded(page[lf::action].Text());
  const std::string word = lists::Encoded(lists::SearchWordForLinks());
  // The filter the list was requested with, not the type of this offer. It goes into the review
  // link, while the links in the type cell carry a fixed type of their own.
  const std::string type_filter = lists::Encoded(frame::Request()("type").Text());

  Write("\r\n<TR height=\"20\"> \r\n");
  // The marked title goes through a page field and is read back for the link text. After the list,
  // the field still holds the title of the last row.
  page[lf::result] =
      Variant(lists::MarkSearchWord(lists::ShownText(offer, "showname"), page[lf::keywords].Text()));
  Write("<TD width=\"190\" class=forumRow><a title=\"点击进去查看此信息\" href=edit.asp?info_id=" + id +
        "&gsid=" + offer("gsid").Text() + " target=\"_blank\">" + page[lf::result].Text() + "</a>&nbsp;\r\n");
  // An offer has up to three pictures, and each non-empty name gets its own icon: with only draw
  // and draw2 filled, two icons are written.
  constexpr std::string_view kDraws[] = {"draw", "draw1", "draw2"};
  for (size_t k = 0; k < 3; ++k) {
    Write("  ");
    const std::string picture = offer(kDraws[k]).Text();
    if (!picture.empty()) {
      // The inner image tag is escaped, so it stays text of the alt attribute and the row itself
      // loads only the icon. Encoding the file name keeps a quote in it from ending the attribute.
      Write("\r\n  <img src=\"../images/pre.gif\" alt=\"包含标题图片：&lt;br&gt;&lt;img src=/picture/" +
            server.HTMLEncode(picture) + " border=1 \" border=\"0\">\r\n  ");
    }
    if (k < 2) Write("\r\n");
  }
  Write("</td>\r\n");

  Write("<TD width=\"54\" class=forumRow align=center>");
  const std::string type = offer("type").Text();
  // Either link narrows the list to that type and keeps the view and the search word. Any other
  // type leaves the cell empty.
  if (type == "卖") {
    Write("<a href=\"admin_check.asp?action=" + action + "&keywords=" + word + "&type=卖\">供应</a>");
  } else if (type == "买") {
    Write("<a href=\"admin_check.asp?action=" + action + "&keywords=" + word + "&type=买\">求购</a>");
  }
  Write("</td>\r\n");

  Write("<TD width=\"306\" class=forumRow>\r\n");
  // Looks the member up again for every row and tests this fresh flag, not the corflag that the
  // list query brought along.
  auto member = lists::OpenMember(page, rs3, offer("gsid"));
  const std::string company = lists::MemberLink(*member);
  if (lists::IsNumber((*member)("flag"), 1)) {
    Write(company + lists::TrustMark(*member));
  } else {
    Write(company + " (普)");  // the member lost the paid membership after the list was read
  }
  Write("</td>\r\n");

  Write("<TD width=\"137\" class=forumRow>" + offer("dateandtime").Text() + "</td>\r\n");

  // Shared by both review links. Offer 7 on page 2 of view 1 starts with
  // ?info_id=7&page=2&action=1, followed by the type filter and the search word.
  const std::string review_query = "?info_id=" + id + "&page=" + page[f::currentPage].Text() +
                                   "&action=" + action + "&type=" + type_filter + "&keyworlds=" + word;
  Write("<TD width=\"57\" class=forumRow align=\"center\">\r\n");
  // Shows the present state as a link to the page that reverses it. Any flag other than 1 counts
  // as awaiting review.
  if (lists::IsNumber(offer("Flag"), 1)) {
    Write("        <p align=\"center\"> <a title=\"点击将变成待审核信息\" href=\"shenghe1_check.asp" +
          review_query + "\"> \r\n");
    Write("          <font color=\"#FF0000\">已审核</font></a>\r\n");
  } else {
    Write("        <p align=\"center\"> <a  title=\"点击审核通过此信息\" href=\"shenghe_check.asp" + review_query +
          "\"> \r\n");
    Write("          <font color=\"#008000\">未审核</font></a>\r\n");
  }
  Write("          \r\n</td>\r\n");

  Write("<TD width=\"39\" class=forumRow align=\"center\">  \r\n  \r\n");
  Write("  <p align=\"center\"> <strong> " + frame::HtmlPassMark(offer("html_pass")) + "</strong>\r\n");
  Write("  \r\n</td>\r\n");

  if (generate) {
    Write("\r\n<TD width=\"60\" class=forumRow align=\"center\">" +
          frame::GenerateLink(frame::GeneratedRow::Offer, id) + "</td>\r\n");
  }

  Write("\r\n<TD width=\"52\" align=\"center\" class=forumRow>" + lists::TickBox(offer("info_ID").Text()) +
        "</td>\r\n</TR>\r\n");
}

void WriteRows(PageObject& page) {
  auto list = page[f::rs].As<ado::Recordset>();
  const bool generate = ShowsGenerateColumn(page);
  // WriteRow never moves the record set. The walk positions it before each call, and the callback
  // reads whichever row is current.
  frame::ForEachListRow(
      page, [&] { WriteRow(page, *list, generate); }, [&] { WriteHeader(generate); });
}

void WritePager(PageObject& page) {
  // The values are passed raw because ListLink does the URL encoding. Encoding them here as
  // WriteRow does would encode them twice.
  lists::WritePager(page, lists::ListLink("admin_check.asp", {{"action", page[lf::action].Text()},
                                                              {"keywords", lists::SearchWordForLinks()},
                                                              {"type", frame::Request()("type").Text()}}));
}

}  // namespace
}  // namespace qv::pages
