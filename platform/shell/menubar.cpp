// The menu bar along the bottom of the screen and the popups it opens.
//
// SHCreateMenuBar reads a menu bar resource (its buttons) and the menu of
// the same number (the popups), and makes one topmost window along the
// bottom kMenuBarHeight pixels. Each bar owns one popup window, hidden while
// no popup is open and reused for every button. While open, the popup holds
// the capture (so a tap anywhere reaches it: on an item it chooses the item,
// elsewhere it closes the popup) and the focus (arrows, Enter and Escape
// work it), and gives the focus back when it closes. A chosen item closes
// the popup first and then posts WM_COMMAND(id) to the bar's owner, so the
// command runs with the menu already gone.
//
// The keyboard opens the menus too: the bar takes its owner's
// WM_SYSCOMMAND(SC_KEYMENU) (WindowSetKeyMenu), so F10 opens the first
// popup and Alt with a letter the popup whose caption starts with it (Alt+F
// File, Alt+E Edit, Alt+H Help), from whichever of the owner's children has
// the focus. A popup opened from the keyboard shows its first item
// highlighted, as a tap hovering over it would; Up and Down move the
// highlight round the items, Left and Right open the popup beside (round
// the bar), Enter runs the highlighted item as a tap on it does, and Escape
// or F10 close the popup, giving the focus back. Alt with another caption's
// letter opens that popup instead.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/shell/shellpieces.h"

