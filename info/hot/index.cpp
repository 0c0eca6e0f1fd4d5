// Class395, "\info\hot\index.asp": the hot-news page. Its whole output is the info_hot template
// expanded with the site statistics, or, with static pages on, a redirect to its static copy
// index.<extension> beside it. Its twin is the news home page (info/index.cpp).
#include "frame/fields.h"
#include "frame/helpers.h"
#include "frame/page_object.h"
#include "info/news_support.h"
#include "labels/label_engine.h"
#include "labels/site_statistics.h"

namespace qv::pages {
namespace {

const frame::PageClass kClass395{{
    .class_name = "Class395",
    .page_path = "\\info\\hot\\index.asp",
    .fields = frame::Fields(frame::kPrologueFields, frame::f::rs, "pencat", frame::f::todayinfot),
    .blocks = {{1, labels::StatisticsPrologue},
               {2, frame::EmptyBlock},
               {3, frame::EmptyBlock},
               {4, frame::EmptyBlock},
               {5,
                news::TemplatePageBlock("info_hot", frame::StaticPageKind::HotNews)}},  // template or static copy
    .helpers =
        labels::Helpers(labels::TemplateHelpers(), labels::StatisticsHelpers(), frame::helpers::kFormatDate),
}};
QV_PAGE_CLASS(kClass395);

}  // namespace
}  // namespace qv::pages
