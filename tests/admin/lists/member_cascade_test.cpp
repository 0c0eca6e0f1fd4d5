// The member delete cascade through the pages that run it (the paid-member list and the member
// list in two views), on both engines: every row that names the member goes, in every table and
// under every key column, together with the static pages of its offers and products; the other
// member's rows, the member's exhibitions and certificates, its pictures and a page with a name
// that is not made of whole numbers stay; a member that cannot be deleted keeps everything.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "frame/page_values.h"
#include "frame/pending_removals.h"
#include "tests/admin/lists/member_fixture.h"

namespace qv::pages {
namespace {

using frame::testing::Engine;
using namespace member_test;

class MemberCascadeTest : public ::testing::TestWithParam<Engine> {
 protected:
  void SetUp() override { QV_REQUIRE_ENGINE(GetParam()); }
};

// A page that runs the cascade: its programmatic identifier, the view, the code, the block
// of its intake (where a failure shows), what a failed member writes there and what the batch
// writes once after it when a member failed.
struct CascadePage {
  std::string_view page;
  std::string view;
  std::string code;
  int intake;
  std::string failure_text;
  std::string log_prefix;
  std::string batch_failure_text;
};
constexpr std::string_view kNotStored = "保存失败：信息未能保存，请稍后再试。";
const CascadePage kPaidList{"Quelvarin.Class27",
                            "1",
                            "21",
                            7,
                            "删 除 失 败 !<br>",
                            "\\admin\\Company\\admin_Check.asp, deleteannounce: ",
                            ""};
const CascadePage kMembersView1{
    "Quelvarin.Class229", "1", "12", 6, "", "\\admin\\User\\index.asp, deleteannounce: ", std::string(kNotStored)};
const CascadePage kMembersView5{
    "Quelvarin.Class229", "5", "16", 6, "", "\\admin\\User\\index.asp, deleteannounce: ", std::string(kNotStored)};
const CascadePage kPages[] = {kPaidList, kMembersView1, kMembersView5};

// Member 7 (login abc) with a row in every table under each of its key columns, its offers,
// products, exhibition and certificate, and their files; member 8 (login xyz), which stays, with
// one row of its own in each table.
struct Fixture {
  std::vector<std::string> pages_of_7;  // deleted with member 7
  std::vector<std::string> kept_of_7;   // pictures, and a page named from a negative level
  std::vector<std::string> files_of_8;
};

Fixture AddMembers7And8(PageHarness& h) {
  RemoveAllMembers(h);
  // A paid member with a profile: listed in view "1" of the paid list; the member list's view
  // "1" lists unapproved members with a profile, view "5" every member.
  for (auto [id, login] : {std::pair{7, "abc"}, std::pair{8, "xyz"}}) {
    InsertRow(h, "Qv_User",
              {{"id", Int(id)},
               {"[user]", Variant(login)},
               {"qymc", Variant(std::string("公司") + login)},
               {"qyjj", Variant("简介")},
               {"uflag", Int(0)},
               {"hybz", Int(0)},
               {"flag", Int(1)}});
  }
  for (auto [a, b] : {std::pair{"abc", "xyz"}, std::pair{"xyz", "abc"}, std::pair{"xyz", "other"}}) {
    InsertRow(h, "memberRelation", {{"[user]", Variant(a)}, {"secuser", Variant(b)}});
  }
  for (auto [a, b] : {std::pair{7, 8}, std::pair{8, 7}, std::pair{8, 8}}) {
    InsertRow(h, "book", {{"bookid", Int(a)}, {"gsid", Int(b)}});
    InsertRow(h, "getprice", {{"mycid", Int(a)}, {"sendcid", Int(b)}});
    InsertRow(h, "getprice1", {{"mycid", Int(a)}, {"sendcid", Int(b)}});
    InsertRow(h, "trustadv", {{"bprid", Int(a)}, {"pjrid", Int(b)}});
  }
  for (int id : {7, 8}) {
    InsertRow(h, "emailorder", {{"gsid", Int(id)}, {"keywords", Variant("电容")}});
    InsertRow(h, "work", {{"showname", Variant("招聘")}, {"gsid", Int(id)}});
    InsertRow(h, "productclass", {{"gsid", Int(id)}, {"classname", Variant("芯片")}});
  }
  for (const char* login : {"abc", "xyz"}) {
    InsertRow(h, "Qv_host_member_password", {{"username", Variant(login)}, {"password_hash", Variant("x")}});
  }
  InsertRow(h, "expo", {{"title", Variant("展会")}, {"gsid", Int(7)}});
  InsertRow(h, "Qv_bizre", {{"gsid", Int(7)}, {"title", Variant("证书")}});

  const std::string newspic = h.Scalar("select newspic from Qv_web_config").Text();
  Fixture f;
  const int sell = AddOffer(h, {.gsid = 7, .picture = "p7.jpg"});
  const int buy = AddOffer(h, {.gsid = 7, .type = "买", .typeid_ = Int(12), .typeid_2 = Int(121)});
  const int odd = AddOffer(h, {.gsid = 7, .typeid_ = Int(-1)});
  const int product = AddProduct(h, {.gsid = 7, .picture = "pp7.jpg"});
  const int offer8 = AddOffer(h, {.gsid = 8});
  const int product8 = AddProduct(h, {.gsid = 8});
  f.pages_of_7 = {"tradeinfo/offerdetail/1-11-111-" + std::to_string(sell) + ".html",
                  "tradeinfo/offerdetail/1-12-121-" + std::to_string(buy) + ".html",
                  "seller/offerdetail/1-12-121-" + std::to_string(buy) + ".html",
                  "productshow/offerdetail/2-21-211-" + std::to_string(product) + ".html"};
  f.kept_of_7 = {"tradeinfo/offerdetail/1--1-111-" + std::to_string(odd) + ".html",
                 (newspic.starts_with("/") ? newspic.substr(1) : newspic) + "p7.jpg", "picture/pp7.jpg"};
  f.files_of_8 = {"tradeinfo/offerdetail/1-11-111-" + std::to_string(offer8) + ".html",
                  "productshow/offerdetail/2-21-211-" + std::to_string(product8) + ".html"};
  for (const auto* files : {&f.pages_of_7, &f.kept_of_7, &f.files_of_8}) {
    for (const std::string& file : *files) PutSiteFile(h, file);
  }
  return f;
}

const std::map<std::string, int> kOnlyExhibitionAndCertificate = {
    {"memberRelation", 0}, {"book", 0},
    {"emailorder", 0},     {"getprice", 0},
    {"getprice1", 0},      {"trustadv", 0},
    {"work", 0},           {"info", 0},
    {"productclass", 0},   {"productshow", 0},
    {"Qv_User", 0},        {"expo", 1},
    {"Qv_bizre", 1},       {"Qv_host_member_password", 0}};
const std::map<std::string, int> kOneRowEach = {{"memberRelation", 1}, {"book", 1},
                                                {"emailorder", 1},     {"getprice", 1},
                                                {"getprice1", 1},      {"trustadv", 1},
                                                {"work", 1},           {"info", 1},
                                                {"productclass", 1},   {"productshow", 1},
                                                {"Qv_User", 1},        {"expo", 0},
                                                {"Qv_bizre", 0},       {"Qv_host_member_password", 1}};

void Post(PageHarness& h, const CascadePage& p, const std::string& ticked) {
  h.Form("action=" + p.view + "&selAnnounce=" + ticked).AdminLogin("admin", {p.code});
}

// The same rows go from every page and view; what another member owns stays.
TEST_P(MemberCascadeTest, DeletesEveryRowThatNamesTheMemberAndItsStaticPages) {
  for (const CascadePage& p : kPages) {
    SCOPED_TRACE(std::string(p.page) + " view " + p.view);
    PageHarness h(GetParam());
    const Fixture f = AddMembers7And8(h);
    Post(h, p, "7");
    EXPECT_EQ(RunUpTo(h, p.page, p.intake), "");  // a cascade that succeeds writes nothing
    h.RunBlocks(p.intake + 1);
    EXPECT_EQ(RowsNaming(h, 7, "abc"), kOnlyExhibitionAndCertificate);
    EXPECT_EQ(RowsNaming(h, 8, "xyz"), kOneRowEach);
    for (const std::string& file : f.pages_of_7) EXPECT_FALSE(SiteFileExists(h, file)) << file;
    for (const std::string& file : f.kept_of_7) EXPECT_TRUE(SiteFileExists(h, file)) << file;
    for (const std::string& file : f.files_of_8) EXPECT_TRUE(SiteFileExists(h, file)) << file;
    EXPECT_TRUE(h.ErrorLog().empty());
    // The list that follows no longer shows the member.
    EXPECT_EQ(ShownIds(h.Body()), std::vector<int>{8});
  }
}

// A ticked id without a member deletes nothing, not even rows that carry that id; the failure
// is one log line and its text (the paid list's own, or the member list's once after the
// batch), and the next id is deleted.
TEST_P(MemberCascadeTest, MissingMemberDeletesNothingAndTheBatchGoesOn) {
  for (const CascadePage& p : kPages) {
    SCOPED_TRACE(std::string(p.page) + " view " + p.view);
    PageHarness h(GetParam());
    AddMembers7And8(h);
    InsertRow(h, "work", {{"showname", Variant("孤立")}, {"gsid", Int(99)}});
    InsertRow(h, "book", {{"bookid", Int(99)}, {"gsid", Int(99)}});
    Post(h, p, "99%2C+7");
    EXPECT_EQ(RunUpTo(h, p.page, p.intake), p.failure_text + p.batch_failure_text);
    EXPECT_EQ(vb::CLng(h.Scalar("select count(*) from work where gsid=99")), 1);
    EXPECT_EQ(vb::CLng(h.Scalar("select count(*) from book where bookid=99")), 1);
    EXPECT_EQ(RowsNaming(h, 7, "abc"), kOnlyExhibitionAndCertificate);
    const std::vector<std::string> log = h.ErrorLogTexts();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_TRUE(log[0].starts_with(p.log_prefix)) << log[0];
  }
}

// A statement late in the cascade fails (the member's own product categories cannot be
// deleted): every row and static page of that member stays, and the batch goes on with the
// next id; with the table gone, no member can be deleted and each failure is logged.
TEST_P(MemberCascadeTest, LateFailureKeepsEverythingOfThatMember) {
  struct Case {
    std::string what;
    std::function<void(PageHarness&)> fault;
    bool next_goes;
  } cases[] = {
      {"one member's categories refused", [](PageHarness& h) { RefuseDeletes(h, "productclass", "gsid", 7); },
       true},
      {"the categories' table dropped", [](PageHarness& h) { h.Exec("drop table productclass"); }, false},
  };
  for (const Case& c : cases) {
    for (const CascadePage& p : {kPaidList, kMembersView5}) {
      SCOPED_TRACE(c.what + ", " + std::string(p.page));
      PageHarness h(GetParam());
      const Fixture f = AddMembers7And8(h);
      const int next = 9;
      InsertRow(h, "Qv_User", {{"id", Int(next)}, {"[user]", Variant("qrs")}, {"flag", Int(1)}});
      const int next_offer = AddOffer(h, {.gsid = next});
      const std::string next_page = "tradeinfo/offerdetail/1-11-111-" + std::to_string(next_offer) + ".html";
      PutSiteFile(h, next_page);
      c.fault(h);
      const std::map<std::string, int> before = RowsNaming(h, 7, "abc");

      Post(h, p, "7%2C+" + std::to_string(next));
      const int failures = c.next_goes ? 1 : 2;
      std::string expected_text;
      for (int k = 0; k < failures; ++k) expected_text += p.failure_text;
      expected_text += p.batch_failure_text;
      EXPECT_EQ(RunUpTo(h, p.page, p.intake), expected_text);
      EXPECT_EQ(h.ErrorLogTexts().size(), static_cast<size_t>(failures));
      EXPECT_EQ(RowsNaming(h, 7, "abc"), before);
      for (const std::string& file : f.pages_of_7) EXPECT_TRUE(SiteFileExists(h, file)) << file;
      EXPECT_EQ(vb::CLng(h.Scalar("select count(*) from Qv_User where id=?", {Int(next)})), c.next_goes ? 0 : 1);
      EXPECT_EQ(vb::CLng(h.Scalar("select count(*) from info where gsid=?", {Int(next)})), c.next_goes ? 0 : 1);
      EXPECT_EQ(SiteFileExists(h, next_page), !c.next_goes);
    }
  }
}

// The process stops after the cascade's commit and before its files go (the test hook raises
// there, as a crash would end the request): the rows are gone and the files are recorded, and
// what the host runs at its next start removes exactly the deleted member's pages.
TEST_P(MemberCascadeTest, StopAfterTheCommitLeavesTheFilesToTheNextStart) {
  PageHarness h(GetParam());
  const Fixture f = AddMembers7And8(h);
  frame::SetAfterCommitHookForTests([] { throw std::runtime_error("stopped after the commit"); });
  Post(h, kMembersView5, "7");
  RunUpTo(h, kMembersView5.page, kMembersView5.intake);
  frame::SetAfterCommitHookForTests({});
  EXPECT_EQ(RowsNaming(h, 7, "abc"), kOnlyExhibitionAndCertificate);
  for (const std::string& file : f.pages_of_7) EXPECT_TRUE(SiteFileExists(h, file)) << file;
  EXPECT_EQ(vb::CLng(h.Scalar("select count(*) from Qv_pending_removal")), static_cast<int>(f.pages_of_7.size()));

  EXPECT_EQ(frame::FinishPendingRemovals(h.Db(), h.SiteRoot()), static_cast<int>(f.pages_of_7.size()));
  for (const std::string& file : f.pages_of_7) EXPECT_FALSE(SiteFileExists(h, file)) << file;
  for (const std::string& file : f.kept_of_7) EXPECT_TRUE(SiteFileExists(h, file)) << file;
  for (const std::string& file : f.files_of_8) EXPECT_TRUE(SiteFileExists(h, file)) << file;
  EXPECT_EQ(vb::CLng(h.Scalar("select count(*) from Qv_pending_removal")), 0);
  EXPECT_EQ(frame::FinishPendingRemovals(h.Db(), h.SiteRoot()), 0);
}

// A cascade that does not commit records nothing: a later start removes no file of the member
// that stayed.
TEST_P(MemberCascadeTest, FailedCascadeLeavesNoRecord) {
  PageHarness h(GetParam());
  const Fixture f = AddMembers7And8(h);
  RefuseDeletes(h, "productclass", "gsid", 7);
  Post(h, kMembersView5, "7");
  RunUpTo(h, kMembersView5.page, kMembersView5.intake);
  EXPECT_EQ(vb::CLng(h.Scalar("select count(*) from Qv_pending_removal")), 0);
  EXPECT_EQ(frame::FinishPendingRemovals(h.Db(), h.SiteRoot()), 0);
  for (const std::string& file : f.pages_of_7) EXPECT_TRUE(SiteFileExists(h, file)) << file;
}

// The host page may call deleteannounce itself: an id that is not a whole number deletes
// nothing and fails like a missing member.
TEST_P(MemberCascadeTest, IdThatIsNoWholeNumberDeletesNothing) {
  for (const CascadePage& p : {kPaidList, kMembersView5}) {
    for (const Variant& id : {Variant("7x"), Variant(7.5), Variant()}) {
      SCOPED_TRACE(std::string(p.page) + " " + id.Text());
      PageHarness h(GetParam());
      AddMembers7And8(h);
      const std::map<std::string, int> before = RowsNaming(h, 7, "abc");
      h.AdminLogin("admin", {p.code});
      RunUpTo(h, p.page, 3);  // the prologues
      const size_t written = h.Body().size();
      h.Page().CallHelper("deleteannounce", {id});
      EXPECT_EQ(h.Body().substr(written), p.failure_text);
      EXPECT_EQ(RowsNaming(h, 7, "abc"), before);
      ASSERT_EQ(h.ErrorLogTexts().size(), 1u);
      EXPECT_EQ(h.ErrorLogTexts()[0], p.log_prefix + "Type mismatch");
    }
  }
}

// Run inside a transaction the caller opened on the page's connection, the cascade joins it:
// its failure leaves the caller's earlier write in the open transaction, its success commits
// nothing, and what stays is what the caller commits or rolls back.
TEST_P(MemberCascadeTest, InsideTheCallersTransactionTheCallerDecides) {
  struct Case {
    std::string what;
    int id;
    bool caller_commits;
    bool member_7_goes;  // after the caller's commit or rollback
    size_t log_lines;
  } cases[] = {
      // A cascade that rolled back the caller's transaction would take the caller's row with it.
      {"a missing member fails, the caller commits", 99, true, false, 1},
      // A cascade that committed would leave the caller nothing to roll back.
      {"member 7, the caller rolls back", 7, false, false, 0},
      {"member 7, the caller commits", 7, true, true, 0},
  };
  for (const Case& c : cases) {
    for (const CascadePage& p : {kPaidList, kMembersView5}) {
      SCOPED_TRACE(c.what + ", " + std::string(p.page));
      PageHarness h(GetParam());
      AddMembers7And8(h);
      const std::map<std::string, int> before = RowsNaming(h, 7, "abc");
      h.AdminLogin("admin", {p.code});
      RunUpTo(h, p.page, 3);  // the prologues open the page's connection
      const ado::ConnectionRef conn = frame::PageConnection(h.Page());
      conn->BeginTrans();
      conn->Execute("insert into book (bookid, gsid) values (50, 50)");

      h.Page().CallHelper("deleteannounce", {Int(c.id)});
      EXPECT_EQ(h.ErrorLogTexts().size(), c.log_lines);
      ASSERT_TRUE(conn->InTransaction());
      EXPECT_EQ(vb::CLng(conn->Execute("select count(*) from book where bookid=50")->Get(0)), 1);
      if (c.caller_commits) {
        conn->CommitTrans();
      } else {
        conn->RollbackTrans();
      }
      EXPECT_EQ(vb::CLng(h.Scalar("select count(*) from book where bookid=50")), c.caller_commits ? 1 : 0);
      EXPECT_EQ(RowsNaming(h, 7, "abc"), c.member_7_goes ? kOnlyExhibitionAndCertificate : before);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Db, MemberCascadeTest, ado::testing::AllEngines(), ado::testing::EngineName);

}  // namespace
}  // namespace qv::pages
