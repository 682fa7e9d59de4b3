// SPDX-License-Identifier: MIT
#include "cli/commandline.h"
#include "rendering/cardcomposer.h"
#include "rendering/cardlayout.h"
#include "tests/pixelscans.h"
#include "tests/testfiles.h"
#include "tests/windowfields.h"
#include "window/messagestrip.h"
#include "window/newyearcardgui.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCodec>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>

// Drives the card window as a user would and checks what can be seen from outside: the card image,
// the preview, the message strip, the field colours, focus, dialogs and the files written. Before
// each test row a new folder becomes the working directory, and the window's relative default
// paths resolve in it, so the sample folders must be linked before the window is built if it is to
// start with a card. A slot ending in _data fills the table that the slot of the same name reads
// with QFETCH, one run per row. Dialogs are modal and block the call that opens them, so their
// handler is registered before the click or save. Titles of handled dialogs collect in a shared
// list, which also proves when none opened.
class tst_NewyearCardGUI : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls these two around every data row, not just around every test function, so no
    // row sees the folder, files or dialog titles of another.
    void init();
    void cleanup();

    void widgetsHaveTheirDefaultTexts_data();
    void widgetsHaveTheirDefaultTexts();
    void widgetsSitInTheirGridCells_data();
    void widgetsSitInTheirGridCells();
    void windowIsFixedWithTitleColoursAndTabOrder();
    void defaultCardIsShownAtStart();
    void startWithoutDefaultFilesShowsNothing();
    void windowIconIsTheWorkingDirectorysFile();
    void failedCardIsExplainedAndItsFieldMarked_data();
    void failedCardIsExplainedAndItsFieldMarked();
    void noticesSayHowTheCardWasRead_data();
    void noticesSayHowTheCardWasRead();
    void focusableWidgetsHaveUniqueNamesAndThePreviewItsText();
    void keysAct_data();
    void keysAct();
    void droppedFilesGoToTheirFields_data();
    void droppedFilesGoToTheirFields();
    // Qt Test finds a data function by its name, so standing apart from its test in this list does
    // not matter.
    void colourTakesEffectOnlyOnGenerate_data();
    void fileArgumentsGoToTheirFields_data();
    void fileArgumentsGoToTheirFields();
    void missingFileArgumentsAreNamed_data();
    void missingFileArgumentsAreNamed();
    void colourTakesEffectOnlyOnGenerate();
    void pathsAreUsedExactlyAsTyped();

    void choosersFillTheirFields_data();
    void choosersFillTheirFields();
    void cancelledChooserEmptiesTheField_data();
    void cancelledChooserEmptiesTheField();
    void dialogsStartInTheWorkingDirectoryEveryTime();
    void acceptingTheProposedNameWritesCardJpg();
    void pngNameWritesTheExactCard();
    void greyAndOneBitNamesSaveInTheirFormat_data();
    void greyAndOneBitNamesSaveInTheirFormat();
    void savingWithoutACardSaysSoAndWritesNothing();
    void failedSaveIsReportedAndKeepsTheCard_data();
    void failedSaveIsReportedAndKeepsTheCard();

private:
    // To be called before makeWindow when a test needs a card at the start, since the window makes
    // its first card while it is being constructed.
    void linkSampleData();
    // The caller owns the window. Held in a local variable, it is destroyed when the test function
    // returns, before cleanup() takes the folder away.
    std::unique_ptr<newyearCardGUI> makeWindow();
    // Handles the next modal dialog once it is open; seenDialogs records its title.
    void whenDialogOpens(std::function<void(QDialog *)> handle);
    // Lists plain files directly in the folder. The linked sample folders are directories and do
    // not count, so an empty list means that the window wrote nothing here.
    QStringList filesInWorkDir() const;

    // Set by init() and released by cleanup(), so it is null between rows. Paths built from it are
    // absolute, while the window's defaults are relative to the same folder.
    std::unique_ptr<CurrentTestFolder> workDir;
    // Titles in the order the dialogs opened. A test that expects no dialog compares this with an
    // empty list.
    QStringList seenDialogs;
};

namespace {

// Identifies the pixmap in the preview, with 0 for none. Two equal keys mean the label still holds
// the same pixmap, which is how tests tell a kept preview from a newly made one that might look
// alike.
qint64 previewKey(QWidget *window)
{
    // The argument selects the overload that returns the pixmap itself instead of a pointer to it,
    // so a label without a pixmap gives a null pixmap to test.
    const QPixmap pixmap = childNamed<QLabel>(window, "show_label")->pixmap(Qt::ReturnByValue);
    return pixmap.isNull() ? 0 : pixmap.cacheKey();
}

// Types a path into a file dialog's name field, as a user would.
void typeFileName(QDialog *dialog, const QString &path)
{
    // This is the object name of the name field in Qt's own file dialog; a platform's native
    // dialog has no such child. A failing QVERIFY returns from this helper alone, so the calling
    // handler still goes on to close the dialog.
    auto *name = dialog->findChild<QLineEdit *>("fileNameEdit");
    QVERIFY(name);
    name->setText(path);
}

// Typed as a plain label because most checks need just its text and visibility;
// missingFileArgumentsAreNamed casts it further to read the kind of message.
QLabel *strip(QWidget *window)
{
    return childNamed<QLabel>(window, "message_strip");
}

// What the message strip says; empty while it is hidden.
QString shownMessage(QWidget *window)
{
    // isVisibleTo asks whether the strip would show if the window did. isVisible would be false in
    // the many tests that never show the window, and their messages would read as empty.
    return strip(window)->isVisibleTo(window) ? strip(window)->text() : QString();
}

// Base is the palette role a line edit paints behind its text, so a change here is the mark a
// failed card puts on its field.
QColor fieldColor(QWidget *window, const char *name)
{
    return childNamed<QWidget>(window, name)->palette().color(QPalette::Base);
}

QRgb previewCentre(QWidget *window)
{
    // grab() renders the label as it appears on screen, dimming included. previewKey looks at the
    // stored pixmap instead, so the two together can tell a dimmed card from a replaced one.
    QLabel *label = childNamed<QLabel>(window, "show_label");
    return label->grab().toImage().pixel(label->rect().center());
}

// Reads what a screen reader would be given. A widget without an accessible interface yields an
// empty string, which the callers' checks then report as a failure.
QString accessibleText(QWidget *widget, QAccessible::Text kind)
{
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(widget);
    return face ? face->text(kind) : QString();
}

// Drags `urls` onto `target` and drops them there; true when the drop was taken.
bool drop(QWidget *target, const QList<QUrl> &urls)
{
    // Both events below keep a pointer to this object. It may live on the stack because sendEvent
    // delivers at once and returns after the handler has run.
    QMimeData data;
    data.setUrls(urls);
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    // A target that refuses the drag gets no drop, just as in a real drag. The refusal itself is
    // the result for rows that offer two files.
    if (!enter.isAccepted())
        return false;
    QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &dropped);
    return dropped.isAccepted();
}

// Looks for the exact colour, so blended edge pixels of a letter do not count. It relies on
// colorBounds giving a null rectangle when no pixel matches.
bool hasPixel(const QImage &image, QRgb color)
{
    return !colorBounds(image, color).isNull();
}

} // namespace

