// SPDX-License-Identifier: MIT
#pragma once

#include "rendering/support/cardfailure.h"
#include "rendering/text/fontcache.h"

#include <QImage>
#include <QWidget>

class CardPreview;
class MessageStrip;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QAction;
class QPrinter;
class QPushButton;

// The program's one window: the three path fields, the colour box, the buttons and the preview.
// It owns its widgets through Qt's parent tree and holds the current card at full size.
class newyearCardGUI : public QWidget
{
    Q_OBJECT

public:
    // Each of `files` is placed as a drop on the preview places it, before the first card is made;
    // those that name no file are said in the message strip.
    explicit newyearCardGUI(const QStringList &files = QStringList());

    // The card that saving writes; null while no card exists.
    const QImage &cardImage() const { return card_image; }

    void generate();
    void openContentFilepath();
    void openBGFilepath();
    void openFontFilepath();
    void save();
    // Opens the print dialog and prints the current card where it says.
    void print();
    // Prints the current card on `printer` and says in the strip how that went.
    void printTo(QPrinter &printer);

private:
    void choosePath(QLineEdit *field, const QString &caption);
    void dropOnPreview(const QString &path);
    void placeFile(const QString &path);
    void sayMissingFiles(const QStringList &paths);
    void reportFailure(const CardFailure &failure);
    QWidget *fieldFor(CardInput input) const;
    void markField(QWidget *field, const QString &problem);
    void unmarkFields();

    QGridLayout *grid;
    QImage card_image;
    int font_size;
    FontCache fonts;

    QLabel *content_label;
    QLabel *bg_label;
    QLabel *font_label;
    QLabel *fontcolor_label;
    QLabel *show_label;
    CardPreview *preview;
    MessageStrip *message_strip;
    QLineEdit *content_edit;
    QLineEdit *bg_edit;
    QLineEdit *font_edit;
    QPushButton *choose_content_button;
    QPushButton *choose_bg_button;
    QPushButton *choose_font_button;
    QPushButton *generate_button;
    QPushButton *save_button;
    QComboBox *font_color_combobox;
    QAction *print_action;
};
