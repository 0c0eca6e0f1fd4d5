// Class242, "\admin\webtemp\tarvoni_about.asp": the editor of the thirteen about-us page
// templates; every row links to a template package.
#include <string>
#include <vector>

#include "admin/webtemp/template_editor_page.h"

namespace qv::pages::webtemp {
namespace {

struct AboutSlot {
  std::string_view column;
  std::string_view section;  // the name between the double-byte quotes
  std::string_view suffix;   // what follows the closing quote
};
constexpr AboutSlot kSlots[] = {
    {"about_index", "关于我们", "首页模版：</p>"},   {"about_products", "合作代理", "页模版：</p>"},
    {"about_service", "客服中心", "页模版：</p>"},   {"about_job", "诚聘英才", "首页模版：</p>"},
    {"about_copyright", "网站声明", "页模版：</p>"}, {"about_sitmap", "网站地图", "页模版：</p>"},
    {"about_pop", "广告服务", "页模版：</p>"},       {"about_link", "友情链接", "首页模版：</p>"},
    {"about_contact", "联系我们", "页模版：</p>"},   {"about_Fwtk", "服务条款", "页模版：</p>"},
    {"about_fali", "法律声明", "页模版：</p>"},      {"about_yssm", "隐私声明", "页模版：</p>"},
    {"about_copy", "商标声明", "页模版：</p>"},
};

// Rows 1 and 2 carry the widths and write their label on one line; the later rows write it
// over three lines and close the label cell with the package line.
Pieces AboutRow(size_t index) {
  const AboutSlot& s = kSlots[index];
  const std::string column(s.column);
  const std::string package = index == 1 ? "help_2.rar" : "help_1.rar";
  const bool first_two = index < 2;
  Pieces label = first_two
                     ? Join({Lines({"      <td class=\"forumRowHighlight\" width=33% height=40 align=left><p> “" +
                                    std::string(s.section) + "”" + std::string(s.suffix)}),
                             PackageLine("        <p>", package, "<br>"), Lines({"        </p></td> "})})
                     : Join({Lines({"      <td class=\"forumRowHighlight\" height=40 align=left><p>“", s.section,
                                    "”" + std::string(s.suffix)}),
                             PackageLine("        <p>", package, "</p></td>")});
  return Join({Lines({"\t<tr> "}), label, EditCell(column, first_two),
               Lines({ResizeCell(column, first_two), "    </tr> "})});
}

std::vector<Pieces> AboutRows() {
  std::vector<Pieces> rows;
  for (size_t i = 0; i < std::size(kSlots); ++i) rows.push_back(AboutRow(i));
  return rows;
}

std::vector<std::string> Slots() {
  std::vector<std::string> slots;
  for (const AboutSlot& s : kSlots) slots.emplace_back(s.column);
  return slots;
}

const frame::PageClass kClass242{TemplateEditorPage({
    .class_name = "Class242",
    .page_path = "\\admin\\webtemp\\tarvoni_about.asp",
    .slots = Slots(),
    .head = FormHead("“关于我们”模板风格管理"),
    .rows = AboutRows(),
    .foot = FormFoot(),
    .result_message = "“关于我们”模板保存成功！",
    .back_link = "tarvoni_about.asp",
})};
QV_PAGE_CLASS(kClass242);

}  // namespace
}  // namespace qv::pages::webtemp
