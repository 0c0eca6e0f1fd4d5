// The field names the frame's shared blocks use, as lists that page classes splice into their
// own field list and as Field handles for C++ code. Every page class that runs the page prologue
// declares kPrologueFields first; pages without site statistics follow with kCounterFields.
// Constants only; safe to use from any thread.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <iterator>
#include <string_view>
#include <utility>

#include "frame/page_object.h"

namespace qv::frame {

// The settings columns of Qv_web_config, in the order the prologue loads them.
inline constexpr std::string_view kSiteConfigFieldNames[] = {
    "weboff_on",
    "Stopreadme",
    "Web_description",
    "Web_keywords",
    "reg_y_n",
    "WebName",
    "WebName1",
    "WebUrl",
    "WebUrl1",
    "userweb",
    "strDir",
    "Web_manage",
    "Web_logo",
    "SMTPServer",
    "SystemEmail",
    "emailname",
    "emailpass",
    "emailinfo",
    "UploadSetting",
    "Jstyle",
    "Jcolor_Width",
    "Jcolor_Height",
    "Jcolor_sx",
    "Jcolor_zy",
    "Jfamily",
    "Jtextcolor",
    "Jsize",
    "Jpic_Width",
    "Jpic_Heigh",
    "Uploadjpg",
    "Systemtel",
    "hottel",
    "hotfax",
    "worldname",
    "Company",
    "add",
    "yb",
    "tarvonifuwu",
    "yhzh",
    "bank",
    "html_shtml",
    "html_off",
    "Sort_off",
    "Userweb_off",
    "Sx_off",
    "Info_yzm_off",
    "cityinfokey",
    "cityVIPinfokey",
    "cityexpokey",
    "cityjobzpkey",
    "citycpkey",
    "bbs_off",
    "bbsUrl",
    "blog_off",
    "blogUrl",
    "news_off",
    "newsUrl",
    "bizrepic",
    "newspic",
    "Info_jj_off",
    "email_off",
};
inline constexpr FieldGroup kSiteConfigFields{kSiteConfigFieldNames};

// The display fields, in declaration order (Qv_post and Qv_L_TOTALREC are set by no block).
inline constexpr std::string_view kDisplayFieldNames[] = {
    "Qv_WebUrl",
    "Qv_Webname",
    "Qv_Title",
    "Qv_tel",
    "Qv_post",
    "Qv_L_TARVONINEME",
    "Qv_L_TARVONIURL",
    "Qv_L_SYSTEMTEL",
    "Qv_hotfax",
    "Qv_add",
    "Qv_yb",
    "Qv_SystemEmail",
    "Qv_todayinfot",
    "Qv_yesterdayinfo_all",
    "Qv_allQv_User",
    "Qv_allinfo_sale",
    "Qv_allinfo_buy",
    "Qv_zxshangji_all",
    "Qv_zixun_all",
    "Qv_sort_all",
    "Qv_type_all",
    "Qv_zixun_datetime",
    "Qv_L_TOTALREC",
    "Qv_Web_description",
    "Qv_Web_keywords",
    "Qv_WebName1",
    "Qv_Web_Url",
    "Qv_FormatDatedate",
    "Qv_nows",
    "Qv_dates",
    "Qv_todayinfo_sale",
    "Qv_todayinfo_buy",
    "Qv_formatnumberUser",
    "Qv_formatnumbersale",
    "Qv_formatnumberbuy",
    "Qv_formatnumberall",
    "Qv_Myworldname",
    "Qv_TEXTAREAs",
    "Qv_TEXTAREAs201",
    "Qv_TEXTAREAs301",
    "Qv_TEXTAREAs401",
};
inline constexpr FieldGroup kDisplayFields{kDisplayFieldNames};

// The prologue's own working fields (application values, connection, settings query).
inline constexpr std::string_view kPrologueWorkingFieldNames[] = {"ProgramLb", "connstr",   "db",
                                                                  "conn",      "sqlconfig", "rsconfig"};
// The lock switch, the site address and the working fields of the URL parameter check.
inline constexpr std::string_view kUrlCheckFieldNames[] = {"userlock", "Web_url", "Fy_In",
                                                           "Fy_Inf",   "Fy_Get",  "Fy_Xh"};

namespace detail {
// The names of several groups, one after the other, as one array.
template <size_t... N>
constexpr auto JoinFieldNames(const std::string_view (&... groups)[N]) {
  std::array<std::string_view, (N + ...)> out{};
  size_t at = 0;
  ((std::copy(std::begin(groups), std::end(groups), out.begin() + at), at += N), ...);
  return out;
}
}  // namespace detail

// Everything the page prologue sets, in declaration order: its working fields, the settings,
// the URL check's fields and the display fields.
inline constexpr auto kPrologueFieldNames = detail::JoinFieldNames(
    kPrologueWorkingFieldNames, kSiteConfigFieldNames, kUrlCheckFieldNames, kDisplayFieldNames);
inline constexpr FieldGroup kPrologueFields{kPrologueFieldNames};

// The site-statistics counter fields of pages that do not count statistics (no block
// sets them; the prologue copies them into the display fields).
inline constexpr std::string_view kCounterFieldNames[] = {
    "todayinfot", "yesterdayinfo_all", "allQv_User", "allinfo_sale",   "allinfo_buy",    "zxshangji_all",
    "zixun_all",  "sort_all",          "type_all",   "zixun_datetime", "todayinfo_sale", "todayinfo_buy",
};
inline constexpr FieldGroup kCounterFields{kCounterFieldNames};

namespace detail {
template <size_t N, size_t... I>
std::array<Field, N> HandlesOf(const std::string_view (&names)[N], std::index_sequence<I...>) {
  return {Field(names[I])...};
}
}  // namespace detail

// Handles of the settings fields, in the order of kSiteConfigFieldNames (for the prologue's
// loop over the settings row).
inline const std::array<Field, std::size(kSiteConfigFieldNames)> kSiteConfigHandles =
    detail::HandlesOf(kSiteConfigFieldNames, std::make_index_sequence<std::size(kSiteConfigFieldNames)>{});

// Handles of the fields above and of the list fields shared by the list blocks.
namespace f {
inline const Field ProgramLb{"ProgramLb"};
inline const Field connstr{"connstr"};
inline const Field db{"db"};
inline const Field conn{"conn"};
inline const Field sqlconfig{"sqlconfig"};
inline const Field rsconfig{"rsconfig"};
inline const Field weboff_on{"weboff_on"};
inline const Field Stopreadme{"Stopreadme"};
inline const Field Web_description{"Web_description"};
inline const Field Web_keywords{"Web_keywords"};
inline const Field reg_y_n{"reg_y_n"};
inline const Field WebName{"WebName"};
inline const Field WebName1{"WebName1"};
inline const Field WebUrl{"WebUrl"};
inline const Field WebUrl1{"WebUrl1"};
inline const Field userweb{"userweb"};
inline const Field strDir{"strDir"};
inline const Field Web_manage{"Web_manage"};
inline const Field Web_logo{"Web_logo"};
inline const Field SMTPServer{"SMTPServer"};
inline const Field SystemEmail{"SystemEmail"};
inline const Field emailname{"emailname"};
inline const Field emailpass{"emailpass"};
inline const Field emailinfo{"emailinfo"};
inline const Field UploadSetting{"UploadSetting"};
inline const Field Jstyle{"Jstyle"};
inline const Field Jcolor_Width{"Jcolor_Width"};
inline const Field Jcolor_Height{"Jcolor_Height"};
inline const Field Jcolor_sx{"Jcolor_sx"};
inline const Field Jcolor_zy{"Jcolor_zy"};
inline const Field Jfamily{"Jfamily"};
inline const Field Jtextcolor{"Jtextcolor"};
inline const Field Jsize{"Jsize"};
inline const Field Jpic_Width{"Jpic_Width"};
inline const Field Jpic_Heigh{"Jpic_Heigh"};
inline const Field Uploadjpg{"Uploadjpg"};
inline const Field Systemtel{"Systemtel"};
inline const Field hottel{"hottel"};
inline const Field hotfax{"hotfax"};
inline const Field worldname{"worldname"};
inline const Field Company{"Company"};
inline const Field add{"add"};
inline const Field yb{"yb"};
inline const Field tarvonifuwu{"tarvonifuwu"};
inline const Field yhzh{"yhzh"};
inline const Field bank{"bank"};
inline const Field html_shtml{"html_shtml"};
inline const Field html_off{"html_off"};
inline const Field Sort_off{"Sort_off"};
inline const Field Userweb_off{"Userweb_off"};
inline const Field Sx_off{"Sx_off"};
inline const Field Info_yzm_off{"Info_yzm_off"};
inline const Field cityinfokey{"cityinfokey"};
inline const Field cityVIPinfokey{"cityVIPinfokey"};
inline const Field cityexpokey{"cityexpokey"};
inline const Field cityjobzpkey{"cityjobzpkey"};
inline const Field citycpkey{"citycpkey"};
inline const Field bbs_off{"bbs_off"};
inline const Field bbsUrl{"bbsUrl"};
inline const Field blog_off{"blog_off"};
inline const Field blogUrl{"blogUrl"};
inline const Field news_off{"news_off"};
inline const Field newsUrl{"newsUrl"};
inline const Field bizrepic{"bizrepic"};
inline const Field newspic{"newspic"};
inline const Field Info_jj_off{"Info_jj_off"};
inline const Field email_off{"email_off"};
inline const Field userlock{"userlock"};
inline const Field Web_url{"Web_url"};
inline const Field Fy_In{"Fy_In"};
inline const Field Fy_Inf{"Fy_Inf"};
inline const Field Fy_Get{"Fy_Get"};
inline const Field Fy_Xh{"Fy_Xh"};
inline const Field Qv_WebUrl{"Qv_WebUrl"};
inline const Field Qv_Webname{"Qv_Webname"};
inline const Field Qv_Title{"Qv_Title"};
inline const Field Qv_tel{"Qv_tel"};
inline const Field Qv_post{"Qv_post"};
inline const Field Qv_L_TARVONINEME{"Qv_L_TARVONINEME"};
inline const Field Qv_L_TARVONIURL{"Qv_L_TARVONIURL"};
inline const Field Qv_L_SYSTEMTEL{"Qv_L_SYSTEMTEL"};
inline const Field Qv_hotfax{"Qv_hotfax"};
inline const Field Qv_add{"Qv_add"};
inline const Field Qv_yb{"Qv_yb"};
inline const Field Qv_SystemEmail{"Qv_SystemEmail"};
inline const Field Qv_todayinfot{"Qv_todayinfot"};
inline const Field Qv_yesterdayinfo_all{"Qv_yesterdayinfo_all"};
inline const Field Qv_allQv_User{"Qv_allQv_User"};
inline const Field Qv_allinfo_sale{"Qv_allinfo_sale"};
inline const Field Qv_allinfo_buy{"Qv_allinfo_buy"};
inline const Field Qv_zxshangji_all{"Qv_zxshangji_all"};
inline const Field Qv_zixun_all{"Qv_zixun_all"};
inline const Field Qv_sort_all{"Qv_sort_all"};
inline const Field Qv_type_all{"Qv_type_all"};
inline const Field Qv_zixun_datetime{"Qv_zixun_datetime"};
inline const Field Qv_L_TOTALREC{"Qv_L_TOTALREC"};
inline const Field Qv_Web_description{"Qv_Web_description"};
inline const Field Qv_Web_keywords{"Qv_Web_keywords"};
inline const Field Qv_WebName1{"Qv_WebName1"};
inline const Field Qv_Web_Url{"Qv_Web_Url"};
inline const Field Qv_FormatDatedate{"Qv_FormatDatedate"};
inline const Field Qv_nows{"Qv_nows"};
inline const Field Qv_dates{"Qv_dates"};
inline const Field Qv_todayinfo_sale{"Qv_todayinfo_sale"};
inline const Field Qv_todayinfo_buy{"Qv_todayinfo_buy"};
inline const Field Qv_formatnumberUser{"Qv_formatnumberUser"};
inline const Field Qv_formatnumbersale{"Qv_formatnumbersale"};
inline const Field Qv_formatnumberbuy{"Qv_formatnumberbuy"};
inline const Field Qv_formatnumberall{"Qv_formatnumberall"};
inline const Field Qv_Myworldname{"Qv_Myworldname"};
inline const Field Qv_TEXTAREAs{"Qv_TEXTAREAs"};
inline const Field Qv_TEXTAREAs201{"Qv_TEXTAREAs201"};
inline const Field Qv_TEXTAREAs301{"Qv_TEXTAREAs301"};
inline const Field Qv_TEXTAREAs401{"Qv_TEXTAREAs401"};

inline const Field todayinfot{"todayinfot"};
inline const Field yesterdayinfo_all{"yesterdayinfo_all"};
inline const Field allQv_User{"allQv_User"};
inline const Field allinfo_sale{"allinfo_sale"};
inline const Field allinfo_buy{"allinfo_buy"};
inline const Field zxshangji_all{"zxshangji_all"};
inline const Field zixun_all{"zixun_all"};
inline const Field sort_all{"sort_all"};
inline const Field type_all{"type_all"};
inline const Field zixun_datetime{"zixun_datetime"};
inline const Field todayinfo_sale{"todayinfo_sale"};
inline const Field todayinfo_buy{"todayinfo_buy"};

// The statement a page builds and keeps for the host (many pages declare a field "sql").
inline const Field sql{"sql"};

// List paging and batch delete.
inline const Field rs{"rs"};
inline const Field msg_per_page{"msg_per_page"};
inline const Field totalrec{"totalrec"};
inline const Field n{"n"};
inline const Field currentPage{"currentPage"};
inline const Field rowcount{"rowcount"};
inline const Field i{"i"};
inline const Field idlist{"idlist"};
inline const Field idarr{"idarr"};
inline const Field log_id{"log_id"};
}  // namespace f

}  // namespace qv::frame
