// sorvane: the desktop program.
#include <QApplication>

#include "gui/app/DesktopApp.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  sorvane::gui::CDesktopApp desktop;
  return desktop.Run(QApplication::arguments());
}
