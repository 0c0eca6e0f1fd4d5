// The member-HTML sanitizer on a table of hostile and of ordinary snippets, and the escaping
// helpers for attribute, address, script and messenger-number contexts.
#include "labels/html_sanitizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "labels/escape.h"

namespace qv::labels {
namespace {

// The pointers refer to string literals, so a row owns nothing and tables cost no copies. A text
// with a zero byte inside would end at that byte when it is turned into a string, so such input
// cannot be a row here.
struct Case {
  const char* what;
  const char* in;
  const char* out;
};

// The whole output is compared, so each row fixes both what goes and what stays. Two kinds of
// removal show: script, style, iframe, form, object and svg elements vanish together with their
// content, while unknown elements such as <blink> lose only their tags and keep their text. Moving
// an element from one kind to the other changes the expected text of its row.
TEST(HtmlSanitizerTest, HostileSnippets) {
  // The entity row shows why an address must be judged after decoding: "&#x09;" is a tab and
  // "&colon;" a colon, so the parser hands over " JaVa<tab>Script:alert(1)". With blanks dropped
  // and case folded the scheme is "javascript", and the href goes while the link's tag and text
  // stay.
  const Case cases[] = {
      {"script element with its content", "a<script>alert(1)</script>b", "ab"},
      {"script in upper case, split by the parser", "<SCRIPT SRC=//x.test/a.js></SCRIPT>ok", "ok"},
      {"event handler on an image", "<img src=\"/picture/a.jpg\" onerror=\"alert(1)\">",
       "<img src=\"/picture/a.jpg\">"},
      {"event handler without quotes", "<b onmouseover=alert(1)>x</b>", "<b>x</b>"},
      {"javascript address", "<a href=\"javascript:alert(1)\">x</a>", "<a>x</a>"},
      {"javascript address hidden by case, blanks and entities",
       "<a href=\" JaVa&#x09;Script&colon;alert(1)\">x</a>", "<a>x</a>"},
      {"vbscript address", "<a href='vbscript:msgbox(1)'>x</a>", "<a>x</a>"},
      {"data address on a link", "<a href=\"data:text/html,<script>alert(1)</script>\">x</a>", "<a>x</a>"},
      {"data address on an image", "<img src=\"data:image/svg+xml;base64,PHN2Zz4=\">", "<img>"},
      {"style expression", "<div style=\"width:expression(alert(1))\">x</div>", "<div>x</div>"},
      {"style address", "<p style=\"background:url(javascript:alert(1))\">x</p>", "<p>x</p>"},
      {"style escapes", "<p style=\"xss:\\65xpression(alert(1))\">x</p>", "<p>x</p>"},
      {"style element", "<style>body{behavior:url(x.htc)}</style>t", "t"},
      {"iframe", "<iframe src=\"http://evil.test/\"></iframe>t", "t"},
      {"frameset parts", "<frame src=x><noframes>n</noframes>t", "t"},
      {"object and embed", "<object data=x.swf><param name=a value=b></object><embed src=x.swf>t", "t"},
      {"form with a fake login",
       "<form action=//evil.test><input name=p type=password><button>go</button></form>t", "t"},
      {"svg with a script", "<svg><script>alert(1)</script><a xlink:href=\"javascript:x\">y</a></svg>t", "t"},
      {"meta refresh and base", "<meta http-equiv=refresh content=\"0;url=//evil.test\"><base href=//evil.test>t",
       "t"},
      {"comment hiding markup", "a<!--<script>alert(1)</script>-->b", "ab"},
      {"unclosed tag swallowing the rest", "<img src=\"a.jpg\" alt=\"x", ""},
      {"attribute breaking out of its quotes", "<img alt='\"><script>alert(1)</script>'>",
       "<img alt=\"&quot;&gt;&lt;script&gt;alert(1)&lt;/script&gt;\">"},
      {"text that looks like markup stays text", "1 &lt; 2 &amp;&amp; <3", "1 &lt; 2 &amp;&amp; &lt;3"},
      {"unknown elements lose their tags", "<o:p>x</o:p><blink>y</blink>", "xy"},
      {"link to a new window gets no opener", "<a href=\"http://a.test/\" target=\"_blank\">x</a>",
       "<a href=\"http://a.test/\" target=\"_blank\" rel=\"noopener noreferrer\">x</a>"},
      {"named window target dropped", "<a href=\"/x\" target=\"main\">x</a>", "<a href=\"/x\">x</a>"},
      {"id and name attributes dropped", "<p id=online name=x>t</p>", "<p>t</p>"},
  };
  // EXPECT_EQ lets the loop go on, so one run reports every failing row, each under its own
  // description.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(SanitizeHtml(c.in), c.out);
  }
}

// Surviving means the same content, not the same bytes. The output is written from the parsed
// tree: attribute values gain quotes, a table gains its <tbody>, open <li> elements are closed,
// and a bare "&" in an address becomes "&amp;". The html, head and body tags of a pasted document
// go, and its title goes with its text.
TEST(HtmlSanitizerTest, OrdinaryProductDescriptionsSurvive) {
  const Case cases[] = {
      {"empty", "", ""},
      {"plain text", "优质产品，欢迎订购", "优质产品，欢迎订购"},
      {"formatting", "<p align=center><b>粗</b><i>斜</i><u>线</u><font color=#ff0000 size=3>红</font><br></p>",
       "<p align=\"center\"><b>粗</b><i>斜</i><u>线</u><font color=\"#ff0000\" size=\"3\">红</font><br></p>"},
      {"table", "<table border=1 cellpadding=2><tr><td colspan=2 bgcolor=#eee>规格</td></tr></table>",
       "<table border=\"1\" cellpadding=\"2\"><tbody><tr><td colspan=\"2\" bgcolor=\"#eee\">规格</td></tr></tbody></table>"},
      {"lists", "<ul><li>一<li>二</ul><ol start=3><li>三</ol>",
       "<ul><li>一</li><li>二</li></ul><ol start=\"3\"><li>三</li></ol>"},
      {"links and pictures",
       "<a href=\"http://www.demo.test/a.asp?x=1&y=2\"><img src=\"../../picture/p.jpg\" width=64 border=0></a>",
       "<a href=\"http://www.demo.test/a.asp?x=1&amp;y=2\"><img src=\"../../picture/p.jpg\" width=\"64\" border=\"0\"></a>"},
      {"mail link", "<a href=\"mailto:sales@demo.test\">邮件</a>", "<a href=\"mailto:sales@demo.test\">邮件</a>"},
      {"harmless style", "<span style=\"color: red; font-size: 12px\">x</span>",
       "<span style=\"color: red; font-size: 12px\">x</span>"},
      {"document wrapper pasted from an editor", "<html><head><title>t</title></head><body><p>x</p></body></html>",
       "<p>x</p>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(SanitizeHtml(c.in), c.out);
  }
}

// Member HTML may colour, size and frame its text and boxes, but not take a box out of the flow
// or over the page.
TEST(HtmlSanitizerTest, StyleKeepsTextAndBoxPropertiesOnly) {
  // A style whose declarations are all accepted comes back exactly as written, blanks and doubled
  // semicolons included. Once one is refused, the rest are joined anew with "; ":
  // "position:fixed;width:100%;height:100%" gives "width:100%; height:100%". When none is left the
  // attribute itself goes, as in the row with position, top and left.
  const Case cases[] = {
      {"colours and fonts stay as written",
       "<p style=\"color:#f00;background-color: yellow;font: bold 12px Arial\">x</p>",
       "<p style=\"color:#f00;background-color: yellow;font: bold 12px Arial\">x</p>"},
      {"alignment, spacing and borders",
       "<div style=\"text-align:center; margin:4px 0; padding: 2px; border: 1px solid #ccc\">x</div>",
       "<div style=\"text-align:center; margin:4px 0; padding: 2px; border: 1px solid #ccc\">x</div>"},
      {"width and height in the flow", "<table><td style=\"width:120px;height:30px;line-height:1.5\">x</td>",
       "<table><tbody><tr><td style=\"width:120px;height:30px;line-height:1.5\">x</td></tr></tbody></table>"},
      {"a quoted font name", "<span style=\"font-family: 'Microsoft YaHei', sans-serif\">x</span>",
       "<span style=\"font-family: &#39;Microsoft YaHei&#39;, sans-serif\">x</span>"},
      {"the page cover: position and size", "<div style=\"position:fixed;width:100%;height:100%\">x</div>",
       "<div style=\"width:100%; height:100%\">x</div>"},
      {"position in capitals", "<div style=\"POSITION: absolute; top: 0; left: 0\">x</div>", "<div>x</div>"},
      {"stacking order", "<div style=\"z-index: 9999; color: red\">x</div>", "<div style=\"color: red\">x</div>"},
      {"an address in a background",
       "<div style=\"background-color:red; background-image:url(http://x.test/a.png)\">x</div>",
       "<div style=\"background-color:red\">x</div>"},
      {"an allowed property with an address", "<div style=\"border: url(a.png); color: red\">x</div>",
       "<div style=\"color: red\">x</div>"},
      {"an expression", "<div style=\"color: red; width: expression(alert(1))\">x</div>",
       "<div style=\"color: red\">x</div>"},
      {"float, display, transform and opacity",
       "<div style=\"float:left;display:none;transform:scale(9);opacity:0\">x</div>", "<div>x</div>"},
      {"a negative margin pulling the box up", "<div style=\"margin-top:-500px;padding:1px\">x</div>",
       "<div style=\"padding:1px\">x</div>"},
      {"a property name hidden by a vendor prefix", "<div style=\"-webkit-transform: none; color: red\">x</div>",
       "<div style=\"color: red\">x</div>"},
      {"a string left open over the rest", "<div style=\"font-family: &quot;a; position: fixed\">x</div>",
       "<div>x</div>"},
      {"a string broken by a line", "<div style=\"font-family: &quot;a&#10;; position: fixed; &quot;\">x</div>",
       "<div>x</div>"},
      {"empty declarations are no loss", "<span style=\"color: red;;\">x</span>",
       "<span style=\"color: red;;\">x</span>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The second run checks that a rebuilt style is accepted unchanged, and that references are
    // not encoded twice: the "&#39;" written around a font name is decoded by the parser and must
    // be written as "&#39;" again, not as "&amp;#39;".
    const std::string once = SanitizeHtml(c.in);
    EXPECT_EQ(once, c.out);
    EXPECT_EQ(SanitizeHtml(once), once);
  }
}

// No expected text is given here, only that the output is a fixed point. If the output parsed into
// another tree than the one it was written from, a browser would build elements in places the
// sanitizer had not looked at.
TEST(HtmlSanitizerTest, OutputIsStable) {
  // What comes out parses back to itself: a second run changes nothing.
  for (const char* in : {"<table><td>a<td>b</table>", "<p>a<p>b", "<b><i>x</b></i>", "<a href=x>1<a href=y>2",
                         "<img src=a.jpg alt=\"<b>\">", "x</p>y"}) {
    std::string once = SanitizeHtml(in);
    EXPECT_EQ(SanitizeHtml(once), once) << in;
  }
}

// The HTML parser drops one line feed directly after <pre>, so "<pre>\n\nx" holds the text "\nx",
// and the writer has to put a line feed back or each run would lose one. A carriage return is
// similar: a raw one is read as a line feed, so one that came from "&#13;" cannot simply be
// written as the raw byte.
TEST(HtmlSanitizerTest, OutputIsStableOnMisnestingAndCharacterReferences) {
  // Trees the parser rebuilds differently, the line feed the parser drops after <pre>, and
  // references to control characters.
  for (const char* in : {"<a><table><a>", "<h2><h><h2>", "<dd><listing><dd>", "<pre>\n\nx</pre>", "<pre>\n\n",
                         "&#1", "&#x90", "&#13;x", "a\r\nb", "<a>x<table><a>y<td>z</table>"}) {
    std::string once = SanitizeHtml(in);
    std::string twice = SanitizeHtml(once);
    EXPECT_EQ(twice, once) << in;
    // The third run separates two failures: output that settles one run late passes here and fails
    // only the check before, while output that keeps changing fails both.
    EXPECT_EQ(SanitizeHtml(twice), twice) << in;
  }
  // The text of a <pre> keeps its own leading line feed.
  EXPECT_EQ(SanitizeHtml("<pre>\n\nx</pre>"), "<pre>\n\nx</pre>");
}

// The label engine looks for a literal "{Qv_", so member text with its braces written as
// references is never taken for a label when it is placed in a template, yet a browser still shows
// the braces. Attribute values need this as much as text does.
TEST(HtmlSanitizerTest, BracesBecomeCharacterReferences) {
  EXPECT_EQ(SanitizeHtml("<b>{Qv_TR_COUNTINFO}</b>"), "<b>&#123;Qv_TR_COUNTINFO&#125;</b>");
  EXPECT_EQ(SanitizeHtml("<img src=\"a{Qv_x}.jpg\" alt=\"{Qv_x}\">"),
            "<img src=\"a&#123;Qv_x&#125;.jpg\" alt=\"&#123;Qv_x&#125;\">");
}

TEST(HtmlSanitizerTest, DeeplyNestedAndTagHeavyFragments) {
  auto repeat = [](std::string_view piece, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += piece;
    return out;
  };
  std::string attributes;
  // The names are all different because an HTML parser keeps only the first of several attributes
  // with one name; repeats would never reach the limit. With title written last it stands at place
  // 10,001, past the 64 that are kept, and is lost. Written first it is kept, and the a0, a1 and
  // so on are dropped as not allowed.
  for (int i = 0; i < 10000; ++i) attributes += " a" + std::to_string(i) + "=\"v\"";
  // Elements nest at most 80 deep in the output; deeper ones lose their tags and their text
  // stays. A tag keeps its first 64 attributes.
  struct Limited {
    const char* what;
    // Owned strings, unlike the pointers of Case: these texts are built at run time from
    // temporaries, and pointers into them would dangle once the table is initialized.
    std::string in;
    std::string out;
  };
  // Depth is counted in elements that really nest, not in tags. With 81 <i> the innermost loses
  // its tags and "x" moves up into the 80th. In the script row the dropped <b> leaves "<" next to
  // "script>", which is harmless only because the "<" was text and is written as "&lt;". The <img>
  // in that row still comes out inside the 80 blocks, without its onerror.
  const Limited cases[] = {
      // Once a stack overflow in the writer and minutes of parsing.
      {"a hundred thousand nested blocks", repeat("<div>", 100000) + "x",
       repeat("<div>", 80) + "x" + repeat("</div>", 80)},
      {"closed as well", repeat("<div>", 20000) + "x" + repeat("</div>", 20000) + "<p>after</p>",
       repeat("<div>", 80) + "x" + repeat("</div>", 80) + "<p>after</p>"},
      // Once seconds of parsing: every character searched the stack.
      {"a long text under ten thousand open formatting elements", repeat("<b>", 10000) + std::string(1000000, 'y'),
       repeat("<b>", 80) + std::string(1000000, 'y') + repeat("</b>", 80)},
      {"at the depth nothing is dropped", repeat("<i>", 80) + "x", repeat("<i>", 80) + "x" + repeat("</i>", 80)},
      {"one deeper", repeat("<i>", 81) + "x", repeat("<i>", 80) + "x" + repeat("</i>", 80)},
      // Dropping a tag cannot join the text around it into a new tag.
      {"tags dropped between the halves of a script tag",
       repeat("<div>", 200) + "<<b>script>alert(1)<</b>/script><img src=x onerror=alert(2)>z",
       repeat("<div>", 80) + "&lt;script&gt;alert(1)&lt;/script&gt;<img src=\"x\">z" + repeat("</div>", 80)},
      {"ten thousand attributes, the allowed one last", "<div" + attributes + " title=\"t\">x</div>",
       "<div>x</div>"},
      {"ten thousand attributes, the allowed one first", "<div title=\"t\"" + attributes + ">x</div>",
       "<div title=\"t\">x</div>"},
      // Sloppy markup that the parser closes itself is not deep: nothing is dropped.
      {"three hundred links left open", repeat("<a href=\"/x\">x", 300), repeat("<a href=\"/x\">x</a>", 300)},
      {"three hundred paragraphs and list items left open", repeat("<p>t<ul><li>a<li>b</ul>", 300),
       repeat("<p>t</p><ul><li>a</li><li>b</li></ul>", 300)},
      {"three hundred table cells and rows left open", "<table>" + repeat("<tr><td>a<td>b", 300) + "</table>",
       "<table><tbody>" + repeat("<tr><td>a</td><td>b</td></tr>", 300) + "</tbody></table>"},
  };
  for (const Limited& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string once = SanitizeHtml(c.in);
    // A plain comparison instead of EXPECT_EQ, because some of these texts are a megabyte long and
    // a failure would print both. Only the last 300 bytes are shown. The size test is needed: for
    // an output of 120 bytes the unsigned subtraction would wrap round and substr would throw.
    EXPECT_TRUE(once == c.out) << once.substr(once.size() > 300 ? once.size() - 300 : 0);
    EXPECT_TRUE(SanitizeHtml(once) == once);
  }
  // Formatting left open in each paragraph is reopened by the parser in the next: its text all
  // stays, and the output is stable.
  const std::string fonts = SanitizeHtml(repeat("<p><font color=red>z", 300));
  // The letter z occurs in none of the tags or attributes written here, so each one counted is
  // text, one for each of the 300 paragraphs.
  EXPECT_EQ(std::count(fonts.begin(), fonts.end(), 'z'), 300);
  EXPECT_EQ(SanitizeHtml(fonts), fonts);
}

// The kept results are the sanitizer's own, on every thread, and the store stays within its
// bound however many texts pass.
TEST(HtmlSanitizerTest, KeptResultsAreTheSanitizersAndBounded) {
  // Short texts, the empty one, and a long one ending in an unclosed tag, so that the store is
  // asked for keys of very different sizes.
  const std::vector<std::string> texts = {"<p onclick=x>a</p>", "<b>粗</b><script>x</script>", "",
                                          "<div style=\"position:fixed\">c</div>",
                                          std::string(50000, 'q') + "<i>end"};
  std::vector<std::thread> threads;
  // Raised from all four threads, so it must be atomic. A disagreement is only counted there and
  // is judged once, after the threads have ended.
  std::atomic<int> wrong{0};
  // All threads take the same texts in the same order, so they compete to store the same results
  // in the first round and can meet kept ones in the later rounds: 4 x 3 x 5 = 60 comparisons.
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int round = 0; round < 3; ++round)
        for (const std::string& text : texts)
          if (SanitizeHtmlKept(text) != SanitizeHtml(text)) ++wrong;
    });
  }
  // The threads hold references to texts and wrong, so they must end before the count is read and
  // before this scope is left.
  for (auto& t : threads) t.join();
  EXPECT_EQ(wrong.load(), 0);
  // Texts of 1 MB each, more than the store holds together.
  const std::string filler(1u << 20, 'x');
  // The number in front makes each text a different one; without it every turn after the first
  // would ask for the same result and the store would not fill.
  for (int i = 0; i < 80; ++i) {
    const std::string text = "<b>" + std::to_string(i) + "</b>" + filler;
    // ASSERT stops at the first failure, which keeps a fault from printing up to 80 texts of a
    // megabyte each. The markup is already in its final form, so the expected output equals the
    // input.
    ASSERT_EQ(SanitizeHtmlKept(text), "<b>" + std::to_string(i) + "</b>" + filler);
    // Checked after each text and not only at the end, so that passing the bound for a while in
    // between is noticed too.
    ASSERT_LE(KeptSanitizedBytes(), kKeptSanitizedBytes);
  }
  EXPECT_EQ(SanitizeHtmlKept("<b>0</b>" + filler), "<b>0</b>" + filler) << "a text that went is sanitized again";
}

