// The handheld's system calls, as our layer offers them.
//
// This header is the whole contract between the calculator (eval/, calc/, ui/)
// and the layer in platform/: the handle and record types, the message,
// style and key constants (their values are the handheld's own), and the
// calls. Everything is implemented in platform/ over the C library, the
// window systems' libraries (XCB, Wayland, xkbcommon), FreeType and
// fontconfig; nothing here comes from any vendor header.
//
// Conventions kept from the handheld:
//  - text is UTF-16 (WCHAR is char16_t; write literals as u"...");
//  - DWORD, LONG, UINT are 32-bit; WPARAM, LPARAM and LRESULT are pointer-sized;
//  - rectangles are right- and bottom-exclusive;
//  - failures are reported through return values, never exceptions.
#pragma once

#include <cstddef>
#include <cstdint>

// ---------------------------------------------------------------- basic types

typedef int BOOL;
typedef unsigned char BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef uint32_t UINT;
typedef int32_t INT;
typedef uintptr_t WPARAM;
typedef intptr_t LPARAM;
typedef intptr_t LRESULT;
typedef intptr_t INT_PTR;
typedef uintptr_t UINT_PTR;
typedef intptr_t LONG_PTR;
typedef uint32_t COLORREF;
typedef char16_t WCHAR;
typedef WCHAR* LPWSTR;
typedef const WCHAR* LPCWSTR;
typedef char* LPSTR;
typedef const char* LPCSTR;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef DWORD* LPDWORD;
typedef BYTE* LPBYTE;
typedef const BYTE* LPCBYTE;
typedef uint32_t REGSAM;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// Handles are pointers to records the layer owns, except window handles:
// those are opaque values that only the window manager can resolve.
typedef struct HWND__* HWND;
typedef struct DrawContext* HDC;
typedef struct GdiObject* HGDIOBJ;   // bitmaps, brushes, fonts, pens
typedef HGDIOBJ HBITMAP;
typedef HGDIOBJ HBRUSH;
typedef HGDIOBJ HFONT;
typedef HGDIOBJ HPEN;
typedef struct ModuleRecord* HINSTANCE;
typedef HINSTANCE HMODULE;
typedef struct IconRecord* HICON;
typedef HICON HCURSOR;
typedef struct MenuRecord* HMENU;
typedef struct AccelRecord* HACCEL;
typedef struct ResourceRecord* HRSRC;
typedef const void* HGLOBAL;   // a loaded resource: points at its data
typedef struct LocalBlock* HLOCAL;
typedef struct RegKeyRecord* HKEY;
typedef HKEY* PHKEY;
typedef void* HANDLE;

#define LOWORD(l) ((WORD)((UINT_PTR)(l)&0xFFFF))
#define HIWORD(l) ((WORD)(((UINT_PTR)(l) >> 16) & 0xFFFF))
#define MAKELONG(lo, hi) ((LONG)(((WORD)(lo)) | (((DWORD)((WORD)(hi))) << 16)))
#define MAKEWPARAM(lo, hi) ((WPARAM)(DWORD)MAKELONG(lo, hi))
#define MAKELPARAM(lo, hi) ((LPARAM)(DWORD)MAKELONG(lo, hi))
#define GET_X_LPARAM(lp) ((int)(short)LOWORD(lp))
#define GET_Y_LPARAM(lp) ((int)(short)HIWORD(lp))
#define RGB(r, g, b) ((COLORREF)(((BYTE)(r)) | ((WORD)((BYTE)(g)) << 8) | (((DWORD)(BYTE)(b)) << 16)))
#define GetRValue(c) ((BYTE)(c))
#define GetGValue(c) ((BYTE)((c) >> 8))
#define GetBValue(c) ((BYTE)((c) >> 16))

// A resource named by number rather than by text, as the handheld does it.
#define MAKEINTRESOURCEW(i) ((LPCWSTR)(UINT_PTR)(WORD)(i))
#define MAKEINTRESOURCE(i) MAKEINTRESOURCEW(i)
#define IS_INTRESOURCE(p) (((UINT_PTR)(p) >> 16) == 0)

struct RECT {
    LONG left, top, right, bottom;
};
typedef RECT* LPRECT;
typedef const RECT* LPCRECT;

struct POINT {
    LONG x, y;
};

struct SIZE {
    LONG cx, cy;
};

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};
typedef MSG* LPMSG;

typedef LRESULT (*WNDPROC)(HWND, UINT, WPARAM, LPARAM);
typedef INT_PTR (*DLGPROC)(HWND, UINT, WPARAM, LPARAM);

struct WNDCLASSW {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCWSTR lpszMenuName;
    LPCWSTR lpszClassName;
};

struct CREATESTRUCTW {
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int cy, cx, y, x;
    LONG style;
    LPCWSTR lpszName;
    LPCWSTR lpszClass;
    DWORD dwExStyle;
};

struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;   // client coordinates of the area to repaint
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[32];
};

// ---------------------------------------------------------------- messages

#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_ENABLE 0x000A
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_QUIT 0x0012
#define WM_ERASEBKGND 0x0014
#define WM_ENDSESSION 0x0016   // wParam TRUE: the session ends (SIGTERM, SIGINT), not the user's close
#define WM_SHOWWINDOW 0x0018
#define WM_SETTINGCHANGE 0x001A
#define WM_CANCELMODE 0x001F
#define WM_SETFONT 0x0030
#define WM_GETFONT 0x0031
#define WM_GETOBJECT 0x003D   // this layer's contract: see "accessibility" below
#define WM_NCCREATE 0x0081
#define WM_NCDESTROY 0x0082
#define WM_GETDLGCODE 0x0087
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
// Keys pressed while Alt is held (Ctrl not), and F10, come as the system's
// own: WM_SYSKEYDOWN and WM_SYSKEYUP, and their character as WM_SYSCHAR,
// which no control types.
#define WM_SYSKEYDOWN 0x0104
#define WM_SYSKEYUP 0x0105
#define WM_SYSCHAR 0x0106
#define WM_INITDIALOG 0x0110
#define WM_COMMAND 0x0111
#define WM_SYSCOMMAND 0x0112
#define WM_TIMER 0x0113
#define WM_VSCROLL 0x0115
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_CAPTURECHANGED 0x0215
#define WM_CUT 0x0300
#define WM_COPY 0x0301
#define WM_PASTE 0x0302
#define WM_CLEAR 0x0303
#define WM_UNDO 0x0304
// A control that keeps a focus of its own among the items it draws (the
// on-screen keyboard among its keys) answers with the index of the item
// that shows the focus, or -1 while the control does not hold the focus.
#define WM_GETFOCUSITEM 0x03FD
#define WM_HIBERNATE 0x03FF
#define WM_USER 0x0400

// WM_SYSCOMMAND wParam: SC_KEYMENU opens the window's menu from the
// keyboard; lParam is the mnemonic typed with Alt, or 0 for F10 (the first
// menu).
#define SC_KEYMENU 0xF100

// WM_ACTIVATE wParam
#define WA_INACTIVE 0
#define WA_ACTIVE 1

// Edit control messages.
#define EM_GETSEL 0x00B0
#define EM_SETSEL 0x00B1
#define EM_SCROLLCARET 0x00B7
#define EM_GETLINECOUNT 0x00BA
#define EM_REPLACESEL 0x00C2
#define EM_LIMITTEXT 0x00C5
#define EM_SETLIMITTEXT EM_LIMITTEXT
#define EM_CANUNDO 0x00C6
#define EM_UNDO 0x00C7
#define EM_EMPTYUNDOBUFFER 0x00CD
#define EM_GETLIMITTEXT 0x00D5

// Button messages and notifications.
#define BM_GETSTATE 0x00F2
#define BM_SETSTATE 0x00F3
#define BM_CLICK 0x00F5
#define BN_CLICKED 0
#define BST_PUSHED 0x0004

// Dialog messages.
#define DM_GETDEFID (WM_USER + 0)
#define DC_HASDEFID 0x534B

// WM_GETDLGCODE results.
#define DLGC_WANTARROWS 0x0001
#define DLGC_WANTTAB 0x0002
#define DLGC_WANTALLKEYS 0x0004
#define DLGC_WANTMESSAGE 0x0004
#define DLGC_HASSETSEL 0x0008
#define DLGC_DEFPUSHBUTTON 0x0010
#define DLGC_UNDEFPUSHBUTTON 0x0020
#define DLGC_STATIC 0x0100
#define DLGC_BUTTON 0x2000
#define DLGC_WANTCHARS 0x0080

// Standard command ids.
#define IDOK 1
#define IDCANCEL 2

// MessageBoxW types: the one kind the layer has, a text and an OK button.
#define MB_OK 0x0000

// ---------------------------------------------------------------- virtual keys

#define VK_LBUTTON 0x01
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_MENU 0x12
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_INSERT 0x2D
#define VK_DELETE 0x2E
#define VK_F6 0x75
#define VK_F10 0x79
// '0'..'9' are 0x30..0x39 and 'A'..'Z' are 0x41..0x5A, as their characters.

// ---------------------------------------------------------------- styles

#define WS_OVERLAPPED 0x00000000u
#define WS_POPUP 0x80000000u
#define WS_CHILD 0x40000000u
#define WS_VISIBLE 0x10000000u
#define WS_DISABLED 0x08000000u
#define WS_CLIPSIBLINGS 0x04000000u
#define WS_CLIPCHILDREN 0x02000000u
#define WS_CAPTION 0x00C00000u
#define WS_BORDER 0x00800000u
#define WS_DLGFRAME 0x00400000u
#define WS_VSCROLL 0x00200000u
#define WS_HSCROLL 0x00100000u
#define WS_SYSMENU 0x00080000u
#define WS_GROUP 0x00020000u
#define WS_TABSTOP 0x00010000u

