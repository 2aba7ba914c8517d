/*
 * Creates and runs the main window. createMainWindow hands a MainWindowState to
 * createProgramWindow, and handleMessage routes each message to an on* handler. WM_CREATE sets the
 * DPI, font and icons, then creates the units from kMainUnits. Once creation succeeds, the
 * WindowUnits operations object is attached and onCreated runs before the window is shown.
 * Pressing 按钮2 starts a run through onRenamePressed and sets running; the posted kRunFinished ends
 * the run and completes any close held back meanwhile.
 */
#include "ui/main_window.h"

#include "ui/child_unit.h"
#include "ui/folder_dialog.h"
#include "ui/look.h"
#include "ui/main_window_state.h"
#include "ui/program_window.h"
#include "ui/tab_order.h"
#include "ui/window_messages.h"

#include <commctrl.h>

#include <utility>

namespace rr::ui {

namespace {

constexpr ProgramWindowFrame kMainWindow{"RarRenameMainWindow", kMainWindowCaption,
                                         kMainWindowWidth, kMainWindowHeight};

struct UnitClass {
    const char* className;
    DWORD style;
    DWORD exStyle;
};

// Lists are report views with LVS_OWNERDATA: they hold no item text and ask for each cell through
// LVN_GETDISPINFOA (onNotify). SS_NOPREFIX shows an ampersand in a label literally, and
// ES_AUTOHSCROLL lets an edit's text run past its width.
UnitClass unitClass(UnitKind kind) {
    switch (kind) {
    case UnitKind::Button:
        return {WC_BUTTONA, BS_PUSHBUTTON | BS_CENTER | BS_VCENTER | WS_TABSTOP, 0};
    case UnitKind::Edit:
        return {WC_EDITA, ES_LEFT | ES_AUTOHSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE};
    case UnitKind::Label:
        return {WC_STATICA, SS_LEFT | SS_CENTERIMAGE | SS_NOPREFIX, 0};
    case UnitKind::List:
        return {WC_LISTVIEWA, LVS_REPORT | LVS_SINGLESEL | LVS_OWNERDATA | WS_TABSTOP,
                WS_EX_CLIENTEDGE};
    }
    // Reached only for a value outside the four kinds; it gives a plain static.
    return {WC_STATICA, 0, 0};
}

void addColumn(HWND list, int index, const char* title, int width) {
    LVCOLUMNA column{};
    column.mask = LVCF_FMT | LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    column.fmt = LVCFMT_LEFT;
    column.cx = width;
    column.pszText = const_cast<char*>(title);
    column.iSubItem = index;
    SendMessageA(list, LVM_INSERTCOLUMNA, static_cast<WPARAM>(index),
                 reinterpret_cast<LPARAM>(&column));
}

// The number column is inserted at index 0 and the path column at 1, both at widths scaled to
// `dpi`.
void setUpList(HWND list, int pathWidth, UINT dpi) {
    ListView_SetExtendedListViewStyle(list, LVS_EX_FULLROWSELECT);
    ListView_SetBkColor(list, kListBackground);
    ListView_SetTextBkColor(list, kListItemBackground);
    ListView_SetTextColor(list, kListItemText);
    addColumn(list, 0, "序号", scaledLength(kNumberColumnWidth, dpi));
    addColumn(list, 1, "文件路径", scaledLength(pathWidth, dpi));
}

void scaleColumns(HWND list, int pathWidth, UINT dpi) {
    ListView_SetColumnWidth(list, 0, scaledLength(kNumberColumnWidth, dpi));
    ListView_SetColumnWidth(list, 1, scaledLength(pathWidth, dpi));
}

RECT placeOf(const UnitLayout& layout, UINT dpi) {
    return scaledPlace(layout.left, layout.top, layout.width, layout.height, dpi);
}

bool createUnits(MainWindowState& state, HINSTANCE instance) {
    // Children are added below their earlier siblings, so creating them in stacking order
    // leaves the first on top.
    for (const UnitLayout& layout : kMainUnits) {
        UnitClass cls = unitClass(layout.kind);
        HWND unit =
            createChildUnit(state.window, instance,
                            {cls.className, layout.text, cls.style, cls.exStyle,
                             placeOf(layout, state.dpi), controlId(layout.id), state.font.get()});
        // A false result makes onCreate return -1, and returning -1 from WM_CREATE makes window
        // creation fail.
        if (unit == nullptr) {
            return false;
        }
        if (layout.kind == UnitKind::Edit) {
            SendMessageA(unit, EM_SETLIMITTEXT, 0, 0); // no length limit of its own
        }
        // units is indexed by unitIndex, so the lists can be attached only after the loop has
        // filled their slots.
        state.units[unitIndex(layout.id)] = unit;
    }
    state.upperList.attach(state.unit(UnitId::超级列表框1));
    state.lowerList.attach(state.unit(UnitId::超级列表框2));
    setUpList(state.upperList.handle(), kUpperPathColumnWidth, state.dpi);
    setUpList(state.lowerList.handle(), kLowerPathColumnWidth, state.dpi);
    return true;
}

// Lays the units and the lists' columns out for `dpi`, in the font made for it, and gives the
// window the icon's images for it.
void scaleTo(MainWindowState& state, UINT dpi) {
    state.dpi = dpi;
    // The new font stays local, and the old one stays in state.font, until the loop is done.
    GuiFont font(dpi);
    for (const UnitLayout& layout : kMainUnits) {
        rescaleChildUnit(state.unit(layout.id), placeOf(layout, dpi), font.get());
    }
    // Every unit has let go of the old font, which goes now.
    state.font = std::move(font);
    scaleColumns(state.upperList.handle(), kUpperPathColumnWidth, dpi);
    scaleColumns(state.lowerList.handle(), kLowerPathColumnWidth, dpi);
    state.icons.show(state.window, dpi);
}

// Only labels get the look's colours; any other control sending WM_CTLCOLORSTATIC gets default
// handling.
bool isLabel(const MainWindowState& state, HWND control) {
    for (const UnitLayout& layout : kMainUnits) {
        if (layout.kind == UnitKind::Label && state.unit(layout.id) == control) {
            return true;
        }
    }
    return false;
}

void startRun(MainWindowState& state) {
    if (state.running) {
        return; // a press during a run starts nothing and changes nothing
    }
    RunRequest request;
    // The suffix edit's text with a dot in front: "exe" gives ".exe".
    request.suffixTest = "." + state.operations->text(UnitId::编辑框_后缀);
    // Each run gets a fresh stop flag, shared with it, so onClose stops only the current run.
    state.stopRequested = std::make_shared<std::atomic<bool>>(false);
    request.stopRequested = state.stopRequested;
    HWND window = state.window;
    // Posting delivers kRunFinished to onRunFinished on the window's thread, whichever thread
    // calls finished.
    request.finished = [window] { PostMessageA(window, kRunFinished, 0, 0); };
    if (!state.handlers.onRenamePressed) {
        return;
    }
    // Set before the call, so a press made while the handler runs does nothing.
    state.running = true;
    try {
        state.handlers.onRenamePressed(*state.operations, std::move(request));
    } catch (...) {
        state.running = false; // no run started, so the next press may start one
        throw;
    }
}

LRESULT onCreate(MainWindowState& state, const CREATESTRUCTA& create) {
    // The font and DPI must be ready before createUnits, which gives state.font to each unit and
    // places it at state.dpi.
    state.dpi = windowDpi(state.window);
    state.font = GuiFont(state.dpi);
    state.icons.show(state.window, state.dpi);
    return createUnits(state, create.hInstance) ? 0 : -1;
}

// The window was moved to a monitor of another scale (or the scale was changed).
LRESULT onDpiChanged(MainWindowState& state, WPARAM wParam, LPARAM lParam) {
    // For WM_DPICHANGED, lParam carries the rectangle Windows suggests for the new DPI, and wParam
    // carries the DPI that dpiOf reads.
    moveToSuggestedPlace(state.window, lParam);
    scaleTo(state, dpiOf(wParam));
    return 0;
}

LRESULT onCommand(MainWindowState& state, WPARAM wParam) {
    // Edits also send WM_COMMAND, for example on a change; only button clicks act here.
    if (HIWORD(wParam) != BN_CLICKED) {
        return 0;
    }
    switch (static_cast<int>(LOWORD(wParam))) {
    case controlId(UnitId::按钮1):
        state.operations->setText(UnitId::编辑框_路径, chooseFolder(GetActiveWindow()));
        break;
    case controlId(UnitId::按钮2):
        startRun(state);
        break;
    case controlId(UnitId::按钮3):
        // Handlers are optional; an empty one makes the press do nothing.
        if (state.handlers.onUsagePressed) {
            state.handlers.onUsagePressed(state.window);
        }
        break;
    default:
        break;
    }
    return 0;
}

LRESULT onNotify(MainWindowState& state, const NMHDR& header) {
    if (header.code != LVN_GETDISPINFOA) {
        return 0; // header presses and the rest start nothing
    }
    // Only the two list views are answered; another sender's request is left unfilled.
    VirtualList* list = header.hwndFrom == state.upperList.handle()   ? &state.upperList
                        : header.hwndFrom == state.lowerList.handle() ? &state.lowerList
                                                                      : nullptr;
    if (list != nullptr) {
        // The NMHDR heads an NMLVDISPINFOA, which the list fills in place with the requested cell,
        // so const is cast away.
        list->fillDisplayInfo(*reinterpret_cast<NMLVDISPINFOA*>(const_cast<NMHDR*>(&header)));
    }
    return 0;
}

LRESULT onStaticColour(MainWindowState& state, WPARAM wParam, LPARAM lParam) {
    if (!isLabel(state, controlOf(lParam))) {
        return DefWindowProcA(state.window, WM_CTLCOLORSTATIC, wParam, lParam);
    }
    // For WM_CTLCOLORSTATIC, the returned value is the brush the label paints its background with.
    return state.look.colourLabel(dcOf(wParam));
}

LRESULT onTimer(MainWindowState& state, WPARAM timer) {
    // Other timers are ignored.
    if (timer == kShowingTimer) {
        state.operations->showHeldWhenDue();
    }
    return 0;
}

LRESULT onActivate(MainWindowState& state, WPARAM wParam) {
    // On deactivation the focused child is remembered, and a focus outside the window is not kept.
    if (LOWORD(wParam) == WA_INACTIVE) {
        HWND focus = GetFocus();
        if (focus != nullptr && IsChild(state.window, focus)) {
            state.lastFocus = focus;
        }
        return 0;
    }
    HWND last = state.lastFocus;
    // The remembered unit gets the focus back only if it still exists, is visible and is enabled;
    // otherwise focusFirstUnit is called. Returning 0 without DefWindowProcA stops the default
    // from moving the focus to the main window itself.
    if (last != nullptr && IsWindow(last) && IsWindowVisible(last) && IsWindowEnabled(last)) {
        SetFocus(last);
        return 0;
    }
    focusFirstUnit(state);
    return 0;
}

LRESULT onClose(MainWindowState& state) {
    if (!state.running) {
        // With no run in progress, the window goes at once.
        DestroyWindow(state.window);
        return 0;
    }
    // The run ends after its current archive; the window goes once it has.
    state.closePending = true;
    state.stopRequested->store(true);
    // Hidden rather than destroyed, so the close looks done while the window lives on to receive
    // kRunFinished.
    ShowWindow(state.window, SW_HIDE);
    return 0;
}

LRESULT onRunFinished(MainWindowState& state) {
    // The run's last words and rows may still wait; they show before the window takes a new
    // press.
    state.operations->showHeldNow();
    state.running = false;
    // A close asked for during the run is completed here.
    if (state.closePending) {
        DestroyWindow(state.window);
    }
    return 0;
}

LRESULT onCallOnWindowThread(LPARAM lParam) {
    (*reinterpret_cast<std::function<void()>*>(lParam))();
    return 0;
}

LRESULT onDestroy(MainWindowState& state) {
    // A window whose creation failed goes without ever having had its units handed out.
    if (state.handlers.onDestroying && state.operations) {
        state.handlers.onDestroying(*state.operations);
    }
    return 0;
}

LRESULT handleMessage(MainWindowState& state, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE:
        return onCreate(state, *reinterpret_cast<CREATESTRUCTA*>(lParam));
    case WM_COMMAND:
        return onCommand(state, wParam);
    case WM_NOTIFY:
        return onNotify(state, *reinterpret_cast<NMHDR*>(lParam));
    case WM_ERASEBKGND:
        // Background erasing is left to the window's look, whose result is returned as the
        // message's result.
        return state.look.eraseBackground(state.window, dcOf(wParam));
    case WM_CTLCOLORSTATIC:
        return onStaticColour(state, wParam, lParam);
    case WM_CTLCOLOREDIT:
        return state.look.colourEdit(dcOf(wParam));
    case WM_TIMER:
        return onTimer(state, wParam);
    case WM_ACTIVATE:
        return onActivate(state, wParam);
    case WM_DPICHANGED:
        return onDpiChanged(state, wParam, lParam);
    case WM_CLOSE:
        return onClose(state);
    case kRunFinished:
        return onRunFinished(state);
    case kCallOnWindowThread:
        return onCallOnWindowThread(lParam);
    // The notice that updates are held; showHeldWhenDue decides whether to show them now.
    case kUpdatesHeld:
        state.operations->showHeldWhenDue();
        return 0;
    case WM_DESTROY:
        return onDestroy(state);
    case WM_NCDESTROY:
        return 0; // the state goes with the window
    default:
        return DefWindowProcA(state.window, message, wParam, lParam);
    }
}

} // namespace

