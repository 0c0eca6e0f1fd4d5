// Requests: the ordered, case-insensitive, multi-valued collections, the whole texts, keyed
// cookies, the default lookup order and the refusal of a form body that does not parse.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/vb/script_error.h"
#include "platform/web/codec.h"
#include "platform/web/objects.h"

namespace qv::web {
namespace {

using Keys = std::vector<std::string>;

void ExpectText(const vb::Variant& v, const std::string& text, const std::string& what) {
  ASSERT_TRUE(v.is_string()) << what << " is not a string";
  EXPECT_EQ(v.as_string(), text) << what;
}

TEST(QueryString, KeysInFirstSeenOrderWithRepeatsJoined) {
  MemoryRequest req({.query_string = "b=2&A=1&b=3&c=&a=4&flag"});
  const Collection& q = req.QueryString();
  EXPECT_EQ(q.Keys(), (Keys{"b", "A", "c", "flag"}));
  EXPECT_EQ(q.Count(), 4);
  ExpectText(q.Item("b"), "2, 3", "repeated key");
  ExpectText(q.Item("a"), "1, 4", "other case joins the first spelling");
  ExpectText(q.Item("B"), "2, 3", "lookup in upper case");
  EXPECT_EQ(q.Values("b"), (Keys{"2", "3"}));
  ExpectText(q.Item("c"), "", "present but empty");
  ExpectText(q.Item("flag"), "", "key without =");
  EXPECT_TRUE(q.Item("missing").is_empty());
  EXPECT_EQ(q.ItemText("missing"), "");
}

TEST(Form, ManyDistinctKeysKeepOrderCaseAndFirstSpelling) {
  // Enough keys that a lookup by scanning every key would take minutes to read the body.
  constexpr int kKeys = 150000;
  std::string body;
  for (int i = 0; i < kKeys; ++i) body += "Key" + std::to_string(i) + "=" + std::to_string(i) + "&";
  for (int i = 0; i < kKeys; i += 1000) body += "KEY" + std::to_string(i) + "=again&";
  MemoryRequest req({.form_body = body});
  const Collection& f = req.Form();
  ASSERT_EQ(f.Count(), kKeys);
  const Keys keys = f.Keys();
  EXPECT_EQ(keys.front(), "Key0");
  EXPECT_EQ(keys.back(), "Key" + std::to_string(kKeys - 1));
  ExpectText(f.Item("key1000"), "1000, again", "a repeat in other case joins the first spelling");
  ExpectText(f.Item("KEY1001"), "1001", "lookup in other case");
  EXPECT_TRUE(f.Item("Key" + std::to_string(kKeys)).is_empty());

  {
    std::vector<std::pair<std::string, std::string>> vars;
    for (int i = 0; i < kKeys; ++i) vars.emplace_back("HTTP_X_" + std::to_string(i), "v");
    vars.emplace_back("http_x_7", "second");
    MemoryRequest many({.server_variables = vars});
    ExpectText(many.ServerVariables().Item("Http_X_7"), "second", "server variables: a later one replaces");
  }
  std::string cookies;
  for (int i = 0; i < kKeys; ++i) cookies += "c" + std::to_string(i) + "=" + std::to_string(i) + "; ";
  cookies += "C5=later";
  MemoryRequest with_cookies({.cookie_header = cookies});
  EXPECT_EQ(with_cookies.Cookies().Value("C5"), "5");  // the first cookie of a name wins
  EXPECT_EQ(with_cookies.Cookies().Count(), kKeys);
}

// A collection finds its keys in the same way at every size: a few keys are looked at one by
// one, more through an index built once they pass a handful. At each size on the way, every key
// so far is found in another case, a repeat joins its first spelling, and the order stays.
TEST(Collection, KeysFoundAtEverySizeAsItGrows) {
  Collection c;
  Keys added;
  for (int n = 1; n <= 20; ++n) {
    SCOPED_TRACE("keys: " + std::to_string(n));
    added.push_back("Key" + std::to_string(n));
    c.Add(added.back(), std::to_string(n));
    c.Add("KEY1", "again" + std::to_string(n));  // a repeat of the first key, in another case
    ASSERT_EQ(c.Count(), n);
    EXPECT_EQ(c.Keys(), added);
    for (int k = 2; k <= n; ++k) EXPECT_EQ(c.ItemText("kEy" + std::to_string(k)), std::to_string(k));
    EXPECT_EQ(c.Values("key1").size(), static_cast<std::size_t>(n + 1));
    EXPECT_FALSE(c.Has("Key" + std::to_string(n + 1)));
  }
  c.Set("key15", "set");
  EXPECT_EQ(c.ItemText("KEY15"), "set");
  EXPECT_EQ(c.Keys()[14], "Key15");

  Collection reserved;  // made room for first, as the server variables are
  reserved.Reserve(30);
  for (int n = 1; n <= 30; ++n) reserved.Set("V" + std::to_string(n), std::to_string(n));
  for (int n = 1; n <= 30; ++n) EXPECT_EQ(reserved.ItemText("v" + std::to_string(n)), std::to_string(n));
}

// Every store of values by name folds the case of ASCII letters and of nothing else: bytes
// that differ in the letter-case bit but are no ASCII letters (punctuation, the second byte of
// "É" and "é", bytes of no character) name other keys.
TEST(Names, OnlyAsciiLettersFoldCase) {
  struct Pair {
    const char* first;
    const char* second;
    bool same;
  } pairs[] = {
      {"typeid", "TypeID", true},
      {"HTTP_X_9", "http_x_9", true},
      {"\xC3\x89t\xC3\xA9", "\xC3\x89T\xC3\xA9", true},  // "Été": only the "t" folds
      {"\xC3\x89", "\xC3\xA9", false},                   // "É" and "é"
      {"a@", "a`", false},
      {"[x]", "{x}", false},
      {"_", "\x7F", false},
      {"\xC1", "\xE1", false},
      {"id", "id ", false},
  };
  for (const Pair& p : pairs) {
    SCOPED_TRACE(std::string(p.first) + " / " + p.second);
    Collection c;
    c.Add(p.first, "1");
    c.Add("other", "x");
    c.Add(p.second, "2");
    EXPECT_EQ(c.Count(), p.same ? 2 : 3);
    EXPECT_EQ(c.Keys().front(), p.first);  // the first spelling, in the first place
    EXPECT_EQ(c.ItemText(p.second), p.same ? "1, 2" : "2");
    EXPECT_EQ(c.ItemText(p.first), p.same ? "1, 2" : "1");
    c.Set(p.second, "3");
    EXPECT_EQ(c.ItemText(p.first), p.same ? "3" : "1");
    EXPECT_EQ(c.Keys().front(), p.first);

    CookieCollection jar;
    jar.Add(p.first, "1");
    jar.Add(p.second, "2");
    EXPECT_EQ(jar.Count(), p.same ? 1 : 2);
    EXPECT_EQ(jar.Value(p.second), p.same ? "1" : "2");

    MemorySession session;
    session.Set(p.first, "1");
    session.Set(p.second, "2");
    EXPECT_EQ(session.Get(p.first).as_string(), p.same ? "2" : "1");
    EXPECT_EQ(session.Keys().size(), p.same ? 1u : 2u);
    session.Remove(p.second);
    EXPECT_EQ(session.Get(p.first).is_empty(), p.same);

    MemoryApplication app;
    app.Set(p.first, "1");
    EXPECT_EQ(app.Get(p.second).is_empty(), !p.same);
  }
}

TEST(QueryString, WholeTextIsAsReceived) {
  const std::string raw = "name=%E4%B8%AD+%E6%96%87&x=a%26b";
  MemoryRequest req({.query_string = raw});
  EXPECT_EQ(req.QueryStringText(), raw);
  EXPECT_EQ(req.QueryString().DefaultValue().as_string(), raw);  // the collection in a Variant
  ExpectText(req.QueryString().Item("name"), "中 文", "decoded value");
  ExpectText(req.QueryString().Item("x"), "a&b", "encoded ampersand");
}

TEST(QueryString, EmptyPiecesAndEncodedKeys) {
  MemoryRequest req({.query_string = "&&a%20b=1&&=zero&"});
  EXPECT_EQ(req.QueryString().Keys(), (Keys{"a b", ""}));
  ExpectText(req.QueryString().Item("a b"), "1", "encoded key");
  // A pair without a name is kept, so guards that scan every value see it.
  ExpectText(req.QueryString().Item(""), "zero", "empty key");
}

TEST(QueryString, BrokenEscapesAreReadLeniently) {
  MemoryRequest req({.query_string = "p=100%&q=%FF"});
  ExpectText(req.QueryString().Item("p"), "100%", "lone percent");
  ExpectText(req.QueryString().Item("q"), "\xEF\xBF\xBD", "byte that is not UTF-8");
}

TEST(Form, CollectionAndWholeText) {
  MemoryRequest req({.form_body = "title=%E6%A0%87%E9%A2%98&selAnnounce=3&selAnnounce=5"});
  ExpectText(req.Form().Item("TITLE"), "标题", "form value");
  ExpectText(req.Form().Item("selAnnounce"), "3, 5", "ticked boxes of one name");
  EXPECT_EQ(req.FormText(), "title=%E6%A0%87%E9%A2%98&selAnnounce=3&selAnnounce=5");
  EXPECT_EQ(MemoryRequest({}).FormText(), "");
  EXPECT_EQ(MemoryRequest({}).Form().Count(), 0);
}

TEST(Form, BodyThatDoesNotParseRaisesAtEveryRead) {
  for (const char* body : {"a=1&b=%zz", "a=%E4%B8", "x=100%", "%FF=1"}) {
    MemoryRequest req({.query_string = "q=1", .form_body = body});
    for (int read = 0; read < 2; ++read) {
      EXPECT_THROW(req.Form(), vb::ScriptError) << body;
      EXPECT_THROW(req.FormText(), vb::ScriptError) << body;
    }
    // The default lookup reaches the form only after the query string.
    ExpectText(req.Item("q"), "1", "found before the form");
    EXPECT_THROW(req.Item("a"), vb::ScriptError) << body;
    // The query string itself stays readable.
    EXPECT_EQ(req.QueryStringText(), "q=1");
  }
}

TEST(Cookies, PlainAndKeyed) {
  MemoryRequest req({.cookie_header = "Myworldname=%E5%BC%A0%E4%B8%89; "
                                      "Velmarto=masterflag=01%2C12&Velmartomaster=adm%20in; "
                                      "velmarto=second; quoted=\"v\""});
  const CookieCollection& c = req.Cookies();
  EXPECT_EQ(c.Names(), (Keys{"Myworldname", "Velmarto", "quoted"}));
  EXPECT_EQ(req.Cookie("myworldname"), "张三");
  EXPECT_EQ(req.Cookie("VELMARTO", "MasterFlag"), "01,12");
  EXPECT_EQ(req.Cookie("Velmarto", "Velmartomaster"), "adm in");
  EXPECT_TRUE(c.HasKeys("Velmarto"));
  EXPECT_FALSE(c.HasKeys("Myworldname"));
  // A keyed cookie read whole gives its text as sent.
  EXPECT_EQ(req.Cookie("Velmarto"), "masterflag=01%2C12&Velmartomaster=adm%20in");
  EXPECT_EQ(req.Cookie("quoted"), "v");
  struct Missing {
    const char* name;
    const char* key;
  } missing[] = {{"nocookie", "masterflag"}, {"Velmarto", "nokey"}, {"Myworldname", "x"}};
  for (const auto& m : missing) EXPECT_EQ(req.Cookie(m.name, m.key), "") << m.name << "/" << m.key;
  EXPECT_EQ(req.Cookie("nocookie"), "");
}

TEST(Cookies, HeaderOddities) {
  MemoryRequest req({.cookie_header = " ; =nameless; novalue; a=1;;b = 2 "});
  EXPECT_EQ(req.Cookies().Names(), (Keys{"a", "b"}));
  EXPECT_EQ(req.Cookie("b"), "2");
}

TEST(ServerVariables, ByNameWithoutRegardToCase) {
  MemoryRequest req({.server_variables = {{"URL", "/admin/about/index.asp"},
                                          {"REMOTE_ADDR", "10.0.0.7"},
                                          {"HTTP_REFERER", "http://example.test/x"}}});
  EXPECT_EQ(req.ServerVariable("url"), "/admin/about/index.asp");
  EXPECT_EQ(req.ServerVariable("Remote_Addr"), "10.0.0.7");
  EXPECT_EQ(req.ServerVariable("HTTP_REFERER"), "http://example.test/x");
  EXPECT_EQ(req.ServerVariable("HTTPS"), "");  // unknown variables read ""
}

// A variable read by itself, before anything has built the collection, reads what the collection
// holds once built: the last value of a name given twice in any case, "" for an empty value or an
// unknown name, Empty from the default lookup only for an unknown one.
TEST(ServerVariables, OneByOneReadsWhatTheCollectionHolds) {
  const RequestParts parts{.query_string = "id=1",
                           .server_variables = {{"URL", "/productshow/trade/list.asp"},
                                                {"HTTP_X_TWICE", "first"},
                                                {"CONTENT_TYPE", ""},
                                                {"SERVER_PORT", "8080"},
                                                {"http_x_twice", "second"},
                                                {"HTTP_ACCEPT_LANGUAGE", "zh-CN,zh;q=0.9"},
                                                {"id", "sv"}}};
  struct Case {
    const char* name;
    const char* text;  // ServerVariable
    const char* item;  // the default lookup; nullptr: Empty
  } cases[] = {
      {"url", "/productshow/trade/list.asp", "/productshow/trade/list.asp"},
      {"HTTP_X_TWICE", "second", "second"},
      {"Http_X_Twice", "second", "second"},
      {"CONTENT_TYPE", "", ""},
      {"server_port", "8080", "8080"},
      {"HTTP_ACCEPT_LANGUAGE", "zh-CN,zh;q=0.9", "zh-CN,zh;q=0.9"},
      {"id", "sv", "1"},  // the query string comes first in the default lookup
      {"HTTPS", "", nullptr},
      {"URL ", "", nullptr},
      {"", "", nullptr},
  };
  auto expect_all = [&](const MemoryRequest& req, const std::string& when) {
    for (const auto& c : cases) {
      EXPECT_EQ(req.ServerVariable(c.name), c.text) << c.name << " " << when;
      const vb::Variant v = req(c.name);
      if (c.item == nullptr) {
        EXPECT_TRUE(v.is_empty()) << c.name << " " << when;
      } else {
        ExpectText(v, c.item, std::string(c.name) + " " + when);
      }
    }
  };
  MemoryRequest req(parts);
  expect_all(req, "before the collection is read");
  const Collection& all = req.ServerVariables();
  EXPECT_EQ(all.Keys(),
            (Keys{"URL", "HTTP_X_TWICE", "CONTENT_TYPE", "SERVER_PORT", "HTTP_ACCEPT_LANGUAGE", "id"}));
  for (const auto& c : cases) {
    EXPECT_EQ(all.ItemText(c.name), c.text) << c.name;
    EXPECT_EQ(all.Has(c.name), c.item != nullptr) << c.name;
  }
  EXPECT_EQ(&req.ServerVariables(), &all);  // built once
  expect_all(req, "after the collection is read");
}

TEST(DefaultLookup, QueryThenFormThenCookiesThenServerVariables) {
  MemoryRequest req({.query_string = "both=q&Page=2&empty=",
                     .form_body = "both=f&formonly=f&fc=f",
                     .cookie_header = "fc=c; cookieonly=c; sc=c; keyed=k=v",
                     .server_variables = {{"sc", "s"}, {"SERVER_NAME", "example.test"}}});
  struct Case {
    const char* name;
    const char* value;  // nullptr: Empty
    const char* why;
  } cases[] = {
      {"both", "q", "query string before form"},
      {"page", "2", "names match without regard to case"},
      {"empty", "", "an empty query value still wins"},
      {"formonly", "f", "form"},
      {"fc", "f", "form before cookies"},
      {"cookieonly", "c", "cookie"},
      {"sc", "c", "cookies before server variables"},
      {"keyed", "k=v", "a keyed cookie reads whole"},
      {"server_name", "example.test", "server variable"},
      {"nowhere", nullptr, "missing everywhere"},
  };
  for (const auto& c : cases) {
    const vb::Variant v = req(c.name);
    if (c.value == nullptr) {
      EXPECT_TRUE(v.is_empty()) << c.why;
    } else {
      ExpectText(v, c.value, c.why);
    }
  }
}

TEST(Request, SitsInAVariant) {
  auto req = std::make_shared<MemoryRequest>(RequestParts{.query_string = "id=7"});
  const vb::Variant v{vb::ObjectRef(req)};
  EXPECT_EQ(v.As<Request>()->Item("id").as_string(), "7");
  EXPECT_EQ(vb::Variant(vb::ObjectRef(std::make_shared<Collection>(ParseQueryString("a=1")))).Text(), "a=1");
}

}  // namespace
}  // namespace qv::web