void tst_NewyearCardGUI::init()
{
    workDir = std::make_unique<CurrentTestFolder>();
    QVERIFY(workDir->isValid());
    // From here on relative paths such as "contents/1.card" mean files in the new folder. If a
    // check in init() fails, Qt Test does not run the test function for that row.
    QVERIFY(workDir->enter());
    seenDialogs.clear();
}

void tst_NewyearCardGUI::cleanup()
{
    // A dialog a test waited for in vain must not be handled in the next test's stead.
    qDeleteAll(findChildren<QTimer *>());
    // Windows are locals of the tests and are gone by now, so nothing still works in the folder
    // when it is released.
    workDir.reset();
}

void tst_NewyearCardGUI::linkSampleData()
{
    // The folder names must match the window's default paths and its icon path, "icon/icon.png".
    // The loop stops at the first folder that cannot be linked or copied.
    for (const char *folder : {"contents", "bgimages", "fonts", "icon"})
        QVERIFY(linkOrCopy(sampleFile(folder), workDir->filePath(folder)));
}

std::unique_ptr<newyearCardGUI> tst_NewyearCardGUI::makeWindow()
{
    return std::make_unique<newyearCardGUI>();
}

// Inside, the leading :: reaches the free helper of the same name; without it the member would
// call itself. One call covers one dialog, so a test that expects three dialogs registers three
// times.
void tst_NewyearCardGUI::whenDialogOpens(std::function<void(QDialog *)> handle)
{
    ::whenDialogOpens(this, [this, handle](QDialog *dialog) {
        // Recorded before the handler runs, so the title is kept even when a check in the handler
        // returns early.
        seenDialogs << dialog->windowTitle();
        handle(dialog);
    });
}

QStringList tst_NewyearCardGUI::filesInWorkDir() const
{
    return QDir(workDir->path()).entryList(QDir::Files | QDir::NoDotAndDotDot);
}

void tst_NewyearCardGUI::widgetsHaveTheirDefaultTexts_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("text");
    // An ampersand would count as part of the text here, so the Alt shortcuts that keysAct presses
    // must not put one into these labels.
    QTest::newRow("content_label") << QByteArray("content_label") << "内容路径:";
    QTest::newRow("bg_label") << QByteArray("bg_label") << "背景路径:";
    QTest::newRow("font_label") << QByteArray("font_label") << "字体路径:";
    QTest::newRow("fontcolor_label") << QByteArray("fontcolor_label") << "字体颜色:";
    // The preview carries a pixmap and no text. Here it is without even that, since this test
    // links no sample files and the window starts without a card.
    QTest::newRow("show_label") << QByteArray("show_label") << "";
    QTest::newRow("content_edit") << QByteArray("content_edit") << "contents/1.card";
    QTest::newRow("bg_edit") << QByteArray("bg_edit") << "bgimages/1.png";
    QTest::newRow("font_edit") << QByteArray("font_edit") << "fonts/font.TTF";
    QTest::newRow("choose_content_button") << QByteArray("choose_content_button") << "选择路径";
    QTest::newRow("choose_bg_button") << QByteArray("choose_bg_button") << "选择路径";
    QTest::newRow("choose_font_button") << QByteArray("choose_font_button") << "选择路径";
    QTest::newRow("generate_button") << QByteArray("generate_button") << "生成贺卡";
    QTest::newRow("save_button") << QByteArray("save_button") << "保存贺卡";
}

void tst_NewyearCardGUI::widgetsHaveTheirDefaultTexts()
{
    QFETCH(QByteArray, name);
    QFETCH(QString, text);
    const auto window = makeWindow();
    QWidget *widget = childNamed<QWidget>(window.get(), name.constData());
    // The widgets must be direct children of the window, not sit inside a container widget.
    QCOMPARE(widget->parentWidget(), window.get());
    // Labels, line edits and buttons share no base class with a text() method, but each has a
    // "text" property, so one comparison serves them all.
    QCOMPARE(widget->property("text").toString(), text);
}

void tst_NewyearCardGUI::widgetsSitInTheirGridCells_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QRect>("cell"); // column, row, column span, row span
    QTest::newRow("show_label") << QByteArray("show_label") << QRect(0, 0, 5, 5);
    QTest::newRow("content_label") << QByteArray("content_label") << QRect(0, 5, 1, 1);
    // Reads as column 1, row 5, three columns wide and one row high, so the field fills columns 1
    // to 3 between its label in column 0 and its button in column 4.
    QTest::newRow("content_edit") << QByteArray("content_edit") << QRect(1, 5, 3, 1);
    QTest::newRow("choose_content_button")
        << QByteArray("choose_content_button") << QRect(4, 5, 1, 1);
    QTest::newRow("bg_label") << QByteArray("bg_label") << QRect(0, 6, 1, 1);
    QTest::newRow("bg_edit") << QByteArray("bg_edit") << QRect(1, 6, 3, 1);
    QTest::newRow("choose_bg_button") << QByteArray("choose_bg_button") << QRect(4, 6, 1, 1);
    QTest::newRow("font_label") << QByteArray("font_label") << QRect(0, 7, 1, 1);
    QTest::newRow("font_edit") << QByteArray("font_edit") << QRect(1, 7, 3, 1);
    QTest::newRow("choose_font_button") << QByteArray("choose_font_button") << QRect(4, 7, 1, 1);
    QTest::newRow("fontcolor_label") << QByteArray("fontcolor_label") << QRect(0, 8, 1, 1);
    QTest::newRow("font_color_combobox") << QByteArray("font_color_combobox") << QRect(1, 8, 1, 1);
    QTest::newRow("generate_button") << QByteArray("generate_button") << QRect(3, 8, 1, 1);
    QTest::newRow("save_button") << QByteArray("save_button") << QRect(4, 8, 1, 1);
}

void tst_NewyearCardGUI::widgetsSitInTheirGridCells()
{
    QFETCH(QByteArray, name);
    QFETCH(QRect, cell);
    const auto window = makeWindow();
    auto *grid = qobject_cast<QGridLayout *>(window->layout());
    QVERIFY(grid);
    // Five rows under the preview and four rows of controls make nine.
    QCOMPARE(grid->rowCount(), 9);
    QCOMPARE(grid->columnCount(), 5);
    // The table above has fourteen rows, one for each item, so the message strip can have no cell
    // of its own. A widget newly added to the grid must raise this number and gain a row in the
    // table.
    QCOMPARE(grid->count(), 14); // column 2 of the last row stays empty
    // getItemPosition leaves these untouched when the index is invalid. Starting at -1, a widget
    // that is not in the grid at all therefore fails the comparison instead of matching a cell by
    // chance.
    int row = -1, column = -1, rowSpan = -1, columnSpan = -1;
    grid->getItemPosition(grid->indexOf(childNamed<QWidget>(window.get(), name.constData())), &row,
                          &column, &rowSpan, &columnSpan);
    QCOMPARE(QRect(column, row, columnSpan, rowSpan), cell);
}

