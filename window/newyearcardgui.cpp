// SPDX-License-Identifier: MIT
#include "window/newyearcardgui.h"

#include "rendering/cardcolors.h"
#include "rendering/cardcomposer.h"
#include "rendering/cardlayout.h"
#include "rendering/output/cardwriter.h"
#include "rendering/support/inputfile.h"
#include "window/cardpreview.h"
#include "window/cardprinting.h"
#include "window/closedboxreturn.h"
#include "window/filedrop.h"
#include "window/inputkind.h"
#include "window/messages.h"
#include "window/messagestrip.h"
#include "window/readabletint.h"
#include "window/saveproposal.h"
#include "window/windowicon.h"

#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QShortcut>

namespace {

// How far a failed field's background leans toward the failure's hue.
constexpr qreal markedShare = 0.25;

// Qt keeps override cursors on a stack, so each set needs exactly one restore. The destructor does
// that on every way out of generate(), its early return on a failure included. A copy would
// restore twice for one set, hence the deleted copying.
struct BusyCursor
{
    BusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;
};

// Hands the object back with its own type, so that creating, naming and storing a widget stay one
// expression.
template <typename Object> Object *named(Object *object, const char *objectName)
{
    object->setObjectName(QLatin1String(objectName));
    return object;
}

// Assistive tools tell focusable widgets apart by these names; the buttons' texts repeat.
template <typename Widget>
Widget *named(Widget *widget, const char *objectName, const QString &accessibleName)
{
    widget->setAccessibleName(accessibleName);
    return named(widget, objectName);
}

// The label texts stay as they are, so their mnemonics are keys of their own, named in the
// label's tool tip.
void giveMnemonic(QLabel *label, QWidget *field, const QKeySequence &keys)
{
    // A buddy takes the focus only through a mnemonic in the label's text, and these texts have
    // none, so the shortcut below does the work.
    label->setBuddy(field);
    label->setToolTip(keys.toString(QKeySequence::NativeText));
    // The shortcut is the label's child and goes with it, and naming `field` as the connection's
    // context ends the connection when the field goes. The shortcut focus reason makes a line edit
    // select its text, so typing replaces the old path.
    QObject::connect(new QShortcut(keys, label), &QShortcut::activated, field,
                     [field] { field->setFocus(Qt::ShortcutFocusReason); });
}

} // namespace

