// SPDX-License-Identifier: MIT
#include "tests/testfiles.h"
#include "tests/windowfields.h"
#include "window/newyearcardgui.h"
#include "window/readabletint.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

#include <algorithm>
#include <memory>
#include <vector>

// What the message strip and a failed field show and tell assistive tools: the strip is named by
// its message and announced as it appears, a failure as an alert, and on a light, a dark or a
// high-contrast theme their text stays readable.
class tst_WindowMessages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void messagesReachAssistiveTools_data();
    void messagesReachAssistiveTools();
    void messagesStayReadableOnEveryTheme_data();
    void messagesStayReadableOnEveryTheme();

private:
    // A window showing the sample card, made from `background` when one is given.
    std::unique_ptr<newyearCardGUI> windowWithCard(const QString &background = QString());
    // The message that the window's "failure", "notice" or "save" leads to.
    void bringAbout(newyearCardGUI &window, const QString &message);

    std::unique_ptr<CurrentTestFolder> workDir;
};

namespace {

// What assistive tools were told about the strip: each event, and the strip's name and role as
// the event found them.
struct StripEvent
{
    QAccessible::Event type;
    QString name;
    QAccessible::Role role;
};
std::vector<StripEvent> stripEvents;

// Stands in for the platform's accessibility bridge, which the offscreen platform lacks.
void recordStripEvent(QAccessibleEvent *event)
{
    if (!event->object() || event->object()->objectName() != QLatin1String("message_strip"))
        return;
    QAccessibleInterface *face = event->accessibleInterface();
    stripEvents.push_back({event->type(), face ? face->text(QAccessible::Name) : QString(),
                           face ? face->role() : QAccessible::NoRole});
}

bool heard(QAccessible::Event type, const QString &name = QString())
{
    return std::any_of(stripEvents.begin(), stripEvents.end(), [&](const StripEvent &event) {
        return event.type == type && (name.isNull() || event.name == name);
    });
}

QLabel *strip(QWidget *window)
{
    return childNamed<QLabel>(window, "message_strip");
}

// What the strip says; empty while it is hidden.
QString shownMessage(QWidget *window)
{
    return strip(window)->isVisibleTo(window) ? strip(window)->text() : QString();
}

QAccessibleInterface *accessible(QWidget *widget)
{
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(widget);
    if (!face)
        qFatal("no accessible interface for %s", qPrintable(widget->objectName()));
    return face;
}

// The application's colours, as a desktop theme sets them, for as long as it lives.
struct Theme
{
    explicit Theme(const QPalette &palette) : before(QApplication::palette())
    {
        QApplication::setPalette(palette);
    }
    ~Theme() { QApplication::setPalette(before); }
    Theme(const Theme &) = delete;
    Theme &operator=(const Theme &) = delete;
    QPalette before;
};

QPalette themePalette(const QColor &window, const QColor &windowText, const QColor &base,
                      const QColor &text)
{
    QPalette palette(windowText, window, window.lighter(), window.darker(), window.darker(120),
                     text, text, base, window);
    palette.setColor(QPalette::ButtonText, windowText);
    return palette;
}

bool isLighter(const QColor &one, const QColor &other)
{
    return one.lightnessF() > other.lightnessF();
}

// The contrast between the lightest and the darkest pixel inside `area` of `image`.
qreal contrastWithin(const QImage &image, const QRect &area)
{
    QColor lightest = Qt::black;
    QColor darkest = Qt::white;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (isLighter(pixel, lightest))
                lightest = pixel;
            if (isLighter(darkest, pixel))
                darkest = pixel;
        }
    return contrastRatio(lightest, darkest);
}

} // namespace

void tst_WindowMessages::initTestCase()
{
    QPlatformAccessibility *bridge = QGuiApplicationPrivate::platformIntegration()->accessibility();
    QVERIFY(bridge);
    // As when a screen reader runs: Qt sends accessibility events only then.
    bridge->setActive(true);
    QAccessible::installUpdateHandler(&recordStripEvent);
}

void tst_WindowMessages::init()
{
    workDir = std::make_unique<CurrentTestFolder>();
    QVERIFY(workDir->isValid());
    QVERIFY(workDir->enter());
}

void tst_WindowMessages::cleanup()
{
    qDeleteAll(findChildren<QTimer *>());
    workDir.reset();
}

std::unique_ptr<newyearCardGUI> tst_WindowMessages::windowWithCard(const QString &background)
{
    auto window = std::make_unique<newyearCardGUI>();
    setSampleInputs(window.get(), background.isEmpty() ? sampleFile("bgimages/1.png") : background);
    window->generate();
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get()))
        qFatal("the window did not show");
    return window;
}

void tst_WindowMessages::bringAbout(newyearCardGUI &window, const QString &message)
{
    auto *content = childNamed<QLineEdit>(&window, "content_edit");
    if (message == "failure") {
        content->setText("contents/missing.card");
    } else if (message == "notice") {
        content->setText(writeTestFile(workDir->filePath("gb.card"), "\xD0\xC2\xC4\xEA"));
    } else {
        // Accepts the proposed card.jpg in the test's folder, with nothing there to replace.
        QFile::remove(workDir->filePath("card.jpg"));
        whenDialogOpens(this, [](QDialog *dialog) { dialog->accept(); });
        window.save();
        return;
    }
    window.generate();
}

