#pragma once
// A fresh directory under the system temp folder, removed with its contents
// when the object goes away.
#include <filesystem>
#include <string>

namespace KwTest {

class TempDir {
public:
    explicit TempDir(const std::string& prefix = "knotwork-test");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

}  // namespace KwTest
