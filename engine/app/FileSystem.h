// The virtual file system: mount points under virtual prefixes, whole files read by path.
//
// Virtual paths use '/' from a virtual root. A lookup goes to the most recently added
// mount whose prefix matches (case-sensitively). A directory mount maps its prefix onto
// a host folder and never serves a path whose ".." components climb above that folder.
#pragma once

#include "engine/core/ByteBuffer.h"
#include "engine/core/String.h"

#include <cstdint>
#include <cstdio>
#include <vector>

// One file's contents, named by its virtual path; size 0 means not loaded.
class CFileData {
public:
    CFileData() = default;
    explicit CFileData(const char* path) : m_strName(path) {}

    // True at once when already loaded; otherwise reads through g_pFileSystem.
    bool Load();

    CString m_strName;
    CByteBuffer m_contents;
};

class CMountPoint {
public:
    virtual ~CMountPoint() = default;
    // Fills `record` (or a new record when null, owned by the caller) with the file at
    // the mount-relative path; null when this mount does not have it.
    virtual CFileData* ReadFile(const char* path, CFileData* record) = 0;
    virtual bool Exists(const char* path) = 0;
    virtual bool Mount(const char* source, const char* prefix) = 0;
    virtual bool IsAvailable() = 0;
    // Streaming access; mounts that do not offer it raise "Unsupported function by
    // this mount point.".
    virtual int Open(const char* path);
    virtual std::size_t Read(int file, void* buffer, std::size_t count);
    virtual int Seek(int file, long offset, int origin);
    virtual long Tell(int file);
    virtual bool Close(int file);

    const CString& GetPrefix() const { return m_strPrefix; }

protected:
    CString m_strPrefix;
};

// A host folder mounted under a prefix.
class CDirectoryMount : public CMountPoint {
public:
    ~CDirectoryMount() override;

    CFileData* ReadFile(const char* path, CFileData* record) override;
    bool Exists(const char* path) override;
    // The folder becomes a full path, relative folders against the current directory.
    bool Mount(const char* source, const char* prefix) override;
    bool IsAvailable() override { return true; }
    int Open(const char* path) override;
    std::size_t Read(int file, void* buffer, std::size_t count) override;
    // Origins: 0 from the start, 1 from the end, 2 from the current position.
    int Seek(int file, long offset, int origin) override;
    long Tell(int file) override;
    bool Close(int file) override;

    const CString& GetFolder() const { return m_strFolder; }

    // Files larger than this are not read whole.
    static constexpr long MAX_FILE_SIZE = 1L << 30;

private:
    // host folder + "\" + path, or false when the path climbs out of the folder.
    bool HostPath(const char* path, CString& hostPath) const;
    FILE* OpenFile(int file) const;

    CString m_strFolder;
    std::vector<FILE*> m_files;
};

class CFileSystem {
public:
    CFileSystem() = default;
    ~CFileSystem();
    CFileSystem(const CFileSystem&) = delete;
    CFileSystem& operator=(const CFileSystem&) = delete;

    // Takes ownership of the mount point. Always true.
    bool AddMount(CMountPoint* mount);
    // Fills `record` (or a new record owned by the caller when null) with the file at
    // the virtual path; null when no mount point has it.
    CFileData* ReadFile(const char* path, CFileData* record);

    // Drive letter dropped, '\' to '/', doubled separators collapsed, a leading '/'.
    static CString NormalisePath(const char* path);

private:
    std::vector<CMountPoint*> m_mounts;
};

extern CFileSystem* g_pFileSystem;
