// The host's own pages. They are deliberately plain: a form, a message, links. Every value that
// comes from a request or the database is escaped before it is written.
#include "host/own_pages.h"

#include "platform/web/codec.h"

namespace qv::host {

namespace {

// Builds HTML pages and page fragments as strings, from the arguments alone and with no state
// kept. Most page builders put together a body and pass it to one wrapper, which escapes the title
// but inserts the body as it stands, so each value must be escaped where the body is built. The
// front page and the minimal frame write their own document start and end instead. The bars are
// fragments for pages that already exist, and are inserted behind the opening body tag of the
// finished HTML.
std::string Page(std::string_view title, std::string_view body) {
  std::string out = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>";
  out += HtmlEscape(title);
  out += "</title>\n<style>body{font-family:sans-serif;font-size:13px;margin:40px}"
         "form td{padding:4px}.msg{color:#c00}</style></head>\n<body>\n";
  out += body;
  out += "\n</body></html>\n";
  return out;
}

// Returns a fragment for Page, so a caller can add more below the form. An empty message leaves
// its paragraph out. The names username, password and Verifycode are what the browser posts, so
// whatever reads the form must use the same ones. The user name is not filled in again after a
// refused attempt.
std::string LoginForm(std::string_view action, std::string_view title, std::string_view message, bool ask_code) {
  std::string body = "<h2>" + HtmlEscape(title) + "</h2>\n";
  if (!message.empty()) body += "<p class=\"msg\">" + HtmlEscape(message) + "</p>\n";
  body += "<form method=\"post\" action=\"" + HtmlEscape(action) + "\">\n<table>\n";
  body += "<tr><td>用户名：</td><td><input type=\"text\" name=\"username\" size=\"20\"></td></tr>\n";
  body += "<tr><td>密　码：</td><td><input type=\"password\" name=\"password\" size=\"20\"></td></tr>\n";
  // Both logins take their picture from the same address. The length limit of 4 is kept by the
  // browser alone, so a posted code can be longer.
  if (ask_code) {
    body += "<tr><td>验证码：</td><td><input type=\"text\" name=\"Verifycode\" size=\"6\" maxlength=\"4\" "
            "autocomplete=\"off\"> <img src=\"/login/verifycode.asp\" alt=\"验证码\"></td></tr>\n";
  }
  body += "<tr><td></td><td><input type=\"submit\" value=\"登 录\"></td></tr>\n</table>\n</form>";
  return body;
}

}  // namespace

std::string HtmlEscape(std::string_view text) { return web::HtmlEscape(text); }

std::string AdminLoginPage(std::string_view message, bool ask_code) {
  return Page("管理员登录", LoginForm("/admin/login.asp", "管理员登录", message, ask_code));
}

// The title is plain text and gets escaped, but body_html is markup and is not: the caller escapes
// the values in it. For a message in plain text there is MessagePage.
std::string PlainPage(std::string_view title, std::string_view body_html) { return Page(title, body_html); }

std::string AdminPermissionErrorPage() {
  return Page("权限不足", "<h2>权限不足</h2>\n<p>您没有使用此项功能的权限，请与系统管理员联系。</p>\n"
                          "<p><a href=\"javascript:history.back()\">返回</a> | "
                          "<a href=\"/admin/login.asp\">管理员登录</a></p>");
}

std::string MemberLoginPage(std::string_view message, bool ask_code) {
  return Page("会员登录", LoginForm("/login/login1.asp", "会员登录", message, ask_code) +
                              "\n<p>还没有会员账号？本站不提供在线注册，请与网站管理员联系开通。</p>\n"
                              "<p><a href=\"/\">返回首页</a></p>");
}

std::string MemberWelcomePage(std::string_view user, bool paid) {
  return Page("登录成功", "<h2>登录成功</h2>\n<p>欢迎您，" + HtmlEscape(user) + "（" +
                              (paid ? "Zuv会员" : "普通会员") +
                              "）。</p>\n<p><a href=\"/member/index.asp\">进入会员中心</a> | "
                              "<a href=\"/\">返回首页</a></p>");
}

// The code only selects a fixed text and is never written to the page itself. It is compared as a
// string, so "01", an empty value or anything else unknown gets the general request to log in.
std::string ChkLoginPage(std::string_view login) {
  std::string message;
  if (login == "1")
    message = "用户名或密码错误，请重新登录。";
  else if (login == "2")
    message = "您还没有登录，请先登录。";
  else if (login == "3")
    message = "您的登录已经过期，请重新登录。";
  else if (login == "4")
    message = "您提交的参数不正确，或者提交的信息不是从本站发出的。";
  else
    message = "请先登录。";
  return Page("提示信息", "<h2>提示信息</h2>\n<p class=\"msg\">" + HtmlEscape(message) +
                              "</p>\n<p><a href=\"javascript:history.back()\">返回</a> | "
                              "<a href=\"/login/login1.asp\">会员登录</a></p>");
}

std::string AdListPage(const std::vector<AdListEntry>& ads) {
  std::string body = "<h2>广告列表</h2>\n<p><a href=\"add.asp\">添加广告</a></p>\n";
  if (ads.empty()) {
    body += "<p>还没有广告。</p>";
    return Page("广告列表", body);
  }
  body += "<table border=\"1\" cellpadding=\"4\" cellspacing=\"0\">\n"
          "<tr><th>广告ID</th><th>广告名称</th><th>操作</th></tr>\n";
  for (const AdListEntry& ad : ads) {
    // The ids are encoded for the query first and escaped for the attribute after that. An &
    // inside an id thus becomes %26 and cannot begin another parameter. The table cell shows the
    // adid without the URL encoding, as it is text there.
    const std::string id = web::UrlEncode(ad.id), adid = web::UrlEncode(ad.adid);
    body += "<tr><td>" + HtmlEscape(ad.adid) + "</td><td>" + HtmlEscape(ad.name) + "</td><td>" +
            "<a href=\"edit.asp?id=" + HtmlEscape(id) + "\">修改</a> | " +
            "<a href=\"JsDm.asp?adid=" + HtmlEscape(adid) + "\">调用代码</a> | " +
            "<a href=\"Advertisement.asp?adid=" + HtmlEscape(adid) + "\">预览</a></td></tr>\n";
  }
  body += "</table>";
  return Page("广告列表", body);
}

std::string HelpTypeListPage(std::string_view sortid, std::string_view shown_category,
                             const std::vector<HelpTypeEntry>& types) {
  // Encoded and escaped once, then used in the add link and in the links of each row. It must not
  // go through either step again, or a % in it would be encoded twice.
  const std::string s = HtmlEscape(web::UrlEncode(sortid));
  // The category name is inserted as it stands, as shown_name is in the rows below: both have to
  // arrive as finished HTML, unlike sortid and typeid_, which are escaped here.
  std::string body = "<h2>帮助二级分类：" + std::string(shown_category) +
                     "</h2>\n<p><a href=\"sort.asp\">返回大类</a> | " +
                     "<a href=\"Admin_Class_Ok.asp?action=add_help_type&sortid=" + s + "\">添加二级分类</a></p>\n";
  if (types.empty()) {
    body += "<p>此类别还没有二级分类。</p>";
    return Page("帮助二级分类", body);
  }
  body +=
      "<table border=\"1\" cellpadding=\"4\" cellspacing=\"0\">\n<tr><th>二级分类名称</th><th>操作</th></tr>\n";
  for (const HelpTypeEntry& type : types) {
    // The edit link and the delete form share this query, which names the type and the category it
    // belongs to. The form's hidden id field holds typeid_ escaped but not URL-encoded, because
    // the browser encodes form fields itself when it posts them.
    const std::string query = "id=" + HtmlEscape(web::UrlEncode(type.typeid_)) + "&sortid=" + s;
    // The delete changes data: a post, once confirmed.
    body += "<tr><td>" + type.shown_name + "</td><td><a href=\"Admin_Class_Ok.asp?action=edit_help_type&" + query +
            "\">修改</a> <form method=\"post\" action=\"Admin_Class_Ok.asp?action=del_help_type&" + query +
            "\" style=\"display:inline\" onsubmit=\"return confirm('确定要删除此二级分类吗？')\">"
            "<input type=\"hidden\" name=\"id\" value=\"" +
            HtmlEscape(type.typeid_) + "\"><input type=\"submit\" value=\"删除\"></form></td></tr>\n";
  }
  body += "</table>";
  return Page("帮助二级分类", body);
}

// Both arguments are plain text, so markup in the message would be shown as characters rather than
// take effect.
std::string MessagePage(std::string_view title, std::string_view message) {
  return Page(title, "<h2>" + HtmlEscape(title) + "</h2>\n<p>" + HtmlEscape(message) + "</p>");
}

std::string FrontPage(const FrontPageData& data) {
  // A copy, since data is const and the text is changed. Each "</" becomes "<\/", so "</style>"
  // turns into "<\/style>", which a browser does not read as an end tag. The search starts from
  // the front each time, and it ends because the replacement contains no "</" itself.
  std::string style = data.style;
  // The sheet is the operator's text; it must not end the style element.
  for (std::size_t at; (at = style.find("</")) != std::string::npos;) style.replace(at, 2, "<\\/");
  // Escaped once here for its four places: the title, the greeting, the logo and the foot.
  // Escaping it again there would show "A&B" as "A&amp;B".
  const std::string name = HtmlEscape(data.site_name);
  // The classes of the layout, such as wrap, box and boxtitle, get their rules from the operator's
  // sheet. The three category rules come after it, so they win over rules of equal weight in that
  // sheet.
  std::string out = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + name + "</title>\n<style>" +
                    style +
                    "\n.cat1{font-weight:bold;margin-top:8px}.cat2{padding-left:16px}.cat3{padding-left:32px}"
                    "</style></head>\n<body>\n";
  out += "<div class=\"top\"><div class=\"wrap\">欢迎来到" + name +
         "！ &nbsp; <a href=\"/login/login1.asp\">会员登录</a> | <a href=\"/member/\">会员中心</a> | "
         "<a href=\"/admin/login.asp\">管理员登录</a></div></div>\n";
  out += "<div class=\"head\"><div class=\"wrap\"><span class=\"logo\">" + name + "</span></div></div>\n";
  out += "<div class=\"nav\"><div class=\"wrap\"><a href=\"/\">首页</a>"
         "<a href=\"/productshow/trade/list.asp\">供应信息</a><a href=\"/info/\">商业资讯</a>"
         "<a href=\"/info/hot/\">热点资讯</a><a href=\"/member/\">会员中心</a></div></div>\n";
  out += "<div class=\"wrap\">\n<div class=\"box\"><div class=\"boxtitle\">产品分类</div>"
         "<div style=\"padding:8px;line-height:22px\">\n";
  for (const auto& c : data.categories) {
    // The level becomes the class name, so level 2 gives "cat2" and an indent of 16 pixels. Rules
    // are added only for 1 to 3. The entries are written as a flat list in the order given, so
    // each subcategory must already follow its parent.
    out += "<div class=\"cat" + std::to_string(c.level) + "\">";
    // A category without an address is shown as plain text, not as a link that leads nowhere.
    if (c.href.empty())
      out += HtmlEscape(c.name);
    else
      out += "<a href=\"" + HtmlEscape(c.href) + "\">" + HtmlEscape(c.name) + "</a>";
    out += "</div>\n";
  }
  out += "</div></div>\n<div class=\"box\"><div class=\"boxtitle\">供求信息</div>"
         "<div style=\"padding:8px\"><a href=\"/productshow/trade/list.asp\">供应信息列表</a></div></div>\n";
  out += "<div class=\"box\"><div class=\"boxtitle\">商业资讯</div><div style=\"padding:8px;line-height:22px\">"
         "<a href=\"/info/\">资讯首页</a> | <a href=\"/info/hot/\">热点资讯</a>";
  // Each section brings its separator in front, which works because two fixed links come before
  // the first one. With no sections, just those two remain.
  for (const auto& s : data.news_sections) {
    out += " | <a href=\"" + HtmlEscape(s.href) + "\">" + HtmlEscape(s.name) + "</a>";
  }
  out += "</div></div>\n<div class=\"box\"><div class=\"boxtitle\">会员服务</div>"
         "<div style=\"padding:8px\"><a href=\"/member/\">会员中心</a> | "
         "<a href=\"/login/login1.asp\">会员登录</a> | <a href=\"/admin/login.asp\">管理员登录</a>"
         "</div></div>\n</div>\n<div class=\"foot wrap\">" +
         name + "</div>\n</body></html>\n";
  return out;
}

namespace {

// The look is set inline, so the bar needs no stylesheet of the page it is put into. The items are
// inserted as HTML, and the callers escape the names in them.
std::string Bar(std::string_view items) {
  return "<div style=\"background:#1d4f91;color:#fff;font:12px sans-serif;padding:6px 12px\" "
         "class=\"qv-bar\">" +
         std::string(items) + "</div>\n";
}

// Starts with a space because it is appended directly after the closing quote of href. Links need
// the colour themselves, as browsers do not let them inherit it from the bar.
constexpr const char* kBarLink = " style=\"color:#fff\"";

}  // namespace

std::string AdminBar(std::string_view admin_name) {
  // An empty name stands for nobody logged in. The text then begins as a std::string, because a
  // literal and kBarLink are both character pointers and cannot be joined with +.
  if (admin_name.empty()) {
    return Bar(std::string("您还没有登录 &nbsp; <a href=\"/admin/login.asp\"") + kBarLink +
               ">管理员登录</a> | <a href=\"/\"" + kBarLink + ">网站首页</a>");
  }
  return Bar("当前管理员：" + HtmlEscape(admin_name) + " &nbsp; <a href=\"/admin/index.asp\"" + kBarLink +
             ">管理后台首页</a> | <a href=\"/admin/logout.asp\"" + kBarLink + ">退出登录</a> | <a href=\"/\"" +
             kBarLink + ">网站首页</a>");
}

std::string MemberBar(std::string_view member_name) {
  // The bar is put together from parts that depend on the login and links that do not. The login
  // link and the logout link each carry their own separator behind them, so leaving one out leaves
  // no stray bar between the others.
  const std::string who = member_name.empty() ? std::string("您还没有登录 &nbsp; <a href=\"/login/login1.asp\"") +
                                                    kBarLink + ">会员登录</a> | "
                                              : "当前会员：" + HtmlEscape(member_name) + " &nbsp; ";
  const std::string logout = member_name.empty()
                                 ? std::string()
                                 : std::string("<a href=\"/login/logout.asp\"") + kBarLink + ">退出登录</a> | ";
  return Bar(who + "<a href=\"/member/index.asp\"" + kBarLink + ">会员中心</a> | " + logout + "<a href=\"/\"" +
             kBarLink + ">网站首页</a>");
}

// Works on its own copy of the page and returns it unchanged when it finds no complete body tag.
// In "<html><BODY class=x>hi" the < at 0 is passed over, the one at 6 matches in any letter case,
// the tag ends at 19, and the bar goes in at 20, before "hi".
std::string WithBar(std::string html, std::string_view bar) {
  std::size_t at = 0;
  while ((at = html.find('<', at)) != std::string::npos) {
    // The size is tested first, so that the four letters and the character after them are read
    // only where they exist. That next character must be > or white space, which keeps a tag such
    // as "<bodyguard>" from matching. A page that stops right after "<body" also matches, but has
    // no > and is returned as it is.
    if (html.size() - at >= 5 && web::EqualsIgnoreCase(std::string_view(html).substr(at + 1, 4), "body") &&
        (html.size() == at + 5 || html[at + 5] == '>' || html[at + 5] == ' ' || html[at + 5] == '\n' ||
         html[at + 5] == '\t' || html[at + 5] == '\r')) {
      const std::size_t end = html.find('>', at);
      if (end == std::string::npos) return html;
      html.insert(end + 1, "\n" + std::string(bar));
      return html;
    }
    // Steps past this <, or the next search would find the same one again and the loop would not
    // end.
    ++at;
  }
  return html;
}

namespace {

// The end of a page that answers an address with nothing behind it: for a form that was posted
// there, that what was sent is not stored; then the way back and the way to the front page.
std::string DeadEndTail(bool posted) {
  std::string out;
  if (posted) out += "<p class=\"msg\">您提交的内容没有保存。</p>\n";
  return out + "<p><a href=\"javascript:history.back()\">返回</a> | <a href=\"/\">网站首页</a></p>";
}

}  // namespace

// The path is shown as text and therefore escaped, while the tail is fixed HTML and goes in as it
// is. NotFoundPage follows the same pattern with another message.
std::string OutsidePage(std::string_view path, bool posted) {
  return Page("不在本系统内", "<h2>不在本系统内</h2>\n<p>页面 " + HtmlEscape(path) +
                                  " 不在本系统内：本系统只提供页面逻辑，这一页面由网站的其他部分提供。</p>\n" +
                                  DeadEndTail(posted));
}

std::string NotFoundPage(std::string_view path, bool posted) {
  return Page("找不到页面", "<h2>找不到页面</h2>\n<p>找不到您请求的页面或文件：" + HtmlEscape(path) + "</p>\n" +
                                DeadEndTail(posted));
}

// Leaves the body open: the caller writes its content next, as HTML and in UTF-8 to match the
// declared charset, and ends with MinimalFrameTail, which closes both elements.
std::string MinimalFrameHead(std::string_view title) {
  return "<!DOCTYPE html>\n<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; "
         "charset=utf-8\"><title>" +
         HtmlEscape(title) + "</title></head>\n<body>\n";
}

std::string MinimalFrameTail() { return "\n</body></html>\n"; }

}  // namespace qv::host
