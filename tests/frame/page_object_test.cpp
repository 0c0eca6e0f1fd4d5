// The page-object runtime: descriptors, name dispatch, the error convention with the abort code
// and the ErrorLog, the per-thread page context and the deferred teardown.
#include "frame/page_object.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "frame/error_log.h"
#include "frame/fields.h"
#include "frame/helpers.h"
#include "frame/prologue.h"
#include "platform/vb/clock.h"
#include "platform/vb/functions.h"
#include "platform/web/objects.h"
#include "tests/support/harness.h"

namespace qv::frame {
namespace {

using testing::HarnessOptions;
using testing::PageHarness;
using vb::ScriptError;
using vb::Variant;

void Write(std::string_view s) { Response().Write(Variant(s)); }

// A page whose blocks exercise the convention. Block 5 raises the error number held in the
// field "number".
const PageClass kRuntime({
    .class_name = "Class9101",
    .page_path = "\\admin\\frametest\\runtime.asp",
    .fields = Fields("alpha", "Beta", "number", "emailpass"),
    .blocks =
        {
            {1, EmptyBlock},
            {2,
             [](PageObject& p) {
               Write("two;");
               p.field("alpha") = Variant(2);
             }},
            {3,
             [](PageObject&) {
               Write("before;");
               throw ScriptError(vb::err::kDivisionByZero);
             }},
            {4,
             [](PageObject&) {
               Response().Redirect("elsewhere.asp");
               RaiseAbort();
             }},
            {5, [](PageObject& p) { throw ScriptError(vb::CLng(p.field("number")), "numbered error"); }},
            {6,
             [](PageObject& p) {
               Variant dt("not a date"), tp(1);
               Variant r = FormatDate(p, dt, tp);
               Write(r.is_empty() ? "empty;" : "value;");
               Write("after helper;");
             }},
            {7, [](PageObject&) { throw std::runtime_error("password s3cret-pass rejected"); }},
            {9, GuardedPagePrologue},
        },
    .helpers = {helpers::kFormatDate,
                {"Twice",
                 {"x"},
                 [](PageObject&, HelperArgs& a, Variant& r) {
                   r = Variant(vb::CLng(a[0]) * 2);
                   a[0] = Variant("rewritten");
                 }}},
});
QV_PAGE_CLASS(kRuntime);

HarnessOptions NoSchema() {
  HarnessOptions o;
  o.build_schema = false;
  return o;
}

TEST(ErrorConvention, AnOrdinaryErrorWritesOneDatedLineAndTheNextBlockRuns) {
  PageHarness h(NoSchema());
  auto out = h.Run("Quelvarin.Class9101");
  // Blocks 3 and 5 fail with ordinary errors, 4 redirects and raises the abort code.
  EXPECT_EQ(out.blocks_run, (std::vector<int>{1, 2, 3, 4}));
  EXPECT_TRUE(out.aborted);
  auto lines = h.ErrorLog();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "2008-7-5 10:30:00    \\admin\\frametest\\runtime.asp, Velmarto3: Division by zero");
  EXPECT_EQ(h.Location(), "elsewhere.asp");
}

TEST(Harness, RunsARangeOfBlocksAndReportsWhatOneWrote) {
  PageHarness h(NoSchema());
  h.Create("Class9101");
  auto out = h.RunBlocks(2, 3);
  EXPECT_EQ(out.blocks_run, (std::vector<int>{2, 3}));
  EXPECT_FALSE(out.aborted);
  EXPECT_EQ(h.RunBlockText(2), "two;");
  EXPECT_EQ(h.RunBlockText(4), "") << "a redirect discards the body";
  EXPECT_TRUE(h.Redirected());
  EXPECT_EQ(h.Status(), 302);
  EXPECT_EQ(h.Header("Location"), "elsewhere.asp");
}

TEST(ErrorConvention, WorkDoneBeforeTheErrorStays) {
  PageHarness h(NoSchema());
  h.Create("Class9101");
  EXPECT_TRUE(h.RunBlock(2));
  EXPECT_TRUE(h.RunBlock(3));
  EXPECT_EQ(h.Body(), "two;before;");
  EXPECT_EQ(vb::CLng(h.FieldValue("alpha")), 2);
}

TEST(ErrorConvention, OnlyTheExactAbortNumberLeavesABlock) {
  struct Case {
    int32_t number;
    bool leaves;
  };
  const Case cases[] = {
      {kAbortCode, true},
      {-13572468, true},  // the same 32 bits, written signed
      {kAbortCode + 1, false},
      {kAbortCode - 1, false},
      {static_cast<int32_t>(0xFF30E68Du), false},
      {static_cast<int32_t>(0x7F30E68Cu), false},
      {static_cast<int32_t>(0xFF30E6u), false},
      {static_cast<int32_t>(0xFFFFE68Cu), false},
  };
  for (const Case& c : cases) {
    PageHarness h(NoSchema());
    h.Create("Class9101");
    h.Page().field("number") = Variant(c.number);
    EXPECT_EQ(!h.RunBlock(5), c.leaves) << std::hex << c.number;
    EXPECT_EQ(h.ErrorLogTexts().size(), c.leaves ? 0u : 1u) << std::hex << c.number;
    if (!c.leaves) {
      EXPECT_EQ(h.ErrorLogTexts()[0], "\\admin\\frametest\\runtime.asp, Velmarto5: numbered error");
    }
  }
}

TEST(ErrorConvention, AHelperLogsUnderItsOwnNameAndTheCallerGoesOn) {
  PageHarness h(NoSchema());
  h.Create("Class9101");
  EXPECT_TRUE(h.RunBlock(6));
  EXPECT_EQ(h.Body(), "empty;after helper;");
  EXPECT_EQ(h.ErrorLogTexts(),
            (std::vector<std::string>{"\\admin\\frametest\\runtime.asp, FormatDate: Type mismatch"}));
}

TEST(ErrorConvention, TheMailPasswordNeverReachesTheLog) {
  PageHarness h(NoSchema());
  h.Create("Class9101");
  h.Page().field("emailpass") = Variant("s3cret-pass");
  EXPECT_TRUE(h.RunBlock(7));
  auto texts = h.ErrorLogTexts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0], "\\admin\\frametest\\runtime.asp, Velmarto7: password *** rejected");
}

