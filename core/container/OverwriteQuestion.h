#pragma once
// COverwriteQuestion: what the jobs ask when their output file exists already. With one file
// in the job the question is a yes/no; with several it has the four buttons ButtonYes, ButtonNo,
// ButtonOverwriteAll and ButtonAbort under the title OverwriteConfirmTitle, and ButtonOverwriteAll
// answers it for the rest of the job.

#include <string>

#include "texts/Catalogue.h"

namespace sorvane {

class IUserInterface;

class COverwriteQuestion {
 public:
  enum class Answer { Overwrite, Skip, Stop };
  // Button order of the four-button question.
  enum Button : int { kYes = 0, kNo = 1, kOverwriteAll = 2, kAbort = 3 };

  // question: a format with one %s, the output's file name.
  COverwriteQuestion(IUserInterface& ui, TextId question, bool severalFiles)
      : ui_(ui), question_(question), several_(severalFiles) {}

  void SetOverwriteAll(bool all) { overwriteAll_ = all; }
  bool OverwriteAll() const { return overwriteAll_; }

  // Asks about fileName unless ButtonOverwriteAll was given before. Closing the four-button
  // question without an answer stops the job.
  Answer Ask(const std::string& fileName);

 private:
  IUserInterface& ui_;
  TextId question_;
  bool several_;
  bool overwriteAll_ = false;
};

}  // namespace sorvane
