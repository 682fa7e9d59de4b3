// SPDX-License-Identifier: MIT
#include "window/systemerrortext.h"

#include <QCoreApplication>

#include <cerrno>
#include <cstring>

// Picks a Chinese source string by errno value and passes it through Qt's translator, or falls
// back to strerror.
QString systemErrorText(int systemError)
{
    // A free function has no tr(), so the translation context is named explicitly.
    const auto text = [](const char *chinese) {
        return QCoreApplication::translate("systemErrorText", chinese);
    };
    switch (systemError) {
    case ENOSPC:
        return text("磁盘已满");
    case EDQUOT:
        return text("超出了磁盘配额");
    case EFBIG:
        return text("文件超出了允许的大小");
    case EIO:
        return text("磁盘读写出错");
    case EACCES:
    case EPERM:
        return text("没有写入权限");
    case EROFS:
        return text("磁盘是只读的");
    case ENOENT:
        return text("文件夹不存在");
    case ENOTDIR:
        return text("路径中有一部分不是文件夹");
    case EISDIR:
        return text("这是一个文件夹");
    case ENAMETOOLONG:
        return text("文件名太长");
    default:
        // strerror's bytes are in the locale's encoding, hence the local 8-bit decoding.
        return QString::fromLocal8Bit(std::strerror(systemError));
    }
}