// Stored text shown as typed: what Replace_Text encoded stays one reference, what it did not
// encode is encoded once, and markup never survives.
TEST(EscapeTest, DisplayKeepsCharacterReferences) {
  // Unlike HtmlEscape, DisplayEscape leaves the apostrophe as it is, so its result does not fit
  // inside a single-quoted attribute. An "&" is kept only when a whole reference follows: in "&amp
  // x" a blank stands where the semicolon should be, so the "&" is encoded and the result is
  // "&amp;amp x".
  const Case cases[] = {
      {"markup is text", "<b>x</b>", "&lt;b&gt;x&lt;/b&gt;"},
      {"a double quote", "say \"hi\"", "say &quot;hi&quot;"},
      {"the apostrophe stays", "it's", "it's"},
      {"a bare ampersand", "A & B", "A &amp; B"},
      {"text stored HTML-encoded shows once", "&lt;b&gt; &amp; &quot;", "&lt;b&gt; &amp; &quot;"},
      {"a numeric reference", "&#39;x&#12354;", "&#39;x&#12354;"},
      {"a name with digits", "&sup2;", "&sup2;"},
      {"no semicolon", "&amp x", "&amp;amp x"},
      {"no name", "&;", "&amp;;"},
      {"a number sign without digits", "&#;", "&amp;#;"},
      {"hexadecimal is no reference here", "&#x27;", "&amp;#x27;"},
      {"a name broken by a blank", "&am p;", "&amp;am p;"},
      {"ampersand at the end", "x&", "x&amp;"},
      {"non-ASCII text", "中文&展会", "中文&amp;展会"},
  };
  for (const Case& c : cases) EXPECT_EQ(DisplayEscape(c.in), c.out) << c.what;
}