TEST(ErrorConvention, AnEmptyBlockWritesAndChangesNothing) {
  PageHarness h(NoSchema());
  h.Create("Class9101");
  h.Page().field("alpha") = Variant("kept");
  EXPECT_TRUE(h.RunBlock(1));
  EXPECT_EQ(h.Body(), "");
  EXPECT_EQ(h.FieldValue("alpha").Text(), "kept");
  EXPECT_TRUE(h.FieldValue("Beta").is_empty());
  EXPECT_TRUE(h.ErrorLog().empty());
}

TEST(ErrorLog, AnUnwritableLogFolderLeavesTheBlockReturningNormally) {
  PageHarness h(NoSchema());
  // A log "folder" that is a plain file cannot hold the log, whoever runs the test.
  std::filesystem::path blocker = h.SiteRoot() / "not-a-folder";
  std::ofstream(blocker) << "x";
  ScopedErrorLogFolder unwritable(blocker);
  h.Create("Class9101");
  EXPECT_NO_THROW(EXPECT_TRUE(h.RunBlock(3)));
  EXPECT_EQ(h.Body(), "before;");
}

// A log that cannot be written is reported, once a minute at most, with the lines lost since
// the last report: a folder that cannot hold the log, and a full disk (the log is a link to
// /dev/full, where every write fails for want of space).
TEST(ErrorLog, AnUnwritableLogIsReportedOnceAMinute) {
  struct Case {
    const char* what;
    std::function<std::filesystem::path(const std::filesystem::path& scratch)> folder;
    std::string reason;
  } cases[] = {
      {"folder that is a plain file",
       [](const std::filesystem::path& scratch) {
         std::ofstream(scratch / "not-a-folder") << "x";
         return scratch / "not-a-folder";
       },
       "Not a directory"},
      {"full disk",
       [](const std::filesystem::path& scratch) {
         std::filesystem::create_directories(scratch / "full");
         std::filesystem::create_symlink("/dev/full", scratch / "full" / "PageErrorLog.Log");
         return scratch / "full";
       },
       "No space left on device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PageHarness h(NoSchema());
    ScopedErrorLogFolder unwritable(c.folder(h.SiteRoot()));
    std::vector<std::string> reports;
    SetErrorLogFailureReport([&](const std::string& message) { reports.push_back(message); });
    const double start = vb::Clock::Now().serial, second = 1.0 / 86400;
    auto write_at = [&](double seconds) {
      vb::ScopedClock at(vb::DateValue{start + seconds * second});
      WriteErrorLog("\\a.asp, Velmarto1: lost");
    };
    write_at(0);
    write_at(0);
    write_at(30);
    write_at(61);
    SetErrorLogFailureReport({});
    const std::string log = (ErrorLogFolder() / "PageErrorLog.Log").string();
    EXPECT_EQ(reports, (std::vector<std::string>{
                           "the page error log " + log + " cannot be written (" + c.reason + "): 1 line lost",
                           "the page error log " + log + " cannot be written (" + c.reason + "): 3 lines lost"}));
  }
}

TEST(ErrorLog, EachLineIsAppendedWithItsDateAndCrLf) {
  PageHarness h(NoSchema());
  WriteErrorLog("\\a.asp, Velmarto1: one");
  WriteErrorLog("\\a.asp, Velmarto2: two");
  std::ifstream in(h.ErrorLogFolder() / "PageErrorLog.Log", std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(all, "2008-7-5 10:30:00    \\a.asp, Velmarto1: one\r\n"
                 "2008-7-5 10:30:00    \\a.asp, Velmarto2: two\r\n");
}

TEST(ErrorLog, LinesOfConcurrentRequestsNeverInterleave) {
  PageHarness h(NoSchema());
  SetErrorLogFolder(h.ErrorLogFolder());
  constexpr int kThreads = 8, kLines = 200;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      std::string text =
          "\\t" + std::to_string(t) + ".asp, Velmarto1: " + std::string(300, static_cast<char>('a' + t));
      for (int k = 0; k < kLines; ++k) WriteErrorLog(text);
    });
  }
  for (auto& th : threads) th.join();
  SetErrorLogFolder(std::nullopt);
  auto lines = h.ErrorLog();
  ASSERT_EQ(lines.size(), static_cast<size_t>(kThreads * kLines));
  for (const std::string& line : lines) {
    size_t p = line.find("    \\t");
    ASSERT_NE(p, std::string::npos) << line;
    char c = line.back();
    EXPECT_EQ(line.substr(line.size() - 300), std::string(300, c)) << "a line mixed with another";
  }
}

