// The back-office menu as data: a group is a caption and its items; an item names its page, its
// caption (the page's own title, with the view's name where it opens a view) and, for a list,
// the request key and value of its view. The permission code of an item is looked up in the
// frame's tables, never written here, so the menu asks exactly what its pages ask.
#include "host/admin_home.h"

#include <stdexcept>

#include "frame/admin_access.h"
#include "frame/admin_cookie.h"
#include "host/own_pages.h"
#include "platform/vb/functions.h"
#include "platform/web/codec.h"
#include "registry/class_table.h"

namespace qv::host {

namespace {

struct Item {
  std::string_view caption;
  std::string_view path;
  std::string_view key = {};      // the request key of the view ("action", "pass", "id")
  std::string_view value = {};    // its value
  std::string_view code_of = {};  // the page whose code the item asks, when it has no class of its own
};

struct Group {
  std::string_view caption;
  std::vector<Item> items;
};

// The file manager: one item per root, captioned with the root's folder.
constexpr std::string_view kFileManager = "/admin/UploadFileManagenew.asp";

const std::vector<Group>& Groups() {
  static const std::vector<Group> groups = {
      {"会员与企业",
       {
           {"会员管理：未填写企业资料的会员", "/admin/User/index.asp", "action", "0"},
           {"会员管理：未审核的会员", "/admin/User/index.asp", "action", "1"},
           {"会员管理：已审核的会员", "/admin/User/index.asp", "action", "2"},
           {"会员管理：申请Zuv服务的未审核会员", "/admin/User/index.asp", "action", "3"},
           {"会员管理：等待开通Zuv服务的会员", "/admin/User/index.asp", "action", "4"},
           {"会员管理：全部会员", "/admin/User/index.asp", "action", "5"},
           {"会员管理：Zuv服务中的会员", "/admin/User/index.asp", "action", "6"},
           {"Zuv会员企业管理：全部Zuv会员", "/admin/Company/admin_Check.asp", "action", "1"},
           {"Zuv会员企业管理：推荐的Zuv会员", "/admin/Company/admin_Check.asp", "action", "2"},
           {"招聘信息管理", "/admin/Company/work.asp"},
       }},
      {"供求信息与产品",
       {
           {"普通会员供求信息审核：未审核信息", "/admin/mysj/index.asp", "action", "0"},
           {"普通会员供求信息审核：已审核信息", "/admin/mysj/index.asp", "action", "1"},
           {"付费会员供求信息审核：普通信息（未审核）", "/admin/mysj/admin_Check.asp", "action", "0"},
           {"付费会员供求信息审核：普通信息（已审核）", "/admin/mysj/admin_Check.asp", "action", "1"},
           {"付费会员供求信息审核：紧急信息（未审核）", "/admin/mysj/admin_Check.asp", "action", "2"},
           {"付费会员供求信息审核：紧急信息（已审核）", "/admin/mysj/admin_Check.asp", "action", "3"},
           {"产品信息审核：未审核产品", "/admin/spzs/admin_Check.asp", "action", "0"},
           {"产品信息审核：已审核产品", "/admin/spzs/admin_Check.asp", "action", "1"},
           {"推荐产品管理", "/admin/spzs/index.asp"},
       }},
      {"新闻与分类",
       {
           {"新闻管理", "/admin/info/index.asp"},
           {"新闻类别", "/admin/info/type.asp"},
           {"一级类别排序", "/admin/Sort/Sortorder.asp"},
       }},
      {"展会",
       {
           {"展会信息管理：全部展会", "/admin/expo/expo.asp", "pass", "2"},
           {"展会信息管理：未审核展会", "/admin/expo/expo.asp", "pass", "0"},
           {"展会信息管理：已审核展会", "/admin/expo/expo.asp", "pass", "1"},
           {"添加展会", "/admin/expo/postexpo.asp"},
           {"展会资讯管理", "/admin/expo/info.asp"},
           {"添加展会资讯", "/admin/expo/addinfo.asp"},
           {"展会资讯类别", "/admin/expo/type.asp"},
       }},
      {"广告",
       {
           {"广告列表（修改、调用代码、预览）", "/admin/ad/list.asp", {}, {}, "/admin/ad/add.asp"},
           {"添加广告", "/admin/ad/add.asp"},
       }},
      {"帮助中心",
       {
           {"帮助信息管理", "/admin/help/index.asp"},
           {"添加帮助信息", "/admin/help/addhelp.asp"},
           {"帮助信息类别", "/admin/help/sort.asp"},
       }},
      {"模板",
       {
           {"网站各大版块首页模板管理", "/admin/webtemp/tarvoni_index.asp"},
           {"供应模板风格管理", "/admin/webtemp/tarvoni_tradeinfo.asp"},
           {"求购模板风格管理", "/admin/webtemp/tarvoni_seller.asp"},
           {"产品模板风格管理", "/admin/webtemp/tarvoni_productshow.asp"},
           {"公司库模板风格管理", "/admin/webtemp/tarvoni_corporation.asp"},
           {"专项商机模板风格管理", "/admin/webtemp/tarvoni_vipinfo.asp"},
           {"展会模板风格管理", "/admin/webtemp/tarvoni_expo.asp"},
           {"商业资讯模板风格管理", "/admin/webtemp/tarvoni_info.asp"},
           {"商业资讯模板风格管理（旧版：列表页与内容页）", "/admin/webtemp/tarvoni_info_old.asp"},
           {"帮助信息模板风格管理", "/admin/webtemp/tarvoni_help.asp"},
           {"“关于我们”模板风格管理", "/admin/webtemp/tarvoni_about.asp"},
           {"自定义网页区块模板管理", "/admin/webtemp/tarvoni_custom.asp"},
           {"网站风格CSS样式表管理（调用标签 {Qv_css1}）", "/admin/webtemp/tarvoni_css.asp"},
           {"网站风格CSS样式表代码管理（旧版，调用标签 #Qv_css1#）", "/admin/webtemp/tarvoni_css2.asp"},
       }},
      {"静态页面与定时任务",
       {
           {"静态页面生成", "/admin/makehtml/index.asp"},
           {"生成各版块首页", "/admin/makehtml/makeindex.asp"},
           {"生成一级分类页", "/admin/makehtml/maketrade.asp"},
           {"生成二级分类列表页", "/admin/makehtml/makelist.asp"},
           {"生成三级分类列表页", "/admin/makehtml/makeofferlist.asp"},
           {"生成内容页", "/admin/makehtml/makedetail.asp"},
           {"静态页面生成情况", "/admin/makehtml/makedetail_my.asp"},
           {"定时生成各版块首页设置", "/admin/makehtml/Admin_makesetTiming.asp"},
           {"定时采集设置", "/admin/Item/Admin_ItemsetTiming.asp"},
       }},
      {"站点工具",
       {
           {"上传文件管理", kFileManager, "id"},
           {"服务器信息", "/admin/Admin_ServerInfo.asp"},
           {"空间占用", "/admin/admin_spacesee.asp"},
       }},
      {"网站设置",
       {
           {"网站基本设置", "/admin/admin_setting.asp"},
           {"关于我们信息管理", "/admin/about/index.asp"},
           {"关于我们信息管理：第一类", "/admin/about/index.asp", "action", "1"},
           {"关于我们信息管理：第二类", "/admin/about/index.asp", "action", "2"},
           {"关于我们信息管理：第三类", "/admin/about/index.asp", "action", "3"},
           {"添加第1类关于我们信息", "/admin/about/add_1.asp"},
           {"添加第2类关于我们信息", "/admin/about/add_2.asp"},
           {"添加第3类关于我们信息", "/admin/about/add_3.asp"},
       }},
  };
  return groups;
}

// The code that `item` with view value `value` asks: the view's (or root's) code where the
// tables give one, else its page's. A page without a class is a fault of the table: it throws.
std::string CodeOf(const Item& item, std::string_view value) {
  const std::string_view page = item.code_of.empty() ? item.path : item.code_of;
  const frame::PageClass* cls = registry::FindByPagePath(std::string(page));
  if (!cls) throw std::logic_error("the administrator menu names " + std::string(page) + ", which has no page");
  if (!item.key.empty()) {
    if (auto code = frame::FindAdminViewCode(cls->class_name(), value)) return std::string(*code);
  }
  const frame::AdminPageCheck* check = frame::FindAdminPageCheck(cls->class_name());
  return check ? std::string(check->code) : std::string();
}

std::string Href(const Item& item, std::string_view value) {
  std::string href(item.path);
  if (item.path == kFileManager) return href + "?action=viewfolder&id=" + web::UrlEncode(value);
  if (!item.key.empty()) href += "?" + std::string(item.key) + "=" + web::UrlEncode(value);
  return href;
}

bool Grants(const std::vector<std::string>& granted, const std::string& code) {
  if (code.empty()) return true;
  for (const std::string& g : granted) {
    if (g == code) return true;
  }
  return false;
}

}  // namespace

const std::vector<AdminMenuGroup>& AdminMenu() {
  static const std::vector<AdminMenuGroup> menu = [] {
    std::vector<AdminMenuGroup> out;
    for (const Group& g : Groups()) {
      AdminMenuGroup group{std::string(g.caption), {}};
      for (const Item& item : g.items) {
        if (item.path == kFileManager) {
          for (const frame::FileManagerRoot& root : frame::FileManagerRoots()) {
            const std::string id = std::to_string(root.id);
            group.entries.push_back(
                {std::string(item.caption) + "：" + std::string(root.folder), Href(item, id), CodeOf(item, id)});
          }
          continue;
        }
        group.entries.push_back({std::string(item.caption), Href(item, item.value), CodeOf(item, item.value)});
      }
      out.push_back(std::move(group));
    }
    return out;
  }();
  return menu;
}

const std::vector<std::string_view>& AdminPagesReachedThroughOthers() {
  static const std::vector<std::string_view> pages = {
      "/admin/ad/edit.asp",              // from the advertisement list, with the advertisement's id
      "/admin/ad/JsDm.asp",              // likewise, with its number
      "/admin/ad/Advertisement.asp",     // likewise
      "/admin/help/Admin_Class_Ok.asp",  // from the help categories, with the action and the category
  };
  return pages;
}

std::string AdminHomePage(std::string_view admin_name, std::string_view permissions) {
  const std::vector<std::string> granted = vb::Split(permissions, frame::kAdminCodeSeparator);
  std::string body = "<h2>管理后台</h2>\n<p>当前管理员：" + HtmlEscape(admin_name) + "</p>\n";
  for (const AdminMenuGroup& group : AdminMenu()) {
    std::string links;
    for (const AdminMenuEntry& e : group.entries) {
      if (Grants(granted, e.code)) {
        links += "<li><a href=\"" + HtmlEscape(e.href) + "\">" + HtmlEscape(e.caption) + "</a></li>\n";
      }
    }
    if (!links.empty()) body += "<h3>" + HtmlEscape(group.caption) + "</h3>\n<ul>\n" + links + "</ul>\n";
  }
  return PlainPage("管理后台", body);
}

}  // namespace qv::host
