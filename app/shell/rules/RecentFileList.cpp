/*
 * Keeps a newest-first list of paths in memory and exchanges it with numbered registry values.
 * ReadList replaces what is in memory, while Add and Remove change only memory, so a change lasts
 * beyond the process only once WriteList has run.
 */
#include "app/shell/rules/RecentFileList.h"

#include <algorithm>

#include "platform/Registry.h"

namespace vantrel {
namespace {

using platform::RegistryRoot;

constexpr const char* kRecentKey =
    "Software\\Local AppWizard-Generated Applications\\vantrel\\Recent File List";

std::string ValueName(size_t index) {
    return "File" + std::to_string(index + 1);
}

}  // namespace

void CRecentFileList::ReadList() {
    m_files.clear();
    for (size_t i = 0; i < m_size; ++i) {
        platform::RegistryValue value;
        if (platform::RegQueryValue(RegistryRoot::CurrentUser, kRecentKey, ValueName(i), value) !=
                platform::RegistryStatus::Ok ||
            value.type != platform::RegistryType::String) {
            // A gap ends the list: with File1 and File3 stored, only File1 is loaded.
            break;
        }
        std::string text(value.data.begin(), value.data.end());
        // Cuts at the first NUL, since stored text may carry its terminator and would then not
        // compare equal to the same path in Remove.
        text.erase(std::find(text.begin(), text.end(), '\0'), text.end());
        if (text.empty()) {
            break;
        }
        m_files.push_back(std::move(text));
    }
}

void CRecentFileList::WriteList() const {
    for (size_t i = 0; i < m_size; ++i) {
        if (i < m_files.size()) {
            platform::RegSetValue(RegistryRoot::CurrentUser, kRecentKey, ValueName(i),
                                  platform::RegistryType::String,
                                  platform::RegStringData(m_files[i]));
        } else {
            // Without this, a list that shrank from three to two would get its old File3 back at
            // the next read.
            platform::RegDeleteValue(RegistryRoot::CurrentUser, kRecentKey, ValueName(i));
        }
    }
}

void CRecentFileList::Add(const std::string& path) {
    if (path.empty()) {
        return;
    }
    Remove(path);
    m_files.insert(m_files.begin(), path);
    if (m_files.size() > m_size) {
        m_files.resize(m_size);
    }
}

void CRecentFileList::Remove(const std::string& path) {
    m_files.erase(std::remove(m_files.begin(), m_files.end(), path), m_files.end());
}

}  // namespace vantrel
