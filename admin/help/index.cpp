// Class65, "\admin\help\index.asp": the back-office list of help articles, newest first, 20 a
// page, narrowed to one category ("sortid"), one sub-category ("typeid") and titles holding a
// search word (marked without regard to letter case), with the category options of the search
// form and the batch delete of the ticked articles (the rows only). An article whose category or
// sub-category is gone is listed without that link.
#include <string>

#include "admin/lists/category_lists.h"
#include "admin/lists/review_list.h"
#include "frame/admin_access.h"
#include "frame/fields.h"
#include "frame/helpers.h"
#include "frame/page_object.h"
#include "frame/page_values.h"
#include "frame/paging.h"
#include "frame/prologue.h"
#include "labels/escape.h"
#include "platform/ado/ado.h"
#include "platform/web/web.h"

namespace qv::pages {
namespace {

using frame::PageObject;
using lists::Write;
using vb::Variant;
namespace f = frame::f;
namespace lf = lists::lf;

const frame::Field sortid{"sortid"};
const frame::Field typeid_{"typeid"};  // (typeid is a C++ keyword)
const frame::Field rs1{"rs1"};
const frame::Field rs3{"rs3"};
const frame::Field rs5{"rs5"};

constexpr lists::NumberFilter kFilters[] = {{.key = "sortid", .column = "sortid"},
                                            {.key = "typeid", .column = "typeid"}};

constexpr lists::ListQuery kQuery{
    .select = "select * from help",
    .number_filters = kFilters,
    .search_column = "showname",
    .order = "id desc",
};

constexpr lists::OptionList kCategoryOptions{
    .query = "select * from help_sort", .value_column = "sortid", .text_column = "sort"};

// The deletes come first; a malformed filter is refused after them.
void Intake(PageObject& page) {
  frame::BatchDelete(page, {.failed_text = {}});  // a failed delete writes its own message
  lists::TakeSearchWord(page);
  lists::TakeNumber(page, "sortid", lists::MissingNumber::NoFilter);
  lists::TakeNumber(page, "typeid", lists::MissingNumber::NoFilter);
  lists::OpenList(page, kQuery);
}

void WriteHeader();
void WriteRow(PageObject& page, ado::Recordset& article);
void WritePager(PageObject& page);

void DeleteArticle(PageObject& page, const Variant& id) {
  lists::DeleteRow(page, "delete from help where id=?", id, lists::kDeleteFailedMessage);
}

const frame::PageClass kClass65{{
    .class_name = "Class65",
    .page_path = "\\admin\\help\\index.asp",
    .fields = frame::Fields(frame::kPrologueFields, frame::kCounterFields, "idlist", "idarr", "i", "log_id",
                            lf::keywords, sortid, typeid_, lf::sql, f::rs, "msg_per_page", "totalrec", "n",
                            "currentPage", "rowcount", rs1, "re", lf::result, rs3, rs5),
    .blocks = {{1, frame::AdminAccessCheckFor("Class65")},  // guard, login and code 91
               {2, frame::PagePrologue},
               {3, frame::EmptyBlock},
               {4, frame::PagePrologue},
               {6, Intake},
               {7, lists::WriteField(lf::keywords)},  // search box
               {8, lists::OptionsBlock(rs1, kCategoryOptions)},
               {9, frame::EmptyBlock},
               {10, frame::PagingSetup},
               {11, lists::ListTableBlock(WriteRow, WriteHeader)},
               {12, WritePager},
               {14, frame::SiteFooter}},
    .helpers = {lists::DeleteAnnounce(DeleteArticle), frame::helpers::kReplaceText, frame::helpers::kCheckStr,
                frame::helpers::kChkrequest, frame::helpers::kFormatDate, frame::helpers::kListPages},
}};
QV_PAGE_CLASS(kClass65);

void WriteHeader() {
  Write(" </td></tr>\r\n");
  Write("    <TR height=25 class=bodytitle>\r\n");
  Write("<TD width=\"446\" align=\"left\" class=bodytitle><font color=\"ff6600\"><b>标题</b></font></td>\r\n");
  Write("<TD width=\"263\" align=\"left\" class=bodytitle><font color=\"ff6600\"><b>所属类别</b></font></td>\r\n");
  Write(
      "<TD width=\"113\" align=\"center\" class=bodytitle><font color=\"ff6600\"><b>发布日期</b></font></td>\r\n");
  Write("<TD width=\"62\" align=\"center\" class=bodytitle><font color=\"ff6600\"><b>修改</b></font></td>\r\n");
  Write("<TD width=\"57\" align=\"center\" class=bodytitle><input type='submit' value='删除'></td>\r\n");
  Write("</TR>\r\n");
}

// The single row of a lookup, run on conn into the page field `into`.
std::shared_ptr<ado::Recordset> Lookup(PageObject& page, const frame::Field& into, std::string_view sql,
                                       const Variant& key) {
  auto row = frame::PageConnection(page)->Execute(sql, {key});
  page[into] = Variant(vb::ObjectRef(row));
  return row;
}

void WriteRow(PageObject& page, ado::Recordset& article) {
  const std::string id = article("id").Text();
  const std::string article_sortid = article("sortid").Text();
  Write("\r\n<TR height=\"20\"> \r\n");
  Write("<TD align=\"left\" class=forumRow><a href=\"/help/bin/show.asp?id=" + id + "\" target=\"_blank\">");
  page[lf::result] = Variant(lists::MarkSearchWord(labels::DisplayEscape(article("showname").Text()),
                                                   page[lf::keywords].Text(), lists::MarkCase::IgnoreCase));
  Write(page[lf::result].Text() + "</a></td>\r\n");

  // A category or sub-category deleted since leaves its link out; the row goes on.
  Write("<TD align=\"left\" class=forumRow>");
  auto category = Lookup(page, rs3, "select sortid,[sort] from help_sort where sortid=?", article("sortid"));
  if (!category->Eof()) {
    Write("<a href='index.asp?sortid=" + (*category)("sortid").Text() + "'>" +
          labels::DisplayEscape((*category)("sort").Text()) + "</a>");
  }
  Write(" > ");
  auto subcategory = Lookup(page, rs5, "select typeid,typename from help_type where typeid=?", article("typeid"));
  if (!subcategory->Eof()) {
    Write("<a href='index.asp?sortid=" + article_sortid + "&typeid=" + (*subcategory)("typeid").Text() + "'>" +
          labels::DisplayEscape((*subcategory)("typename").Text()) + "</a>");
  }
  Write("</td>\r\n");

  Variant date = article("dateandtime").Value();
  Variant style(int16_t{2});
  Write("<TD width=\"113\" align=\"center\" class=forumRow>" + frame::FormatDate(page, date, style).Text() +
        "　</td>\r\n");
  Write("<TD align=\"center\" class=forumRow><a href=\"edit.asp?id=" + id + "\">修改</a></td>\r\n");
  Write("<TD width=\"57\" align=\"center\" class=forumRow>" + lists::TickBox(id) + "</td>\r\n");
  Write("</TR>\r\n");
}

void WritePager(PageObject& page) {
  lists::WritePager(page, lists::ListLink("index.asp", {{"sortid", page[sortid].Text()},
                                                        {"typeid", page[typeid_].Text()},
                                                        {"keywords", lists::SearchWordForLinks()}}));
}

}  // namespace
}  // namespace qv::pages