// The order matters here: widgets first, then the layout that gives them their parent and size,
// then the strip and the connections, and last the given files and the first card, because
// generate() reads the fields and speaks through the preview and the strip.
newyearCardGUI::newyearCardGUI(const QStringList &files) : QWidget(nullptr)
{
    setFixedSize(600, 500);
    setWindowTitle(tr("新年贺卡生成器-Ostrelle"));
    const QIcon icon = windowIconFrom(QStringLiteral("icon/icon.png"));
    if (!icon.isNull())
        setWindowIcon(icon);

    grid = named(new QGridLayout, "grid");
    font_size = cardTextPixelSize;

    content_label = named(new QLabel(tr("内容路径:")), "content_label");
    bg_label = named(new QLabel(tr("背景路径:")), "bg_label");
    font_label = named(new QLabel(tr("字体路径:")), "font_label");
    fontcolor_label = named(new QLabel(tr("字体颜色:")), "fontcolor_label");
    show_label = named(new QLabel, "show_label", tr("贺卡预览"));
    // The card fills the label, stretched; its size never moves the other widgets.
    show_label->setScaledContents(true);
    show_label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    show_label->setMaximumSize(600, 300);
    preview = new CardPreview(show_label);
    // The three preset paths are relative, so they are looked up from the working directory. The
    // first card is made from them, except where a given file has replaced one.
    content_edit =
        named(new QLineEdit(QStringLiteral("contents/1.card")), "content_edit", tr("内容路径"));
    bg_edit = named(new QLineEdit(QStringLiteral("bgimages/1.png")), "bg_edit", tr("背景路径"));
    font_edit = named(new QLineEdit(QStringLiteral("fonts/font.TTF")), "font_edit", tr("字体路径"));
    choose_content_button =
        named(new QPushButton(tr("选择路径")), "choose_content_button", tr("选择内容文件"));
    choose_bg_button =
        named(new QPushButton(tr("选择路径")), "choose_bg_button", tr("选择背景图片"));
    choose_font_button =
        named(new QPushButton(tr("选择路径")), "choose_font_button", tr("选择字体文件"));
    generate_button = named(new QPushButton(tr("生成贺卡")), "generate_button", tr("生成贺卡"));
    save_button = named(new QPushButton(tr("保存贺卡")), "save_button", tr("保存贺卡"));
    font_color_combobox = named(new QComboBox, "font_color_combobox", tr("字体颜色"));
    // Filling an empty box makes its first entry the current one, so generate() has a colour to
    // read before the user has chosen any.
    font_color_combobox->addItems(cardColorNames());
    giveMnemonic(content_label, content_edit, QKeySequence(Qt::ALT | Qt::Key_C));
    giveMnemonic(bg_label, bg_edit, QKeySequence(Qt::ALT | Qt::Key_B));
    giveMnemonic(font_label, font_edit, QKeySequence(Qt::ALT | Qt::Key_F));
    giveMnemonic(fontcolor_label, font_color_combobox, QKeySequence(Qt::ALT | Qt::Key_L));

    // The preview spans rows 0 to 4 and all five columns. Rows 5 to 8 hold the controls, with each
    // path field stretching over columns 1 to 3 between its label and its button.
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
    // The widgets were made without a parent. Setting the layout makes the window the parent of
    // all those placed in the grid, and so their owner.
    setLayout(grid);
    // Laid out now, so that the first card is scaled for the preview's own size.
    grid->activate();
    // Not added to the grid, since it lies over the preview instead of taking a cell. It has to
    // exist before generate() runs below.
    message_strip = named(new MessageStrip(show_label, this), "message_strip");

    // Without these calls Tab would follow the order of creation, through all three fields before
    // the first button. They go row by row instead, and come after setLayout() because both
    // widgets of a pair must already be in the same window.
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
    // Return makes the card from a field or the colour box, and presses a focused button.
    for (QLineEdit *field : {content_edit, bg_edit, font_edit}) {
        connect(field, &QLineEdit::returnPressed, this, &newyearCardGUI::generate);
        // A file dropped on a field goes into that very field, whatever its kind, and makes no
        // card yet; a drop on the preview picks the field by kind and makes the card at once.
        new FileDrop(field, [field](const QString &path) { field->setText(path); });
    }
    new ClosedBoxReturn(font_color_combobox, [this] { generate(); });
    for (QPushButton *button : {choose_content_button, choose_bg_button, choose_font_button,
                                generate_button, save_button})
        button->setAutoDefault(true);
    connect(new QShortcut(QKeySequence::Save, this), &QShortcut::activated, this,
            &newyearCardGUI::save);
    new FileDrop(show_label, [this](const QString &path) { dropOnPreview(path); });
    // Offered on the preview's own menu; its keys work anywhere in the window.
    print_action = named(new QAction(tr("打印贺卡…"), this), "print_action");
    print_action->setShortcut(QKeySequence::Print);
    print_action->setShortcutContext(Qt::WindowShortcut);
    show_label->setContextMenuPolicy(Qt::ActionsContextMenu);
    show_label->addAction(print_action);
    connect(print_action, &QAction::triggered, this, &newyearCardGUI::print);

    QStringList missing;
    // A path that fails the check never reaches a field, so the preset path stays there. Of two
    // files of the same kind the later one wins, as each placing overwrites the field.
    for (const QString &file : files) {
        if (checkFilepath(file))
            placeFile(file);
        else
            missing << file;
    }
    // The first card comes before the report on missing files, because generate() clears or
    // replaces whatever the strip says.
    generate();
    if (!missing.isEmpty())
        sayMissingFiles(missing);
}