TEST(Dispatch, NamesMatchWithoutRegardToCase) {
  PageHarness h(NoSchema());
  PageObject& p = h.Create("QUELVARIN.class9101");
  HelperArgs none;
  p.Invoke("VELMARTO2", none);
  EXPECT_EQ(h.Body(), "two;");
  EXPECT_EQ(vb::CLng(p.Invoke("ALPHA", none)), 2);
  EXPECT_EQ(vb::CLng(p.GetProperty("alpha")), 2);
  p.SetProperty("beta", Variant("b"));
  EXPECT_EQ(p.field("BETA").Text(), "b");

  HelperArgs args{Variant(21)};
  EXPECT_EQ(vb::CLng(p.Invoke("twice", args)), 42);
  EXPECT_EQ(args[0].Text(), "rewritten");  // arguments pass by reference

  EXPECT_EQ(p.FindMember("Velmarto9"), PageObject::Member::Block);
  EXPECT_EQ(p.FindMember("formatdate"), PageObject::Member::Helper);
  EXPECT_EQ(p.FindMember("number"), PageObject::Member::Field);
}

TEST(Dispatch, UnlistedMembersAndWrongArgumentCountsAreRefused) {
  PageHarness h(NoSchema());
  PageObject& p = h.Create("Class9101");
  auto number_of = [&](auto&& call) {
    try {
      call();
    } catch (const ScriptError& e) {
      return e.number();
    }
    return 0;
  };
  HelperArgs none, one{Variant(1)}, two{Variant(1), Variant(2)};
  EXPECT_EQ(number_of([&] { p.Invoke("Velmarto8", none); }), 438);  // not listed: no member
  EXPECT_EQ(number_of([&] { p.Invoke("Velmarto02", none); }), 438);
  EXPECT_EQ(number_of([&] { p.Invoke("Velmarto", none); }), 438);
  EXPECT_EQ(number_of([&] { p.Invoke("nothing", none); }), 438);
  EXPECT_EQ(number_of([&] { p.RunBlock(8); }), 438);
  EXPECT_EQ(number_of([&] { p.GetProperty("nothing"); }), 438);
  EXPECT_EQ(number_of([&] { p.CallHelper("Twice", two); }), 450);
  EXPECT_EQ(number_of([&] { p.Invoke("alpha", one); }), 450);
  EXPECT_EQ(number_of([&] { p.field("nothing"); }), 500);
  EXPECT_TRUE(h.ErrorLog().empty());  // call errors are the caller's, not the method's
}

