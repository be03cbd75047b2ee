#pragma once
// The one interface through which the core reports to the user and asks questions. The
// desktop program, the command-line tool and the tests each implement it. Every text passed
// here is a catalogue text (already formatted), never a literal.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace sorvane {

enum class MessageKind { Information, Warning, Error, Question };

// A request for a file or folder choice (save as, open, choose folder).
struct FileChoice {
  enum class Mode { OpenFile, SaveFile, ChooseFolder };
  Mode mode = Mode::OpenFile;
  std::string title;
  std::filesystem::path suggested;  // initial folder or file name
  std::string filter;               // e.g. "*.vpub"; empty = all files
  // When not empty, the dialog carries a check box with this label (ChooseFileWithCheck).
  std::string checkLabel;
};

class IUserInterface {
 public:
  virtual ~IUserInterface() = default;

  // A message box with an OK button.
  virtual void ShowMessage(const std::string& text, MessageKind kind) = 0;
  // A notice with a "do not show again" style check box labelled checkLabel; returns whether
  // the box was ticked.
  virtual bool ShowMessageWithCheck(const std::string& text, const std::string& checkLabel,
                                    MessageKind kind) = 0;
  // A yes/no question; true for yes.
  virtual bool AskYesNo(const std::string& text) = 0;
  // A question with several buttons; returns the index of the chosen button, or -1 when the
  // question was dismissed.
  virtual int AskChoice(const std::string& title, const std::string& text,
                        const std::vector<std::string>& buttons) = 0;
  // A file or folder choice; nullopt when cancelled.
  virtual std::optional<std::filesystem::path> ChooseFile(const FileChoice& request) = 0;
  // A file choice whose dialog carries the check box request.checkLabel; ticked tells whether
  // the user ticked it. A front end without such a box asks plainly (never ticked).
  virtual std::optional<std::filesystem::path> ChooseFileWithCheck(const FileChoice& request,
                                                                   bool& ticked) {
    ticked = false;
    return ChooseFile(request);
  }

  // Progress of long work. total 0 means "unknown". status is a catalogue text.
  virtual void Progress(uint64_t done, uint64_t total, const std::string& status) = 0;
  // True when the user asked to stop the current job.
  virtual bool CancelRequested() { return false; }

  // Shorthands.
  void Inform(const std::string& text) { ShowMessage(text, MessageKind::Information); }
  void Warn(const std::string& text) { ShowMessage(text, MessageKind::Warning); }
  void Error(const std::string& text) { ShowMessage(text, MessageKind::Error); }
};

}  // namespace sorvane
