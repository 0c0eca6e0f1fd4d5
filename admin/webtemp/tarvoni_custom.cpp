// Class246, "\admin\webtemp\tarvoni_custom.asp": the editor of the twenty custom page blocks,
// each row holding the block's name in a text box and its HTML in a textarea, with the label
// "{Qv_custom(N)}" that inserts block N into a template.
#include <string>
#include <vector>

#include "admin/webtemp/template_editor_page.h"

namespace qv::pages::webtemp {
namespace {

constexpr FrameStyle kFrame{.lead = " ", .form_close = "</form> "};

// How the rows of the blocks differ: what stands before "<tr> ", the blanks before the text box,
// after it and before its "<br>", the colon of the label-tag line, and the blanks after "</tr>".
struct RowMarks {
  std::string_view before_row;
  int box_indent;
  int after_box;
  int break_indent;
  bool wide_colon;
  int after_close;
};
constexpr RowMarks kMarks[20] = {
    {"    ", 10, 0, 10, true, 1}, {"    ", 10, 0, 10, true, 1},  // 1, 2
    {"\t", 10, 0, 10, true, 1},   {"\t", 10, 0, 10, true, 1},    // 3, 4
    {"\t", 10, 0, 10, true, 0},                                  // 5
    {"\t", 10, 0, 10, true, 1},   {"\t", 10, 0, 10, true, 1},    // 6, 7
    {"\t", 10, 0, 10, true, 1},                                  // 8
    {"", 10, 0, 10, true, 0},                                    // 9
    {"", 8, 10, 8, false, 0},                                    // 10
    {"\t", 10, 10, 8, false, 0},  {"\t", 10, 10, 8, false, 4},   // 11, 12
    {"\t", 8, 10, 8, false, 4},   {"\t", 8, 10, 8, false, 4},    // 13, 14
    {"\t", 8, 10, 8, false, 4},   {"\t", 8, 10, 8, false, 4},    // 15, 16
    {"\t", 8, 10, 8, false, 4},   {"\t", 8, 10, 8, false, 0},    // 17, 18
    {"\t", 8, 10, 8, false, 6},   {"\t", 8, 10, 8, false, 19},   // 19, 20
};

std::string Blanks(int n) { return std::string(static_cast<size_t>(n), ' '); }

Pieces BlockRow(int number) {
  const RowMarks& m = kMarks[number - 1];
  const std::string n = std::to_string(number);
  const std::string name = "custom_name" + n;
  const std::string column = "custom" + n;
  const std::string tag = "<span class=\"style1\">{Qv_custom(" + n + ")}</span>";
  Pieces tag_lines = number == 1 ? Lines({"          调用标签：" + tag + "<br>", "        </p>"})
                                 : Lines({(m.wide_colon ? "调用标签：" : "调用标签:") + tag + "</p>"});
  Pieces resize =
      number == 1 ? Lines({ResizeCell(column, true, " "), "        </td> "}) : Lines({ResizeCell(column, false)});
  return Join(
      {Lines(
           {std::string(m.before_row) + "<tr> ",
            "      <td class=\"forumRowHighlight\" width=33% height=40 align=left><p>自定义网页模版" + n + "："}),
       {Text(Blanks(m.box_indent) + "<input name=\"" + name + "\" type=\"text\" id=\"" + name + "\" value=\""),
        BoxText(name), Line("\" size=\"20\">" + Blanks(m.after_box))},
       Lines({Blanks(m.break_indent) + "<br>", "          <br>"}),
       tag_lines,
       Lines({"      </td> "}),
       EditCell(column, true),
       resize,
       Lines({"    </tr>" + Blanks(m.after_close)})});
}

std::vector<Pieces> BlockRows() {
  std::vector<Pieces> rows;
  for (int n = 1; n <= 20; ++n) rows.push_back(BlockRow(n));
  return rows;
}

// The store order: the twenty texts, then the twenty names.
std::vector<std::string> StoreOrder() {
  std::vector<std::string> slots;
  for (int n = 1; n <= 20; ++n) slots.push_back("custom" + std::to_string(n));
  for (int n = 1; n <= 20; ++n) slots.push_back("custom_name" + std::to_string(n));
  return slots;
}

const frame::PageClass kClass246{TemplateEditorPage({
    .class_name = "Class246",
    .page_path = "\\admin\\webtemp\\tarvoni_custom.asp",
    .slots = StoreOrder(),
    .view_select_blanks = 2,
    .head = FormHead("自定义网页区块模板管理", kFrame),
    .rows = BlockRows(),
    .foot = FormFoot(kFrame),
    .result_message = "网站总模板保存成功！",
    .back_link = "tarvoni_custom.asp",
})};
QV_PAGE_CLASS(kClass246);

}  // namespace
}  // namespace qv::pages::webtemp
