// Page tests of the server-information page (Class257, /admin/Admin_ServerInfo.asp): the probe
// table over a registry fixture, the row markup and its escaping, the named test (which only
// asks the registry), the server values, and the speed test's clock arithmetic, on both engines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/page_object.h"
#include "platform/com/com.h"
#include "platform/vb/clock.h"
#include "platform/vb/script_error.h"
#include "platform/vb/variant.h"
#include "tests/support/harness.h"

namespace qv::pages {
namespace {

using frame::testing::Engine;
using frame::testing::HarnessOptions;
using frame::testing::PageHarness;
using vb::Variant;

constexpr std::string_view kPage = "Quelvarin.Class257";

// The least an object can be: a type name and nothing else. The version and about texts the page
// shows therefore come from the registration, as no Thing carries them.
class Thing : public vb::Object {
 public:
  std::string TypeName() const override { return "Thing"; }
};

// The factory makes a new Thing at each call, so registrations that use it share no object.
com::Factory Making() {
  return [] { return std::make_shared<Thing>(); };
}

class ServerInfoTest : public ::testing::TestWithParam<Engine> {
 protected:
  void SetUp() override { QV_REQUIRE_ENGINE(GetParam()); }

  // A registry of the test's own components, with the data access objects the prologue needs.
  HarnessOptions WithRegistry() {
    // Each factory passes the call on to the process-wide registry, so the prologue gets real data
    // objects while any other component is absent unless the test registers it. The lambda keeps
    // only the pointer, which is sound because it points to a string literal. Tests with several
    // harnesses call this again on the same registry, which registers the same two names with
    // equal factories.
    for (const char* progid : {"ADODB.Connection", "ADODB.Recordset"}) {
      registry_.Register(progid, [progid] { return com::Registry::Global().Create(progid); });
    }
    HarnessOptions o;
    o.engine = GetParam();
    // Only the address is handed over. The registry is a fixture member and so outlives the
    // harnesses, which are locals of the test bodies.
    o.registry = &registry_;
    return o;
  }
  com::Registry registry_;
};

// The row markup of one component, written from its parts.
std::string Row(const std::string& progid, const std::string& caption, const std::string& mark) {
  // All three parts go in as they stand, so a caller passes a mark whose text is already escaped.
  return "\r\n\t<tr height=\"18\" class=\"forumRow\">\r\n\t\t<td align=left>&nbsp;" + progid +
         "<font color=#009286>&nbsp;" + caption + "</font></td>\r\n\t\t<td align=left>&nbsp;" + mark +
         "</td>\r\n\t</tr>\r\n\t";
}
const std::string kCross = "<font color=red><b>×</b></font>";
// The title takes the whole version text and the link shows the shortened one, so the two
// arguments differ once a text is longer than 11 characters.
std::string Tick(const std::string& title, const std::string& text) {
  return "<font color=green><b>√</b></font> <a title='" + title + "'>" + text + "</a>";
}

TEST_P(ServerInfoTest, ProbesEveryRowByCreatingItsComponent) {
  registry_.Register("MSWC.AdRotator", Making(), {.version = "2.0", .about = ""});
  // A registered component whose factory raises an error still gets a tick, but with both texts
  // empty: its version must not appear. Only an unregistered name gets the cross.
  registry_.Register("MSWC.BrowserType", []() -> vb::ObjectRef { throw vb::ScriptError(429); },
                     {.version = "never read", .about = ""});
  // With an empty version the about text takes its place, in the title as well as in the link.
  registry_.Register("MSWC.NextLink", Making(), {.version = "", .about = "about text"});
  registry_.Register("MSWC.Tools", Making());
  // Twenty digits: the title keeps them all and the link shows the first 11.
  registry_.Register("MSWC.Status", Making(), {.version = "12345678901234567890", .about = ""});
  // The cut comes before the escaping. The raw text has 12 characters, so only the final z is
  // lost; cutting the escaped text at 11 would split an entity.
  registry_.Register("MSWC.Counters", Making(), {.version = "<b>'x'</b>yz", .about = ""});
  // Twelve characters of several bytes each, of which 11 stay: the cut counts characters, not
  // bytes.
  registry_.Register("IISSample.ContentRotator", Making(), {.version = "版本一二三四五六七八九十", .about = ""});
  PageHarness h(WithRegistry());
  h.AdminLogin("admin", {"01"});
  h.Create(kPage);
  h.RunBlocks(1, 5);
  // The file-system object gets a cross here because the test's registry does not pass it on. The
  // page asks for adodb.connection in lower case and still finds ADODB.Connection, so names match
  // in any letter case.
  const std::string expected =
      Row("MSWC.AdRotator", "", Tick("2.0", "2.0")) + Row("MSWC.BrowserType", "", Tick("", "")) +
      Row("MSWC.NextLink", "", Tick("about text", "about text")) + Row("MSWC.Tools", "", Tick("", "")) +
      Row("MSWC.Status", "", Tick("12345678901234567890", "12345678901")) +
      Row("MSWC.Counters", "", Tick("&lt;b&gt;&#39;x&#39;&lt;/b&gt;yz", "&lt;b&gt;&#39;x&#39;&lt;/b&gt;y")) +
      Row("IISSample.ContentRotator", "", Tick("版本一二三四五六七八九十", "版本一二三四五六七八九")) +
      Row("IISSample.PageCounter", "", kCross) + Row("MSWC.PermissionChecker", "", kCross) +
      Row("Scripting.FileSystemObject", "(FSO 文本文件读写)", kCross) +
      Row("adodb.connection", "(ADO 数据对象)", Tick("", "")) + "\r\n";
  EXPECT_EQ(h.RunBlockText(11), expected);
  EXPECT_EQ(h.RunBlockText(14), Row("SoftArtisans.ImageGen", "(SA 的图像读写组件)", kCross) +
                                    Row("W3Image.Image", "(Dimac 的图像读写组件)", kCross) + "\r\n");
  // After the loop the fields hold the last row's outcome.
  EXPECT_EQ(h.FieldValue("IsObj").Text(), "False");
  EXPECT_TRUE(h.ErrorLog().empty());
}

// On the process-wide registry only the library's own two components are there.
TEST_P(ServerInfoTest, OnlyTheLibrarysOwnComponentsAreInstalled) {
  PageHarness h(GetParam());
  h.AdminLogin("admin", {"01"});
  h.Create(kPage);
  h.RunBlocks(1, 5);
  const std::string rows = h.RunBlockText(11);
  EXPECT_NE(rows.find("Scripting.FileSystemObject<font color=#009286>&nbsp;(FSO 文本文件读写)</font></td>\r\n"
                      "\t\t<td align=left>&nbsp;<font color=green><b>√</b></font>"),
            std::string::npos)
      << rows;
  EXPECT_NE(rows.find("adodb.connection<font color=#009286>&nbsp;(ADO 数据对象)</font></td>\r\n"
                      "\t\t<td align=left>&nbsp;<font color=green><b>√</b></font>"),
            std::string::npos)
      << rows;
  // Block 11 has 11 rows, of which the two found above are ticked, leaving 9 crosses. Block 14
  // adds 2, so blocks 12 and 13 account for the other 13.
  size_t crosses = 0;
  for (int block : {11, 12, 13, 14}) {
    const std::string text = block == 11 ? rows : h.RunBlockText(block);
    for (size_t at = text.find("×"); at != std::string::npos; at = text.find("×", at + 1)) ++crosses;
  }
  EXPECT_EQ(crosses, 24u);
}

TEST_P(ServerInfoTest, NotLoggedInProbesNothing) {
  PageHarness h(GetParam());
  h.Create(kPage);
  const auto outcome = h.RunBlocks();
  EXPECT_TRUE(outcome.aborted);
  EXPECT_EQ(outcome.blocks_run.back(), 5);
  EXPECT_EQ(h.Body(), "<script language='javascript'>this.location.href='login.asp';</SCRIPT>");
  // The first slot of the probe table is still empty, which shows that the check in block 5
  // stopped the page before the table was filled.
  EXPECT_TRUE(h.FieldValue("ObjTotest").as_array()[0].as_array()[0].is_empty());
}

// The named test asks the registry only: nothing is created by a typed name.
TEST_P(ServerInfoTest, TheNamedTestAsksTheRegistry) {
  // Both counting factories add to this one variable across all the cases, so the single check
  // after the loop covers each of them.
  int created = 0;
  registry_.Register("Some.Thing",
                     [&created]() -> vb::ObjectRef {
                       ++created;
                       return std::make_shared<Thing>();
                     },
                     {.version = "1.5<i>", .about = ""});
  registry_.Register("Quelvarin.Class10", [&created]() -> vb::ObjectRef {
    ++created;
    return std::make_shared<Thing>();
  });
  registry_.Register("About.Only", Making(), {.version = "", .about = "by us"});
  // A plus sign in form data stands for a blank: a name of blanks only counts as none, and blanks
  // around a name are trimmed. Typed names and versions both come back escaped.
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"classname=", ""},
      {"classname=+++", ""},
      {"classname=+Some.Thing+",
       "<br>您指定的组件的检查结果：<br><font color=red>恭喜！该服务器支持 Some.Thing 组件。该组件版本是：1.5&lt;i&gt;</font><br>"},
      {"classname=About.Only",
       "<br>您指定的组件的检查结果：<br><font color=red>恭喜！该服务器支持 About.Only 组件。该组件版本是：by us</font><br>"},
      {"classname=Quelvarin.Class10",
       "<br>您指定的组件的检查结果：<br><font color=red>恭喜！该服务器支持 Quelvarin.Class10 组件。该组件版本是：</font><br>"},
      {"classname=%3Cb%3E",
       "<br>您指定的组件的检查结果：<br><font color=red>很遗憾，该服务器不支持 &lt;b&gt; 组件！</font><br>"},
      {"classname=No.Such",
       "<br>您指定的组件的检查结果：<br><font color=red>很遗憾，该服务器不支持 No.Such 组件！</font><br>"},
  };
  for (const auto& [form, text] : cases) {
    SCOPED_TRACE(form);
    PageHarness h(WithRegistry());
    h.AdminLogin("admin", {"01"});
    // The first case posts no form at all, unlike the second, which posts an empty name; neither
    // may write anything.
    if (!form.empty()) h.Form(form);
    h.Create(kPage);
    h.RunBlocks(1, 9);
    EXPECT_EQ(h.RunBlockText(10), text);
    // The page goes on to its footer.
    EXPECT_FALSE(h.RunBlocks(11).aborted);
    EXPECT_TRUE(h.ErrorLog().empty());
  }
  EXPECT_EQ(created, 0);

