// Shared setup of the member page tests: a harness holding a logged-in member who posts a form
// from a page of this site, the form body built from name/value pairs, and short reads of the
// rows the saves write.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/vb/functions.h"
#include "platform/web/codec.h"
#include "tests/support/harness.h"

namespace qv::pages::member::testing {

using frame::testing::Engine;
using frame::testing::PageHarness;
using vb::Variant;

using frame::testing::FormBody;
using frame::testing::FormFields;

// `fields` with `name` set to `value` (added when missing).
inline FormFields With(FormFields fields, const std::string& name, const std::string& value) {
  for (auto& kv : fields) {
    if (kv.first == name) {
      kv.second = value;
      return fields;
    }
  }
  fields.emplace_back(name, value);
  return fields;
}

// `fields` without `name`.
inline FormFields Without(FormFields fields, const std::string& name) {
  std::erase_if(fields, [&](const auto& kv) { return kv.first == name; });
  return fields;
}

// The id of a demo member by login name.
inline Variant MemberId(PageHarness& h, std::string_view user) {
  return h.Scalar("select id from Qv_User where [user]=?", {Variant(user)});
}

// The harness as the browser of a logged-in member posting from this site: Session "id",
// "flag" and "user" as the member login sets them, and a Referer of the form page.
inline void AsMember(PageHarness& h, std::string_view user) {
  h.SessionValue("id", MemberId(h, user));
  h.SessionValue("flag", h.Scalar("select flag from Qv_User where [user]=?", {Variant(user)}));
  h.SessionValue("user", Variant(user));
  h.ServerVariable("HTTP_REFERER", "http://localhost/member/form.asp");
}

// Sets one settings column of the site (a switch as a number, or NULL for an empty setting).
inline void SetSetting(PageHarness& h, std::string_view column, Variant value) {
  h.Exec("update Qv_web_config set " + std::string(column) + "=?", {value});
}

// The number of rows a query counts.
inline int64_t Count(PageHarness& h, std::string_view sql, const std::vector<Variant>& params = {}) {
  return static_cast<int64_t>(vb::CDbl(h.Scalar(sql, params)));
}

// A link or a picture that carries a save page's whole form (a GET) stores nothing, and the page
// shows as it does without the values: `count_sql` counts the rows the save would add.
inline void ExpectAGetCarryingTheFormStoresNothing(Engine engine, std::string_view page, std::string_view user,
                                                   const FormFields& form, std::string_view count_sql) {
  PageHarness viewed(engine);
  const Variant before = viewed.Scalar(count_sql);
  AsMember(viewed, user);
  viewed.Query(FormBody(form));
  viewed.Run(page);
  EXPECT_TRUE(vb::Equals(viewed.Scalar(count_sql), before)) << page;
  EXPECT_TRUE(viewed.ErrorLog().empty()) << page;

  PageHarness bare(engine);
  AsMember(bare, user);
  bare.Run(page);
  EXPECT_EQ(viewed.Body(), bare.Body()) << page;
  EXPECT_EQ(viewed.Location(), bare.Location()) << page;
}

// Lines of the ErrorLog that name `method` of the page.
inline std::vector<std::string> LogLinesOf(PageHarness& h, std::string_view method) {
  std::vector<std::string> out;
  for (const std::string& line : h.ErrorLogTexts()) {
    if (line.find(", " + std::string(method) + ": ") != std::string::npos) out.push_back(line);
  }
  return out;
}

}  // namespace qv::pages::member::testing
