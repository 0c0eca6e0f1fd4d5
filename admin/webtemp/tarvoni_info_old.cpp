// Class251, "\admin\webtemp\tarvoni_info_old.asp": the older editor of the news category-list
// and detail templates (the current news editor also edits them); its result table leads to
// the current news editor.
#include "admin/webtemp/news_rows.h"
#include "admin/webtemp/template_editor_page.h"

namespace qv::pages::webtemp {
namespace {

const frame::PageClass kClass251{TemplateEditorPage({
    .class_name = "Class251",
    .page_path = "\\admin\\webtemp\\tarvoni_info_old.asp",
    .blocks = BlockMap::SecondEmptyBlock,
    .slots = {"info_detail", "info_list"},
    // The first row's line closes the title row, and one joined line ends row 1 and opens row 2.
    .head = FormHead("商业资讯模板风格管理", {.closes_header_row = false}),
    .rows = NewsListAndDetailRows("    </tr> "),
    .foot = FormFoot(),
    .result_message = "商业资讯模板保存成功！",
    .back_link = "tarvoni_info.asp",
})};
QV_PAGE_CLASS(kClass251);

}  // namespace
}  // namespace qv::pages::webtemp