MainWindowState* stateOf(HWND window) {
    // A null handle, or one that is no longer a window, gives nullptr.
    if (window == nullptr || !IsWindow(window)) {
        return nullptr;
    }
    return attachedState<MainWindowState>(window);
}

HWND createMainWindow(HINSTANCE instance, MainWindowHandlers handlers) {
    // The manifest asks for no version 6 of the common controls, so version 5 serves, which
    // knows only its own classes and may refuse a call naming others (buttons, edits and
    // labels are user32's and need none). Without the list views there is no window.
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_LISTVIEW_CLASSES};
    if (!InitCommonControlsEx(&controls)) {
        return nullptr;
    }
    auto state = std::make_unique<MainWindowState>();
    state->handlers = std::move(handlers);
    // The state moves into the window; on failure there is no window and nothing to return.
    HWND window = createProgramWindow<MainWindowState, handleMessage>(instance, kMainWindow,
                                                                      std::move(state));
    if (window == nullptr) {
        return nullptr;
    }
    MainWindowState& created = *stateOf(window);
    // operations exists only once the window and its units do, and onCreated sees it before the
    // window is shown.
    created.operations = std::make_unique<WindowUnits>(window);
    if (created.handlers.onCreated) {
        created.handlers.onCreated(*created.operations);
    }
    showProgramWindow(window);
    // The focus is set after showing, once the window is visible.
    focusFirstUnit(created);
    return window;
}

Units& unitsOf(HWND mainWindow) {
    // mainWindow must be a live main window, since stateOf gives nullptr otherwise.
    return *stateOf(mainWindow)->operations;
}

bool runInProgress(HWND mainWindow) {
    MainWindowState* state = stateOf(mainWindow);
    // A null or destroyed window counts as no run in progress.
    return state != nullptr && state->running;
}

} // namespace rr::ui
