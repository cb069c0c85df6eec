// The keyboard and the mouse as QoOS describes them. Command is this host's Ctrl key, Option is
// Alt and Control is Super.
#pragma once

#include <cstdint>

// Modifiers
constexpr uint32_t QO_SHIFT_KEY = 0x01;
constexpr uint32_t QO_COMMAND_KEY = 0x02;
constexpr uint32_t QO_CONTROL_KEY = 0x04;
constexpr uint32_t QO_NUM_LOCK = 0x20;
constexpr uint32_t QO_OPTION_KEY = 0x40;
constexpr uint32_t QO_MODIFIER_KEYS =
    QO_SHIFT_KEY | QO_COMMAND_KEY | QO_CONTROL_KEY | QO_OPTION_KEY;

// Mouse buttons
constexpr uint32_t QO_PRIMARY_MOUSE_BUTTON = 1;
constexpr uint32_t QO_SECONDARY_MOUSE_BUTTON = 2;
constexpr uint32_t QO_TERTIARY_MOUSE_BUTTON = 4;

// The characters of keys that type nothing visible. Both Return and Enter give QO_ENTER.
constexpr char QO_HOME = 0x01;
constexpr char QO_END = 0x04;
constexpr char QO_INSERT = 0x05;
constexpr char QO_BACKSPACE = 0x08;
constexpr char QO_TAB = 0x09;
constexpr char QO_ENTER = 0x0A;
constexpr char QO_PAGE_UP = 0x0B;
constexpr char QO_PAGE_DOWN = 0x0C;
constexpr char QO_RETURN = 0x0D;
constexpr char QO_FUNCTION_KEY = 0x10;
constexpr char QO_ESCAPE = 0x1B;
constexpr char QO_LEFT_ARROW = 0x1C;
constexpr char QO_RIGHT_ARROW = 0x1D;
constexpr char QO_UP_ARROW = 0x1E;
constexpr char QO_DOWN_ARROW = 0x1F;
constexpr char QO_SPACE = 0x20;
constexpr char QO_DELETE = 0x7F;

// Key codes name keys, whatever they type. Those from QO_FIRST_HOST_KEY on have no fixed meaning.
constexpr int32_t QO_F1_KEY = 2;
constexpr int32_t QO_F10_KEY = 11;
constexpr int32_t QO_F15_KEY = 16;
constexpr int32_t QO_FIRST_HOST_KEY = 0x80;
constexpr int32_t QO_KEY_CODES = 0x100;

struct KeypadKey {
  int32_t code;
  char plain;
  char shifted;  // also with Num Lock
};

constexpr KeypadKey kKeypadKeys[] = {
    {0x37, QO_HOME, '7'},       {0x38, QO_UP_ARROW, '8'},   {0x39, QO_PAGE_UP, '9'},
    {0x48, QO_LEFT_ARROW, '4'}, {0x49, '\0', '5'},          {0x4A, QO_RIGHT_ARROW, '6'},
    {0x58, QO_END, '1'},        {0x59, QO_DOWN_ARROW, '2'}, {0x5A, QO_PAGE_DOWN, '3'},
    {0x64, QO_INSERT, '0'},     {0x65, QO_DELETE, '.'},
};
