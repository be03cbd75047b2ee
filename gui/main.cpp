// sorvane: the desktop program.
#include <QApplication>
#include <string>
#include <vector>

#include "gui/app/DesktopApp.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // QApplication has taken its own options out of argc and argv; the rest are kept byte for
  // byte (file names need not be UTF-8).
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.push_back(argv[i]);
  sorvane::gui::CDesktopApp desktop;
  return desktop.Run(arguments);
}