#define WS_EX_DLGMODALFRAME 0x00000001u
#define WS_EX_TOPMOST 0x00000008u
#define WS_EX_CLIENTEDGE 0x00000200u
#define WS_EX_CAPTIONOKBTN 0x80000000u   // an "ok" button in the title bar

#define CS_VREDRAW 0x0001
#define CS_HREDRAW 0x0002

#define CW_USEDEFAULT ((int)0x80000000)

#define ES_LEFT 0x0000
#define ES_CENTER 0x0001
#define ES_RIGHT 0x0002
#define ES_MULTILINE 0x0004
#define ES_AUTOVSCROLL 0x0040
#define ES_AUTOHSCROLL 0x0080
#define ES_READONLY 0x0800
#define ES_WANTRETURN 0x1000

#define SS_LEFT 0x0000
#define SS_CENTER 0x0001
#define SS_RIGHT 0x0002
#define SS_ICON 0x0003
#define SS_NOPREFIX 0x0080
#define SS_EDITCONTROL 0x2000   // its text breaks as DT_EDITCONTROL breaks it

#define BS_PUSHBUTTON 0x0000
#define BS_DEFPUSHBUTTON 0x0001

#define DS_ABSALIGN 0x0001
#define DS_SETFONT 0x0040
#define DS_MODALFRAME 0x0080
#define DS_CENTER 0x0800

#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_SHOW 5

// GetWindowLongPtrW / SetWindowLongPtrW indices.
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
#define GWL_ID (-12)
#define GWLP_WNDPROC (-4)
#define GWLP_USERDATA (-21)
#define DWLP_MSGRESULT 0
#define DWLP_DLGPROC 8
#define DWLP_USER 16

// ---------------------------------------------------------------- drawing

#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
#define SYSTEM_FONT 13

#define SRCCOPY 0x00CC0020u
#define SRCPAINT 0x00EE0086u
#define SRCAND 0x008800C6u
#define SRCINVERT 0x00660046u
#define NOTSRCCOPY 0x00330008u
#define DSTINVERT 0x00550009u
#define PATCOPY 0x00F00021u
#define BLACKNESS 0x00000042u
#define WHITENESS 0x00FF0062u

#define TRANSPARENT 1
#define OPAQUE 2

#define BDR_RAISEDOUTER 0x0001
#define BDR_SUNKENOUTER 0x0002
#define BDR_RAISEDINNER 0x0004
#define BDR_SUNKENINNER 0x0008
#define EDGE_RAISED (BDR_RAISEDOUTER | BDR_RAISEDINNER)
#define EDGE_SUNKEN (BDR_SUNKENOUTER | BDR_SUNKENINNER)
#define BF_LEFT 0x0001
#define BF_TOP 0x0002
#define BF_RIGHT 0x0004
#define BF_BOTTOM 0x0008
#define BF_RECT (BF_LEFT | BF_TOP | BF_RIGHT | BF_BOTTOM)
#define BF_MIDDLE 0x0800
#define BF_SOFT 0x1000
#define BF_ADJUST 0x2000
#define BF_FLAT 0x4000
#define BF_MONO 0x8000

#define DT_TOP 0x0000
#define DT_LEFT 0x0000
#define DT_CENTER 0x0001
#define DT_RIGHT 0x0002
#define DT_VCENTER 0x0004
#define DT_BOTTOM 0x0008
#define DT_WORDBREAK 0x0010
#define DT_SINGLELINE 0x0020
#define DT_NOCLIP 0x0100
#define DT_CALCRECT 0x0400
#define DT_NOPREFIX 0x0800
// With DT_WORDBREAK, a word wider than the line breaks inside, as a
// multiline edit control breaks one; here after the last '/', '\', '-' or
// '.' that fits, where there is one. Nothing else of an edit control.
#define DT_EDITCONTROL 0x2000

#define COLOR_WINDOW 5
#define COLOR_WINDOWTEXT 8
#define COLOR_HIGHLIGHT 13
#define COLOR_HIGHLIGHTTEXT 14
#define COLOR_BTNFACE 15
#define COLOR_BTNSHADOW 16
#define COLOR_BTNTEXT 18
#define COLOR_BTNHIGHLIGHT 20

// ---------------------------------------------------------------- resources

// Resource types, named by number as the handheld names them.
#define RT_BITMAP MAKEINTRESOURCEW(2)
#define RT_ICON MAKEINTRESOURCEW(3)
#define RT_MENU MAKEINTRESOURCEW(4)
#define RT_DIALOG MAKEINTRESOURCEW(5)
#define RT_STRING MAKEINTRESOURCEW(6)
#define RT_ACCELERATOR MAKEINTRESOURCEW(9)
#define RT_RCDATA MAKEINTRESOURCEW(10)
#define RT_MENUBAR MAKEINTRESOURCEW(10)   // a menu bar is stored as data

