#include "gui/common/UiLanguage.h"

#include <QApplication>
#include <QEvent>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QWidget>

namespace sorvane::gui {

namespace {
// Qt's Japanese texts for its own dialogs; loaded once, installed while Japanese is chosen.
QTranslator& QtJapanese() {
  static QTranslator* translator = [] {
    auto* t = new QTranslator(qApp);
    // Without Qt's translation its dialogs keep their English texts; ours are unaffected.
    (void)t->load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    return t;
  }();
  return *translator;
}
}  // namespace

void ApplyUiLanguage(Language language) {
  TheCatalogue().SetLanguage(language);
  QLocale::setDefault(
      QLocale(language == Language::Japanese ? QLocale::Japanese : QLocale::English));
  QTranslator& qtJapanese = QtJapanese();
  if (language == Language::Japanese && !qtJapanese.isEmpty()) {
    QCoreApplication::installTranslator(&qtJapanese);
  } else {
    QCoreApplication::removeTranslator(&qtJapanese);
  }
  // Installing or removing a translator tells the widgets only when it changed something;
  // every window is told here in any case.
  for (QWidget* widget : QApplication::allWidgets()) {
    QEvent event(QEvent::LanguageChange);
    QCoreApplication::sendEvent(widget, &event);
  }
}

}  // namespace sorvane::gui
