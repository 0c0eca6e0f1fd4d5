// Class67, "\admin\help\sort.asp": the help categories as a grid of three cells a row, each
// leading to its sub-categories (type.asp), to its rename form and, through the host page's
// del_help_sort, to its delete on Admin_Class_Ok.asp; the add link when there is no category.
#include <string>

#include "admin/lists/category_lists.h"
#include "frame/admin_access.h"
#include "frame/fields.h"
#include "frame/page_object.h"
#include "frame/prologue.h"
#include "labels/escape.h"
#include "platform/ado/ado.h"

namespace qv::pages {
namespace {

using frame::f::sql;
const frame::Field rssort{"rssort"};
const frame::Field j{"j"};

constexpr lists::GridLayout kGrid{
    .empty_message =
        "<br><br><div align='center'>暂无类别请<a href=admin_class_ok.asp?action=add_help_sort>添加</a></div><br><br>",
    .after_cell = "",
    .row_break = "</tr><tr>",
    .after_break = "\r\n",
};

std::string Cell(ado::Recordset& row) {
  const std::string id = row("sortid").Text();
  return "<td width=\"28%\" height=\"25\" align=\"left\" class=\"Forumrow\"><p style=\"line-height: 150%\">"
         "<IMG src=\"../images_new/plus.gif\" width=\"9\" height=\"9\"> <a href=\"type.asp?sortid=" +
         id + "\">" + labels::DisplayEscape(row("sort").Text()) +
         "</a> 〖<a href=Admin_class_ok.asp?action=edit_help_sort&id=" + id +
         "><font color=#ff0000>修改</font></a>│<a href='javascript:del_help_sort(" + id +
         ")'><font color=#ff0000>删除</font></a>〗</td>\r\n";
}

const frame::PageClass kClass67{{
    .class_name = "Class67",
    .page_path = "\\admin\\help\\sort.asp",
    .fields = frame::Fields(frame::kPrologueFields, frame::kCounterFields, rssort, sql, j),
    .blocks = {{1, frame::AdminAccessCheckFor("Class67")},  // guard, login and code 92
               {2, frame::PagePrologue},
               {3, frame::PagePrologue},
               {5, lists::GridQueryBlock(rssort, sql, "select * from help_sort ")},
               {6, lists::GridBlock(rssort, j, kGrid, Cell)},
               {8, frame::SiteFooter}},
}};
QV_PAGE_CLASS(kClass67);

}  // namespace
}  // namespace qv::pages
