// The table of template editors for the page tests: each editor's class, page, blocks, code,
// slots in select and in form order, result texts, and its whole form as the page must write it
// when every slot holds Marker(slot) and the package site is kPackageSite. The forms are written
// from the editors' quoted pieces, row by row, with "$c" for the row's column, "$v" for its
// escaped marker and "$L" for its two resize links.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/vb/functions.h"

namespace qv::pages::webtemp_test {

// Has no trailing slash, because the users append "/soft/mb/" and a file name themselves.
// InfoHotRow spells the same site out inside its literal, so a change here has to be repeated
// there.
inline constexpr std::string_view kPackageSite = "http://pkg.example";

// The text each slot holds for the golden views, and how it shows in an edit field.
inline std::string Marker(std::string_view column) { return "<" + std::string(column) + ">"; }
// Writes the escaped form by hand, turning only the two angle brackets into entities: "css1" gives
// "&lt;css1&gt;". That is enough as long as column names hold nothing but letters, digits and
// underscores, as they do throughout the table.
inline std::string ShownMarker(std::string_view column) { return "&lt;" + std::string(column) + "&gt;"; }

// `text` with "$c", "$v" and "$L" filled in for `column`, and each "$n" for `n`.
inline std::string Fill(std::string text, std::string_view column, std::string_view n = "") {
  // The two links carry "$c" themselves, once in the call with -5 and once in the call with 5, so
  // this text is itself a template that still needs the column filled in.
  const std::string links =
      "<a href=\"javascript:admin_Size(-5,'$c')\"><img src=\"../images/minus.gif\" width=\"20\" height=\"20\" "
      "border='0' unselectable=\"on\"></a> <a href=\"javascript:admin_Size(5,'$c')\"><img src=\"../images/plus.gif\" "
      "width=\"20\" height=\"20\" border='0' unselectable=\"on\"></a>";
  // "$L" has to go first: it brings two new "$c" into the text, and these would stay unfilled if
  // the column had been replaced earlier.
  text = vb::Replace(text, "$L", links);
  text = vb::Replace(text, "$v", ShownMarker(column));
  // A textarea names its column twice, in name and in id, so with the two links one resizable row
  // holds four "$c" by now, and the replacement has to reach all of them.
  text = vb::Replace(text, "$c", std::string(column));
  // With the default empty `n` a "$n" would simply vanish, so a template that uses it must be
  // given the number. Only the rows for style sheets 3 to 5 do so.
  return vb::Replace(text, "$n", std::string(n));
}

// The head and foot of the forms whose frame lines end with one blank.
inline std::string Head(std::string_view lead, std::string_view title, bool closes_title_row = true) {
  // `lead` becomes a line of its own before the form tag. With closes_title_row false the title's
  // row stays open, and the first row that follows must supply the "</tr>"; the two news editors
  // do this through the `open` text of their first SectionRow.
  return std::string(lead) + "\r\n" +
         "<form name=\"Form\" action=\"?action=saveedit\" method=post> \r\n"
         "  <table border=\"0\" cellspacing=\"1\" cellpadding=\"3\" align=center class=\"tableBorder\"> \r\n"
         "    <tr> \r\n"
         "      <th class=\"tableHeaderText\" colspan=3 height=25>" +
         std::string(title) + "</th> \r\n" + (closes_title_row ? "    </tr> \r\n" : "");
}
// The submit cell spans three columns, matching the label, edit and resize cells of the rows
// above. The caller passes the closing form tag together with its trailing blanks, since some
// forms end in one blank and others in two; only the line break is added here.
inline std::string Foot(std::string_view form_close) {
  return "    <tr> \r\n"
         "      <td height=\"25\" colspan=\"3\" align=\"center\" class=\"forumRowHighlight\"><input type=\"submit\" "
         "name=\"B1\" value=\"确定修改设置\"></td> \r\n"
         "    </tr> \r\n"
         "  </table> \r\n" +
         std::string(form_close) + "\r\n";
}

// The row of the trade, product and news editors: label, package line (an empty paragraph
// without a package), edit cell, resize cell.
inline std::string SectionRow(std::string_view open, std::string_view column, std::string_view label,
                              std::string_view package, bool wide_resize, std::string_view close) {
  // Rows can be chained. When one row's `close` is "    </tr><tr> ", it has already opened the
  // next row, which then passes an empty `open`. The label is inserted as it stands, while the
  // edit and resize cells go through Fill to receive the column and its marker.
  std::string row;
  // An empty `open` leaves the whole line out. Appending it regardless would put a stray line
  // break into the expected form.
  if (!open.empty()) row += std::string(open) + "\r\n";
  row +=
      "      <td class=\"forumRowHighlight\" width=33% height=40 align=left><p>" + std::string(label) + "</p>\r\n";
  // Both branches leave a paragraph open after a "<br>", and the next line closes it together with
  // the cell. An empty `package` therefore drops the link but keeps the same number of lines.
  row += package.empty() ? std::string("        <p><br>\r\n")
                         : "        <p><a href=\"" + std::string(kPackageSite) + "/soft/mb/" +
                               std::string(package) + "\" target=\"_blank\">&lt;获取官方数据&gt;</a><br>\r\n";
  row += "        </p></td> \r\n";
  row +=
      Fill("      <td class=\"forumRowHighlight\" width=64% height=25 align=left><textarea name=\"$c\" id=\"$c\" "
           "cols=\"100\" rows=\"5\">$v</textarea></td> \r\n",
           column);
  // The eight blanks after "$L" are part of the expected text in both variants. Only the width
  // attribute differs, and its place before the class attribute matters too, since the form is
  // text rather than parsed markup.
  row += Fill(wide_resize ? "      <td width=\"3%\" class=\"forumRowHighlight\">$L        </td> \r\n"
                          : "      <td class=\"forumRowHighlight\">$L        </td> \r\n",
              column);
  if (!close.empty()) row += std::string(close) + "\r\n";
  return row;
}

// ---- The style-sheet editor ------------------------------------------------------------------

inline std::string CssView() {
  // The frame is written out here instead of calling Head and Foot, because most of its lines end
  // without the trailing blank those helpers put before each line break. The table and form
  // closing lines at the very end do keep their blanks.
  std::string v =
      "  \r\n"
      "<form name=\"Form\" action=\"?action=saveedit\" method=post>\r\n"
      "  <table border=\"0\" cellspacing=\"1\" cellpadding=\"3\" align=center class=\"tableBorder\">\r\n"
      "    <tr>\r\n"
      "      <th class=\"tableHeaderText\" colspan=3 height=25>网站风格CSS样式表管理</th>\r\n"
      "    </tr>\r\n";
  // Rows 1 and 2 carry column widths and one blank after the resize links. They stay separate
  // templates because row 2 also puts a "<br>" before its label and closes the label cell on a
  // line of its own.
  v += Fill(
      "    <tr>\r\n"
      "      <td class=\"forumRowHighlight\" width=33% height=40 align=left><p>网站样式表（.css）1</p>\r\n"
      "          <p>调用标签：<span class=\"style1\">{Qv_css1}</span><br>\r\n"
      "        </p></td>\r\n"
      "      <td class=\"forumRowHighlight\" width=64% height=25 align=left><textarea name=\"$c\" id=\"$c\" cols=\"100\" rows=\"5\">$v</textarea></td>\r\n"
      "      <td width=\"3%\" class=\"forumRowHighlight\">$L </td>\r\n"
      "    </tr>\r\n",
      "css1");
  v += Fill(
      "    <tr>\r\n"
      "      <td class=\"forumRowHighlight\" width=33% height=40 align=left><p><br>\r\n"
      "        网站样式表（.css）2</p>\r\n"
      "          <p>调用标签：<span class=\"style1\">{Qv_css2}</span><br>\r\n"
      "        </p>\r\n"
      "      </td>\r\n"
      "      <td class=\"forumRowHighlight\" width=64% height=25 align=left><textarea name=\"$c\" id=\"$c\" cols=\"100\" rows=\"5\">$v</textarea></td>\r\n"
      "      <td width=\"3%\" class=\"forumRowHighlight\">$L </td>\r\n"
      "    </tr>\r\n",
      "css2");
  // Rows 3 to 5 share one template without widths and without a blank after the links. The number
  // goes in twice: "4" makes the column "css4" and also fills "$n", giving the label number 4 and
  // the tag {Qv_css4}.
  for (std::string_view n : {"3", "4", "5"}) {
    v += Fill(
        "    <tr>\r\n"
        "      <td class=\"forumRowHighlight\" height=40 align=left><p>网站样式表（.css）$n</p>\r\n"
        "          <p>调用标签：<span class=\"style1\">{Qv_css$n}</span></p></td>\r\n"
        "      <td class=\"forumRowHighlight\" height=25 align=left><textarea name=\"$c\" id=\"$c\" cols=\"100\" rows=\"5\">$v</textarea></td>\r\n"
        "      <td class=\"forumRowHighlight\">$L</td>\r\n"
        "    </tr>\r\n",
        "css" + std::string(n), n);
  }
  v +=
      "    <tr>\r\n"
      "      <td height=\"25\" colspan=\"3\" align=\"center\" class=\"forumRowHighlight\"><input type=\"submit\" name=\"B1\" value=\"确定修改设置\"></td>\r\n"
      "    </tr>\r\n"
      "  </table> \r\n"
      "</form>  \r\n";
  return v;
}

// ---- The older style-sheet editor --------------------------------------------------------------

inline std::string Css2View() {
  // Edits the same five columns as CssView, but the call tags are written as #Qv_css1# rather than
  // in braces, and the frame lines end in a blank, so Head and Foot fit here.
  std::string v = Head("  ", "网站风格CSS样式表管理");
  // The last line closes row 1 and opens row 2 at once, which is why the template for css2 starts
  // directly with a cell. Adding a "<tr>" there would open the row twice.
  v += Fill(
      "\t<tr> \r\n"
      "      <td class=\"forumRowHighlight\" width=33% height=40 align=left><p>网站样式表（.css）1</p>\r\n"
      "        <p>调用标签：<span class=\"style1\">#Qv_css1#</span><br>\r\n"
      "        </p></td> \r\n"
      "      <td class=\"forumRowHighlight\" width=64% height=25 align=left><textarea name=\"$c\" id=\"$c\" cols=\"100\" rows=\"5\">$v</textarea></td> \r\n"
      "      <td width=\"3%\" class=\"forumRowHighlight\">$L        </td> \r\n"
      "    </tr><tr> \r\n",
      "css1");
  v += Fill(
      "      <td class=\"forumRowHighlight\" width=33% height=40 align=left><p>网站样式表（.css）2</p>\r\n"
      "        <p>调用标签：<span class=\"style1\">#Qv_css2#</span></p>\r\n"
      "        <p><br>\r\n"
      "        </p></td> \r\n"
      "      <td class=\"forumRowHighlight\" width=64% height=25 align=left><textarea name=\"$c\" id=\"$c\" cols=\"100\" rows=\"5\">$v</textarea></td> \r\n"
      "      <td width=\"3%\" class=\"forumRowHighlight\">$L        </td> \r\n"
      "    </tr>\r\n",
      "css2");
  // The third cell of these rows holds only a non-breaking space, so the template has no "$L" and
  // the fields css3 to css5 get no resize links in this form.
  for (std::string_view n : {"3", "4", "5"}) {
    v += Fill(
        "    <tr>\r\n"
        "      <td class=\"forumRowHighlight\" height=40 align=left><p>网站样式表（.css）$n</p>\r\n"
        "        <p>调用标签：<span class=\"style1\">#Qv_css$n#</span></p></td>\r\n"
        "      <td class=\"forumRowHighlight\" height=25 align=left><textarea name=\"$c\" id=\"$c\" cols=\"100\" rows=\"5\">$v</textarea></td>\r\n"
        "      <td class=\"forumRowHighlight\">&nbsp;</td>\r\n",
        "css" + std::string(n), n);
    // Only the last row's closing line ends in a blank. The comparison is by content, because `n`
    // is a string_view, so "5" matches whatever storage it points to.
    v += n == "5" ? "    </tr> \r\n" : "    </tr>\r\n";
  }
  return v + Foot("</form>  ");
}

// ---- The custom-block editor -------------------------------------------------------------------

inline std::string CustomView() {
  // Holds the whitespace by which the twenty rows differ: `a` is the text before "<tr>", `b` the
  // blanks before the name input, `c` those after it, `d` those before the first "<br>", and `e`
  // those after "</tr>". wide_colon picks the full-width colon over the ASCII one in the call-tag
  // label.
  struct Marks {
    std::string_view a;
    int b, c, d;
    bool wide_colon;
    int e;
  };
  // Entry 0 is an empty filler so that the row number is the index. Row 11, for example, reads as
  // a tab before "<tr>", 10 blanks before the input, 10 after it, 8 before the "<br>", an ASCII
  // colon and nothing after "</tr>". A new row needs both an entry here and a higher loop limit
  // below.
  const Marks marks[21] = {{},
                           {"    ", 10, 0, 10, true, 1},
                           {"    ", 10, 0, 10, true, 1},
                           {"\t", 10, 0, 10, true, 1},
                           {"\t", 10, 0, 10, true, 1},
                           {"\t", 10, 0, 10, true, 0},
                           {"\t", 10, 0, 10, true, 1},
                           {"\t", 10, 0, 10, true, 1},
                           {"\t", 10, 0, 10, true, 1},
                           {"", 10, 0, 10, true, 0},
                           {"", 8, 10, 8, false, 0},
                           {"\t", 10, 10, 8, false, 0},
                           {"\t", 10, 10, 8, false, 4},
                           {"\t", 8, 10, 8, false, 4},
                           {"\t", 8, 10, 8, false, 4},
                           {"\t", 8, 10, 8, false, 4},
                           {"\t", 8, 10, 8, false, 4},
                           {"\t", 8, 10, 8, false, 4},
                           {"\t", 8, 10, 8, false, 0},
                           {"\t", 8, 10, 8, false, 6},
                           {"\t", 8, 10, 8, false, 19}};
  // The count must not be negative, since the cast would turn it into a huge length. The table
  // holds only zero and positive counts.
  auto blanks = [](int k) { return std::string(static_cast<size_t>(k), ' '); };
  std::string v = Head(" ", "自定义网页区块模板管理");
  for (int row = 1; row <= 20; ++row) {
    const Marks& m = marks[row];
    const std::string n = std::to_string(row);
    // Each row shows two slots, first the short name field custom_nameN and then the body custom
    // and N. The form_order built in Editors alternates in the same way, so the two must change
    // together.
    const std::string name = "custom_name" + n;
    v += std::string(m.a) + "<tr> \r\n";
    v += "      <td class=\"forumRowHighlight\" width=33% height=40 align=left><p>自定义网页模版" + n + "：\r\n";
    // This line is joined by hand and does not pass through Fill, so the escaped marker is put
    // into the value attribute directly.
    v += blanks(m.b) + "<input name=\"" + name + "\" type=\"text\" id=\"" + name + "\" value=\"" +
         ShownMarker(name) + "\" size=\"20\">" + blanks(m.c) + "\r\n";
    v += blanks(m.d) + "<br>\r\n";
    v += "          <br>\r\n";
    // Row 1 indents its call tag, ends it with a "<br>" and closes the paragraph on the next line.
    // Its text is fixed, so wide_colon is consulted only from row 2 on.
    if (row == 1) {
      v += "          调用标签：<span class=\"style1\">{Qv_custom(1)}</span><br>\r\n        </p>\r\n";
    } else {
      v += std::string(m.wide_colon ? "调用标签：" : "调用标签:") + "<span class=\"style1\">{Qv_custom(" + n +
           ")}</span></p>\r\n";
    }
    v += "      </td> \r\n";
    v += Fill(
        "      <td class=\"forumRowHighlight\" width=64% height=25 align=left><textarea name=\"$c\" id=\"$c\" cols=\"100\" rows=\"5\">$v</textarea></td> \r\n",
        "custom" + n);
    // Row 1 also has its own resize cell, with a width and a line break between the links and the
    // closing tag. The other rows keep it all on one line.
    v += Fill(row == 1 ? "      <td width=\"3%\" class=\"forumRowHighlight\">$L \r\n        </td> \r\n"
                       : "      <td class=\"forumRowHighlight\">$L        </td> \r\n",
              "custom" + n);
    v += "    </tr>" + blanks(m.e) + "\r\n";
  }
  return v + Foot("</form> ");
}

// ---- The section home-page editor --------------------------------------------------------------

inline std::string IndexView() {
  // `lines` owns its strings because some are joined from the package site at run time, and a
  // string_view to such a temporary would dangle. The other members view string literals, which
  // live for the whole program.
  struct HomeRow {
    std::string_view open, column, label;
    std::vector<std::string> lines;
    std::string_view close;
  };
  const std::string site(kPackageSite);
  // The rows stand in the order of the `home` list in Editors. Each `lines` list finishes the
  // label cell, so its last entry must contain the "</td>"; the number of lines varies, with three
  // for help_index. Indentation and trailing blanks in `open` and `close` differ from row to row
  // and are part of the expected text.
  const HomeRow rows[] = {
      {"    <tr> ", "home_index", "网站首页模版：", {"        </p>", "      </td> "}, "    </tr> "},
      {"    <tr> ",
       "tradeinfo_index",
       "供应首页模版：",
       {"          <a href=\"tarvoni_tradeinfo.asp\"><U>进入供应模板</u></a></p>", "      </td> "},
       "    </tr> "},
      {"\t<tr> ",
       "seller_index",
       "求购首页模版：",
       {"          <a href=\"tarvoni_seller.asp\"><u>进入求购模板</u></a></p>", "      </td> "},
       "    </tr> "},
      {"\t<tr> ",
       "corporation_index",
       "公司库首页模版：",
       {"          <a href=\"tarvoni_corporation.asp\"><u>进入公司库模板</u></a></p>", "      </td> "},
       "    </tr> "},
      {"\t<tr> ",
       "productshow_index",
       "产品库首页模版：",
       {"          <a href=\"tarvoni_productshow.asp\"><u>进入产品库模板</u></a></p>", "      </td> "},
       "    </tr>"},
      {"\t<tr> ",
       "vipinfo_index",
       "专项商机模版：",
       {"          <a href=\"tarvoni_vipinfo.asp\"><u>进入专项商机模板</u></a></p>",
        "        <p><a href=\"" + site +
            "/soft/mb/vipinfo_index.rar\" target=\"_blank\">&lt;获取官方数据&gt;</a></p></td> "},
       "    </tr> "},
      {"\t<tr> ",
       "expo_index",
       "展会首页模版：",
       {"          <a href=\"tarvoni_expo.asp\"><u>进入展会模板</u></a></p>", "      </td> "},
       "    </tr> "},
      {"\t<tr> ",
       "info_index",
       "新闻资讯首页模版：",
       {"          <a href=\"tarvoni_info.asp\"><u>进入以商会友模板</u></a></p>", "      </td> "},
       "    </tr> "},
      {"<tr> ",
       "help_index",
       "帮助信息首页模版：",
       {"          <a href=\"tarvoni_help.asp\"><u>进入帮助信息模板</u></a><br>", "      </p>",
        "        <p><a href=\"" + site +
            "/soft/mb/help_index.rar\" target=\"_blank\">&lt;获取官方数据&gt;</a>        </p></td> "},
       "    </tr>"},
      {"<tr> ",
       "feedback_index",
       "会员意见反馈模版：",
       {"        <a href=\"" + site + "/soft/mb/yj.rar\" target=\"_blank\">&lt;获取官方数据&gt;</a>      </p>",
        "      </td> "},
       "    </tr>     "},
  };
  std::string v = Head(" ", "网站各大版块首页模板管理");
  for (const HomeRow& r : rows) {
    v += std::string(r.open) + "\r\n";
    v += "      <td class=\"forumRowHighlight\" width=33% height=40 align=left><p>" + std::string(r.label) +
         "<br>\r\n";
    // The label's paragraph is still open at this point. These lines bring the links, if the row
    // has them, and close both the paragraph and the cell before the edit cell is added.
    for (const std::string& line : r.lines) v += line + "\r\n";
    v += Fill(
        "      <td class=\"forumRowHighlight\" width=64% height=25 align=left><textarea name=\"$c\" id=\"$c\" cols=\"100\" rows=\"5\">$v</textarea></td> \r\n",
        r.column);
    // The first row is recognised by its column name rather than its position, so it would keep
    // its wider, two-line resize cell even if the rows were reordered.
    v += Fill(r.column == "home_index"
                  ? "      <td width=\"3%\" class=\"forumRowHighlight\">$L \r\n        </td> \r\n"
                  : "      <td class=\"forumRowHighlight\">$L        </td> \r\n",
              r.column);
    v += std::string(r.close) + "\r\n";
  }
  return v + Foot("</form> ");
}

// ---- The about-us editor ---------------------------------------------------------------------

inline std::string AboutView() {
  // Each label already includes its closing "</p>". From the third row on, the title between the
  // quotation marks is set on a line of its own, so those labels contain line breaks that belong
  // to the form.
  const std::pair<std::string_view, std::string_view> rows[] = {
      {"about_index", "“关于我们”首页模版：</p>"},           {"about_products", "“合作代理”页模版：</p>"},
      {"about_service", "“\r\n客服中心\r\n”页模版：</p>"},   {"about_job", "“\r\n诚聘英才\r\n”首页模版：</p>"},
      {"about_copyright", "“\r\n网站声明\r\n”页模版：</p>"}, {"about_sitmap", "“\r\n网站地图\r\n”页模版：</p>"},
      {"about_pop", "“\r\n广告服务\r\n”页模版：</p>"},       {"about_link", "“\r\n友情链接\r\n”首页模版：</p>"},
      {"about_contact", "“\r\n联系我们\r\n”页模版：</p>"},   {"about_Fwtk", "“\r\n服务条款\r\n”页模版：</p>"},
      {"about_fali", "“\r\n法律声明\r\n”页模版：</p>"},      {"about_yssm", "“\r\n隐私声明\r\n”页模版：</p>"},
      {"about_copy", "“\r\n商标声明\r\n”页模版：</p>"},
  };
  const std::string site(kPackageSite);
  std::string v = Head("  ", "“关于我们”模板风格管理");
  for (size_t i = 0; i < std::size(rows); ++i) {
    const auto [column, label] = rows[i];
    // Only the second row, about_products, links help_2.rar; the other twelve share help_1.rar.
    const std::string package = site + "/soft/mb/" + (i == 1 ? "help_2.rar" : "help_1.rar");
    v += "\t<tr> \r\n";
    // The first two rows have widths, a blank after the opening "<p>" and a "<br>" after the
    // package link, with the cell closed on a separate line. The remaining rows drop the widths
    // and close the cell on the link's line, without a trailing blank.
    if (i < 2) {
      v += "      <td class=\"forumRowHighlight\" width=33% height=40 align=left><p> " + std::string(label) +
           "\r\n";
      v += "        <p><a href=\"" + package + "\" target=\"_blank\">&lt;获取官方数据&gt;</a><br>\r\n";
      v += "        </p></td> \r\n";
      v += Fill(
          "      <td class=\"forumRowHighlight\" width=64% height=25 align=left><textarea name=\"$c\" id=\"$c\" cols=\"100\" rows=\"5\">$v</textarea></td> \r\n"
          "      <td width=\"3%\" class=\"forumRowHighlight\">$L        </td> \r\n",
          column);
    } else {
      v += "      <td class=\"forumRowHighlight\" height=40 align=left><p>" + std::string(label) + "\r\n";
      v += "        <p><a href=\"" + package + "\" target=\"_blank\">&lt;获取官方数据&gt;</a></p></td>\r\n";
      v += Fill(
          "      <td class=\"forumRowHighlight\" height=25 align=left><textarea name=\"$c\" id=\"$c\" cols=\"100\" rows=\"5\">$v</textarea></td> \r\n"
          "      <td class=\"forumRowHighlight\">$L        </td> \r\n",
          column);
    }
    v += "    </tr> \r\n";
  }
  return v + Foot("</form>  ");
}

// ---- The older news editor -----------------------------------------------------------------------

inline std::string InfoOldView() {
  // The pieces interlock. Head leaves the title row open, the first SectionRow closes it and
  // starts its own, and that row's `close` starts the second, which passes no `open`. Changing one
  // of these arguments alone would unbalance the rows.
  return Head("  ", "商业资讯模板风格管理", false) +
         SectionRow("    </tr><tr> ", "info_list", "商业资讯分类模版：", "info_1.rar", true, "    </tr><tr> ") +
         SectionRow("", "info_detail", "商业资讯详细信息模版：", "info_2.rar", true, "    </tr> ") +
         Foot("</form>  ");
}

// ---- The trade, product, company and exhibition editors -----------------------------------------

struct SectionSlot {
  // `package` is a bare file name; SectionRow puts the site and the "/soft/mb/" directory in front
  // of it.
  std::string_view column, label, package;  // no package: an empty paragraph in the label cell
};

// Four rows in the standard shape; only the first row's resize cell carries width="3%".
inline std::string FourRowView(std::string_view title, const SectionSlot (&slots)[4]) {
  // The parameter is a reference to an array of four, so a longer braced list does not compile. A
  // shorter one does: the missing slots become empty and would give rows with no field name.
  std::string v = Head("  ", title);
  for (size_t i = 0; i < 4; ++i) {
    v += SectionRow("\t<tr> ", slots[i].column, slots[i].label, slots[i].package, i == 0, "    </tr> ");
  }
  return v + Foot("</form>  ");
}

// The slots must keep the order of the matching form_order in Editors: sort, type, type2, detail.
// The same holds for the other views built on FourRowView.
inline std::string TradeinfoView() {
  return FourRowView("供应模板风格管理", {{"tradeinfo_sort", "供应一级分类模版：", "tradeinfo_1.rar"},
                                          {"tradeinfo_type", "供应二级分类模版：", "tradeinfo_2.rar"},
                                          {"tradeinfo_type2", "供应三级分类模版：", "tradeinfo_3.rar"},
                                          {"tradeinfo_detail", "供应详细信息模版：", "tradeinfo_4.rar"}});
}

inline std::string SellerView() {
  return FourRowView("求购模板风格管理", {{"seller_sort", "求购一级分类模版：", "seller_1.rar"},
                                          {"seller_type", "求购二级分类模版：", "seller_2.rar"},
                                          {"seller_type2", "求购三级分类模版：", "seller_3.rar"},
                                          {"seller_detail", "求购详细信息模版：", "seller_4.rar"}});
}

// The first slot has an empty package, so its label cell takes the branch of SectionRow that
// writes no link; the other three link their own files.
inline std::string ProductshowView() {
  return FourRowView("产品模板风格管理", {{"productshow_sort", "产品一级分类模版：", ""},
                                          {"productshow_type", "产品二级分类模版：", "productshow_2.rar"},
                                          {"productshow_type2", "产品三级分类模版：", "productshow_3.rar"},
                                          {"productshow_detail", "产品详细信息模版：", "productshow_4.rar"}});
}

// The package names do not follow from the column names here, as corporation_sort links
// tradeinfo_1.rar. They have to be spelled out per slot and cannot be built from the stem.
inline std::string CorporationView() {
  return FourRowView("公司库模板风格管理", {{"corporation_sort", "公司库一级分类模版：", "tradeinfo_1.rar"},
                                            {"corporation_type", "公司库二级分类模版：", "gtradeinfo_2.rar"},
                                            {"corporation_type2", "公司库三级分类模版：", "tradeinfo_3.rar"},
                                            {"corporation_detail", "公司库详细信息模版：", "tradeinfo_4.rar"}});
}

// The columns use two stems, expo_ and expoinfo_, each with a type and a detail slot, so Editors
// lists them in full instead of building them from one stem.
inline std::string ExpoView() {
  return FourRowView("展会模板风格管理", {{"expo_type", "国内及国际展会模版：", "expo_1.rar"},
                                          {"expo_detail", "展会详细内容模版：", "expo_2.rar"},
                                          {"expoinfo_type", "展会资讯模版：", "expo_3.rar"},
                                          {"expoinfo_detail", "展会资讯详细内容模版：", "expo_4.rar"}});
}

// ---- The help, news and special-opportunity editors ----------------------------------------------

inline std::string HelpView() {
  return Head("  ", "帮助信息模板风格管理") +
         SectionRow("\t<tr> ", "help_list", "帮助信息分类模版：", "help_1.rar", true, "    </tr><tr> ") +
         SectionRow("", "help_detail", "帮助信息详细信息模版：", "help_2.rar", true, "    </tr> ") +
         Foot("</form>  ");
}

// The news editor's hot-news row: no widths, the detail template's package, and its cells end
// without blanks.
inline std::string InfoHotRow() {
  // Everything is one literal: the site, the escaped marker and both resize links appear without
  // kPackageSite, ShownMarker or Fill. A change to any of these must be made here by hand as well.
  return "    <tr>\r\n"
         "      <td class=\"forumRowHighlight\" height=40 align=left><p>商业资讯首页调用：</p>\r\n"
         "      <p><a href=\"http://pkg.example/soft/mb/info_2.rar\" target=\"_blank\">&lt;获取官方数据&gt;</a></p></td>\r\n"
         "      <td class=\"forumRowHighlight\" height=25 align=left><textarea name=\"info_hot\" id=\"info_hot\" "
         "cols=\"100\" rows=\"5\">&lt;info_hot&gt;</textarea></td>\r\n"
         "      <td class=\"forumRowHighlight\"><a href=\"javascript:admin_Size(-5,'info_hot')\"><img "
         "src=\"../images/minus.gif\" width=\"20\" height=\"20\" border='0' unselectable=\"on\"></a> <a "
         "href=\"javascript:admin_Size(5,'info_hot')\"><img src=\"../images/plus.gif\" width=\"20\" height=\"20\" "
         "border='0' unselectable=\"on\"></a></td>\r\n"
         "    </tr> \r\n";
}

inline std::string InfoView() {
  // Rows are chained as in InfoOldView, except that the second row's closing line has no trailing
  // blank. That row is fully closed, so InfoHotRow can open its own "<tr>".
  return Head("  ", "商业资讯模板风格管理", false) +
         SectionRow("    </tr><tr> ", "info_list", "商业资讯分类模版：", "info_1.rar", true, "    </tr><tr> ") +
         SectionRow("", "info_detail", "商业资讯详细信息模版：", "info_2.rar", true, "    </tr>") + InfoHotRow() +
         Foot("</form>  ");
}

inline std::string VipinfoView() {
  // With a single row there is nothing to chain: Head closes the title row, and SectionRow opens
  // and closes its own.
  return Head("  ", "专项商机模板风格管理") +
         SectionRow("\t<tr> ", "vipinfo_detail", "专项商机详细信息模版：", "vipinfo_1.rar", true, "    </tr> ") +
         Foot("</form>  ");
}

// ---- The table ---------------------------------------------------------------------------------

struct EditorCase {
  // The class and the page are each unique in the table, so either can name a case in a test
  // message. The permission code cannot, because "121" belongs to three entries.
  std::string_view prog_id;
  std::string_view page;  // file name under \admin\webtemp\ .
  // Is 7 for the two older editors, tarvoni_css2.asp and tarvoni_info_old.asp, and 6 for the rest,
  // which puts the footer at block 9 or 8.
  int editor_block;       // the own block; the footer is two blocks later
  std::string_view code;  // the permission code
  // Kept apart from form_order because the two can differ. The help and news editors select the
  // detail slot before the list slot but show the list first, and the custom editor selects all
  // bodies before all names. A check by position must use the list that belongs to it.
  std::vector<std::string> select_order;
  std::vector<std::string> form_order;  // the edit fields as the form shows them
  // `header` and `message` are the texts of the table after a save, and `back` is its link target.
  // For the two older editors `back` names the newer page, so it cannot be derived from `page`.
  std::string_view header, message, back;
  // Two for the custom editor, one for the others. It matters wherever the statement is matched as
  // text.
  int view_blanks;  // blanks after "select" in the view's statement
  // A plain function pointer, so filling the table builds no form; each call makes a fresh string.
  std::string (*view)();
};

// Both ends are included: Numbered("css", 1, 5) gives css1 to css5. If `from` is greater than
// `to`, the result is empty.
inline std::vector<std::string> Numbered(std::string_view stem, int from, int to) {
  std::vector<std::string> out;
  for (int n = from; n <= to; ++n) out.push_back(std::string(stem) + std::to_string(n));
  return out;
}

inline const std::vector<EditorCase>& Editors() {
  // Built once, on the first call, and kept until the program ends, so references to its entries
  // stay valid between tests. Being a local static, it also avoids any dependence on
  // initialisation order across source files.
  static const std::vector<EditorCase> editors = [] {
    // The select order holds custom1 to custom20 first and then custom_name1 to custom_name20,
    // forty columns in all.
    std::vector<std::string> custom_select = Numbered("custom", 1, 20);
    for (const std::string& n : Numbered("custom_name", 1, 20)) custom_select.push_back(n);
    // The form order has the same forty columns in pairs: custom_name1, custom1, custom_name2,
    // custom2 and so on, as CustomView writes its rows.
    std::vector<std::string> custom_form;
    for (int n = 1; n <= 20; ++n) {
      custom_form.push_back("custom_name" + std::to_string(n));
      custom_form.push_back("custom" + std::to_string(n));
    }
    // Serves as both select and form order, so it must match the thirteen rows of AboutView one
    // for one. The odd spellings, such as about_sitmap and the capital in about_Fwtk, are the
    // column names and must agree in both places.
    const std::vector<std::string> about = {"about_index",     "about_products", "about_service", "about_job",
                                            "about_copyright", "about_sitmap",   "about_pop",     "about_link",
                                            "about_contact",   "about_Fwtk",     "about_fali",    "about_yssm",
                                            "about_copy"};
    const std::vector<std::string> home = {
        "home_index",    "tradeinfo_index", "seller_index", "corporation_index", "productshow_index",
        "vipinfo_index", "expo_index",      "info_index",   "help_index",        "feedback_index"};
    const std::vector<std::string> css = Numbered("css", 1, 5);
    // Joins one stem with each ending in the given order, so "seller_" with "sort" first gives
    // seller_sort. The stem must bring its own underscore.
    auto four = [](std::string_view stem, std::initializer_list<std::string_view> ends) {
      std::vector<std::string> out;
      for (std::string_view end : ends) out.push_back(std::string(stem) + std::string(end));
      return out;
    };
    const std::vector<std::string> tradeinfo = four("tradeinfo_", {"sort", "type", "type2", "detail"});
    const std::vector<std::string> seller = four("seller_", {"sort", "type", "type2", "detail"});
    const std::vector<std::string> productshow = four("productshow_", {"sort", "type", "type2", "detail"});
    const std::vector<std::string> corporation = four("corporation_", {"sort", "type", "type2", "detail"});
    const std::vector<std::string> expo = {"expo_type", "expo_detail", "expoinfo_type", "expoinfo_detail"};
    // The entries are filled by position, so a new member in EditorCase must be added at the same
    // place in each of them. Neighbouring members often share a type, and two swapped texts would
    // still compile.
    return std::vector<EditorCase>{
        {"Quelvarin.Class242", "tarvoni_about.asp", 6, "71", about, about, "保存网站模板信息",
         "“关于我们”模板保存成功！", "tarvoni_about.asp", 1, AboutView},
        {"Quelvarin.Class244", "tarvoni_css.asp", 6, "73", css, css, "保存网站风格CSS样式表",
         "网站风格CSS样式表保存成功！", "tarvoni_css.asp", 1, CssView},
        {"Quelvarin.Class245", "tarvoni_css2.asp", 7, "121", css, css, "保存网站风格CSS样式表代码",
         "网站风格CSS样式表代码保存成功！", "tarvoni_css.asp", 1, Css2View},
        {"Quelvarin.Class246", "tarvoni_custom.asp", 6, "72", custom_select, custom_form, "保存网站模板信息",
         "网站总模板保存成功！", "tarvoni_custom.asp", 2, CustomView},
        {"Quelvarin.Class249", "tarvoni_index.asp", 6, "121", home, home, "保存网站模板信息",
         "网站总模板保存成功！", "tarvoni_index.asp", 1, IndexView},
        {"Quelvarin.Class251",
         "tarvoni_info_old.asp",
         7,
         "121",
         {"info_detail", "info_list"},
         {"info_list", "info_detail"},
         "保存网站模板信息",
         "商业资讯模板保存成功！",
         "tarvoni_info.asp",
         1,
         InfoOldView},
        {"Quelvarin.Class254", "tarvoni_tradeinfo.asp", 6, "122", tradeinfo, tradeinfo, "保存网站模板信息",
         "供应模板保存成功！", "tarvoni_tradeinfo.asp", 1, TradeinfoView},
        {"Quelvarin.Class253", "tarvoni_seller.asp", 6, "123", seller, seller, "保存网站模板信息",
         "求购模板保存成功！", "tarvoni_seller.asp", 1, SellerView},
        {"Quelvarin.Class252", "tarvoni_productshow.asp", 6, "125", productshow, productshow, "保存网站模板信息",
         "产品库库模板保存成功！", "tarvoni_productshow.asp", 1, ProductshowView},
        {"Quelvarin.Class243", "tarvoni_corporation.asp", 6, "124", corporation, corporation, "保存网站模板信息",
         "公司库模板保存成功！", "tarvoni_corporation.asp", 1, CorporationView},
        {"Quelvarin.Class247", "tarvoni_expo.asp", 6, "127", expo, expo, "保存网站模板信息", "展会模板保存成功！",
         "tarvoni_expo.asp", 1, ExpoView},
        {"Quelvarin.Class248",
         "tarvoni_help.asp",
         6,
         "129",
         {"help_detail", "help_list"},
         {"help_list", "help_detail"},
         "保存网站模板信息",
         "帮助信息模板保存成功！",
         "tarvoni_help.asp",
         1,
         HelpView},
        {"Quelvarin.Class250",
         "tarvoni_info.asp",
         6,
         "128",
         {"info_detail", "info_list", "info_hot"},
         {"info_list", "info_detail", "info_hot"},
         "保存网站模板信息",
         "商业资讯模板保存成功！",
         "tarvoni_info.asp",
         1,
         InfoView},
        {"Quelvarin.Class255",
         "tarvoni_vipinfo.asp",
         6,
         "126",
         {"vipinfo_detail"},
         {"vipinfo_detail"},
         "保存网站模板信息",
         "专项商机模板保存成功！",
         "tarvoni_vipinfo.asp",
         1,
         VipinfoView},
    };
  }();
  return editors;
}

// The result table of a save on `e`.
inline std::string ResultTable(const EditorCase& e) {
  // The whole table is a single line without line breaks, unlike the forms. `header`, `message`
  // and `back` go in without escaping, so they must already be valid markup, and `back` must not
  // contain a single quote, which would end the href attribute.
  return "<br><table cellpadding=2 cellspacing=1 border=0 width=400 class=tableBorder align=center>"
         "<TR>"
         "<TH class=tableHeaderText colSpan=2 height=25>" +
         std::string(e.header) +
         "</TH>"
         "<TR><tr><td height=85 valign=top class=forumRow><div align=center><br><br>" +
         std::string(e.message) +
         "</div></td></tr>"
         "<tr align=center><td height=30 class=forumRowHighlight><a href='" +
         std::string(e.back) +
         "'>&lt;&lt; 返回上一页</a></td>"
         "</tr>"
         "</table>"
         "<br><br>";
}

}  // namespace qv::pages::webtemp_test
