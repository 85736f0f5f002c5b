// The baselines of the window's memory and start: bare Qt programs.
//
//   qt_baseline FILE  shows the UTF-8 text of FILE in a QPlainTextEdit and
//                     prints its peak resident memory, "peak_kb<TAB>KB"
//   qt_baseline       shows an empty window of Form3's size, ends once drawn
//   qt_baseline stay  shows the same window until it is closed or killed

#include "peak_memory.h"

#include "ratingview/facts.h"

#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstring>

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    QWidget window;
    const rv::facts::PixelRect area = rv::facts::pixels(rv::facts::window);
    window.resize(area.width, area.height);
    const bool stay = argc == 2 && std::strcmp(argv[1], "stay") == 0;
    if (argc == 2 && !stay) {
        QFile file(QString::fromLocal8Bit(argv[1]));
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "qt_baseline: cannot open %s\n", argv[1]);
            return 1;
        }
        auto *edit = new QPlainTextEdit(&window);
        const rv::facts::PixelRect box = rv::facts::pixels(rv::facts::all);
        edit->setGeometry(box.left, box.top, box.width, box.height);
        edit->setPlainText(QString::fromUtf8(file.readAll()));
        window.show();
        QCoreApplication::processEvents();
        window.repaint();
        std::printf("peak_kb\t%ld\n", peakKilobytes());
        return 0;
    }
    window.show();
    if (stay)
        return QApplication::exec();
    QTimer::singleShot(0, &window, [&] {
        window.repaint();
        QCoreApplication::quit();
    });
    return QApplication::exec();
}
