/*
 * Keeps the directory and suffix boxes in a settings file in the program directory: load fills
 * both boxes, save writes both and remembers any failure, and tellSaveFailureOnce turns that
 * remembered failure into a single numbered row of the lower list.
 */
#include "app/settings_keeper.h"

#include "settings/settings_file.h"
#include "text/cp936_text.h"

namespace rr::app {

SettingsKeeper::SettingsKeeper(std::string programDirectory)
    : file_(settings::settingsFilePath(programDirectory)) {}

void SettingsKeeper::load(ui::Units& units) const {
    units.setText(ui::UnitId::编辑框_路径,
                  settings::readSettingsValue(file_, settings::kSection, settings::kPathEntry));
    units.setText(ui::UnitId::编辑框_后缀,
                  settings::readSettingsValue(file_, settings::kSection, settings::kSuffixEntry));
}

bool SettingsKeeper::save(ui::Units& units) {
    // Both writes are tried, so a value that can be kept is kept.
    bool pathSaved = settings::writeSettingsValue(file_, settings::kSection, settings::kPathEntry,
                                                  units.text(ui::UnitId::编辑框_路径));
    bool suffixSaved = settings::writeSettingsValue(
        file_, settings::kSection, settings::kSuffixEntry, units.text(ui::UnitId::编辑框_后缀));
    bool saved = pathSaved && suffixSaved;
    if (!saved) {
        // Never cleared: a later save that succeeds leaves it set, so the failure is still told
        // once the run has ended.
        failed_ = true;
    }
    return saved;
}

void SettingsKeeper::tellSaveFailureOnce(ui::Units& units) {
    if (!failed_ || told_) {
        return;
    }
    // Set first, so every later call returns above and at most one row is ever added.
    told_ = true;
    constexpr ui::UnitId kList = ui::UnitId::超级列表框2;
    int number = units.rowCount(kList) + 1;
    units.appendRows(kList, {ui::Row{cp936::decimal(number), kSaveFailedText}});
}

} // namespace rr::app