// Accelerator flags.
#define FVIRTKEY 0x01
#define FNOINVERT 0x02
#define FSHIFT 0x04
#define FCONTROL 0x08
#define FALT 0x10

struct ACCEL {
    BYTE fVirt;
    WORD key;
    WORD cmd;
};

// ---------------------------------------------------------------- clipboard, memory

#define CF_TEXT 1
#define CF_UNICODETEXT 13

#define LMEM_FIXED 0x0000
#define LMEM_MOVEABLE 0x0002
#define LMEM_ZEROINIT 0x0040
#define LPTR (LMEM_FIXED | LMEM_ZEROINIT)

// ---------------------------------------------------------------- registry

#define HKEY_CLASSES_ROOT ((HKEY)(UINT_PTR)0x80000000u)
#define HKEY_CURRENT_USER ((HKEY)(UINT_PTR)0x80000001u)
#define HKEY_LOCAL_MACHINE ((HKEY)(UINT_PTR)0x80000002u)
#define HKEY_USERS ((HKEY)(UINT_PTR)0x80000003u)

#define REG_NONE 0
#define REG_SZ 1
#define REG_EXPAND_SZ 2
#define REG_BINARY 3
#define REG_DWORD 4
#define REG_MULTI_SZ 7
#define REG_QWORD 11

#define REG_OPTION_NON_VOLATILE 0
#define REG_CREATED_NEW_KEY 1
#define REG_OPENED_EXISTING_KEY 2

#define KEY_QUERY_VALUE 0x0001
#define KEY_SET_VALUE 0x0002
#define KEY_READ 0x20019
#define KEY_WRITE 0x20006
#define KEY_ALL_ACCESS 0xF003F

#define ERROR_SUCCESS 0L
#define ERROR_FILE_NOT_FOUND 2L
#define ERROR_ACCESS_DENIED 5L
#define ERROR_INVALID_HANDLE 6L
#define ERROR_OUTOFMEMORY 14L
#define ERROR_INVALID_PARAMETER 87L
#define ERROR_MORE_DATA 234L

// ---------------------------------------------------------------- code pages

#define CP_ACP 0
#define CP_OEMCP 1
#define CP_UTF8 65001

// ---------------------------------------------------------------- shell records

// The shell's records carry their own size; on this platform that is
// sizeof(the record), which the layer checks.

#define SEE_MASK_FLAG_NO_UI 0x00000400
struct SHELLEXECUTEINFO {
    DWORD cbSize;
    UINT fMask;
    HWND hwnd;
    LPCWSTR lpVerb;
    LPCWSTR lpFile;
    LPCWSTR lpParameters;
    LPCWSTR lpDirectory;
    int nShow;
    HINSTANCE hInstApp;
    LPVOID lpIDList;
    LPCWSTR lpClass;
    HKEY hkeyClass;
    DWORD dwHotKey;
    HANDLE hIcon;
    HANDLE hProcess;
};

struct SHMENUBARINFO {
    DWORD cbSize;
    HWND hwndParent;
    DWORD dwFlags;
    UINT nToolBarId;
    HINSTANCE hInstRes;
    int nBmpId;
    int cBmpImages;
    HWND hwndMB;   // out: the menu bar window
    COLORREF clrBk;
};

struct SHACTIVATEINFO {
    DWORD cbSize;
    HWND hwndLastFocus;
    UINT fSipUp : 1;
    UINT fSipOnDeactivation : 1;
    UINT fActive : 1;
    UINT fReserved : 29;
};

#define SHIDIM_FLAGS 0x0001
#define SHIDIF_DONEBUTTON 0x0001
#define SHIDIF_SIZEDLG 0x0002
#define SHIDIF_SIZEDLGFULLSCREEN 0x0004
#define SHIDIF_SIPDOWN 0x0008
#define SHIDIF_FULLSCREENNOMENUBAR 0x0010

struct SHINITDLGINFO {
    DWORD dwMask;
    HWND hDlg;
    DWORD dwFlags;
};

// ---------------------------------------------------------------- resource shapes
//
// The program's resource section is a set of plain C++ tables (res/), found
// by type and number through FindResourceW. These are the shapes of their
// data; LockResource returns a pointer to one of them.

// RT_STRING: one row per string; the table ends with a row whose text is null.
struct STRINGRESOURCE {
    UINT id;
    LPCWSTR text;
};

// RT_DIALOG. Coordinates are dialog units. A control's class is a name
// ("EDIT", "STATIC", "BUTTON" or a class the program registered); its text
// may be MAKEINTRESOURCEW(n) to name a resource (an icon for SS_ICON).
struct DLGITEMTEMPLATE {
    DWORD style;
    DWORD dwExtendedStyle;
    short x, y, cx, cy;
    WORD id;
    LPCWSTR className;
    LPCWSTR text;
};

