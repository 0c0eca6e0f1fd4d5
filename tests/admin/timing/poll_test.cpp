// Page tests of the schedule pages' polling page ("action=GoTiming") on both drivers, with the
// harness's clock at Saturday 2008-07-05 10:30:00: the generation page's firing redirect, the
// collection page's hand-over of the timed items, a firing without timed items, a missing
// schedule row, the status output and the reload address.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/admin/timing/schedule_fixture.h"

namespace qv::pages::schedule_test {
namespace {

using SchedulePollTest = ScheduleTest;

// The generation page reads row 2 of YK_timing. At 10:30 a daily 8:30 schedule is past due, and
// the query carries no mark, so the first poll fires.
TEST_P(SchedulePollTest, DueGenerationScheduleSendsTheWindowToTheIndexGenerator) {
  auto h = Harness(false);
  SetSchedule(*h, 2, Int(0), Int(1), Variant("8:30:00"), Int(1));
  h->Query("action=GoTiming").AdminLogin("admin", {"01"});
  const auto outcome = h->Run(kGenerationPage);
  // The redirect ends the page at once. Neither the status table nor the refresh may follow, or
  // the window would get both a new address and a reload.
  EXPECT_TRUE(outcome.aborted);
  EXPECT_EQ(h->Location(), "makeindex.asp");
  EXPECT_EQ(h->Body().find("定时生成HTML设置"), std::string::npos) << "no status table after the redirect";
  EXPECT_EQ(h->Body().find("refresh"), std::string::npos);
  EXPECT_TRUE(h->ErrorLog().empty());
}

// The collection page fires by passing the ids of the items whose Timing is 1 to the collector,
// joined by commas.
TEST_P(SchedulePollTest, DueCollectionScheduleHandsOverTheTimedItems) {
  struct Case {
    std::vector<Item> items;
    std::string list;
  };
  // In the first case item 5 has Timing 0 and drops out, leaving 3,7,12. In the second only one
  // item is left, so the list is a bare 5 without a comma.
  const Case cases[] = {
      {{{3, "甲", 1}, {5, "乙", 0}, {7, "丙", 1}, {12, "丁", 1}}, "3,7,12"},
      {{{2, "甲", 0}, {5, "乙", 1}}, "5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    auto h = Harness();
    SetItems(*h, c.items);
    SetSchedule(*h, 1, Int(0), Int(1), Variant("8:30:00"), Int(0));
    // The mark 4 is yesterday's day. It differs from today's 5, so it does not hold the firing
    // back.
    h->Query("action=GoTiming&Collecdate=4").AdminLogin("admin", {"106"});
    EXPECT_TRUE(h->Run(kCollectionPage).aborted);
    EXPECT_EQ(h->Location(),
              "Admin_ItemCollection.asp?ItemID=" + c.list + "&CollecType=0&Action=start&Content_View=yes");
    EXPECT_EQ(h->Body().find("定时采集设置"), std::string::npos);
  }
}

// Without timed items there is nothing to redirect to, so the page runs to its end: message,
// status table, then a refresh that already carries today's mark.
TEST_P(SchedulePollTest, AFiringWithoutTimedItemsSaysSoOnceAndMarksTheDay) {
  auto h = Harness();
  SetItems(*h, {{1, "甲", 0}});
  SetSchedule(*h, 1, Int(0), Int(1), Variant("8:30:00"), Int(1));
  h->Query("action=GoTiming").AdminLogin("admin", {"106"});
  EXPECT_FALSE(h->Run(kCollectionPage).aborted);
  const std::string body = h->Body();
  // The order matters: the message stands above the table, and the refresh comes last with
  // Collecdate=5. That mark is what stops the next poll from trying again.
  EXPECT_TRUE(InOrder(
      body,
      {"没有定时项目!", "<b>定时采集设置</b>",
       "&nbsp;&nbsp;定时区域采集：<FONT style='font-size:12px' color='red'>启动</font><br><br>",
       "&nbsp;&nbsp;当前的日期是：<FONT style='font-size:12px' color='red'>2008-7-5 10:30:00 </FONT><br><br>",
       "&nbsp;&nbsp;您设定的时间是: <FONT style='font-size:12px' color='red'>每天的 8:30:00 执行</FONT><br></td></tr><tr></table>",
       "content=\"5;URL=Admin_ItemsetTiming.asp?Action=GoTiming&Collecdate=5\""}))
      << body;
  EXPECT_TRUE(h->ErrorLog().empty());

  // The reload carries today's day: no second attempt, and the mark is carried on.
  PageHarness again(HarnessOptions{.engine = GetParam(), .collection_database = true});
  // The second harness has its own data, so the item and the schedule are set again. Only the mark
  // in the query differs in meaning from the first poll.
  SetItems(again, {{1, "甲", 0}});
  SetSchedule(again, 1, Int(0), Int(1), Variant("8:30:00"), Int(1));
  // This is the query of the reload address, with a capital A in Action. The page takes it just
  // like the lower-case name in the first request.
  again.Query("Action=GoTiming&Collecdate=5").AdminLogin("admin", {"106"});
  again.Run(kCollectionPage);
  EXPECT_EQ(again.Body().find("没有定时项目!"), std::string::npos);
  EXPECT_NE(again.Body().find("Collecdate=5\""), std::string::npos);
}

TEST_P(SchedulePollTest, AMissingScheduleRowLogsOnceAndStopsThePolling) {
  auto h = Harness();
  h->Exec("delete from YK_timing where id=1");
  h->Query("action=GoTiming").AdminLogin("admin", {"106"});
  h->Run(kCollectionPage);
  // A copy of the log texts, whose count is asserted before the first one is read.
  const auto log = h->ErrorLogTexts();
  ASSERT_EQ(log.size(), 1u);
  // Searching backwards from position 0 finds the text only at the very start, so this is a prefix
  // check. The rest of the message is left open.
  EXPECT_EQ(log[0].rfind("\\admin\\Item\\Admin_ItemsetTiming.asp, GoTiming: ", 0), 0u) << log[0];
  // Without a refresh the window does not poll again, so a broken schedule is logged once and not
  // every five seconds.
  EXPECT_EQ(h->Body().find("refresh"), std::string::npos);
  EXPECT_EQ(h->Body().find("定时区域采集"), std::string::npos);
}

// A firing would redirect and leave no table to read, so each schedule here must be one that waits
// on a Saturday at 10:30.
TEST_P(SchedulePollTest, StatusOfAWaitingWindow) {
  struct Case {
    const char* fault;
    Variant set_date, weekday, time, flag;
    std::string status, schedule;
  };
  // The first row waits because weekday 1 is Sunday, the second because 23:30 is still to come,
  // and the last two because repeat 2 and NULL are no schedule. In those two the schedule text is
  // empty and only the closing word remains.
  const Case cases[] = {
      {"the weekly text shows the weekday's number and three blanks", Int(1), Int(1), Variant("8:30:00"), Int(1),
       "已启动定时", "每周的星期1   8:30:00"},
      {"Flag 0 shows no status word of its own", Int(0), Int(3), Variant("23:30:00"), Int(0), "无",
       "每天的 23:30:00"},
      {"a repeat that is neither daily nor weekly has no schedule text", Int(2), Int(3), Variant("0:00:00"),
       Int(1), "已启动定时", ""},
      {"a NULL repeat has no schedule text either", Variant::Null(), Variant::Null(), Variant::Null(),
       Variant::Null(), "无", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    auto h = Harness(false);
    SetSchedule(*h, 2, c.set_date, c.weekday, c.time, c.flag);
    h->Query("action=GoTiming").AdminLogin("admin", {"01"});
    h->Run(kGenerationPage);
    const std::string body = h->Body();
    // No mark came in and nothing fired, so the reload address ends with an empty Collecdate.
    EXPECT_TRUE(
        InOrder(body, {"<b>定时生成HTML设置</b>",
                       "&nbsp;&nbsp;定时生成各版块首页：<FONT style='font-size:12px' color='red'>" + c.status +
                           "</font><br><br>",
                       "您设定的时间是: <FONT style='font-size:12px' color='red'>" + c.schedule + " 执行</FONT>",
                       "content=\"5;URL=Admin_makesetTiming.asp?Action=GoTiming&Collecdate=\""}))
        << body;
    EXPECT_TRUE(h->ErrorLog().empty());
  }
}

TEST_P(SchedulePollTest, TheMarkIsUrlEncodedInTheReloadAddress) {
  auto h = Harness(false);
  // A time later than 10:30 keeps the window waiting, so the page gets as far as writing the
  // reload address.
  SetSchedule(*h, 2, Int(0), Int(1), Variant("23:30:00"), Int(0));
  // The mark decodes to "<i> x&y". Written back raw, its ampersand would start a new parameter and
  // its tag would become part of the page.
  h->Query("action=GoTiming&Collecdate=%3Ci%3E+x%26y").AdminLogin("admin", {"01"});
  h->Run(kGenerationPage);
  // The closing quote is part of the searched text, so the mark must be complete and nothing may
  // follow it.
  EXPECT_NE(h->Body().find("Collecdate=%3Ci%3E+x%26y\""), std::string::npos) << h->Body();
  EXPECT_EQ(h->Body().find("<i>"), std::string::npos);
}

// Runs the polling tests once per engine.
INSTANTIATE_TEST_SUITE_P(Db, SchedulePollTest, qv::ado::testing::AllEngines(), qv::ado::testing::EngineName);

}  // namespace
}  // namespace qv::pages::schedule_test