void tst_NewyearCardGUI::windowIsFixedWithTitleColoursAndTabOrder()
{
    const auto window = makeWindow();
    QCOMPARE(window->windowTitle(), QString("新年贺卡生成器-Ostrelle"));
    QCOMPARE(window->minimumSize(), QSize(600, 500));
    QCOMPARE(window->maximumSize(), QSize(600, 500));
    // The size limits are also tried in practice: on a window already on screen, a resize to 900
    // by 700 must be held at 600 by 500.
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    window->resize(900, 700);
    QCOMPARE(window->size(), QSize(600, 500));

    auto *colors = childNamed<QComboBox>(window.get(), "font_color_combobox");
    QStringList items;
    for (int i = 0; i < colors->count(); ++i)
        items << colors->itemText(i);
    // The order counts, not just the names. Index 0 is the colour of the card made at the start,
    // and colourTakesEffectOnlyOnGenerate walks down this list to reach blue.
    QCOMPARE(items, QStringList({"red", "white", "black", "blue", "yellow", "green"}));
    QCOMPARE(colors->currentIndex(), 0);
    QVERIFY(!colors->isEditable());

    auto *preview = childNamed<QLabel>(window.get(), "show_label");
    QCOMPARE(preview->maximumSize(), QSize(600, 300));

    // A label hands the focus from its shortcut to its buddy, which is what ties the label to the
    // field for the keyboard and for screen readers.
    QCOMPARE(childNamed<QLabel>(window.get(), "content_label")->buddy(),
             childNamed<QWidget>(window.get(), "content_edit"));
    const QStringList order{"content_edit",
                            "choose_content_button",
                            "bg_edit",
                            "choose_bg_button",
                            "font_edit",
                            "choose_font_button",
                            "font_color_combobox",
                            "generate_button",
                            "save_button"};
    QWidget *widget = childNamed<QWidget>(window.get(), "content_edit");
    for (const QString &name : order) {
        QCOMPARE(widget->objectName(), name);
        // The focus chain also holds widgets where Tab does not stop, such as labels, so these are
        // skipped before the next name is compared. The chain is a ring, so the step after the
        // last name simply comes round again; the loop ends because the fields accept focus.
        do
            widget = widget->nextInFocusChain();
        while (widget->focusPolicy() == Qt::NoFocus || !widget->isEnabled());
    }
}

void tst_NewyearCardGUI::defaultCardIsShownAtStart()
{
    linkSampleData();
    const auto window = makeWindow();
    // The card takes its size from the background picture, not from the preview, which is limited
    // to 600 by 300.
    QCOMPARE(window->cardImage().size(), QImage(sampleFile("bgimages/1.png")).size());
    QCOMPARE(window->cardImage().format(), QImage::Format_RGB888);
    // The same inputs, composed without the window, must give the same pixels. The arguments
    // repeat the default texts of the three fields and the first colour of the box, so changing a
    // default means changing them here too.
    const std::optional<QImage> expected = composeCard("contents/1.card", "bgimages/1.png",
                                                       "fonts/font.TTF", "red", cardTextPixelSize);
    QVERIFY(expected);
    QCOMPARE(window->cardImage(), *expected);
    QVERIFY(previewKey(window.get()) != 0);
    QVERIFY(!window->windowIcon().isNull());
}

// The icon is the working directory's "icon/icon.png"; without one the window sets none and the
// platform's own shows.
void tst_NewyearCardGUI::windowIconIsTheWorkingDirectorysFile()
{
    QVERIFY(QDir().mkpath("icon"));
    writeTestPicture("icon/icon.png", filledPicture(64, 64, qRgb(0, 0, 255)), "PNG");
    const auto window = makeWindow();
    QVERIFY(!window->windowIcon().isNull());
    // The 64 by 64 icon is scaled to 32 by 32. As it is one solid blue, the middle pixel keeps its
    // exact colour whatever the scaling does.
    QCOMPARE(window->windowIcon().pixmap(32, 32).toImage().pixel(16, 16), qRgb(0, 0, 255));

    QVERIFY(QFile::remove("icon/icon.png"));
    QVERIFY(makeWindow()->windowIcon().isNull());
}

void tst_NewyearCardGUI::startWithoutDefaultFilesShowsNothing()
{
    // The folder is empty here, so the default paths lead nowhere. The window must still open,
    // without card, preview or icon, and must say what is missing.
    const auto window = makeWindow();
    QVERIFY(window->cardImage().isNull());
    QCOMPARE(previewKey(window.get()), 0);
    QVERIFY(window->windowIcon().isNull());
    const QString message = shownMessage(window.get());
    // The path in the message uses the system's own separator, a backslash on Windows, so the
    // expected text is converted in the same way.
    QVERIFY2(
        message.contains("内容路径“" + QDir::toNativeSeparators("contents/1.card") + "”不存在"),
        qPrintable(message));
    QVERIFY2(!message.contains("上一张"), "there is no earlier card");
}

void tst_NewyearCardGUI::failedCardIsExplainedAndItsFieldMarked_data()
{
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("message");
    QTest::newRow("missing content") << QByteArray("content_edit") << "contents/missing.card"
                                     << "内容路径“contents/missing.card”不存在";
    QTest::newRow("content is a folder") << QByteArray("content_edit") << "contents"
                                         << "内容路径“contents”是文件夹";
    // An empty path has a wording of its own, because "does not exist" with nothing between the
    // quotation marks would not tell the user what to do.
    QTest::newRow("empty background path") << QByteArray("bg_edit") << ""
                                           << "背景路径是空的";
    // The file exists and can be read, but is text. With the font row below, this checks that a
    // path is judged by the file's content and not just by its existence.
    QTest::newRow("background not a picture") << QByteArray("bg_edit") << "contents/1.card"
                                              << "背景路径“contents/1.card”不是本程序能读取的图片";
    QTest::newRow("font not a font") << QByteArray("font_edit") << "bgimages/1.png"
                                     << "字体路径“bgimages/1.png”不是字体文件";
}

// A failed card says which field and why, marks the field, and dims the earlier card, which
// saving then does not write; the next card clears it all.
void tst_NewyearCardGUI::failedCardIsExplainedAndItsFieldMarked()
{
    QFETCH(QByteArray, field);
    QFETCH(QString, path);
    QFETCH(QString, message);
    // The paths the messages name are written as the system writes them.
    message = QDir::toNativeSeparators(message);
    linkSampleData();
    const auto window = makeWindow();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    // The key, the brightness and the field colour are taken while the start card is good; the
    // rest of the test measures against these three values.
    const qint64 shown = previewKey(window.get());
    const QRgb bright = previewCentre(window.get());
    const QColor unmarked = fieldColor(window.get(), field.constData());
    QCOMPARE(shownMessage(window.get()), QString());

    auto *edit = childNamed<QLineEdit>(window.get(), field.constData());
    const QString good = edit->text();
    edit->setText(path);
    QTest::mouseClick(childNamed<QPushButton>(window.get(), "generate_button"), Qt::LeftButton);
    QVERIFY(window->cardImage().isNull());
    // The pixmap must stay the same one although the label looks different, so dimming has to
    // leave the stored preview alone. That is also what lets the preview be compared by its key
    // after a failure.
    QCOMPARE(previewKey(window.get()), shown);
    QVERIFY2(previewCentre(window.get()) != bright, "the earlier card is dimmed");
    const QString said = shownMessage(window.get());
    QVERIFY2(said.startsWith("无法生成贺卡：" + message), qPrintable(said));
    QVERIFY2(said.contains("预览中变淡的是上一张贺卡"), qPrintable(said));
    QVERIFY(fieldColor(window.get(), field.constData()) != unmarked);
    // The mark must point at one field. The other two have usable paths and keep their normal
    // colour.
    for (const char *other : {"content_edit", "bg_edit", "font_edit"})
        if (field != other)
            QCOMPARE(fieldColor(window.get(), other), unmarked);
    // The field's accessible description is the first sentence of the message, up to and including
    // the first Chinese full stop. The dots in file names are different characters and do not end
    // it.
    QCOMPARE(accessibleText(edit, QAccessible::Description), said.left(said.indexOf("。") + 1));

    // No dialog is expected. Should one open all the same, this handler closes it so that the
    // click below can return, and its title in seenDialogs fails the test instead of leaving it
    // hanging. cleanup() discards the handler if it was not used.
    whenDialogOpens([](QDialog *dialog) { dialog->reject(); });
    QTest::mouseClick(childNamed<QPushButton>(window.get(), "save_button"), Qt::LeftButton);
    // Gives a dialog that opens late the time to appear and be recorded before the list is
    // checked.
    QTest::qWait(50);
    QCOMPARE(seenDialogs, QStringList());
    QVERIFY2(shownMessage(window.get()).contains("没有可保存的贺卡"),
             qPrintable(shownMessage(window.get())));
    QCOMPARE(filesInWorkDir(), QStringList());

    // Putting the path back alone is not enough; the card has to be made again, and then message,
    // mark and dimming must all be gone.
    edit->setText(good);
    QTest::mouseClick(childNamed<QPushButton>(window.get(), "generate_button"), Qt::LeftButton);
    QVERIFY(!window->cardImage().isNull());
    QCOMPARE(shownMessage(window.get()), QString());
    QCOMPARE(fieldColor(window.get(), field.constData()), unmarked);
    QCOMPARE(previewCentre(window.get()), bright);
}

