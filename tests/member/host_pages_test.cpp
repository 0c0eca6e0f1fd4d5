// The member host pages: each member form posts to its save page with the field names that save
// reads (a key missing from a form is a post the save cannot store as meant). That every host
// page calls its class's blocks is the registry's test.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "frame/page_object.h"
#include "tests/support/harness.h"

namespace qv::pages::member::testing {
namespace {

// Reads the source text of each host page and holds the name attributes found in it against a
// hand-written key list, so a dropped or renamed input shows up without running a save. The check
// goes one way: a listed key missing from the page fails, an extra name on the page does not.
// QV_SOURCE_DIR has to be set, or the test stops before it reads a page.
TEST(MemberHostPagesTest, FormsPostTheKeysOfTheirSavePage) {
  ASSERT_NE(std::getenv("QV_SOURCE_DIR"), nullptr);
  struct Form {
    std::string_view file;
    std::string_view action;
    std::vector<std::string> keys;
  };
  const std::vector<std::string> offer = {"InfoType",           "p_z_Z_Type",        "p_z_Z_Subject",
                                          "p_z_Z_RootCategory", "p_z_Z_CategoryId1", "p_z_Z_Keywords",
                                          "p_z_Z_Details",      "p_z_Z_OfferExpire", "more_info",
                                          "Specifications",     "Quantity",          "p_z_Z_TmpPictureName",
                                          "picture_summ",       "Packaging",         "PriceTerms",
                                          "FeedbackFlag",       "Verifycode"};
  // Takes the list by value, so offer stays as it is and the second offer form does not inherit
  // the first one's key: one gets jinj, the other jinji.
  auto plus = [](std::vector<std::string> v, const char* key) {
    v.emplace_back(key);
    return v;
  };
  const Form forms[] = {
      {"member/tradeinfo/add_info.asp", "save_info.asp", plus(offer, "jinj")},
      {"member/tradeinfo/add_info1.asp", "save_info1.asp", plus(offer, "jinji")},
      {"member/productshow/add_product.asp",
       "save_product.asp",
       {"bigclassid",
        "smallclassid",
        "cpmc",
        "cpgg",
        "cpcd",
        "cpjp",
        "Jysm",
        "p_z_Z_RootCategory",
        "p_z_Z_CategoryId1",
        "p_z_Z_Keywords",
        "p_z_Z_Details",
        "more_info",
        "cpsb",
        "Quantity",
        "Packaging",
        "Cpjg",
        "Cpbh",
        "FeedbackFlag",
        "picture",
        "picture_summ",
        "Verifycode"}},
      {"member/myexpo/add_post.asp",
       "save_post.asp",
       {"title",    "holdCountry", "beginDate", "endDate",  "expireDate", "place",     "authorize",
        "frontFor", "undertake",   "aidance",   "brief",    "product",    "charge",    "activity",
        "linkman",  "company",     "country1",  "province", "city",       "address",   "zip",
        "phone",    "fax",         "mobile",    "email",    "homepage",   "Verifycode"}},
  };
  // Matches lower-case name with double quotes and at least one character between them. An input
  // written with single quotes or without quotes would count as missing.
  static const std::regex kName(R"re(name="([^"]+)")re");
  for (const Form& f : forms) {
    SCOPED_TRACE(f.file);
    const std::string html = frame::testing::ReadHostPage(f.file);
    // The tag is compared as one exact string, so attribute order, letter case and spacing count
    // too.
    EXPECT_NE(html.find("<form method=\"post\" action=\"" + std::string(f.action) + "\">"), std::string::npos);
    EXPECT_TRUE(frame::testing::HostPageBlockCalls(html).empty());  // plain HTML, no page class behind it
    std::set<std::string> names;
    // The default-built end marks the end of the matches. The set folds repeated names, such as a
    // group of radio buttons, into one.
    for (std::sregex_iterator it(html.begin(), html.end(), kName), end; it != end; ++it) names.insert((*it)[1]);
    for (const std::string& key : f.keys) EXPECT_TRUE(names.count(key)) << key;
  }
}

}  // namespace
}  // namespace qv::pages::member::testing
