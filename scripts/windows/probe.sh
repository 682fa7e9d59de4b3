#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Writes into FOLDER a small CMake project, a Qt Test of a Qt Widgets label with Chinese text, a
# thread and a Chinese file name, which proves the Windows tool chain before the program is built,
# and an NSIS script that installs the built test and uninstalls it.
# Usage: probe.sh FOLDER
set -euo pipefail
folder=$1
mkdir -p "$folder"

cat >"$folder/CMakeLists.txt" <<'EOF'
cmake_minimum_required(VERSION 3.16)
project(probe LANGUAGES CXX)
set(CMAKE_CXX_STANDARD 17)
set(CMAKE_AUTOMOC ON)
find_package(Qt5 5.15 REQUIRED COMPONENTS Widgets Test)
find_package(Threads REQUIRED)
add_executable(tst_probe tst_probe.cpp)
target_compile_options(tst_probe PRIVATE -Wall -Wextra -Wpedantic -Werror)
target_link_libraries(tst_probe PRIVATE Qt5::Widgets Qt5::Test Threads::Threads)
EOF

cat >"$folder/tst_probe.cpp" <<'EOF'
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <thread>

class tst_Probe : public QObject
{
    Q_OBJECT

private slots:
    void chineseLabelDraws();
    void threadRuns();
    void chineseFileNameRoundTrips();
};

void tst_Probe::chineseLabelDraws()
{
    QLabel label(QStringLiteral(u"新年快乐"));
    QFont font = label.font();
    font.setPixelSize(32);
    label.setFont(font);
    label.adjustSize();
    QVERIFY(QFontMetrics(label.font()).inFontUcs4(U'新'));
    const QImage shot = label.grab().toImage();
    const QRgb background = shot.pixel(0, 0);
    int ink = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            ink += shot.pixel(x, y) != background;
    QVERIFY2(ink > 100, qPrintable(QString::number(ink)));
}

void tst_Probe::threadRuns()
{
    std::atomic<int> ran{0};
    std::thread([&] { ran = 1; }).join();
    QCOMPARE(ran.load(), 1);
}

void tst_Probe::chineseFileNameRoundTrips()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral(u"贺卡.txt"));
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly));
    QCOMPARE(out.write("2027"), qint64(4));
    out.close();
    QFile in(path);
    QVERIFY(in.open(QIODevice::ReadOnly));
    QCOMPARE(in.readAll(), QByteArray("2027"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral(u"贺卡.txt")});
}

QTEST_MAIN(tst_Probe)
#include "tst_probe.moc"
EOF

# A 64-bit installer: NSIS makes a 32-bit one by default, which a 64-bit-only Wine starts, exits 0
# and installs nothing.
cat >"$folder/probe.nsi" <<'EOF'
Unicode true
Target amd64-unicode
Name "probe"
OutFile "probe-setup.exe"
InstallDir "$LOCALAPPDATA\newyear-card-probe"
RequestExecutionLevel user
Section
    SetOutPath "$INSTDIR"
    File "tst_probe.exe"
    WriteUninstaller "$INSTDIR\uninstall.exe"
SectionEnd
Section "Uninstall"
    Delete "$INSTDIR\tst_probe.exe"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
SectionEnd
EOF
