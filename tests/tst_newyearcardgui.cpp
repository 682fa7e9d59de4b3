#include "cardcomposer.h"
#include "newyearcardgui.h"
#include "testfiles.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolTip>

#include <functional>
#include <memory>

class tst_NewyearCardGUI : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void widgetsHaveTheirDefaultTexts_data();
    void widgetsHaveTheirDefaultTexts();
    void widgetsSitInTheirGridCells_data();
    void widgetsSitInTheirGridCells();
    void windowIsFixedWithTitleColoursAndTabOrder();
    void defaultCardIsShownAtStart();
    void startWithoutDefaultFilesShowsNothing();
    void failedCompositionKeepsPreviewAndDropsCard();
    void colourTakesEffectOnlyOnGenerate();
    void pathsAreUsedExactlyAsTyped();

    void choosersFillTheirFields_data();
    void choosersFillTheirFields();
    void cancelledChooserKeepsTheField_data();
    void cancelledChooserKeepsTheField();
    void acceptingTheProposedNameWritesCardJpg();
    void pngNameWritesTheExactCard();
    void savingWithoutACardSaysSoAndWritesNothing();
    void failedSaveIsReportedAndKeepsTheCard_data();
    void failedSaveIsReportedAndKeepsTheCard();

private:
    void linkSampleData();
    std::unique_ptr<newyearCardGUI> makeWindow();
    // Handles the next modal dialog once it is open; `seen` records its title.
    void whenDialogOpens(std::function<void(QDialog *)> handle);
    QStringList filesInWorkDir() const;

    QString previousDir;
    std::unique_ptr<QTemporaryDir> workDir;
    QStringList seenDialogs;
};

namespace {

template <typename Widget>
Widget *child(QWidget *window, const char *name)
{
    auto *widget = window->findChild<Widget *>(QLatin1String(name));
    if (!widget)
        qFatal("no widget named %s", name);
    return widget;
}

qint64 previewKey(QWidget *window)
{
    const QPixmap pixmap = child<QLabel>(window, "show_label")->pixmap(Qt::ReturnByValue);
    return pixmap.isNull() ? 0 : pixmap.cacheKey();
}

// Types a path into a file dialog's name field, as a user would.
void typeFileName(QDialog *dialog, const QString &path)
{
    auto *name = dialog->findChild<QLineEdit *>("fileNameEdit");
    QVERIFY(name);
    name->setText(path);
}

bool hasPixel(const QImage &image, QRgb color)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & RGB_MASK) == (color & RGB_MASK))
                return true;
    return false;
}

} // namespace

void tst_NewyearCardGUI::init()
{
    previousDir = QDir::currentPath();
    workDir = std::make_unique<QTemporaryDir>();
    QVERIFY(workDir->isValid());
    QVERIFY(QDir::setCurrent(workDir->path()));
    seenDialogs.clear();
}

void tst_NewyearCardGUI::cleanup()
{
    QDir::setCurrent(previousDir);
    workDir.reset();
}

void tst_NewyearCardGUI::linkSampleData()
{
    for (const char *folder : {"contents", "bgimages", "fonts", "icon"})
        QVERIFY(QFile::link(sampleFile(folder), workDir->filePath(folder)));
}

std::unique_ptr<newyearCardGUI> tst_NewyearCardGUI::makeWindow()
{
    return std::make_unique<newyearCardGUI>();
}

void tst_NewyearCardGUI::whenDialogOpens(std::function<void(QDialog *)> handle)
{
    auto *poll = new QTimer(this);
    connect(poll, &QTimer::timeout, this, [this, poll, handle] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        poll->stop();
        poll->deleteLater();
        seenDialogs << dialog->windowTitle();
        handle(dialog);
    });
    poll->start(10);
}

QStringList tst_NewyearCardGUI::filesInWorkDir() const
{
    return QDir(workDir->path()).entryList(QDir::Files | QDir::NoDotAndDotDot);
}

void tst_NewyearCardGUI::widgetsHaveTheirDefaultTexts_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("text");
    QTest::newRow("content_label") << QByteArray("content_label") << "内容路径:";
    QTest::newRow("bg_label") << QByteArray("bg_label") << "背景路径:";
    QTest::newRow("font_label") << QByteArray("font_label") << "字体路径:";
    QTest::newRow("fontcolor_label") << QByteArray("fontcolor_label") << "字体颜色:";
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
    QWidget *widget = child<QWidget>(window.get(), name.constData());
    QCOMPARE(widget->parentWidget(), window.get());
    QCOMPARE(widget->property("text").toString(), text);
}

void tst_NewyearCardGUI::widgetsSitInTheirGridCells_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QRect>("cell"); // column, row, column span, row span
    QTest::newRow("show_label") << QByteArray("show_label") << QRect(0, 0, 5, 5);
    QTest::newRow("content_label") << QByteArray("content_label") << QRect(0, 5, 1, 1);
    QTest::newRow("content_edit") << QByteArray("content_edit") << QRect(1, 5, 3, 1);
    QTest::newRow("choose_content_button") << QByteArray("choose_content_button") << QRect(4, 5, 1, 1);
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
    QCOMPARE(grid->rowCount(), 9);
    QCOMPARE(grid->columnCount(), 5);
    QCOMPARE(grid->count(), 14); // column 2 of the last row stays empty
    int row = -1, column = -1, rowSpan = -1, columnSpan = -1;
    grid->getItemPosition(grid->indexOf(child<QWidget>(window.get(), name.constData())), &row,
                          &column, &rowSpan, &columnSpan);
    QCOMPARE(QRect(column, row, columnSpan, rowSpan), cell);
}

