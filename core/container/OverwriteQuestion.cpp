/*
 * Asks whether to overwrite an existing output: a yes/no for one file, a four-button choice for
 * several. Once ButtonOverwriteAll is chosen, overwriteAll_ answers every later call.
 */
#include "core/container/OverwriteQuestion.h"

#include "core/common/UserInterface.h"

namespace sorvane {

COverwriteQuestion::Answer COverwriteQuestion::Ask(const std::string& fileName) {
  if (overwriteAll_) return Answer::Overwrite;
  const std::string text = TrFormat(question_, fileName.c_str());
  if (!several_) return ui_.AskYesNo(text) ? Answer::Overwrite : Answer::Skip;
  const int choice = ui_.AskChoice(Tr(TextId::OverwriteConfirmTitle), text,
                                   {Tr(TextId::ButtonYes), Tr(TextId::ButtonNo),
                                    Tr(TextId::ButtonOverwriteAll), Tr(TextId::ButtonAbort)});
  switch (choice) {
    case kYes:
      return Answer::Overwrite;
    case kNo:
      return Answer::Skip;
    case kOverwriteAll:
      overwriteAll_ = true;
      return Answer::Overwrite;
    // kAbort, or any other value such as a closed dialog, stops the job.
    default:
      return Answer::Stop;
  }
}

}  // namespace sorvane
