// CByteBuffer: an owned, growable byte array with 32-bit sizes and one spare flag byte.
#pragma once

#include <cstdint>

class CByteBuffer {
public:
    CByteBuffer() = default;
    CByteBuffer(const CByteBuffer& other);
    CByteBuffer(CByteBuffer&& other) noexcept;
    ~CByteBuffer();
    CByteBuffer& operator=(const CByteBuffer& other);
    CByteBuffer& operator=(CByteBuffer&& other) noexcept;

    std::uint8_t* GetData() { return m_pData; }
    const std::uint8_t* GetData() const { return m_pData; }
    std::uint32_t GetSize() const { return m_dwSize; }
    std::uint32_t GetCapacity() const { return m_dwCapacity; }
    std::uint8_t GetFlag() const { return m_bFlag; }
    void SetFlag(std::uint8_t flag) { m_bFlag = flag; }

    // Sets the size, keeping the first min(old size, new size) bytes; new bytes are 0.
    void Resize(std::uint32_t size);
    // Makes room for at least `capacity` bytes without changing the size.
    void Reserve(std::uint32_t capacity);
    void Append(const void* data, std::uint32_t length);
    // Sets the size after bytes were written straight into the reserved space; the
    // size must not exceed the capacity.
    void CommitSize(std::uint32_t size);
    void Clear();

private:
    std::uint8_t* m_pData = nullptr;
    std::uint32_t m_dwCapacity = 0;
    std::uint32_t m_dwSize = 0;
    std::uint8_t m_bFlag = 0;
};