// Two classes that list some of the same names at other slots.
const PageClass kSlotsA({.class_name = "Class9103",
                         .page_path = "\\admin\\frametest\\slots_a.asp",
                         .fields = Fields("first", "Shared", "größe", "onlyA")});
const PageClass kSlotsB({.class_name = "Class9104",
                         .page_path = "\\admin\\frametest\\slots_b.asp",
                         .fields = Fields("SHARED", "other", "first")});
QV_PAGE_CLASS(kSlotsA);
QV_PAGE_CLASS(kSlotsB);

// Handles and names reach the slot their class declared, in any letter case, whichever class
// used them before; a handle made after the classes (as a test or a late page file makes one)
// too. A name the class does not list is refused as before: 500 through a handle or field(),
// 438 through the name dispatch, and nothing created.
TEST(FieldSlots, HandlesAndNamesReachTheDeclaredSlotOfEachClass) {
  PageHarness h(NoSchema());
  const Field shared_late{"sHaReD"};
  const Field unknown_late{"neverDeclaredAnywhere"};
  const struct {
    const PageClass& cls;
    const Field& handle;
    std::string_view name;
    int slot;  // -1: not listed
  } kCases[] = {
      {kSlotsA, shared_late, "shared", 1},  {kSlotsB, shared_late, "Shared", 0},
      {kSlotsA, shared_late, "SHARED", 1},  {kSlotsA, f::conn, "conn", -1},
      {kSlotsB, f::conn, "CONN", -1},       {kSlotsA, unknown_late, "neverdeclaredanywhere", -1},
      {kSlotsB, unknown_late, "onlyA", -1},
  };
  auto number_of = [](auto&& call) {
    try {
      call();
    } catch (const ScriptError& e) {
      return e.number();
    }
    return 0;
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.cls.class_name()) + " " + std::string(c.name));
    PageObject& p = h.Create(c.cls);
    EXPECT_EQ(c.cls.FieldSlot(c.name), c.slot);
    EXPECT_EQ(c.cls.FieldSlot(c.handle), c.slot);
    EXPECT_EQ(p.has_field(c.handle), c.slot >= 0);
    if (c.slot < 0) {
      EXPECT_EQ(number_of([&] { (void)p[c.handle]; }), 500);
      EXPECT_EQ(number_of([&] { p.field(c.name); }), 500);
      EXPECT_EQ(number_of([&] { p.SetProperty(c.name, Variant(1)); }), 438);
      EXPECT_EQ(p.find_field(c.name), nullptr);
      continue;
    }
    p[c.handle] = Variant(std::string(c.name));
    EXPECT_EQ(&p[c.handle], &p.slot(c.slot));
    EXPECT_EQ(p.field(c.name).Text(), c.name);
    EXPECT_EQ(p.GetProperty(c.name).Text(), c.name);
  }
  // Only ASCII letters ignore their case, as LCase folds them.
  PageObject& a = h.Create(kSlotsA);
  EXPECT_EQ(a.find_field("GRößE"), &a.slot(2));
  EXPECT_EQ(a.find_field("grÖße"), nullptr);
  EXPECT_EQ(kSlotsA.FieldSlot("ONLYa"), 3);
  EXPECT_EQ(kSlotsB.FieldSlot("onlya"), -1);
}

