#pragma once
// The window a rename run shows itself in, as the run sees it: a handful of named operations,
// which the window's side carries to the window's thread. The run names no unit of the
// window; the window numbers the rows. Texts are code page 936.

#include <string>
#include <string_view>
#include <vector>

namespace rr::rename {

class RunView {
public:
    virtual ~RunView() = default;

    // The directory the user typed, as the press found it.
    virtual std::string typedDirectory() = 0;
    // While the files are collected the rename button takes no press.
    virtual void setCollecting(bool collecting) = 0;
    // Empties both lists and shows the count of files found.
    virtual void startOver(std::string_view countText) = 0;
    // The files found, after those the upper list holds.
    virtual void addFiles(std::vector<std::string> paths) = 0;
    // The upper list read back: how many files it holds, and up to `count` of them from
    // `first` (counted from 0).
    virtual int fileCount() = 0;
    virtual std::vector<std::string> files(int first, int count) = 0;
    // The progress label.
    virtual void showProgress(std::string_view text) = 0;
    // Rows of the lower list, after those it holds.
    virtual void tell(std::vector<std::string> rows) = 0;
    // Waits until everything given so far shows; throws what showing it threw.
    virtual void flush() = 0;
};

} // namespace rr::rename
