#include "newyearcardgui.h"

#include "cardcolors.h"
#include "cardcomposer.h"
#include "cardpreview.h"
#include "cardwriter.h"
#include "defaultpaths.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QToolTip>

namespace {

constexpr int confirmationMilliseconds = 4000;

struct BusyCursor
{
    BusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;
};

template <typename Widget>
Widget *named(Widget *widget, const char *objectName)
{
    widget->setObjectName(QLatin1String(objectName));
    return widget;
}

} // namespace

newyearCardGUI::newyearCardGUI() : QWidget(nullptr)
{
    setFixedSize(600, 500);
    setWindowTitle(tr("新年贺卡生成器-Ostrelle"));
    // Loaded now: a later change of working directory must not lose it.
    setWindowIcon(defaultWindowIcon());

    grid = named(new QGridLayout, "grid");
    font_size = 35;

    content_label = named(new QLabel(tr("内容路径:")), "content_label");
    bg_label = named(new QLabel(tr("背景路径:")), "bg_label");
    font_label = named(new QLabel(tr("字体路径:")), "font_label");
    fontcolor_label = named(new QLabel(tr("字体颜色:")), "fontcolor_label");
    show_label = named(new QLabel, "show_label");
    show_label->setScaledContents(true);
    show_label->setMaximumSize(600, 300);
    preview = new CardPreview(show_label);
    const QString samples = installedSampleDir();
    content_edit = named(new QLineEdit(defaultInputPath(QStringLiteral("contents/1.card"), samples)),
                         "content_edit");
    bg_edit = named(new QLineEdit(defaultInputPath(QStringLiteral("bgimages/1.png"), samples)),
                    "bg_edit");
    font_edit = named(new QLineEdit(defaultInputPath(QStringLiteral("fonts/font.TTF"), samples)),
                      "font_edit");
    choose_content_button = named(new QPushButton(tr("选择路径")), "choose_content_button");
    choose_bg_button = named(new QPushButton(tr("选择路径")), "choose_bg_button");
    choose_font_button = named(new QPushButton(tr("选择路径")), "choose_font_button");
    generate_button = named(new QPushButton(tr("生成贺卡")), "generate_button");
    save_button = named(new QPushButton(tr("保存贺卡")), "save_button");
    font_color_combobox = named(new QComboBox, "font_color_combobox");
    font_color_combobox->addItems(cardColorNames());
    content_label->setBuddy(content_edit);
    bg_label->setBuddy(bg_edit);
    font_label->setBuddy(font_edit);
    fontcolor_label->setBuddy(font_color_combobox);

    grid->addWidget(show_label, 0, 0, 5, 5);
    grid->addWidget(content_label, 5, 0, 1, 1);
    grid->addWidget(content_edit, 5, 1, 1, 3);
    grid->addWidget(choose_content_button, 5, 4, 1, 1);
    grid->addWidget(bg_label, 6, 0, 1, 1);
    grid->addWidget(bg_edit, 6, 1, 1, 3);
    grid->addWidget(choose_bg_button, 6, 4, 1, 1);
    grid->addWidget(font_label, 7, 0, 1, 1);
    grid->addWidget(font_edit, 7, 1, 1, 3);
    grid->addWidget(choose_font_button, 7, 4, 1, 1);
    grid->addWidget(fontcolor_label, 8, 0, 1, 1);
    grid->addWidget(font_color_combobox, 8, 1, 1, 1);
    grid->addWidget(generate_button, 8, 3, 1, 1);
    grid->addWidget(save_button, 8, 4, 1, 1);
    setLayout(grid);

    setTabOrder(content_edit, choose_content_button);
    setTabOrder(choose_content_button, bg_edit);
    setTabOrder(bg_edit, choose_bg_button);
    setTabOrder(choose_bg_button, font_edit);
    setTabOrder(font_edit, choose_font_button);
    setTabOrder(choose_font_button, font_color_combobox);
    setTabOrder(font_color_combobox, generate_button);
    setTabOrder(generate_button, save_button);

    connect(generate_button, &QPushButton::clicked, this, &newyearCardGUI::generate);
    connect(choose_content_button, &QPushButton::clicked, this,
            &newyearCardGUI::openContentFilepath);
    connect(choose_bg_button, &QPushButton::clicked, this, &newyearCardGUI::openBGFilepath);
    connect(choose_font_button, &QPushButton::clicked, this, &newyearCardGUI::openFontFilepath);
    connect(save_button, &QPushButton::clicked, this, &newyearCardGUI::save);

    generate();
}

void newyearCardGUI::generate()
{
    // A large photo takes a moment to compose; say so while the window cannot answer.
    const BusyCursor busy;
    std::optional<CardAndPreview> card = composeCardAndPreview(
        content_edit->text(), bg_edit->text(), font_edit->text(),
        font_color_combobox->currentText(), font_size, preview->paintSize());
    if (!card) {
        card_image = QImage();
        return;
    }
    preview->show(card->card, card->preview);
    card_image = std::move(card->card);
}

void newyearCardGUI::openContentFilepath()
{
    choosePath(content_edit, tr("请选取贺卡内容文件"));
}

void newyearCardGUI::openBGFilepath()
{
    choosePath(bg_edit, tr("请选取贺卡背景图片"));
}

void newyearCardGUI::openFontFilepath()
{
    choosePath(font_edit, tr("请选取字体文件"));
}

void newyearCardGUI::choosePath(QLineEdit *field, const QString &caption)
{
    const QString path = QFileDialog::getOpenFileName(this, caption, QStringLiteral("."));
    // A cancelled dialog keeps the path the user had.
    if (!path.isEmpty())
        field->setText(path);
}

void newyearCardGUI::save()
{
    if (card_image.isNull()) {
        QMessageBox::information(this, tr("保存"), tr("没有可保存的贺卡，请先生成贺卡。"));
        return;
    }
    const QString name = QFileDialog::getSaveFileName(this, tr("保存"), QStringLiteral("./card.jpg"),
                                                      tr("所有文件(*)"));
    if (name.isEmpty())
        return;

    const QString shownName = QDir::toNativeSeparators(name);
    const CardWriteResult result = writeCard(card_image, name);
    switch (result.outcome) {
    case CardWriteResult::Outcome::Written:
        // A confirmation that needs no click and goes away by itself.
        QToolTip::showText(save_button->mapToGlobal(QPoint(0, -save_button->height())),
                           tr("贺卡已保存到 %1").arg(shownName), nullptr, QRect(),
                           confirmationMilliseconds);
        break;
    case CardWriteResult::Outcome::UnknownFormat:
        QMessageBox::warning(this, tr("保存"),
                             tr("无法保存到 %1：文件名的扩展名不是可写的图片格式。\n"
                                "请使用以下扩展名之一：%2")
                                 .arg(shownName, writableCardExtensions().join(QStringLiteral("、"))));
        break;
    case CardWriteResult::Outcome::Failed:
        QMessageBox::warning(this, tr("保存"),
                             tr("无法保存到 %1：%2").arg(shownName, result.reason));
        break;
    }
}