  // A page class of the library is registered, yet naming it makes no page object: the page
  // keeps its own context and reaches its footer.
  PageHarness own(GetParam());
  own.AdminLogin("admin", {"01"}).Form("classname=Quelvarin.Class257");
  frame::PageObject& page = own.Create(kPage);
  own.RunBlocks(1, 9);
  EXPECT_EQ(
      own.RunBlockText(10),
      "<br>您指定的组件的检查结果：<br><font color=red>恭喜！该服务器支持 Quelvarin.Class257 组件。该组件版本是：</font><br>");
  // Comparing addresses also catches a second object of the same class taking over as the current
  // page.
  EXPECT_EQ(frame::CurrentPageObject().get(), &page);
  const auto rest = own.RunBlocks(11);
  EXPECT_EQ(rest.blocks_run.back(), 20);
  EXPECT_FALSE(own.RunBlockText(20).empty());

  // The same name sent in the query string writes nothing: only a posted name is tested.
  PageHarness query_only(WithRegistry());
  query_only.AdminLogin("admin", {"01"}).Query("classname=Some.Thing");
  query_only.Create(kPage);
  query_only.RunBlocks(1, 9);
  EXPECT_EQ(query_only.RunBlockText(10), "");
}

TEST_P(ServerInfoTest, ServerValuesAreEscaped) {
  PageHarness h(GetParam());
  h.AdminLogin("admin", {"01"}).ServerVariable("SERVER_NAME", "a<b>&\"c").ServerVariable("SERVER_PORT", "8080");
  h.Create(kPage);
  h.RunBlocks(1, 5);
  EXPECT_EQ(h.RunBlockText(6), "a&lt;b&gt;&amp;&quot;c");
  EXPECT_EQ(h.RunBlockText(7), "127.0.0.1");
  EXPECT_EQ(h.RunBlockText(8), "8080");
  // Month and day are written without leading zeros.
  EXPECT_EQ(h.RunBlockText(9), "2008-7-5 10:30:00");
  EXPECT_EQ(h.RunBlockText(15), "/admin/Admin_ServerInfo.asp");
  EXPECT_EQ(h.RunBlockText(16), "/admin/Admin_ServerInfo.asp");
}

