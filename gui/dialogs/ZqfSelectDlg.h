#pragma once
// CZqfSelectDlg: the container selector of the history view and the transfer. It lists the
// encrypted files (".zqf" only; other paths given are left out) with their folders and their
// modification times ("%d/%d/%d %d:%d:%d"), every one ticked; the user unticks, adds more
// through a file dialog, and confirms. Confirming with none ticked says so and stays open.

#include <QDialog>
#include <cstdint>
#include <filesystem>
#include <vector>

class QLabel;
class QPushButton;
class QTreeWidget;

namespace sorvane {
enum class TextId : uint16_t;
}

namespace sorvane::gui {

class COkCancelButtons;

class CZqfSelectDlg : public QDialog {
  Q_OBJECT

 public:
  // title: the catalogue slot of the window title (which view the choice is for).
  CZqfSelectDlg(TextId title, const std::vector<std::filesystem::path>& paths,
                QWidget* parent = nullptr);

  // Adds the encrypted files among paths that are not listed yet.
  void AddContainers(const std::vector<std::filesystem::path>& paths);
  // The ticked containers, in list order (after accept()).
  const std::vector<std::filesystem::path>& Chosen() const { return chosen_; }

  void Retranslate();
  void accept() override;

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void ChooseFilesToAdd();

  TextId title_;
  QLabel* listLabel_;
  QTreeWidget* list_;
  QPushButton* add_;
  COkCancelButtons* buttons_;
  std::vector<std::filesystem::path> chosen_;
};

// True for a path whose name ends in ".zqf" (any case).
bool IsContainerName(const std::filesystem::path& path);

}  // namespace sorvane::gui