struct DLGTEMPLATE {
    DWORD style;
    DWORD dwExtendedStyle;
    short x, y, cx, cy;
    LPCWSTR caption;    // null: no caption
    WORD pointSize;     // with DS_SETFONT
    LPCWSTR typeFace;   // with DS_SETFONT
    WORD cdit;          // number of controls
    const DLGITEMTEMPLATE* items;
};
typedef const DLGTEMPLATE* LPCDLGTEMPLATE;

// RT_MENU: a menu of popups, each a list of items.
struct MENUITEMRESOURCE {
    LPCWSTR text;
    UINT id;
};

struct MENUPOPUPRESOURCE {
    LPCWSTR text;
    int itemCount;
    const MENUITEMRESOURCE* items;
};

struct MENURESOURCE {
    int popupCount;
    const MENUPOPUPRESOURCE* popups;
};

// RT_MENUBAR (stored as data): the buttons of a menu bar. The menu bar
// resource and the menu it opens share one number.
#define TBSTATE_ENABLED 0x04
#define TBSTYLE_DROPDOWN 0x0008
#define TBSTYLE_AUTOSIZE 0x0010
#define I_IMAGENONE (-2)

struct MENUBARBUTTONRESOURCE {
    int image;   // I_IMAGENONE
    UINT command;
    BYTE state;           // TBSTATE_*
    BYTE style;           // TBSTYLE_*
    UINT captionString;   // id of a string resource
    int popupIndex;       // index into the menu of the same number
};

struct MENUBARRESOURCE {
    UINT menuId;
    int buttonCount;
    const MENUBARBUTTONRESOURCE* buttons;
};

// RT_BITMAP and RT_ICON: the bytes of a .bmp file. The picture's size is
// its size in device units; sizes (sizeCount of them) may hold the same
// picture drawn at more pixels, for screens of more physical pixels, and
// draw, when not null, draws it for a screen of `scale` pixels per unit
// that no size fits exactly: it returns the bytes of the .bmp it makes
// (0 when it cannot draw one) and writes them only when capacity holds them.
struct BITMAPRESOURCE {
    const BYTE* bytes;
    size_t size;
    const BITMAPRESOURCE* sizes;
    int sizeCount;
    size_t (*draw)(int scale, BYTE* bytes, size_t capacity);
};

// The resource section itself: ends with a row whose type is null.
struct RESOURCEENTRY {
    LPCWSTR type;
    UINT id;
    const void* data;
    DWORD size;
};

// ---------------------------------------------------------------- accessibility
//
// The layer keeps one accessibility tree of the program's windows; each
// window describes itself when asked with WM_GETOBJECT, as the platform
// lets custom controls do. This layer's contract for the message:
//
//   SendMessageW(hwnd, WM_GETOBJECT, part, (LPARAM)(A11YNODE*)node)
//
// part 0 is the window's own node; parts 1, 2, ... are parts the window
// draws itself (keys, menus, items), asked for in order until the window
// answers FALSE. Before sending, the layer fills node with what it knows of
// the window itself (cbSize, the role A11Y_ROLE_FRAME for a top-level
// window or A11Y_ROLE_PANEL for a child, the window's text as the name of
// a top-level window, the states, the bounds of the whole window) and, for
// parts, clears it but for the window's showing and disabled states; caret
// is -1 (none) in both. The window changes what it knows better and
// answers TRUE. DefWindowProcW answers TRUE for part 0 as it stands and FALSE for
// the others. A node whose role is A11Y_ROLE_NONE is left out of the tree
// with the window's children (another window describes what it shows).
//
// Bounds are the window's client coordinates (device units): for part 0
// the window rectangle, border included. A part names its parent part
// (0: the window's node), an earlier part of the same window. owner, set
// in part 0 of a top-level window, lists it under that window's node
// instead of at the top (a menu bar under its frame).
//
// Actions are what a tap or a command would do, carried out by the layer
// when a reader asks: A11Y_DO_TAP posts WM_LBUTTONDOWN and WM_LBUTTONUP at
// point (client coordinates of target) to target, A11Y_DO_POST posts
// message with wParam and lParam to target. A null target is the window.
// The layer refuses an action of a node that is disabled.
//
// NotifyWinEvent tells the readers that something changed; with
// EVENT_OBJECT_LIVEREGIONCHANGED the layer queues an announcement of the
// node's text (else its name) and description, as the node's live says.

