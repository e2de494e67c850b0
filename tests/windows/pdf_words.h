// What a PDF shows, as pdftotext reads it back: the words of each line with
// their left edges, and the plain text of its pages; and its pages as
// pdftoppm draws them.
#pragma once

#include <QImage>
#include <QList>
#include <algorithm>
#include <cmath>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

struct Word {
    double x;
    QString text;
};

// The words pdftotext finds, by line: words whose middles are within three
// points of each other, as a name set in another font stands a little
// higher or lower than the addresses beside it.
inline QList<QList<Word>> PdfLines(const QString& pdf) {
    QProcess tool;
    tool.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    if (!tool.waitForFinished() || tool.exitCode() != 0) return {};
    static const QRegularExpression word(QStringLiteral(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="[\d.]+" yMax="([\d.]+)">([^<]*)</word>)re"));
    QList<QList<Word>> lines;
    const QString xml = QString::fromUtf8(tool.readAllStandardOutput());
    for (const QString& page : xml.split(QStringLiteral("<page "))) {
        QList<std::pair<double, QList<Word>>> onPage;  // middle of the line, its words
        for (const auto& m : word.globalMatch(page)) {
            const double middle = (m.captured(2).toDouble() + m.captured(3).toDouble()) / 2;
            auto line = std::find_if(onPage.begin(), onPage.end(),
                                     [&](const auto& l) { return std::abs(l.first - middle) < 3; });
            if (line == onPage.end()) line = onPage.insert(onPage.end(), {middle, {}});
            line->second.append({m.captured(1).toDouble(), m.captured(4)});
        }
        for (auto& [middle, words] : onPage) {
            std::sort(words.begin(), words.end(), [](const Word& a, const Word& b) { return a.x < b.x; });
            lines.append(words);
        }
    }
    return lines;
}

// The pages' text in reading order, as pdftotext lays it out.
inline QString PdfText(const QString& pdf) {
    QProcess tool;
    tool.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    tool.waitForFinished();
    return QString::fromUtf8(tool.readAllStandardOutput());
}

// The number of pages, as pdfinfo counts them.
inline int PdfPages(const QString& pdf) {
    QProcess tool;
    tool.start(QStringLiteral("pdfinfo"), {pdf});
    tool.waitForFinished();
    static const QRegularExpression pages(QStringLiteral("Pages:\\s+(\\d+)"));
    return pages.match(QString::fromUtf8(tool.readAllStandardOutput())).captured(1).toInt();
}

// Page `page` (from 1) as pdftoppm draws it at `dpi`; null when it cannot.
inline QImage PdfPageImage(const QString& pdf, int page, int dpi) {
    QProcess tool;
    tool.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"),
                                            QString::number(page), QStringLiteral("-l"), QString::number(page),
                                            QStringLiteral("-png"), pdf});
    if (!tool.waitForFinished() || tool.exitCode() != 0) return {};
    return QImage::fromData(tool.readAllStandardOutput(), "PNG");
}
