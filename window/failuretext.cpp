// SPDX-License-Identifier: MIT
#include "window/failuretext.h"

#include <QCoreApplication>
#include <QDir>

namespace {

// Builds the sentences the window shows when a card fails or is made with a caveat. failureText()
// fits a field name and a reason, each looked up from its enum value, into one translated pattern,
// while noticeText() has a whole sentence per notice. Every text goes through the helper below,
// and no state is kept.
QString tr(const char *text)
{
    // A translation is found only under this exact context name; otherwise the source text comes
    // back.
    return QCoreApplication::translate("CardMessages", text);
}

QString fieldName(CardInput input)
{
    switch (input) {
    case CardInput::Content:
        return tr("内容路径");
    case CardInput::Background:
        return tr("背景路径");
    case CardInput::Font:
        return tr("字体路径");
    case CardInput::Color:
        return tr("字体颜色");
    }
    return {};
}

QString reason(CardProblem problem)
{
    switch (problem) {
    case CardProblem::Missing:
        return tr("不存在");
    case CardProblem::Folder:
        return tr("是文件夹，不是文件");
    case CardProblem::NotRegularFile:
        return tr("不是普通文件");
    case CardProblem::Unreadable:
        return tr("无法读取（没有权限或读取出错）");
    case CardProblem::NotAPicture:
        return tr("不是本程序能读取的图片");
    case CardProblem::PictureTooLarge:
        return tr("图片太大，无法处理");
    case CardProblem::NotAFont:
        return tr("不是字体文件");
    case CardProblem::UnknownColor:
        return tr("不是可用的颜色");
    case CardProblem::OutOfMemory:
        return tr("太大，内存不足");
    }
    // A value not listed above leaves the sentence without a reason.
    return {};
}

} // namespace

QString failureText(const CardFailure &failure, const QString &given)
{
    // An empty field is reported as such, whatever `failure.problem` holds.
    if (given.isEmpty())
        return tr("无法生成贺卡：%1是空的。").arg(fieldName(failure.input));
    return tr("无法生成贺卡：%1“%2”%3。")
        .arg(fieldName(failure.input), QDir::toNativeSeparators(given), reason(failure.problem));
}

QString noticeText(CardNotice notice)
{
    switch (notice) {
    case CardNotice::ContentReadAsUtf16:
        return tr("内容文件不是 UTF-8 编码，已按 UTF-16 读取。");
    case CardNotice::ContentReadAsGb18030:
        return tr("内容文件不是 UTF-8 编码，已按 GB18030 读取。");
    case CardNotice::ContentNotUtf8:
        return tr("内容文件不是有效的 UTF-8 编码，无法识别的字节显示为 \uFFFD。");
    case CardNotice::OrientationNotApplied:
        return tr("背景图片带有方向标记，贺卡按图片存储的方向制作，未旋转。");
    }
    return {};
}
