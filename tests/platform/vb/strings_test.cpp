// String functions count code points of UTF-8 text; Trim removes U+0020 only and the case
// functions touch ASCII letters only, as the pages compare request values against ASCII words.
#include <gtest/gtest.h>

#include <optional>

#include "platform/vb/functions.h"
#include "tests/support/script_error.h"

namespace qv::vb {
namespace {

using testing::ErrorOf;

TEST(Trim, RemovesSpacesOnly) {
  EXPECT_EQ(Trim("  a b  "), "a b");
  EXPECT_EQ(LTrim("  a "), "a ");
  EXPECT_EQ(RTrim("  a "), "  a");
  EXPECT_EQ(Trim("\ta\t"), "\ta\t");  // tabs stay
  EXPECT_EQ(Trim("\xE3\x80\x80"
                 "a"),
            "\xE3\x80\x80"
            "a");  // the ideographic space stays
  EXPECT_EQ(Trim("\xC2\xA0"
                 "a "),
            "\xC2\xA0"
            "a");  // so does a no-break space
  EXPECT_EQ(Trim("    "), "");
}

TEST(Case, ChangesAsciiLettersOnly) {
  EXPECT_EQ(LCase("SeLeCt"), "select");
  EXPECT_EQ(UCase("abc-xyz"), "ABC-XYZ");
  EXPECT_EQ(LCase("ÄÖ İ"), "ÄÖ İ");  // no Unicode case mapping: "İ" must not become "i̇"
  EXPECT_TRUE(EqualsIgnoreCase("Quelvarin.CLASS10", "quelvarin.class10"));
  EXPECT_FALSE(EqualsIgnoreCase("Ä", "ä"));  // the same ASCII-only folding as LCase
  EXPECT_FALSE(EqualsIgnoreCase("class1", "class10"));
  EXPECT_EQ(UCase("straße"), "STRAßE");
}

// Every pair of bytes: names compare (and hash) equal exactly when their LCase copies are equal,
// so a map keyed by NoCaseHash/NoCaseEqual finds what a map of lower-cased names found.
TEST(Case, CompareAndHashAgreeWithLCaseOnEveryByte) {
  const NoCaseHash hash;
  for (int x = 0; x < 256; ++x) {
    for (int y = 0; y < 256; ++y) {
      const std::string a = "id" + std::string(1, static_cast<char>(x));
      const std::string b = "ID" + std::string(1, static_cast<char>(y));
      const bool same = LCase(a) == LCase(b);
      ASSERT_EQ(EqualsIgnoreCase(a, b), same) << x << " " << y;
      if (same) {
        ASSERT_EQ(hash(a), hash(b)) << x << " " << y;
      }
    }
  }
  EXPECT_TRUE(NoCaseEqual{}("Qv_WebUrl", "QV_WEBURL"));
  EXPECT_NE(hash("webname"), hash("webname1"));
}

// Names of every length around the eight-byte steps of the hash: a letter in either case at
// any place hashes alike, and any other byte there makes another hash (the words are read
// whole, at the start, the end and in between, so a place left out would hash alike).
TEST(Case, HashReadsEveryPlaceOfNamesOfEveryLength) {
  const NoCaseHash hash;
  for (size_t n = 1; n <= 26; ++n) {
    const std::string name = std::string("abcdefghijklmnopqrstuvwxyz").substr(0, n);
    for (size_t at = 0; at < n; ++at) {
      SCOPED_TRACE(std::to_string(n) + " " + std::to_string(at));
      std::string upper = name;
      upper[at] = static_cast<char>(upper[at] - 'a' + 'A');
      EXPECT_EQ(hash(upper), hash(name));
      EXPECT_TRUE(NoCaseEqual{}(upper, name));
      for (char other : {'_', '0', '[', '{', '\xc3'}) {
        std::string changed = name;
        changed[at] = other;
        EXPECT_NE(hash(changed), hash(name));
        EXPECT_FALSE(NoCaseEqual{}(changed, name));
      }
    }
    EXPECT_NE(hash(name), hash(name + "a"));
  }
  EXPECT_EQ(hash(""), hash(std::string()));
}

TEST(Len, CountsCodePoints) {
  EXPECT_EQ(Len(""), 0);
  EXPECT_EQ(Len("abc"), 3);
  EXPECT_EQ(Len("中国"), 2);
  EXPECT_EQ(Len("a€𝄞"), 3);  // 1, 3 and 4 bytes
  EXPECT_EQ(Len("a\xFF"
                "b"),
            3);                   // a stray byte counts as one character
  EXPECT_EQ(Len("\xE4\xB8"), 2);  // a cut-off sequence counts byte by byte
}

TEST(LeftRightMid, CutAtCharacters) {
  const std::string s = "中国abc";
  EXPECT_EQ(Left(s, 1), "中");
  EXPECT_EQ(Left(s, 0), "");
  EXPECT_EQ(Left(s, 99), s);
  EXPECT_EQ(Right(s, 4), "国abc");
  EXPECT_EQ(Right(s, 99), s);
  EXPECT_EQ(Mid(s, 2), "国abc");
  EXPECT_EQ(Mid(s, 2, 2), "国a");
  EXPECT_EQ(Mid(s, 6), "");
  EXPECT_EQ(Mid(s, 5, 10), "c");
  EXPECT_EQ(Mid(s, 1, 0), "");
  EXPECT_EQ(ErrorOf([&] { Left(s, -1); }), err::kInvalidProcedureCall);
  EXPECT_EQ(ErrorOf([&] { Right(s, -1); }), err::kInvalidProcedureCall);
  EXPECT_EQ(ErrorOf([&] { Mid(s, 0); }), err::kInvalidProcedureCall);
  EXPECT_EQ(ErrorOf([&] { Mid(s, 1, -1); }), err::kInvalidProcedureCall);
}

TEST(InStr, ReturnsCharacterPositions) {
  struct Case {
    int32_t start;
    const char* s;
    const char* find;
    int32_t pos;
  } cases[] = {
      {1, "abcabc", "c", 3},    {4, "abcabc", "c", 6}, {7, "abcabc", "c", 0},
      {1, "中国人民", "人", 3},  // characters, not bytes (bytes would give 7)
      {3, "中国人民", "国", 0}, {1, "abc", "", 1},     {3, "abc", "", 3},
      {1, "", "a", 0},          {1, "", "", 0},        {1, "abc", "abcd", 0},
      {1, "ABC", "b", 0},       // binary comparison: case matters
      {1, "中", "\xB8", 0},     // a stray byte never matches inside a character
      {1, "a\xB8", "\xB8", 2},  // but matches where it stands alone
  };
  for (const auto& c : cases)
    EXPECT_EQ(InStr(c.start, c.s, c.find), c.pos) << c.start << " " << c.s << " " << c.find;
  EXPECT_EQ(InStr("a,b", ","), 2);
  EXPECT_EQ(ErrorOf([] { InStr(0, "abc", "a"); }), err::kInvalidProcedureCall);
}

TEST(LenLeftInStr, CountAsciiRunsAndWhatFollowsThem) {
  // ASCII runs of every length around a multiple of eight, then characters of several bytes
  // and a stray one: the run is counted a byte a character, the rest a character at a time.
  for (size_t run = 0; run <= 17; ++run) {
    const std::string ascii(run, 'q');
    const auto n = static_cast<int32_t>(run);
    const std::string s = ascii + "中" + "\xFF" + "b国";
    EXPECT_EQ(Len(s), n + 4) << run;
    EXPECT_EQ(Len(ascii), n) << run;
    EXPECT_EQ(Left(s, n), ascii) << run;
    EXPECT_EQ(Left(s, n + 1), ascii + "中") << run;
    EXPECT_EQ(Left(s, n + 3), ascii + "中\xFF" + "b") << run;
    EXPECT_EQ(Mid(s, n + 1, 2), "中\xFF") << run;
    EXPECT_EQ(InStr(s, "中"), n + 1) << run;
    EXPECT_EQ(InStr(s, "b"), n + 3) << run;
    EXPECT_EQ(InStr(s, "国"), n + 4) << run;
    EXPECT_EQ(InStr(s, "\xB8"), 0) << run;  // inside 中
    if (run > 0) {
      EXPECT_EQ(InStr(s, "q"), 1) << run;
    }
  }
}

TEST(InStrRev, FindsTheLastOccurrence) {
  EXPECT_EQ(InStrRev("a.b.c", "."), 4);
  EXPECT_EQ(InStrRev("图片.大.jpg", "."), 5);
  EXPECT_EQ(InStrRev("abc", "x"), 0);
  EXPECT_EQ(InStrRev("aaa", "aa"), 2);
  EXPECT_EQ(InStrRev("", "a"), 0);
}

TEST(InStr, MatchesWholeCharactersOnlyInMalformedText) {
  // A lone lead byte matches no part of a whole character; as a character of its own it does.
  EXPECT_EQ(InStr("中", "\xe4"), 0);
  EXPECT_EQ(InStrRev("中", "\xe4"), 0);
  EXPECT_EQ(InStr("中\xe4", "\xe4"), 2);
  EXPECT_EQ(InStrRev("\xe4中", "\xe4"), 1);
  EXPECT_EQ(InStr("a中b", "a\xe4"), 0);
  EXPECT_EQ(InStr("中中", "中"), 1);
  EXPECT_EQ(Replace("中\xe4", "\xe4", "x"), "中x");
}

TEST(Replace, GoesLeftToRightWithoutOverlap) {
  struct Case {
    const char* s;
    const char* find;
    const char* with;
    const char* out;
  } cases[] = {
      {"x---y", "--", "—", "x—-y"},   // three dashes: one dash left over
      {"a''b", "'", "''", "a''''b"},  // replacement text is not scanned again
      {"aaaa", "aa", "a", "aa"},
      {"abc", "", "x", "abc"},  // nothing to find: text unchanged
      {"", "a", "b", ""},
      {"x;y;", ";", "；", "x；y；"},
      {"中中中", "中", "", ""},
      {"Aa", "a", "b", "Ab"},  // binary comparison
  };
  for (const auto& c : cases) EXPECT_EQ(Replace(c.s, c.find, c.with), c.out) << c.s;
}

TEST(Split, FollowsTheScriptRules) {
  using V = std::vector<std::string>;
  EXPECT_EQ(Split("3, 5, 8", " "), (V{"3,", "5,", "8"}));
  EXPECT_EQ(Split("a|b|", "|"), (V{"a", "b", ""}));
  EXPECT_EQ(Split("", ","), V{});         // empty text: no items at all
  EXPECT_EQ(Split("abc", ""), V{"abc"});  // empty delimiter: the whole text
  EXPECT_EQ(Split(",", ","), (V{"", ""}));
  EXPECT_EQ(Split("a b"), (V{"a", "b"}));  // the default delimiter is a blank
  EXPECT_EQ(Split("中,国", ","), (V{"中", "国"}));
  EXPECT_EQ(Join(V{"a", "b", ""}, "|"), "a|b|");
  EXPECT_EQ(Join(V{}, "|"), "");
}

TEST(CharacterCodes, AreCodePoints) {
  EXPECT_EQ(Chr(65), "A");
  EXPECT_EQ(Chr(0x4E2D), "中");
  EXPECT_EQ(Chr(0x1D11E), "𝄞");
  EXPECT_EQ(Asc("中国"), 0x4E2D);
  EXPECT_EQ(Asc("A"), 65);
  EXPECT_EQ(Chr(13) + Chr(10), "\r\n");
  EXPECT_EQ(ErrorOf([] { Asc(""); }), err::kInvalidProcedureCall);
  EXPECT_EQ(ErrorOf([] { Chr(-1); }), err::kInvalidProcedureCall);
  EXPECT_EQ(ErrorOf([] { Chr(0xD800); }), err::kInvalidProcedureCall);
  EXPECT_EQ(Space(3), "   ");
  EXPECT_EQ(ErrorOf([] { Space(-1); }), err::kInvalidProcedureCall);
}

}  // namespace
}  // namespace qv::vb