void tst_NewyearCardGUI::noticesSayHowTheCardWasRead_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("turnedPhoto");
    QTest::addColumn<QString>("notice");
    const QString text = QStringLiteral("新年快乐\r\n万事如意");
    // The byte order mark of little-endian UTF-16, with its length given explicitly. The loop
    // below appends the two bytes of each UTF-16 unit as they lie in memory.
    QByteArray utf16le("\xFF\xFE", 2);
    for (const QChar unit : text)
        utf16le += QByteArray(reinterpret_cast<const char *>(&unit), 2); // little-endian machine
    QTest::newRow("UTF-8 says nothing") << text.toUtf8() << false << "";
    QTest::newRow("UTF-16") << utf16le << false << "已按 UTF-16LE 读取";
    // These bytes cannot be UTF-8: after D0 it requires a byte from 80 to BF, and C2 is not one.
    // The reader therefore has to settle on another encoding and name it.
    QTest::newRow("GB18030") << QByteArray("\xD0\xC2\xC4\xEA") << false << "已按 GB18030 读取";
    // Encoded by Qt's codec from readable text in traditional characters, so the row shows what
    // the card says instead of a list of bytes.
    QTest::newRow("Big5") << QTextCodec::codecForName("Big5")->fromUnicode(
                                 QStringLiteral("親愛的朋友：\n新年快樂！\n萬事如意\n朋友敬上"))
                          << false << "已按 Big5 读取";
    QTest::newRow("a byte not UTF-8, read as the code page it looks like")
        << QByteArray("A\xFF") << false << "已按 windows-1252 读取";
    // In UTF-8, E9 opens a sequence of three bytes, but the content ends there. The card is still
    // made, with the replacement character in that place, and the notice says so.
    QTest::newRow("like no encoding") << QByteArray("Jos\xE9") << false << "显示为 \uFFFD";
    QTest::newRow("orientation tag") << text.toUtf8() << true << "方向标记";
}

void tst_NewyearCardGUI::noticesSayHowTheCardWasRead()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, turnedPhoto);
    QFETCH(QString, notice);
    linkSampleData();
    const auto window = makeWindow();
    childNamed<QLineEdit>(window.get(), "content_edit")
        ->setText(writeTestFile(workDir->filePath("read.card"), content));
    if (turnedPhoto)
        childNamed<QLineEdit>(window.get(), "bg_edit")
            ->setText(writeTestFile(workDir->filePath("turned.jpg"),
                                    turnedJpeg(filledPicture(400, 200, qRgb(200, 200, 240)))));
    // Called directly, since this test is about the reading of the files and not about the button.
    window->generate();
    // Holds for each row: an unusual encoding or an orientation tag leads to a notice beside the
    // card, not to a failure.
    QVERIFY(!window->cardImage().isNull());
    if (turnedPhoto)
        QCOMPARE(window->cardImage().size(), QSize(400, 200));
    const QString said = shownMessage(window.get());
    // An empty notice means the strip must be silent; an empty string would otherwise be contained
    // in whatever message there is, and the row would prove nothing.
    QVERIFY2(notice.isEmpty() ? said.isEmpty() : said.contains(notice), qPrintable(said));
}

void tst_NewyearCardGUI::focusableWidgetsHaveUniqueNamesAndThePreviewItsText()
{
    linkSampleData();
    const auto window = makeWindow();
    QStringList names;
    for (QWidget *widget : window->findChildren<QWidget *>()) {
        if (widget->focusPolicy() == Qt::NoFocus || !widget->isVisibleTo(window.get()))
            continue;
        const QString name = accessibleText(widget, QAccessible::Name);
        QVERIFY2(!name.isEmpty(), qPrintable(widget->objectName()));
        // A screen reader user hears the name without seeing the neighbouring label. The three
        // chooser buttons all show the same text, so each needs an accessible name that says what
        // it chooses.
        QVERIFY2(!names.contains(name), qPrintable(name));
        names << name;
    }
    QVERIFY2(names.contains("选择内容文件") && names.contains("选择背景图片") &&
                 names.contains("选择字体文件"),
             qPrintable(names.join(' ')));

    QFile content(sampleFile("contents/1.card"));
    QVERIFY(content.open(QIODevice::ReadOnly));
    const QString description =
        accessibleText(childNamed<QLabel>(window.get(), "show_label"), QAccessible::Description);
    // The preview is a picture of text, so its description has to carry the text itself. Both ends
    // are trimmed because white space around the file's content says nothing.
    QCOMPARE(description, QString::fromUtf8(content.readAll()).trimmed());
}

void tst_NewyearCardGUI::keysAct_data()
{
    QTest::addColumn<QByteArray>("widget");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("effect"); // "card", "save", or the name of the focused field
    // Held as an int because the column is one: QFETCH needs the stored type to match the fetched
    // type exactly.
    const int none = Qt::NoModifier;
    QTest::newRow("Return in the content field")
        << QByteArray("content_edit") << int(Qt::Key_Return) << none << "card";
    QTest::newRow("Return in the background field")
        << QByteArray("bg_edit") << int(Qt::Key_Return) << none << "card";
    QTest::newRow("Enter in the font field")
        << QByteArray("font_edit") << int(Qt::Key_Enter) << none << "card";
    QTest::newRow("Return on the colour box")
        << QByteArray("font_color_combobox") << int(Qt::Key_Return) << none << "card";
    QTest::newRow("Return on a focused 生成贺卡")
        << QByteArray("generate_button") << int(Qt::Key_Return) << none << "card";
    QTest::newRow("Ctrl+S") << QByteArray("content_edit") << int(Qt::Key_S)
                            << int(Qt::ControlModifier) << "save";
    // Focus starts on the save button so that arriving in the content field must be the work of
    // the shortcut. The other three shortcut rows start in the content field for the same reason.
    QTest::newRow("content mnemonic")
        << QByteArray("save_button") << int(Qt::Key_C) << int(Qt::AltModifier) << "content_edit";
    QTest::newRow("background mnemonic")
        << QByteArray("content_edit") << int(Qt::Key_B) << int(Qt::AltModifier) << "bg_edit";
    QTest::newRow("font mnemonic")
        << QByteArray("content_edit") << int(Qt::Key_F) << int(Qt::AltModifier) << "font_edit";
    QTest::newRow("colour mnemonic") << QByteArray("content_edit") << int(Qt::Key_L)
                                     << int(Qt::AltModifier) << "font_color_combobox";
}

