// The page prologue (application values, the page's connection, the site settings, the URL
// parameter check with its log row, the display fields), the footer and the site-name block.
// A page lists them as blocks: {1, frame::GuardedPagePrologue}, {3, frame::PagePrologue}.
// The page must declare kPrologueFields (frame/fields.h). Runs on the page's own thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "frame/page_object.h"

namespace qv::frame {

// Messages of the prologue's two fatal states: no connection (also when the connection is lost
// while the settings are read), and no settings row.
inline constexpr std::string_view kConnectionMessage =
    "<br><br><br><br><br><br><br><div align='center'>数据库连接出错!请检查连接数据库的参数及字符串设置是否正确！</div>";
inline constexpr std::string_view kSettingsMessage =
    "<br><br><br><br><br><br><br><div align='center'>网站配置数据丢失！系统无法正常运行！</div>";
// The command timeout, in seconds, of the connection the prologue opens for its page.
inline constexpr int32_t kPageCommandTimeout = 20;
// The settings query.
inline constexpr std::string_view kSettingsQuery = "select * from Qv_web_config";
// The URL parameter check's pattern list (18 entries when split at "|").
inline constexpr std::string_view kUrlPatternList =
    "'| ; | and | or | exec | insert | select | delete | update | count | * | % |chr(| char(| mid | master | truncate | declare ";
// Where a request with an attack pattern in its query string is sent.
inline constexpr std::string_view kAttackRedirect = "/Error.html";

// The attack log's bounds. Each value of a log row is stored up to kAttackLogValueBytes bytes
// (whole characters); a longer one is cut there and ends in kAttackLogCutMark. The table keeps
// the newest rows only: as many as the application value kAttackLogRowsKey says (a whole
// positive number), kDefaultAttackLogRows without one; the oldest go first.
inline constexpr std::size_t kAttackLogValueBytes = 1024;
inline constexpr std::string_view kAttackLogCutMark = "…";
inline constexpr std::string_view kAttackLogRowsKey = "AttackLogRows";
inline constexpr int64_t kDefaultAttackLogRows = 10000;

// `value` as the attack log stores it: unchanged up to kAttackLogValueBytes bytes, else its
// first whole characters within them followed by kAttackLogCutMark.
std::string AttackLogValue(std::string_view value);

// The plain prologue. Never raises: it ends or redirects the response and returns.
void PagePrologue(PageObject& page);
// The guarded prologue: the request guard first; on a refusal it returns at once.
// On classes that carry site-statistics helpers (yesterdayinfo_all, ...) the display fields take
// the counts from those helpers instead of the counter fields.
void GuardedPagePrologue(PageObject& page);

// How many times a prologue on this thread took the settings fields from its page's previous
// prologue instead of reading the row again (for tests): only where the read would have given
// the same row from the same answer, without running anything.
uint64_t SettingsReusedOnThread();

// The display fields alone (the prologue's last step), for the prologue variants of other
// layers. Each assignment passes over its own failure. A counter shown twice (a count and its
// formatted figure, the day counts and their sum) is asked once when it gives a value, and asked
// again for its second field only when it gave nothing the first time.
void FillDisplayFields(PageObject& page);
// The value of a statistics counter: the class's helper of that name when it has one (called
// anew each time), else the field of that name, else Empty.
Variant CounterValue(PageObject& page, std::string_view name);

// The site footer: site name, rights notice, link to the site.
void SiteFooter(PageObject& page);
// Writes the field WebName.
void WebNameBlock(PageObject& page);

}  // namespace qv::frame
