// Issue and confirmation of the administrator cookie as pure functions.
#include "frame/admin_cookie.h"

#include <gtest/gtest.h>

#include "platform/web/codec.h"
#include "platform/web/web.h"

namespace qv::frame {
namespace {

// Issues cookies at a fixed time, alters one part or one condition at a time, and checks that
// confirmation accepts only the untouched cookie under its own key and within its lifetime. The
// later tests carry an issued cookie through its encoded value and a parsed header back into
// separate parts. The last test runs reads and checks in a deliberate order, because the thread
// may keep the previous cookie and signature check between calls.
constexpr int64_t kNow = 1215253800;  // 2008-07-05 10:30:00

TEST(AdminCookie, ConfirmsWhatWasIssuedAndNothingElse) {
  AdminCookie c = IssueAdminCookie("key", "admin", "01,03,121", kNow);
  EXPECT_EQ(c.issued, "1215253800");
  // The length is fixed at 64 characters, so a signature cut by one character is refused along
  // with an empty one.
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
         // The signature is compared with regard to case, so the same digits in capitals do not
         // pass.
         for (char& ch : x.sign) ch = static_cast<char>(toupper(ch));
       }},
      {"sign cut", [](AdminCookie& x) { x.sign.pop_back(); }},
      {"sign empty", [](AdminCookie& x) { x.sign.clear(); }},
      // Moving a boundary between the signed parts must change the signature.
      {"name and list shifted",
       [](AdminCookie& x) {
         // Name and list joined without a separator read "admin01,03,121" both before and after
         // this change, so a signature over the bare concatenation would still match.
         x.name = "admin0";
         x.list = "1,03,121";
       }},
  };
  for (const Change& ch : changes) {
    // Each change works on a fresh copy, so a refusal is due to that change alone and not to an
    // earlier one.
    AdminCookie t = c;
    ch.apply(t);
    EXPECT_FALSE(ConfirmAdminCookie("key", t, kNow)) << ch.what;
  }
  EXPECT_FALSE(ConfirmAdminCookie("other", c, kNow));
  EXPECT_FALSE(ConfirmAdminCookie("", c, kNow));
}

TEST(AdminCookie, LifetimeAndIssueRules) {
  AdminCookie c = IssueAdminCookie("key", "admin", "01", kNow);
  // The last second of the lifetime still counts: an age equal to the lifetime passes and one
  // second more fails. The fourth argument replaces the default, so an age of 11 fails against a
  // lifetime of 10.
  EXPECT_TRUE(ConfirmAdminCookie("key", c, kNow + kAdminCookieDefaultLifetime));
  EXPECT_FALSE(ConfirmAdminCookie("key", c, kNow + kAdminCookieDefaultLifetime + 1));
  EXPECT_FALSE(ConfirmAdminCookie("key", c, kNow + 11, 10));
  // An empty key is an error when issuing, whereas confirming with one simply answers false.
  EXPECT_THROW(IssueAdminCookie("", "admin", "01", kNow), std::invalid_argument);
  AdminCookie empty_list = IssueAdminCookie("key", "admin", "", kNow);
  EXPECT_FALSE(ConfirmAdminCookie("key", empty_list, kNow)) << "an empty list is nobody";
}

TEST(AdminCookie, TheCookieValueReadsBackKeyByKey) {
  // The name holds a space, an '&' and non-ASCII letters. A bare '&' would end the pair early and
  // cut the name to its first part, so the value has to be encoded.
  AdminCookie c = IssueAdminCookie("key", "管理员 a&b", "01,02", kNow);
  std::string raw = c.CookieValue();
  EXPECT_EQ(web::KeyedCookieValue(raw, "Velmartomaster"), "管理员 a&b");
  EXPECT_EQ(web::KeyedCookieValue(raw, "masterflag"), "01,02");
  EXPECT_EQ(web::KeyedCookieValue(raw, "issued"), c.issued);
  EXPECT_EQ(web::KeyedCookieValue(raw, "sign"), c.sign);
  EXPECT_EQ(JoinAdminCodes({"01", "121"}), "01,121");
}

// What a thread keeps of the last cookie decoded and the last signature checked never changes an
// answer: each cookie reads as the request's cookies read it, and each check answers as a first
// one would, in any order and repeated.
TEST(AdminCookie, WhatAThreadKeepsChangesNoAnswer) {
  const AdminCookie issued = IssueAdminCookie("key", "管理员 a&b", "01,02", kNow);
  const AdminCookie other = IssueAdminCookie("key", "other", "03", kNow);
  const std::string headers[] = {
      "Velmarto=" + issued.CookieValue(),
      "a=1; Velmarto=" + other.CookieValue(),
      "velmarto=" + issued.CookieValue() + "; Velmarto=x",  // the name in another case, the first wins
      "Velmarto=SIGN=abc&velmartomaster=x",                 // keys in another case, two missing
      "Velmarto=plain",                                     // no keys
      "other=1",                                            // no such cookie
      "",
  };
  // The second pass starts with the first header right after the empty one, so what the thread
  // kept from the end of the first pass is tested too.
  for (int pass = 0; pass < 2; ++pass) {
    for (const std::string& header : headers) {
      const web::CookieCollection jar = web::ParseCookieHeader(header);
      const AdminCookie c = AdminCookieOf(jar);
      EXPECT_EQ(c.name, jar.Value(kAdminCookieName, kAdminNameKey)) << header;
      EXPECT_EQ(c.list, jar.Value(kAdminCookieName, kAdminListKey)) << header;
      EXPECT_EQ(c.issued, jar.Value(kAdminCookieName, kAdminIssuedKey)) << header;
      EXPECT_EQ(c.sign, jar.Value(kAdminCookieName, kAdminSignKey)) << header;
    }
  }
  // The loop compares two readers with each other and would pass if both returned nothing, so this
  // pins one answer to a literal.
  EXPECT_EQ(AdminCookieOf(web::ParseCookieHeader(headers[0])).name, "管理员 a&b");

  AdminCookie forged = issued;
  // Picks a character sure to differ from the present one and keeps the length, so only the
  // comparison of content can refuse it.
  forged.sign[0] = forged.sign[0] == '0' ? '1' : '0';
  struct Check {
    const char* what;
    std::string_view key;
    const AdminCookie& cookie;
    int64_t now;
    bool holds;
  } checks[] = {
      {"issued", "key", issued, kNow, true},
      {"the same again", "key", issued, kNow, true},
      {"the same past its lifetime", "key", issued, kNow + kAdminCookieDefaultLifetime + 1, false},
      {"the same in time again", "key", issued, kNow + 1, true},
      {"its signature changed", "key", forged, kNow, false},
      {"the issued one after the forged one", "key", issued, kNow, true},
      {"the same under another key", "another key", issued, kNow, false},
      {"the same under its key again", "key", issued, kNow, true},
      {"another administrator's", "key", other, kNow, true},
      {"the forged one again", "key", forged, kNow, false},
  };
  // The order of the rows is part of the test: each check meets what the one before it left, such
  // as the valid cookie straight after its forged twin.
  for (const Check& c : checks) EXPECT_EQ(ConfirmAdminCookie(c.key, c.cookie, c.now), c.holds) << c.what;
}

}  // namespace
}  // namespace qv::frame
