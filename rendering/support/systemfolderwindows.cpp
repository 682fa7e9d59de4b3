// SPDX-License-Identifier: MIT
#include "rendering/support/systemfolder.h"

#include "rendering/support/windowsfilestatus.h"

#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <type_traits>

// The folder's handle, which keeps it from being renamed or removed while held, and its path:
// Windows names files in a folder by their whole paths.
struct SystemFolder::Handle
{
    WindowsHandle folder;
    std::wstring path;

    std::wstring entry(const QByteArray &name) const
    {
        const std::wstring separator = path.back() == L'\\' ? L"" : L"\\";
        return path + separator + QString::fromUtf8(name).toStdWString();
    }
};

namespace {

struct FindClosing
{
    void operator()(HANDLE search) const { ::FindClose(search); }
};
using Search = std::unique_ptr<std::remove_pointer_t<HANDLE>, FindClosing>;

// Files are shared for everything, so that a pending file can be renamed and removed while open.
constexpr DWORD shareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Everyone may read and write the folder's entries; no one may rename or remove it.
constexpr DWORD shareFolder = FILE_SHARE_READ | FILE_SHARE_WRITE;

// Opens the folder at `path`; a link standing there is followed unless `followLink` is false.
Result<WindowsHandle, int> openFolder(const std::wstring &path, bool followLink)
{
    const DWORD flags =
        FILE_FLAG_BACKUP_SEMANTICS | (followLink ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    WindowsHandle folder(::CreateFileW(path.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                                       shareFolder, nullptr, OPEN_EXISTING, flags, nullptr));
    if (!folder.isOpen())
        return lastErrorNumber();
    const Result<FileStatus, int> status = statusOf(folder.get());
    if (!status)
        return status.failure();
    if (status->kind != FileKind::Folder)
        return ENOTDIR;
    return folder;
}

} // namespace

SystemFolder::SystemFolder(std::unique_ptr<Handle> handle) : handle(std::move(handle))
{}

SystemFolder::SystemFolder(SystemFolder &&other) noexcept = default;
SystemFolder &SystemFolder::operator=(SystemFolder &&other) noexcept = default;
SystemFolder::~SystemFolder() = default;

Result<SystemFolder, int> SystemFolder::open(const QString &path)
{
    const std::wstring absolute =
        widePath(QFileInfo(path.isEmpty() ? QStringLiteral(".") : path).absoluteFilePath());
    Result<WindowsHandle, int> folder = openFolder(absolute, true);
    if (!folder)
        return folder.failure();
    return SystemFolder(std::make_unique<Handle>(Handle{std::move(*folder), absolute}));
}

Result<SystemFolder, int> SystemFolder::subfolder(const QByteArray &name) const
{
    const std::wstring path = handle->entry(name);
    Result<WindowsHandle, int> sub = openFolder(path, false);
    if (!sub && sub.failure() == ENOENT &&
        (::CreateDirectoryW(path.c_str(), nullptr) || ::GetLastError() == ERROR_ALREADY_EXISTS))
        sub = openFolder(path, false);
    if (!sub)
        return sub.failure();
    return SystemFolder(std::make_unique<Handle>(Handle{std::move(*sub), path}));
}

Result<FileStatus, int> SystemFolder::status() const
{
    return statusOf(handle->folder.get());
}

Result<FileStatus, int> SystemFolder::statusAt(const QByteArray &name) const
{
    const WindowsHandle entry(::CreateFileW(
        handle->entry(name).c_str(), FILE_READ_ATTRIBUTES, shareAll, nullptr, OPEN_EXISTING,
        FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!entry.isOpen())
        return lastErrorNumber();
    const Result<FileStatus, int> status = statusOf(entry.get());
    if (status && status->links == 0)
        return ENOENT;
    return status;
}

Result<Descriptor, int> SystemFolder::createFile(const QByteArray &name, quint32 permissions) const
{
    // Windows has no permission bits; only the read-only attribute comes near them.
    const DWORD attributes = permissions & 0222 ? FILE_ATTRIBUTE_NORMAL : FILE_ATTRIBUTE_READONLY;
    WindowsHandle file(::CreateFileW(handle->entry(name).c_str(), GENERIC_READ | GENERIC_WRITE,
                                     shareAll, nullptr, CREATE_NEW,
                                     attributes | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file.isOpen())
        return lastErrorNumber();
    return descriptorFor(std::move(file), _O_WRONLY);
}

Result<Descriptor, int> SystemFolder::createUnnamedFile(quint32) const
{
    return ENOTSUP;
}

int SystemFolder::linkAs(int, const QByteArray &) const
{
    return ENOTSUP;
}

int SystemFolder::rename(const QByteArray &from, const QByteArray &to) const
{
    // Replaces a link standing at `to` itself, never what it leads to.
    return ::MoveFileExW(handle->entry(from).c_str(), handle->entry(to).c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
               ? 0
               : lastErrorNumber();
}

int SystemFolder::remove(const QByteArray &name) const
{
    return ::DeleteFileW(handle->entry(name).c_str()) ? 0 : lastErrorNumber();
}

void SystemFolder::forEachName(const std::function<void(const QByteArray &name)> &found) const
{
    WIN32_FIND_DATAW entry;
    const HANDLE first = ::FindFirstFileW(handle->entry("*").c_str(), &entry);
    if (first == INVALID_HANDLE_VALUE)
        return;
    const Search search(first);
    do
        found(QString::fromWCharArray(entry.cFileName).toUtf8());
    while (::FindNextFileW(search.get(), &entry));
}

bool SystemFolder::onFoldingFileSystem() const
{
    // NTFS, FAT and exFAT, Windows' own, fold case in every folder unless told otherwise.
    return true;
}

int setPermissions(int, quint32)
{
    // A replaced file's attributes and access rights are its folder's defaults.
    return 0;
}