#define A11Y_ROLE_NONE 0
#define A11Y_ROLE_FRAME 1
#define A11Y_ROLE_PANEL 2
#define A11Y_ROLE_DIALOG 3
#define A11Y_ROLE_ALERT 4
#define A11Y_ROLE_LABEL 5
#define A11Y_ROLE_ICON 6
#define A11Y_ROLE_TEXT 7   // an editor
#define A11Y_ROLE_PUSH_BUTTON 8
#define A11Y_ROLE_TOGGLE_BUTTON 9
#define A11Y_ROLE_MENU_BAR 10
#define A11Y_ROLE_MENU 11
#define A11Y_ROLE_MENU_ITEM 12
#define A11Y_ROLE_STATUS_BAR 13
#define A11Y_ROLE_COUNT 14

#define A11Y_STATE_FOCUSED 0x0001
#define A11Y_STATE_FOCUSABLE 0x0002
#define A11Y_STATE_PRESSED 0x0004
#define A11Y_STATE_DISABLED 0x0008
#define A11Y_STATE_SHOWING 0x0010

#define A11Y_ACTION_PRESS 0
#define A11Y_ACTION_OPEN 1
#define A11Y_ACTION_CLOSE 2
#define A11Y_ACTION_COUNT 3

#define A11Y_DO_NOTHING 0   // the action is not offered
#define A11Y_DO_TAP 1
#define A11Y_DO_POST 2

#define A11Y_LIVE_OFF 0
#define A11Y_LIVE_POLITE 1
#define A11Y_LIVE_ASSERTIVE 2

#define A11Y_NAME_UNITS 1024
#define A11Y_DESCRIPTION_UNITS 1024
#define A11Y_TEXT_UNITS 1024

struct A11YACTION {
    UINT how;   // A11Y_DO_*
    HWND target;
    POINT point;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

struct A11YNODE {
    DWORD cbSize;   // sizeof(A11YNODE), which the window checks
    UINT role;      // A11Y_ROLE_*
    int parent;     // a part's parent part
    HWND owner;
    WCHAR name[A11Y_NAME_UNITS];
    WCHAR description[A11Y_DESCRIPTION_UNITS];
    BOOL hasText;   // text, caret and selection hold for an editor or a display
    WCHAR text[A11Y_TEXT_UNITS];
    int caret;      // offsets into text, UTF-16 units
    int selStart;   // selStart == selEnd: no selection
    int selEnd;
    DWORD states;   // A11Y_STATE_*
    RECT bounds;
    UINT live;   // A11Y_LIVE_*
    A11YACTION actions[A11Y_ACTION_COUNT];
};

// Events (the platform's numbers).
#define EVENT_SYSTEM_ALERT 0x0002
#define EVENT_SYSTEM_MENUPOPUPSTART 0x0006
#define EVENT_SYSTEM_MENUPOPUPEND 0x0007
#define EVENT_SYSTEM_DIALOGSTART 0x0010
#define EVENT_SYSTEM_DIALOGEND 0x0011
#define EVENT_OBJECT_CREATE 0x8000
#define EVENT_OBJECT_DESTROY 0x8001
#define EVENT_OBJECT_FOCUS 0x8005
#define EVENT_OBJECT_STATECHANGE 0x800A
#define EVENT_OBJECT_NAMECHANGE 0x800C
#define EVENT_OBJECT_DESCRIPTIONCHANGE 0x800D
#define EVENT_OBJECT_VALUECHANGE 0x800E
#define EVENT_OBJECT_TEXTSELECTIONCHANGED 0x8014
#define EVENT_OBJECT_LIVEREGIONCHANGED 0x8019
#define OBJID_CLIENT ((LONG)0xFFFFFFFC)
#define CHILDID_SELF 0

// ---------------------------------------------------------------- the calls

// Program entry: the layer's main() starts the host and calls this.
int WinMain(HINSTANCE instance, HINSTANCE previous, LPWSTR commandLine, int showCommand);
// The program's resource section, defined by the program (res/).
extern const RESOURCEENTRY g_resourceTable[];

// Windows.
UINT RegisterClassW(const WNDCLASSW* wc);   // an atom, 0 on failure
BOOL UnregisterClassW(LPCWSTR className, HINSTANCE instance);
HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR title, DWORD style, int x, int y, int width, int height,
                     HWND parent, HMENU menuOrId, HINSTANCE instance, LPVOID param);
