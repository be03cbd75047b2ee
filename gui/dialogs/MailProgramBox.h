#pragma once
// CMailProgramBox: the options dialog's choice of the mail program that mails are handed to:
// the desktop's own (xdg-email), a command the user gives, or none (every mail is saved as an
// .eml draft and its folder opened). It edits "MailCommand" and "MailDraftOnly".

#include <QGroupBox>
#include <optional>

#include "settings/Settings.h"

class QLineEdit;
class QRadioButton;

namespace sorvane::gui {

class CMailProgramBox : public QGroupBox {
 public:
  explicit CMailProgramBox(QWidget* parent = nullptr);

  void Load(const Settings& settings);
  // Writes the choice into settings (a command given earlier is kept while not in use).
  void Apply(Settings& settings) const;
  // The message for a choice that cannot be used (a command chosen but none given).
  std::optional<QString> Problem() const;
  void Retranslate();

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void UpdateEnabled();

  QRadioButton* desktopProgram_;
  QRadioButton* ownCommand_;
  QLineEdit* command_;
  QRadioButton* drafts_;
};

}  // namespace sorvane::gui