namespace {

const WCHAR kBarClass[] = u"VzMenuBar";
const WCHAR kPopupClass[] = u"VzMenuPopup";
constexpr int kItemHeight = 22;
constexpr int kPopupPad = 2;
constexpr int kItemTextPad = 8;
constexpr int kButtonTextPad = 8;
constexpr int kMinButtonWidth = 40;
constexpr int kMinPopupWidth = 80;

struct MenuButton {
    std::u16string caption;
    UINT command;
    int popupIndex;
    bool enabled;
    RECT rect;   // bar client coordinates
};

struct MenuBar {
    HWND bar;
    HWND owner;
    HWND popup;
    const MENURESOURCE* menu;
    std::vector<MenuButton> buttons;
    int open;          // the button whose popup shows, -1 for none
    int hot;           // the highlighted item of the open popup, -1 for none
    bool closing;      // the popup is giving up the capture itself
    bool swallowUp;    // closed by a tap elsewhere: keep the capture until its release
    HWND savedFocus;   // who had the focus before the popup took it
};

std::vector<MenuBar*> g_bars;

MenuBar* BarOf(HWND hwnd) {
    for (MenuBar* bar : g_bars) {
        if (bar->bar == hwnd || bar->popup == hwnd) return bar;
    }
    return nullptr;
}

const MENUPOPUPRESOURCE* OpenPopupResource(const MenuBar* bar) {
    if (bar->open < 0 || !bar->menu) return nullptr;
    int index = bar->buttons[(size_t)bar->open].popupIndex;
    if (index < 0 || index >= bar->menu->popupCount || !bar->menu->popups) return nullptr;
    const MENUPOPUPRESOURCE* popup = &bar->menu->popups[index];
    if (popup->itemCount < 0 || (popup->itemCount > 0 && !popup->items)) return nullptr;
    return popup;
}

int TextWidth(HWND hwnd, const std::u16string& text) {
    int width = (int)text.size() * 7;
    HDC dc = GetDC(hwnd);
    if (dc) {
        SIZE size;
        if (GetTextExtentPoint32W(dc, text.c_str(), (int)text.size(), &size)) width = size.cx;
        ReleaseDC(hwnd, dc);
    }
    return width;
}

RECT ItemRect(int index, int popupWidth) {
    RECT rc;
    SetRect(&rc, kPopupPad, kPopupPad + index * kItemHeight, popupWidth - kPopupPad,
            kPopupPad + (index + 1) * kItemHeight);
    return rc;
}

int ItemAt(const MenuBar* bar, int x, int y) {
    const MENUPOPUPRESOURCE* popup = OpenPopupResource(bar);
    if (!popup) return -1;
    RECT client;
    GetClientRect(bar->popup, &client);
    POINT pt{x, y};
    for (int i = 0; i < popup->itemCount; i++) {
        RECT rc = ItemRect(i, client.right);
        if (PtInRect(&rc, pt)) return i;
    }
    return -1;
}

int ButtonAtScreen(const MenuBar* bar, POINT screen) {
    POINT pt = screen;
    ScreenToClient(bar->bar, &pt);
    for (size_t i = 0; i < bar->buttons.size(); i++) {
        if (PtInRect(&bar->buttons[i].rect, pt)) return (int)i;
    }
    return -1;
}

// ---------------------------------------------------------------- the accessibility tree

// The bar describes its menus and their items as parts of itself, each
// menu followed by its items (parts count from 1); the popup window is left
// out, since what it shows is here already.
const MENUPOPUPRESOURCE* PopupOf(const MenuBar* bar, int button) {
    int index = bar->buttons[(size_t)button].popupIndex;
    if (!bar->menu || !bar->menu->popups || index < 0 || index >= bar->menu->popupCount) return nullptr;
    const MENUPOPUPRESOURCE* popup = &bar->menu->popups[index];
    return popup->itemCount > 0 && popup->items ? popup : nullptr;
}

// The button and item (-1: the menu itself) of a part, and the menu's part.
bool PartOf(const MenuBar* bar, int part, int* button, int* item, int* menuPart) {
    int next = 1;
    for (size_t b = 0; b < bar->buttons.size(); b++) {
        const MENUPOPUPRESOURCE* popup = PopupOf(bar, (int)b);
        int items = popup ? popup->itemCount : 0;
        if (part < next + 1 + items) {
            *button = (int)b;
            *item = part - next - 1;
            *menuPart = next;
            return true;
        }
        next += 1 + items;
    }
    return false;
}

BOOL DescribeBar(const MenuBar* bar, int part, A11YNODE* node) {
    if (!node || node->cbSize != sizeof(A11YNODE)) return FALSE;
    if (part == 0) {
        node->role = A11Y_ROLE_MENU_BAR;
        node->owner = bar->owner;
        return TRUE;
    }
    int button, item, menuPart;
    if (!PartOf(bar, part, &button, &item, &menuPart)) return FALSE;
    const MenuButton& b = bar->buttons[(size_t)button];
    bool open = bar->open == button;
    if (!b.enabled || !IsWindowEnabled(bar->owner)) node->states |= A11Y_STATE_DISABLED;
    if (item < 0) {
        node->role = A11Y_ROLE_MENU;
        A11yCopyText(node->name, A11Y_NAME_UNITS, b.caption);
        node->bounds = b.rect;
        A11yTapAt(&node->actions[open ? A11Y_ACTION_CLOSE : A11Y_ACTION_OPEN], nullptr, b.rect);
        return TRUE;
    }
    const MENUITEMRESOURCE& entry = PopupOf(bar, button)->items[item];
    node->role = A11Y_ROLE_MENU_ITEM;
    node->parent = menuPart;
    node->states |= A11Y_STATE_FOCUSABLE;
    A11yCopyText(node->name, A11Y_NAME_UNITS, entry.text ? entry.text : u"");
    A11YACTION* press = &node->actions[A11Y_ACTION_PRESS];
    if (open) {
        // Where the popup shows it, from the bar's client area.
        RECT popup, barRect;
        GetWindowRect(bar->popup, &popup);
        GetWindowRect(bar->bar, &barRect);
        RECT rc = ItemRect(item, popup.right - popup.left);
        A11yTapAt(press, bar->popup, rc);
        OffsetRect(&rc, popup.left - barRect.left, popup.top - barRect.top);
        node->bounds = rc;
        if (item == bar->hot && GetFocus() == bar->popup) node->states |= A11Y_STATE_FOCUSED;
    } else {
        // Not shown: no room on the screen, and its command as choosing it posts it.
        SetRect(&node->bounds, b.rect.left, b.rect.top, b.rect.left, b.rect.top);
        node->states &= ~(DWORD)A11Y_STATE_SHOWING;
        *press = A11YACTION{A11Y_DO_POST, bar->owner, {0, 0}, WM_COMMAND, MAKEWPARAM(entry.id, 0), 0};
    }
    return TRUE;
}

// The part of the open menu, for its events.
int OpenMenuPart(const MenuBar* bar) {
    int part = 1;
    for (int b = 0; b < bar->open; b++) {
        const MENUPOPUPRESOURCE* popup = PopupOf(bar, b);
        part += 1 + (popup ? popup->itemCount : 0);
    }
    return part;
}

// Close the open popup. keepCapture: the stylus is down on a tap that closed
// it; the hidden popup keeps the capture until that tap's release, so no
// window sees half a tap.
void ClosePopup(MenuBar* bar, bool keepCapture = false) {
    if (bar->open < 0) return;
    NotifyWinEvent(EVENT_SYSTEM_MENUPOPUPEND, bar->bar, OBJID_CLIENT, OpenMenuPart(bar));
    bar->open = -1;
    bar->hot = -1;
    bar->closing = true;
    bar->swallowUp = keepCapture && GetCapture() == bar->popup;
    if (GetCapture() == bar->popup && !bar->swallowUp) ReleaseCapture();
    bool hadFocus = GetFocus() == bar->popup;
    ShowWindow(bar->popup, SW_HIDE);
    bar->closing = false;
    if (hadFocus && bar->savedFocus && IsWindow(bar->savedFocus)) SetFocus(bar->savedFocus);
    bar->savedFocus = nullptr;
    InvalidateRect(bar->bar, nullptr, TRUE);
}

// Open the popup of a button; byKeys: the keyboard opened it, and its first
// item is highlighted.
void OpenPopup(MenuBar* bar, int button, bool byKeys = false) {
    ClosePopup(bar);
    const MenuButton& b = bar->buttons[(size_t)button];
    if (!b.enabled) return;
    bar->open = button;
    const MENUPOPUPRESOURCE* popup = OpenPopupResource(bar);
    if (!popup) {
        // A button without a popup is a command of its own.
        bar->open = -1;
        if (IsWindow(bar->owner)) PostMessageW(bar->owner, WM_COMMAND, MAKEWPARAM(b.command, 0), 0);
        return;
    }
    int width = kMinPopupWidth;
    for (int i = 0; i < popup->itemCount; i++) {
        std::u16string text = popup->items[i].text ? popup->items[i].text : u"";
        width = std::max(width, TextWidth(bar->bar, text) + 2 * (kItemTextPad + kPopupPad));
    }
    width = std::min(width, kScreenWidth);
    RECT barRect;
    GetWindowRect(bar->bar, &barRect);
    int height = std::min(popup->itemCount * kItemHeight + 2 * kPopupPad, (int)barRect.top);
    int x = std::clamp((int)(barRect.left + b.rect.left), 0, kScreenWidth - width);
    int y = barRect.top - height;
    MoveWindow(bar->popup, x, y, width, height, FALSE);
    bar->hot = byKeys && popup->itemCount > 0 ? 0 : -1;
    ShowWindow(bar->popup, SW_SHOW);
    WindowBringToFront(bar->popup);
    InvalidateRect(bar->popup, nullptr, TRUE);
    InvalidateRect(bar->bar, nullptr, TRUE);
    HWND focus = GetFocus();
    bar->savedFocus = focus != bar->popup ? focus : nullptr;
    SetFocus(bar->popup);
    bar->swallowUp = false;
    SetCapture(bar->popup);
    NotifyWinEvent(EVENT_SYSTEM_MENUPOPUPSTART, bar->bar, OBJID_CLIENT, OpenMenuPart(bar));
}

void Choose(MenuBar* bar, int item) {
    const MENUPOPUPRESOURCE* popup = OpenPopupResource(bar);
    if (!popup || item < 0 || item >= popup->itemCount) return;
    UINT id = popup->items[item].id;
    HWND owner = bar->owner;
    ClosePopup(bar);
    if (IsWindow(owner)) PostMessageW(owner, WM_COMMAND, MAKEWPARAM(id, 0), 0);
}

// The button whose caption starts with the letter, either case; -1 for none.
int ButtonOfMnemonic(const MenuBar* bar, WPARAM letter) {
    auto fold = [](WPARAM c) { return c >= u'a' && c <= u'z' ? c - 32 : c; };
    for (size_t i = 0; i < bar->buttons.size(); i++) {
        const std::u16string& caption = bar->buttons[i].caption;
        if (!caption.empty() && fold(caption[0]) == fold(letter)) return (int)i;
    }
    return -1;
}

// SC_KEYMENU: mnemonic 0 (F10) opens the first button's popup, a letter the
// popup it names; a letter that names none leaves the menu as it is.
void OpenByKeys(MenuBar* bar, WPARAM mnemonic) {
    if (!IsWindowEnabled(bar->owner) || bar->buttons.empty()) return;
    int button = mnemonic ? ButtonOfMnemonic(bar, mnemonic) : 0;
    if (button < 0 || button == bar->open) return;
    HWND saved = bar->open >= 0 ? bar->savedFocus : nullptr;
    OpenPopup(bar, button, true);
    if (saved && bar->open >= 0) bar->savedFocus = saved;
}

void SetHot(MenuBar* bar, int item) {
    if (bar->hot == item) return;
    bar->hot = item;
    InvalidateRect(bar->popup, nullptr, TRUE);
}

void PaintBar(HWND hwnd, const MenuBar* bar) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    if (!dc) return;
    RECT rc;
    GetClientRect(hwnd, &rc);
    FillRect(dc, &rc, GetSysColorBrush(COLOR_BTNFACE));
    RECT line = rc;
    line.bottom = line.top + 1;
    FillRect(dc, &line, GetSysColorBrush(COLOR_BTNSHADOW));
    SetBkMode(dc, TRANSPARENT);
    if (bar) {
        for (size_t i = 0; i < bar->buttons.size(); i++) {
            const MenuButton& b = bar->buttons[i];
            RECT br = b.rect;
            bool open = (int)i == bar->open;
            if (open) FillRect(dc, &br, GetSysColorBrush(COLOR_HIGHLIGHT));
            COLORREF colour = open ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                                   : (b.enabled ? GetSysColor(COLOR_BTNTEXT) : GetSysColor(COLOR_BTNSHADOW));
            SetTextColor(dc, colour);
            DrawTextW(dc, b.caption.c_str(), (int)b.caption.size(), &br, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
        }
    }
    EndPaint(hwnd, &ps);
}

void PaintPopup(HWND hwnd, const MenuBar* bar) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    if (!dc) return;
    RECT rc;
    GetClientRect(hwnd, &rc);
    FillRect(dc, &rc, GetSysColorBrush(COLOR_WINDOW));
    RECT edge = rc;
    DrawEdge(dc, &edge, BDR_SUNKENOUTER, BF_RECT | BF_FLAT | BF_MONO);
    SetBkMode(dc, TRANSPARENT);
    const MENUPOPUPRESOURCE* popup = bar ? OpenPopupResource(bar) : nullptr;
    for (int i = 0; popup && i < popup->itemCount; i++) {
        RECT item = ItemRect(i, rc.right);
        bool hot = i == bar->hot;
        if (hot) FillRect(dc, &item, GetSysColorBrush(COLOR_HIGHLIGHT));
        SetTextColor(dc, GetSysColor(hot ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        RECT text = item;
        text.left += kItemTextPad;
        LPCWSTR caption = popup->items[i].text ? popup->items[i].text : u"";
        DrawTextW(dc, caption, -1, &text, DT_SINGLELINE | DT_LEFT | DT_VCENTER);
    }
    EndPaint(hwnd, &ps);
}

LRESULT BarProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    MenuBar* bar = BarOf(hwnd);
    switch (message) {
    case WM_PAINT: PaintBar(hwnd, bar); return 0;
    case WM_GETOBJECT: return bar ? DescribeBar(bar, (int)wParam, (A11YNODE*)lParam) : wParam == 0;
    case WM_LBUTTONDOWN: {
        if (!bar) return 0;
        // While the owner is disabled (a modal dialog runs) its menu is too.
        if (!IsWindowEnabled(bar->owner)) return 0;
        POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ClientToScreen(hwnd, &pt);
        int button = ButtonAtScreen(bar, pt);
        if (button < 0 || button == bar->open) {
            ClosePopup(bar);
        } else {
            OpenPopup(bar, button);
        }
        return 0;
    }
    case WM_SYSCOMMAND:
        if (bar && (wParam & 0xFFF0) == SC_KEYMENU) OpenByKeys(bar, (WPARAM)lParam);
        return 0;
    case WM_DESTROY:
        if (bar) {
            ClosePopup(bar);
            HWND popup = bar->popup;
            g_bars.erase(std::find(g_bars.begin(), g_bars.end(), bar));
            delete bar;
            if (IsWindow(popup)) DestroyWindow(popup);
        }
        return 0;
    default: return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

// The release that a closing tap's capture was kept for is over (or never
// came): let the capture go without the popup taking it as the menu's end.
void StopSwallowing(MenuBar* bar, HWND popup) {
    bar->swallowUp = false;
    bar->closing = true;
    if (GetCapture() == popup) ReleaseCapture();
    bar->closing = false;
}

LRESULT PopupProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    MenuBar* bar = BarOf(hwnd);
    if (!bar || bar->popup != hwnd) {
        if (message == WM_PAINT) {
            PaintPopup(hwnd, nullptr);
            return 0;
        }
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
    switch (message) {
    case WM_PAINT: PaintPopup(hwnd, bar); return 0;
    case WM_GETOBJECT: {
        A11YNODE* node = A11yNodeAsked(wParam, lParam);
        if (!node) return FALSE;
        node->role = A11Y_ROLE_NONE;   // its bar describes its items
        return TRUE;
    }
    case WM_LBUTTONDOWN: {
        if (bar->open < 0) {
            if (bar->swallowUp) {
                // The release of the closing tap never came: let go, and
                // hand this press to the window under it.
                StopSwallowing(bar, hwnd);
                POINT pt{x, y};
                ClientToScreen(hwnd, &pt);
                InputStylus(WM_LBUTTONDOWN, pt.x, pt.y);
            }
            return 0;
        }
        RECT client;
        GetClientRect(hwnd, &client);
        POINT pt{x, y};
        if (!PtInRect(&client, pt)) {
            // A tap elsewhere closes the popup; on another button of the
            // bar it opens that button's popup instead.
            ClientToScreen(hwnd, &pt);
            int button = ButtonAtScreen(bar, pt);
            if (button >= 0 && button != bar->open) {
                OpenPopup(bar, button);
            } else {
                ClosePopup(bar, true);
            }
            return 0;
        }
        SetHot(bar, ItemAt(bar, x, y));
        return 0;
    }
    case WM_MOUSEMOVE:
        if (bar->open >= 0) SetHot(bar, ItemAt(bar, x, y));
        return 0;
    case WM_LBUTTONUP: {
        if (bar->open < 0) {
            if (bar->swallowUp) StopSwallowing(bar, hwnd);
            return 0;
        }
        int item = ItemAt(bar, x, y);
        if (item >= 0) Choose(bar, item);
        return 0;
    }
    case WM_SYSCHAR: OpenByKeys(bar, wParam); return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {   // Alt may still be held from the mnemonic
        const MENUPOPUPRESOURCE* popup = OpenPopupResource(bar);
        if (!popup) return 0;
        int count = popup->itemCount;
        switch (wParam) {
        case VK_UP:
            if (count > 0) SetHot(bar, bar->hot <= 0 ? count - 1 : bar->hot - 1);
            break;
        case VK_DOWN:
            if (count > 0) SetHot(bar, bar->hot < 0 || bar->hot >= count - 1 ? 0 : bar->hot + 1);
            break;
        case VK_LEFT:
        case VK_RIGHT: {
            int n = (int)bar->buttons.size();
            int next = (bar->open + (wParam == VK_LEFT ? n - 1 : 1)) % n;
            if (next != bar->open) {
                HWND saved = bar->savedFocus;
                OpenPopup(bar, next, true);
                if (bar->open >= 0) bar->savedFocus = saved;
            }
            break;
        }
        case VK_RETURN:
            if (bar->hot >= 0) Choose(bar, bar->hot);
            break;
        case VK_ESCAPE:
        case VK_F10: ClosePopup(bar); break;
        default: break;
        }
        return 0;
    }
    case WM_CAPTURECHANGED:
        // Another window took the stylus: the menu is over.
        if (!bar->closing && (HWND)lParam && (HWND)lParam != hwnd) {
            bar->swallowUp = false;
            ClosePopup(bar);
        }
        return 0;
    case WM_CANCELMODE: ClosePopup(bar); return 0;
    default: return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

void RegisterOne(WNDPROC proc, LPCWSTR name, int brush) {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = proc;
    wc.hbrBackground = GetSysColorBrush(brush);
    wc.lpszClassName = name;
    RegisterClassW(&wc);
}

}   // namespace

void MenuBarRegisterClasses() {
    RegisterOne(BarProc, kBarClass, COLOR_BTNFACE);
    RegisterOne(PopupProc, kPopupClass, COLOR_WINDOW);
}

int MenuBarVisibleTop() {
    int top = kScreenHeight;
    for (const MenuBar* bar : g_bars) {
        RECT rc;
        if (IsWindowVisible(bar->bar) && GetWindowRect(bar->bar, &rc)) top = std::min(top, (int)rc.top);
    }
    return top;
}

BOOL SHCreateMenuBar(SHMENUBARINFO* info) {
    if (!info || info->cbSize != sizeof(SHMENUBARINFO)) return FALSE;
    info->hwndMB = nullptr;
    HMODULE module = (HMODULE)info->hInstRes;
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(info->nToolBarId), RT_MENUBAR);
    const MENUBARRESOURCE* buttons =
        found ? (const MENUBARRESOURCE*)LockResource(LoadResource(module, found)) : nullptr;
    if (!buttons || buttons->buttonCount < 0 || (buttons->buttonCount > 0 && !buttons->buttons)) return FALSE;
    // The popups come from the menu of the same number.
    HRSRC menuFound = FindResourceW(module, MAKEINTRESOURCEW(info->nToolBarId), RT_MENU);
    const MENURESOURCE* menu = menuFound ? (const MENURESOURCE*)LockResource(LoadResource(module, menuFound)) : nullptr;
    if (menu && (menu->popupCount < 0 || (menu->popupCount > 0 && !menu->popups))) menu = nullptr;

    HWND hwnd = CreateWindowExW(WS_EX_TOPMOST, kBarClass, u"", WS_POPUP, 0, kScreenHeight - kMenuBarHeight,
                                kScreenWidth, kMenuBarHeight, nullptr, nullptr, info->hInstRes, nullptr);
    if (!hwnd) return FALSE;
    HWND popup = CreateWindowExW(WS_EX_TOPMOST, kPopupClass, u"", WS_POPUP, 0, 0, kMinPopupWidth, kItemHeight, nullptr,
                                 nullptr, info->hInstRes, nullptr);
    if (!popup) {
        DestroyWindow(hwnd);
        return FALSE;
    }
    MenuBar* bar = new MenuBar{hwnd, info->hwndParent, popup, menu, {}, -1, -1, false, false, nullptr};
    int x = 0;
    for (int i = 0; i < buttons->buttonCount; i++) {
        const MENUBARBUTTONRESOURCE& r = buttons->buttons[i];
        WCHAR caption[128] = {};
        LoadStringW(info->hInstRes, r.captionString, caption, 128);
        MenuButton b{caption, r.command, r.popupIndex, (r.state & TBSTATE_ENABLED) != 0, {}};
        int width = std::max(kMinButtonWidth, TextWidth(hwnd, b.caption) + 2 * kButtonTextPad);
        SetRect(&b.rect, x, 0, std::min(x + width, kScreenWidth), kMenuBarHeight);
        x += width;
        bar->buttons.push_back(b);
    }
    g_bars.push_back(bar);
    WindowSetKeyMenu(info->hwndParent, hwnd);
    ShowWindow(hwnd, SW_SHOW);
    InvalidateRect(hwnd, nullptr, TRUE);
    info->hwndMB = hwnd;
    return TRUE;
}

BOOL SHHandleWMActivate(HWND hwnd, WPARAM wParam, LPARAM lParam, SHACTIVATEINFO* info, DWORD flags) {
    // There is no input panel to remember or restore on this desktop.
    return TRUE;
}

BOOL SHHandleWMSettingChange(HWND hwnd, WPARAM wParam, LPARAM lParam, SHACTIVATEINFO* info) { return TRUE; }

bool MenuBarButtonRect(const std::u16string& caption, RECT* screenRect) {
    for (const MenuBar* bar : g_bars) {
        if (!IsWindowVisible(bar->bar)) continue;
        RECT window;
        GetWindowRect(bar->bar, &window);
        for (const MenuButton& b : bar->buttons) {
            if (b.caption != caption) continue;
            if (screenRect) {
                *screenRect = b.rect;
                OffsetRect(screenRect, window.left, window.top);
            }
            return true;
        }
    }
    return false;
}

bool MenuPopupItemRect(const std::u16string& caption, RECT* screenRect) {
    for (const MenuBar* bar : g_bars) {
        const MENUPOPUPRESOURCE* popup = OpenPopupResource(bar);
        if (!popup || !IsWindowVisible(bar->popup)) continue;
        RECT window;
        GetWindowRect(bar->popup, &window);
        for (int i = 0; i < popup->itemCount; i++) {
            if (!popup->items[i].text || caption != popup->items[i].text) continue;
            if (screenRect) {
                *screenRect = ItemRect(i, window.right - window.left);
                OffsetRect(screenRect, window.left, window.top);
            }
            return true;
        }
    }
    return false;
}
