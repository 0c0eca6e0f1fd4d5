// Class250, "\admin\webtemp\tarvoni_info.asp": the editor of the news templates: category list,
// detail and hot news (the older news editor edits the first two as well). Its statement names
// the detail template first; the form shows the list first. The first row's line closes the
// title row, a joined line ends row 1 and opens row 2, and the hot-news row has no widths and
// links to the detail template's package.
#include <vector>

#include "admin/webtemp/news_rows.h"
#include "admin/webtemp/template_editor_page.h"

namespace qv::pages::webtemp {
namespace {

// The list and detail rows, then the hot-news row.
std::vector<Pieces> Rows() {
  std::vector<Pieces> rows = NewsListAndDetailRows("    </tr>");
  rows.push_back(Join(
      {Lines({"    <tr>", "      <td class=\"forumRowHighlight\" height=40 align=left><p>商业资讯首页调用：</p>"}),
       PackageLine("      <p>", "info_2.rar", "</p></td>"), EditCell("info_hot", false, "</textarea></td>"),
       Lines({ResizeCell("info_hot", false, "</td>"), "    </tr> "})}));
  return rows;
}

const frame::PageClass kClass250{TemplateEditorPage({
    .class_name = "Class250",
    .page_path = "\\admin\\webtemp\\tarvoni_info.asp",
    .slots = {"info_detail", "info_list", "info_hot"},
    .head = FormHead("商业资讯模板风格管理", {.closes_header_row = false}),
    .rows = Rows(),
    .foot = FormFoot(),
    .result_message = "商业资讯模板保存成功！",
    .back_link = "tarvoni_info.asp",
})};
QV_PAGE_CLASS(kClass250);

}  // namespace
}  // namespace qv::pages::webtemp
