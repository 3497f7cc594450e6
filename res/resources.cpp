// The program's resource section: the strings, the menu and the menu bar,
// the accelerators, the panel and About dialog templates, the program icon
// and the keyboard bitmap, found by type and number through FindResourceW.
// Dialog coordinates are dialog units; the pictures are the bytes of the
// .bmp files embedded at build time.
#include "platform/winapi.h"
#include "res/keyboard_picture.h"
#include "res/resource.h"

#define VZ_EMBEDDED(symbol)              \
    extern const unsigned char symbol[]; \
    extern const unsigned long symbol##_size
VZ_EMBEDDED(g_keyboardBmp);
VZ_EMBEDDED(g_iconBmp);
VZ_EMBEDDED(g_icon64Bmp);
VZ_EMBEDDED(g_icon96Bmp);
VZ_EMBEDDED(g_icon128Bmp);

// ---------------------------------------------------------------- strings

static const STRINGRESOURCE kStrings[] = {
    {IDS_APP_TITLE, u"DolmCalculator2"},   // window title
    {IDS_APP_CLASS, u"DOLmCALCULATOR2"},   // main window class
    {IDS_FILE, u"File"},
    {IDS_EDIT, u"Edit"},
    {IDS_HELP, u"Help"},
    {0, nullptr},
};

// ---------------------------------------------------------------- menu 102 and its menu bar

static const MENUITEMRESOURCE kFileItems[] = {
    {u"Exit", IDM_EXIT},
};

static const MENUITEMRESOURCE kEditItems[] = {
    {u"Clear", IDM_CLEAR}, {u"Cut", IDM_CUT}, {u"Copy", IDM_COPY}, {u"Paste", IDM_PASTE}, {u"AnsCopy", IDM_ANSCOPY},
};

static const MENUITEMRESOURCE kHelpItems[] = {
    {u"Web", IDM_WEB},
    {u"About", IDM_ABOUT},
    {u"Manual", IDM_MANUAL},
};

template <typename T, int N>
constexpr int CountOf(const T (&)[N]) {
    return N;
}

static const MENUPOPUPRESOURCE kPopups[] = {
    {u"File", CountOf(kFileItems), kFileItems},
    {u"Edit", CountOf(kEditItems), kEditItems},
    {u"Help", CountOf(kHelpItems), kHelpItems},
};

static const MENURESOURCE kMenu = {CountOf(kPopups), kPopups};

constexpr BYTE kButtonStyle = TBSTYLE_DROPDOWN | TBSTYLE_AUTOSIZE;

static const MENUBARBUTTONRESOURCE kMenuBarButtons[] = {
    {I_IMAGENONE, IDM_FILE_BUTTON, TBSTATE_ENABLED, kButtonStyle, IDS_FILE, 0},
    {I_IMAGENONE, IDM_EDIT_BUTTON, TBSTATE_ENABLED, kButtonStyle, IDS_EDIT, 1},
    {I_IMAGENONE, IDM_HELP_BUTTON, TBSTATE_ENABLED, kButtonStyle, IDS_HELP, 2},
};

static const MENUBARRESOURCE kMenuBar = {IDM_MAIN, CountOf(kMenuBarButtons), kMenuBarButtons};

// ---------------------------------------------------------------- accelerators 3

static const ACCEL kAccelerators[] = {
    {FVIRTKEY | FCONTROL, 'A', IDM_ABOUT}, {FVIRTKEY | FCONTROL, 'Q', 1},   // the OK command: close
};

// ---------------------------------------------------------------- dialog 106: the panel

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr WORD kNoId = 0xFFFF;

static const DLGITEMTEMPLATE kPanelItems[] = {
    {kChild, 0, 2, 2, 134, 14, IDC_DISPLAY, u"AnswerDISP00A", u"Custom1"},
    {kChild | WS_BORDER | WS_VSCROLL | WS_TABSTOP | ES_MULTILINE | ES_AUTOVSCROLL, 0, 2, 18, 134, 48, IDC_EDITOR,
     u"EDIT", u""},
    {kChild, 0, 0, 69, 139, 75, IDC_KEYBOARD, u"KeyboardDISP00A", u"Custom2"},
};

static const DLGTEMPLATE kPanel = {
    WS_CHILD | DS_SETFONT, 0, 0, 0, 139, 157, nullptr, 9, u"System", CountOf(kPanelItems), kPanelItems,
};