void tst_NewyearCardGUI::keysAct()
{
    QFETCH(QByteArray, widget);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, effect);
    // Started elsewhere, the window has no card until the paths are set.
    const auto window = makeWindow();
    // The working directory is empty, so these are paths to the samples themselves. Setting them
    // makes no card, which means that a card found after the key press was made by that key.
    for (const auto &[field, sample] :
         {std::pair{"content_edit", "contents/1.card"}, std::pair{"bg_edit", "bgimages/1.png"},
          std::pair{"font_edit", "fonts/font.TTF"}})
        childNamed<QLineEdit>(window.get(), field)->setText(sampleFile(sample));
    window->show();
    window->activateWindow();
    // Shortcuts and keyboard focus work in the active window, so the key must wait until this one
    // is.
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    QWidget *target = childNamed<QWidget>(window.get(), widget.constData());
    target->setFocus();
    whenDialogOpens([](QDialog *dialog) { dialog->reject(); });
    QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QTest::qWait(50);

    // The checks run for each row in both directions: a key that should save or move the focus
    // must not make a card as well, and a key that makes one must not trigger the saving message.
    QCOMPARE(!window->cardImage().isNull(), effect == "card");
    QCOMPARE(seenDialogs, QStringList());
    // Without a card, saving says so.
    QCOMPARE(shownMessage(window.get()).startsWith("没有可保存的贺卡"), effect == "save");
    if (effect != "card" && effect != "save")
        QCOMPARE(QApplication::focusWidget(),
                 childNamed<QWidget>(window.get(), qPrintable(effect)));
}

void tst_NewyearCardGUI::droppedFilesGoToTheirFields_data()
{
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QStringList>("dropped"); // sample files
    QTest::addColumn<QByteArray>("field");    // the field that takes the path; empty: refused
    QTest::newRow("picture on its field")
        << QByteArray("bg_edit") << QStringList{"bgimages/1.png"} << QByteArray("bg_edit");
    // A field takes whatever file is dropped on it, without looking at the content; sorting by
    // content is done by the preview alone.
    QTest::newRow("any file on a field")
        << QByteArray("font_edit") << QStringList{"contents/1.card"} << QByteArray("font_edit");
    QTest::newRow("two files on a field")
        << QByteArray("content_edit") << QStringList{"contents/1.card", "fonts/font.TTF"}
        << QByteArray();
    QTest::newRow("picture on the preview")
        << QByteArray("show_label") << QStringList{"bgimages/1.png"} << QByteArray("bg_edit");
    QTest::newRow("font on the preview")
        << QByteArray("show_label") << QStringList{"fonts/font.TTF"} << QByteArray("font_edit");
    QTest::newRow("text on the preview")
        << QByteArray("show_label") << QStringList{"contents/1.card"} << QByteArray("content_edit");
    // Two files are refused even though each would fit a different field, so no field may change.
    QTest::newRow("two files on the preview")
        << QByteArray("show_label") << QStringList{"bgimages/1.png", "fonts/font.TTF"}
        << QByteArray();
}

// One local file dropped on a field replaces its text with the file's path; dropped on the
// preview it goes to the field its content fits, and the card is made.
void tst_NewyearCardGUI::droppedFilesGoToTheirFields()
{
    QFETCH(QByteArray, target);
    QFETCH(QStringList, dropped);
    QFETCH(QByteArray, field);
    linkSampleData();
    const auto window = makeWindow();
    // The dropped samples are the files the window already uses, so a card made from them in red
    // would equal the old one. Choosing blue, which by itself changes no card, makes a newly
    // composed card recognisable.
    childNamed<QComboBox>(window.get(), "font_color_combobox")->setCurrentText("blue");
    const QImage before = window->cardImage();
    QList<QUrl> urls;
    for (const QString &file : dropped)
        urls << QUrl::fromLocalFile(sampleFile(file));
    QStringList texts;
    for (const char *name : {"content_edit", "bg_edit", "font_edit"})
        texts << childNamed<QLineEdit>(window.get(), name)->text();

    QCOMPARE(drop(childNamed<QWidget>(window.get(), target.constData()), urls), !field.isEmpty());
    for (const char *name : {"content_edit", "bg_edit", "font_edit"}) {
        const QString text = childNamed<QLineEdit>(window.get(), name)->text();
        // texts holds the three earlier texts in field order. An untouched field takes its own off
        // the front; the field that got the path does not, so its old text is removed below to
        // keep the rest in step. With bg_edit as the field, content uses the first, the second is
        // dropped, and the font uses the third.
        QCOMPARE(text, field == name ? sampleFile(dropped.first()) : texts.takeFirst());
        if (field == name)
            texts.removeFirst();
    }
    // A drop on a field just fills it in. A drop on the preview also makes the card, provided it
    // was accepted.
    const bool made = target == "show_label" && !field.isEmpty();
    QCOMPARE(window->cardImage() != before, made);
    if (made)
        QVERIFY2(hasPixel(window->cardImage(), qRgb(0, 0, 255)), "made from the fields");
}

void tst_NewyearCardGUI::fileArgumentsGoToTheirFields_data()
{
    QTest::addColumn<QStringList>("arguments"); // after the program's name; @ is the test's folder
    QTest::addColumn<QString>("action");        // window, render or misuse
    QTest::addColumn<QStringList>("fields");    // content, background and font the window shows
    QTest::addColumn<QSize>("card");            // the card made; 0 x 0: none

    const QStringList samples{"contents/1.card", "bgimages/1.png", "fonts/font.TTF"};
    // The size of the sample background, which the card takes over. The 320 by 240 below is the
    // size of the green picture the test writes, so the size alone shows which background was
    // used.
    const QSize sampleCard(1200, 600);
    const QSize green(320, 240);
    QTest::newRow("no files") << QStringList() << "window" << samples << sampleCard;
    QTest::newRow("a picture") << QStringList{"@/green.png"} << "window"
                               << QStringList{samples[0], "@/green.png", samples[2]} << green;
    // The URL has to be turned into a plain path before it reaches the field, so the expected text
    // is the same as in the row above.
    QTest::newRow("a file URL") << QStringList{"@url/green.png"} << "window"
                                << QStringList{samples[0], "@/green.png", samples[2]} << green;
    // The order of the arguments differs from the order of the fields, so the files must be placed
    // by what they contain.
    QTest::newRow("font, text and picture")
        << QStringList{"@/font.ttf", "@/text.card", "@/green.png"} << "window"
        << QStringList{"@/text.card", "@/green.png", "@/font.ttf"} << green;
    QTest::newRow("the later of two pictures")
        << QStringList{"bgimages/1.png", "@/green.png"} << "window"
        << QStringList{samples[0], "@/green.png", samples[2]} << green;
    // The test writes a text file called "render". In second place the word is looked up as a file
    // and becomes the content, shown exactly as given.
    QTest::newRow("a file named render after a file")
        << QStringList{"@/green.png", "render"} << "window"
        << QStringList{"render", "@/green.png", samples[2]} << green;
    // In first place the word is the command, although a file of that name exists. The empty
    // fields and size are not looked at, because the test returns before it builds a window.
    QTest::newRow("render first") << QStringList{"render", "--content", "x"} << "misuse"
                                  << QStringList() << QSize();
    // What names no file is Qt's, which ignores it: the window makes its card without it.
    QTest::newRow("unknown options and a word")
        << QStringList{"--bogus", "-foo", "hello"} << "window" << samples << sampleCard;
    QTest::newRow("a render option with files")
        << QStringList{"@/green.png", "--content", "@/text.card"} << "window"
        << QStringList{"@/text.card", "@/green.png", samples[2]} << green;
    // A folder exists but is not a file, so it is passed over like an unknown word.
    QTest::newRow("a folder") << QStringList{"@"} << "window" << samples << sampleCard;
}

