// The virtual file system: mount points under virtual prefixes, whole files read by path.
#include "engine/app/FileSystem.h"

#include "engine/error/Error.h"
#include "base/WholeFile.h"
#include "win32/Files.h"
#include "win32/Path.h"

#include <cstring>
#include <string>

// Turns a virtual path into file contents in two stages. CFileSystem normalises the path, walks
// its mounts from newest to oldest and hands the part after the matching prefix to the mount;
// CDirectoryMount checks that part, joins it to its host folder and reads the whole file. A mount
// that returns null lets the search go on to older ones. Streaming is separate: Open, Read, Seek,
// Tell and Close work directly on a mount, with indexes into its table of FILE pointers as
// handles.
CFileSystem* g_pFileSystem = nullptr;

namespace {

[[noreturn]] void Unsupported()
{
    qex::RaiseError("Unsupported function by this mount point.");
}

// False when the path's ".." components climb above its starting folder.
bool StaysInside(const char* path)
{
    // Depth counts the folders entered below the start. "a/../b" goes 1, 0, 1 and is accepted,
    // while "a/../../b" goes 1, 0, -1 and is refused at once, even though a later component would
    // bring it back up.
    int depth = 0;
    const char* p = path;
    while (*p) {
        const char* end = p;
        while (*end && *end != '/' && *end != '\\')
            ++end;
        std::size_t length = static_cast<std::size_t>(end - p);
        if (length == 2 && p[0] == '.' && p[1] == '.') {
            if (--depth < 0)
                return false;
        } else if (length > 0 && !(length == 1 && p[0] == '.')) {
            // Empty components and "." do not count, so they cannot offset a later "..".
            ++depth;
        }
        p = *end ? end + 1 : end;
    }
    return true;
}

} // namespace

bool CFileData::Load()
{
    // Size is the only loaded marker, so an empty file is read again on each call.
    if (m_contents.GetSize() != 0)
        return true;
    return g_pFileSystem && g_pFileSystem->ReadFile(m_strName.c_str(), this) != nullptr;
}

int CMountPoint::Open(const char*)
{
    Unsupported();
}

std::size_t CMountPoint::Read(int, void*, std::size_t)
{
    Unsupported();
}

int CMountPoint::Seek(int, long, int)
{
    Unsupported();
}

long CMountPoint::Tell(int)
{
    Unsupported();
}

bool CMountPoint::Close(int)
{
    Unsupported();
}

CDirectoryMount::~CDirectoryMount()
{
    for (FILE* file : m_files) {
        if (file)
            std::fclose(file);
    }
}

bool CDirectoryMount::Mount(const char* source, const char* prefix)
{
    m_strPrefix = prefix;
    char full[512];
    DWORD length = GetFullPathNameA(source, sizeof full, full, nullptr);
    // When the buffer is too small, GetFullPathNameA returns the size it needs, which fails the
    // length test, and the folder is kept as given.
    m_strFolder = (length > 0 && length < sizeof full) ? full : source;
    return true;
}

bool CDirectoryMount::HostPath(const char* path, CString& hostPath) const
{
    if (!path || !StaysInside(path))
        return false;
    hostPath = m_strFolder;
    hostPath.Append("\\");
    hostPath.Append(path);
    return true;
}

