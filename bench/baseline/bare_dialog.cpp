// The least a Qt Widgets window can be: an application showing one dialog of
// the main window's size with one line of text, or with nothing at all
// (--empty). The yardsticks of bench_window_startup; a window without text
// never loads its fonts, which every real window does.
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <cstring>

int main(int argc, char** argv) {
  const bool empty = argc > 1 && std::strcmp(argv[1], "--empty") == 0;
  QApplication app(argc, argv);
  QDialog dialog;
  dialog.setWindowTitle("Bare dialog");
  dialog.resize(382, 457);
  if (!empty) new QLabel("Read EDID", &dialog);
  dialog.show();
  return app.exec();
}