// Files named on the command line are placed as a drop on the preview places them, then the
// card is made once; "render" is the command only as the first argument, and words that name no
// file change nothing.
void tst_NewyearCardGUI::fileArgumentsGoToTheirFields()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, action);
    QFETCH(QStringList, fields);
    QFETCH(QSize, card);
    linkSampleData();
    writeTestPicture(workDir->filePath("green.png"), filledPicture(320, 240, qRgb(0, 255, 0)),
                     "PNG");
    QVERIFY(QFile::copy(sampleFile("fonts/font.TTF"), workDir->filePath("font.ttf")));
    writeTestFile(workDir->filePath("text.card"), "新年快乐");
    writeTestFile(workDir->filePath("render"), "新年快乐");
    QStringList argv{"newyear-card"};
    // "@url" is replaced before the plain "@"; the other way round, "@url/green.png" would become
    // the folder's path with "url" stuck to its end. The copy is needed because replace() changes
    // the string it is called on.
    for (const QString &argument : arguments)
        argv << QString(argument)
                    .replace(QLatin1String("@url"), QUrl::fromLocalFile(workDir->path()).toString())
                    .replace('@', workDir->path());

    CommandLine command = parseCommandLine(argv);
    // What the application leaves once it has taken Qt's options, none here, is read again.
    if (command.action == CommandLine::Action::Window)
        command = parseWindowArguments(argv);
    // Turns the action into a word, so a failing comparison prints two readable names.
    const QMap<CommandLine::Action, QString> actions{{CommandLine::Action::Window, "window"},
                                                     {CommandLine::Action::Render, "render"},
                                                     {CommandLine::Action::Misuse, "misuse"}};
    QCOMPARE(actions.value(command.action), action);
    if (command.action != CommandLine::Action::Window)
        return;
    newyearCardGUI window(command.files);
    QStringList shown;
    for (const char *name : {"content_edit", "bg_edit", "font_edit"})
        shown << childNamed<QLineEdit>(&window, name)->text();
    // The expected fields get the same folder put in for "@". The sample paths contain none and
    // stay relative, as the window shows its defaults.
    QCOMPARE(shown, fields.replaceInStrings("@", workDir->path()));
    QCOMPARE(window.cardImage().size(), card);
    // The last column and row of the 320 by 240 picture. Green there shows that the picture itself
    // is the background, in a corner that the text must leave free.
    if (card == QSize(320, 240))
        QCOMPARE(window.cardImage().pixel(319, 239), qRgb(0, 255, 0));
}

void tst_NewyearCardGUI::missingFileArgumentsAreNamed_data()
{
    QTest::addColumn<bool>("samples"); // the working directory has the default files
    QTest::addColumn<QString>("kind"); // of the strip's message
    QTest::newRow("beside the default card") << true << "notice";
    QTest::newRow("in a folder without the default files") << false << "failure";
}

// A file: URL whose file is not there is named in the strip; the card is made without it.
void tst_NewyearCardGUI::missingFileArgumentsAreNamed()
{
    QFETCH(bool, samples);
    QFETCH(QString, kind);
    if (samples)
        linkSampleData();
    const QString gone = workDir->filePath("gone.png");
    // Built directly because makeWindow passes no files. The URL names a picture that was not
    // created, yet parseWindowArguments must keep it so that the window can report it.
    newyearCardGUI window(
        parseWindowArguments({"newyear-card", QUrl::fromLocalFile(gone).toString()}).files);
    // The missing file must not replace the default path, so with the samples in place the card is
    // still made from the default background.
    QCOMPARE(childNamed<QLineEdit>(&window, "bg_edit")->text(), QString("bgimages/1.png"));
    QCOMPARE(window.cardImage().isNull(), !samples);
    const QString said = shownMessage(&window);
    QVERIFY2(said.startsWith("要打开的文件不存在：“" + QDir::toNativeSeparators(gone) + "”"),
             qPrintable(said));
    // Without the default files two things went wrong, and the one message has to name both, the
    // missing argument first.
    QCOMPARE(said.contains("内容路径“" + QDir::toNativeSeparators("contents/1.card") + "”不存在"),
             !samples);
    const auto *shown = qobject_cast<MessageStrip *>(strip(&window));
    QVERIFY(shown);
    // The missing argument alone is a notice, since a card was made. It becomes a failure when
    // there is no card either.
    QCOMPARE(shown->kind(),
             kind == "notice" ? MessageStrip::Kind::Notice : MessageStrip::Kind::Failure);
}

void tst_NewyearCardGUI::colourTakesEffectOnlyOnGenerate_data()
{
    QTest::addColumn<int>("key");        // confirms blue in the open list; 0: set in the closed box
    QTest::addColumn<bool>("pathFails"); // the content field names no file meanwhile
    QTest::newRow("set in the box") << 0 << false;
    QTest::newRow("Return in the open list") << int(Qt::Key_Return) << false;
    QTest::newRow("Enter in the open list") << int(Qt::Key_Enter) << false;
    QTest::newRow("Return in the open list, bad path") << int(Qt::Key_Return) << true;
}

// Choosing a colour, with the mouse or with the keys in the open list, changes neither the card
// nor the preview; only making the card does, and then a bad path clears the card.
void tst_NewyearCardGUI::colourTakesEffectOnlyOnGenerate()
{
    QFETCH(int, key);
    QFETCH(bool, pathFails);
    linkSampleData();
    const auto window = makeWindow();
    window->show();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    // The card and the preview before the choice; both must survive it unchanged.
    const QImage redCard = window->cardImage();
    const qint64 redPreview = previewKey(window.get());
    if (pathFails)
        childNamed<QLineEdit>(window.get(), "content_edit")->setText("missing.card");
    auto *colors = childNamed<QComboBox>(window.get(), "font_color_combobox");
    if (key == 0) {
        colors->setCurrentText("blue");
    } else {
        colors->setFocus();
        colors->showPopup();
        QTRY_VERIFY(colors->view()->isVisible());
        // From red at index 0 to blue at index 3 takes three presses of the Down key.
        for (int down = 0; down < colors->findText("blue"); ++down)
            QTest::keyClick(colors->view(), Qt::Key_Down);
        QTest::keyClick(colors->view(), Qt::Key(key));
        QTRY_VERIFY(!colors->view()->isVisible());
        // Return on the closed box makes a card, as keysAct checks. The pause lets the key that
        // confirmed the list show whether it also reached the window and made one.
        QTest::qWait(50);
    }
    QCOMPARE(colors->currentText(), QStringLiteral("blue"));
    QCOMPARE(window->cardImage(), redCard);
    QCOMPARE(previewKey(window.get()), redPreview);
    // A bad path is not complained about while the user is still choosing; it is examined when the
    // card is made.
    QCOMPARE(shownMessage(window.get()), QString());

    QTest::mouseClick(childNamed<QPushButton>(window.get(), "generate_button"), Qt::LeftButton);
    QCOMPARE(window->cardImage().isNull(), pathFails);
    if (pathFails) {
        // The old card remains visible although there is no current card any more, and the colour
        // just chosen does not show in it.
        QCOMPARE(previewKey(window.get()), redPreview);
        return;
    }
    QVERIFY(previewKey(window.get()) != redPreview);
    QVERIFY(hasPixel(window->cardImage(), qRgb(0, 0, 255)));
    // The text must be entirely redrawn in the new colour, with no red left over from the earlier
    // card.
    QVERIFY(!hasPixel(window->cardImage(), qRgb(255, 0, 0)));
}

