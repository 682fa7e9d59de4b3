// SPDX-License-Identifier: MIT
#pragma once

#include "rendering/cardnotice.h"
#include "rendering/output/cardwriter.h"
#include "rendering/support/cardfailure.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>

// What the window says about cards, in its own language, under one translation context.
class CardMessages
{
    Q_DECLARE_TR_FUNCTIONS(CardMessages)

public:
    // A card that could not be made: the field, what it holds (`given`), and what is wrong with
    // it, in one sentence.
    static QString failure(const CardFailure &failure, const QString &given);

    // A card that was made but is worth a word.
    static QString notice(const CardNotice &notice);

    // Said after a failure while the preview still shows the last good card, dimmed.
    static QString previousCardDimmed();

    // Files the program was asked to open that are not there, as given.
    static QString missingFiles(const QStringList &paths);

    // Saving asked for while there is no card.
    static QString nothingToSave();

    // How saving the card to `path` ended: where it went, or why it did not.
    static QString saved(const QString &path, const CardWriteResult &result);

    // Printing asked for while there is no card.
    static QString nothingToPrint();

    // Why a printer, or the file it prints to when `file` is not empty, took no card.
    static QString printerRefused(const QString &printer, const QString &file);

    // How printing the card ended: where it went, or `reason` why it did not.
    static QString printed(const QString &printer, const QString &file);
    static QString notPrinted(const QString &reason);

    // The system's reason for a refused file operation: "磁盘已满" for ENOSPC and so on; the C
    // library's own text for errors without a translation here.
    static QString systemError(int error);
};
