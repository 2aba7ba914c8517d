/*
 * Loads the program icon from the window's module at the large and small sizes for a DPI and gives
 * each to the window with WM_SETICON. The handles are kept in WindowIcons until a later show
 * replaces them.
 */
#include "ui/window_icons.h"

#include "ui/display_scale.h"
#include "ui/look.h"

#include <utility>

namespace rr::ui {

namespace {

ScopedIcon programIcon(HWND window, int widthMetric, int heightMetric, UINT dpi) {
    // The icon resource is looked up in the module that created the window.
    auto instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(window, GWLP_HINSTANCE));
    return ScopedIcon(static_cast<HICON>(LoadImageA(instance, MAKEINTRESOURCEA(kProgramIconId),
                                                    IMAGE_ICON, systemMetricAt(widthMetric, dpi),
                                                    systemMetricAt(heightMetric, dpi), 0)));
}

void hand(HWND window, WPARAM kind, ScopedIcon& kept, ScopedIcon icon) {
    // If the load failed, the window's icon and the kept handle both stay as they were.
    if (icon.get() == nullptr) {
        return;
    }
    SendMessageA(window, WM_SETICON, kind, reinterpret_cast<LPARAM>(icon.get()));
    // The handle is moved in only after the window has taken the new icon, so the old one is
    // destroyed once the window no longer uses it.
    kept = std::move(icon);
}

} // namespace

void WindowIcons::show(HWND window, UINT dpi) {
    hand(window, ICON_BIG, large_, programIcon(window, SM_CXICON, SM_CYICON, dpi));
    hand(window, ICON_SMALL, small_, programIcon(window, SM_CXSMICON, SM_CYSMICON, dpi));
}

} // namespace rr::ui