void tst_NewyearCardGUI::pathsAreUsedExactlyAsTyped()
{
    linkSampleData();
    const auto window = makeWindow();
    auto *content = childNamed<QLineEdit>(window.get(), "content_edit");
    // The file without the space exists, so a card here would mean that the path had been trimmed.
    content->setText("contents/1.card ");
    window->generate();
    QVERIFY2(window->cardImage().isNull(), "a trailing space names another file");

    // The reverse case: the file's name itself begins and ends with a space, so it is found if the
    // typed path is used as it stands.
    writeTestFile(workDir->filePath(" spaced.card "), "X");
    content->setText(" spaced.card ");
    window->generate();
    QVERIFY(!window->cardImage().isNull());
}

void tst_NewyearCardGUI::choosersFillTheirFields_data()
{
    QTest::addColumn<QByteArray>("button");
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<QString>("caption");
    QTest::newRow("content") << QByteArray("choose_content_button") << QByteArray("content_edit")
                             << "请选取贺卡内容文件";
    QTest::newRow("background") << QByteArray("choose_bg_button") << QByteArray("bg_edit")
                                << "请选取贺卡背景图片";
    QTest::newRow("font") << QByteArray("choose_font_button") << QByteArray("font_edit")
                          << "请选取字体文件";
}

void tst_NewyearCardGUI::choosersFillTheirFields()
{
    QFETCH(QByteArray, button);
    QFETCH(QByteArray, field);
    QFETCH(QString, caption);
    // Neither text, picture nor font by its extension, so it is chosen by name alone. With no
    // sample files linked the window has no card, and must still have none afterwards.
    const QString chosen = writeTestFile(workDir->filePath("chosen.file"), "X");
    const auto window = makeWindow();
    QString startFolder;
    QStringList filters;
    // Capturing by reference works because the click below does not return until the dialog has
    // closed, so the locals are still alive when the handler fills them.
    whenDialogOpens([&](QDialog *dialog) {
        auto *files = qobject_cast<QFileDialog *>(dialog);
        QVERIFY(files);
        startFolder = files->directory().absolutePath();
        filters = files->nameFilters();
        typeFileName(files, chosen);
        dialog->accept();
    });
    QTest::mouseClick(childNamed<QPushButton>(window.get(), button.constData()), Qt::LeftButton);
    QCOMPARE(seenDialogs, QStringList{caption});
    QCOMPARE(startFolder, QDir::currentPath());
    // Either no filter at all or one that matches everything is acceptable; value() supplies "(*)"
    // for an empty list so that both pass.
    QVERIFY2(filters.size() <= 1 && filters.value(0, "(*)").contains("(*)"), "every file is shown");
    // Compared as files, not as strings, since the dialog may spell the same path differently.
    QCOMPARE(QFileInfo(childNamed<QLineEdit>(window.get(), field.constData())->text()),
             QFileInfo(chosen));
    QVERIFY2(window->cardImage().isNull(), "choosing composes nothing");
}

void tst_NewyearCardGUI::cancelledChooserEmptiesTheField_data()
{
    // The same three choosers apply. The caption column comes along and is simply not fetched.
    choosersFillTheirFields_data();
}

// The earlier path is not kept: the next card fails its path check, and the last card stays in
// the preview while nothing is left to save.
void tst_NewyearCardGUI::cancelledChooserEmptiesTheField()
{
    QFETCH(QByteArray, button);
    QFETCH(QByteArray, field);
    linkSampleData();
    const auto window = makeWindow();
    QVERIFY(!window->cardImage().isNull());
    const qint64 shown = previewKey(window.get());
    auto *edit = childNamed<QLineEdit>(window.get(), field.constData());
    whenDialogOpens([](QDialog *dialog) { dialog->reject(); });
    QTest::mouseClick(childNamed<QPushButton>(window.get(), button.constData()), Qt::LeftButton);
    QCOMPARE(seenDialogs.size(), 1);
    QCOMPARE(edit->text(), QString());
    // Emptying the field does not touch the card; it is lost at the next attempt to make one.
    QVERIFY2(!window->cardImage().isNull(), "choosing composes nothing");

    QTest::mouseClick(childNamed<QPushButton>(window.get(), "generate_button"), Qt::LeftButton);
    QVERIFY(window->cardImage().isNull());
    QCOMPARE(previewKey(window.get()), shown);
}

// Every chooser starts in the working directory and saving proposes its card.jpg, whatever was
// chosen before.
void tst_NewyearCardGUI::dialogsStartInTheWorkingDirectoryEveryTime()
{
    linkSampleData();
    QVERIFY(QDir(workDir->path()).mkpath("sub"));
    // Lies in a subfolder, so a dialog that remembered the last place would open there and not in
    // the working directory.
    const QString note = writeTestFile(workDir->filePath("sub/note.txt"), "新年快乐");
    const auto window = makeWindow();
    QStringList opened; // each dialog's folder, or for saving its proposed file
    const auto handleDialog = [&](const QString &typed) {
        // The text is captured by value because this inner handler runs later, when the outer
        // function has returned. The list is captured by reference so that the results reach the
        // test.
        whenDialogOpens([&opened, typed](QDialog *dialog) {
            auto *files = qobject_cast<QFileDialog *>(dialog);
            QVERIFY(files);
            opened << (files->acceptMode() == QFileDialog::AcceptSave
                           ? files->selectedFiles().value(0)
                           : files->directory().absolutePath());
            // An empty text leaves the dialog as it opened, so accepting it takes the proposed
            // name.
            if (!typed.isEmpty())
                typeFileName(files, typed);
            dialog->accept();
        });
    };

    handleDialog(note);
    QTest::mouseClick(childNamed<QPushButton>(window.get(), "choose_content_button"),
                      Qt::LeftButton);
    QCOMPARE(QFileInfo(childNamed<QLineEdit>(window.get(), "content_edit")->text()),
             QFileInfo(note));
    // Makes a card from the chosen text, so that there is something to save at the end. Nothing is
    // generated after this, so choosing the note as a background below does no harm to it.
    window->generate();
    QVERIFY(!window->cardImage().isNull());
    handleDialog(note);
    QTest::mouseClick(childNamed<QPushButton>(window.get(), "choose_bg_button"), Qt::LeftButton);
    childNamed<QLineEdit>(window.get(), "bg_edit")->setText("bgimages/1.png");
    handleDialog(QString());
    QTest::mouseClick(childNamed<QPushButton>(window.get(), "save_button"), Qt::LeftButton);

    // Three dialogs in order: two choosers in the working directory and the proposed file for
    // saving, all unaffected by the two files picked in "sub".
    QCOMPARE(opened,
             (QStringList{workDir->path(), workDir->path(), workDir->filePath("card.jpg")}));
    QCOMPARE(QImageReader::imageFormat(workDir->filePath("card.jpg")), QByteArray("jpeg"));
    QVERIFY(!QFile::exists(workDir->filePath("sub/card.jpg")));
}

