// Page tests of the schedule pages' settings form and save on both drivers: the form for a table
// of stored states, the item list, a missing collection database, valid saves with their
// alerts, every refused request writing nothing, the spelling of "action", and who gets in.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/admin/timing/schedule_fixture.h"

namespace qv::pages::schedule_test {
namespace {

namespace fs = std::filesystem;

using ScheduleSettingsTest = ScheduleTest;

// ---- The form ---------------------------------------------------------------------------------

TEST_P(ScheduleSettingsTest, TheFormShowsTheStoredSchedule) {
  // An empty weekday_selected or time_selected means that no option of that list may be marked.
  struct Case {
    const char* fault;
    Variant set_date, weekday, time, flag;
    std::string repeat_options, weekday_style, weekday_selected, time_selected;
    bool checked;
  };
  // The weekday list is hidden only for repeat 0; repeat 1, repeat 2 and NULL all leave its style
  // empty. Stored times match a slot only letter for letter, so neither 8:15:00 nor 08:30:00 marks
  // one, though the second names the same moment as a slot.
  const Case cases[] = {
      {"daily: 每天 selected, the weekday hidden", Int(0), Int(1), Variant("8:30:00"), Int(1),
       "<option value=\"0\" selected>每天</option><option value=\"1\">每周</option>", "display:none",
       "<option value=\"1\" selected>星期日</option>", "<option value=\"8:30:00\" selected>8:30:00</option>",
       true},
      {"weekly: 每周 selected, the weekday shown", Int(1), Int(7), Variant("23:30:00"), Int(0),
       "<option value=\"0\">每天</option><option value=\"1\" selected>每周</option>", "",
       "<option value=\"7\" selected>星期六</option>", "<option value=\"23:30:00\" selected>23:30:00</option>",
       false},
      {"another repeat marks neither and shows the weekday", Int(2), Int(4), Variant("0:00:00"), Int(0),
       "<option value=\"0\">每天</option><option value=\"1\">每周</option>", "",
       "<option value=\"4\" selected>星期三</option>", "<option value=\"0:00:00\" selected>0:00:00</option>",
       false},
      {"a time between the slots marks none", Int(0), Int(2), Variant("8:15:00"), Int(1),
       "<option value=\"0\" selected>每天</option><option value=\"1\">每周</option>", "display:none",
       "<option value=\"2\" selected>星期一</option>", "", true},
      {"a slot is compared as text: 08:30:00 is not 8:30:00", Int(0), Int(2), Variant("08:30:00"), Int(0),
       "<option value=\"0\" selected>每天</option><option value=\"1\">每周</option>", "display:none",
       "<option value=\"2\" selected>星期一</option>", "", false},
      {"NULLs mark nothing and the form is whole", Variant::Null(), Variant::Null(), Variant::Null(),
       Variant::Null(), "<option value=\"0\">每天</option><option value=\"1\">每周</option>", "", "", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    auto h = Harness(false);
    // Row 2 belongs to the generation page, row 1 to the collection page.
    SetSchedule(*h, 2, c.set_date, c.weekday, c.time, c.flag);
    h->AdminLogin("admin", {"01"});
    h->Run(kGenerationPage);
    const std::string body = h->Body();
    // The select is matched in one piece from its opening tag to its end, so an extra option or a
    // second mark would fail here.
    EXPECT_NE(
        body.find(
            "<select name=\"Timing_SetDate\" id=\"SetTiming_Date\" onchange=\"ShowTimingType(this.value)\">" +
            c.repeat_options + "</select>"),
        std::string::npos)
        << body;
    // Cutting out one select keeps the marks of the other lists out of the count below.
    const std::string weekdays = Between(body, "<select name=\"Timing_SetWeekday\"", "</select>");
    // The closing quote and bracket are part of the search, so an empty style has to be really
    // empty and not merely begin that way.
    EXPECT_NE(weekdays.find("style=\"" + c.weekday_style + "\">"), std::string::npos) << weekdays;
    EXPECT_EQ(Count(weekdays, " selected"), c.weekday_selected.empty() ? 0 : 1);
    if (!c.weekday_selected.empty()) {
      EXPECT_NE(weekdays.find(c.weekday_selected), std::string::npos) << weekdays;
    }
    const std::string times = Between(body, "<select name=\"Timing_Time\" id=\"Timing_Time\">", "</select>");
    // Two slots an hour over 24 hours make 48. The blank after the word keeps closing tags from
    // being counted.
    EXPECT_EQ(Count(times, "<option "), 48);
    EXPECT_EQ(Count(times, " selected"), c.time_selected.empty() ? 0 : 1);
    if (!c.time_selected.empty()) {
      EXPECT_NE(times.find(c.time_selected), std::string::npos);
    }
    // Compares two truth values: whether the checked box was found, and whether it should be. When
    // it should not be checked, the label searched for next shows that the box is there at all.
    EXPECT_EQ(body.find("<input type=\"checkbox\" name=\"Flag\" value=\"yes\" checked>是否包括生成静态页") !=
                  std::string::npos,
              c.checked);
    EXPECT_NE(body.find("是否包括生成静态页"), std::string::npos);
    EXPECT_NE(body.find("value=\"开始启动\""), std::string::npos) << "the start button ends the form";
    EXPECT_TRUE(h->ErrorLog().empty());
  }
}

// Hours below ten have no leading zero, as in 9:30:00. The save accepts only the spellings offered
// here, so the two have to stay alike.
TEST_P(ScheduleSettingsTest, TheTimeSlotsRunFromMidnightInHalfHours) {
  auto h = Harness(false);
  // A NULL time marks no slot, so each option can be searched for in its plain form without the
  // word selected.
  SetSchedule(*h, 2, Int(0), Int(1), Variant::Null(), Int(0));
  h->AdminLogin("admin", {"01"});
  h->Run(kGenerationPage);
  const std::string times = Between(h->Body(), "<select name=\"Timing_Time\"", "</select>");
  // The last piece includes the closing select tag, which proves that 23:30:00 is the final slot.
  EXPECT_TRUE(InOrder(
      times,
      {"<option value=\"0:00:00\">0:00:00</option>", "<option value=\"0:30:00\">0:30:00</option>",
       "<option value=\"1:00:00\">1:00:00</option>", "<option value=\"9:30:00\">9:30:00</option>",
       "<option value=\"10:00:00\">10:00:00</option>", "<option value=\"23:30:00\">23:30:00</option></select>"}))
      << times;
}

TEST_P(ScheduleSettingsTest, EachPageHasItsTitleFormAndCaption) {
  auto g = Harness(false);
  g->AdminLogin("admin", {"01"});
  g->Run(kGenerationPage);
  // The site name is read from the page's own field after the run, so the test does not depend on
  // a fixed name.
  const std::string webname = g->FieldValue("WebName").Text();
  // With an empty name the title checks below would no longer show that the name is written.
  ASSERT_FALSE(webname.empty());
  EXPECT_NE(g->Body().find("<b>" + webname + "--定时生成各版块首页设置</b>"), std::string::npos);
  EXPECT_NE(g->Body().find(
                "<form name=\"myform\" method=\"post\" action=\"Admin_makesetTiming.asp?action=SaveTiming\">"),
            std::string::npos);
  // The generation page works without collection items, and so its harness needs no collection
  // database.
  EXPECT_EQ(g->Body().find("Timing_CollectionItemID"), std::string::npos) << "no item list on the generation page";

  auto c = Harness();
  c->AdminLogin("admin", {"106"});
  c->Run(kCollectionPage);
  const std::string body = c->Body();
  // The collection page has two forms with the same action address. The item form comes with the
  // item list, and this one, myform1, carries the schedule. The name taken from the generation
  // page is expected in this title as well, here without the two dashes.
  EXPECT_TRUE(InOrder(
      body, {"<b>" + webname + "定时采集设置</b>", "请选择定时采集的项目：",
             "<form name=\"myform1\" method=\"post\" action=\"Admin_ItemsetTiming.asp?action=SaveTiming\">",
             "定时启动时间: ", "是否包括区域采集", "开始启动"}))
      << body;
  EXPECT_NE(
      body.find("<form name=\"myform\" method=\"post\" action=\"Admin_ItemsetTiming.asp?action=SaveTiming\">"),
      std::string::npos);
}

// An item is selected when its Timing is 1. Its name comes from the database and is escaped, so
// "<b>A&B</b>" shows as text and cannot break the list.
TEST_P(ScheduleSettingsTest, TheItemListSelectsTheTimedItemsAndEscapesNames) {
  auto h = Harness();
  SetItems(*h, {{3, "<b>A&B</b>", 1}, {4, "普通项目", 0}});
  h->AdminLogin("admin", {"106"});
  h->Run(kCollectionPage);
  const std::string list = Between(h->Body(), "<select name=\"Timing_CollectionItemID\"", "</select>");
  EXPECT_TRUE(InOrder(list, {"<option value=\"3\" selected>&lt;b&gt;A&amp;B&lt;/b&gt;</option>",
                             "<option value=\"4\">普通项目</option>"}))
      << list;

  // A second harness with no items at all: the list then holds a single option with a notice
  // instead of being empty.
  auto empty = Harness();
  SetItems(*empty, {});
  empty->AdminLogin("admin", {"106"});
  empty->Run(kCollectionPage);
  const std::string none = Between(empty->Body(), "<select name=\"Timing_CollectionItemID\"", "</select>");
  // Exactly one option, so the notice does not stand next to real entries.
  EXPECT_EQ(Count(none, "<option"), 1);
  EXPECT_NE(none.find("<option selected>系统中暂无可用采集项目！</option>"), std::string::npos) << none;
}

// The visitor has the right code, so the page gets past its entry check and stops only when it
// finds no collection database.
TEST_P(ScheduleSettingsTest, WithoutTheCollectionDatabaseThePageSaysSoAndCreatesNothing) {
  auto h = Harness(false);
  h->AdminLogin("admin", {"106"});
  h->Run(kCollectionPage);
  // The page ends itself after the message, so the schedule form further down is not written.
  EXPECT_TRUE(h->Ended());
  EXPECT_NE(h->Body().find("采集数据库连接出错，请检查连接字串。"), std::string::npos);
  EXPECT_EQ(h->Body().find("定时启动时间"), std::string::npos);
  EXPECT_TRUE(h->ErrorLog().empty());
  // SQLite by default creates a database file that does not exist when it is opened. The page must
  // not leave even the folder behind, neither here nor under the site root.
  EXPECT_FALSE(fs::exists(h->PrivateFolder() / "admin")) << "opening created the database";
  EXPECT_FALSE(fs::exists(h->SiteRoot() / "admin"));
  // The connection field is set to nothing, not left with a half-opened connection.
  EXPECT_TRUE(h->FieldValue("connItem").is_nothing());
}

TEST_P(ScheduleSettingsTest, TheCollectionDatabaseIsOpenedInThePrivateFolder) {
  auto h = Harness();
  h->AdminLogin("admin", {"106"});
  h->Run(kCollectionPage);
  // The field keeps the relative name with its .mdb ending. Only the connection text below holds
  // the full path, and that path starts at the private folder.
  EXPECT_EQ(h->FieldValue("dbItem").Text(), "database/#Item.mdb");
  const fs::path file = h->PrivateFolder() / "admin" / "Item" / "database" / "#Item.mdb";
  // The page still names the Jet provider in its connection text, while the fixture opens the
  // harness's file with the SQLite provider.
  EXPECT_EQ(h->FieldValue("connstrItem").Text(), "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + file.string());
  EXPECT_TRUE(fs::exists(file));
  EXPECT_FALSE(fs::exists(h->SiteRoot() / "admin" / "Item" / "database"));
}

// ---- The save ---------------------------------------------------------------------------------

constexpr std::string_view kCollectionAlert =
    "<script>alert('设置成功');location.href='Admin_ItemsetTiming.asp'</script>";
// The alert is written after a completed save, so the tests take its presence as proof of one and
// its absence as a refusal. Each page sends the browser back to itself.
constexpr std::string_view kGenerationAlert =
    "<script>alert('设置成功');location.href='Admin_makesetTiming.asp'</script>";

// Each page writes its own row of YK_timing. Only the generation page also writes the options in
// timingsz.
TEST_P(ScheduleSettingsTest, AValidPostStoresTheScheduleAndTheOptions) {
  auto h = Harness(false);
  // Decoded, the fields give repeat 1, weekday 3, 23:30:00 and Flag yes, stored as 1|3|23:30:00|1.
  // Any text in homesz becomes 1, " a " is trimmed to a, the empty twosz becomes 0 and b stays b.
  h->Query("action=SaveTiming")
      .Form(
          "Timing_SetDate=1&Timing_SetWeekday=3&Timing_Time=23%3A30%3A00&Flag=yes&homesz=x&onesz=+a+&twosz=&threesz=b")
      .AdminLogin("admin", {"01"});
  h->Run(kGenerationPage);
  EXPECT_NE(h->Body().find(kGenerationAlert), std::string::npos) << h->Body();
  EXPECT_EQ(ScheduleRow(*h, 2), "1|3|23:30:00|1");
  EXPECT_EQ(OptionsRow(*h), "1|a|0|b");
  EXPECT_EQ(ScheduleRow(*h, 1), "0|1|8:30:00|1") << "the other schedule stays";
  EXPECT_TRUE(h->ErrorLog().empty());

  auto c = Harness();
  // Read before the post, so the comparison at the end shows whether the collection page touched
  // the options.
  const std::string options = OptionsRow(*c);
  // The form has no Flag field, as a browser sends none for an unchecked box, and the stored flag
  // is 0.
  c->Query("action=SaveTiming")
      .Form("Timing_SetDate=0&Timing_SetWeekday=7&Timing_Time=0%3A00%3A00")
      .AdminLogin("admin", {"106"});
  c->Run(kCollectionPage);
  EXPECT_NE(c->Body().find(kCollectionAlert), std::string::npos) << c->Body();
  EXPECT_EQ(ScheduleRow(*c, 1), "0|7|0:00:00|0");
  EXPECT_EQ(OptionsRow(*c), options) << "the collection page keeps the generation options";
}

// Each row adds fields to one accepted schedule, so the differences in the stored text come from
// the added fields alone.
TEST_P(ScheduleSettingsTest, SavedValuesFromTheFieldsAsPosted) {
  struct Case {
    const char* fault;
    std::string extra;
    std::string schedule, options;
  };
  // The weekday is left out on purpose, so that the cases can show its default of 1 for a field
  // that is absent or empty.
  const std::string base = "Timing_SetDate=0&Timing_Time=8%3A30%3A00";
  // Values are trimmed first and judged afterwards: " 5 " is stored as 5 and " yes " sets the
  // flag, while "YES" does not because letter case counts. An option that is absent, empty or only
  // blanks becomes 0. Blanks inside a text stay, as in "x y".
  const Case cases[] = {
      {"the generation page's own form stores 0 everywhere", "&Timing_SetWeekday=2&Flag=yes", "0|2|8:30:00|1",
       "0|0|0|0"},
      {"\"YES\" is not \"yes\"", "&Timing_SetWeekday=2&Flag=YES", "0|2|8:30:00|0", "0|0|0|0"},
      {"no weekday stores 1", "", "0|1|8:30:00|0", "0|0|0|0"},
      {"an empty weekday stores 1", "&Timing_SetWeekday=", "0|1|8:30:00|0", "0|0|0|0"},
      {"a blank homesz is 0", "&homesz=", "0|1|8:30:00|0", "0|0|0|0"},
      {"a homesz of spaces is 0", "&homesz=+++", "0|1|8:30:00|0", "0|0|0|0"},
      {"any text in homesz is 1", "&homesz=no", "0|1|8:30:00|0", "1|0|0|0"},
      {"text is stored trimmed", "&onesz=+a+&twosz=x+y&threesz=+", "0|1|8:30:00|0", "0|a|x y|0"},
      {"posted values are trimmed before the check", "&Timing_SetWeekday=+5+&Flag=+yes+", "0|5|8:30:00|1",
       "0|0|0|0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    auto h = Harness(false);
    h->Query("action=SaveTiming").Form(base + c.extra).AdminLogin("admin", {"01"});
    h->Run(kGenerationPage);
    EXPECT_NE(h->Body().find(kGenerationAlert), std::string::npos);
    // The schedule text reads repeat, weekday, time, flag, and the options read homesz, onesz,
    // twosz, threesz.
    EXPECT_EQ(ScheduleRow(*h, 2), c.schedule);
    EXPECT_EQ(OptionsRow(*h), c.options);
  }
}

// A refusal gives no message of its own: the page shows the ordinary form, as if no action had
// been asked for. The whole post is checked before the first write, so a bad schedule does not
// save the options either.
TEST_P(ScheduleSettingsTest, ARefusedRequestWritesNothingAndShowsTheForm) {
  struct Case {
    const char* fault;
    std::string query, form;
  };
  // These values pass as a proper post, so when they are refused below, the cause is the request
  // method or the spelling of the action.
  const std::string valid = "Timing_SetDate=1&Timing_SetWeekday=3&Timing_Time=23%3A30%3A00&Flag=yes&homesz=x";
  // The weekday 12 begins with a valid digit, so a check of the first character alone would accept
  // it. The time 08:30:00 is refused because it is not spelled like a slot. The item form sends
  // the right action but neither repeat nor time, and so it changes nothing. Unlike the form's
  // blanks, the letter case of the action is not forgiven.
  const Case cases[] = {
      {"a GET with valid values", "action=SaveTiming&" + valid, ""},
      {"a repeat outside 0 and 1", "action=SaveTiming",
       "Timing_SetDate=2&Timing_SetWeekday=3&Timing_Time=8%3A30%3A00&homesz=x"},
      {"no repeat at all", "action=SaveTiming", "Timing_SetWeekday=3&Timing_Time=8%3A30%3A00&homesz=x"},
      {"a weekday of 0", "action=SaveTiming",
       "Timing_SetDate=1&Timing_SetWeekday=0&Timing_Time=8%3A30%3A00&homesz=x"},
      {"a weekday of 8", "action=SaveTiming",
       "Timing_SetDate=1&Timing_SetWeekday=8&Timing_Time=8%3A30%3A00&homesz=x"},
      {"a weekday of 12", "action=SaveTiming", "Timing_SetDate=1&Timing_SetWeekday=12&Timing_Time=8%3A30%3A00"},
      {"a time between the slots", "action=SaveTiming", "Timing_SetDate=0&Timing_Time=8%3A15%3A00&homesz=x"},
      {"a time in another spelling", "action=SaveTiming", "Timing_SetDate=0&Timing_Time=08%3A30%3A00&homesz=x"},
      {"no time", "action=SaveTiming", "Timing_SetDate=0&homesz=x"},
      {"the item form's post", "action=SaveTiming",
       "Timing_CollectionItemID=1&Timing_CollectionItemID=3&Timing_AreaCollection=1&iChannelID=4&Submit=x&Action=SaveTiming"},
      {"another letter case of the action", "action=savetiming", valid},
      {"capitals", "action=SAVETIMING", valid},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    auto h = Harness(false);
    // Taken before the request, so the test holds for whatever rows the harness starts with.
    const std::string schedule = ScheduleRow(*h, 2), options = OptionsRow(*h);
    h->Query(c.query);
    // Form is called only when there is something to post. The first case therefore stays a GET,
    // with its values in the query.
    if (!c.form.empty()) h->Form(c.form);
    h->AdminLogin("admin", {"01"});
    h->Run(kGenerationPage);
    EXPECT_EQ(ScheduleRow(*h, 2), schedule);
    EXPECT_EQ(OptionsRow(*h), options) << "a refused schedule leaves timingsz alone too";
    EXPECT_EQ(h->Body().find("设置成功"), std::string::npos);
    EXPECT_NE(h->Body().find("定时启动时间: "), std::string::npos) << "the form, as without an action";
    EXPECT_TRUE(h->ErrorLog().empty());
  }
}

// The action is read from the query or from the form, and blanks around it are removed before the
// comparison.
TEST_P(ScheduleSettingsTest, TheActionIsTrimmedAndMayComeFromTheForm) {
  struct Case {
    const char* fault;
    std::string query, form;
  };
  const std::string valid = "Timing_SetDate=1&Timing_SetWeekday=6&Timing_Time=12%3A00%3A00";
  // The second case leaves the query empty, so the form field alone has to start the save.
  const Case cases[] = {
      {"blanks around the action", "action=+SaveTiming+", valid},
      {"the action as a form field", "", valid + "&action=SaveTiming"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    auto h = Harness();
    h->Query(c.query).Form(c.form).AdminLogin("admin", {"106"});
    h->Run(kCollectionPage);
    // Checks the page's own field after trimming, without the blanks that were sent.
    EXPECT_EQ(h->FieldValue("action").Text(), "SaveTiming");
    EXPECT_NE(h->Body().find(kCollectionAlert), std::string::npos);
    // No Flag field was posted, so the row ends in 0.
    EXPECT_EQ(ScheduleRow(*h, 1), "1|6|12:00:00|0");
  }
}

// Without its row the page has no schedule to show, so it leaves the form out and logs the
// failure.
TEST_P(ScheduleSettingsTest, AMissingScheduleRowWritesNoFormAndStoresNothing) {
  auto h = Harness(false);
  h->Exec("delete from YK_timing where id=2");
  h->AdminLogin("admin", {"01"});
  h->Run(kGenerationPage);
  EXPECT_EQ(h->Body().find("定时启动时间"), std::string::npos);
  // ASSERT guards the read of element 0 on the next line.
  ASSERT_EQ(h->ErrorLogTexts().size(), 1u);
  // The log names the place of the failure: main here, and GoTiming when the polling request meets
  // the same fault.
  EXPECT_EQ(h->ErrorLogTexts()[0].rfind("\\admin\\makehtml\\Admin_makesetTiming.asp, main: ", 0), 0u);
}

// ---- Who gets in --------------------------------------------------------------------------------

TEST_P(ScheduleSettingsTest, TheCollectionPageNeedsCode106AndTheGenerationPageALogin) {
  // Two kinds of refusal: without a login a script sends the visitor to the login page, and with a
  // login but without code 106 a redirect leads to the error page.
  struct Case {
    const char* fault;
    std::string_view page;
    std::vector<std::string> codes;  // empty: no cookie
    std::string script, location;
  };
  // The code 1060 contains 106 as text but is another code, so a search inside the text would
  // wrongly admit it. The login addresses differ by page: the collection page goes up one folder
  // and the generation page does not.
  const Case cases[] = {
      {"collection page without a login",
       kCollectionPage,
       {},
       "<script language='javascript'>this.location.href='../login.asp';</SCRIPT>",
       ""},
      {"collection page without 106", kCollectionPage, {"01", "1060"}, "", "../err.asp"},
      {"generation page without a login",
       kGenerationPage,
       {},
       "<script language='javascript'>this.location.href='login.asp';</SCRIPT>",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    auto h = Harness();
    // The post is one that would be stored for an admitted visitor, so unchanged rows show that
    // the entry check came before the save.
    h->Query("action=SaveTiming").Form("Timing_SetDate=1&Timing_SetWeekday=3&Timing_Time=23%3A30%3A00");
    if (!c.codes.empty()) h->AdminLogin("admin", c.codes);
    const auto outcome = h->Run(c.page);
    EXPECT_TRUE(outcome.aborted);
    // An empty script means that the case is decided by the Location alone.
    if (!c.script.empty()) {
      EXPECT_NE(h->Body().find(c.script), std::string::npos) << h->Body();
    }
    EXPECT_EQ(h->Location(), c.location);
    // Both rows are compared with the values the harness starts with, because either page could
    // have written its own.
    EXPECT_EQ(ScheduleRow(*h, 1), "0|1|8:30:00|1");
    EXPECT_EQ(ScheduleRow(*h, 2), "1|2|23:30:00|0");
  }
  // The generation page checks before anything else: a refused visitor opens no database.
  auto h = Harness(false);
  h->Run(kGenerationPage);
  // The field is empty, meaning never assigned. This differs from nothing, which the collection
  // page puts into connItem when its database cannot be opened.
  EXPECT_TRUE(h->FieldValue("conn").is_empty());
}

// Runs the settings tests once per engine, as the polling tests do.
INSTANTIATE_TEST_SUITE_P(Db, ScheduleSettingsTest, qv::ado::testing::AllEngines(), qv::ado::testing::EngineName);

}  // namespace
}  // namespace qv::pages::schedule_test
