// The file layer on Windows: paths arrive in UTF-8 and go to the system's
// wide calls, and failures carry the codes of GetLastError().
#include "scene/SceneFile.h"

#include "scene/SceneFileSystem.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fcntl.h>
#include <io.h>
#include <string_view>
#include <utility>
#include <windows.h>

namespace scene {

SceneFileError SceneFileError::FromOsError(int osError) {
    switch (osError) {
    case ERROR_FILE_NOT_FOUND:
        return {2, "File not found", osError};
    case ERROR_PATH_NOT_FOUND:
        return PathNotFound();
    case ERROR_TOO_MANY_OPEN_FILES:
        return {4, "Too many open files", osError};
    case ERROR_ACCESS_DENIED:
        return {5, "File access denied", osError};
    default:
        return {osError, "I/O error " + std::to_string(osError), osError};
    }
}

// Windows tells a missing folder from a missing file by itself.
SceneFileError SceneFileError::PathNotFound() { return {3, "Invalid filename", ERROR_PATH_NOT_FOUND}; }

namespace {

using filesystem::Contents;

SceneFileError LastError() { return SceneFileError::FromOsError(int(::GetLastError())); }

SceneFileError AccessDenied() { return SceneFileError::FromOsError(ERROR_ACCESS_DENIED); }

std::wstring Widen(const std::string &path) {
    if (path.empty())
        return {};
    const int size = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), int(path.size()), nullptr, 0);
    if (size <= 0)
        throw LastError();
    std::wstring wide(std::size_t(size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), int(path.size()), wide.data(), size);
    return wide;
}

// Owns a handle so that every early exit closes it.
class FileHandle final {
public:
    explicit FileHandle(HANDLE handle = INVALID_HANDLE_VALUE) : handle_(handle) {}
    FileHandle(FileHandle &&other) noexcept : handle_(other.Release()) {}
    FileHandle &operator=(FileHandle &&other) noexcept {
        std::swap(handle_, other.handle_);
        return *this;
    }
    ~FileHandle() {
        if (IsOpen())
            ::CloseHandle(handle_);
    }
    bool IsOpen() const { return handle_ != INVALID_HANDLE_VALUE; }
    HANDLE Get() const { return handle_; }
    // Closes now, so that the caller can report a failed close.
    bool Close() { return ::CloseHandle(std::exchange(handle_, INVALID_HANDLE_VALUE)) != 0; }
    // Hands the handle over to a new owner.
    HANDLE Release() { return std::exchange(handle_, INVALID_HANDLE_VALUE); }

private:
    HANDLE handle_;
};

// Others may read, write, rename and delete the file while it is read, as
// they may on POSIX systems: a load never stands in the way of a save.
constexpr DWORD ShareEverything = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

FileHandle OpenToRead(const std::wstring &path) {
    FileHandle file(::CreateFileW(path.c_str(), GENERIC_READ, ShareEverything, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.IsOpen())
        throw LastError();
    return file;
}

// A console gives a load nothing until someone types; a pipe holds no
// file, and opening one may wait for a peer.
bool CannotHoldAScene(HANDLE file) {
    DWORD mode = 0;
    const DWORD type = ::GetFileType(file);
    return type == FILE_TYPE_PIPE || (type == FILE_TYPE_CHAR && ::GetConsoleMode(file, &mode));
}

// The callers read and close through the C library's descriptors.
int AsDescriptor(FileHandle file) {
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(file.Get()), _O_RDONLY | _O_BINARY);
    if (fd < 0)
        throw SceneFileError::FromOsError(ERROR_TOO_MANY_OPEN_FILES);
    file.Release();
    return fd;
}

void WriteAll(HANDLE file, std::span<const std::uint8_t> bytes) {
    static constexpr std::size_t largestWrite = std::size_t(1) << 30;
    while (!bytes.empty()) {
        DWORD written = 0;
        if (!::WriteFile(file, bytes.data(), DWORD(std::min(bytes.size(), largestWrite)), &written, nullptr))
            throw LastError();
        if (written == 0)
            throw SceneFileError::FromOsError(ERROR_WRITE_FAULT);
        bytes = bytes.subspan(written);
    }
}

void WriteContents(HANDLE file, const Contents &contents) {
    WriteAll(file, contents.head);
    WriteAll(file, contents.tail);
}

// The folder part of a path, with its separator ("C:\scenes\", "C:", or
// nothing for the current folder), and the name after it.
struct PlaceOfFile {
    std::wstring folder;
    std::wstring name;
};