BOOL DestroyWindow(HWND hwnd);
LRESULT DefWindowProcW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
BOOL IsWindow(HWND hwnd);
BOOL IsWindowVisible(HWND hwnd);
BOOL IsWindowEnabled(HWND hwnd);
BOOL EnableWindow(HWND hwnd, BOOL enable);
BOOL ShowWindow(HWND hwnd, int command);
BOOL UpdateWindow(HWND hwnd);
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
BOOL GetWindowRect(HWND hwnd, LPRECT rect);   // screen coordinates
BOOL GetClientRect(HWND hwnd, LPRECT rect);   // (0, 0, width, height)
BOOL ClientToScreen(HWND hwnd, POINT* point);
BOOL ScreenToClient(HWND hwnd, POINT* point);
HWND GetParent(HWND hwnd);
HWND GetDlgItem(HWND dialog, int id);
int GetDlgCtrlID(HWND hwnd);
LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);
HWND SetFocus(HWND hwnd);
HWND GetFocus();
HWND SetCapture(HWND hwnd);
BOOL ReleaseCapture();
HWND GetCapture();
HWND GetForegroundWindow();
BOOL SetForegroundWindow(HWND hwnd);   // also a handle from FindWindowW, lowest bit set or not
HWND FindWindowW(LPCWSTR className, LPCWSTR title);
HWND WindowFromPoint(POINT screenPoint);
LONG_PTR GetWindowLongPtrW(HWND hwnd, int index);
LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value);
int GetWindowTextW(HWND hwnd, LPWSTR buffer, int capacity);
int GetWindowTextLengthW(HWND hwnd);
BOOL SetWindowTextW(HWND hwnd, LPCWSTR text);
BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text);
UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR buffer, int capacity);
BOOL InvalidateRect(HWND hwnd, LPCRECT rect, BOOL erase);   // rect null: the whole client area
BOOL ValidateRect(HWND hwnd, LPCRECT rect);
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint);
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint);
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT milliseconds, void* unused);
BOOL KillTimer(HWND hwnd, UINT_PTR id);
DWORD GetTickCount();

// Messages.
BOOL GetMessageW(LPMSG msg, HWND hwnd, UINT first, UINT last);   // 0 on WM_QUIT
#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001
BOOL PeekMessageW(LPMSG msg, HWND hwnd, UINT first, UINT last, UINT removeFlags);
BOOL PostMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT SendMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
LRESULT DispatchMessageW(const MSG* msg);
BOOL TranslateMessage(const MSG* msg);
short GetKeyState(int virtualKey);   // high bit set while the key is down
// Accessibility events (see "accessibility" above); child is the part.
void NotifyWinEvent(DWORD event, HWND hwnd, LONG idObject, LONG idChild);

// Accelerators.
HACCEL LoadAcceleratorsW(HINSTANCE instance, LPCWSTR name);
int TranslateAcceleratorW(HWND hwnd, HACCEL table, LPMSG msg);

// Dialogs.
HWND CreateDialogIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATE tmpl, HWND parent, DLGPROC proc, LPARAM param);
INT_PTR DialogBoxIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATE tmpl, HWND owner, DLGPROC proc, LPARAM param);
BOOL EndDialog(HWND dialog, INT_PTR result);
BOOL IsDialogMessageW(HWND dialog, LPMSG msg);
LRESULT DefDlgProcW(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL MapDialogRect(HWND dialog, LPRECT rect);
LONG GetDialogBaseUnits();
// A modal box with the text and an OK button, owned by owner (null: none);
// RETURN, ESCAPE or the OK button ends it. IDOK, or 0 when it could not be
// shown.
int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);

// Shell library.
BOOL SHCreateMenuBar(SHMENUBARINFO* info);
BOOL SHInitDialog(SHINITDLGINFO* info);
BOOL SHHandleWMActivate(HWND hwnd, WPARAM wParam, LPARAM lParam, SHACTIVATEINFO* info, DWORD flags);
BOOL SHHandleWMSettingChange(HWND hwnd, WPARAM wParam, LPARAM lParam, SHACTIVATEINFO* info);
BOOL ShellExecuteEx(SHELLEXECUTEINFO* info);
HBITMAP SHLoadDIBitmap(LPCWSTR path);   // a .bmp file, or null

