// CTerminalUserInterface driven through string streams, with and without a terminal.

#include <gtest/gtest.h>

#include <sstream>

#include "cli/TerminalUserInterface.h"
#include "texts/Catalogue.h"

namespace sorvane::cli {
namespace {

// Members are built in declaration order, so the three streams exist before ui is given references
// to them, which keeps ui last. The two flags tell ui whether its input and its error stream count
// as terminals.
struct Terminal {
  std::istringstream in;
  std::ostringstream out;
  std::ostringstream err;
  CTerminalUserInterface ui;
  Terminal(const std::string& input, bool inputIsTerminal, bool errorIsTerminal = false)
      : in(input), ui(in, out, err, inputIsTerminal, errorIsTerminal) {}
};

class TerminalUserInterfaceTest : public ::testing::Test {
 protected:
  // The catalogue is shared by all tests. Each test starts in English so its literal texts match,
  // and leaves the catalogue in Japanese.
  void SetUp() override { TheCatalogue().SetLanguage(Language::English); }
  void TearDown() override { TheCatalogue().SetLanguage(Language::Japanese); }
};

TEST_F(TerminalUserInterfaceTest, MessagesGoToTheirStreams) {
  Terminal t("", false);
  // Inform writes to out, while Error and Warn write to err; each message is followed by a line
  // end.
  t.ui.Inform("done");
  t.ui.Error("broken");
  t.ui.Warn("careful");
  EXPECT_EQ(t.out.str(), "done\n");
  EXPECT_EQ(t.err.str(), "broken\ncareful\n");
  // Without a terminal, the "do not show again" check comes back unset.
  EXPECT_FALSE(t.ui.ShowMessageWithCheck("note", "do not show again", MessageKind::Information));
}

TEST_F(TerminalUserInterfaceTest, QuestionsWithoutTerminalNeedAFlag) {
  Terminal t("y\n", false);  // input that is not a terminal is never read as an answer
  // The question returns false and marks itself unanswered. On err it shows the question and both
  // flags that would answer it.
  EXPECT_FALSE(t.ui.AskYesNo("Replace the file?"));
  EXPECT_TRUE(t.ui.QuestionUnanswered());
  EXPECT_NE(t.err.str().find("--yes"), std::string::npos) << t.err.str();
  EXPECT_NE(t.err.str().find("--no"), std::string::npos) << t.err.str();
  EXPECT_NE(t.err.str().find("Replace the file?"), std::string::npos) << t.err.str();

  Terminal c("1\n", false);
  // -1 is the result when nothing is chosen.
  EXPECT_EQ(c.ui.AskChoice("Title", "Which?", {"A", "B"}), -1);
  EXPECT_TRUE(c.ui.QuestionUnanswered());

  Terminal f("/tmp/x\n", false);
  // The third FileChoice field is the suggested path, which is empty here.
  EXPECT_EQ(f.ui.ChooseFile({FileChoice::Mode::SaveFile, "Save as", "", "", ""}), std::nullopt);
  EXPECT_TRUE(f.ui.QuestionUnanswered());
}

TEST_F(TerminalUserInterfaceTest, FlagsAnswerWithoutReading) {
  Terminal yes("n\n", false);
  // In Yes mode the waiting "n" is never read. A yes/no question gives true, a choice gives index
  // 0, and a file choice gives the suggested path.
  yes.ui.SetAnswerMode(AnswerMode::Yes);
  EXPECT_TRUE(yes.ui.AskYesNo("Go?"));
  EXPECT_EQ(yes.ui.AskChoice("", "Which?", {"First", "Second"}), 0);
  EXPECT_EQ(yes.ui.ChooseFile({FileChoice::Mode::SaveFile, "Save as", "/tmp/out.vpub", "", ""}),
            std::filesystem::path("/tmp/out.vpub"));
  EXPECT_FALSE(yes.ui.QuestionUnanswered());
  EXPECT_NE(yes.err.str().find("Go?"), std::string::npos) << "the question is still shown";

  // No mode wins even on a terminal with "y" waiting, and choices give -1. Neither mode leaves a
  // question unanswered.
  Terminal no("y\n", true);
  no.ui.SetAnswerMode(AnswerMode::No);
  EXPECT_FALSE(no.ui.AskYesNo("Go?"));
  EXPECT_EQ(no.ui.AskChoice("", "Which?", {"First", "Second"}), -1);
  EXPECT_FALSE(no.ui.QuestionUnanswered());
}

TEST_F(TerminalUserInterfaceTest, AsksOnTheTerminal) {
  // "maybe" is refused, so the retry text and the prompt are shown again. " YES " is accepted, so
  // letter case and surrounding spaces are ignored.
  Terminal t("maybe\n YES \n", true);
  EXPECT_TRUE(t.ui.AskYesNo("Go?"));
  const std::string prompt = TrFormat(TextId::CliYesNoPrompt, "yes", "no");
  // Standard error holds the question and the prompt, then one retry text and prompt for each
  // refused line.
  EXPECT_EQ(t.err.str(), "Go?" + prompt + TrFormat(TextId::CliYesNoRetry, "yes", "no") + prompt);

  Terminal n("n\n", true);
  EXPECT_FALSE(n.ui.AskYesNo("Go?"));
  Terminal eof("", true);
  EXPECT_FALSE(eof.ui.AskYesNo("Go?")) << "end of input answers no";
  // End of input counts as an answer, not as an unanswered question.
  EXPECT_FALSE(eof.ui.QuestionUnanswered());

  // Choices are numbered from 1 on the terminal. 0, 3 and x are refused, and 2 picks index 1.
  Terminal c("0\n3\nx\n2\n", true);
  EXPECT_EQ(c.ui.AskChoice("Title", "Which?", {"Alpha", "Beta"}), 1);
  EXPECT_NE(c.err.str().find("1) Alpha"), std::string::npos) << c.err.str();
  EXPECT_NE(c.err.str().find("2) Beta"), std::string::npos) << c.err.str();
  Terminal cancel("\n", true);
  // An empty line cancels the choice.
  EXPECT_EQ(cancel.ui.AskChoice("", "Which?", {"Alpha"}), -1);

  Terminal f("\n", true);
  // An empty line takes the suggested path; a typed path replaces it.
  EXPECT_EQ(f.ui.ChooseFile({FileChoice::Mode::OpenFile, "Open", "/tmp/in.zqf", "", ""}),
            std::filesystem::path("/tmp/in.zqf"));
  Terminal g("/tmp/other.zqf\n", true);
  EXPECT_EQ(g.ui.ChooseFile({FileChoice::Mode::OpenFile, "Open", "/tmp/in.zqf", "", ""}),
            std::filesystem::path("/tmp/other.zqf"));
}

// The words come from the catalogue in the current language; y and n work in every language.
TEST_F(TerminalUserInterfaceTest, YesNoWordsOfTheCurrentLanguage) {
  struct Case {
    Language language;
    const char* input;
    bool answer;
    int retries;  // lines refused before the answer
  };
  // In Japanese "yes" is refused once before はい is accepted, and in English はい is refused. Each
  // language's own words work only in that language.
  const Case cases[] = {
      {Language::Japanese, "はい\n", true, 0},      {Language::Japanese, "いいえ\n", false, 0},
      {Language::Japanese, "Y\n", true, 0},         {Language::Japanese, "n\n", false, 0},
      {Language::Japanese, "yes\nはい\n", true, 1}, {Language::Japanese, "no\nいいえ\n", false, 1},
      {Language::English, "Yes\n", true, 0},        {Language::English, "NO\n", false, 0},
      {Language::English, "y\n", true, 0},          {Language::English, "N\n", false, 0},
      {Language::English, "はい\nyes\n", true, 1},  {Language::English, "いいえ\nno\n", false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    TheCatalogue().SetLanguage(c.language);
    Terminal t(c.input, true);
    EXPECT_EQ(t.ui.AskYesNo("Q"), c.answer);
    // The prompt and the retry text are built from the words of the language just set, so the
    // expected text changes with each case.
    const std::string prompt =
        TrFormat(TextId::CliYesNoPrompt, Tr(TextId::CliYesWord), Tr(TextId::CliNoWord));
    std::string expected = "Q" + prompt;
    for (int i = 0; i < c.retries; ++i)
      expected +=
          TrFormat(TextId::CliYesNoRetry, Tr(TextId::CliYesWord), Tr(TextId::CliNoWord)) + prompt;
    EXPECT_EQ(t.err.str(), expected);
  }
}

TEST_F(TerminalUserInterfaceTest, FlagAnswersAreShownInTheCurrentLanguage) {
  for (Language language : {Language::Japanese, Language::English}) {
    TheCatalogue().SetLanguage(language);
    Terminal yes("", false);
    yes.ui.SetAnswerMode(AnswerMode::Yes);
    EXPECT_TRUE(yes.ui.AskYesNo("Q"));
    // After the question, the flag's answer is shown on its own line in the current language.
    EXPECT_EQ(yes.err.str(),
              "Q\n" + TrFormat(TextId::CliAnsweredYes, Tr(TextId::CliYesWord)) + "\n");
    Terminal no("", false);
    no.ui.SetAnswerMode(AnswerMode::No);
    EXPECT_FALSE(no.ui.AskYesNo("Q"));
    EXPECT_EQ(no.err.str(), "Q\n" + TrFormat(TextId::CliAnsweredNo, Tr(TextId::CliNoWord)) + "\n");
  }
}

TEST_F(TerminalUserInterfaceTest, ProgressBarOnlyOnATerminal) {
  Terminal quiet("", false, false);
  // When err is not a terminal, no bar is drawn at all.
  quiet.ui.Progress(5, 10, "working");
  EXPECT_TRUE(quiet.err.str().empty());

  Terminal t("", false, true);
  t.ui.Progress(5, 10, "working");
  // 5 of 10 fills half of the 30-character bar, giving 15 '#' and 15 '-', followed by the
  // percentage and the text.
  EXPECT_NE(t.err.str().find("[###############---------------]  50% working"), std::string::npos)
      << t.err.str();
  // A message while the bar is open starts on a new line.
  t.ui.Error("oops");
  // The bar's line ends with the erase-to-end-of-line code. The error first ends that line and
  // then prints its own.
  EXPECT_NE(t.err.str().find("working\x1b[K\noops\n"), std::string::npos) << t.err.str();
  t.ui.Progress(10, 10, "done");
  // At 10 of 10 the line is finished with a line end, so later output starts below it.
  EXPECT_NE(t.err.str().find("100% done\x1b[K\n"), std::string::npos) << "a full bar ends its line";
}

}  // namespace
}  // namespace sorvane::cli