void tst_NewyearCardGUI::windowIsFixedWithTitleColoursAndTabOrder()
{
    const auto window = makeWindow();
    QCOMPARE(window->windowTitle(), QString("新年贺卡生成器-Ostrelle"));
    QCOMPARE(window->minimumSize(), QSize(600, 500));
    QCOMPARE(window->maximumSize(), QSize(600, 500));
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    window->resize(900, 700);
    QCOMPARE(window->size(), QSize(600, 500));

    auto *colors = child<QComboBox>(window.get(), "font_color_combobox");
    QStringList items;
    for (int i = 0; i < colors->count(); ++i)
        items << colors->itemText(i);
    QCOMPARE(items, QStringList({"red", "white", "black", "blue", "yellow", "green"}));
    QCOMPARE(colors->currentIndex(), 0);
    QVERIFY(!colors->isEditable());

    auto *preview = child<QLabel>(window.get(), "show_label");
    QVERIFY(preview->hasScaledContents());
    QCOMPARE(preview->maximumSize(), QSize(600, 300));

    QCOMPARE(child<QLabel>(window.get(), "content_label")->buddy(),
             child<QWidget>(window.get(), "content_edit"));
    const QStringList order{"content_edit", "choose_content_button", "bg_edit",
                            "choose_bg_button", "font_edit", "choose_font_button",
                            "font_color_combobox", "generate_button", "save_button"};
    QWidget *widget = child<QWidget>(window.get(), "content_edit");
    for (const QString &name : order) {
        QCOMPARE(widget->objectName(), name);
        do
            widget = widget->nextInFocusChain();
        while (widget->focusPolicy() == Qt::NoFocus || !widget->isEnabled());
    }
}

void tst_NewyearCardGUI::defaultCardIsShownAtStart()
{
    linkSampleData();
    const auto window = makeWindow();
    QCOMPARE(window->cardImage().size(), QImage(sampleFile("bgimages/1.png")).size());
    QCOMPARE(window->cardImage().format(), QImage::Format_RGB888);
    const std::optional<QImage> expected = composeCard(
        "contents/1.card", "bgimages/1.png", "fonts/font.TTF", "red", 35);
    QVERIFY(expected);
    QCOMPARE(window->cardImage(), *expected);
    QVERIFY(previewKey(window.get()) != 0);
    QVERIFY(!window->windowIcon().isNull());
}

void tst_NewyearCardGUI::startWithoutDefaultFilesShowsNothing()
{
    const auto window = makeWindow();
    QVERIFY(window->cardImage().isNull());
    QCOMPARE(previewKey(window.get()), 0);
    // The icon compiled into the program stands in for the missing file.
    QVERIFY(!window->windowIcon().isNull());
}

void tst_NewyearCardGUI::failedCompositionKeepsPreviewAndDropsCard()
{
    linkSampleData();
    const auto window = makeWindow();
    const qint64 shown = previewKey(window.get());
    QVERIFY(shown != 0);
    child<QLineEdit>(window.get(), "bg_edit")->setText("bgimages/missing.png");
    QTest::mouseClick(child<QPushButton>(window.get(), "generate_button"), Qt::LeftButton);
    QVERIFY(window->cardImage().isNull());
    QCOMPARE(previewKey(window.get()), shown);
}

void tst_NewyearCardGUI::colourTakesEffectOnlyOnGenerate()
{
    linkSampleData();
    const auto window = makeWindow();
    const QImage redCard = window->cardImage();
    const qint64 redPreview = previewKey(window.get());
    child<QComboBox>(window.get(), "font_color_combobox")->setCurrentText("blue");
    QCOMPARE(window->cardImage(), redCard);
    QCOMPARE(previewKey(window.get()), redPreview);

    QTest::mouseClick(child<QPushButton>(window.get(), "generate_button"), Qt::LeftButton);
    QVERIFY(previewKey(window.get()) != redPreview);
    QVERIFY(hasPixel(window->cardImage(), qRgb(0, 0, 255)));
    QVERIFY(!hasPixel(window->cardImage(), qRgb(255, 0, 0)));
}

