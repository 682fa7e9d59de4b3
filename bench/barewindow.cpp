// SPDX-License-Identifier: MIT
// The window's widgets in a plain Qt Widgets window with Qt's default settings and no card: what
// any Qt program with this window pays to show it.
#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    auto *grid = new QGridLayout(&window);
    auto *preview = new QLabel(&window);
    preview->setMinimumSize(578, 330);
    grid->addWidget(preview, 0, 0, 1, 4);
    const char *fields[] = {"内容路径:", "背景路径:", "字体路径:"};
    for (int row = 0; row < 3; ++row) {
        grid->addWidget(new QLabel(QString::fromUtf8(fields[row]), &window), row + 1, 0);
        grid->addWidget(new QLineEdit(&window), row + 1, 1, 1, 2);
        grid->addWidget(new QPushButton(QString::fromUtf8("选择路径"), &window), row + 1, 3);
    }
    grid->addWidget(new QLabel(QString::fromUtf8("字体颜色:"), &window), 4, 0);
    auto *colors = new QComboBox(&window);
    colors->addItems({QStringLiteral("red"), QStringLiteral("white"), QStringLiteral("black")});
    grid->addWidget(colors, 4, 1);
    grid->addWidget(new QPushButton(QString::fromUtf8("生成贺卡"), &window), 4, 2);
    grid->addWidget(new QPushButton(QString::fromUtf8("保存贺卡"), &window), 4, 3);
    window.show();
    return app.exec();
}
