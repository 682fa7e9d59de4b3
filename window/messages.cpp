// SPDX-License-Identifier: MIT
#include "window/messages.h"

#include "rendering/support/systemfile.h"

#include <QDir>

#include <cerrno>
#include <cstring>

namespace {

// Words the messages about making and saving cards, with no state kept between calls. failure()
// puts a field name and a reason from the file-local lookups into one sentence; saved() chooses by
// outcome and, for a failed write, turns a system error number into text through systemError().
// The lookups call CardMessages::tr because they stand outside the class, which keeps their
// phrases in the same translation context as the sentences around them.
QString fieldName(CardInput input)
{
    switch (input) {
    case CardInput::Content:
        return CardMessages::tr("内容路径");
    case CardInput::Background:
        return CardMessages::tr("背景路径");
    case CardInput::Font:
        return CardMessages::tr("字体路径");
    case CardInput::Color:
        return CardMessages::tr("字体颜色");
    }
    return {};
}

QString reason(CardProblem problem)
{
    switch (problem) {
    case CardProblem::Missing:
        return CardMessages::tr("不存在");
    case CardProblem::Folder:
        return CardMessages::tr("是文件夹，不是文件");
    case CardProblem::NotRegularFile:
        return CardMessages::tr("不是普通文件");
    case CardProblem::Unreadable:
        return CardMessages::tr("无法读取（没有权限或读取出错）");
    case CardProblem::NotAPicture:
        return CardMessages::tr("不是本程序能读取的图片");
    case CardProblem::PictureTooLarge:
        return CardMessages::tr("图片太大，无法处理");
    case CardProblem::NotAFont:
        return CardMessages::tr("不是字体文件");
    case CardProblem::UnknownColor:
        return CardMessages::tr("不是可用的颜色");
    case CardProblem::OutOfMemory:
        return CardMessages::tr("太大，内存不足");
    case CardProblem::LineTooLong:
        return CardMessages::tr("有一行太长，无法读完");
    }
    return {};
}

} // namespace

QString CardMessages::failure(const CardFailure &failure, const QString &given)
{
    // With no path to quote, being empty is the whole explanation, and the problem is left out.
    if (given.isEmpty())
        return tr("无法生成贺卡：%1是空的。").arg(fieldName(failure.input));
    // One arg() call fills all three places in a single pass, so a path that itself contains “%3”
    // is shown as it is; chained calls would put the reason inside it.
    return tr("无法生成贺卡：%1“%2”%3。")
        .arg(fieldName(failure.input), QDir::toNativeSeparators(given), reason(failure.problem));
}

QString CardMessages::notice(const CardNotice &notice)
{
    if (notice.kind == CardNotice::Kind::OrientationNotApplied)
        return tr("背景图片带有方向标记，贺卡按图片存储的方向制作，未旋转。");
    const TextEncoding &encoding = notice.encoding;
    const QString name = QString::fromLatin1(encoding.name);
    if (encoding.source == TextEncoding::Source::Undetected)
        return tr(
            "内容文件不是有效的 UTF-8 编码，也不像其他常见编码，无法识别的字节显示为 \uFFFD。");
    if (encoding.replaced)
        return tr("内容文件已按 %1 读取，其中无法识别的字节显示为 \uFFFD。").arg(name);
    return tr("内容文件不是 UTF-8 编码，已按 %1 读取。").arg(name);
}

QString CardMessages::missingFiles(const QStringList &paths)
{
    QStringList quoted;
    for (const QString &path : paths)
        quoted << tr("“%1”").arg(QDir::toNativeSeparators(path));
    return tr("要打开的文件不存在：%1。").arg(quoted.join(tr("、")));
}

QString CardMessages::previousCardDimmed()
{
    return tr("预览中变淡的是上一张贺卡。");
}

QString CardMessages::nothingToSave()
{
    return tr("没有可保存的贺卡，请先生成贺卡。");
}

QString CardMessages::saved(const QString &path, const CardWriteResult &result)
{
    const QString shownPath = QDir::toNativeSeparators(path);
    switch (result.outcome) {
    case CardWriteResult::Outcome::Written:
        return tr("贺卡已保存到 %1").arg(shownPath);
    case CardWriteResult::Outcome::UnknownFormat:
        return tr("无法保存到 "
                  "%1：文件名的扩展名不是能完整保存贺卡的图片格式。请使用以下扩展名之一：%2")
            .arg(shownPath, writableCardExtensions().join(QStringLiteral("、")));
    case CardWriteResult::Outcome::NotAFile:
        return tr("无法保存到 %1：那里是文件夹、设备或管道，不是普通文件，未被替换。")
            .arg(shownPath);
    case CardWriteResult::Outcome::Taken:
        return tr("无法保存到 %1：同一批的另一张贺卡已在那里，未被替换。").arg(shownPath);
    case CardWriteResult::Outcome::Failed:
        return tr("无法保存到 %1：%2")
            .arg(shownPath,
                 result.systemError != 0 ? systemError(result.systemError) : result.reason);
    }
    return {};
}

QString CardMessages::nothingToPrint()
{
    return tr("没有可打印的贺卡，请先生成贺卡。");
}

QString CardMessages::printerRefused(const QString &printer, const QString &file)
{
    if (!file.isEmpty())
        return tr("无法写入文件 %1").arg(QDir::toNativeSeparators(file));
    return tr("打印机“%1”没有接受打印任务").arg(printer);
}

QString CardMessages::printed(const QString &printer, const QString &file)
{
    if (!file.isEmpty())
        return tr("贺卡已打印到 %1").arg(QDir::toNativeSeparators(file));
    return tr("贺卡已发送到打印机“%1”").arg(printer);
}

QString CardMessages::notPrinted(const QString &reason)
{
    return tr("无法打印贺卡：%1。").arg(reason);
}

QString CardMessages::systemError(int error)
{
    if (isQuotaExceeded(error))
        return tr("超出了磁盘配额");
    switch (error) {
    case ENOSPC:
        return tr("磁盘已满");
    case EFBIG:
        return tr("文件超出了允许的大小");
    case EIO:
        return tr("磁盘读写出错");
    case EACCES:
    case EPERM:
        return tr("没有写入权限");
    case EROFS:
        return tr("磁盘是只读的");
    case ENOENT:
        return tr("文件夹不存在");
    case ENOTDIR:
        return tr("路径中有一部分不是文件夹");
    case EISDIR:
        return tr("这是一个文件夹");
    case ENAMETOOLONG:
        return tr("文件名太长");
    default:
        return QString::fromLocal8Bit(std::strerror(error));
    }
}
