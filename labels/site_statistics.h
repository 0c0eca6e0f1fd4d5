// Site statistics: the eleven site-wide counters, the three counters of one third-level
// category, and the statistics prologue that fills the display fields from them. Each counter
// is a public method of the page class that carries it: one count query on the page's open
// connection `conn`, the count as a number, or Empty and one ErrorLog line under its own name
// when anything fails. Nothing is cached. Runs on the page object's own thread.
#pragma once

#include <vector>

#include "frame/page_object.h"

namespace qv::labels {

using frame::PageObject;
using vb::Variant;

// The site-wide counters (each under the error convention under its own name).
Variant zxshangji_all(PageObject& page);      // rows of vipinfo
Variant allinfo_sale(PageObject& page);       // approved sell offers
Variant allinfo_buy(PageObject& page);        // approved buy offers
Variant todayinfo_sale(PageObject& page);     // approved sell offers of the last 24 hours
Variant todayinfo_buy(PageObject& page);      // approved buy offers of the last 24 hours
Variant allQv_User(PageObject& page);         // members with cflag 1
Variant zixun_all(PageObject& page);          // news items
Variant zixun_datetime(PageObject& page);     // news items of the last 7 days
Variant sort_all(PageObject& page);           // top-level trade categories
Variant type_all(PageObject& page);           // second-level trade categories
Variant yesterdayinfo_all(PageObject& page);  // approved offers of the last 48 hours

// The category counters; the category id is the page field `ttid`, bound as a number.
Variant listcount_sale_html_2(PageObject& page);  // approved sell offers of the category
Variant listcount_pro_html_2(PageObject& page);   // approved products of the category
Variant listcount_cor_html_2(PageObject& page);   // members of the category with cflag 1

// The eleven site-wide counters as helper-table entries, in the order the pages declare them:
// zxshangji_all, allinfo_sale, allinfo_buy, todayinfo_sale, todayinfo_buy, allQv_User,
// zixun_all, zixun_datetime, sort_all, type_all, yesterdayinfo_all.
std::vector<frame::Helper> StatisticsHelpers();
// The three category counters: listcount_sale_html_2, listcount_cor_html_2, listcount_pro_html_2.
std::vector<frame::Helper> CategoryCounterHelpers();

// The statistics prologue, listed as a page's first block: the guarded page prologue whose
// display step takes the statistics fields from this page's counters (17 calls). The class must
// list StatisticsHelpers() and declare frame::kPrologueFields.
void StatisticsPrologue(PageObject& page);

}  // namespace qv::labels
