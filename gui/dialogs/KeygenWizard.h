#pragma once
// CKeygenWizard: the key-set wizard ("鍵セット生成ウィザード"). Its pages ask, in order, for the
// way the keys are made (welcome page), the key name (checked as the key-set rules say), the
// owner's name and e-mail address, and show what will be made; "完了(&F)" ends it. The wizard
// only gathers the answers: the caller makes the key set from them.
//
// The owner page alone serves the key-pair selection when a pair has no key list folder yet.
// The welcome page offers the key generation on the service's server when the caller gives a
// way to run it; without one the option is not shown.

#include <QWizard>
#include <filesystem>
#include <functional>
#include <string>

namespace sorvane::gui {

class CKeygenWizard1;
class CKeygenWizard2;
class CKeygenWizard3;
class CKeygenWizard4;

class CKeygenWizard : public QWizard {
  Q_OBJECT

 public:
  enum PageId { kWelcomePage = 0, kNamePage, kOwnerPage, kSummaryPage };
  enum class Pages { All, OwnerOnly };
  // Runs the service's key generation over parent; true when it made and selected a key set.
  using ServerKeygen = std::function<bool(QWidget* parent)>;

  // appFolder: where an existing "<name>.vpub" refuses a name; rootFolder: the folder that will
  // hold the keys.
  CKeygenWizard(std::filesystem::path appFolder, std::filesystem::path rootFolder, Pages pages,
                QWidget* parent = nullptr);
  ~CKeygenWizard() override;

  void SetServerKeygen(ServerKeygen run);
  bool HasServerKeygen() const { return static_cast<bool>(serverKeygen_); }
  // Runs the service's key generation; on success the wizard ends accepted.
  bool RunServerKeygen();
  // True when the wizard ended because the service made the key set.
  bool ServerKeysMade() const { return serverKeysMade_; }

  // The key name the owner page names (the owner page alone has no name page before it).
  void SetKeyName(const std::string& name);
  std::string KeyName() const;
  std::string Owner() const;
  std::string Mail() const;
  const std::filesystem::path& AppFolder() const { return appFolder_; }
  const std::filesystem::path& RootFolder() const { return rootFolder_; }

  void Retranslate();

 protected:
  void changeEvent(QEvent* event) override;

 private:
  std::filesystem::path appFolder_;
  std::filesystem::path rootFolder_;
  std::string fixedKeyName_;
  ServerKeygen serverKeygen_;
  bool serverKeysMade_ = false;
  CKeygenWizard1* welcome_ = nullptr;
  CKeygenWizard2* name_ = nullptr;
  CKeygenWizard3* owner_ = nullptr;
  CKeygenWizard4* summary_ = nullptr;
};

}  // namespace sorvane::gui
