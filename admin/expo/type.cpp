// Class55, "\admin\expo\type.asp": the categories of exhibition information as a grid of three
// cells a row, each with the links of the category editor class_ok.asp, or the add link when
// there is no category.
#include "admin/lists/category_lists.h"
#include "frame/admin_access.h"
#include "frame/fields.h"
#include "frame/page_object.h"
#include "frame/prologue.h"

namespace qv::pages {
namespace {

using frame::f::sql;
const frame::Field rstype{"rstype"};
const frame::Field j{"j"};

constexpr std::string_view kCellOpen =
    "          <td width=\"28%\" height=\"25\" class=\"Forumrow\"><p style=\"line-height: 150%\">"
    "<IMG src=\"../images_new/plus.gif\" width=\"9\" height=\"9\"> ";

const frame::PageClass kClass55{{
    .class_name = "Class55",
    .page_path = "\\admin\\expo\\type.asp",
    .fields = frame::Fields(frame::kPrologueFields, frame::kCounterFields, "sql", "rstype", "j"),
    .blocks = {{1, frame::AdminAccessCheckFor("Class55")},  // guard, login and code 82
               {2, frame::PagePrologue},
               {3, frame::PagePrologue},
               {5, lists::GridQueryBlock(rstype, sql, "select * from expoinfotype ")},
               {6, lists::GridBlock(rstype, j, lists::kClassOkGrid, lists::ClassOkCell(kCellOpen, "id", "type"))},
               {8, frame::SiteFooter}},
}};
QV_PAGE_CLASS(kClass55);

}  // namespace
}  // namespace qv::pages