// Puts the missing files in front of the strip's present text. The constructor calls this before
// the window is shown, when isVisible() would be false for every child; isVisibleTo() tells
// whether the strip would show along with the window.
void newyearCardGUI::sayMissingFiles(const QStringList &paths)
{
    // Said before whatever the first card came to, which stays said.
    const bool failed =
        message_strip->isVisibleTo(this) && message_strip->kind() == MessageStrip::Kind::Failure;
    QString text = CardMessages::missingFiles(paths);
    if (message_strip->isVisibleTo(this))
        text += QLatin1Char(' ') + message_strip->text();
    // One message has one kind, so a failed first card keeps the joined text a failure, and
    // anything else makes it a notice.
    message_strip->say(failed ? MessageStrip::Kind::Failure : MessageStrip::Kind::Notice, text);
}

// Reads the fields, prepares a plan, composes the card and its preview, and then either stores and
// shows both or reports the failure. Each run leaves card_image matching its own outcome: the new
// card, or null.
void newyearCardGUI::generate()
{
    // A large photo takes a moment to compose; say so while the window cannot answer.
    const BusyCursor busy;
    // Marks of the last attempt go first, so that at most one field is marked and markField()
    // tints from the theme's colours, not from an earlier tint.
    unmarkFields();
    // The font cache is a member handed to each call, so it outlives the single card.
    CardResult<CardPlan> plan =
        prepareCard({content_edit->text(), bg_edit->text(), font_edit->text(),
                     font_color_combobox->currentText(), font_size, CardOutput::Preview},
                    fonts);
    // A failed plan is turned into a failed card, so that both stages end in the one check below.
    // Composing gets a callback for the preview's scaling and returns the full-size card and the
    // scaled picture together.
    CardResult<CardAndPreview> card =
        plan ? composeCardAndPreview(
                   std::move(*plan),
                   [this](const QImage &canvas) { return preview->scaled(canvas); })
             : CardResult<CardAndPreview>(plan.failure());
    if (!card) {
        // With a null image save() and print() refuse, even though the preview may go on showing
        // the card before.
        card_image = QImage();
        reportFailure(card.failure());
        return;
    }
    // The preview takes the card before the next line moves it into card_image; the other way
    // round it would be given a moved-from image.
    preview->show(card->card, card->preview, card->text);
    card_image = std::move(card->card);
    QStringList notices;
    for (const CardNotice &notice : card->notices)
        notices << CardMessages::notice(notice);
    // A card without notices also clears the strip, so an older failure or confirmation does not
    // stay beside a new card.
    if (notices.isEmpty())
        message_strip->clear();
    else
        message_strip->say(MessageStrip::Kind::Notice, notices.join(QLatin1Char(' ')));
}

// Marks the field at fault and says the problem in the strip. It relies on generate() having
// removed the earlier marks and emptied card_image.
void newyearCardGUI::reportFailure(const CardFailure &failure)
{
    QWidget *field = fieldFor(failure.input);
    // The cast follows fieldFor(), which gives the colour box for Color and a line edit for the
    // other three inputs. A new kind of input with another widget needs its own case here.
    const QString given = failure.input == CardInput::Color
                              ? font_color_combobox->currentText()
                              : static_cast<QLineEdit *>(field)->text();
    QString text = CardMessages::failure(failure, given);
    // The field's description gets the problem alone; the sentence about the dimmed card is added
    // afterwards, for the strip only.
    markField(field, text);
    if (preview->showsCard()) {
        preview->showAsPrevious();
        text += CardMessages::previousCardDimmed();
    }
    message_strip->say(MessageStrip::Kind::Failure, text);
}

QWidget *newyearCardGUI::fieldFor(CardInput input) const
{
    // There is no default case, so a compiler can warn when an input is added without a field.
    // Color leaves the switch for the return at the end, which keeps the result from ever being
    // null.
    switch (input) {
    case CardInput::Content:
        return content_edit;
    case CardInput::Background:
        return bg_edit;
    case CardInput::Font:
        return font_edit;
    case CardInput::Color:
        break;
    }
    return font_color_combobox;
}