TEST(EscapeTest, Contexts) {
  EXPECT_EQ(HtmlEscape("<a href=\"x\">'&'</a>"), "&lt;a href=&quot;x&quot;&gt;&#39;&amp;&#39;&lt;/a&gt;");
  EXPECT_EQ(HtmlEscape("中文"), "中文");
  EXPECT_EQ(HtmlEscape("{Qv_Title}"), "&#123;Qv_Title&#125;");
  // LabelSafe changes the braces and nothing else. Markup passes through as markup, so it is for
  // text that is HTML already and does not replace HtmlEscape.
  EXPECT_EQ(LabelSafe("<b>{Qv_DFT_x}</b>"), "<b>&#123;Qv_DFT_x&#125;</b>");
  // Script code does not decode character references, so here the braces become string escapes
  // with their character codes, 7B and 7D.
  EXPECT_EQ(ScriptString("{Qv_a}"), "\\x7BQv_a\\x7D");

  // A colon ends a scheme only if no "/", "?" or "#" comes before it: "/a/b:c" is a relative
  // address and stays, while ":x" has an empty scheme and is refused. A refused address gives the
  // empty string. An accepted one is still HTML-escaped, so the quote in the break-out row becomes
  // "&quot;" and cannot end the attribute.
  const Case urls[] = {
      {"web address", "http://www.demo.test/a?b=1&c=2", "http://www.demo.test/a?b=1&amp;c=2"},
      {"relative address", "member/abc/", "member/abc/"},
      {"address with a colon after the path", "/a/b:c", "/a/b:c"},
      {"javascript", "javascript:alert(1)", ""},
      {"javascript with blanks and controls", " java\tscript:alert(1)", ""},
      {"vbscript", "VBScript:x", ""},
      {"data", "data:text/html,x", ""},
      {"attribute break-out", "http://a.test/\" onmouseover=\"x", "http://a.test/&quot; onmouseover=&quot;x"},
      {"blank", "   ", ""},
      {"a scheme in capitals", "HTTPS://a.test/", "HTTPS://a.test/"},
      {"the messenger scheme", "Tencent://Message/?Uin=1", "Tencent://Message/?Uin=1"},
      {"an empty scheme", ":x", ""},
      {"a scheme longer than any allowed", "tencents:x", ""},
      {"a colon after the query mark", "?q=a:b&c", "?q=a:b&amp;c"},
  };
  for (const Case& c : urls) {
    EXPECT_EQ(UrlAttribute(c.in), c.out) << c.what;
    // Appended after what the buffer holds, the same text (nothing for a refused address).
    std::string buffer = "<a href=\"";
    AppendUrlAttribute(buffer, c.in);
    EXPECT_EQ(buffer, std::string("<a href=\"") + c.out) << c.what;
  }

  // The "<" is escaped as well as the quotes, because an HTML parser ends a script element at
  // "</script>" even in the middle of a string.
  EXPECT_EQ(ScriptString("a'b\"c\\d</script>\r\n"), "a\\x27b\\x22c\\x5Cd\\x3C/script\\x3E\\x0D\\x0A");
  // The three bytes are the UTF-8 form of U+2028, a line separator that older script engines take
  // as a line end inside a string. The Chinese characters around it stay as they are.
  EXPECT_EQ(ScriptString("中\xE2\x80\xA8文"), "中\\u2028文");
  // Digits are gathered from the whole text, not just up to the first other character: "12345" and
  // the 1 inside "alert(1)" together give "123451".
  EXPECT_EQ(DigitsOnly("12345');alert(1);//"), "123451");
  EXPECT_EQ(DigitsOnly(""), "");
}

