// Class249, "\admin\webtemp\tarvoni_index.asp": the editor of the home-page templates of the site
// and of its sections; most rows link to the template editor of their section, three to a
// template package.
#include <string>

#include "admin/webtemp/template_editor_page.h"

namespace qv::pages::webtemp {
namespace {

constexpr FrameStyle kFrame{.lead = " ", .form_close = "</form> "};

// One row: its first line, label, label-cell lines and last line; row 1's resize cell carries
// the width and closes on a line of its own.
Pieces HomeRow(std::string_view open, std::string_view column, std::string_view label, Pieces label_lines,
               std::string_view close) {
  const bool first = column == "home_index";
  return Join(
      {Lines({open, "      <td class=\"forumRowHighlight\" width=33% height=40 align=left><p>" +
                        std::string(label) + "<br>"}),
       label_lines, EditCell(column, true),
       first ? Lines({ResizeCell(column, true, " "), "        </td> "}) : Lines({ResizeCell(column, false)}),
       Lines({close})});
}

// The link to a section's editor, closing the label's paragraph.
Pieces SectionLink(std::string_view page, std::string_view text, std::string_view u = "u") {
  return Lines({"          <a href=\"" + std::string(page) + "\"><" + std::string(u) + ">" + std::string(text) +
                    "</u></a></p>",
                "      </td> "});
}

const frame::PageClass kClass249{TemplateEditorPage({
    .class_name = "Class249",
    .page_path = "\\admin\\webtemp\\tarvoni_index.asp",
    .slots = {"home_index", "tradeinfo_index", "seller_index", "corporation_index", "productshow_index",
              "vipinfo_index", "expo_index", "info_index", "help_index", "feedback_index"},
    .head = FormHead("网站各大版块首页模板管理", kFrame),
    .rows = {HomeRow("    <tr> ", "home_index", "网站首页模版：", Lines({"        </p>", "      </td> "}),
                     "    </tr> "),
             HomeRow("    <tr> ", "tradeinfo_index", "供应首页模版：",
                     SectionLink("tarvoni_tradeinfo.asp", "进入供应模板", "U"), "    </tr> "),
             HomeRow("\t<tr> ", "seller_index", "求购首页模版：",
                     SectionLink("tarvoni_seller.asp", "进入求购模板"), "    </tr> "),
             HomeRow("\t<tr> ", "corporation_index", "公司库首页模版：",
                     SectionLink("tarvoni_corporation.asp", "进入公司库模板"), "    </tr> "),
             HomeRow("\t<tr> ", "productshow_index", "产品库首页模版：",
                     SectionLink("tarvoni_productshow.asp", "进入产品库模板"), "    </tr>"),
             HomeRow("\t<tr> ", "vipinfo_index", "专项商机模版：",
                     Join({Lines({"          <a href=\"tarvoni_vipinfo.asp\"><u>进入专项商机模板</u></a></p>"}),
                           PackageLine("        <p>", "vipinfo_index.rar", "</p></td> ")}),
                     "    </tr> "),
             HomeRow("\t<tr> ", "expo_index", "展会首页模版：", SectionLink("tarvoni_expo.asp", "进入展会模板"),
                     "    </tr> "),
             HomeRow("\t<tr> ", "info_index", "新闻资讯首页模版：",
                     SectionLink("tarvoni_info.asp", "进入以商会友模板"), "    </tr> "),
             HomeRow("<tr> ", "help_index", "帮助信息首页模版：",
                     Join({Lines({"          <a href=\"tarvoni_help.asp\"><u>进入帮助信息模板</u></a><br>",
                                  "      </p>"}),
                           PackageLine("        <p>", "help_index.rar", "        </p></td> ")}),
                     "    </tr>"),
             HomeRow("<tr> ", "feedback_index", "会员意见反馈模版：",
                     Join({PackageLine("        ", "yj.rar", "      </p>"), Lines({"      </td> "})}),
                     "    </tr>     ")},
    .foot = FormFoot(kFrame),
    .result_message = "网站总模板保存成功！",
    .back_link = "tarvoni_index.asp",
})};
QV_PAGE_CLASS(kClass249);

}  // namespace
}  // namespace qv::pages::webtemp
