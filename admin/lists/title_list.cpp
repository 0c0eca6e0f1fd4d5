// The titled lists' intake, table and pager. What must stay true here: nothing is deleted on a
// request that is not a POST, and a malformed id list deletes nothing (the frame's batch
// delete); the type filter is checked after the deletes; every request value reaches SQL bound;
// the title's mark is letter for letter, whatever the engine's LIKE matched.
#include "admin/lists/title_list.h"

#include <string>

#include "frame/fields.h"
#include "frame/helpers.h"
#include "frame/page_values.h"
#include "labels/escape.h"
#include "platform/ado/ado.h"
#include "platform/web/web.h"

namespace qv::pages::lists {

namespace f = frame::f;

void TitleListIntake(PageObject& page, const ListQuery& query, const frame::BatchDeleteFields& fields) {
  DeleteThenTakeSearchWord(page, fields);
  for (const NumberFilter& filter : query.number_filters) TakeNumber(page, filter.key, MissingNumber::NoFilter);
  OpenList(page, query);
}

frame::BlockFn TitleListIntakeBlock(ListQuery query, frame::BatchDeleteFields fields) {
  return [query, fields = std::move(fields)](PageObject& page) { TitleListIntake(page, query, fields); };
}

namespace {

void WriteHeader() {
  Write("      </td>\r\n");
  Write("    </tr>\r\n");
  Write("    <tr height=25 class=bodytitle>\r\n");
  Write(
      "      <td width=\"60%\" align=\"left\" class=bodytitle><font color=\"ff6600\"><b>信息标题</b></font></td>\r\n");
  Write(
      "      <td width=\"12%\" align=\"center\" class=bodytitle><font color=\"ff6600\"><b>所属类别</b></font></td>\r\n");
  Write(
      "      <td width=\"14%\" align=\"center\" class=bodytitle><font color=\"ff6600\"><b>发布日期</b></font></td>\r\n");
  Write(
      "      <td width=\"7%\" align=\"center\" class=bodytitle><font color=\"ff6600\"><b>修改</b></font></td>\r\n");
  Write("      <td width=\"7%\" align=\"center\" class=bodytitle>" + DeleteButton(frame::DeleteConfirm::InForm) +
        "</td>\r\n");
  Write("    </tr>\r\n");
  Write("    ");
}

bool Recommended(ado::Recordset& item, const TitleTable& table) {
  for (std::string_view mark : table.marks) {
    if (IsNumber(item(mark), 1)) return true;
  }
  return false;
}

void WriteRow(PageObject& page, ado::Recordset& item, const frame::Field& type_rs, const TitleTable& table) {
  const std::string id = item(table.id_column).Text();
  const std::string edit = std::string(table.edit_link) + id;
  const std::string title = table.title_link.empty() ? edit : std::string(table.title_link) + id;
  Write("\r\n");
  Write("    <tr height=\"20\">\r\n");
  Write("      <td align=\"left\" class=forumRow> <a href=\"" + title + "\" target=\"_blank\">" +
        MarkSearchWord(item("title").Text(), page[lf::keywords].Text(), MarkCase::MatchCase) + "</a> ");
  if (Recommended(item, table)) {
    Write("<img src=\"../images/thanx.gif\" alt=\"此条信息已设置推荐,点击修改可重新设置推荐属性！\" width=\"19\" "
          "height=\"19\" align=\"absmiddle\">");
  }
  Write(" ");
  // NULL is no picture; the empty text is one, as the stored value says.
  const Variant picture = table.pictures ? item("picture").Value() : Variant::Null();
  if (!picture.is_null() && picture.Text() != kNoPicture) {
    Write("<img src=\"../images/haveimg.gif\" alt=\"" + std::string(table.picture_alt) +
          "&lt;br&gt;&lt;img src=/UploadFile/" + picture.Text() +
          " border=1 width=220 height=150&gt;\" width=\"12\" height=\"12\" border=\"0\">\r\n        ");
  }
  Write("</td>\r\n");

  Write("      <td class=forumRow align=\"center\">\r\n        ");
  auto type = frame::OpenReadOnly(page, type_rs, table.type_query, {item("typeid").Value()});
  if (!type->Eof()) {
    Write("<a href='" + std::string(table.type_link) + (*type)(table.type_id_column).Text() + "'>" +
          labels::DisplayEscape((*type)("type").Text()) + std::string(table.type_suffix) + "</a>");
  }
  Write("</td>\r\n");

  Variant date = item("dateandtime").Value();
  Variant style(int16_t{2});
  Write("      <td width=\"113\" align=\"center\" class=forumRow>" + frame::FormatDate(page, date, style).Text() +
        "　</td>\r\n");
  Write("      <td align=\"center\" class=forumRow><a href=\"" + edit + "\">修改</a></td>\r\n");
  Write("      <td width=\"57\" align=\"center\" class=forumRow>" + TickBox(id) + "</td>\r\n");
  Write("    </tr>\r\n    ");
}

}  // namespace

void WriteTitleTable(PageObject& page, const frame::Field& type_rs, const TitleTable& table) {
  auto list = page[f::rs].As<ado::Recordset>();
  frame::ForEachListRow(
      page, [&] { WriteRow(page, *list, type_rs, table); }, [&] { WriteHeader(); });
}

frame::BlockFn TitleTableBlock(const frame::Field& type_rs, TitleTable table) {
  return [&type_rs, table](PageObject& page) { WriteTitleTable(page, type_rs, table); };
}

frame::BlockFn TitlePagerBlock(std::string_view file, std::string_view filter_key) {
  return [file, filter_key](PageObject& page) {
    WritePager(page,
               ListLink(file, {{filter_key, page.field(filter_key).Text()}, {"keywords", SearchWordForLinks()}}));
  };
}

}  // namespace qv::pages::lists
