// The baselines of the window's memory and start: plain Qt programs.
//
//   plain_text FILE   shows the UTF-8 text of FILE in a QPlainTextEdit and
//                     prints its peak resident memory, "peak_kb<TAB>KB"
//   plain_text        shows an empty window of Form3's size, ends once drawn

#include "peak_memory.h"

#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace {} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    QWidget window;
    window.resize(617, 137);
    if (argc == 2) {
        QFile file(QString::fromLocal8Bit(argv[1]));
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "plain_text: cannot open %s\n", argv[1]);
            return 1;
        }
        auto *edit = new QPlainTextEdit(&window);
        edit->setGeometry(0, 40, 617, 41);
        edit->setPlainText(QString::fromUtf8(file.readAll()));
        window.show();
        QCoreApplication::processEvents();
        window.repaint();
        std::printf("peak_kb\t%ld\n", peakKilobytes());
        return 0;
    }
    window.show();
    QTimer::singleShot(0, &window, [&] {
        window.repaint();
        QCoreApplication::quit();
    });
    return QApplication::exec();
}
