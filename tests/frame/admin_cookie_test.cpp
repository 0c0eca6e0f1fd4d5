// Issue and confirmation of the administrator cookie as pure functions.
#include "frame/admin_cookie.h"

#include <gtest/gtest.h>

#include "platform/web/codec.h"

namespace qv::frame {
namespace {

constexpr int64_t kNow = 1215253800;  // 2008-07-05 10:30:00

TEST(AdminCookie, ConfirmsWhatWasIssuedAndNothingElse) {
  AdminCookie c = IssueAdminCookie("key", "admin", "01,03,121", kNow);
  EXPECT_EQ(c.issued, "1215253800");
  EXPECT_EQ(c.sign.size(), 64u);
  EXPECT_TRUE(ConfirmAdminCookie("key", c, kNow));

  struct Change {
    const char* what;
    std::function<void(AdminCookie&)> apply;
  };
  const Change changes[] = {
      {"list", [](AdminCookie& x) { x.list += ",12"; }},
      {"name", [](AdminCookie& x) { x.name = "Admin"; }},
      {"issued", [](AdminCookie& x) { x.issued = "1215253801"; }},
      {"issued with junk", [](AdminCookie& x) { x.issued = "1215253800x"; }},
      {"sign upper case",
       [](AdminCookie& x) {
         for (char& ch : x.sign) ch = static_cast<char>(toupper(ch));
       }},
      {"sign cut", [](AdminCookie& x) { x.sign.pop_back(); }},
      {"sign empty", [](AdminCookie& x) { x.sign.clear(); }},
      // Moving a boundary between the signed parts must change the signature.
      {"name and list shifted",
       [](AdminCookie& x) {
         x.name = "admin0";
         x.list = "1,03,121";
       }},
  };
  for (const Change& ch : changes) {
    AdminCookie t = c;
    ch.apply(t);
    EXPECT_FALSE(ConfirmAdminCookie("key", t, kNow)) << ch.what;
  }
  EXPECT_FALSE(ConfirmAdminCookie("other", c, kNow));
  EXPECT_FALSE(ConfirmAdminCookie("", c, kNow));
}

TEST(AdminCookie, LifetimeAndIssueRules) {
  AdminCookie c = IssueAdminCookie("key", "admin", "01", kNow);
  EXPECT_TRUE(ConfirmAdminCookie("key", c, kNow + kAdminCookieDefaultLifetime));
  EXPECT_FALSE(ConfirmAdminCookie("key", c, kNow + kAdminCookieDefaultLifetime + 1));
  EXPECT_FALSE(ConfirmAdminCookie("key", c, kNow + 11, 10));
  EXPECT_THROW(IssueAdminCookie("", "admin", "01", kNow), std::invalid_argument);
  AdminCookie empty_list = IssueAdminCookie("key", "admin", "", kNow);
  EXPECT_FALSE(ConfirmAdminCookie("key", empty_list, kNow)) << "an empty list is nobody";
}

TEST(AdminCookie, TheCookieValueReadsBackKeyByKey) {
  AdminCookie c = IssueAdminCookie("key", "管理员 a&b", "01,02", kNow);
  std::string raw = c.CookieValue();
  EXPECT_EQ(web::KeyedCookieValue(raw, "Velmartomaster"), "管理员 a&b");
  EXPECT_EQ(web::KeyedCookieValue(raw, "masterflag"), "01,02");
  EXPECT_EQ(web::KeyedCookieValue(raw, "issued"), c.issued);
  EXPECT_EQ(web::KeyedCookieValue(raw, "sign"), c.sign);
  EXPECT_EQ(JoinAdminCodes({"01", "121"}), "01,121");
}

}  // namespace
}  // namespace qv::frame
