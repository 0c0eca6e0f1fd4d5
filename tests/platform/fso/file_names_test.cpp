// Tests of the file-name rules: each name against each rule, with the fault a wrong answer
// would let through.
#include "platform/fso/file_names.h"

#include <gtest/gtest.h>

#include <string>

namespace qv::fso {
namespace {

TEST(FileNames, EachRuleAcceptsAndRefuses) {
  struct Case {
    std::string name;
    bool plain, single, no_folder;
  } cases[] = {
      {"a.jpg", true, true, true},
      {"p_01-a.JPG", true, true, true},
      {"nopicture.gif", true, true, true},
      {"图片_1.gif", false, true, true},            // any script names one file; markup wants ASCII
      {"a b.jpg", false, true, true},               // a blank would end an unquoted attribute
      {"a.jpg\" onerror=\"x", false, false, true},  // a quote breaks out of markup
      {"a'b.jpg", false, true, true},
      {"a<b>.jpg", false, false, true},
      {"", false, false, true},     // nothing named: the file manager lists
      {".", true, false, true},     // the folder itself
      {"..", false, false, false},  // the parent folder
      {"a..jpg", false, false, true},
      {"...", false, false, true},
      {"x/a.jpg", false, false, false},  // a folder part
      {"../x.asp", false, false, false},
      {"a\\b.gif", false, false, false},
      {"c:a.gif", false, false, false},  // a drive
      {"*.gif", false, false, true},     // a pattern of names
      {"a?.gif", false, false, true},
      {"a|b", false, false, true},
      {std::string("a\nb.gif"), false, false, true},  // a control character
      {std::string("a\0b", 3), false, false, true},
      {"a\x7f.gif", false, false, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsPlainFileName(c.name), c.plain) << c.name;
    EXPECT_EQ(IsSingleFileName(c.name), c.single) << c.name;
    EXPECT_EQ(HasNoFolderPart(c.name), c.no_folder) << c.name;
  }
}

}  // namespace
}  // namespace qv::fso
