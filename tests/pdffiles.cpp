// SPDX-License-Identifier: MIT
#include "tests/pdffiles.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <algorithm>
#include <cstdlib>

// Inspects PDF files with command-line tools and compares page images. The functions that take a
// path run pdfinfo, qpdf, pdfimages or pdftoppm through toolOutput and parse its output or pick up
// the files it writes beside the PDF. A null result means that the tool failed, an empty one that
// it succeeded and printed nothing, so callers that only need success test isNull, not isEmpty.
// The two difference functions work on images in memory, such as the page rasters made here.
QByteArray toolOutput(const QString &program, const QStringList &arguments)
{
    QProcess tool;
    tool.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    tool.start(program, arguments);
    // Also false when the program could not be started. The exit code means something only after a
    // normal exit, so that is tested first.
    if (!tool.waitForFinished(120000) || tool.exitStatus() != QProcess::NormalExit ||
        tool.exitCode() != 0)
        return {};
    QByteArray out = tool.readAllStandardOutput();
    // Told apart from a tool that failed.
    return out.isNull() ? QByteArray("") : out;
}

// A failed tool gives empty text, which does not match, so both that and a missing line end in -1.
int pdfPageCount(const QString &path)
{
    const QString info = QString::fromUtf8(toolOutput(QStringLiteral("pdfinfo"), {path}));
    const QRegularExpressionMatch pages = QRegularExpression(QStringLiteral("^Pages:\\s+(\\d+)$"),
                                                             QRegularExpression::MultilineOption)
                                              .match(info);
    return pages.hasMatch() ? pages.captured(1).toInt() : -1;
}

QSizeF pdfPageSize(const QString &path, int page)
{
    const QString number = QString::number(page);
    const QString info = QString::fromUtf8(
        toolOutput(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), number, QStringLiteral("-l"),
                                               number, QStringLiteral("-box"), path}));
    const QRegularExpressionMatch size =
        QRegularExpression(
            QStringLiteral("^Page\\s+%1 size:\\s+([\\d.]+) x ([\\d.]+) pts").arg(page),
            QRegularExpression::MultilineOption)
            .match(info);
    return size.hasMatch() ? QSizeF(size.captured(1).toDouble(), size.captured(2).toDouble())
                           : QSizeF();
}

bool pdfChecksOut(const QString &path)
{
    // qpdf exits with a non-zero code for warnings too, so a file that only draws warnings does
    // not pass.
    return !toolOutput(QStringLiteral("qpdf"), {QStringLiteral("--check"), path}).isNull();
}

QStringList pdfImageFiles(const QString &path)
{
    const QFileInfo pdf(path);
    const QString prefix = pdf.completeBaseName() + QStringLiteral("-image");
    if (toolOutput(QStringLiteral("pdfimages"),
                   {QStringLiteral("-all"), path, pdf.dir().filePath(prefix)})
            .isNull())
        return {};
    QStringList files;
    // pdfimages numbers its files with leading zeros, so order by name is the order of extraction.
    for (const QString &name :
         pdf.dir().entryList({prefix + QStringLiteral("-*")}, QDir::Files, QDir::Name))
        files << pdf.dir().filePath(name);
    return files;
}

QImage pdfPageRaster(const QString &path, int page, double dotsPerInch)
{
    const QFileInfo pdf(path);
    const QString prefix =
        pdf.dir().filePath(pdf.completeBaseName() + QStringLiteral("-page%1").arg(page));
    const QString number = QString::number(page);
    // pdftoppm rounds the page's size in pixels up, so a tiny excess would add a row or column. At
    // 300 dpi it is given 299.999700, and a page of 1000 pixels comes to 999.999, rounded up to
    // 1000. Six decimals are written out because the default six significant digits would give 300
    // again.
    if (toolOutput(QStringLiteral("pdftoppm"),
                   {QStringLiteral("-r"), QString::number(dotsPerInch * (1 - 1e-6), 'f', 6),
                    QStringLiteral("-f"), number, QStringLiteral("-l"), number,
                    QStringLiteral("-png"), QStringLiteral("-singlefile"), path, prefix})
            .isNull())
        return {};
    return QImage(prefix + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB888);
}

int largestDifference(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return 256;
    const QImage first = a.convertToFormat(QImage::Format_RGB888);
    const QImage second = b.convertToFormat(QImage::Format_RGB888);
    int largest = 0;
    for (int y = 0; y < first.height(); ++y) {
        const uchar *one = first.constScanLine(y);
        const uchar *other = second.constScanLine(y);
        // Scan lines are padded to four bytes, so the loop stops at three bytes a pixel and leaves
        // the padding out.
        for (int x = 0; x < 3 * first.width(); ++x)
            largest = std::max(largest, std::abs(int(one[x]) - int(other[x])));
    }
    return largest;
}

// The second image is scaled to the size of the first, so the two may differ in resolution. The
// first must have pixels, as the sum is divided by their number.
double meanDifference(const QImage &a, const QImage &b)
{
    const QImage first = a.convertToFormat(QImage::Format_RGB888);
    const QImage second = b.scaled(a.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                              .convertToFormat(QImage::Format_RGB888);
    double sum = 0;
    for (int y = 0; y < first.height(); ++y) {
        const uchar *one = first.constScanLine(y);
        const uchar *other = second.constScanLine(y);
        for (int x = 0; x < 3 * first.width(); ++x)
            sum += std::abs(int(one[x]) - int(other[x]));
    }
    // The mean is over channels, from 0 to 255: two pixels of which one is black against white
    // give 765 / 6 = 127.5.
    return sum / (3.0 * first.width() * first.height());
}
