// The buffered response: writes of every variant kind, redirect after output, and the rule that
// nothing changes once the response has been ended or redirected.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "platform/vb/functions.h"
#include "platform/vb/script_error.h"
#include "platform/web/objects.h"

namespace qv::web {
namespace {

using Headers = std::vector<std::pair<std::string, std::string>>;

// Null and Empty add nothing to the body, the integer goes out as its digits and true as the word
// "True", so six writes leave four pieces of text.
TEST(Response, WritesTextFormsAndSkipsNullAndEmpty) {
  BufferedResponse r;
  r.Write("<p>");
  r.Write(vb::Variant::Null());
  r.Write(vb::Variant());
  r.Write(int32_t{42});
  r.Write(true);
  r.Write("中文");
  EXPECT_EQ(r.Body(), "<p>42True中文");
  EXPECT_FALSE(r.IsEnded());
  EXPECT_EQ(r.StatusCode(), 200);
  // An array has no text form, so Write throws; the repeated body check shows that a failed write
  // leaves the buffer as it was.
  EXPECT_THROW(r.Write(vb::Variant(std::vector<vb::Variant>{1})), vb::ScriptError);
  EXPECT_EQ(r.Body(), "<p>42True中文");
}

TEST(Response, TextWritesAndTheBodyGivenUp) {
  BufferedResponse r;
  r.WriteText("<p>");
  r.Write("中文");
  r.WriteText("");
  // The explicit length keeps the NUL inside the view. The expected body is 12 bytes: 3 for the
  // tag, 6 for the two Chinese characters in UTF-8 and 3 for this write.
  r.WriteText(std::string_view("a\0b", 3));
  EXPECT_EQ(r.Body(), std::string("<p>中文a\0b", 12));
  // TakeBody hands over the text and leaves the buffer empty, but the response stays open: the
  // write of "x" after it still lands.
  EXPECT_EQ(r.TakeBody(), std::string("<p>中文a\0b", 12));
  EXPECT_EQ(r.Body(), "");
  r.WriteText("x");
  r.End();
  r.WriteText("lost");
  EXPECT_EQ(r.Body(), "x");
  r.Redirect("/Error.html");  // ended: nothing changes
  EXPECT_EQ(r.StatusCode(), 200);
}

// Redirect drops what was buffered, sets 302 and ends the response in one call, so the later write
// and the second redirect change nothing and the first target stays.
TEST(Response, RedirectAfterOutputDiscardsTheBody) {
  BufferedResponse r;
  r.Write("already written");
  r.Redirect("../login/login1.asp?x=1&y=中");
  EXPECT_EQ(r.Body(), "");
  EXPECT_EQ(r.StatusCode(), 302);
  EXPECT_EQ(r.RedirectedTo().value(), "../login/login1.asp?x=1&y=中");  // as given
  EXPECT_TRUE(r.IsEnded());
  r.Write("after");
  r.Redirect("/Error.html");
  EXPECT_EQ(r.Body(), "");
  EXPECT_EQ(r.RedirectedTo().value(), "../login/login1.asp?x=1&y=中");
}

TEST(Response, WritesAndRedirectsAfterEndDoNothing) {
  BufferedResponse r;
  r.Write("kept");
  r.End();
  r.Write("lost");
  r.Redirect("err.asp");
  r.End();
  EXPECT_EQ(r.Body(), "kept");
  EXPECT_FALSE(r.RedirectedTo().has_value());
  EXPECT_EQ(r.StatusCode(), 200);
  EXPECT_TRUE(r.IsEnded());
}

// Redirect serves here to end the response. The setters after it are ignored rather than throwing,
// so the getters still show the defaults: "private", no expiry and buffering on.
TEST(Response, HeaderChangesAfterEndDoNothing) {
  BufferedResponse r;
  r.Redirect("/x");
  r.AddHeader("X-Late", "1");
  r.SetStatus("404 Not Found");
  r.SetCacheControl("no-cache");
  r.SetExpires(-1);
  r.SetBuffer(false);
  EXPECT_TRUE(r.Headers().empty());
  EXPECT_EQ(r.StatusCode(), 302);
  EXPECT_EQ(r.CacheControl(), "private");
  EXPECT_FALSE(r.ExpiresMinutes().has_value());
  EXPECT_TRUE(r.Buffer());
}

TEST(Response, HeaderInjectionIsRefused) {
  BufferedResponse r;
  // CR LF inside a value would start a header line of its own, and an empty name or one with a
  // space is no header name. Each call throws before it stores anything.
  EXPECT_THROW(r.AddHeader("X-A", "v\r\nSet-Cookie: a=b"), vb::ScriptError);
  EXPECT_THROW(r.AddHeader("X A", "v"), vb::ScriptError);
  EXPECT_THROW(r.AddHeader("", "v"), vb::ScriptError);
  EXPECT_THROW(r.SetCacheControl("no-cache\nX: y"), vb::ScriptError);
  EXPECT_TRUE(r.Headers().empty());
  EXPECT_EQ(r.CacheControl(), "private");
  // A redirect still goes where it was sent, with the line break made harmless.
  r.Redirect("/a\r\nSet-Cookie: x=1");
  EXPECT_EQ(r.RedirectedTo().value(), "/a%0D%0ASet-Cookie: x=1");
}

// A status is three digits, alone or followed by a space and a reason: "20 x" has two digits and
// "2000" four. A line break in the reason is refused too, and a refused status leaves the code at
// 200.
TEST(Response, Status) {
  struct Case {
    const char* text;
    bool ok;
    int code;
  } cases[] = {{"404 Not Found", true, 404}, {"500", true, 500}, {"200 OK", true, 200}, {"OK", false, 0},
               {"20 x", false, 0},           {"2000", false, 0}, {"", false, 0},        {"301 a\r\nb", false, 0}};
  for (const auto& c : cases) {
    BufferedResponse r;
    if (c.ok) {
      r.SetStatus(c.text);
      EXPECT_EQ(r.StatusCode(), c.code) << c.text;
      EXPECT_EQ(r.StatusText(), c.text);
    } else {
      EXPECT_THROW(r.SetStatus(c.text), vb::ScriptError) << c.text;
      EXPECT_EQ(r.StatusCode(), 200) << c.text;
    }
  }
}

TEST(Response, OutgoingHeaders) {
  const auto now = std::chrono::system_clock::from_time_t(784111777);  // Sun, 06 Nov 1994 08:49:37
  BufferedResponse plain;
  EXPECT_EQ(plain.OutgoingHeaders(now), (Headers{{"Cache-Control", "private"}}));

  BufferedResponse r;
  r.AddHeader("X-One", "1");
  r.SetCacheControl("no-cache");
  r.SetExpires(-1);
  EXPECT_EQ(
      r.OutgoingHeaders(now),
      (Headers{{"X-One", "1"}, {"Cache-Control", "no-cache"}, {"Expires", "Sun, 06 Nov 1994 08:48:37 GMT"}}));
  // This replaces the -1 set before. Expires counts minutes from the clock passed in: 08:49:37
  // less one minute gave 08:48:37, plus ten gives 08:59:37.
  r.SetExpires(10);
  EXPECT_EQ(r.OutgoingHeaders(now).back().second, "Sun, 06 Nov 1994 08:59:37 GMT");
  // The earlier of Expires and ExpiresAbsolute wins.
  r.SetExpiresAbsolute(vb::MakeDate(1990, 1, 1));
  EXPECT_EQ(r.ExpiresAbsolute()->serial, vb::MakeDate(1990, 1, 1).serial);
  // (Local midnight of 1 January 1990 is 31 December 1989 or 1 January 1990 in GMT.)
  const std::string expires = r.OutgoingHeaders(now).back().second;
  EXPECT_TRUE(expires.find("Dec 1989") != std::string::npos || expires.find("Jan 1990") != std::string::npos)
      << expires;

  BufferedResponse moved;
  moved.Redirect("/login/chklogin.asp?login=4");
  EXPECT_EQ(moved.OutgoingHeaders(now),
            (Headers{{"Location", "/login/chklogin.asp?login=4"}, {"Cache-Control", "private"}}));
}

}  // namespace
}  // namespace qv::web
