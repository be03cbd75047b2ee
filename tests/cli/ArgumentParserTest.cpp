// The command-line parser: repeated options keep every value, "--" ends the options, and the
// errors carry the texts the user sees.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/ArgumentParser.h"
#include "texts/Catalogue.h"

namespace sorvane::cli {
namespace {

using Args = std::vector<std::string>;

// --to and --out take values, and --self is a flag.
CArgumentParser EncryptLikeParser() {
  CArgumentParser parser;
  parser.Option("--to", true).Option("--self", false).Option("--out", true);
  return parser;
}

TEST(ArgumentParser, RepeatedOptionsKeepEveryValueInOrder) {
  CArgumentParser parser = EncryptLikeParser();
  std::string error;
  ASSERT_TRUE(parser.Parse({"a.txt", "--to", "bob", "--to=carol", "--self", "--out", "x", "--out",
                            "y", "--", "--to", "-b.txt"},
                           error))
      << error;
  // Both the separate-value form and the --to=value form are collected.
  EXPECT_EQ(parser.Values("--to"), (Args{"bob", "carol"}));
  EXPECT_EQ(parser.Value("--out"), "y");  // the last one given
  EXPECT_TRUE(parser.Has("--self"));
  // Arguments before the options stay positional, and everything after "--" is positional, even
  // words that begin with a dash.
  EXPECT_EQ(parser.Positional(), (Args{"a.txt", "--to", "-b.txt"}));
  EXPECT_TRUE(parser.Values("--missing").empty());
}

TEST(ArgumentParser, ErrorsNameTheArgument) {
  // Japanese is selected so that the error texts can be compared exactly.
  TheCatalogue().SetLanguage(Language::Japanese);
  struct Case {
    Args args;
    bool optionsOnly;
    std::string error;
  };
  // The cases: an unknown name, a value given to a flag with "=", a value missing at the end, and
  // a stray positional under ParseOptionsOnly.
  const Case cases[] = {
      {{"--frm", "x"}, false, "不明なオプションです: --frm"},
      {{"--self=yes"}, false, "不明なオプションです: --self=yes"},
      {{"--to"}, false, "オプション --to には値が必要です。"},
      {{"--self", "stray"}, true, "余分な引数があります: stray"},
  };
  for (const Case& c : cases) {
    CArgumentParser parser = EncryptLikeParser();
    std::string error;
    const bool parsed =
        c.optionsOnly ? parser.ParseOptionsOnly(c.args, error) : parser.Parse(c.args, error);
    EXPECT_FALSE(parsed) << c.error;
    EXPECT_EQ(error, c.error);
  }
  CArgumentParser parser = EncryptLikeParser();
  std::string error;
  // ParseOptionsOnly accepts input made only of options.
  EXPECT_TRUE(parser.ParseOptionsOnly({"--to", "bob"}, error)) << error;
}

}  // namespace
}  // namespace sorvane::cli
