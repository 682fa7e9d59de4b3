// SPDX-License-Identifier: MIT
#include "tests/testfiles.h"
#include "tests/windowfields.h"
#include "window/newyearcardgui.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

// Under a window manager a confirmation in a window of its own can vanish as soon as it shows;
// the window's own message must still be on the screen a second after the save dialog closes.
// Needs an X display with a window manager (xvfb-run with openbox); elsewhere it is skipped.
class tst_SaveConfirmation : public QObject
{
    Q_OBJECT

private slots:
    void confirmationIsOnScreenASecondAfterTheDialog();
};

void tst_SaveConfirmation::confirmationIsOnScreenASecondAfterTheDialog()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X display");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    for (const char *folder : {"contents", "bgimages", "fonts"})
        QVERIFY(linkOrCopy(sampleFile(folder), dir.filePath(folder)));
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    newyearCardGUI window;
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));

    // Accepts the proposed name as soon as the dialog is up.
    QTimer poll;
    connect(&poll, &QTimer::timeout, [&poll] {
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            poll.stop();
            dialog->accept();
        }
    });
    poll.start(50);
    window.save();
    QDir::setCurrent(previous);
    QVERIFY(QFile::exists(dir.filePath("card.jpg")));
    QTest::qWait(1000);

    auto *strip = childNamed<QLabel>(&window, "message_strip");
    QVERIFY(strip && strip->isVisible());
    QVERIFY2(strip->text().contains(QStringLiteral("card.jpg")), qPrintable(strip->text()));
    // What the screen itself shows where the message is: mostly the message's own background.
    const QRect place(strip->mapToGlobal(QPoint(0, 0)), strip->size());
    const QImage screen = window.screen()
                              ->grabWindow(0, place.x(), place.y(), place.width(), place.height())
                              .toImage();
    const QRgb background = strip->palette().color(QPalette::Window).rgb();
    qint64 matching = 0;
    for (int y = 0; y < screen.height(); ++y)
        for (int x = 0; x < screen.width(); ++x)
            matching += (screen.pixel(x, y) & RGB_MASK) == (background & RGB_MASK);
    QVERIFY2(
        matching * 2 > qint64(place.width()) * place.height(),
        qPrintable(
            QStringLiteral("%1 of %2 pixels").arg(matching).arg(place.width() * place.height())));
}

QTEST_MAIN(tst_SaveConfirmation)
#include "tst_saveconfirmation.moc"
