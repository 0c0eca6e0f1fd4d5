// Class46, "\admin\expo\info.asp": the back-office list of exhibition information, newest first,
// 20 a page, narrowed to one category ("typeid") and to titles holding a search word (marked
// letter for letter), with the category options of the search form and the batch delete of the
// ticked articles (the rows only).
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
#include "platform/ado/ado.h"
#include "platform/web/web.h"

namespace qv::pages {
namespace {

using frame::PageObject;
using lists::Write;
using vb::Variant;
namespace f = frame::f;
namespace lf = lists::lf;

const frame::Field typeid_{"typeid"};  // (typeid is a C++ keyword)
const frame::Field rs1{"rs1"};
const frame::Field rs5{"rs5"};

constexpr lists::NumberFilter kCategoryFilter[] = {{.key = "typeid", .column = "typeid"}};

constexpr lists::ListQuery kQuery{
    .select = "select * from expoinfo",
    .number_filters = kCategoryFilter,
    .search_column = "title",
    .order = "id desc",
};

constexpr lists::OptionList kCategoryOptions{
    .query = "select * from expoinfotype", .value_column = "id", .text_column = "type"};

// The deletes come first; a malformed category filter is refused after them.
void Intake(PageObject& page) {
  frame::BatchDelete(page);
  lists::TakeSearchWord(page);
  lists::TakeNumberFilter(page, "typeid");
  lists::OpenList(page, kQuery);
}

void WriteTable(PageObject& page);
void WritePager(PageObject& page);

void DeleteArticle(PageObject& page, const Variant& id) {
  lists::DeleteRow(page, "delete from expoinfo where id=?", id, lists::kDeleteFailedMessage);
}

const frame::PageClass kClass46{{
    .class_name = "Class46",
    .page_path = "\\admin\\expo\\info.asp",
    .fields = frame::Fields(frame::kPrologueFields, frame::kCounterFields, "idlist", "idarr", "i", "log_id",
                            "keywords", "typeid", "sql", "rs", "msg_per_page", "totalrec", "n", "currentPage",
                            "rowcount", "rs1", "rs5"),
    .blocks = {{1, frame::AdminAccessCheckFor("Class46")},  // guard, login and code 83
               {2, frame::PagePrologue},
               {3, frame::EmptyBlock},
               {4, frame::PagePrologue},
               {6, Intake},
               {7, lists::WriteField(lf::keywords)},  // search box
               {8, lists::OptionsBlock(rs1, kCategoryOptions)},
               {9, frame::EmptyBlock},
               {10, frame::PagingSetup},
               {11, WriteTable},
               {12, WritePager},
               {14, frame::SiteFooter}},
    .helpers = {lists::DeleteAnnounce(DeleteArticle),
                frame::helpers::kReplaceText,
                frame::helpers::kCheckStr,
                frame::helpers::kChkrequest,
                frame::helpers::kFormatDate,
                frame::helpers::kListPages},
}};
QV_PAGE_CLASS(kClass46);

void WriteHeader() {
  Write("      </td>\r\n");
  Write("    </tr>\r\n");
  Write("    <tr height=25 class=bodytitle>\r\n");
  Write("      <td width=\"60%\" align=\"left\" class=bodytitle><font color=\"ff6600\"><b>信息标题</b></font></td>\r\n");
  Write("      <td width=\"12%\" align=\"center\" class=bodytitle><font color=\"ff6600\"><b>所属类别</b></font></td>\r\n");
  Write("      <td width=\"14%\" align=\"center\" class=bodytitle><font color=\"ff6600\"><b>发布日期</b></font></td>\r\n");
  Write("      <td width=\"7%\" align=\"center\" class=bodytitle><font color=\"ff6600\"><b>修改</b></font></td>\r\n");
  Write("      <td width=\"7%\" align=\"center\" class=bodytitle>" + lists::DeleteButton(lists::DeleteConfirm::InForm) +
        "</td>\r\n");
  Write("    </tr>\r\n");
  Write("    ");
}

void WriteRow(PageObject& page, ado::Recordset& article) {
  const std::string id = article("id").Text();
  Write("\r\n");
  Write("    <tr height=\"20\">\r\n");
  // Titles are written by administrators only and shown as stored; the mark is letter for letter.
  Write("      <td align=\"left\" class=forumRow> <a href=\"editinfo.asp?id=" + id + "\" target=\"_blank\">" +
        lists::MarkSearchWord(article("title").Text(), page[lf::keywords].Text(), lists::MarkCase::MatchCase) +
        "</a> ");
  if (lists::IsNumber(article("tj"), 1)) {
    Write("<img src=\"../images/thanx.gif\" alt=\"此条信息已设置推荐,点击修改可重新设置推荐属性！\" width=\"19\" "
          "height=\"19\" align=\"absmiddle\">");
  }
  Write(" ");
  const Variant picture = article("picture").Value();
  if (!picture.is_null() && picture.Text() != lists::kNoPicture) {
    Write("<img src=\"../images/haveimg.gif\" alt=\"包含标题图片：&lt;br&gt;&lt;img src=/UploadFile/" +
          picture.Text() + " border=1 width=220 height=150&gt;\" width=\"12\" height=\"12\" border=\"0\">\r\n        ");
  }
  Write("</td>\r\n");

  Write("      <td class=forumRow align=\"center\">\r\n        ");
  // A category deleted since leaves the cell empty; the row and the later rows are written.
  auto category = frame::OpenReadOnly(page, rs5, "select * from expoinfotype where id=?", {article("typeid").Value()});
  if (!category->Eof()) {
    Write("<a href='info.asp?typeid=" + (*category)("id").Text() + "'>" + (*category)("type").Text() + "</a>");
  }
  Write("</td>\r\n");

  Variant date = article("dateandtime").Value();
  Variant style(int16_t{2});
  Write("      <td width=\"113\" align=\"center\" class=forumRow>" + frame::FormatDate(page, date, style).Text() +
        "　</td>\r\n");
  Write("      <td align=\"center\" class=forumRow><a href=\"editinfo.asp?id=" + id + "\">修改</a></td>\r\n");
  Write("      <td width=\"57\" align=\"center\" class=forumRow>" + lists::TickBox(id) + "</td>\r\n");
  Write("    </tr>\r\n    ");
}

void WriteTable(PageObject& page) {
  auto list = page[f::rs].As<ado::Recordset>();
  if (!list->Eof()) WriteHeader();
  frame::ForEachListRow(page, [&] { WriteRow(page, *list); });
}

void WritePager(PageObject& page) {
  lists::WritePager(page, lists::ListLink("info.asp", {{"typeid", page[typeid_].Text()},
                                                       {"keywords", lists::SearchWordForLinks()}}));
}

}  // namespace
}  // namespace qv::pages