// The escaping functions on generated texts against their rules stated byte by byte: a slip in
// a run of kept bytes (a byte dropped, doubled or left unescaped at a run's edge) or in the
// scheme test of an address shows on some text.
TEST(EscapeTest, GeneratedTextsFollowTheRules) {
  // The order matters: the six schemes must stay last, at places 24 to 29, because the loop below
  // draws from there to build an address. A new part put before them means raising the 24 there.
  // Four of the six are allowed schemes in either case; "JavaScript" and "data" are refused ones.
  const std::vector<std::string> parts = {"a",    "Z",    "9",          " ",      "\t",      "\x01", "\x7F", "&",
                                          "<",    ">",    "\"",         "'",      "{",       "}",    ";",    "#",
                                          ":",    "/",    "?",          "&amp;",  "&#39;",   "&#;",  "&x1;", "中",
                                          "http", "HTTP", "JavaScript", "mailto", "Tencent", "data"};
  auto html = [](std::string_view text) {
    std::string out;
    for (char c : text) {
      switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        case '{': out += "&#123;"; break;
        case '}': out += "&#125;"; break;
        default: out += c;
      }
    }
    return out;
  };
  auto label_safe = [](std::string_view text) {
    std::string out;
    for (char c : text)
      out += c == '{' ? std::string("&#123;") : c == '}' ? std::string("&#125;") : std::string(1, c);
    return out;
  };
  // Plain ASCII ranges, since std::isalpha depends on the locale and is undefined for negative
  // values, which the bytes of "中" are where char is signed.
  auto is_alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
  // "&name;" (a letter, then letters and digits) or "&#digits;" at `at`: its length, else 0.
  auto reference = [&](std::string_view t, size_t at) -> size_t {
    // For "&#39;" the digits start at 2 and end at 4, where the semicolon stands, so the length is
    // 5. "&#;" has no digits and gives 0, and "&x1;" is a name of a letter and a digit and gives
    // 4.
    size_t i = at + 1;
    if (i < t.size() && t[i] == '#') {
      size_t d = ++i;
      while (i < t.size() && is_digit(t[i])) ++i;
      if (i == d) return 0;
    } else {
      if (i >= t.size() || !is_alpha(t[i])) return 0;
      while (i < t.size() && (is_alpha(t[i]) || is_digit(t[i]))) ++i;
    }
    return i < t.size() && t[i] == ';' ? i + 1 - at : 0;
  };
  auto display = [&](std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
      const char c = text[i];
      if (c == '&' && reference(text, i) > 0) {
        out += text.substr(i, reference(text, i));
        // The loop's own ++i takes the last step: for "&amp;" at 0 the length is 5, i becomes 4
        // here and then 5, the first byte after the reference.
        i += reference(text, i) - 1;
      } else if (c == '&') {
        out += "&amp;";
      } else if (c == '<') {
        out += "&lt;";
      } else if (c == '>') {
        out += "&gt;";
      } else if (c == '"') {
        out += "&quot;";
      } else {
        out += c;
      }
    }
    return out;
  };
  auto url = [&](std::string_view text) -> std::string {
    // The cast matters: with a signed char the bytes of non-ASCII text are negative, would compare
    // below 0x20 and would be dropped as blanks.
    auto blank = [](char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7F; };
    // The address is judged on one text and written from the other. " java<tab>script:alert(1)" is
    // seen as "javascript:alert(1)" and refused, though its kept form still has the leading space.
    // Inner spaces of an accepted address stay.
    std::string seen, kept;  // without blanks and controls, lower case; without controls
    for (char c : text) {
      if (!blank(c)) seen += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
      if (!blank(c) || c == ' ') kept += c;
    }
    // For "?q=a:b&c" the colon is at 4 and the "?" at 0, so there is no scheme to test.
    const size_t colon = seen.find(':'), end = seen.find_first_of("/?#");
    if (colon != std::string::npos && (end == std::string::npos || colon < end)) {
      const std::string scheme = seen.substr(0, colon);
      if (scheme != "http" && scheme != "https" && scheme != "ftp" && scheme != "mailto" && scheme != "tencent")
        return "";
    }
    // Only spaces can be left to trim, since the controls are gone already. For " a b " b is 1,
    // the last other character is at 3, and the 3 bytes "a b" are escaped.
    const size_t b = kept.find_first_not_of(' ');
    if (b == std::string::npos) return "";
    return html(kept.substr(b, kept.find_last_not_of(' ') - b + 1));
  };
  // The seed is fixed, and the generator's sequence is set by the C++ standard. Taking remainders
  // instead of using a library distribution, whose results may differ between libraries, gives the
  // same texts on every platform, so a failure can be repeated.
  std::mt19937 rng(40);
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    // From 0 to 11 parts, so the empty text comes up as well.
    const int n = static_cast<int>(rng() % 12);
    for (int k = 0; k < n; ++k) text += parts[rng() % parts.size()];
    // A scheme directly followed by a colon would rarely arise by chance, so every third round,
    // 1,000 of the 3,000, begins with one.
    if (round % 3 == 0) text = parts[24 + rng() % 6] + ":" + text;  // an address with a scheme
    SCOPED_TRACE(text);
    ASSERT_EQ(HtmlEscape(text), html(text));
    ASSERT_EQ(LabelSafe(text), label_safe(text));
    ASSERT_EQ(DisplayEscape(text), display(text));
    ASSERT_EQ(UrlAttribute(text), url(text));
  }
}

}  // namespace
}  // namespace qv::labels
