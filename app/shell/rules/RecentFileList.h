// The most recently used message files: four at most, newest first, kept in
// the user's settings under the program's profile key ("Recent File List",
// values "File1" to "File4").
#pragma once

#include <string>
#include <vector>

namespace vantrel {

class CRecentFileList {
public:
    explicit CRecentFileList(size_t size = 4) : m_size(size) {}

    // Reads the stored list; missing values end it.
    void ReadList();
    // Writes the list back, removing values past its end.
    void WriteList() const;
    // Puts `path` first; an equal entry moves up, the oldest drops off.
    void Add(const std::string& path);
    void Remove(const std::string& path);
    const std::vector<std::string>& Files() const { return m_files; }

private:
    size_t m_size;
    std::vector<std::string> m_files;
};

}  // namespace vantrel