// A class of many fields (the index grows several times while it is built) finds each by any
// spelling at its slot, and no name that differs in one place, in length, or in a non-letter's
// case; a name given twice in other cases is refused.
TEST(FieldSlots, ManyFieldsAreFoundByAnySpellingAndNearMissesAreNot) {
  std::vector<std::string> names;
  for (int i = 0; i < 300; ++i)
    names.push_back("Field_" + std::to_string(i * 7919 % 1000) + (i % 2 ? "x" : "Long_Tail"));
  PageClass cls({.class_name = "Class9105", .page_path = "\\admin\\frametest\\many.asp", .fields = names});
  for (size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(names[i]);
    const int slot = static_cast<int>(i);
    EXPECT_EQ(cls.FieldSlot(names[i]), slot);
    EXPECT_EQ(cls.FieldSlot(vb::UCase(names[i])), slot);
    EXPECT_EQ(cls.FieldSlot(vb::LCase(names[i])), slot);
    std::string changed = names[i];
    changed[changed.size() / 2] ^= 0x01;
    EXPECT_EQ(cls.FieldSlot(changed), -1);
    EXPECT_EQ(cls.FieldSlot(names[i] + "_"), -1);
    EXPECT_EQ(cls.FieldSlot(std::string_view(names[i]).substr(1)), -1);
    std::string other_case_underscore = names[i];
    other_case_underscore[5] = static_cast<char>('_' ^ 0x20);  // DEL: '_' has no other case
    EXPECT_EQ(cls.FieldSlot(other_case_underscore), -1);
  }
  EXPECT_EQ(cls.FieldSlot(""), -1);
  EXPECT_THROW(PageClass({.class_name = "Class9106", .page_path = "\\a.asp", .fields = {"abc", "x", "ABC"}}),
               std::logic_error);
}

// A helper handle finds the same helper as its name, in any letter case and whichever class
// used it before; a name that is a field, or no member at all, finds none.
TEST(HelperNames, HandlesFindTheHelperTheNameFinds) {
  const HelperName twice{"TWICE"};
  const HelperName format_date{"formatdate"};
  const HelperName field_name{"Alpha"};
  const HelperName unknown_late{"neverAHelperAnywhere"};
  const struct {
    const PageClass& cls;
    const HelperName& handle;
    int index;  // in helpers(); -1: none
  } kCases[] = {
      {kRuntime, twice, 1},         {kRuntime, format_date, 0}, {kRuntime, field_name, -1},
      {kRuntime, unknown_late, -1}, {kSlotsA, twice, -1},       {kSlotsB, format_date, -1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.cls.class_name() + " " + c.handle.name());
    const Helper* want = c.index < 0 ? nullptr : &c.cls.helpers()[static_cast<size_t>(c.index)];
    EXPECT_EQ(c.cls.FindHelper(c.handle), want);
    EXPECT_EQ(c.cls.FindHelper(std::string_view(c.handle.name())), want);
  }
}

TEST(Descriptor, FaultsInAPageFileAreRefusedAtConstruction) {
  auto block = [](PageObject&) {};
  EXPECT_THROW(PageClass({.class_name = "Class9190", .page_path = "\\a.asp", .fields = Fields("x", "X")}),
               std::logic_error);
  EXPECT_THROW(PageClass({.class_name = "Class9190", .page_path = "\\a.asp", .blocks = {{2, block}, {2, block}}}),
               std::logic_error);
  EXPECT_THROW(PageClass({.class_name = "Class9190", .page_path = "\\a.asp", .blocks = {{0, block}}}),
               std::logic_error);
  EXPECT_THROW(PageClass({.class_name = "Class9190", .page_path = "a.asp"}), std::logic_error);
  EXPECT_THROW(PageClass({.class_name = "Class9190",
                          .page_path = "\\a.asp",
                          .fields = Fields("checkStr"),
                          .helpers = {helpers::kCheckStr}}),
               std::logic_error);
  PageClass ok({.class_name = "Class9190", .page_path = "\\a.asp", .blocks = {{7, block}, {2, block}}});
  ASSERT_EQ(ok.blocks().size(), 2u);
  EXPECT_EQ(ok.blocks()[0].number, 2);  // kept in ascending order
  EXPECT_EQ(ok.prog_id(), "Quelvarin.Class9190");
}

TEST(Descriptor, ThePrologueFieldsComeFirstInTheirOrder) {
  std::vector<std::string> f = Fields(kPrologueFields, kCounterFields, "i");
  ASSERT_EQ(f.size(), 114u + 12u + 1u);
  EXPECT_EQ(f[0], "ProgramLb");
  EXPECT_EQ(f[6], "weboff_on");
  EXPECT_EQ(f[66], "email_off");
  EXPECT_EQ(f[67], "userlock");
  EXPECT_EQ(f[68], "Web_url");
  EXPECT_EQ(f[73], "Qv_WebUrl");
  EXPECT_EQ(f[77], "Qv_post");
  EXPECT_EQ(f[113], "Qv_TEXTAREAs401");
  EXPECT_EQ(f[114], "todayinfot");
  EXPECT_EQ(f.back(), "i");
}

