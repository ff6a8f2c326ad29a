// Key codes: an ordinary key is its character code, an extended key is 2700 + its PC scan code.
#pragma once

namespace kelpo::keys {

inline constexpr int kExtended = 2700;

inline constexpr int Backspace = 8, Tab = 9, Enter = 13, Esc = 27, Space = 32, CtrlC = 3;
inline constexpr int ShiftTab = 2715;
inline constexpr int F1 = 2759, F2 = 2760, F3 = 2761, F4 = 2762, F5 = 2763, F6 = 2764, F7 = 2765,
                     F8 = 2766, F9 = 2767, F10 = 2768;
inline constexpr int ShiftF1 = 2784, ShiftF2 = 2785, ShiftF3 = 2786, ShiftF4 = 2787, ShiftF5 = 2788,
                     ShiftF6 = 2789, ShiftF7 = 2790, ShiftF8 = 2791, ShiftF9 = 2792, ShiftF10 = 2793;
inline constexpr int Home = 2771, Up = 2772, PgUp = 2773, Left = 2775, Right = 2777, End = 2779,
                     Down = 2780, PgDn = 2781, Ins = 2782, Del = 2783;
inline constexpr int CtrlEnd = 2817, CtrlPgDn = 2818, CtrlHome = 2819, CtrlPgUp = 2832;
// A mouse event (Ui::mouse() tells which), for the reads that take the mouse: beyond every key.
inline constexpr int Mouse = 4000;

inline constexpr bool is_extended(int key) { return key >= kExtended; }
// The scan code of an extended key, as the menus and list windows read it.
inline constexpr int scan_code(int key) { return key - kExtended; }

}  // namespace kelpo::keys