void newyearCardGUI::markField(QWidget *field, const QString &problem)
{
    // Tinted from the field's own colours, which the window's theme gives it, so that its text
    // stays readable on light and dark themes alike.
    const QPalette &theme = field->palette();
    const QColor failure = MessageStrip::hue(MessageStrip::Kind::Failure);
    // Only the roles set here override the theme; the others are still inherited. Both backgrounds
    // are tinted, each against its own text colour, because a line edit is drawn on Base and a
    // combo box usually on Button.
    QPalette palette;
    palette.setColor(QPalette::Base, readableTint(theme.color(QPalette::Base), failure, markedShare,
                                                  theme.color(QPalette::Text)));
    palette.setColor(QPalette::Button,
                     readableTint(theme.color(QPalette::Button), failure, markedShare,
                                  theme.color(QPalette::ButtonText)));
    field->setPalette(palette);
    field->setAccessibleDescription(problem);
}

void newyearCardGUI::unmarkFields()
{
    for (QWidget *field :
         {static_cast<QWidget *>(content_edit), static_cast<QWidget *>(bg_edit),
          static_cast<QWidget *>(font_edit), static_cast<QWidget *>(font_color_combobox)}) {
        // A default palette sets no role, so the field inherits all its colours again, those of a
        // theme changed meanwhile included.
        field->setPalette(QPalette());
        field->setAccessibleDescription(QString());
    }
}

void newyearCardGUI::dropOnPreview(const QString &path)
{
    placeFile(path);
    generate();
}

void newyearCardGUI::placeFile(const QString &path)
{
    // The cast holds only as long as inputKindOf() does not answer Color, for which fieldFor()
    // returns the combo box.
    static_cast<QLineEdit *>(fieldFor(inputKindOf(path)))->setText(path);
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

// Only the text changes. No card is made until generate() runs, so card_image still holds the card
// of the earlier paths.
void newyearCardGUI::choosePath(QLineEdit *field, const QString &caption)
{
    // A cancelled dialog gives the empty text, which empties the field.
    field->setText(QFileDialog::getOpenFileName(this, caption, QStringLiteral(".")));
    // A save confirmation belongs to the action before; a failure still explains the preview.
    if (message_strip->kind() == MessageStrip::Kind::Confirmation)
        message_strip->clear();
}

void newyearCardGUI::save()
{
    // The stored image decides, not what is on view: after a failed generate() the preview can
    // show the previous card dimmed while there is nothing to save.
    if (card_image.isNull()) {
        message_strip->say(MessageStrip::Kind::Failure,
                           CardMessages::nothingToSave() + (preview->showsCard()
                                                                ? CardMessages::previousCardDimmed()
                                                                : QString()));
        return;
    }
    // A cancelled dialog gives an empty name; the strip then keeps its message.
    const QString name =
        QFileDialog::getSaveFileName(this, tr("保存"), proposedCardName(), tr("所有文件(*)"));
    if (name.isEmpty())
        return;

    const CardWriteResult result = writeCard(card_image, name);
    // Every outcome other than Written is said as a failure, with the result passed on for the
    // wording.
    message_strip->say(result.outcome == CardWriteResult::Outcome::Written
                           ? MessageStrip::Kind::Confirmation
                           : MessageStrip::Kind::Failure,
                       CardMessages::saved(name, result));
}

void newyearCardGUI::print()
{
    // Checked before the dialog opens, so nobody chooses a printer for a card that does not exist.
    if (card_image.isNull()) {
        message_strip->say(
            MessageStrip::Kind::Failure,
            CardMessages::nothingToPrint() +
                (preview->showsCard() ? CardMessages::previousCardDimmed() : QString()));
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    // Shown in the dialog as it will be printed.
    printer.setPageOrientation(cardOrientation(card_image));
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    printTo(printer);
}

void newyearCardGUI::printTo(QPrinter &printer)
{
    // Checked again because this method is public and can be called without print().
    if (card_image.isNull()) {
        message_strip->say(MessageStrip::Kind::Failure, CardMessages::nothingToPrint());
        return;
    }
    // Handed to printCard() to fill in; it is read only when that returns false.
    QString error;
    if (printCard(card_image, printer, error))
        message_strip->say(MessageStrip::Kind::Confirmation,
                           CardMessages::printed(printer.printerName(), printer.outputFileName()));
    else
        message_strip->say(MessageStrip::Kind::Failure, CardMessages::notPrinted(error));
}
