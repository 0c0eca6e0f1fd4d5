// Class244, "\admin\webtemp\tarvoni_css.asp": the editor of the site's five style sheets; each
// row shows the label that inserts its sheet into a template ("{Qv_css1}" ...).
#include "admin/webtemp/template_editor_page.h"

namespace qv::pages::webtemp {
namespace {

// Builds the five-sheet form as data and hands it to the shared template editor, which shows it
// when the action is empty and stores it on a "saveedit" POST. Rows are joined pieces; their
// textareas are filled from the stored row on each view. A post carrying only css2 updates css2
// and leaves the other sheets as stored.
constexpr FrameStyle kFrame{.end = ""};

// Rows 3 to 5: no widths, the label-tag line closes the cell.
Pieces NarrowRow(const std::string& n) {
  // For n = "3" this gives "css3", which serves as slot name, textarea name and id, and
  // resize-link argument, so all must agree.
  const std::string column = "css" + n;
  return Join(
      {Lines({"    <tr>",
              "      <td class=\"forumRowHighlight\" height=40 align=left><p>网站样式表（.css）" + n + "</p>",
              "          <p>调用标签：<span class=\"style1\">{Qv_css" + n + "}</span></p></td>"}),
       EditCell(column, false, "</textarea></td>"), Lines({ResizeCell(column, false, "</td>"), "    </tr>"})});
}

// Each slot needs exactly one edit cell across head, rows and foot; otherwise the start-up check
// throws std::logic_error. A new sheet therefore needs both a slot and a row.
const frame::PageClass kClass244{TemplateEditorPage({
    .class_name = "Class244",
    .page_path = "\\admin\\webtemp\\tarvoni_css.asp",
    .slots = {"css1", "css2", "css3", "css4", "css5"},
    .head = FormHead("网站风格CSS样式表管理", kFrame),
    .rows =
        {Join(
             {Lines(
                  {"    <tr>",
                   "      <td class=\"forumRowHighlight\" width=33% height=40 align=left><p>网站样式表（.css）1</p>",
                   "          <p>调用标签：<span class=\"style1\">{Qv_css1}</span><br>", "        </p></td>"}),
              EditCell("css1", true, "</textarea></td>"),
              Lines({ResizeCell("css1", true, " </td>"), "    </tr>"})}),
         Join({Lines({"    <tr>", "      <td class=\"forumRowHighlight\" width=33% height=40 align=left><p><br>",
                      "        网站样式表（.css）2</p>",
                      "          <p>调用标签：<span class=\"style1\">{Qv_css2}</span><br>", "        </p>",
                      "      </td>"}),
               EditCell("css2", true, "</textarea></td>"),
               Lines({ResizeCell("css2", true, " </td>"), "    </tr>"})}),
         NarrowRow("3"), NarrowRow("4"), NarrowRow("5")},
    .foot = FormFoot(kFrame),
    .result_header = "保存网站风格CSS样式表",
    .result_message = "网站风格CSS样式表保存成功！",
    .back_link = "tarvoni_css.asp",
})};
QV_PAGE_CLASS(kClass244);

}  // namespace
}  // namespace qv::pages::webtemp
