// The lists the viewing box's tests give it: Cyrillic, lines that wrap at
// the box's width in every way, every kind of line break, and lines of
// words far longer than a window.
#pragma once

#include <QLatin1Char>
#include <QString>

#include <random>
#include <string>

namespace rv::fixture {

// A list with Cyrillic, lines that wrap at the box's width (at spaces, at
// hyphens and anywhere), a no-break space and every kind of line break.
inline const char16_t *const cyrillic =
    u"1 \u0418\u0432\u0430\u043D\u043E\u0432 \u0418\u0432\u0430\u043D "
    u"\u0418\u0432\u0430\u043D\u043E\u0432\u0438\u0447 2500 RUS";
// As a text box holds it: each CR LF or lone CR one line break.
inline int heldLength(QString text)
{
    return static_cast<int>(text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).size());
}

inline QString sampleText()
{
    return QStringLiteral("1 Ivanov, Ivan 2500 RUS a 12\r\n") +
           QString::fromStdU16String(cyrillic) + QStringLiteral("\n3 Petrov-Vodkin (Pyotr) 2400 ") +
           QStringLiteral("and a long line that goes on and on, far past the width of the box, "
                          "so that it wraps onto a second visual line and a third one too, "
                          "with words of every length: a bb ccc dddd eeeee.\r"
                          "4 Sidorov\u00A0S. 2300 \r\n\r\n") +
           QStringLiteral(
               "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
               "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx no spaces until here\n"
               "6 last line");
}

// A line of `count` words "w0000abcd w0001abcd ...", ten units each with
// its space.
inline QString numberedWords(int count)
{
    QString line;
    line.reserve(count * 10);
    for (int i = 0; i < count; ++i)
        line += QStringLiteral("w%1abcd ").arg(i, 4, 10, QLatin1Char('0'));
    return line;
}

// A line of words of every length up to thirteen units, Latin and Cyrillic,
// with hyphens, brackets and numbers, `units` long.
inline QString mixedWords(int units)
{
    const QString cyr = QString::fromStdU16String(cyrillic);
    std::mt19937 random(7);
    QString line;
    while (line.size() < units) {
        const int length = 1 + static_cast<int>(random() % 13);
        switch (random() % 6) {
        case 0:
            line += cyr.mid(static_cast<int>(random() % 20), length);
            break;
        case 1:
            line += QStringLiteral("(%1)").arg(QString(length, QLatin1Char('b')));
            break;
        case 2:
            line += QStringLiteral("Petrov-Vodkin");
            break;
        case 3:
            line += QString::number(random() % 100000);
            break;
        default:
            line += QString(length, QLatin1Char('a' + static_cast<char>(random() % 26)));
        }
        line += QLatin1Char(' ');
    }
    return line;
}

} // namespace rv::fixture