PlaceOfFile PlaceOf(const std::wstring &path) {
    std::size_t split = path.find_last_of(L"\\/");
    if (split == std::wstring::npos)
        split = path.size() >= 2 && path[1] == L':' ? 1 : std::wstring::npos;
    if (split == std::wstring::npos)
        return {{}, path};
    return {path.substr(0, split + 1), path.substr(split + 1)};
}

// What a save writes to, as opening it found it.
enum class SaveMethod { NewFile, Replace, InPlace };

// Decides how the file is saved: by replacing it, crash-safe, wherever a
// new file can take its place unnoticed, and in place where it cannot.
// Throws for what no save may write.
SaveMethod ChooseSaveMethod(const std::wstring &path) {
    // Opened as the replacement will need it: a program that has the file
    // open without sharing its deletion keeps its name, and is told of
    // before anything is written (ERROR_SHARING_VIOLATION).
    FileHandle file(::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES | DELETE, ShareEverything, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file.IsOpen()) {
        if (::GetLastError() == ERROR_FILE_NOT_FOUND)
            return SaveMethod::NewFile;
        throw LastError();
    }
    switch (::GetFileType(file.Get())) {
    case FILE_TYPE_DISK:
        break;
    case FILE_TYPE_CHAR: // NUL, a serial port: it takes the bytes as they come
        return SaveMethod::InPlace;
    default:
        throw AccessDenied();
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(file.Get(), &info))
        throw LastError();
    // A replacement would not be read-only: a read-only file refuses the
    // save, as it refuses to be written.
    if (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY))
        throw AccessDenied();
    // The file's other names would keep the old contents.
    return info.nNumberOfLinks > 1 ? SaveMethod::InPlace : SaveMethod::Replace;
}

// Writes the contents over the file itself. This is not crash-safe, so it is
// kept to where a replacement cannot be made or would lose something.
void SaveInPlace(const std::wstring &path, const Contents &contents) {
    FileHandle file(::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.IsOpen())
        throw LastError();
    WriteContents(file.Get(), contents);
    if (::GetFileType(file.Get()) == FILE_TYPE_DISK) {
        // Written over the old bytes and only then cut to size: the file
        // never shrinks on the way.
        if (!::SetEndOfFile(file.Get()) || !::FlushFileBuffers(file.Get()))
            throw LastError();
    }
    if (!file.Close())
        throw SceneFileError::CloseFailed(int(::GetLastError()));
}

// The name a save gives its new file beside the target:
// ".<name>.saving-<process id>-<count>".
std::wstring ScratchPrefix(const std::wstring &targetName) {
    static constexpr std::size_t longestKeptName = 200;
    return L"." + targetName.substr(0, longestKeptName) + L".saving-";
}

std::wstring NextScratchName(const std::wstring &targetName) {
    static std::atomic<unsigned> saves{0};
    return ScratchPrefix(targetName) + std::to_wstring(::GetCurrentProcessId()) + L"-" + std::to_wstring(saves++);
}

// The new contents' file beside the target. It is open without sharing while
// it is written, so that nothing reads it half-written and no clean-up of
// another save can delete it; it is deleted again unless it replaced the
// target.
class ScratchFile final {
public:
    explicit ScratchFile(const PlaceOfFile &target) {
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::wstring path = target.folder + NextScratchName(target.name);
            HANDLE file =
                ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
            if (file != INVALID_HANDLE_VALUE) {
                file_ = FileHandle(file);
                path_ = std::move(path);
                return;
            }
            if (::GetLastError() != ERROR_FILE_EXISTS)
                throw LastError();
        }
        throw SceneFileError::FromOsError(ERROR_FILE_EXISTS);
    }
    ScratchFile(const ScratchFile &) = delete;
    ScratchFile &operator=(const ScratchFile &) = delete;
    ~ScratchFile() {
        file_ = FileHandle();
        if (!path_.empty())
            ::DeleteFileW(path_.c_str());
    }

    HANDLE Get() const { return file_.Get(); }

    // The system takes the file's name only once it is closed.
    void Close() {
        if (!file_.Close())
            throw SceneFileError::CloseFailed(int(::GetLastError()));
    }

    // Puts the file in the target's place, keeping the target's attributes,
    // security and streams; afterwards there is nothing left to delete.
    void Replace(const std::wstring &target) {
        if (::ReplaceFileW(target.c_str(), path_.c_str(), nullptr, 0, nullptr, nullptr)) {
            path_.clear();
            return;
        }
        const DWORD error = ::GetLastError();
        // The old file is gone and the new one still has its own name: it is
        // all there is of the file now, so it is moved into the target's
        // place or, failing that, kept.
        if (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT &&
            ::GetFileAttributesW(target.c_str()) == INVALID_FILE_ATTRIBUTES) {
            const bool moved = ::MoveFileExW(path_.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH);
            path_.clear();
            if (moved)
                return;
        }
        throw SceneFileError::FromOsError(int(error));
    }

    // Gives the file the target's name, where there is no file yet.
    void MoveTo(const std::wstring &target) {
        if (!::MoveFileExW(path_.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            throw LastError();
        path_.clear();
    }

private:
    FileHandle file_;
    std::wstring path_; // empty once the file is the target, or must be kept
};

bool AllDigits(std::wstring_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; });
}

