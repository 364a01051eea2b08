// The operator window's controls as the operators' instructions name them: where each one is,
// what kind it is, and what it shows now. Both skins draw from this; neither decides any of it.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace varnok::window {

inline constexpr const char* kWindowCaption = "Varnok Ticket Reader";
inline constexpr int kClientWidth = 487;
inline constexpr int kClientHeight = 169;

// In the tab order, which is the order the controls are made in.
enum class Control {
    Label10,          // the banner
    Label1,           // reading state: "Running..." or "Stopped"
    HoldLabel,        // what holds reading up, beside "Running..."
    Label2,           // the clock
    Label4,           // "Last File read is"
    Label3,           // the last file number consumed
    Label5,           // the reader the cycle last started, or the timer after "Ok"
    Label6,           // the foreign-transaction reader's file number
    Edit2,            // the mode box and operator-code box
    Button1,          // "Ok"
    B4444,            // "Disable"
    B44,              // "Read Manual"
    BitBtn3,          // "Enable"
    Edit1,            // the automatic reader's file-number override
    BitBtn1,          // "Read"
    ConnectionLabel,  // the database's state
    Edit3,            // beyond the client area: the foreign reader's override
    FB1,              // beyond: "Read ForeignTrans"
    FB2,              // beyond: "Save To Files"
    B1,               // beyond, no tab stop: post the ticket in hand
    B4,               // beyond, no tab stop, no handler
};
inline constexpr std::size_t kControlCount = static_cast<std::size_t>(Control::B4) + 1;

enum class Kind { Label, Edit, Button };
enum class Look { Plain, Bold, Banner };  // Banner: large serif
enum class Colour { Default, Green, Red, Maroon };
// A colour's red, green and blue; Default is the desktop's own text colour, which each skin asks for.
struct Rgb {
    unsigned red = 0, green = 0, blue = 0;
};
inline Rgb rgbOf(Colour c) {
    switch (c) {
        case Colour::Green:
            return {0, 128, 0};
        case Colour::Red:
            return {255, 0, 0};
        case Colour::Maroon:
            return {128, 0, 0};
        case Colour::Default:
            break;
    }
    return {};
}

struct Placement {
    Control id;
    const char* name;  // "Label1": what tests and the Win32 skin find a control by
    Kind kind;
    int x, y, width, height;
    Look look = Look::Plain;
    bool password = false;  // an edit whose typed characters show as "*"
    bool tabStop = true;
};

// Every control, in tab order; its index is its Control's value.
const std::array<Placement, kControlCount>& placements();
inline const Placement& placement(Control c) { return placements()[static_cast<std::size_t>(c)]; }

// The keys of the hidden menu items, and Alt+F4 (which is swallowed).
enum class Shortcut {
    CtrlS,       // ShowHide1: the mode box, "Ok", Label5 and Label6
    ShiftIns,    // close1: end the program
    ShiftCtrlK,  // visible1: the override box and "Read"
    AltF4,
};

// A key as the keyboard has it: a letter (or Insert) with its modifiers.
struct Chord {
    bool control = false, shift = false;
    char letter = 0;  // 'S', 'K'; 0 for Insert
};
inline Chord chordOf(Shortcut key) {
    switch (key) {
        case Shortcut::CtrlS:
            return {true, false, 'S'};
        case Shortcut::ShiftIns:
            return {false, true, 0};
        case Shortcut::ShiftCtrlK:
            return {true, true, 'K'};
        case Shortcut::AltF4:
            break;
    }
    return {};
}

// What a menu item, or its key, does.
enum class Command { Minimize, Maximize, ShowHide, Terminate, Visible };

// The tray menu in its order: the items it shows, its separators, and the hidden items that
// only their keys reach while the window has the focus. Both skins make their menu and their
// key bindings from it.
struct MenuItem {
    const char* name;     // the old form's name ("N21", "close1")
    const char* caption;  // nullptr: a separator
    Command command = Command::Minimize;
    std::optional<Shortcut> key;
    bool shown = true;  // in the menu; a hidden item is reached by its key alone
};
const std::vector<MenuItem>& menuItems();
// The item a key reaches, if any.
const MenuItem* itemOf(Shortcut key);

// The program's icon, drawn by each skin rather than shipped: a maroon rounded square with a
// white serif "V".
struct IconDesign {
    int size = 32;  // pixels
    int cornerRadius = 6;
    unsigned red = 128, green = 0, blue = 0;  // the square
    const char* letter = "V";                 // white, bold, in the toolkit's serif face
    int letterPoints = 16;
};
inline constexpr IconDesign kIcon{};

struct ControlState {
    std::string text;
    std::string hint;  // the tooltip
    Colour colour = Colour::Default;
    bool visible = true;
    bool enabled = true;
};

}  // namespace varnok::window
