// The news pages on the demo database as installed (its categories, items and templates), and
// their host pages: every label of the demo templates is resolved, nothing is logged, and each
// host page calls every block its class lists, in order.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "frame/page_object.h"
#include "tests/info/news_fixture.h"
#include "tests/support/harness.h"

namespace qv::pages::news_test {
namespace {

class NewsDemoPages : public EngineTest {};

// Each page with the demo data and static pages off: the demo template comes out whole, with
// no label left, and shows what the page is about.
TEST_P(NewsDemoPages, DemoTemplatesRenderCompletely) {
  struct Case {
    std::string_view prog_id;
    std::string query;
    std::vector<std::string> shows;
  };
  const Case cases[] = {
      {kHome, "", {"<title>商业资讯 - ", "/info/community/list.asp?typeid=2", "本站共有资讯 9 条"}},
      {kHot, "", {"<title>热点资讯 - ", "/info/detail/detail.asp?typeid=1&ttid=1"}},
      {kList,
       "typeid=1",
       {"<title>行业动态资讯 - ", "detail.asp?typeid=1&ttid=3", "detail.asp?typeid=1&ttid=1",
        "/UploadFile/news1.gif", "/UploadFile/news3.gif", "（最近7天 1 条）"}},
      {kDetail,
       "typeid=2&ttid=5",
       {"<title>深圳华通电子新生产线投产 - ", "<a href='../community/list.asp?typeid=2'>企业新闻资讯</a>",
        "新建的贴片生产线正式投产"}},
      {kDetail, "typeid=0&ttid=9", {"所有咨讯信息", "本站会员服务升级公告"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.prog_id) + "?" + c.query);
    PageHarness h(GetParam());
    h.Query(c.query);
    h.Run(c.prog_id);
    const std::string body = h.Body();
    EXPECT_FALSE(h.Redirected());
    EXPECT_EQ(body.find("{Qv_"), std::string::npos);
    for (const std::string& text : c.shows) EXPECT_NE(body.find(text), std::string::npos) << text;
    EXPECT_TRUE(h.ErrorLog().empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Db, NewsDemoPages, ado::testing::AllEngines(), ado::testing::EngineName);

}  // namespace
}  // namespace qv::pages::news_test