void tst_WindowMessages::messagesReachAssistiveTools_data()
{
    QTest::addColumn<QString>("message"); // what brings it about
    QTest::addColumn<QString>("says");
    QTest::addColumn<int>("role");
    QTest::newRow("failure") << "failure"
                             << "无法生成贺卡：内容路径“" +
                                    QDir::toNativeSeparators("contents/missing.card") + "”不存在"
                             << int(QAccessible::AlertMessage);
    QTest::newRow("notice") << "notice"
                            << "内容文件不是 UTF-8 编码，已按 GB18030 读取。"
                            << int(QAccessible::Notification);
    QTest::newRow("save") << "save"
                          << "贺卡已保存到 " << int(QAccessible::Notification);
}

// The strip is named by what it says and announced as it appears, a failure as an alert, even
// in the place of the same message; once cleared it says nothing to assistive tools either.
void tst_WindowMessages::messagesReachAssistiveTools()
{
    QFETCH(QString, message);
    QFETCH(QString, says);
    QFETCH(int, role);
    const auto window = windowWithCard();
    QCOMPARE(shownMessage(window.get()), QString());
    QCOMPARE(accessible(strip(window.get()))->text(QAccessible::Name), QString());

    for (const char *time : {"first", "again"}) {
        stripEvents.clear();
        bringAbout(*window, message);
        const QString said = shownMessage(window.get());
        QVERIFY2(said.startsWith(says), qPrintable(said));
        QAccessibleInterface *face = accessible(strip(window.get()));
        QCOMPARE(face->text(QAccessible::Name), said);
        QCOMPARE(int(face->role()), role);
        QVERIFY2(heard(QAccessible::NameChanged, said), time);
        QVERIFY2(heard(QAccessible::ObjectShow, said), time);
        QCOMPARE(heard(QAccessible::Alert, said), role == QAccessible::AlertMessage);
    }

    stripEvents.clear();
    setSampleInputs(window.get(), sampleFile("bgimages/1.png"));
    window->generate();
    QCOMPARE(shownMessage(window.get()), QString());
    QCOMPARE(accessible(strip(window.get()))->text(QAccessible::Name), QString());
    QVERIFY2(heard(QAccessible::NameChanged, ""), "the cleared name is announced");
}

void tst_WindowMessages::messagesStayReadableOnEveryTheme_data()
{
    QTest::addColumn<QPalette>("theme");
    QTest::newRow("default") << QApplication::palette();
    QTest::newRow("dark") << themePalette(QColor(53, 53, 53), Qt::white, QColor(35, 35, 35),
                                          Qt::white);
    QTest::newRow("high contrast")
        << themePalette(Qt::black, Qt::white, Qt::black, QColor(255, 255, 0));
}

// On any theme a failed field and the strip keep their text at least 4.5:1 on their background,
// light text where the theme's is light, and stand out from the window; the dimmed card keeps
// enough of its contrast to be told.
void tst_WindowMessages::messagesStayReadableOnEveryTheme()
{
    QFETCH(QPalette, theme);
    const Theme applied(theme);
    // Black text on white paper, 21:1 while it is the current card.
    const QString paper = writeTestPicture(workDir->filePath("paper.png"),
                                           filledPicture(600, 300, qRgb(255, 255, 255)), "PNG");
    const auto window = windowWithCard(paper);
    childNamed<QComboBox>(window.get(), "font_color_combobox")->setCurrentText("black");
    window->generate();
    QVERIFY(!window->cardImage().isNull());

    for (const char *message : {"failure", "notice", "save"}) {
        bringAbout(*window, message);
        QVERIFY2(!shownMessage(window.get()).isEmpty(), message);
        if (QLatin1String(message) == "failure") {
            const QPalette field = childNamed<QLineEdit>(window.get(), "content_edit")->palette();
            QCOMPARE(field.color(QPalette::Text), theme.color(QPalette::Text));
            QVERIFY2(field.color(QPalette::Base) != theme.color(QPalette::Base),
                     "the field is marked");
            const qreal fieldContrast =
                contrastRatio(field.color(QPalette::Text), field.color(QPalette::Base));
            QVERIFY2(fieldContrast >= 4.5, qPrintable(QString("field: %1:1").arg(fieldContrast)));

            // Grabbed from the window, on the window's own background, above the strip.
            QRect above = childNamed<QLabel>(window.get(), "show_label")->geometry();
            above.setBottom(strip(window.get())->geometry().top() - 1);
            const QImage dimmed = window->grab(above).toImage();
            const qreal dimmedContrast = contrastWithin(dimmed, dimmed.rect());
            QVERIFY2(dimmedContrast >= 2,
                     qPrintable(QString("dimmed card: %1:1").arg(dimmedContrast)));
        }

        const QPalette shown = strip(window.get())->palette();
        const QColor text = shown.color(QPalette::WindowText);
        const QColor background = shown.color(QPalette::Window);
        const qreal contrast = contrastRatio(text, background);
        QVERIFY2(contrast >= 4.5, qPrintable(QString("%1: %2:1").arg(message).arg(contrast)));
        QCOMPARE(isLighter(text, background),
                 isLighter(theme.color(QPalette::WindowText), theme.color(QPalette::Window)));
        QVERIFY2(background != theme.color(QPalette::Window), message);
    }
}

QTEST_MAIN(tst_WindowMessages)
#include "tst_windowmessages.moc"
