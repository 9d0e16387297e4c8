// CCellGrid: a growable row-major grid of fixed-size cells (column = channel).
//
// The cell at column c and row r is element c + r * width. New and widened areas are
// all-zero cells. Setting a cell outside the grid grows it to fit, keeping every cell
// at its column and row; reading never grows it.
#pragma once

#include <cstddef>
#include <vector>

template <class Cell>
class CCellGrid {
public:
    CCellGrid() = default;
    CCellGrid(int width, int height) { Resize(width, height); }

    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    bool Contains(int column, int row) const { return column >= 0 && row >= 0 && column < m_width && row < m_height; }

    // The cell at (column, row), or null outside the grid.
    const Cell* Get(int column, int row) const { return Contains(column, row) ? &m_cells[Index(column, row)] : nullptr; }
    // A pointer to the `width` cells of a row, or null when the row does not exist.
    const Cell* GetRow(int row) const { return (row >= 0 && row < m_height && m_width > 0) ? &m_cells[Index(0, row)] : nullptr; }

    void Set(int column, int row, const Cell& cell)
    {
        if (column < 0 || row < 0)
            return;
        if (!Contains(column, row))
            Resize(column + 1 > m_width ? column + 1 : m_width, row + 1 > m_height ? row + 1 : m_height);
        m_cells[Index(column, row)] = cell;
    }

    // Resizes to width x height (each at least 0); cells keep their column and row.
    void Resize(int width, int height)
    {
        if (width < 0)
            width = 0;
        if (height < 0)
            height = 0;
        if (width == m_width) {
            m_cells.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), Cell{});
            m_height = height;
            return;
        }
        std::vector<Cell> cells(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), Cell{});
        int keepWidth = width < m_width ? width : m_width;
        int keepHeight = height < m_height ? height : m_height;
        for (int r = 0; r < keepHeight; ++r) {
            for (int c = 0; c < keepWidth; ++c)
                cells[static_cast<std::size_t>(c) + static_cast<std::size_t>(r) * static_cast<std::size_t>(width)] = m_cells[Index(c, r)];
        }
        m_cells.swap(cells);
        m_width = width;
        m_height = height;
    }

private:
    std::size_t Index(int column, int row) const
    {
        return static_cast<std::size_t>(column) + static_cast<std::size_t>(row) * static_cast<std::size_t>(m_width);
    }

    std::vector<Cell> m_cells;
    int m_width = 0;
    int m_height = 0;
};