void tst_NewyearCardGUI::acceptingTheProposedNameWritesCardJpg()
{
    linkSampleData();
    const auto window = makeWindow();
    QStringList proposed;
    QStringList filters;
    whenDialogOpens([&](QDialog *dialog) {
        auto *files = qobject_cast<QFileDialog *>(dialog);
        QVERIFY(files);
        proposed = files->selectedFiles();
        filters = files->nameFilters();
        dialog->accept();
    });
    QTest::mouseClick(childNamed<QPushButton>(window.get(), "save_button"), Qt::LeftButton);
    QCOMPARE(seenDialogs, QStringList{"保存"});
    QCOMPARE(filters, QStringList{"所有文件(*)"});
    QCOMPARE(proposed, QStringList{workDir->filePath("card.jpg")});

    const QString saved = workDir->filePath("card.jpg");
    // The format is found by examining the file, so this checks what was written and not just how
    // it was named. JPEG loses detail, which is why the size is compared and not the pixels.
    QCOMPARE(QImageReader::imageFormat(saved), QByteArray("jpeg"));
    QCOMPARE(QImage(saved).size(), window->cardImage().size());
    QCOMPARE(shownMessage(window.get()), "贺卡已保存到 " + QDir::toNativeSeparators(saved));

    // It stays until the next action.
    QTest::qWait(100);
    // The message must not vanish on a timer. Making a card is the next action, and it clears the
    // strip.
    QVERIFY(strip(window.get())->isVisibleTo(window.get()));
    window->generate();
    QCOMPARE(shownMessage(window.get()), QString());
}

void tst_NewyearCardGUI::pngNameWritesTheExactCard()
{
    linkSampleData();
    const auto window = makeWindow();
    whenDialogOpens([&](QDialog *dialog) {
        // The capital letters check that the extension is understood in either case.
        typeFileName(dialog, workDir->filePath("x.PNG"));
        dialog->accept();
    });
    window->save();
    QCOMPARE(QImageReader::imageFormat(workDir->filePath("x.PNG")), QByteArray("png"));
    // Images in different pixel formats do not compare equal, and a PNG need not load in the
    // card's format, so it is converted first. PNG is lossless, so after that each pixel must
    // match.
    QCOMPARE(QImage(workDir->filePath("x.PNG")).convertToFormat(QImage::Format_RGB888),
             window->cardImage());
}

void tst_NewyearCardGUI::greyAndOneBitNamesSaveInTheirFormat_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("format");
    // These formats hold grey or just black and white, so the coloured card cannot come back
    // unchanged. The test therefore compares format and size and expects the ordinary message of
    // success.
    QTest::newRow("grey PGM") << "card.pgm" << QByteArray("pgm");
    QTest::newRow("one-bit PBM") << "card.pbm" << QByteArray("pbm");
    QTest::newRow("one-bit XBM") << "card.xbm" << QByteArray("xbm");
}

void tst_NewyearCardGUI::greyAndOneBitNamesSaveInTheirFormat()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, format);
    linkSampleData();
    const auto window = makeWindow();
    whenDialogOpens([&](QDialog *dialog) {
        typeFileName(dialog, workDir->filePath(name));
        dialog->accept();
    });
    window->save();
    const QString saved = workDir->filePath(name);
    QCOMPARE(QImageReader::imageFormat(saved), format);
    QCOMPARE(QImage(saved).size(), window->cardImage().size());
    QCOMPARE(shownMessage(window.get()), "贺卡已保存到 " + QDir::toNativeSeparators(saved));
}

void tst_NewyearCardGUI::savingWithoutACardSaysSoAndWritesNothing()
{
    linkSampleData();
    const auto window = makeWindow();
    childNamed<QLineEdit>(window.get(), "content_edit")->setText("contents/missing.card");
    window->generate();
    // The situation the message has to explain: a card is in view, but it is not the one the
    // fields now describe, so it is not offered for saving.
    QVERIFY2(previewKey(window.get()) != 0, "the older card is still on screen");

    whenDialogOpens([](QDialog *dialog) { dialog->reject(); });
    QTest::mouseClick(childNamed<QPushButton>(window.get(), "save_button"), Qt::LeftButton);
    QTest::qWait(50);
    QCOMPARE(seenDialogs, QStringList());
    const QString said = shownMessage(window.get());
    // Saying there is nothing to save would be puzzling beside a visible card, so the message must
    // also mention that it is the earlier one.
    QVERIFY2(said.contains("没有可保存的贺卡") && said.contains("上一张贺卡"), qPrintable(said));
    QCOMPARE(filesInWorkDir(), QStringList());
}

void tst_NewyearCardGUI::failedSaveIsReportedAndKeepsTheCard_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("mentions");
    QTest::newRow("missing folder") << "missing/card.jpg"
                                    << "文件夹不存在";
    // The two rows about the extension expect the message to name formats that would work, here
    // looking for one of them in the list.
    QTest::newRow("no extension") << "card"
                                  << "png";
    QTest::newRow("unknown extension") << "card.xyz"
                                       << "jpg";
    // An icon image is at most 256 by 256 pixels and the sample card is 1200 by 600, so the format
    // is known but cannot take this card.
    QTest::newRow("icon, too small for the card") << "card.ico"
                                                  << "jpg";
}

void tst_NewyearCardGUI::failedSaveIsReportedAndKeepsTheCard()
{
    QFETCH(QString, name);
    QFETCH(QString, mentions);
    linkSampleData();
    const auto window = makeWindow();
    const QImage card = window->cardImage();
    whenDialogOpens([&](QDialog *dialog) {
        typeFileName(dialog, workDir->filePath(name));
        dialog->accept();
    });
    window->save();
    QTest::qWait(50);
    // One dialog and no second: a failure is reported in the strip and does not ask again.
    QCOMPARE(seenDialogs.size(), 1);
    const QString said = shownMessage(window.get());
    QVERIFY2(said.startsWith("无法保存到 " + QDir::toNativeSeparators(workDir->filePath(name))),
             qPrintable(said));
    QVERIFY2(said.contains(mentions), qPrintable(said));
    // Takes what follows the last full-width colon, where the usable formats are listed. Icon
    // formats must not be offered there, because they would fail for this card as well.
    const QString offered = said.section("：", -1);
    QVERIFY2(!offered.contains("ico") && !offered.contains("icns"), qPrintable(offered));
    // A failed save must leave nothing behind, not even an empty or partial file.
    QCOMPARE(filesInWorkDir(), QStringList());
    // The card is still there, so the user can save again under another name without making it
    // anew.
    QCOMPARE(window->cardImage(), card);
}

// Supplies main() with the QApplication that widgets need. The moc output is included after it
// because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(tst_NewyearCardGUI)
#include "tst_newyearcardgui.moc"