TEST_P(ServerInfoTest, TheSpeedTestRoundsTenthsOfAMillisecond) {
  // Readings are seconds since midnight. 1/32 s is 31.25 ms, or 312.5 tenths, and the half goes up
  // to 313, shown as 31.3; 1/64 s is 156.25 tenths, shown as 15.6. These fractions are exact in
  // binary, so no rounding noise decides a case. In the last case the second reading is smaller,
  // so a day is added: 0.25 + 86400 - 86399.5 = 0.75 s, shown as 750 without a decimal.
  const struct {
    double first, second;
    std::string thetime;
  } cases[] = {
      {36000.0, 36000.0 + 1.0 / 32, "31.3"},
      {36000.0, 36000.0 + 1.0 / 64, "15.6"},
      {36000.0, 36000.0, "0"},
      {86400.0 - 1.0 / 32, 0.0, "31.3"},  // across midnight
      {86399.5, 0.25, "750"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.thetime);
    PageHarness h(GetParam());
    h.AdminLogin("admin", {"01"});
    h.Create(kPage);
    h.RunBlocks(1, 16);
    // Queued only after blocks 1 to 16, so that nothing in them can use up a reading meant for the
    // speed test.
    vb::Clock::QueueTimerReadingsForThread({c.first, c.second});
    EXPECT_EQ(h.RunBlockText(17), "");
    EXPECT_EQ(h.RunBlockText(18), c.thetime);
    // The loop's results are the same in each case, whatever the clock readings say.
    EXPECT_EQ(h.FieldValue("lsabc").Text(), "2");
    EXPECT_EQ(h.FieldValue("i").Text(), "500000");
  }
}

// Gives each test above its engine parameter; without it the TEST_P bodies would have nothing to
// run with.
INSTANTIATE_TEST_SUITE_P(Db, ServerInfoTest, ado::testing::AllEngines(), ado::testing::EngineName);

}  // namespace
}  // namespace qv::pages