// ---------------------------------------------------------------- dialog 103: About

static const DLGITEMTEMPLATE kAboutItems[] = {
    {kChild | SS_ICON, 0, 11, 17, 21, 20, kNoId, u"STATIC", MAKEINTRESOURCEW(IDI_APP)},
    {kChild | SS_LEFT | SS_NOPREFIX, 0, 40, 10, 93, 8, kNoId, u"STATIC", u"DolmCalculator2 Version 2.0"},
    {kChild | SS_LEFT | SS_NOPREFIX, 0, 40, 25, 82, 8, kNoId, u"STATIC", u"The VazuVevo2 developers"},
    // The home page, shipped in the program's device folder.
    {kChild | SS_LEFT | SS_NOPREFIX, 0, 7, 48, 126, 9, kNoId, u"STATIC", u"\\Program Files\\vazuvevo2\\"},
    {kChild | SS_RIGHT | SS_NOPREFIX, 0, 7, 58, 126, 8, kNoId, u"STATIC", u"vazuvevo2.html"},
};

static const DLGTEMPLATE kAbout = {
    WS_POPUP | WS_CAPTION | DS_SETFONT,
    WS_EX_CAPTIONOKBTN,
    0,
    0,
    140,
    82,
    u"About dolm2",
    8,
    u"System",
    CountOf(kAboutItems),
    kAboutItems,
};

// ---------------------------------------------------------------- pictures

// The keyboard is drawn for each screen of more pixels per unit
// (res/keyboard_picture.h); the icon comes drawn for screens of 2, 3 and 4.
static const BITMAPRESOURCE kIconSizes[] = {
    {g_icon64Bmp, (size_t)g_icon64Bmp_size, nullptr, 0, nullptr},
    {g_icon96Bmp, (size_t)g_icon96Bmp_size, nullptr, 0, nullptr},
    {g_icon128Bmp, (size_t)g_icon128Bmp_size, nullptr, 0, nullptr},
};
#if VZ_KEYBOARD_STORED_SCALES
VZ_EMBEDDED(g_keyboard2xBmp);
VZ_EMBEDDED(g_keyboard3xBmp);
VZ_EMBEDDED(g_keyboard4xBmp);
// The scales a desktop window opens at, drawn already: the same pictures the
// drawing gives (a test compares them), without its time at start.
static const BITMAPRESOURCE kKeyboardSizes[] = {
    {g_keyboard2xBmp, (size_t)g_keyboard2xBmp_size, nullptr, 0, nullptr},
    {g_keyboard3xBmp, (size_t)g_keyboard3xBmp_size, nullptr, 0, nullptr},
    {g_keyboard4xBmp, (size_t)g_keyboard4xBmp_size, nullptr, 0, nullptr},
};
static const BITMAPRESOURCE kKeyboardBitmap = {g_keyboardBmp, (size_t)g_keyboardBmp_size, kKeyboardSizes,
                                               CountOf(kKeyboardSizes), DrawKeyboardPicture};
#else
static const BITMAPRESOURCE kKeyboardBitmap = {g_keyboardBmp, (size_t)g_keyboardBmp_size, nullptr, 0,
                                               DrawKeyboardPicture};
#endif
static const BITMAPRESOURCE kIcon = {g_iconBmp, (size_t)g_iconBmp_size, kIconSizes, CountOf(kIconSizes), nullptr};

// ---------------------------------------------------------------- the section

extern const RESOURCEENTRY g_resourceTable[] = {
    {RT_STRING, 0, kStrings, sizeof kStrings},
    {RT_MENU, IDM_MAIN, &kMenu, sizeof kMenu},
    {RT_MENUBAR, IDM_MAIN, &kMenuBar, sizeof kMenuBar},
    {RT_ACCELERATOR, IDA_MAIN, kAccelerators, sizeof kAccelerators},
    {RT_DIALOG, IDD_PANEL, &kPanel, sizeof kPanel},
    {RT_DIALOG, IDD_ABOUT, &kAbout, sizeof kAbout},
    {RT_BITMAP, IDB_KEYBOARD, &kKeyboardBitmap, sizeof kKeyboardBitmap},
    {RT_ICON, IDI_APP, &kIcon, sizeof kIcon},
    {nullptr, 0, nullptr, 0},
};
