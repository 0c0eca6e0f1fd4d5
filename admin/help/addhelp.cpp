// Class61, "\admin\help\addhelp.asp": what the add form of help articles takes from the
// database and the settings: the category options of its two selects, the sub-categories as the
// script array sall (name, category id, sub-category id of each, as script strings) with which
// the host page ties the sub-category choice to the category choice, and the site name.
#include <string>

#include "admin/lists/category_lists.h"
#include "admin/lists/review_list.h"
#include "frame/admin_access.h"
#include "frame/fields.h"
#include "frame/page_object.h"
#include "frame/page_values.h"
#include "frame/prologue.h"
#include "labels/escape.h"
#include "platform/ado/ado.h"
#include "platform/vb/functions.h"

namespace qv::pages {
namespace {

using frame::PageObject;
using vb::Variant;
namespace f = frame::f;

const frame::Field rs1{"rs1"};
const frame::Field ii{"ii"};

constexpr lists::OptionList kCategoryOptions{
    .query = "select * from help_sort", .value_column = "sortid", .text_column = "sort"};

std::string Quoted(const ado::Recordset& row, std::string_view column) {
  return "\"" + labels::ScriptString(row(column).Text()) + "\"";
}

// One assignment per sub-category, numbered from 0 in the order the rows come; ii counts them.
void WriteSubcategoryArray(PageObject& page) {
  page[ii] = Variant(int32_t{0});
  auto rows = frame::PageConnection(page)->Execute("select * from help_type");
  page[f::rs] = Variant(vb::ObjectRef(rows));
  while (!rows->Eof()) {
    frame::Write("sall[" + std::to_string(vb::CLng(page[ii])) + "]=new Array(" + Quoted(*rows, "typename") + "," +
                 Quoted(*rows, "sortid") + "," + Quoted(*rows, "typeid") + ");\r\n");
    page[ii] = Variant(vb::CLng(page[ii]) + 1);
    rows->MoveNext();
  }
  rows->Close();
  page[f::rs] = Variant::Nothing();
}

const frame::PageClass kClass61{{
    .class_name = "Class61",
    .page_path = "\\admin\\help\\addhelp.asp",
    .fields = frame::Fields(frame::kPrologueFields, frame::kCounterFields, rs1, f::rs, ii, lists::lf::keywords),
    .blocks = {{1, frame::GuardedPagePrologue},
               {2, frame::PagePrologue},
               {4, frame::AdminAccessCheckFor("Class61")},  // login and code 91
               {5, lists::WriteField(lists::lf::keywords)},
               {6, lists::OptionsBlock(rs1, kCategoryOptions)},
               {7, WriteSubcategoryArray},
               {8, lists::OptionsBlock(rs1, kCategoryOptions)},
               {9, frame::WebNameBlock},
               {11, frame::SiteFooter}},
}};
QV_PAGE_CLASS(kClass61);

}  // namespace
}  // namespace qv::pages