// Drawing.
HDC GetDC(HWND hwnd);   // null: the whole screen
int ReleaseDC(HWND hwnd, HDC dc);
HDC CreateCompatibleDC(HDC reference);   // reference null: compatible with the screen
BOOL DeleteDC(HDC dc);
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);   // returns the object it replaces
BOOL DeleteObject(HGDIOBJ object);
HGDIOBJ GetStockObject(int which);
HBRUSH CreateSolidBrush(COLORREF colour);
HBRUSH GetSysColorBrush(int index);
COLORREF GetSysColor(int index);
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
HBITMAP LoadBitmapW(HINSTANCE instance, LPCWSTR name);
struct BITMAP {
    LONG bmType;
    LONG bmWidth;
    LONG bmHeight;
    LONG bmWidthBytes;
    WORD bmPlanes;
    WORD bmBitsPixel;
    LPVOID bmBits;
};
int GetObjectW(HGDIOBJ object, int size, LPVOID out);   // BITMAP for a bitmap
HICON LoadIconW(HINSTANCE instance, LPCWSTR name);
BOOL DrawIcon(HDC dc, int x, int y, HICON icon);
BOOL DestroyIcon(HICON icon);
int FillRect(HDC dc, LPCRECT rect, HBRUSH brush);
BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop);
BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy, DWORD rop);
BOOL DrawEdge(HDC dc, LPRECT rect, UINT edge, UINT flags);
BOOL DrawFocusRect(HDC dc, LPCRECT rect);
BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);
COLORREF SetPixel(HDC dc, int x, int y, COLORREF colour);
COLORREF GetPixel(HDC dc, int x, int y);
BOOL MoveToEx(HDC dc, int x, int y, POINT* previous);
BOOL LineTo(HDC dc, int x, int y);
COLORREF SetTextColor(HDC dc, COLORREF colour);
COLORREF SetBkColor(HDC dc, COLORREF colour);
int SetBkMode(HDC dc, int mode);
int DrawTextW(HDC dc, LPCWSTR text, int length, LPRECT rect, UINT format);   // length -1: up to NUL
BOOL ExtTextOutW(HDC dc, int x, int y, UINT options, LPCRECT rect, LPCWSTR text, UINT length, const int* dx);
BOOL GetTextExtentPoint32W(HDC dc, LPCWSTR text, int length, SIZE* size);
struct TEXTMETRICW {
    LONG tmHeight, tmAscent, tmDescent, tmInternalLeading, tmExternalLeading;
    LONG tmAveCharWidth, tmMaxCharWidth;
};
BOOL GetTextMetricsW(HDC dc, TEXTMETRICW* metrics);

// Rectangles.
BOOL SetRect(LPRECT rect, int left, int top, int right, int bottom);
BOOL SetRectEmpty(LPRECT rect);
BOOL IsRectEmpty(LPCRECT rect);
BOOL InflateRect(LPRECT rect, int dx, int dy);
BOOL OffsetRect(LPRECT rect, int dx, int dy);
BOOL IntersectRect(LPRECT out, LPCRECT a, LPCRECT b);   // false, and out empty, when they do not meet
BOOL UnionRect(LPRECT out, LPCRECT a, LPCRECT b);
BOOL PtInRect(LPCRECT rect, POINT point);
BOOL EqualRect(LPCRECT a, LPCRECT b);

// Resources.
HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type);
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
LPVOID LockResource(HGLOBAL loaded);
DWORD SizeofResource(HMODULE module, HRSRC resource);
int LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int capacity);   // characters copied, NUL excluded

// Strings. wsprintfW knows %s (UTF-16 text), %d, %u, %x, %X, %c, %%, with width
// and the '0' and '-' flags; its buffer is 1024 characters, as the handheld's.
int wsprintfW(LPWSTR out, LPCWSTR format, ...);
int lstrlenW(LPCWSTR text);
LPWSTR lstrcpyW(LPWSTR dest, LPCWSTR source);
LPWSTR lstrcpynW(LPWSTR dest, LPCWSTR source, int capacity);
int lstrcmpW(LPCWSTR a, LPCWSTR b);

// Code pages. CP_OEMCP is code page 437; a character it lacks becomes "?".
// CP_UTF8 converts to and from UTF-8.
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wide, int wideLength, LPSTR out, int outCapacity,
                        LPCSTR defaultChar, BOOL* usedDefault);
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR text, int length, LPWSTR out, int outCapacity);

// Clipboard and memory blocks.
BOOL OpenClipboard(HWND owner);
BOOL CloseClipboard();
BOOL EmptyClipboard();
HANDLE SetClipboardData(UINT format, HANDLE data);   // the clipboard owns the block afterwards
HANDLE GetClipboardData(UINT format);                // owned by the clipboard; do not free
BOOL IsClipboardFormatAvailable(UINT format);
HLOCAL LocalAlloc(UINT flags, size_t bytes);
LPVOID LocalLock(HLOCAL block);
BOOL LocalUnlock(HLOCAL block);
HLOCAL LocalFree(HLOCAL block);   // null on success
size_t LocalSize(HLOCAL block);

// Registry.
LONG RegOpenKeyExW(HKEY parent, LPCWSTR subKey, DWORD options, REGSAM access, PHKEY result);
LONG RegCreateKeyExW(HKEY parent, LPCWSTR subKey, DWORD reserved, LPWSTR className, DWORD options, REGSAM access,
                     void* security, PHKEY result, LPDWORD disposition);
LONG RegQueryValueExW(HKEY key, LPCWSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size);
LONG RegSetValueExW(HKEY key, LPCWSTR name, DWORD reserved, DWORD type, const BYTE* data, DWORD size);
LONG RegDeleteValueW(HKEY key, LPCWSTR name);
LONG RegCloseKey(HKEY key);
// This layer's own: the registry file's last recorded failure (it could not
// be read or was damaged, or a save failed) as the line written on standard
// error, without the program's tag. Copies at most capacity - 1 units and
// the terminator and returns the units copied; 0 when none was recorded
// since the last call, which clears the record.
DWORD RegTakeFailureText(LPWSTR buffer, DWORD capacity);
