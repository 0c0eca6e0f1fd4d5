// Class393, "\info\community\list.asp": the news of one category, newest first, 20 a page under
// a pager of five page numbers at a time, with the newest-items, hot-picture, other-picture and
// recommended boxes, the category's title and its count of the last 7 days, all written through
// the info_list template. With static pages and static category pages on, every request of a
// category goes to the category's one static copy <typeid>.<extension> instead.
//
// Once a list page number ("page2") has been asked for, the list block passes over failing
// statements to its end, so a box whose query fails shows its text for no rows and the page is
// still written; without it, any failure takes the block's error exit and nothing is written.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "frame/fields.h"
#include "frame/helpers.h"
#include "frame/page_object.h"
#include "frame/page_values.h"
#include "frame/statements.h"
#include "frame/static_pages.h"
#include "info/news_support.h"
#include "labels/label_engine.h"
#include "labels/site_statistics.h"
#include "labels/template_store.h"
#include "platform/ado/ado.h"
#include "platform/vb/functions.h"
#include "platform/web/web.h"

namespace qv::pages {
namespace {

using frame::PageObject;
using vb::Variant;
namespace f = frame::f;

void NewsList(PageObject& page);
void CountLastWeek(PageObject& page, frame::HelperArgs& args, Variant& result);

// The engine, the site counters with this page's 7-day count after zixun_datetime, checkStr
// and FormatDate.
std::vector<frame::Helper> ListHelpers() {
  std::vector<frame::Helper> counters = labels::StatisticsHelpers();
  auto after = std::find_if(counters.begin(), counters.end(),
                            [](const frame::Helper& h) { return h.name == "zixun_datetime"; });
  if (after != counters.end()) ++after;
  counters.insert(after, frame::Helper{"zixun_datetime_erji", {}, CountLastWeek});
  return labels::Helpers(labels::TemplateHelpers(), counters, frame::helpers::kCheckStr,
                         frame::helpers::kFormatDate);
}

const frame::Field pencat{"pencat"};
const frame::Field currentPage2{"currentPage2"};
const frame::Field MaxPerPage{"MaxPerPage"};
const frame::Field mpage{"mpage"};
const frame::Field ttid{"ttid"};
const frame::Field ttname{"ttname"};
const frame::Field mpage2{"mpage2"};
const frame::Field tttid{"tttid"};
const frame::Field Qv_L_BODY{"Qv_L_BODY"};
const frame::Field icolor{"icolor"};
const frame::Field gopage{"gopage"};
const frame::Field totalpage{"totalpage"};
const frame::Field blockPage{"blockPage"};
const frame::Field Startinfo{"Startinfo"};
const frame::Field Endinfo{"Endinfo"};
using frame::f::sql;
const frame::Field Qv_L_NEW{"Qv_L_NEW"};
const frame::Field Qv_L_PICPT{"Qv_L_PICPT"};
const frame::Field Qv_L_PICTJ{"Qv_L_PICTJ"};
const frame::Field Qv_L_HOT{"Qv_L_HOT"};
const frame::Field Qv_L_TITLE{"Qv_L_TITLE"};
const frame::Field Qv_L_DATE{"Qv_L_DATE"};
const frame::Field Qv_L_TYPID{"Qv_L_TYPID"};

const frame::PageClass kClass393{{
    .class_name = "Class393",
    .page_path = "\\info\\community\\list.asp",
    .fields = frame::Fields(frame::kPrologueFields, f::rs, pencat, f::currentPage, currentPage2, MaxPerPage, mpage,
                            ttid, ttname, f::msg_per_page, f::totalrec, mpage2, f::rowcount, tttid, f::n,
                            Qv_L_BODY, icolor, gopage, totalpage, blockPage, "strTemp", "lenstrTemp", f::i,
                            Startinfo, Endinfo, sql, Qv_L_NEW, Qv_L_PICPT, Qv_L_PICTJ, Qv_L_HOT, Qv_L_TITLE,
                            Qv_L_DATE, Qv_L_TYPID, f::todayinfot, "linkfile"),
    .blocks = {{1, labels::StatisticsPrologue},
               {2, frame::EmptyBlock},
               {3, frame::EmptyBlock},
               {4, NewsList}},  // static redirect, or the category's list from its template
    .helpers = ListHelpers(),
}};
QV_PAGE_CLASS(kClass393);

constexpr int32_t kRowsPerPage = 20;
constexpr int32_t kPagerBlock = 5;
constexpr int32_t kNewestRows = 25;

// The category at the asked position; the id bound, an absent one as NULL (no row).
constexpr std::string_view kCategoryQuery = "select * from newstype where typeid=? order by typeID desc";

constexpr std::string_view kNoItems = "<br><br><div align='center' class='s'>此类商业资讯信息</div><br>\r\n";
constexpr std::string_view kListHead =
    "<table width=\"100%\" border=0 cellpadding=4 cellspacing=0 bordercolor=\"#111111\" "
    "style=\"border-collapse: collapse\">\r\n";
constexpr std::string_view kPagerFrame =
    "</table><br>\r\n"
    "<TABLE width=100% border=0 align=center cellPadding=1 cellSpacing=0 style='BORDER-TOP: "
    "#9C9A9C 1px solid;BORDER-Bottom: #9C9A9C 1px solid'>\r\n"
    "<TBODY>\r\n"
    "<TR>\r\n"
    "<TD>\r\n"
    "<TABLE cellSpacing=0 cellPadding=4 width=100% border=0>\r\n"
    "<TBODY>\r\n"
    "<TR>\r\n"
    "<TD class=s noWrap align=middle><b>\r\n";
constexpr std::string_view kFrameEnd = "</b></TD>\r\n"
                                       "</TR>\r\n"
                                       "</TBODY>\r\n"
                                       "</TABLE></TD>\r\n"
                                       "</TR>\r\n"
                                       "</TBODY>\r\n"
                                       "</TABLE>\r\n";

constexpr std::string_view kNoNewest = "<font color='#FFFFFF' class=white>此类暂无新增资讯</font>";
constexpr std::string_view kNoHotPicture = " <br><br><font class=\"s\">暂无图片资讯</font>";
constexpr std::string_view kNoOtherPicture = " <br><br><font class=\"s\">此类暂无推荐图片资讯</font>";
constexpr std::string_view kNoRecommended = " 暂无此栏目推荐资讯";

// An id read from a row, as the number a statement is built from.
std::string RowNumber(const Variant& v) {
  const Variant x = v.Value();
  if (x.is_empty() || x.is_null()) throw vb::ScriptError(vb::err::kTypeMismatch);
  return std::to_string(vb::CLng(x));
}

int32_t Whole(const Variant& v) { return vb::CLng(v); }

// The link of one item to its detail page, as a call label the second pass expands.
std::string ItemHref(const ado::Recordset& row) {
  const std::string type = row.Get("typeid").Text();
  const std::string id = row.Get("newsid").Text();
  std::string href;
  href.reserve(32 + type.size() + id.size());
  href.append("/info/detail/{Qv_href(4,0,").append(type).append(",0,").append(id).append(")}");
  return href;
}

// The link of a list page of this category, as a call label the second pass expands.
std::string PageHref(const std::string& category, int32_t page_no) {
  return "{Qv_hrefnext(2,0," + category + ",0,0," + std::to_string(page_no) + ")}";
}

// The title as the list shows it: whole up to 30 characters, else its first 28 and "...".
std::string ListTitle(const Variant& title) {
  const std::string text = title.Text();
  if (vb::Len(text) > 30) return vb::Left(text, 28) + "...";
  return text;
}

using frame::Statements;

void WriteRows(PageObject& page, const Statements& run, const std::shared_ptr<ado::Recordset>& list) {
  Variant& body = page[Qv_L_BODY];
  run([&] { news::Append(body, kListHead); });
  // rowcount only goes down, so the loop ends even when the record set keeps failing.
  while (Whole(page[f::rowcount]) > 0) {
    // A failing end test goes on, as the row count still bounds the loop.
    if (!run.Test([&] { return !list->Eof(); }, /*on_failure=*/true)) break;
    run([&] {
      const bool first_colour = page[icolor].is_empty() || Whole(page[icolor]) == 0;
      news::Append(body, std::string("<tr ") + (first_colour ? "bgColor=#f9f9f9" : "bgColor=#ffffff") + ">\r\n");
    });
    run([&] {
      news::Append(body, "<td width=\"84%\" class=s><IMG src=\"/info/images/club_index_15.gif\" "
                         "width=12 height=14 align=\"absmiddle\">&nbsp;<a href=\"" +
                             ItemHref(*list) + "\" target=_blank>" + ListTitle(list->Get("title")) +
                             "</a></td>\r\n");
    });
    run([&] {
      Variant when = list->Get("dateandtime");
      Variant style{int32_t{2}};
      news::Append(body, "<td width=\"16%\" align=right> <p align=\"left\" class=s>[" +
                             frame::FormatDate(page, when, style).Text() + "] </td>\r\n");
    });
    run([&] { news::Append(body, "</tr>\r\n"); });
    int32_t colour = page[icolor].is_empty() ? 0 : Whole(page[icolor]);
    colour = colour + 1 > 1 ? 0 : colour + 1;
    page[icolor] = Variant(colour);
    page[f::rowcount] = Variant(Whole(page[f::rowcount]) - 1);
    run([&] { list->MoveNext(); });
  }
}

void WritePager(PageObject& page) {
  const std::string category = page[ttid].Text();
  const int32_t shown = Whole(page[currentPage2]);
  const int32_t pages = Whole(page[mpage2]);
  page[gopage] = page[currentPage2];
  page[totalpage] = page[mpage2];
  int32_t block = kPagerBlock * ((shown - 1) / kPagerBlock) + 1;

  std::string pager;
  if (block == 1) {
    pager += "<span disabled>【←前5页</span>&nbsp;";
  } else {
    pager += "<span disabled>【</span><a href=" + PageHref(category, block - kPagerBlock) + ">←前5页</a>&nbsp;";
  }
  int32_t count = 1;
  for (; count <= kPagerBlock && block <= pages; ++count, ++block) {
    if (block == shown) {
      pager += "<font color=#FF0000>[<b>" + std::to_string(block) + "</b>]</font>";
    } else {
      pager += " <a href=" + PageHref(category, block) + ">[" + std::to_string(block) + "]</a> ";
    }
  }
  page[blockPage] = Variant(block);
  if (block > pages) {
    pager += "&nbsp;<span disabled>后5页→】";
  } else {
    pager += "&nbsp;<a href=" + PageHref(category, block) + ">后5页→</a><span disabled>】";
  }
  pager += " 直接到第 ";
  pager += "<select onchange=if(this.options[this.selectedIndex].value!=''){location=this.options["
           "this.selectedIndex].value;}>";
  for (int32_t k = 1; k <= pages; ++k) {
    pager += "<option value=" + PageHref(category, k) + " " + (k == shown ? "selected" : "") + ">" +
             std::to_string(k) + "</option>";
  }
  page[f::i] = Variant(pages + 1);
  pager += "</select>";
  pager += " 页<Br><Br>";

  const int32_t total = Whole(page[f::totalrec]);
  const int32_t first = kRowsPerPage * (shown - 1) + 1;
  const int32_t last = std::min(kRowsPerPage * shown, total);
  page[Startinfo] = Variant(first);
  page[Endinfo] = Variant(last);
  pager += "&nbsp;&nbsp;共 " + std::to_string(total) + " 条信息 当前显示第 " + std::to_string(first) + " - " +
           std::to_string(last) + " 条 每页 " + page[f::msg_per_page].Text() + " 条信息 共 " +
           std::to_string(pages) + " 页";
  news::Append(page[Qv_L_BODY], pager);
}

// A box's record set, in `rs` in place of the one before it; until its query has run it is
// closed, so a box whose query failed reads as one without rows.
std::shared_ptr<ado::Recordset> NewBox(PageObject& page) {
  auto box = std::make_shared<ado::Recordset>();
  page[f::rs] = Variant(vb::ObjectRef(box));
  return box;
}
void OpenBox(PageObject& page, ado::Recordset& box) {
  box.Open(page[sql].Text(), news::PageConnection(page), ado::adOpenKeyset, ado::adLockReadOnly);
}

// The newest-items box: every row of its query (at most 25), or its text for none.
void WriteNewestBox(PageObject& page, const Statements& run) {
  std::shared_ptr<ado::Recordset> box = NewBox(page);
  run([&] {
    page[sql] =
        Variant("select top 25 * from news where typeid=" + RowNumber(page[ttid]) + " order by NewsID Desc");
    OpenBox(page, *box);
  });
  // A box whose query failed shows its text for no rows.
  if (run.Test([&] { return box->Eof(); }, /*on_failure=*/true)) {
    run([&] { news::Append(page[Qv_L_NEW], kNoNewest); });
    return;
  }
  for (int32_t row = 0; row < kNewestRows; ++row) {
    if (!run.Test([&] { return !box->Eof(); }, /*on_failure=*/false)) break;
    run([&] {
      news::Append(page[Qv_L_NEW], "<a href='" + ItemHref(*box) +
                                       "' target='_blank' class=white><font color='#FFFFFF'>" +
                                       box->Get("title").Text() + "</font></a>&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;");
    });
    run([&] { box->MoveNext(); });
  }
}

// A box that shows the first row of its query, or its text for none.
void WriteFirstRowBox(PageObject& page, const Statements& run, const std::string& condition,
                      const frame::Field& target, std::string_view none_text,
                      const std::function<std::string(const ado::Recordset&)>& show) {
  std::shared_ptr<ado::Recordset> box = NewBox(page);
  run([&] {
    page[sql] = Variant("select * from news where typeid=" + RowNumber(page[ttid]) + condition);
    OpenBox(page, *box);
  });
  if (run.Test([&] { return box->Eof(); }, /*on_failure=*/true)) {
    run([&] { news::Append(page[target], none_text); });
  } else {
    run([&] { news::Append(page[target], show(*box)); });
  }
}

std::string PictureBox(const ado::Recordset& row) {
  return "<DIV align=center><a href='" + ItemHref(row) + "' target='_blank' class='s'><img src='/UploadFile/" +
         row.Get("picture").Text() +
         "' width='170' height='142' hspace='5' vspace'5' class='porductborder'><br><br>" +
         vb::Left(row.Get("title").Text(), 13) + "</a></div>";
}

std::string RecommendedBox(const ado::Recordset& row) {
  return "<a href='" + ItemHref(row) + "' target='_blank' class=white><FONT class=S1 color=#3D362B>" +
         row.Get("title").Text() + "</font></a>";
}

void NewsList(PageObject& page) {
  web::Response& response = frame::Response();

  // The category id; a malformed one is refused before anything else.
  const Variant category_id = frame::WholeIdIfGiven(frame::Request()("typeid"), frame::WholeForm::Signed);

  // The static copy: both switches are compared before either decides.
  frame::RedirectToStaticCopy(page, frame::StaticCaller::ListPage, frame::StaticPageKind::NewsCategory,
                              {"typeid"});

  // The template.
  page[pencat] = labels::ReadTemplate(page, "info_list", &f::rs);

  // The position of the category and the list page asked for.
  page[f::currentPage] = Variant(news::RequestedPosition("page"));
  page[currentPage2] = Variant(news::RequestedListPage("page2"));

  // The category; only position 1 stands on it.
  page[MaxPerPage] = Variant(int16_t{1});
  auto category = news::OpenReadOnly(page, f::rs, kCategoryQuery, {category_id});
  if (!category->Eof()) {
    category->SetPageSize(page[MaxPerPage]);
    page[mpage] = Variant(category->PageCount());
    category->Move(Variant(Whole(page[MaxPerPage]) * (Whole(page[f::currentPage]) - 1)));
    if (vb::Compare(page[mpage], page[f::currentPage]) != vb::CompareResult::Less) {
      page[ttid] = category->Get("typeid");
      page[ttname] = category->Get("type");
    }
  }
  category->Close();

  // No such category, or a position past it: nothing is written.
  if (vb::Compare(page[mpage], page[f::currentPage]) == vb::CompareResult::Less) {
    page[f::rs] = Variant::Nothing();
    news::CloseConnection(page);
    return;
  }

  // Every item of the category, newest first.
  page[f::msg_per_page] = Variant(kRowsPerPage);
  auto list = news::OpenReadOnly(
      page, f::rs, "select * from news where typeid=" + RowNumber(page[ttid]) + " order by newsID desc");
  const bool has_items = !list->Eof();
  if (has_items) {
    page[f::totalrec] = Variant(list->RecordCount());
    list->SetPageSize(kRowsPerPage);
    page[mpage2] = Variant(list->PageCount());
    page[f::rowcount] = Variant(kRowsPerPage);
    if (Whole(page[mpage2]) >= Whole(page[currentPage2])) page[tttid] = page[currentPage2];
  }

  // The list page shown; a page past the last row shows page 1.
  Statements run;
  if (has_items) {
    const int32_t total = list->RecordCount();
    page[f::totalrec] = Variant(total);
    page[f::n] = Variant(total / kRowsPerPage + (total % kRowsPerPage != 0 ? 1 : 0));
    page[currentPage2] = Variant(news::RequestedListPage("page2"));
    if (kRowsPerPage * (Whole(page[currentPage2]) - 1) >= total) page[currentPage2] = Variant(int16_t{1});
    list->SetAbsolutePage(page[currentPage2]);
    page[f::rowcount] = Variant(list->PageSize());
    if (!frame::Request()("page2").Text().empty()) run.PassOverFailures();
  }

  // The rows, or the text for a category without items.
  if (run.Test([&] { return list->Eof(); }, /*on_failure=*/true)) {
    run([&] { news::Append(page[Qv_L_BODY], kNoItems); });
  } else {
    WriteRows(page, run, list);
  }

  // The pager inside its frame.
  run([&] { news::Append(page[Qv_L_BODY], kPagerFrame); });
  if (has_items) run([&] { WritePager(page); });
  run([&] { news::Append(page[Qv_L_BODY], kFrameEnd); });

  // The four boxes.
  WriteNewestBox(page, run);
  WriteFirstRowBox(page, run, " and homehot=1 and picture<>'nopicture.gif' order by NewsID desc", Qv_L_PICPT,
                   kNoHotPicture, PictureBox);
  WriteFirstRowBox(page, run, " and homehot<>1 and picture<>'nopicture.gif' order by NewsID desc", Qv_L_PICTJ,
                   kNoOtherPicture, PictureBox);
  WriteFirstRowBox(page, run, " and tjnews=1 order by NewsID Desc", Qv_L_HOT, kNoRecommended, RecommendedBox);

  // Title fields.
  run([&] { news::Append(page[Qv_L_TITLE], page[ttname].Text() + "资讯"); });
  run([&] { news::Append(page[Qv_L_DATE], page.CallHelper("zixun_datetime_erji", frame::HelperArgs{}).Text()); });
  run([&] { news::Append(page[Qv_L_TYPID], page[ttid].Text()); });

  // Expansion and output.
  run([&] {
    page[pencat] = labels::Yult_HtmlResult(page, page[pencat]);
    response.Write(page[pencat]);
  });

  // Closing.
  run([&] {
    page[f::rs] = Variant::Nothing();
    news::CloseConnection(page);
  });
}

// The category's items of the last 7 days (the database's own clock), or Empty and one ErrorLog
// line under this method's name.
void CountLastWeek(PageObject& page, frame::HelperArgs&, Variant& result) {
  page[sql] = Variant("select count(newsid) from news where typeid=" + RowNumber(page[ttid]) +
                      " and dateandtime>=getdate()-7");
  auto count = news::PageConnection(page)->Execute(page[sql].Text());
  result = count->Get(0);
}

}  // namespace
}  // namespace qv::pages
