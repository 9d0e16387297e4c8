// CByteBuffer: an owned, growable byte array with 32-bit sizes and one spare flag byte.
#include "engine/core/ByteBuffer.h"

#include <cstring>
#include <new>
#include <utility>

// Holds one heap block with a used size and a capacity; copying goes through Append, which gets
// its room from Reserve, while moving hands the block over. The size never exceeds the capacity,
// and m_pData stays null until something is reserved. Growing may replace the block, so pointers
// from GetData do not survive it.
CByteBuffer::CByteBuffer(const CByteBuffer& other) : m_bFlag(other.m_bFlag)
{
    Append(other.m_pData, other.m_dwSize);
}

// The source is left empty and usable, but keeps its flag.
CByteBuffer::CByteBuffer(CByteBuffer&& other) noexcept
    : m_pData(std::exchange(other.m_pData, nullptr)),
      m_dwCapacity(std::exchange(other.m_dwCapacity, 0)),
      m_dwSize(std::exchange(other.m_dwSize, 0)),
      m_bFlag(other.m_bFlag)
{
}

CByteBuffer::~CByteBuffer()
{
    delete[] m_pData;
}

CByteBuffer& CByteBuffer::operator=(const CByteBuffer& other)
{
    if (this != &other) {
        // Only the size is reset, so a large enough block is reused; if Append throws, the buffer
        // is left empty.
        m_dwSize = 0;
        Append(other.m_pData, other.m_dwSize);
        m_bFlag = other.m_bFlag;
    }
    return *this;
}

CByteBuffer& CByteBuffer::operator=(CByteBuffer&& other) noexcept
{
    if (this != &other) {
        delete[] m_pData;
        m_pData = std::exchange(other.m_pData, nullptr);
        m_dwCapacity = std::exchange(other.m_dwCapacity, 0);
        m_dwSize = std::exchange(other.m_dwSize, 0);
        m_bFlag = other.m_bFlag;
    }
    return *this;
}

void CByteBuffer::Reserve(std::uint32_t capacity)
{
    if (capacity <= m_dwCapacity)
        return;
    // Grow geometrically so that a run of appends costs linear time.
    std::uint64_t grown = m_dwCapacity + (m_dwCapacity >> 1);
    if (grown < capacity)
        grown = capacity;
    if (grown > 0xFFFFFFFFu)
        grown = 0xFFFFFFFFu;
    // Allocated before the old block is freed, so a failed allocation changes nothing. With
    // capacity 100, asking for 101 gives 150 and asking for 400 gives 400.
    auto* data = new std::uint8_t[grown];
    if (m_dwSize)
        std::memcpy(data, m_pData, m_dwSize);
    delete[] m_pData;
    m_pData = data;
    m_dwCapacity = static_cast<std::uint32_t>(grown);
}

void CByteBuffer::Resize(std::uint32_t size)
{
    if (size > m_dwSize) {
        Reserve(size);
        std::memset(m_pData + m_dwSize, 0, size - m_dwSize);
    }
    // Shrinking keeps the block; old bytes past the end are zeroed if the size grows again.
    m_dwSize = size;
}

void CByteBuffer::Append(const void* data, std::uint32_t length)
{
    if (length == 0 || !data)
        return;
    // Written as a subtraction because the sum could wrap: at size 0xFFFFFFF0 at most 15 more
    // bytes fit.
    if (length > 0xFFFFFFFFu - m_dwSize)
        throw std::bad_alloc();
    // The source may lie inside this buffer.
    if (m_pData && static_cast<const std::uint8_t*>(data) >= m_pData &&
        static_cast<const std::uint8_t*>(data) < m_pData + m_dwCapacity) {
        CByteBuffer copy(*this);
        // Taken before Reserve, which may free the block that data points into.
        std::size_t offset = static_cast<std::size_t>(static_cast<const std::uint8_t*>(data) - m_pData);
        Reserve(m_dwSize + length);
        std::memcpy(m_pData + m_dwSize, copy.m_pData + offset, length);
    } else {
        Reserve(m_dwSize + length);
        std::memcpy(m_pData + m_dwSize, data, length);
    }
    m_dwSize += length;
}

void CByteBuffer::CommitSize(std::uint32_t size)
{
    m_dwSize = size <= m_dwCapacity ? size : m_dwCapacity;
}

void CByteBuffer::Clear()
{
    // Clear gives the memory back but leaves the flag as it was.
    delete[] m_pData;
    m_pData = nullptr;
    m_dwCapacity = 0;
    m_dwSize = 0;
}
