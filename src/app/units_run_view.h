#pragma once
// The run's view of the main window, carried out through the window's unit operations: which
// unit shows what, and the numbers of the rows.

#include "rename/run_view.h"
#include "ui/units.h"

namespace rr::app {

class UnitsRunView : public rename::RunView {
public:
    explicit UnitsRunView(ui::Units& units) : units_(units) {}

    std::string typedDirectory() override;
    void setCollecting(bool collecting) override;
    void startOver(std::string_view countText) override;
    void addFiles(std::vector<std::string> paths) override;
    int fileCount() override;
    std::vector<std::string> files(int first, int count) override;
    void showProgress(std::string_view text) override;
    void tell(std::vector<std::string> rows) override;
    void flush() override;

private:
    // Rows each list holds, as far as this view knows: counted once, then kept, so a row
    // costs no trip to the window to learn its number. Below 0 while not yet counted.
    int files_ = -1;
    int told_ = -1;
    ui::Units& units_;
};

} // namespace rr::app