// The process that made a scratch file of this target, or 0 if the name is
// not one a save of this target gives.
DWORD ScratchOwner(std::wstring_view entry, const std::wstring &prefix) {
    if (!entry.starts_with(prefix))
        return 0;
    entry.remove_prefix(prefix.size());
    const auto dash = entry.find(L'-');
    if (dash == std::wstring_view::npos || dash > 9 || !AllDigits(entry.substr(0, dash)) ||
        !AllDigits(entry.substr(dash + 1)))
        return 0;
    return DWORD(std::wcstoul(std::wstring(entry.substr(0, dash)).c_str(), nullptr, 10));
}

// A process that cannot be opened for lack of rights runs all the same.
bool ProcessRuns(DWORD id) {
    HANDLE process = ::OpenProcess(SYNCHRONIZE, FALSE, id);
    if (!process)
        return ::GetLastError() != ERROR_INVALID_PARAMETER;
    const bool runs = ::WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    ::CloseHandle(process);
    return runs;
}

// Removes what interrupted saves of this target left behind: only files
// named as a save of it names them, whose process has ended. A save still
// writing its file holds it open without sharing, so the deletion fails
// there even where its process cannot be seen from here (another computer
// saving into a shared folder).
void RemoveLeftovers(const PlaceOfFile &target) {
    const std::wstring prefix = ScratchPrefix(target.name);
    WIN32_FIND_DATAW entry{};
    HANDLE search = ::FindFirstFileExW((target.folder + prefix + L"*").c_str(), FindExInfoBasic, &entry,
                                       FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        const DWORD owner = ScratchOwner(entry.cFileName, prefix);
        if (owner == 0 || owner == ::GetCurrentProcessId() ||
            (entry.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) || ProcessRuns(owner))
            continue;
        ::DeleteFileW((target.folder + entry.cFileName).c_str());
    } while (::FindNextFileW(search, &entry));
    ::FindClose(search);
}

// Saves crash-safely: the contents go into a new file beside the target,
// which is flushed and then put in the target's place, so that the target
// holds the whole old contents or the whole new ones at every moment.
void SaveByReplacing(const std::wstring &path, bool exists, const Contents &contents) {
    const PlaceOfFile place = PlaceOf(path);
    ScratchFile file(place);
    WriteContents(file.Get(), contents);
    if (!::FlushFileBuffers(file.Get()))
        throw LastError();
    file.Close();
    if (exists)
        file.Replace(path);
    else
        file.MoveTo(path);
    RemoveLeftovers(place);
}

} // namespace

void filesystem::Save(const std::string &path, const Contents &contents) {
    const std::wstring target = Widen(path);
    const SaveMethod method = ChooseSaveMethod(target);
    if (method == SaveMethod::InPlace)
        SaveInPlace(target, contents);
    else
        SaveByReplacing(target, method == SaveMethod::Replace, contents);
}

int OpenToLoad(const std::string &path) {
    FileHandle file = OpenToRead(Widen(path));
    if (CannotHoldAScene(file.Get()))
        throw AccessDenied();
    return AsDescriptor(std::move(file));
}

int OpenForReading(const std::string &path) { return AsDescriptor(OpenToRead(Widen(path))); }

std::size_t ReadSome(int fd, std::span<std::uint8_t> bytes) {
    static constexpr std::size_t largestRead = std::size_t(1) << 30;
    const auto file = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
    if (file == INVALID_HANDLE_VALUE)
        throw SceneFileError::FromOsError(ERROR_INVALID_HANDLE);
    DWORD got = 0;
    if (::ReadFile(file, bytes.data(), DWORD(std::min(bytes.size(), largestRead)), &got, nullptr))
        return got;
    const DWORD error = ::GetLastError();
    // A pipe whose writer has gone has ended, as it has on POSIX systems.
    if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF)
        return 0;
    throw SceneFileError::FromOsError(int(error));
}

bool filesystem::Close(int fd, int &osError) {
    if (::_close(fd) == 0)
        return true;
    // The system's code behind the C library's failure.
    osError = int(_doserrno);
    return false;
}

} // namespace scene