void tst_NewyearCardGUI::pathsAreUsedExactlyAsTyped()
{
    linkSampleData();
    const auto window = makeWindow();
    auto *content = child<QLineEdit>(window.get(), "content_edit");
    content->setText("contents/1.card ");
    window->generate();
    QVERIFY2(window->cardImage().isNull(), "a trailing space names another file");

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
    const QString chosen = writeTestFile(workDir->filePath("chosen.file"), "X");
    const auto window = makeWindow();
    QString startFolder;
    QStringList filters;
    whenDialogOpens([&](QDialog *dialog) {
        auto *files = qobject_cast<QFileDialog *>(dialog);
        QVERIFY(files);
        startFolder = files->directory().absolutePath();
        filters = files->nameFilters();
        typeFileName(files, chosen);
        dialog->accept();
    });
    QTest::mouseClick(child<QPushButton>(window.get(), button.constData()), Qt::LeftButton);
    QCOMPARE(seenDialogs, QStringList{caption});
    QCOMPARE(startFolder, QDir::currentPath());
    QVERIFY2(filters.size() <= 1 && filters.value(0, "(*)").contains("(*)"), "every file is shown");
    QCOMPARE(QFileInfo(child<QLineEdit>(window.get(), field.constData())->text()),
             QFileInfo(chosen));
    QVERIFY2(window->cardImage().isNull(), "choosing composes nothing");
}

void tst_NewyearCardGUI::cancelledChooserKeepsTheField_data()
{
    choosersFillTheirFields_data();
}

void tst_NewyearCardGUI::cancelledChooserKeepsTheField()
{
    QFETCH(QByteArray, button);
    QFETCH(QByteArray, field);
    const auto window = makeWindow();
    auto *edit = child<QLineEdit>(window.get(), field.constData());
    edit->setText("my/earlier path");
    whenDialogOpens([](QDialog *dialog) { dialog->reject(); });
    QTest::mouseClick(child<QPushButton>(window.get(), button.constData()), Qt::LeftButton);
    QCOMPARE(seenDialogs.size(), 1);
    QCOMPARE(edit->text(), QString("my/earlier path"));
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
    QTest::mouseClick(child<QPushButton>(window.get(), "save_button"), Qt::LeftButton);
    QCOMPARE(seenDialogs, QStringList{"保存"});
    QCOMPARE(filters, QStringList{"所有文件(*)"});
    QCOMPARE(proposed, QStringList{workDir->filePath("card.jpg")});

    const QString saved = workDir->filePath("card.jpg");
    QCOMPARE(QImageReader::imageFormat(saved), QByteArray("jpeg"));
    QCOMPARE(QImage(saved).size(), window->cardImage().size());
    QVERIFY2(QToolTip::isVisible() && QToolTip::text().contains("card.jpg"),
             "a successful save names the file");
}

void tst_NewyearCardGUI::pngNameWritesTheExactCard()
{
    linkSampleData();
    const auto window = makeWindow();
    whenDialogOpens([&](QDialog *dialog) {
        typeFileName(dialog, workDir->filePath("x.PNG"));
        dialog->accept();
    });
    window->save();
    QCOMPARE(QImageReader::imageFormat(workDir->filePath("x.PNG")), QByteArray("png"));
    QCOMPARE(QImage(workDir->filePath("x.PNG")).convertToFormat(QImage::Format_RGB888),
             window->cardImage());
}

void tst_NewyearCardGUI::savingWithoutACardSaysSoAndWritesNothing()
{
    linkSampleData();
    const auto window = makeWindow();
    child<QLineEdit>(window.get(), "content_edit")->setText("contents/missing.card");
    window->generate();
    QVERIFY2(previewKey(window.get()) != 0, "the older card is still on screen");

    QString message;
    whenDialogOpens([&](QDialog *dialog) {
        auto *box = qobject_cast<QMessageBox *>(dialog);
        QVERIFY2(box, "no file dialog without a card");
        message = box->text();
        box->accept();
    });
    QTest::mouseClick(child<QPushButton>(window.get(), "save_button"), Qt::LeftButton);
    QCOMPARE(seenDialogs.size(), 1);
    QVERIFY2(message.contains("没有可保存的贺卡"), qPrintable(message));
    QCOMPARE(filesInWorkDir(), QStringList());
}

void tst_NewyearCardGUI::failedSaveIsReportedAndKeepsTheCard_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("mentions");
    QTest::newRow("missing folder") << "missing/card.jpg" << "card.jpg";
    QTest::newRow("no extension") << "card" << "png";
    QTest::newRow("unknown extension") << "card.xyz" << "jpg";
}

void tst_NewyearCardGUI::failedSaveIsReportedAndKeepsTheCard()
{
    QFETCH(QString, name);
    QFETCH(QString, mentions);
    linkSampleData();
    const auto window = makeWindow();
    const QImage card = window->cardImage();
    QString warning;
    whenDialogOpens([&](QDialog *dialog) {
        typeFileName(dialog, workDir->filePath(name));
        dialog->accept();
        whenDialogOpens([&](QDialog *box) {
            warning = qobject_cast<QMessageBox *>(box)->text();
            box->accept();
        });
    });
    window->save();
    QCOMPARE(seenDialogs.size(), 2);
    QVERIFY2(warning.contains(QDir::toNativeSeparators(workDir->filePath(name))),
             qPrintable(warning));
    QVERIFY2(warning.contains(mentions), qPrintable(warning));
    QCOMPARE(filesInWorkDir(), QStringList());
    QCOMPARE(window->cardImage(), card);
}

QTEST_MAIN(tst_NewyearCardGUI)
#include "tst_newyearcardgui.moc"