CFileData* CDirectoryMount::ReadFile(const char* path, CFileData* record)
{
    CString hostPath;
    if (!HostPath(path, hostPath))
        return nullptr;
    FILE* file = Win32Fopen(hostPath.c_str(), "rb");
    if (!file)
        return nullptr;
    // A folder, a file past the limit or a failing read delivers nothing rather than a
    // part of the file.
    std::vector<std::uint8_t> bytes;
    const bool ok = base::ReadWholeStream(file, MAX_FILE_SIZE, bytes) == base::WholeFileStatus::Ok;
    std::fclose(file);
    if (!ok)
        return nullptr;
    // The record is touched only after a complete read, so a failure leaves the caller's old
    // contents in place and allocates nothing.
    CFileData* result = record ? record : new CFileData;
    result->m_contents.Clear();
    result->m_contents.Append(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    return result;
}

bool CDirectoryMount::Exists(const char* path)
{
    CString hostPath;
    if (!HostPath(path, hostPath))
        return false;
    FILE* file = Win32Fopen(hostPath.c_str(), "r");
    if (!file)
        return false;
    std::fclose(file);
    return true;
}

int CDirectoryMount::Open(const char* path)
{
    CString hostPath;
    if (!HostPath(path, hostPath))
        return -1;
    FILE* file = Win32Fopen(hostPath.c_str(), "rb");
    if (!file)
        return -1;
    // Closed slots are reused before the table grows. Slots never move, so handles already given
    // out keep their index: after closing 0 of 0, 1 and 2, the next Open returns 0.
    for (std::size_t i = 0; i < m_files.size(); ++i) {
        if (!m_files[i]) {
            m_files[i] = file;
            return static_cast<int>(i);
        }
    }
    m_files.push_back(file);
    return static_cast<int>(m_files.size() - 1);
}

FILE* CDirectoryMount::OpenFile(int file) const
{
    // Gives null for a closed slot as well as for an index out of range, including the -1 of a
    // failed Open.
    return (file >= 0 && static_cast<std::size_t>(file) < m_files.size()) ? m_files[static_cast<std::size_t>(file)] : nullptr;
}

std::size_t CDirectoryMount::Read(int file, void* buffer, std::size_t count)
{
    FILE* stream = OpenFile(file);
    return (stream && buffer) ? std::fread(buffer, 1, count, stream) : 0;
}

int CDirectoryMount::Seek(int file, long offset, int origin)
{
    FILE* stream = OpenFile(file);
    if (!stream)
        return 0;
    // Codes 1 and 2 are the reverse of the C runtime's SEEK_CUR and SEEK_END values, so they are
    // mapped rather than passed on. Other values count from the start.
    int whence = origin == 1 ? SEEK_END : (origin == 2 ? SEEK_CUR : SEEK_SET);
    return std::fseek(stream, offset, whence);
}

long CDirectoryMount::Tell(int file)
{
    FILE* stream = OpenFile(file);
    return stream ? std::ftell(stream) : 0;
}

bool CDirectoryMount::Close(int file)
{
    FILE* stream = OpenFile(file);
    if (!stream)
        return false;
    // The slot is freed before fclose, so it becomes reusable even when closing reports an error.
    m_files[static_cast<std::size_t>(file)] = nullptr;
    return std::fclose(stream) == 0;
}

CFileSystem::~CFileSystem()
{
    for (CMountPoint* mount : m_mounts)
        delete mount;
}

bool CFileSystem::AddMount(CMountPoint* mount)
{
    m_mounts.push_back(mount);
    return true;
}

CString CFileSystem::NormalisePath(const char* path)
{
    std::string text = path ? path : "";
    // "C:\data\\a.txt" loses "C:" here and comes out of the loop as "/data/a.txt". A null or empty
    // path ends up as "/".
    if (text.size() >= 2 && text[1] == ':')
        text.erase(0, 2);
    std::string normal;
    for (char c : text) {
        if (c == '\\')
            c = '/';
        if (c == '/' && !normal.empty() && normal.back() == '/')
            continue; // runs of separators become one
        normal.push_back(c);
    }
    if (normal.empty() || normal[0] != '/')
        normal.insert(normal.begin(), '/');
    return CString(normal.c_str());
}

CFileData* CFileSystem::ReadFile(const char* path, CFileData* record)
{
    CString normal = NormalisePath(path);
    const std::size_t length = static_cast<std::size_t>(normal.GetLength());
    for (auto it = m_mounts.rbegin(); it != m_mounts.rend(); ++it) {
        const CString& prefix = (*it)->GetPrefix();
        const std::size_t prefixLength = static_cast<std::size_t>(prefix.GetLength());
        if (length < prefixLength || std::strncmp(normal.c_str(), prefix.c_str(), prefixLength) != 0)
            continue;
        // With prefix "/data/", the path "/data/a.txt" reaches the mount as "a.txt".
        if (CFileData* result = (*it)->ReadFile(normal.c_str() + prefixLength, record)) {
            // The record is named by the full virtual path, which the mount never sees.
            result->m_strName = normal;
            return result;
        }
    }
    return nullptr;
}
