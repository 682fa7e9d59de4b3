// SPDX-License-Identifier: MIT
#pragma once

#include <QImage>
#include <QSizeF>
#include <QString>
#include <QStringList>

// What the PDF tools of poppler and qpdf say of a PDF file, for the tests that write one.

// The standard output of `program` run with `arguments`, or a null array when it could not run
// or failed.
QByteArray toolOutput(const QString &program, const QStringList &arguments);

// How many pages the PDF at `path` has; -1 when pdfinfo cannot read it.
int pdfPageCount(const QString &path);

// The size of page `page`, from 1, in points.
QSizeF pdfPageSize(const QString &path, int page);

// Whether qpdf --check finds the file sound.
bool pdfChecksOut(const QString &path);

// The images the PDF holds, in page order, as the files they are embedded as (pdfimages -all),
// written beside `path`.
QStringList pdfImageFiles(const QString &path);

// Page `page` of the PDF rendered at `dotsPerInch` (pdftoppm), as RGB888. Rendered a millionth
// finer than asked: at exactly a page's own resolution poppler takes an image filling the page as
// a pixel larger than it is and resamples it, which the millionth does not change otherwise.
QImage pdfPageRaster(const QString &path, int page, double dotsPerInch);

// The largest difference of any colour channel between two pictures of one size; 256 when their
// sizes differ.
int largestDifference(const QImage &a, const QImage &b);

// The mean difference of the colour channels of `a` and of `b` scaled to `a`'s size.
double meanDifference(const QImage &a, const QImage &b);