// Records, when the page object holding it releases its fields, what the thread's page context
// and current page object were at that moment.
struct TeardownProbe : vb::Object {
  std::string TypeName() const override { return "Probe"; }
  std::function<void()> on_release;
  ~TeardownProbe() override {
    if (on_release) on_release();
  }
};

const PageClass kHolder({.class_name = "Class9102",
                         .page_path = "\\admin\\frametest\\holder.asp",
                         .fields = Fields("probe"),
                         .blocks = {{1, [](PageObject&) { Write("holder"); }}}});
QV_PAGE_CLASS(kHolder);

struct Objects {
  std::shared_ptr<web::MemoryApplication> app = std::make_shared<web::MemoryApplication>();
  std::shared_ptr<web::BufferedResponse> response = std::make_shared<web::BufferedResponse>();
  std::shared_ptr<web::MemoryRequest> request = std::make_shared<web::MemoryRequest>(web::RequestParts{});
  CallContext Context() const { return {app, nullptr, nullptr, request, response}; }
};

TEST(DeferredTeardown, TheFirstObjectDiesInsideTheSecondsCreationBeforeItTakesTheContext) {
  ReleaseCurrentPageObject();
  Objects first, second;
  bool released = false;
  bool context_was_empty = false;
  const PageObject* current_at_release = nullptr;

  std::weak_ptr<PageObject> weak_first;
  {
    ScopedCallContext call(first.Context());
    PageObjectRef a = CreatePageObject(kHolder);
    auto probe = std::make_shared<TeardownProbe>();
    probe->on_release = [&] {
      released = true;
      context_was_empty = !PageContext().response && !PageContext().request && !PageContext().application;
      current_at_release = CurrentPageObject().get();
    };
    a->field("probe") = Variant(probe);
    weak_first = a;
    EXPECT_EQ(PageContext().response, first.response);
  }  // the host releases its reference
  EXPECT_FALSE(weak_first.expired()) << "CurrentPageObject keeps the finished page alive";
  EXPECT_FALSE(released);
  EXPECT_EQ(PageContext().response, first.response) << "the context stays until the next creation";

  ScopedCallContext call(second.Context());
  PageObjectRef b = CreatePageObject(kHolder);
  EXPECT_TRUE(weak_first.expired());
  EXPECT_TRUE(released);
  EXPECT_TRUE(context_was_empty) << "OnDestroy ran before the new object took its context";
  EXPECT_EQ(current_at_release, b.get()) << "the new object was already current";
  EXPECT_EQ(PageContext().response, second.response);
  ReleaseCurrentPageObject();
}

TEST(PageContext, AnObjectCreatedOutsideAServerPageLogsAtItsFirstUse) {
  ReleaseCurrentPageObject();
  ClearCallContext();
  PageHarness h(NoSchema());  // only for its log folder and clock
  PageObjectRef p = CreatePageObject(kRuntime);
  EXPECT_FALSE(PageContext().response);
  EXPECT_NO_THROW(p->RunBlock(2));
  EXPECT_NO_THROW(p->RunBlock(9));  // the guarded prologue stops at the guard, without a line
  EXPECT_EQ(h.ErrorLogTexts(),
            (std::vector<std::string>{"\\admin\\frametest\\runtime.asp, Velmarto2: Object required"}));
  ReleaseCurrentPageObject();
}

TEST(PageContext, AMissingEntryKeepsWhatAnEarlierLiveObjectLeft) {
  ReleaseCurrentPageObject();
  Objects first;
  ScopedCallContext call(first.Context());
  PageObjectRef a = CreatePageObject(kHolder);
  // A second object while the first is still held: the context entries it lacks keep the
  // first's, since nothing released them.
  CallContext partial = first.Context();
  partial.response = nullptr;
  SetCallContext(partial);
  PageObjectRef b = CreatePageObject(kHolder);
  EXPECT_EQ(PageContext().response, first.response);
  a.reset();
  b.reset();
  ReleaseCurrentPageObject();
  EXPECT_FALSE(PageContext().response);
}

// A method that reports what it passed over gets the error's description, the abort code's too.
TEST(ResumeNextError, GivesTheDescriptionOfAFailedStatement) {
  EXPECT_EQ(resume_next_error([] {}), std::nullopt);
  EXPECT_EQ(resume_next_error([] { throw ScriptError(vb::err::kTypeMismatch); }), "Type mismatch");
  EXPECT_TRUE(resume_next_error([] { RaiseAbort(); }).has_value());
}

}  // namespace
}  // namespace qv::frame
