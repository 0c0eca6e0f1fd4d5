// Class245, "\admin\webtemp\tarvoni_css2.asp": the older editor of the five style sheets, with
// its own markup, the call tags written "#Qv_css1#" ..., resize links on the first two rows
// only, and a result table that leads to the current style-sheet editor.
#include "admin/webtemp/template_editor_page.h"

namespace qv::pages::webtemp {
namespace {

// Rows 3 to 5: no widths, an empty cell where the resize links would be.
Pieces NarrowRow(const std::string& n, std::string_view close) {
  const std::string column = "css" + n;
  return Join(
      {Lines({"    <tr>",
              "      <td class=\"forumRowHighlight\" height=40 align=left><p>网站样式表（.css）" + n + "</p>",
              "        <p>调用标签：<span class=\"style1\">#Qv_css" + n + "#</span></p></td>"}),
       EditCell(column, false, "</textarea></td>"),
       Lines({"      <td class=\"forumRowHighlight\">&nbsp;</td>", close})});
}

const frame::PageClass kClass245{TemplateEditorPage({
    .class_name = "Class245",
    .page_path = "\\admin\\webtemp\\tarvoni_css2.asp",
    .blocks = BlockMap::SecondEmptyBlock,
    .slots = {"css1", "css2", "css3", "css4", "css5"},
    .head = FormHead("网站风格CSS样式表管理"),
    .rows =
        {Join(
             {Lines(
                  {"\t<tr> ",
                   "      <td class=\"forumRowHighlight\" width=33% height=40 align=left><p>网站样式表（.css）1</p>",
                   "        <p>调用标签：<span class=\"style1\">#Qv_css1#</span><br>", "        </p></td> "}),
              EditCell("css1", true), Lines({ResizeCell("css1", true), "    </tr><tr> "})}),
         Join(
             {Lines(
                  {"      <td class=\"forumRowHighlight\" width=33% height=40 align=left><p>网站样式表（.css）2</p>",
                   "        <p>调用标签：<span class=\"style1\">#Qv_css2#</span></p>", "        <p><br>",
                   "        </p></td> "}),
              EditCell("css2", true), Lines({ResizeCell("css2", true), "    </tr>"})}),
         NarrowRow("3", "    </tr>"), NarrowRow("4", "    </tr>"), NarrowRow("5", "    </tr> ")},
    .foot = FormFoot(),
    .result_header = "保存网站风格CSS样式表代码",
    .result_message = "网站风格CSS样式表代码保存成功！",
    .back_link = "tarvoni_css.asp",
})};
QV_PAGE_CLASS(kClass245);

}  // namespace
}  // namespace qv::pages::webtemp
