#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

// A dialog template of a module's resources, read from its binary form (DLGTEMPLATEEX), as
// the dialog manager reads it.
struct DialogItem {
    int id = 0;
    std::string windowClass;  // predefined classes by name ("Button", "Static"...)
    std::string text;         // "#107" for a resource ordinal (a picture's bitmap)
    int x = 0, y = 0, cx = 0, cy = 0;
    DWORD style = 0;
};

struct DialogTemplate {
    bool found = false;
    DWORD style = 0;
    int x = 0, y = 0, cx = 0, cy = 0;
    std::string caption;
    int pointSize = 0;
    std::string font;
    std::vector<DialogItem> items;
};

namespace dialog_template_detail {

class Reader {
public:
    explicit Reader(const BYTE* p) : start(p), at(p) {}
    WORD Word() {
        WORD w;
        memcpy(&w, at, 2);
        at += 2;
        return w;
    }
    DWORD Dword() {
        DWORD d;
        memcpy(&d, at, 4);
        at += 4;
        return d;
    }
    short Short() { return static_cast<short>(Word()); }
    std::string String() {
        std::string s;
        for (WORD c = Word(); c != 0; c = Word()) s += static_cast<char>(c);
        return s;
    }
    // A name or an ordinal: 0 for none, 0xFFFF then the ordinal, else a string.
    std::string NameOrOrdinal(bool isClass) {
        WORD first;
        memcpy(&first, at, 2);
        if (first == 0) {
            at += 2;
            return "";
        }
        if (first == 0xFFFF) {
            at += 2;
            const WORD ordinal = Word();
            if (isClass) {
                static const char* const predefined[] = {"Button",  "Edit",      "Static",
                                                         "ListBox", "ScrollBar", "ComboBox"};
                if (ordinal >= 0x80 && ordinal <= 0x85) return predefined[ordinal - 0x80];
            }
            return "#" + std::to_string(ordinal);
        }
        return String();
    }
    void AlignDword() {
        while ((at - start) % 4) ++at;
    }
    void Skip(size_t n) { at += n; }

private:
    const BYTE* start;
    const BYTE* at;
};

}  // namespace dialog_template_detail

inline DialogTemplate ReadDialogTemplate(HMODULE module, int id) {
    DialogTemplate t;
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(5));  // RT_DIALOG
    if (!found) return t;
    const BYTE* data = static_cast<const BYTE*>(LockResource(LoadResource(module, found)));
    dialog_template_detail::Reader r(data);
    if (r.Word() != 1 || r.Word() != 0xFFFF) return t;  // DLGTEMPLATEEX only
    t.found = true;
    r.Dword();  // help id
    r.Dword();  // extended style
    t.style = r.Dword();
    const int count = r.Word();
    t.x = r.Short();
    t.y = r.Short();
    t.cx = r.Short();
    t.cy = r.Short();
    r.NameOrOrdinal(false);  // menu
    r.NameOrOrdinal(true);   // window class
    t.caption = r.String();
    if (t.style & DS_SETFONT) {
        t.pointSize = r.Word();
        r.Word();   // weight
        r.Skip(2);  // italic, character set
        t.font = r.String();
    }
    for (int i = 0; i < count; ++i) {
        r.AlignDword();
        DialogItem item;
        r.Dword();  // help id
        r.Dword();  // extended style
        item.style = r.Dword();
        item.x = r.Short();
        item.y = r.Short();
        item.cx = r.Short();
        item.cy = r.Short();
        item.id = static_cast<int>(r.Dword());
        item.windowClass = r.NameOrOrdinal(true);
        item.text = r.NameOrOrdinal(false);
        r.Skip(r.Word());  // creation data
        t.items.push_back(item);
    }
    return t;
}

// What a template's item must be: id, class, text, position and size in dialog units, the
// class's own style bits (the low word: button kind, text alignment, picture), a tab stop.
struct ExpectedItem {
    int id;
    const char* windowClass;
    const char* text;
    int x, y, cx, cy;
    DWORD kind;
    bool tabStop;
};

// Window class names are not case-sensitive (the resource compiler writes them upper case).
inline bool SameClass(const std::string& a, const char* b) {
    return lstrcmpiA(a.c_str(), b) == 0;
}
