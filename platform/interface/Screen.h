// The screen, the cursor and the keyboard, for any thread at any time.
#pragma once

#include "platform/interface/Bitmap.h"

QoRect screen_frame();
inline color_space screen_color_space() { return QO_RGB_32_BIT; }

// This host has one workspace. A window's workspaces are a mask, with one bit for each.
inline int32_t current_workspace() { return 0; }
constexpr uint32_t QO_CURRENT_WORKSPACE = 0;
constexpr uint32_t QO_ALL_WORKSPACES = 0xFFFFFFFF;

enum cursor_kind { QO_HAND_CURSOR, QO_I_BEAM_CURSOR };  // the hand is this host's arrow

void set_cursor(cursor_kind cursor);
void hide_cursor();
void show_cursor();
bool is_cursor_hidden();
// Hides the cursor until the mouse moves.
void obscure_cursor();

// The longest time between the clicks of a double click.
constexpr bigtime_t click_speed() { return 400000; }

void beep();
rgb_color keyboard_navigation_color();

// The modifier keys that are held now.
uint32_t modifiers();

struct key_info {
  uint32_t modifiers = 0;
  // The key with code c is down when bit 7 - c % 8 of byte c / 8 is set.
  uint8_t key_states[QO_KEY_CODES / 8] = {};
};

key_info get_key_info();

// The system's key map, which covers the keypad: what a key types, or '\0'.
char key_map_character(int32_t key, bool shifted);
