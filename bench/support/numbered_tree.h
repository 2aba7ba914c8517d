#pragma once
// A tree of numbered folders and files for a benchmark to walk or rename:
// <root>\dir<d>\archive<f>.rar, each file holding what the benchmark gives it.

#include <functional>
#include <string>

namespace bench {

struct NumberedTree {
    std::string root;
    int folders = 0;
    int filesPerFolder = 0;

    std::string folder(int index) const;
    std::string file(int folderIndex, int fileIndex) const;
    int files() const { return folders * filesPerFolder; }
};

// `name` under the temporary directory.
std::string temporaryPath(const std::string& name);

// Makes the root, its folders and their files, each file holding `contents(folder, file)`.
// False when a folder or file cannot be made.
bool makeNumberedTree(const NumberedTree& tree,
                      const std::function<std::string(int folder, int file)>& contents);

// Creates or overwrites the file with `bytes`.
bool writeWholeFile(const std::string& path, const std::string& bytes);

// How many entries of `folder` match `pattern`.
int countFiles(const std::string& folder, const char* pattern);

// Removes `root` and all it holds.
void removeTree(const std::string& root);

} // namespace bench
